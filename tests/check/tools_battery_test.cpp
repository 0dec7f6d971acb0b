// lido-check's cases of the hostile battery for the tools: folders of links that lead out of the
// folder, into missing folders or round in a loop, names ending in "/", FIFOs, folders that can
// be searched but not read or not searched at all, each with its exact outcome. Every case runs
// as the program under `ulimit -v 2000000` within a time limit, ends with exit status 0, 1, 2 or
// 64, never a signal, and changes nothing in or outside its folder. And a report cut short by a
// closed pipe is status 74, not SIGPIPE.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check.h"
#include "fixtures.h"
#include "folder_layout.h"
#include "permissions.h"
#include "run_program.h"
#include "tool_limits.h"

extern char** environ;

namespace lido::testing {
namespace {

struct ToolCase {
    std::string name;
    std::vector<Entry> entries;
    std::vector<std::string> answers;  // BASE YEARS FILES, then lido's arguments
    int status;
    std::string says;  // a line of standard output, or of standard error for status 64
    fs::perms mode = fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all;
    bool unprivileged = false;  // run where permissions apply
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.name;
}

std::string waves() {
    WaveFile wave;
    wave.dt = 1;
    wave.endTime = 2;
    wave.uniformRows(50, 1, 5, 0.1f);
    return wave.text();
}

std::vector<Entry> inputs(std::vector<Entry> more = {}) {
    std::vector<Entry> entries = {file("costa.inp", uniformCosta(50, 100, 95)),
                                  file("p_001_lido.out", waves()), file("w1", waves())};
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

const std::string kNormal = "Foreseen: lido ends normally, with exit status 0, after writing ";

std::string fails(const std::string& line) {
    return "Foreseen: lido ends with exit status 1 before it completes any script, reporting:\n"
           "    run-time error " +
           line + "\n";
}

std::vector<ToolCase> cases() {
    // An empty base name: lido takes the names from its arguments.
    auto named = [](std::vector<std::string> lido, const char* files = "1") {
        std::vector<std::string> args = {",", "1", files};
        args.insert(args.end(), lido.begin(), lido.end());
        return args;
    };
    return {
        {"ScriptLinkedToTheNextWaveFile",
         {file("costa.inp", uniformCosta(50, 100, 95)), file("p_001_lido.out", waves()),
          file("p_002_lido.out", waves()), link("p_001_001.scr", "p_002_lido.out")},
         {"p", "1", "2"},
         2,
         "Foreseen: lido ends with exit status 1 after writing 1 script, reporting:\n    "
         "run-time error F6101: READ(p_002_lido.out)\n"},
        {"ScriptNamedTwiceWithDotSlash", inputs(), named({"w1", "s1", "./s1", "s2"}, "2"), 2,
         "    run-time error F6101: READ(./s1)\n"},
        {"DanglingLinkIntoAMissingFolder", inputs({link("s1", "nodir/x")}), named({"w1", "s1"}), 2,
         fails("F6416: OPEN(s1)")},
        {"DanglingLinkOutOfTheRoot", inputs({link("s1", "/nonexistent_dir/x")}),
         named({"w1", "s1"}), 2, fails("F6416: OPEN(s1)")},
        {"LinkToAMissingFolderEndingInSlash", inputs({link("s1", "missingdir/")}),
         named({"w1", "s1"}), 2, fails("F6414: OPEN(s1)")},
        {"MissingNameEndingInSlash", inputs(), named({"w1", "zz/"}), 2, fails("F6414: OPEN(zz/)")},
        {"FileNameEndingInSlash", inputs(), named({"w1", "w1/"}), 2, fails("F6414: OPEN(w1/)")},
        {"LinkLoop", inputs({link("s1", "s2"), link("s2", "s1")}), named({"w1", "s1"}), 2,
         fails("F6416: OPEN(s1)")},
        {"ScriptLinkedOutOfTheFolder", inputs({link("s1", "../victim.txt")}), named({"w1", "s1"}),
         1, kNormal + "1 script.\n"},
        {"FolderAsTheScript", inputs({folder("s1")}), named({"w1", "s1"}), 2,
         fails("F6414: OPEN(s1)")},
        {"WaveFileLinkedToAFolder", inputs({folder("sub"), link("w2", "sub")}), named({"w2", "s1"}),
         2, fails("F6500: READ(w2)")},
        {"SearchOnlyFolder",
         inputs(),
         {"p", "1", "1"},
         1,
         kNormal + "1 script.\n",
         fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
             fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec,
         true},
        // lido, started in it, could not open costa.inp; the check says so.
        {"FolderWithoutSearch",
         inputs(),
         {"p", "1", "1"},
         2,
         fails("F6414: OPEN(costa.inp)"),
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
             fs::perms::others_read,
         true},
    };
}

struct ToolBattery : ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolBattery, ExactOutcomeWithinLimitsAndNothingChanges) {
    const ToolCase& c = GetParam();
    if (c.unprivileged) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    TempDir parent;
    parent.write("victim.txt", "another user's file\n");
    const fs::path dir = layOut(parent, c.entries);
    const auto before = tree(parent.path());
    fs::permissions(dir, c.mode);
    // lido-check BASE YEARS FILES FOLDER -- ARGUMENT..., from the folder's parent.
    RunOptions options;
    options.args = {c.answers[0], c.answers[1], c.answers[2], dir.string()};
    if (c.answers.size() > 3) {
        options.args.emplace_back("--");
        options.args.insert(options.args.end(), c.answers.begin() + 3, c.answers.end());
    }
    options.workDir = parent.path();
    options.timeoutSeconds = 60;
    options.addressSpaceLimit = kToolAddressSpace;  // ulimit -v 2000000
    options.dropPrivileges = c.unprivileged;
    const RunResult result = runProgram(LIDO_CHECK_EXECUTABLE, options);
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.status) << result.out << result.err;
    EXPECT_TRUE(c.status == 0 || c.status == 1 || c.status == 2 || c.status == 64);
    const std::string& text = c.status == kExitUsage ? result.err : result.out;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_TRUE(tree(parent.path()) == before) << "the check changed a file";
}

INSTANTIATE_TEST_SUITE_P(LidoCheck, ToolBattery, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ToolCase>& info) {
                             return info.param.name;
                         });

// Issue case 11: a reader that has gone before the report is written (lido-check ... | head with
// the head already gone): the write fails with EPIPE, and the check ends with 74 and says so,
// instead of dying of SIGPIPE.
TEST(Sigpipe, AReportToAClosedPipeIsStatus74) {
    TempDir dir;
    for (const Entry& entry : inputs()) {
        if (entry.kind == Entry::Kind::File) {
            dir.write(entry.name, entry.text);
        }
    }
    int out[2];
    int err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ::close(out[0]);  // the reader is gone
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::string program = LIDO_CHECK_EXECUTABLE;
    const std::string folder = dir.path().string();
    std::vector<std::string> args = {program, "--json", "p", "1", "1", folder};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    std::string said;
    char block[4096];
    for (ssize_t got; (got = ::read(err[0], block, sizeof block)) > 0;) {
        said.append(block, static_cast<std::size_t>(got));
    }
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kExitCannotWrite);
    EXPECT_EQ(said, "lido-check: cannot write the report to standard output\n");
}

}  // namespace
}  // namespace lido::testing
