// Whole runs against an independent reference: random coastlines and wave climates, with points
// held on their limits, drift diverging from a point and point terms, computed by
// reference/reference_model.py from the model's equations alone (regenerate the cases with
// `reference_model.py reference/cases 30`). The scripts are compared through the real program;
// the exact shore positions, which the scripts show only to hundredths, through the libraries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "input/input.h"
#include "model/model.h"
#include "run_program.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> cases() {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(LIDO_REFERENCE_CASES)) {
        folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The inputs of a case copied into a scratch folder; the expected files stay behind.
void copyInputs(const fs::path& caseDir, const TempDir& dir) {
    for (const auto& file : fs::directory_iterator(caseDir)) {
        if (file.path().extension() != ".expected") {
            fs::copy_file(file.path(), dir.path() / file.path().filename());
        }
    }
}

TEST(ReferenceModel, ScriptsOfRandomScenarios) {
    for (const fs::path& caseDir : cases()) {
        SCOPED_TRACE(caseDir.filename().string());
        TempDir dir;
        copyInputs(caseDir, dir);
        RunOptions options;
        options.input = readFile(caseDir / "answers.txt");
        options.workDir = dir.path();
        RunResult result = runLido(options);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        for (const auto& file : fs::directory_iterator(caseDir)) {
            const std::string name = file.path().filename().string();
            if (name.ends_with(".scr.expected")) {
                const std::string script = file.path().stem().string();
                ASSERT_TRUE(dir.exists(script)) << script;
                EXPECT_EQ(dir.read(script), readFile(file.path())) << script;
            }
        }
    }
}

struct World {
    input::Coastline coastline;
    input::WaveClimate climate;
    input::RunWindow window;
    model::ModelState state;
};

TEST(ReferenceModel, ExactShorePositions) {
    const fs::path home = fs::current_path();
    for (const fs::path& caseDir : cases()) {
        SCOPED_TRACE(caseDir.filename().string());
        TempDir dir;
        copyInputs(caseDir, dir);
        int years = 0;
        int files = 0;
        std::istringstream answers(readFile(caseDir / "answers.txt"));
        std::string base;
        answers >> base >> years >> files;
        fs::current_path(dir.path());
        auto w = std::make_unique<World>();
        input::loadCoastline(w->coastline);
        for (int year = 1; year <= years; ++year) {
            for (int file = 1; file <= files; ++file) {
                char wave[32];
                char run[32];
                std::snprintf(wave, sizeof wave, "ref_%03d_lido.out", file);
                std::snprintf(run, sizeof run, "ref_%03d_%03d", year, file);
                model::resetClock(w->state);
                input::readWaveClimate(wave, w->climate, w->window);
                model::runTimeLoop(w->state, w->coastline, w->climate, w->window);
                std::istringstream expected(
                    readFile(caseDir / (std::string(run) + ".shore.expected")));
                std::string bits;
                for (std::size_t j = 1; expected >> bits; ++j) {
                    const auto want = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16));
                    const float got = w->coastline.shore[j];
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), want)
                        << run << " point " << j << ": " << got << " vs "
                        << std::bit_cast<float>(want);
                }
            }
        }
        fs::current_path(home);
    }
}

}  // namespace
}  // namespace lido::testing
