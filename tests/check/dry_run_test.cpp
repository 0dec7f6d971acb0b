// The dry run meets every open as the kernel would: what a session writes is kept by the file it
// reaches, so a link, a hard link or another spelling reads it back; a creating open is refused
// or granted as O_CREAT would be; a folder lido can run in can be checked. Each case is checked
// against lido itself in the same folder, and a few hundred generated folders of links, hard
// links, dangling links, "./" spellings and names ending in "/" all agree.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "check/check.h"
#include "fixtures.h"
#include "folder_layout.h"
#include "permissions.h"
#include "run_program.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

struct Scenario {
    std::vector<Entry> entries;
    std::string answers;
    std::vector<std::string> args = {};
};

// A coast of 50 points and a wave file of a few steps: the inputs of the cases.
std::string coast() {
    return uniformCosta(50, 100, 95);
}
std::string waves(float angle = 0.1f) {
    WaveFile wave;
    wave.dt = 1;
    wave.endTime = 2;
    wave.uniformRows(50, 1, 5, angle);
    return wave.text();
}

struct Outcome {
    check::Report report;
    RunResult lido;
    bool changedByCheck = false;
    std::vector<std::string> differences;  // names whose bytes lido left otherwise than foreseen
};

// The check in one copy of the scenario's folder, lido in another: what lido left under every
// name against what the check foresaw there.
Outcome checkThenRun(const Scenario& scenario) {
    TempDir checkedParent, lidoParent;
    const fs::path checkedDir = layOut(checkedParent, scenario.entries);
    const fs::path lidoDir = layOut(lidoParent, scenario.entries);
    Outcome outcome;
    const auto before = tree(checkedParent.path());
    const auto checked = check::realFolder(checkedDir.string());
    outcome.report = check::check(*checked, scenario.answers, scenario.args);
    outcome.changedByCheck = tree(checkedParent.path()) != before;
    RunOptions options;
    options.input = scenario.answers;
    options.args = scenario.args;
    options.workDir = lidoDir;
    outcome.lido = runLido(options);
    const auto after = tree(lidoParent.path());
    std::set<std::string> names;
    for (const auto* entries : {&before, &after}) {
        for (const auto& [name, bytes] : *entries) {
            names.insert(name);
        }
    }
    for (const std::string& name : names) {
        const auto old = before.find(name);
        const auto now = after.find(name);
        std::string foreseen = old == before.end() ? std::string() : old->second;
        const bool inside = name.rfind("run/", 0) == 0;
        const std::string* bytes =
            inside ? checked->written(name.substr(4)) : checked->written("../" + name);
        if (bytes != nullptr) {
            // A link keeps its target and reaches the new bytes.
            foreseen = foreseen.rfind("link to ", 0) == 0
                           ? foreseen.substr(0, foreseen.find(": ")) + ": " + *bytes
                           : *bytes;
        }
        if (foreseen != (now == after.end() ? std::string() : now->second)) {
            outcome.differences.push_back(name);
        }
    }
    return outcome;
}

// lido did what the check foresaw: the same status, output and report, the same bytes under
// every name, and the check changed nothing.
void expectForeseen(const Scenario& scenario, const Outcome& outcome) {
    std::string args;
    for (const std::string& arg : scenario.args) {
        args += " [" + arg + "]";
    }
    SCOPED_TRACE("lido's arguments:" + args);
    EXPECT_FALSE(outcome.changedByCheck) << "the check changed the folder";
    ASSERT_TRUE(outcome.report.foreseen);
    EXPECT_EQ(outcome.report.lidoStatus, outcome.lido.exitStatus);
    EXPECT_EQ(outcome.report.lidoOut, outcome.lido.out);
    EXPECT_EQ(outcome.report.lidoErr, outcome.lido.err);
    for (const std::string& name : outcome.differences) {
        ADD_FAILURE() << "lido left " << name << " otherwise than foreseen";
    }
}

std::string reportLineOf(const check::Report& report) {
    const std::size_t start = report.lidoErr.find("run-time error ");
    return start == std::string::npos
               ? std::string()
               : report.lidoErr.substr(start, report.lidoErr.find('\r', start) - start);
}

// Issue case 1: a script that is a symbolic or a hard link to the next run's wave-climate file.
// The first run writes its script through the link, and the second reads that script as its
// wave file: lido ends with F6101 READ(p_002_lido.out), and so does the dry run.
TEST(TwoNamesForOneFile, AScriptLinkedToTheNextWaveFile) {
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        const Scenario scenario{{file("costa.inp", coast()), file("p_001_lido.out", waves()),
                                 file("p_002_lido.out", waves(-0.1f)),
                                 hard ? hardLink("p_001_001.scr", "p_002_lido.out")
                                      : link("p_001_001.scr", "p_002_lido.out")},
                                "p\n1\n2\n"};
        const Outcome outcome = checkThenRun(scenario);
        expectForeseen(scenario, outcome);
        EXPECT_EQ(reportLineOf(outcome.report), "run-time error F6101: READ(p_002_lido.out)");
    }
}

// Issue case 1: the same file under two spellings, "s1" and "./s1", from lido's arguments.
TEST(TwoNamesForOneFile, TheSameNameSpelledWithDotSlash) {
    const Scenario scenario{
        {file("costa.inp", coast()), file("w1", waves())}, ",\n1\n2\n", {"w1", "s1", "./s1", "s2"}};
    const Outcome outcome = checkThenRun(scenario);
    expectForeseen(scenario, outcome);
    EXPECT_EQ(reportLineOf(outcome.report), "run-time error F6101: READ(./s1)");
}

// Issue case 2: creating opens that O_CREAT refuses: a dangling link into a missing folder
// (F6416), a link to a missing folder's name ending in "/" and names ending in "/" (F6414).
TEST(CreatingOpen, RefusedAsOCreatRefusesIt) {
    struct Case {
        const char* what;
        std::vector<Entry> extra;
        std::vector<std::string> args;
        const char* report;
    } const cases[] = {
        {"a dangling link into a missing folder",
         {link("s1", "nodir/x")},
         {"w1", "s1"},
         "run-time error F6416: OPEN(s1)"},
        {"a dangling link into a missing folder from the root",
         {link("s1", "/nonexistent_dir/x")},
         {"w1", "s1"},
         "run-time error F6416: OPEN(s1)"},
        {"a link to a missing folder, ending in /",
         {link("s1", "missingdir/")},
         {"w1", "s1"},
         "run-time error F6414: OPEN(s1)"},
        {"a missing name ending in /", {}, {"w1", "zz/"}, "run-time error F6414: OPEN(zz/)"},
        {"a file's name ending in /", {}, {"w1", "w1/"}, "run-time error F6414: OPEN(w1/)"},
        {"a dangling link that a creating open follows and makes",
         {link("s1", "made.scr")},
         {"w1", "s1"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario scenario{{file("costa.inp", coast()), file("w1", waves())}, ",\n1\n1\n", c.args};
        scenario.entries.insert(scenario.entries.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = checkThenRun(scenario);
        expectForeseen(scenario, outcome);
        EXPECT_EQ(reportLineOf(outcome.report), c.report);
    }
}

// Issue case 12: a folder of mode 0333, which lido runs in as an ordinary user (it may search
// and write it, not read it): the check checks it, says that it cannot list it, and foresees
// what lido does.
TEST(SearchOnlyFolder, CheckedAsLidoRunsInIt) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    TempDir dir;
    dir.write("costa.inp", coast());
    dir.write("p_001_lido.out", waves());
    dir.write("answers.txt", "p\n1\n1\n");
    fs::permissions(dir.path(), fs::perms::owner_write | fs::perms::owner_exec |
                                    fs::perms::group_write | fs::perms::group_exec |
                                    fs::perms::others_write | fs::perms::others_exec);
    RunOptions options;
    options.args = {"--answers", (dir.path() / "answers.txt").string(), dir.path().string()};
    options.dropPrivileges = true;
    const RunResult checked = runProgram(LIDO_CHECK_EXECUTABLE, options);
    RunOptions lido;
    lido.input = "p\n1\n1\n";
    lido.workDir = dir.path();
    lido.dropPrivileges = true;
    const RunResult ran = runLido(lido);
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(checked.exitStatus, 1) << checked.err;  // the frozen points' warning
    EXPECT_NE(checked.out.find("Foreseen: lido ends normally, with exit status 0, after writing "
                               "1 script.\n"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("note [folder-not-listed] .\n  The folder can be searched but not "
                               "read"),
              std::string::npos)
        << checked.out;
}

// The differential test: folders generated with a fixed seed, each with links, hard links,
// dangling links, "./" spellings and names ending in "/" among lido's file names; the check's
// prediction is what lido does in every one.
TEST(DryRun, AgreesWithLidoOnGeneratedFolders) {
    std::mt19937 random(25);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const std::vector<std::string> targets = {"w1",
                                              "w2",
                                              "s1",
                                              "s2",
                                              "sub/s1",
                                              "sub/w1",
                                              "nodir/x",
                                              "/nonexistent_dir/x",
                                              "missing",
                                              "missingdir/",
                                              "sub",
                                              "sub/",
                                              "../outside.txt",
                                              "l1",
                                              "l2",
                                              "sub/../s1",
                                              "./w2"};
    // Wave-climate files mostly reach one, under some spelling; scripts are made, replaced,
    // written through links or refused.
    const std::vector<std::string> waveNames = {"w1", "./w1", "sub/../w1", ".//w1",  "h1", "w2",
                                                "l1", "l2",   "w1/",       "sub/w1", "s1"};
    const std::vector<std::string> scriptNames = {
        "s1",  "./s1", "s1/", "s2", "sub/s1", "./sub/s1", "sub",     "sub/",
        "zz/", "l1",   "l2",  "h1", ".//s2",  "l1/",      "nodir/x", "../outside.txt"};
    int cases = 0;
    for (int k = 0; k < 300; ++k) {
        Scenario scenario{{file("costa.inp", coast()), file("w1", waves())}, ",\n1\n2\n"};
        if (random() % 2 == 0) {
            scenario.entries.push_back(file("w2", waves(-0.2f)));
        }
        if (random() % 2 == 0) {
            scenario.entries.push_back(folder("sub"));
            if (random() % 2 == 0) {
                scenario.entries.push_back(file("sub/w1", waves(0.05f)));
            }
        }
        for (const char* name : {"l1", "l2"}) {
            if (random() % 3 != 0) {
                scenario.entries.push_back(link(name, pick(targets)));
            }
        }
        if (random() % 2 == 0) {
            scenario.entries.push_back(hardLink("h1", "w1"));
        }
        if (random() % 3 == 0) {
            scenario.entries.push_back(file("s1", "an older script\r\n"));
        }
        // Wave files first, then scripts: each run takes two names from the arguments.
        scenario.args = {pick(waveNames), pick(scriptNames), pick(waveNames), pick(scriptNames)};
        SCOPED_TRACE("case " + std::to_string(k));
        expectForeseen(scenario, checkThenRun(scenario));
        ++cases;
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_EQ(cases, 300);
}

}  // namespace
}  // namespace lido::testing
