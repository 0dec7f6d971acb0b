// Whole runs against an independent reference: random coastlines and wave climates, with points
// held on their limits, drift diverging from a point and point terms, computed by
// reference/reference_model.py from the model's equations alone (regenerate the cases with
// `reference_model.py reference/cases 30`). The scripts are compared through the real program;
// the exact shore positions, which the scripts show only to hundredths, through sessions in
// memory, which must write the program's bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include <map>
#include <vector>

#include "driver/session.h"
#include "model/model.h"
#include "run_program.h"
#include "sessions.h"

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

// The inputs of a case, by name, for a session in memory.
std::map<std::string, std::string> inputsOf(const fs::path& caseDir) {
    std::map<std::string, std::string> files;
    for (const auto& file : fs::directory_iterator(caseDir)) {
        if (file.path().extension() != ".expected") {
            files[file.path().filename().string()] = readFile(file.path());
        }
    }
    return files;
}

// The shore positions after each run, as the session leaves them.
struct ShoreRecorder : driver::SessionObserver {
    virtual ~ShoreRecorder() = default;
    void runFinished(const driver::Session& session) override {
        char run[32];
        std::snprintf(run, sizeof run, "ref_%03d_%03d", session.year(), session.file());
        const model::Coastline& coast = session.model().coastline;
        shores[run].assign(coast.shore.begin() + 1, coast.shore.begin() + 1 + coast.pointCount);
    }
    std::map<std::string, std::vector<float>> shores;
};

TEST(ReferenceModel, ExactShorePositions) {
    for (const fs::path& caseDir : cases()) {
        SCOPED_TRACE(caseDir.filename().string());
        ShoreRecorder recorder;
        const SessionResult result =
            runSession(inputsOf(caseDir), readFile(caseDir / "answers.txt"), {}, &recorder);
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        std::size_t compared = 0;
        for (const auto& file : fs::directory_iterator(caseDir)) {
            const std::string name = file.path().filename().string();
            if (!name.ends_with(".shore.expected")) {
                continue;
            }
            const std::string run = name.substr(0, name.find('.'));
            ASSERT_EQ(recorder.shores.count(run), 1U) << run;
            const std::vector<float>& shore = recorder.shores[run];
            std::istringstream expected(readFile(file.path()));
            std::string bits;
            std::size_t j = 0;
            for (; expected >> bits; ++j) {
                ASSERT_LT(j, shore.size()) << run;
                const auto want = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(shore[j]), want)
                    << run << " point " << j + 1 << ": " << shore[j] << " vs "
                    << std::bit_cast<float>(want);
            }
            EXPECT_EQ(j, shore.size()) << run;
            ++compared;
        }
        EXPECT_EQ(compared, recorder.shores.size());
    }
}

// The same scenarios through sessions in memory and through the program on a real folder: the
// same standard output, standard error, exit status and files, byte for byte.
TEST(ReferenceModel, SessionsInMemoryWriteTheProgramsBytes) {
    for (const fs::path& caseDir : cases()) {
        SCOPED_TRACE(caseDir.filename().string());
        TempDir dir;
        copyInputs(caseDir, dir);
        const std::string answers = readFile(caseDir / "answers.txt");
        const RunResult program = runLidoIn(dir, answers);
        const SessionResult session = runSession(inputsOf(caseDir), answers);
        EXPECT_EQ(session.exitStatus, program.exitStatus);
        EXPECT_EQ(session.out, program.out);
        EXPECT_EQ(session.err, program.err);
        EXPECT_EQ(session.files, filesOf(dir.path()));
    }
}

}  // namespace
}  // namespace lido::testing
