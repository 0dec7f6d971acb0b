// lido-run with the classic scheme writes exactly what lido writes: the console bytes, the exit
// status and every file, on the hostile battery (through the real program and in process), the
// reference scenarios, the cross-build scenarios and the bundled example.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hostile_cases.h"
#include "permissions.h"
#include "run/run.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;
using hostile::Case;

struct LidoRunBattery : ::testing::TestWithParam<Case> {};
struct LidoRunProgramBattery : ::testing::TestWithParam<Case> {};

// Through the real program under a 2 GB address-space limit, with the answers on standard input
// ("--answers -") and lido's own arguments after "--": the battery's outcome exactly, and nothing
// else in the folder changes.
TEST_P(LidoRunProgramBattery, RealProgramEndsAsLidoDoes) {
    const Case& c = GetParam();
    if (c.readOnlyFolder) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    TempDir dir;
    hostile::populate(dir, c);
    std::map<std::string, std::string> expected = hostile::snapshot(dir.path());
    const RunResult result =
        hostile::runAnswersTool(LIDO_RUN_EXECUTABLE, {"--scheme", "classic"}, c, dir.path());
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, hostile::expectedOutput(c));
    for (const auto& [name, bytes] : c.scripts) {
        expected[name] = bytes;
    }
    EXPECT_TRUE(hostile::snapshot(dir.path()) == expected) << "the folder differs";
}

// In process, on folders in memory: lido-run's session gives the bytes of lido's session.
TEST_P(LidoRunBattery, InProcessSameBytesAsLido) {
    const Case& c = GetParam();
    io::MemoryFolder lidoFolder = hostile::inMemory(c);
    const SessionResult lido = runSession(lidoFolder, c.answers, c.args);

    io::MemoryFolder folder = hostile::inMemory(c);
    io::MemoryStreams streams;
    const int status = run::runSession(folder, streams, c.answers, c.args, {});
    EXPECT_EQ(status, lido.exitStatus);
    EXPECT_EQ(streams.out, lido.out);
    EXPECT_EQ(streams.err, lido.err);
    EXPECT_TRUE(folder.files() == lido.files) << "the files differ";
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The real program reads all its answers before the session starts, so the case that lowers the
// limit of open files once the program waits for them has no such moment: it runs in process.
std::vector<Case> programCases() {
    std::vector<Case> all = hostile::cases();
    std::erase_if(all, [](const Case& c) { return c.fileLimitAfterStart >= 0; });
    return all;
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, LidoRunProgramBattery, ::testing::ValuesIn(programCases()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(HostileInputs, LidoRunBattery, ::testing::ValuesIn(hostile::cases()),
                         caseName);

std::vector<fs::path> scenarioFolders() {
    std::vector<fs::path> folders;
    for (const char* parent : {LIDO_REFERENCE_CASES, LIDO_CROSS_BUILD_SCENARIOS}) {
        for (const auto& entry : fs::directory_iterator(parent)) {
            folders.push_back(entry.path());
        }
    }
    std::sort(folders.begin(), folders.end());
    folders.push_back(LIDO_EXAMPLE_DIR);
    return folders;
}

// A scenario's inputs in a scratch folder; expected outputs kept by a case stay behind.
void copyInputs(const fs::path& from, const TempDir& dir) {
    for (const auto& file : fs::directory_iterator(from)) {
        if (file.path().extension() != ".expected") {
            fs::copy_file(file.path(), dir.path() / file.path().filename());
        }
    }
}

TEST(ClassicScheme, SameFilesAndConsoleBytesAsLido) {
    for (const fs::path& scenario : scenarioFolders()) {
        SCOPED_TRACE(scenario.string());
        const std::string answers = readFile(scenario / "answers.txt");
        TempDir lidoDir, runDir;
        copyInputs(scenario, lidoDir);
        copyInputs(scenario, runDir);
        RunOptions options;
        options.input = answers;
        options.workDir = lidoDir.path();
        const RunResult lido = runLido(options);
        options.input.clear();
        options.workDir = runDir.path();
        options.args = {"--answers", "answers.txt"};
        const RunResult run = runProgram(LIDO_RUN_EXECUTABLE, options);
        EXPECT_EQ(run.exitStatus, lido.exitStatus);
        EXPECT_EQ(run.out, lido.out);
        EXPECT_EQ(run.err, lido.err);
        EXPECT_TRUE(filesOf(runDir.path()) == filesOf(lidoDir.path())) << "the files differ";
        EXPECT_FALSE(lido.out.empty());
    }
}

}  // namespace
}  // namespace lido::testing
