// lido-run's hostile battery, through the real program under a 2 GB address-space limit: wrong
// command lines (each one exact line, status 64, nothing written anywhere), the lido battery's
// hostile folders on the face-centred scheme, and links planted at the scripts and at
// <base>_scheme.json. Every case ends within its time limit, never by a signal, and changes nothing
// outside its folder but what lido itself writes through a link at a script.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "folder_layout.h"
#include "hostile_cases.h"
#include "permissions.h"
#include "run_program.h"
#include "tool_limits.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHelp = " (lido-run --help tells more)\n";
const std::string kFc = "--scheme=face-centred";

// The folder "work" (the bundled example: 60 points, 3 years of 4 files) in a parent that also
// holds a file and a folder of another's, which no case may change.
struct Layout {
    TempDir root;
    fs::path work = root.path() / "work";

    Layout() {
        fs::create_directory(work);
        for (const auto& entry : fs::directory_iterator(LIDO_EXAMPLE_DIR)) {
            fs::copy_file(entry.path(), work / entry.path().filename());
        }
        root.write("victim.txt", "not lido-run's\n");
        fs::create_directory(root.path() / "outside");
        root.write("outside/kept.txt", "kept\n");
    }
};

RunResult lidoRun(const fs::path& workDir, std::vector<std::string> args,
                  const std::string& input = "", bool unprivileged = false) {
    RunOptions options;
    options.args = std::move(args);
    options.input = input;
    options.workDir = workDir;
    options.timeoutSeconds = 60;
    options.addressSpaceLimit = kToolAddressSpace;  // ulimit -v 2000000
    options.dropPrivileges = unprivileged;
    return runProgram(LIDO_RUN_EXECUTABLE, options);
}

void expectCleanEnd(const RunResult& result) {
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << result.err;
}

// A file of `size` bytes that reads as zeros, made without writing them.
void sparse(const fs::path& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;  // the one line, without " (lido-run --help tells more)"
    std::function<void(const fs::path& work)> setup = nullptr;
    bool unprivileged = false;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

std::function<void(const fs::path&)> table(const std::string& name, const std::string& bytes) {
    return [=](const fs::path& work) { writeFile(work / name, bytes); };
}

std::vector<LineCase> lineCases() {
    const std::vector<std::string> answers = {"-a", "answers.txt"};
    auto fc = [&](std::vector<std::string> args) {
        args.insert(args.begin(), kFc);
        args.insert(args.end(), answers.begin(), answers.end());
        return args;
    };
    return {
        {"UnknownEndCondition", fc({"--low-end", "opne"}),
         "--low-end: unknown end condition \"opne\" (closed, open, or rate:VALUE)"},
        {"StructureOutsideTheCoast", fc({"--structures", "far.csv"}),
         "--structures: groyne 1 (far.csv:2): face 70 lies outside the coast, whose faces "
         "between points run from 2 to 60",
         table("far.csv", "kind,face\ngroyne,70\n")},
        {"SourceWithANegativeWindow", fc({"--sources", "neg.csv"}),
         "--sources: source 1 (neg.csv:2) \"fill\": its window ends (50) before it starts (100)",
         table("neg.csv", "name,first,last,rate,start,end\nfill,20,30,0.1,100,50\n")},
        {"CoefficientZero", fc({"--coefficient", "0"}),
         "--coefficient: the coefficient must be above 0, not 0"},
        {"CoefficientMinusZero", fc({"--coefficient", "-0"}),
         "--coefficient: the coefficient must be above 0, not -0"},
        {"CoefficientNegative", fc({"--law=cerc", "--coefficient=-1e-300"}),
         "--coefficient: the coefficient must be above 0, not -1e-300"},
        {"HundredMegabyteAnswers",
         {kFc, "--answers", "big.txt"},
         "--answers: \"big.txt\" holds more than 67108864 bytes",
         [](const fs::path& work) { sparse(work / "big.txt", off_t{100} << 20); }},
        {"ZeroByteInAStructuresFile", fc({"--structures", "nul.csv"}),
         "--structures: nul.csv:2: face \"1\\x00 2\" is not a whole number",
         table("nul.csv", std::string("kind,face\ngroyne,1\0 2\n", 21))},
        {"StructuresFileIsAFifo", fc({"--structures", "fifo.csv"}),
         "--structures: \"fifo.csv\" is a FIFO that nothing writes to, not a file",
         [](const fs::path& work) { ASSERT_EQ(::mkfifo((work / "fifo.csv").c_str(), 0644), 0); }},
        {"SourcesFileIsAFifo", fc({"--sources", "fifo.csv"}),
         "--sources: \"fifo.csv\" is a FIFO that nothing writes to, not a file",
         [](const fs::path& work) { ASSERT_EQ(::mkfifo((work / "fifo.csv").c_str(), 0644), 0); }},
        {"AnswersFileIsAFifo",
         {"--answers", "fifo.txt"},
         "--answers: \"fifo.txt\" is a FIFO that nothing writes to, not a file",
         [](const fs::path& work) { ASSERT_EQ(::mkfifo((work / "fifo.txt").c_str(), 0644), 0); }},
        {"StructuresFileIsAFolder", fc({"--structures", "tables"}),
         "--structures: \"tables\" is a folder, not a file",
         [](const fs::path& work) { fs::create_directory(work / "tables"); }},
        {"CoefficientBeyondDouble", fc({"--coefficient", "1e400"}),
         "--coefficient: \"1e400\" is not a number"},
        {"FaceBeyond32Bits", fc({"--structures", "huge.csv"}),
         "--structures: huge.csv:2: face \"99999999999999999999\" is not a whole number of 32 "
         "bits",
         table("huge.csv", "face\n99999999999999999999\n")},
        {"StretchBeyond32Bits", fc({"--stretch", "1,2147483648"}),
         "--stretch: \"2147483648\" is not a point number (1 or more)"},
        {"CoefficientInfinite", fc({"--coefficient", "inf"}),
         "--coefficient: \"inf\" is not a number"},
        {"EndRateNotANumber", fc({"--high-end", "rate:nan"}),
         "--high-end: \"nan\" is not a number"},
        {"SourceRateInfinite", fc({"--sources", "inf.csv"}),
         "--sources: inf.csv:2: rate \"inf\" is not a number",
         table("inf.csv", "first,rate\n10,inf\n")},
        {"EndGivenTwice", fc({"--low-end", "open", "--low-end=closed"}), "--low-end: given twice"},
        {"SchemeGivenTwice",
         {"--scheme", "classic", "--scheme", "face-centred", "-a", "answers.txt"},
         "--scheme: given twice"},
        {"AnswersGivenTwice",
         {"-a", "answers.txt", "--answers", "answers.txt"},
         "--answers: given twice"},
        {"FolderWithoutPermissions",
         {"spiaggia", "1", "1", "locked"},
         "cannot run in the folder \"locked\": Permission denied",
         [](const fs::path& work) {
             fs::create_directory(work / "locked");
             fs::permissions(work / "locked", fs::perms::none);
         },
         true},
        {"AnswersWithoutPermissions",
         {"-a", "answers.txt"},
         "--answers: cannot read \"answers.txt\": Permission denied",
         [](const fs::path& work) { fs::permissions(work / "answers.txt", fs::perms::none); },
         true},
        {"FolderIsAFile",
         {"spiaggia", "1", "1", "costa.inp"},
         "cannot run in the folder \"costa.inp\": not a folder"},
    };
}

struct LidoRunLine : ::testing::TestWithParam<LineCase> {};

TEST_P(LidoRunLine, OneExactLineStatus64NothingWritten) {
    const LineCase& c = GetParam();
    if (c.unprivileged) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    Layout layout;
    if (c.setup) {
        c.setup(layout.work);
    }
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    const auto before = tree(layout.root.path());
    const RunResult result = lidoRun(layout.work, c.args, "", c.unprivileged);
    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "lido-run: " + c.err + kHelp);
    for (const char* locked : {"locked", "answers.txt"}) {
        if (fs::exists(layout.work / locked)) {
            fs::permissions(layout.work / locked, fs::perms::owner_all);
        }
    }
    EXPECT_TRUE(tree(layout.root.path()) == before) << "a file changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, LidoRunLine, ::testing::ValuesIn(lineCases()),
                         [](const ::testing::TestParamInfo<LineCase>& info) {
                             return std::string(info.param.name);
                         });

// The lido battery's hostile folders, through lido-run with the answers on standard input and
// lido's arguments after "--" (same_bytes_test.cpp runs them on the classic scheme, where every
// byte is lido's).
struct FolderRun {
    RunResult result;
    std::map<std::string, std::string> before, after;
};

FolderRun runBatteryCase(const hostile::Case& c, const std::string& scheme) {
    FolderRun run;
    TempDir dir;
    hostile::populate(dir, c);
    run.before = hostile::snapshot(dir.path());
    if (c.readOnlyFolder) {
        hostile::makeReadOnly(dir.path());
    }
    std::vector<std::string> args = {"--scheme", scheme, "--answers", "-"};
    if (!c.args.empty()) {
        args.emplace_back("--");
        args.insert(args.end(), c.args.begin(), c.args.end());
    }
    run.result = lidoRun(dir.path(), args, c.answers, c.readOnlyFolder);
    if (c.readOnlyFolder) {
        fs::permissions(dir.path(), fs::perms::owner_all);
    }
    run.after = hostile::snapshot(dir.path());
    return run;
}

// The cases that the real program can give: it reads all its answers before the session starts,
// so the case that lowers the limit of open files while lido waits for them has no such moment.
std::vector<hostile::Case> folderCases() {
    std::vector<hostile::Case> all = hostile::cases();
    std::erase_if(all, [](const hostile::Case& c) { return c.fileLimitAfterStart >= 0; });
    return all;
}

struct LidoRunFolder : ::testing::TestWithParam<hostile::Case> {};

// The face-centred scheme: the same dialogue, report and status as lido's wherever the case is
// the folder's or the answers' (the scheme's numbers differ from lido's, so do its scripts'
// bytes): the same scripts by name, and the description beside them when one was written.
TEST_P(LidoRunFolder, FaceCentredEndsAsLidoDoesButForTheNumbers) {
    hostile::Case c = GetParam();
    if (c.name == "LargestIntegerAsFirstRow") {
        // A wave file of no rows leaves the stretch's depths at 0, which the face-centred scheme
        // divides by (lido's numerics never reach a point without a row).
        c.err = hostile::report("M6103: MATH", "floating-point error: divide by zero");
        c.runsDone = 0;
    }
    if (c.readOnlyFolder) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    const FolderRun run = runBatteryCase(c, "face-centred");
    expectCleanEnd(run.result);
    EXPECT_EQ(run.result.exitStatus, c.err.empty() ? 0 : 1) << run.result.err;
    EXPECT_EQ(run.result.err, c.err);
    EXPECT_EQ(run.result.out, hostile::expectedOutput(c));
    std::set<std::string> expected;
    for (const auto& [name, bytes] : run.before) {
        expected.insert(name);
        if (c.scripts.count(name) == 0) {
            EXPECT_EQ(run.after.count(name) == 1 ? run.after.at(name) : "(gone)", bytes) << name;
        }
    }
    for (const auto& [name, bytes] : c.scripts) {
        expected.insert(name);
    }
    std::set<std::string> found;
    for (const auto& [name, bytes] : run.after) {
        if (name.ends_with("_scheme.json") && run.before.count(name) == 0) {
            EXPECT_GT(c.runsDone, 0) << "a description of no run";
            EXPECT_TRUE(bytes.starts_with("{\n  \"format\": \"lido-scheme\",\n")) << bytes;
        } else {
            found.insert(name);
        }
    }
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(HostileFolders, LidoRunFolder, ::testing::ValuesIn(folderCases()),
                         [](const ::testing::TestParamInfo<hostile::Case>& info) {
                             return info.param.name;
                         });

// Links planted at the files a session writes. lido writes its scripts through a link, as it
// opens any file (lido-run does the same on either scheme); <base>_scheme.json is never written
// through one: a link at its name is replaced by the file, a linked folder on the way refuses.
struct LinkCase {
    const char* name;
    std::string scheme;
    std::vector<std::string> answers;  // BASE YEARS FILES
    std::function<void(const fs::path& root)> setup;
    int status;
    std::string err;
    // The tree after the run, from the tree before with the clean run's new files added: the
    // case's own changes.
    std::function<void(std::map<std::string, std::string>& tree)> change = nullptr;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kScript = "work/spiaggia_001_001.scr";
const std::string kDescription = "work/spiaggia_scheme.json";

std::vector<LinkCase> linkCases() {
    const std::vector<std::string> one = {"spiaggia", "1", "1"};
    auto plant = [](const std::string& name, const std::string& target) {
        return [=](const fs::path& root) { fs::create_symlink(target, root / "work" / name); };
    };
    return {
        {"ScriptLinkedOutsideClassic", "classic", one,
         plant("spiaggia_001_001.scr", "../victim.txt"), 0, "",
         [](auto& t) {
             t["victim.txt"] = t[kScript];
             t[kScript] = "link to ../victim.txt: " + t["victim.txt"];
         }},
        {"ScriptLinkedOutsideFaceCentred", "face-centred", one,
         plant("spiaggia_001_001.scr", "../victim.txt"), 0, "",
         [](auto& t) {
             t["victim.txt"] = t[kScript];
             t[kScript] = "link to ../victim.txt: " + t["victim.txt"];
         }},
        {"DescriptionLinkedOutside", "face-centred", one,
         plant("spiaggia_scheme.json", "../victim.txt"), 0, ""},
        {"DescriptionLinkedToAMissingFileOutside", "face-centred", one,
         plant("spiaggia_scheme.json", "../outside/new.json"), 0, ""},
        {"DescriptionLinkedToAScriptOfTheFolder", "face-centred", one,
         plant("spiaggia_scheme.json", "old.scr"), 0, ""},
        {"DescriptionNameIsAFolder", "face-centred", one,
         [](const fs::path& root) { fs::create_directory(root / kDescription); }, 74,
         "lido-run: cannot write spiaggia_scheme.json: Is a directory\n",
         [](auto& t) { t[kDescription] = "folder"; }},
        {"BaseThroughALinkedFolder",
         "face-centred",
         {"'sub/spiaggia'", "1", "1"},
         [](const fs::path& root) {
             fs::create_symlink("../outside", root / "work" / "sub");
             fs::copy_file(root / "work" / "spiaggia_001_lido.out",
                           root / "outside" / "spiaggia_001_lido.out");
         },
         74,
         "lido-run: cannot write sub/spiaggia_scheme.json: Not a directory\n",
         [](auto& t) {
             // The script goes where lido puts it; the description nowhere.
             t["outside/spiaggia_001_001.scr"] = t[kScript];
             t.erase(kScript);
             t.erase(kDescription);
         }},
    };
}

struct LidoRunLinks : ::testing::TestWithParam<LinkCase> {};

TEST_P(LidoRunLinks, ScriptsAsLidoWritesThemTheDescriptionNeverThroughALink) {
    const LinkCase& c = GetParam();
    std::vector<std::string> args = {"--scheme", c.scheme};
    args.insert(args.end(), c.answers.begin(), c.answers.end());
    // The clean run: the files the session writes.
    Layout clean;
    clean.root.write("work/old.scr", "an older script\n");
    const auto cleanBefore = tree(clean.root.path());
    const RunResult reference = lidoRun(clean.work, {"--scheme", c.scheme, "spiaggia", "1", "1"});
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    auto cleanAfter = tree(clean.root.path());

    Layout layout;
    layout.root.write("work/old.scr", "an older script\n");
    c.setup(layout.root.path());
    auto expected = tree(layout.root.path());
    for (const auto& [name, bytes] : cleanAfter) {
        if (cleanBefore.count(name) == 0) {
            expected[name] = bytes;
        }
    }
    if (c.change) {
        c.change(expected);
    }
    const RunResult result = lidoRun(layout.work, args);
    expectCleanEnd(result);
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, reference.out);
    const auto after = tree(layout.root.path());
    EXPECT_TRUE(after == expected) << "the files differ";
    if (after.count(kDescription) == 1 && after.at(kDescription) != "folder") {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(layout.root.path() / kDescription)));
    }
    for (const auto& entry : fs::directory_iterator(layout.work)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary is left";
    }
    if (c.scheme == "classic") {
        // What lido itself does in the same folder.
        Layout twin;
        twin.root.write("work/old.scr", "an older script\n");
        c.setup(twin.root.path());
        RunOptions options;
        options.input = "spiaggia\n1\n1\n";
        options.workDir = twin.work;
        const RunResult lido = runLido(options);
        EXPECT_EQ(lido.exitStatus, result.exitStatus);
        EXPECT_TRUE(tree(twin.root.path()) == after) << "lido leaves other files";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LidoRunLinks, ::testing::ValuesIn(linkCases()),
                         [](const ::testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lido::testing
