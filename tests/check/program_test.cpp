// The lido-check program: its readable report byte for byte, its JSON read by an independent
// parser, its command line, folders it must leave alone (read-only, FIFOs), and the bundled
// example as the README shows it.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "check/check.h"
#include "check_fixtures.h"
#include "permissions.h"
#include "run_program.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPython = "/usr/bin/python3";

RunResult runCheck(const std::vector<std::string>& args, const fs::path& workDir,
                   const std::string& input = "", bool dropPrivileges = false) {
    RunOptions options;
    options.args = args;
    options.input = input;
    options.workDir = workDir;
    options.dropPrivileges = dropPrivileges;
    options.timeoutSeconds = 60;
    return runProgram(LIDO_CHECK_EXECUTABLE, options);
}

std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const auto status = fs::symlink_status(entry.path());
        contents[name] = fs::is_regular_file(status) ? readFile(entry.path())
                         : fs::is_directory(status)  ? "folder"
                                                     : "special";
    }
    return contents;
}

// A fixture laid out with its answers in answers.txt.
struct Laid {
    explicit Laid(const Fixture& fixture) {
        lay(fixture, dir);
        dir.write("answers.txt", fixture.answers);
    }
    TempDir dir;
};

// The readable report of three fixtures, byte for byte: the user guide's sawtooth beach, a
// session that fails late, and sources outside a face-centred session's time. LIDO_UPDATE_GOLDEN=1
// writes the reports into the golden files.
TEST(TextReport, ByteForByte) {
    for (const auto& [name, status] : std::vector<std::pair<std::string, int>>{
             {"sawtooth", 1}, {"missing-third-file", 2}, {"fc-source-outside-time", 1}}) {
        SCOPED_TRACE(name);
        Laid laid(fixture(name));
        std::vector<std::string> args = {"--answers", "answers.txt"};
        args.insert(args.end(), fixture(name).scheme.begin(), fixture(name).scheme.end());
        const RunResult result = runCheck(args, laid.dir.path());
        EXPECT_EQ(result.exitStatus, status);
        EXPECT_EQ(result.err, "");
        const fs::path golden = fs::path(LIDO_CHECK_GOLDEN) / (name + ".txt");
        if (std::getenv("LIDO_UPDATE_GOLDEN") != nullptr) {
            // Regenerates the golden file; review the change with git diff before committing.
            std::ofstream(golden, std::ios::binary) << result.out;
        }
        EXPECT_EQ(result.out, readFile(golden));
    }
}

// The JSON of every fixture, read by Python's own parser and checked against the schema; its
// findings are those of the check in process, in order.
TEST(JsonReport, ParsesAndCarriesEveryFinding) {
    ASSERT_TRUE(fs::exists(kPython)) << kPython
                                     << " is missing: install the Debian package "
                                        "python3 (./run-tests.sh installs it)";
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        Laid laid(f);
        std::vector<std::string> args = {"--json", "--answers", "answers.txt"};
        args.insert(args.end(), f.scheme.begin(), f.scheme.end());
        if (!f.args.empty()) {
            args.push_back("--");
            args.insert(args.end(), f.args.begin(), f.args.end());
        }
        const RunResult json = runCheck(args, laid.dir.path());
        ASSERT_FALSE(json.timedOut);
        laid.dir.write("report.json", json.out);
        RunOptions options;
        options.args = {LIDO_CHECK_VALIDATOR};
        options.input = json.out;
        options.workDir = laid.dir.path();
        const RunResult validated = runProgram(kPython, options);
        EXPECT_EQ(validated.exitStatus, 0) << validated.err;

        const auto folder = check::realFolder(laid.dir.path().string());
        const check::Report report =
            check::check(*folder, f.answers, f.args, ".", "answers", schemeOf(f));
        std::string expected = "exit " + std::to_string(report.exitStatus()) + " errors " +
                               std::to_string(report.count(check::Severity::Error)) + " warnings " +
                               std::to_string(report.count(check::Severity::Warning)) + " notes " +
                               std::to_string(report.count(check::Severity::Note)) + ": ";
        for (std::size_t k = 0; k < report.findings.size(); ++k) {
            const check::Finding& finding = report.findings[k];
            expected += (k == 0 ? "" : ", ") + std::string(check::severityName(finding.severity)) +
                        " " + finding.kind + " " +
                        (finding.year == 0 && finding.file == 0
                             ? std::string("-")
                             : std::to_string(finding.year) + "/" + std::to_string(finding.file));
        }
        EXPECT_EQ(validated.out, expected + "\n");
        EXPECT_EQ(json.exitStatus, report.exitStatus());
    }
}

// The three answers as arguments, or from standard input, make the same session as the file.
TEST(CommandLine, AnswersThreeWays) {
    Laid laid(fixture("stale-scripts"));
    const RunResult fromFile = runCheck({"--answers", "answers.txt"}, laid.dir.path());
    const RunResult fromArguments = runCheck({"p", "1", "1", "."}, laid.dir.path());
    const RunResult fromInput = runCheck({"-a", "-"}, laid.dir.path(), "p\n1\n1\n");
    EXPECT_EQ(fromFile.exitStatus, 1);
    EXPECT_EQ(fromArguments.exitStatus, 1);
    EXPECT_EQ(fromInput.exitStatus, 1);
    EXPECT_EQ(fromArguments.out, fromFile.out);
    EXPECT_EQ(fromInput.out, fromFile.out);
    // A folder given by its path, from elsewhere.
    TempDir elsewhere;
    const RunResult fromAfar = runCheck(
        {"--answers", (laid.dir.path() / "answers.txt").string(), laid.dir.path().string()},
        elsewhere.path());
    EXPECT_EQ(fromAfar.exitStatus, 1);
    EXPECT_NE(fromAfar.out.find("stale-scripts"), std::string::npos);
}

TEST(CommandLine, HelpAndWrongCommandLines) {
    TempDir dir;
    dir.write("answers.txt", "p\n1\n1\n");
    dir.write("file", "");
    fs::create_directory(dir.path() / "folder");
    const RunResult help = runCheck({"--help"}, dir.path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out, check::usageText());
    EXPECT_EQ(help.out.rfind("Usage: lido-check", 0), 0U);

    struct Wrong {
        std::vector<std::string> args;
        std::string says;
    } const wrong[] = {
        {{}, "give the answers"},
        {{"p", "1"}, "give the answers"},
        {{"p", "1", "1", ".", "extra"}, "give the answers"},
        {{"--answers", "answers.txt", ".", "extra"}, "at most a folder"},
        {{"--answers"}, "needs the name of a file"},
        {{"--answers", "answers.txt", "-a", "answers.txt"}, "given twice"},
        {{"--frobnicate", "p", "1", "1"}, "unknown option \"--frobnicate\""},
        {{"--json=yes", "p", "1", "1"}, "--json takes no value"},
        {{"--answers", "missing.txt"}, "cannot read the answers \"missing.txt\": No such file"},
        {{"--answers", "folder"}, "the answers \"folder\" is a folder"},
        {{"p", "1", "1", "no-such-folder"}, "cannot check the folder \"no-such-folder\""},
        {{"p", "1", "1", "file"}, "not a folder"},
        {{"p\nq", "1", "1"}, "holds a line end"},
        {{"--accept", "odd-even", "p", "1", "1"}, "needs the kinds and the reason"},
        {{"--accept", "odd-even: ", "p", "1", "1"}, "needs the kinds and the reason"},
        {{"--accept", "odd-evens:why", "p", "1", "1"},
         "no kind of finding is called \"odd-evens\""},
        {{"--accept", "stability,failure:why", "p", "1", "1"}, "failure can be an error"},
        {{"p", "1", "1", "--accept"}, "--accept needs the kinds and the reason"},
    };
    for (const Wrong& w : wrong) {
        std::string shown;
        for (const std::string& arg : w.args) {
            shown += " [" + arg + "]";
        }
        SCOPED_TRACE(shown);
        const RunResult result = runCheck(w.args, dir.path());
        EXPECT_EQ(result.exitStatus, kExitUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("lido-check: ", 0), 0U) << result.err;
        EXPECT_NE(result.err.find(w.says), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
    }
    EXPECT_EQ(snapshot(dir.path()).size(), 3U);
}

// A report that cannot be written is no clean check.
TEST(CommandLine, ReportThatCannotBeWritten) {
    Laid laid(fixture("clean"));
    const std::string command = std::string(LIDO_CHECK_EXECUTABLE) + " --answers " +
                                (laid.dir.path() / "answers.txt").string() + " " +
                                laid.dir.path().string() + " > /dev/full 2> " +
                                (laid.dir.path() / "err.txt").string();
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitCannotWrite);
    EXPECT_EQ(laid.dir.read("err.txt"), "lido-check: cannot write the report to standard output\n");
}

// A read-only folder: lido will be refused its script, and the check says so without being
// refused anything itself.
TEST(Folders, ReadOnly) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    Laid laid(fixture("clean"));
    const auto before = snapshot(laid.dir.path());
    fs::permissions(laid.dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const RunResult result = runCheck({"--answers", "answers.txt"}, laid.dir.path(), "", true);
    fs::permissions(laid.dir.path(), fs::perms::owner_all);
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_NE(result.out.find("    run-time error F6414: OPEN(p_001_001.scr)\n    - access denied: "
                              "permission to open the file refused\n"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(snapshot(laid.dir.path()) == before);
}

// A FIFO where lido would read or write: the check never opens it, stops there and says so.
TEST(Folders, FifosAreLeftAlone) {
    for (const std::string name : {"costa.inp", "p_001_lido.out", "p_001_001.scr"}) {
        SCOPED_TRACE(name);
        Laid laid(fixture("clean"));
        fs::remove(laid.dir.path() / name);
        ASSERT_EQ(::mkfifo((laid.dir.path() / name).c_str(), 0644), 0);
        const auto before = snapshot(laid.dir.path());
        const RunResult text = runCheck({"--answers", "answers.txt"}, laid.dir.path());
        ASSERT_FALSE(text.timedOut);
        EXPECT_EQ(text.exitStatus, 2);
        EXPECT_NE(text.out.find("error [dry-run-stopped] " + name), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("Foreseen: the check had to stop"), std::string::npos);
        const RunResult json = runCheck({"-j", "-a", "answers.txt"}, laid.dir.path());
        EXPECT_NE(json.out.find("\"foreseen\": false"), std::string::npos);
        EXPECT_TRUE(snapshot(laid.dir.path()) == before);
    }
}

// The README's lido-check block: its command line (after "$ lido-check") and what it shows.
struct Shown {
    std::vector<std::string> args;
    std::string head;  // up to the marker line
    std::string tail;  // after it
};
Shown readmeReport() {
    const std::string readme = readFile(LIDO_README);
    const std::string opening = "```\n$ lido-check ";
    const std::size_t start = readme.find(opening);
    EXPECT_NE(start, std::string::npos) << "the README shows no lido-check report";
    const std::size_t lineEnd = readme.find('\n', start + opening.size());
    const std::size_t end = readme.find("```\n", lineEnd);
    const std::string shown = readme.substr(lineEnd + 1, end - lineEnd - 1);
    const std::string marker = "[...]\n";
    const std::size_t cut = shown.find(marker);
    EXPECT_NE(cut, std::string::npos);
    return {shellWords(readme.substr(start + opening.size(), lineEnd - start - opening.size())),
            shown.substr(0, cut), shown.substr(cut + marker.size())};
}

// The bundled example, as the README shows it: the command its own README gives, with the kinds
// it accepts and why, ends with 0; the first lines and the last of the report, with the lines
// in between left out at the marker line.
TEST(BundledExample, AsTheReadmeShowsIt) {
    const auto before = snapshot(LIDO_EXAMPLE_DIR);
    const Shown shown = readmeReport();
    const RunResult result = runCheck(shown.args, LIDO_EXAMPLE_DIR);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_TRUE(snapshot(LIDO_EXAMPLE_DIR) == before);
    EXPECT_EQ(result.out.substr(0, shown.head.size()), shown.head);
    ASSERT_GE(result.out.size(), shown.tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - shown.tail.size()), shown.tail);
    // The example's own README gives the same command.
    const std::string example = readFile(std::string(LIDO_EXAMPLE_DIR) + "/README.md");
    const std::size_t at = example.find("\nlido-check ");
    ASSERT_NE(at, std::string::npos) << "the example's README gives no lido-check command";
    EXPECT_EQ(shellWords(example.substr(at + 12, example.find('\n', at + 1) - at - 12)),
              shown.args);
    // Without them the same findings raise the exit status, and a new mistake still does with
    // them: a decimal comma in the first season's dx.
    EXPECT_EQ(runCheck({"--answers", "answers.txt"}, LIDO_EXAMPLE_DIR).exitStatus, 1);
    TempDir copy;
    for (const auto& [name, bytes] : snapshot(LIDO_EXAMPLE_DIR)) {
        copy.write(name, bytes);
    }
    std::string waves = copy.read("spiaggia_001_lido.out");
    waves.replace(waves.find("25.0\n"), 5, "25,5\n");
    copy.write("spiaggia_001_lido.out", waves);
    const RunResult mistake = runCheck(shown.args, copy.path());
    EXPECT_EQ(mistake.exitStatus, 1);
    EXPECT_NE(mistake.out.find("  decimal-comma: 1 warning in 1 run (year 1, file 1)\n"),
              std::string::npos)
        << mistake.out;
}

// Accepted kinds in the JSON: marked, counted, and the reasons given.
TEST(JsonReport, AcceptedKinds) {
    Laid laid(fixture("sawtooth"));
    const RunResult json =
        runCheck({"--json", "-a", "answers.txt", "--accept", "odd-even,high-angle:a seawall reach",
                  "--accept=frozen-points:the far end is rock"},
                 laid.dir.path());
    EXPECT_EQ(json.exitStatus, 0) << json.out;
    EXPECT_NE(
        json.out.find("\"accepted\": [\n    {\n      \"kinds\": [\"odd-even\",\"high-angle\"],\n"
                      "      \"reason\": \"a seawall reach\"\n    },"),
        std::string::npos)
        << json.out.substr(0, 800);
    EXPECT_NE(json.out.find("\"accepted\": 3,"), std::string::npos);
}

}  // namespace
}  // namespace lido::testing
