// Hostile inputs through the real program: malformed files and answers, values at every boundary,
// the largest inputs, and a file system that refuses. Each case asserts the exit status, the exact
// report (or none), the exact dialogue, the exact scripts written, that every file already in the
// folder is left byte for byte as it was, and that no other file appears.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "permissions.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const std::string kHeader = "osmode 0\r\n_pline\r\n";
const std::string kDialogueLines[] = {
    "L.I.D.O.",
    "Programma per la determinazione dell'evoluzione",
    "della linea di costa",
    "(ver.4 del 29/12/2001)",
    "Inserire un nome per i file",
    "Inserire il numero di anni per la simulazione",
    "Inserire il numero di file da caricare",
};

std::string report(const std::string& line, const std::string& message) {
    return "\r\nrun-time error " + line + "\r\n- " + message + "\r\n";
}

// The script of n points at shore 100, 10 apart: "100.00,0.00", "100.00,10.00", ...
std::string straightScript(int n) {
    std::string text = kHeader;
    for (int j = 1; j <= n; ++j) {
        text += "100.00," + std::to_string((j - 1) * 10) + ".00\r\n";
    }
    return text + "\r\n";
}

std::string script(const std::vector<std::string>& vertexLines) {
    return kHeader + crlfLines(vertexLines) + "\r\n";
}

// A wave-climate file for the rows 1 to n: dx 10, no step unless endTime says otherwise.
std::string waves(int n, float endTime = -1) {
    WaveFile wave;
    wave.endTime = endTime;
    return wave.uniformRows(n, 1, 5, 0).text();
}

// One entry of the folder the program runs in.
struct Entry {
    enum class Kind { File, Folder, Link };
    Kind kind;
    std::string name;
    std::string bytes;  // a file's content, or a link's target
};
Entry file(std::string name, std::string bytes) {
    return {Entry::Kind::File, std::move(name), std::move(bytes)};
}
Entry folder(std::string name) {
    return {Entry::Kind::Folder, std::move(name), {}};
}
Entry link(std::string name, std::string target) {
    return {Entry::Kind::Link, std::move(name), std::move(target)};
}

struct Case {
    std::string name;
    std::vector<Entry> entries;
    std::string answers = "p\n1\n1\n";
    std::vector<std::string> args = {};
    // What the program must leave: its report (empty for a normal end) and the scripts it writes,
    // by name, with their exact bytes.
    std::string err = "";
    std::map<std::string, std::string> scripts = {};
    int runsDone = 0;               // progress lines on standard output
    int questions = 3;              // questions asked before the end
    std::string outTail = "";       // bytes written after the last line (a name prompt)
    bool readOnlyFolder = false;    // the folder is made read-only, the program runs unprivileged
    long fileLimitAfterStart = -1;  // RLIMIT_NOFILE set once the program waits for its answers
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The folder's files and what they hold (a link by its target, a folder as such).
std::map<std::string, std::string> snapshot(const fs::path& path) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(path)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            contents[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            contents[name] = "folder";
        } else {
            contents[name] = readFile(entry.path());
        }
    }
    return contents;
}

// Runs the program with standard input from a pipe and lowers its limit of open files once it
// has written its first question, so that the dynamic loader has started it.
RunResult runWithLateFileLimit(const RunOptions& options, long limit) {
    RunResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(options.workDir.c_str()) != 0) {
            _exit(127);
        }
        signal(SIGPIPE, SIG_DFL);
        execl(lidoPath().c_str(), lidoPath().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool limited = false;
    int fds[2] = {out[0], err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    while (fds[0] >= 0 || fds[1] >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        struct pollfd wanted[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(wanted, 2, 100) < 0 && errno != EINTR) {
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k] < 0 || wanted[k].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[k], buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[k]);
                fds[k] = -1;
            }
        }
        if (!limited && result.out.find(kDialogueLines[4]) != std::string::npos) {
            const struct rlimit files = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (prlimit(child, RLIMIT_NOFILE, &files, nullptr) != 0) {
                ADD_FAILURE() << "prlimit: " << std::strerror(errno);
            }
            limited = true;
            if (write(in[1], options.input.data(), options.input.size()) < 0) {
                ADD_FAILURE() << "write: " << std::strerror(errno);
            }
            close(in[1]);
        }
    }
    if (!limited) {
        close(in[1]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// The case on a folder in memory, made as the real one is: a link to /dev/full is the full
// device, a read-only folder run unprivileged refuses new files and writes to files another user
// owns, and a limit of three descriptors leaves none to open.
SessionResult runInMemory(const Case& c) {
    io::MemoryFolder folder;
    folder.addFile("old_001_001.scr", straightScript(2));
    for (const Entry& entry : c.entries) {
        switch (entry.kind) {
            case Entry::Kind::File:
                folder.addFile(entry.name, entry.bytes);
                break;
            case Entry::Kind::Folder:
                folder.addFolder(entry.name);
                break;
            case Entry::Kind::Link:
                folder.entries[entry.name].kind = io::MemoryFolder::Kind::FullDevice;
                break;
        }
    }
    if (c.readOnlyFolder) {
        folder.writable = false;
        for (auto& [name, entry] : folder.entries) {
            entry.writable = false;
        }
    }
    if (c.fileLimitAfterStart >= 0) {
        folder.openLimit = 0;
    }
    return runSession(folder, c.answers, c.args);
}

struct Battery : ::testing::TestWithParam<Case> {};

TEST_P(Battery, EndsAsExpectedAndTouchesNothingElse) {
    const Case& c = GetParam();
    if (c.fileLimitAfterStart >= 0 && kSanitized) {
        GTEST_SKIP() << "the sanitizers' runtime needs free descriptors of its own (a pipe to "
                        "check a pointer's type); the builds without sanitizers run this case";
    }
    if (c.readOnlyFolder) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    TempDir dir;
    // A script of an earlier execution, which no case may touch.
    dir.write("old_001_001.scr", straightScript(2));
    for (const Entry& entry : c.entries) {
        switch (entry.kind) {
            case Entry::Kind::File:
                dir.write(entry.name, entry.bytes);
                break;
            case Entry::Kind::Folder:
                fs::create_directory(dir.path() / entry.name);
                break;
            case Entry::Kind::Link:
                fs::create_symlink(entry.bytes, dir.path() / entry.name);
                break;
        }
    }
    const std::map<std::string, std::string> before = snapshot(dir.path());
    if (c.readOnlyFolder) {
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    }

    RunOptions options;
    options.input = c.answers;
    options.args = c.args;
    options.workDir = dir.path();
    options.timeoutSeconds = 120;
    options.dropPrivileges = c.readOnlyFolder;
    const RunResult result = c.fileLimitAfterStart >= 0
                                 ? runWithLateFileLimit(options, c.fileLimitAfterStart)
                                 : runLido(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    std::vector<std::string> lines(kDialogueLines, kDialogueLines + 4 + c.questions);
    for (int run = 1; run <= c.runsDone; ++run) {
        lines.push_back("Anno          1     file " +
                        std::string(10 - std::to_string(run).size(), ' ') + std::to_string(run));
    }
    const std::string out = crlfLines(lines);
    EXPECT_EQ(result.out, c.outTail.empty() ? out : out + c.outTail);

    std::map<std::string, std::string> expected = before;
    for (const auto& [name, bytes] : c.scripts) {
        expected[name] = bytes;
    }
    const std::map<std::string, std::string> after = snapshot(dir.path());
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        const auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is missing";
        } else if (found->second != bytes) {
            const std::string shown = found->second.size() < 400 ? found->second : "(long)";
            ADD_FAILURE() << name << " holds " << found->second.size() << " bytes, expected "
                          << bytes.size() << ": " << shown;
        }
    }
    for (const auto& [name, bytes] : after) {
        EXPECT_TRUE(expected.count(name) == 1) << "unexpected file " << name;
    }

    // The same case in process, on a folder in memory: the program's bytes.
    const SessionResult inMemory = runInMemory(c);
    EXPECT_EQ(inMemory.exitStatus, result.exitStatus);
    EXPECT_EQ(inMemory.out, result.out);
    EXPECT_EQ(inMemory.err, result.err);
    EXPECT_TRUE(inMemory.files == filesOf(dir.path())) << "the files differ";
}

// In memory the case needs neither another user nor a lowered limit of descriptors, so it runs
// in every build.
TEST_P(Battery, InMemoryEndsAsExpected) {
    const Case& c = GetParam();
    const SessionResult result = runInMemory(c);
    EXPECT_EQ(result.exitStatus, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
    std::vector<std::string> lines(kDialogueLines, kDialogueLines + 4 + c.questions);
    for (int run = 1; run <= c.runsDone; ++run) {
        lines.push_back("Anno          1     file " +
                        std::string(10 - std::to_string(run).size(), ' ') + std::to_string(run));
    }
    const std::string out = crlfLines(lines);
    EXPECT_EQ(result.out, c.outTail.empty() ? out : out + c.outTail);
    std::map<std::string, std::string> expected;
    expected["old_001_001.scr"] = straightScript(2);
    for (const Entry& entry : c.entries) {
        if (entry.kind == Entry::Kind::File) {
            expected[entry.name] = entry.bytes;
        }
    }
    for (const auto& [name, bytes] : c.scripts) {
        expected[name] = bytes;
    }
    EXPECT_TRUE(result.files == expected) << "the files differ";
}

const std::string kCosta3 = uniformCosta(3, 100, 95);
const std::string kScript3 = straightScript(3);

// Two runs over the same three points: the first one is written before the second one fails.
Case secondRunFails(std::string name, Entry hostile, std::string err) {
    Case c{std::move(name),
           {file("costa.inp", kCosta3), file("p_001_lido.out", waves(3)), hostile}};
    c.answers = "p\n1\n2\n";
    c.err = std::move(err);
    c.scripts = {{"p_001_001.scr", kScript3}};
    c.runsDone = 1;
    return c;
}

std::string bytes0To255(int times) {
    std::string text;
    for (int k = 0; k < times; ++k) {
        for (int b = 0; b < 256; ++b) {
            text.push_back(static_cast<char>(b));
        }
    }
    return text;
}

std::vector<Case> cases() {
    const std::string tenMegabytes(10'000'000, ' ');
    const std::string millionLines(1'000'000, '\n');
    const std::string noSuchFile = "file not found: no such file or directory";
    const std::string invalid = "floating-point error: invalid";
    std::vector<Case> list;
    auto one = [&](std::string name, std::string costa, std::string err,
                   std::map<std::string, std::string> scripts) {
        Case c{std::move(name),
               {file("costa.inp", std::move(costa)), file("p_001_lido.out", waves(3))}};
        c.err = std::move(err);
        c.scripts = std::move(scripts);
        c.runsDone = c.err.empty() ? 1 : 0;
        return c;
    };

    // Empty and binary files and answers.
    list.push_back(one("EmptyCoastline", "",
                       report("F6501: READ(costa.inp)", "end of input before the read is complete"),
                       {}));
    list.push_back(secondRunFails(
        "EmptyWaveFile", file("p_002_lido.out", ""),
        report("F6501: READ(p_002_lido.out)", "end of input before the read is complete")));
    list.push_back(one("BinaryCoastline", bytes0To255(4),
                       report("F6101: READ(costa.inp)", "invalid character in an integer value"),
                       {}));
    {
        // The base name takes the bytes 0 to 8 (a tab ends it, the line runs to byte 10); the
        // years answer "\v\f" ends at the carriage return and is no integer.
        Case c = one("BinaryAnswers", kCosta3,
                     report("F6101: READ(CON)", "invalid character in an integer value"), {});
        c.answers = bytes0To255(2);
        c.questions = 2;
        list.push_back(c);
    }
    // Zero bytes in names and values.
    {
        // The name handed to the file system ends at the first zero byte.
        Case c = one("ZeroByteInTheBaseName", kCosta3, report("F6416: OPEN(p)", noSuchFile), {});
        c.answers = std::string("p\0q\n1\n1\n", 8);
        list.push_back(c);
    }
    {
        // Names that begin with a zero byte are empty: both come from the command line.
        Case c = one("BaseNameOfZeroBytesTakesNamesFromTheCommandLine", kCosta3, "",
                     {{"out.scr", kScript3}});
        c.answers = std::string("\0\0\n1\n1\n", 7);
        c.args = {"p_001_lido.out", "out.scr"};
        list.push_back(c);
    }
    {
        // ... and when the command line has no more, the name is asked for at the console.
        Case c = one("BaseNameOfZeroBytesAsksForTheName", kCosta3,
                     report("F6501: READ(CON)", "end of input before the read is complete"), {});
        c.answers = std::string("\0\n1\n1\n", 6);
        // The prompt follows the last question's line end; the end of input comes at its read.
        c.outTail = "File name missing or blank - please enter file name\r\nUNIT 20? ";
        list.push_back(c);
    }
    list.push_back(one("ZeroByteInAValue", std::string("1\n100\0 95\n", 10),
                       report("F6103: READ(costa.inp)", "invalid real value"), {}));

    // Long lines, many lines, no last line end.
    {
        Case c = one("TenMegabyteLines",
                     tenMegabytes + "3 " + tenMegabytes + "junk\n100 95\n100 95\n100 95\n", "",
                     {{"p_001_001.scr", kScript3}});
        c.answers = tenMegabytes + "p" + tenMegabytes + "x\n1\n1\n";
        list.push_back(c);
    }
    list.push_back(one("TenMegabyteValue", "1\n" + std::string(10'000'000, '7') + "\n",
                       report("F6505: READ(costa.inp)", "value longer than 519 characters"), {}));
    {
        Case c = one(
            "AMillionEmptyLines",
            millionLines + "3\n" + millionLines + "100 95\n100 95\n" + millionLines + "100 95\n",
            "", {{"p_001_001.scr", kScript3}});
        c.answers = millionLines + "p\n" + millionLines + "1\n1\n";
        list.push_back(c);
    }
    {
        Case c =
            one("NoFinalLineEnd", "3\n100 95\n100 95\n100 95", "", {{"p_001_001.scr", kScript3}});
        std::string wave = waves(3);
        wave.pop_back();
        c.entries[1] = file("p_001_lido.out", wave);
        c.answers = "p\n1\n1";
        list.push_back(c);
    }

    // Reals at the boundaries of single precision.
    list.push_back(one("LargestSingleValueEndsAtTheIntegerPart", "1\n3.4028234663852886E38 95\n",
                       report("M6101: MATH", invalid), {{"p_001_001.scr", kHeader}}));
    list.push_back(one("ReadBoundRoundsToTheLargestSingleValue", "1\n100 3.402823466385289E38\n",
                       "", {{"p_001_001.scr", script({"100.00,0.00"})}}));
    list.push_back(
        one("OneDoubleStepAboveTheReadBound", "1\n3.4028234663852894E38 95\n",
            report("F6104: READ(costa.inp)", "real value beyond the single-precision range"), {}));
    {
        // Subnormal and underflowing positions and a subnormal spacing all show as zero.
        Case c = one("Subnormals", "3\n1.4E-45 1e-46\n-1e-40 0\n1e-46 0\n", "",
                     {{"p_001_001.scr", script({"0.00,0.00", "0.00,0.00", "0.00,0.00"})}});
        WaveFile wave;
        wave.dx = 1e-40f;
        c.entries[1] = file("p_001_lido.out", wave.uniformRows(3, 1, 5, 0).text());
        list.push_back(c);
    }
    {
        // The second vertex lies at 3.4E38: its integer part is beyond 2^63 and cannot be
        // converted; the vertex line before it stays in the script.
        Case c = one("SpacingOfTheLargestSingleValue", kCosta3, report("M6101: MATH", invalid),
                     {{"p_001_001.scr", kHeader + "100.00,0.00\r\n"}});
        c.entries[1] = file("p_001_lido.out",
                            "1\n3\n3.4028234663852886E38\n0\n0\n0\n1\n-1\n"
                            "0 1 0 5 0\n0 1 0 5 0\n0 1 0 5 0\n");
        list.push_back(c);
    }

    // Integers at the boundaries of 32 bits, and 2 to the power 31 and 63.
    list.push_back(
        one("LargestIntegerAsPointCount", "2147483647\n",
            report("F6510: READ(costa.inp)",
                   "more than 10000 coastline points: the coastline holds at most 10000"),
            {}));
    list.push_back(one("SmallestIntegerAsPointCount", "-2147483648\n", "",
                       {{"p_001_001.scr", kHeader + "\r\n"}}));
    list.push_back(one("TwoToThe31AsPointCount", "2147483648\n",
                       report("F6100: READ(costa.inp)", "integer value out of range"), {}));
    list.push_back(one("TwoToThe63AsPointCount", "9223372036854775808\n",
                       report("F6100: READ(costa.inp)", "integer value out of range"), {}));
    // A shore position of 2^31 keeps the low 32 bits of its integer part, -2147483648, which does
    // not fit its 10 columns; the fraction 2^32 does not fit either.
    list.push_back(one("TwoToThe31AsShorePosition", "1\n2147483648 0\n", "",
                       {{"p_001_001.scr", script({"*************,0.00"})}}));
    list.push_back(one("TwoToThe63AsShorePosition", "1\n9223372036854775808 0\n",
                       report("M6101: MATH", invalid), {{"p_001_001.scr", kHeader}}));
    {
        Case c = one("LargestIntegerAsFirstRow", kCosta3, "", {{"p_001_001.scr", kScript3}});
        c.entries[1] = file("p_001_lido.out", "2147483647\n0\n10\n0\n0\n0\n1\n3\n");
        list.push_back(c);
    }
    {
        Case c = one("SmallestIntegerAsFirstRow", kCosta3,
                     report("F6511: READ(p_001_lido.out)",
                            "the last wave-climate row firstRow + rowCount - 1 lies outside the "
                            "32-bit integer range"),
                     {});
        // A point-term position of -20 keeps the point-term index within 32 bits.
        c.entries[1] = file("p_001_lido.out", "-2147483648\n0\n10\n0\n-20\n0\n1\n3\n");
        list.push_back(c);
    }
    {
        Case c = one("LargestIntegerAsRowCount", kCosta3,
                     report("F6511: READ(p_001_lido.out)",
                            "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to "
                            "10000"),
                     {});
        c.entries[1] = file("p_001_lido.out", "1\n2147483647\n10\n0\n0\n0\n1\n3\n");
        list.push_back(c);
    }
    {
        // Answers at the bounds: no run, whatever the other count.
        Case c = one("LargestAndSmallestCountsGiveNoRuns", kCosta3, "", {});
        c.answers = "p\n2147483647\n-2147483648\n";
        c.runsDone = 0;
        list.push_back(c);
    }

    // Repeat counts near 2^31.
    list.push_back(one("RepeatCountOfTheLargestInteger",
                       "2147483647*3\n2147483647*100 junk\n100,2147483647*95\n100 95\n", "",
                       {{"p_001_001.scr", kScript3}}));
    list.push_back(one("RepeatCountOfTwoToThe31", "1\n2147483648*100\n",
                       report("F6100: READ(costa.inp)", "integer value out of range"), {}));
    list.push_back(
        one("RepeatCountOfTheSmallestInteger", "1\n-2147483648*100\n",
            report("F6502: READ(costa.inp)", "the repeat count must be a positive integer"), {}));

    // The largest inputs: 10000 points with 10000 wave rows and four steps, then one too many.
    {
        Case c = one("TenThousandPoints", uniformCosta(10000, 100, 95), "",
                     {{"p_001_001.scr", straightScript(10000)}});
        c.entries[1] = file("p_001_lido.out", waves(10000, 3));
        list.push_back(c);
    }
    list.push_back(
        one("TenThousandAndOnePoints", uniformCosta(10001, 100, 95),
            report("F6510: READ(costa.inp)",
                   "more than 10000 coastline points: the coastline holds at most 10000"),
            {}));
    {
        Case c = one("RowsTwoToTenThousandAndOne", kCosta3,
                     report("F6511: READ(p_001_lido.out)",
                            "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to "
                            "10000"),
                     {});
        WaveFile wave;
        wave.firstRow = 2;
        c.entries[1] = file("p_001_lido.out", wave.uniformRows(10000, 1, 5, 0).text());
        list.push_back(c);
    }

    // A file system that refuses.
    list.push_back(
        secondRunFails("WaveFileIsAFolder", folder("p_002_lido.out"),
                       report("F6500: READ(p_002_lido.out)", "the input cannot be read")));
    {
        Case c = secondRunFails("ScriptNameIsAFolder", folder("p_001_002.scr"),
                                report("F6414: OPEN(p_001_002.scr)",
                                       "access denied: permission to open the file refused"));
        c.entries.push_back(file("p_002_lido.out", waves(3)));
        list.push_back(c);
    }
    {
        // The three lines of the script stay in the buffer until the close, which fails.
        Case c = secondRunFails("FullDiskAtTheClose", link("p_001_002.scr", "/dev/full"),
                                report("F6422: CLOSE(p_001_002.scr)", "no space left on device"));
        c.entries.push_back(file("p_002_lido.out", waves(3)));
        list.push_back(c);
    }
    {
        // 200 points fill the 1024-byte buffer: the first block write fails.
        Case c{"FullDiskAtABlockWrite",
               {file("costa.inp", uniformCosta(200, 100, 95)), file("p_001_lido.out", waves(3)),
                file("p_002_lido.out", waves(3)), link("p_001_002.scr", "/dev/full")}};
        c.answers = "p\n1\n2\n";
        c.err = report("F6422: WRITE(p_001_002.scr)", "no space left on device");
        c.scripts = {{"p_001_001.scr", straightScript(200)}};
        c.runsDone = 1;
        list.push_back(c);
    }
    {
        Case c = one("ReadOnlyFolder", kCosta3,
                     report("F6414: OPEN(p_001_001.scr)",
                            "access denied: permission to open the file refused"),
                     {});
        c.readOnlyFolder = true;
        list.push_back(c);
    }
    {
        // Limited to the three standard streams, the program cannot open costa.inp.
        Case c = one("OutOfFileDescriptors", kCosta3,
                     report("F6417: OPEN(costa.inp)", "too many open files"), {});
        c.fileLimitAfterStart = 3;
        list.push_back(c);
    }
    return list;
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, Battery, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace lido::testing
