// Fuzz target: the whole program, on generated answers, "costa.inp" and wave-climate files, in a
// fresh temporary folder.
//
// Input: the answers (standard input), then sections, each starting at a line that begins with
// "%%": the rest of that line names a file of the folder and the following lines, up to the next
// section, are its bytes. A name ending in "/" makes a folder, a name starting with "!" a
// read-only file, and the name "@args" gives the command-line arguments, one per line. For
// example:
//
//     prova
//     1
//     1
//     %%costa.inp
//     2
//     100 95
//     ...
//     %%prova_001_lido.out
//     ...
//
// The program keeps process-wide state (the keyboard, the console's pending line end, the
// command-line names, everything the driver owns), so each input runs in a child forked from the
// fuzzer, as a user without privileges when the fuzzer is root. The child's coverage counters are
// copied back, so that the fuzzer still sees what the input reached. Inputs whose runs would be
// legitimately long (many runs, a clock of more than 10^4 steps), or whose names could reach
// outside the folder, are refused.
//
// A run must end with status 0 and nothing on standard error, or with status 1 and exactly one
// run-time error report with a number the program documents. Every file the run creates or
// changes is a drawing script (or, after a report, the complete lines of the start of one), and
// every completed script has the same number of lines; a read-only file stays as it was.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "records/records.h"

#if defined(__SANITIZE_ADDRESS__)
#define LIDO_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIDO_FUZZ_SANITIZED 1
#endif
#endif
#ifdef LIDO_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#endif

#ifdef LIDO_LIBFUZZER
// The coverage counters that libFuzzer reads (coverage_counters.cpp).
std::span<std::uint8_t> coverageCounters();
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kMaxRuns = 20;
constexpr long kMaxSteps = 10000;       // clock values of one run
constexpr long kMaxTotalSteps = 20000;  // over all runs
constexpr long kMaxYears = 100000;      // iterations of the outer loop
constexpr unsigned kChildSeconds = 30;  // a child still running then has hung
constexpr std::size_t kMaxSections = 16;

[[noreturn]] void fail(const std::string& what, const std::string& detail = "") {
    std::fprintf(stderr, "program fuzz: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

struct Section {
    enum class Kind { File, ReadOnlyFile, Folder };
    Kind kind;
    std::string name;
    std::string bytes;
};

struct Scenario {
    std::string answers;
    std::vector<Section> sections;
    std::vector<std::string> args;
};

bool safeName(std::string_view name) {
    return !name.empty() && name.size() <= 200 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Where the next section starts: "%%" at the start of a line, at or after `from`.
std::size_t nextSection(std::string_view input, std::size_t from) {
    for (std::size_t at = input.find("%%", from); at != std::string_view::npos;
         at = input.find("%%", at + 1)) {
        if (at == 0 || input[at - 1] == '\n') {
            return at;
        }
    }
    return input.size();
}

Scenario parse(std::string_view input) {
    Scenario scenario;
    std::size_t start = nextSection(input, 0);
    scenario.answers = std::string(input.substr(0, start));
    while (start < input.size() && scenario.sections.size() < kMaxSections) {
        const std::size_t lineEnd = std::min(input.find('\n', start), input.size());
        std::string name(input.substr(start + 2, lineEnd - start - 2));
        const std::size_t bodyStart = std::min(lineEnd + 1, input.size());
        start = nextSection(input, bodyStart);
        Section section{Section::Kind::File, name,
                        std::string(input.substr(bodyStart, start - bodyStart))};
        if (name == "@args") {
            std::size_t from = 0;
            while (from < section.bytes.size()) {
                const std::size_t end =
                    std::min(section.bytes.find('\n', from), section.bytes.size());
                scenario.args.push_back(section.bytes.substr(from, end - from));
                from = end + 1;
            }
            continue;
        }
        if (!name.empty() && name.back() == '/') {
            section.kind = Section::Kind::Folder;
            section.name.pop_back();
        } else if (!name.empty() && name.front() == '!') {
            section.kind = Section::Kind::ReadOnlyFile;
            section.name.erase(0, 1);
        }
        if (safeName(section.name)) {
            scenario.sections.push_back(std::move(section));
        }
    }
    return scenario;
}

// A name that could lead outside the folder: absolute, or through "..".
bool leavesFolder(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    return name.find("..") != std::string_view::npos ||
           (first != std::string_view::npos && name[first] == '/' && name.size() > first + 1);
}

// Every line of the answers may be read as a file name at a "UNIT nn? " prompt.
bool answersStayInFolder(const std::string& answers) {
    std::size_t from = 0;
    while (from <= answers.size()) {
        std::size_t end = answers.find('\n', from);
        if (end == std::string::npos) {
            end = answers.size();
        }
        std::string_view line(answers.data() + from, end - from);
        line = line.substr(0, line.find('\r'));
        if (leavesFolder(line.substr(0, line.find('\0')))) {
            return false;
        }
        from = end + 1;
    }
    return true;
}

// The dialogue's three reads, as the program makes them; false when they do not all complete.
bool dialogueAnswers(const std::string& answers, std::string& base, std::int32_t& years,
                     std::int32_t& files) {
    char name[16] = {};
    lido::records::InputSource source(answers, "CON");
    try {
        lido::records::read(source, {lido::records::Destination::text(name)});
        lido::records::read(source, {lido::records::Destination::integer(years)});
        lido::records::read(source, {lido::records::Destination::integer(files)});
    } catch (const lido::RunTimeError&) {
        return false;
    }
    base.assign(name, sizeof name);
    return true;
}

// The number of clock values a run of this wave-climate file steps through, or -1 when its
// header does not read; 0 when the program refuses the file's clock.
long stepsOf(const std::string& bytes) {
    std::int32_t firstRow = 0, rowCount = 0;
    float dx = 0, pointTerm = 0, pointTermPos = 0, spare = 0, dt = 0, endTime = 0;
    lido::records::InputSource source(bytes, "wave");
    try {
        using lido::records::Destination;
        lido::records::read(source, {Destination::integer(firstRow)});
        lido::records::read(source, {Destination::integer(rowCount)});
        for (float* value : {&dx, &pointTerm, &pointTermPos, &spare, &dt, &endTime}) {
            lido::records::read(source, {Destination::real(*value)});
        }
    } catch (const lido::RunTimeError&) {
        return -1;
    }
    // The clock as the time loop advances it: stops when it passes endTime or stands still.
    float clock = 0;
    long steps = 0;
    for (long k = 0; k < (1L << 26); ++k) {
        if (clock > endTime) {
            return steps;
        }
        ++steps;
        const auto next = static_cast<float>(static_cast<double>(clock) + static_cast<double>(dt));
        if (std::isinf(next)) {
            return steps;
        }
        if (!(next > clock)) {
            return 0;
        }
        clock = next;
    }
    return kMaxTotalSteps + 1;
}

// True when the input is one to run: its names stay in the folder and its work is bounded.
bool admissible(const Scenario& scenario) {
    for (const std::string& arg : scenario.args) {
        if (arg.find('/') != std::string::npos || arg.find("..") != std::string::npos) {
            return false;
        }
    }
    if (!answersStayInFolder(scenario.answers)) {
        return false;
    }
    std::string base;
    std::int32_t years = 0, files = 0;
    if (!dialogueAnswers(scenario.answers, base, years, files)) {
        return true;  // the program stops at the same read
    }
    if (leavesFolder(std::string_view(base).substr(0, base.find('\0')))) {
        return false;
    }
    if (years > kMaxYears) {
        return false;
    }
    const long runs = static_cast<long>(std::max(years, 0)) * std::max(files, 0);
    if (runs > kMaxRuns) {
        return false;
    }
    long longest = 0;
    for (const Section& section : scenario.sections) {
        if (section.kind == Section::Kind::File || section.kind == Section::Kind::ReadOnlyFile) {
            const long steps = stepsOf(section.bytes);
            if (steps > kMaxSteps) {
                return false;
            }
            longest = std::max(longest, steps);
        }
    }
    return runs * longest <= kMaxTotalSteps;
}

int memoryFile(const char* name, const std::string& bytes) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0 || lido::writeAll(fd, bytes.data(), bytes.size()) != 0 ||
        lseek(fd, 0, SEEK_SET) != 0) {
        fail("cannot prepare a memory file");
    }
    return fd;
}

std::string contentOf(int fd) {
    std::string bytes;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 || lido::writeAll(fd, bytes.data(), bytes.size()) != 0 || close(fd) != 0) {
        fail("cannot write " + path.string());
    }
    chmod(path.c_str(), mode);
}

// The folder's regular files and their bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            files[entry.path().filename().string()] = contentOf(fd);
            close(fd);
        }
    }
    return files;
}

// Whether the child looks for leaks after the program. The leak check takes about three times as
// long as the rest of a run, so while fuzzing it is made for one input in eight, chosen by the
// input's bytes so that a failure repeats; a replayed corpus checks every input.
bool checkLeaks(const std::uint8_t* data, std::size_t size) {
#ifdef LIDO_LIBFUZZER
    std::uint32_t hash = 2166136261u;
    for (std::size_t k = 0; k < size; ++k) {
        hash = (hash ^ data[k]) * 16777619u;
    }
    return hash % 8 == 0;
#else
    (void)data;
    (void)size;
    return true;
#endif
}

// In the child: runs the program and leaves with its status.
[[noreturn]] void runChild(const fs::path& folder, const Scenario& scenario, int in, int out,
                           int err, bool checkLeaks, std::uint8_t* counters) {
    const pid_t fuzzer = getppid();
    // The sanitizers write to the fuzzer's own standard error, not into the program's.
    const int fuzzerErr = dup(2);
    if (fuzzerErr < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0) {
        _exit(120);
    }
    if (geteuid() == 0) {
        const struct passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
            setuid(nobody->pw_uid) != 0) {
            _exit(121);
        }
        // The leak check stops the process's threads through ptrace, which needs this.
        prctl(PR_SET_DUMPABLE, 1);
    }
    // Killed with the fuzzer (after its timeout, for example). Set after the change of user,
    // which clears it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != fuzzer) {
        _exit(124);
    }
    alarm(kChildSeconds);
#ifdef LIDO_FUZZ_SANITIZED
    // A sanitizer report would otherwise end the child with status 1, a run-time error's status.
    __sanitizer_set_death_callback([] { _exit(123); });
#endif
    std::vector<std::string> words = {"lido"};
    words.insert(words.end(), scenario.args.begin(), scenario.args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int status = lido::driver::runProgram(static_cast<int>(words.size()), argv.data());
#ifdef LIDO_FUZZ_SANITIZED
    if (checkLeaks) {
        // The leak check's findings go to the fuzzer's standard error; its warnings about the
        // fuzzer's threads, which the fork did not copy, are dropped.
        const int log = memfd_create("leaks", MFD_CLOEXEC);
        dup2(log, 2);
        if (__lsan_do_recoverable_leak_check() != 0) {
            const std::string found = contentOf(log);
            lido::writeAll(fuzzerErr, found.data(), found.size());
            _exit(122);
        }
    }
#else
    (void)checkLeaks;
#endif
#ifdef LIDO_LIBFUZZER
    const std::span<std::uint8_t> own = coverageCounters();
    std::memcpy(counters, own.data(), own.size());
#else
    (void)counters;
#endif
    _exit(status);
}

const std::set<std::string>& documentedNumbers() {
    static const std::set<std::string> numbers = {
        "F6100", "F6101", "F6102", "F6103", "F6104", "F6302", "F6303", "F6407",
        "F6410", "F6412", "F6414", "F6415", "F6416", "F6417", "F6421", "F6422",
        "F6423", "F6500", "F6501", "F6502", "F6503", "F6504", "F6505", "F6510",
        "F6511", "F6512", "F6513", "M6101", "M6103", "M6104", "M6201", "M6205"};
    return numbers;
}

// The report must be "\r\nrun-time error X9999: WHAT(name)\r\n- message\r\n" and nothing else.
void checkReport(const std::string& err) {
    const std::string lead = "\r\nrun-time error ";
    if (err.rfind(lead, 0) != 0 || err.size() < lead.size() + 5) {
        fail("standard error does not start with a report", err);
    }
    const std::string number = err.substr(lead.size(), 5);
    if (documentedNumbers().count(number) == 0) {
        fail("an undocumented error number", err);
    }
    const std::size_t headEnd = err.find("\r\n", lead.size());
    const std::string head = err.substr(lead.size() + 5, headEnd - lead.size() - 5);
    const std::size_t messageEnd = err.find("\r\n", headEnd + 2);
    if (messageEnd == std::string::npos || messageEnd + 2 != err.size() ||
        err.compare(headEnd + 2, 2, "- ") != 0 || messageEnd == headEnd + 4) {
        fail("a report that is not three lines", err);
    }
    if (number[0] == 'M') {
        if (head != ": MATH") {
            fail("an arithmetic report without MATH", err);
        }
        return;
    }
    const char* action = number.compare(1, 3, "641") == 0   ? ": OPEN("
                         : number.compare(1, 3, "642") == 0 ? ""
                                                            : ": READ(";
    const bool write = head.rfind(": WRITE(", 0) == 0 || head.rfind(": CLOSE(", 0) == 0;
    if ((*action != 0 && head.rfind(action, 0) != 0) || (*action == 0 && !write) ||
        head.back() != ')') {
        fail("an input or output report of the wrong kind", err);
    }
}

// A script, or (complete == false) the complete lines of the start of one. Returns its number
// of lines.
std::size_t checkScript(const std::string& name, const std::string& bytes, bool complete) {
    const std::string header = "osmode 0\r\n_pline\r\n";
    if (bytes.compare(0, header.size(), header, 0, std::min(bytes.size(), header.size())) != 0 ||
        (complete && bytes.size() < header.size())) {
        fail("a file that is no script: " + name, bytes.substr(0, 200));
    }
    std::size_t lines = 0;
    std::size_t from = 0;
    bool ended = false;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", from);
        if (end == std::string::npos) {
            if (complete || from < header.size()) {
                fail("a script with an unfinished line: " + name, bytes.substr(from, 200));
            }
            break;  // the start of a line written before a failure
        }
        const std::string_view line(bytes.data() + from, end - from);
        if (ended) {
            fail("a script with lines after its empty line: " + name);
        }
        if (line.empty()) {
            ended = true;
        } else if (lines >= 2 &&
                   (std::count(line.begin(), line.end(), ',') != 1 ||
                    line.find_first_not_of(" 0123456789.-*,") != std::string_view::npos)) {
            fail("a script with a malformed vertex line: " + name, std::string(line));
        }
        ++lines;
        from = end + 2;
    }
    if (complete && !ended) {
        fail("a script without its closing empty line: " + name);
    }
    return lines;
}

}  // namespace

#ifdef LIDO_LIBFUZZER
// Each input forks the fuzzer, which copies its page tables: a small quarantine of freed memory
// keeps the fuzzer small and the forks quick.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8";
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scenario scenario = parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!admissible(scenario)) {
        return -1;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/lido-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("mkdtemp");
    }
    const fs::path folder = pattern;
    chmod(folder.c_str(), 0777);
    std::set<std::string> readOnly;
    for (const Section& section : scenario.sections) {
        const fs::path path = folder / section.name;
        if (fs::exists(fs::symlink_status(path))) {
            continue;  // the first section of a name wins
        }
        if (section.kind == Section::Kind::Folder) {
            mkdir(path.c_str(), 0777);
            chmod(path.c_str(), 0777);
        } else {
            const bool locked = section.kind == Section::Kind::ReadOnlyFile;
            writeFile(path, section.bytes, locked ? 0444 : 0666);
            if (locked) {
                readOnly.insert(section.name);
            }
        }
    }
    const std::map<std::string, std::string> before = filesIn(folder);

    const int in = memoryFile("answers", scenario.answers);
    const int out = memoryFile("out", "");
    const int err = memoryFile("err", "");
#ifdef LIDO_LIBFUZZER
    const std::size_t counterBytes = coverageCounters().size();
#else
    const std::size_t counterBytes = 1;
#endif
    void* shared =
        mmap(nullptr, counterBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        fail("mmap");
    }
    auto* counters = static_cast<std::uint8_t*>(shared);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        runChild(folder, scenario, in, out, err, checkLeaks(data, size), counters);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string outBytes = contentOf(out);
    const std::string errBytes = contentOf(err);
    close(in);
    close(out);
    close(err);

    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        const std::string how =
            WIFSIGNALED(status)
                ? "the program was killed by signal " + std::to_string(WTERMSIG(status)) +
                      (WTERMSIG(status) == SIGALRM ? " (it hung)" : "")
                : "the program exited with status " + std::to_string(WEXITSTATUS(status));
        fail(how, errBytes);
    }
#ifdef LIDO_LIBFUZZER
    std::memcpy(coverageCounters().data(), counters, counterBytes);
#endif
    munmap(shared, counterBytes);

    const bool normalEnd = WEXITSTATUS(status) == 0;
    if (std::getenv("LIDO_FUZZ_VERBOSE") != nullptr) {
        // What each input did, for looking at a corpus: the status, the report, the files.
        std::fprintf(stderr, "status %d%s", WEXITSTATUS(status), errBytes.c_str());
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::fprintf(stderr, " %s", entry.path().filename().c_str());
        }
        std::fprintf(stderr, "\n");
    }
    if (normalEnd && !errBytes.empty()) {
        fail("standard error after a normal end", errBytes);
    }
    if (!normalEnd) {
        checkReport(errBytes);
    }
    if (outBytes.rfind("L.I.D.O.\r\n", 0) != 0) {
        fail("standard output does not start with the banner", outBytes.substr(0, 200));
    }
    if (normalEnd && outBytes.size() >= 2 &&
        outBytes.compare(outBytes.size() - 2, 2, "\r\n") != 0) {
        fail("standard output does not end with a line end", outBytes);
    }

    const std::map<std::string, std::string> after = filesIn(folder);
    std::size_t scriptLines = 0;
    for (const auto& [name, bytes] : after) {
        const auto old = before.find(name);
        if (old != before.end() && old->second == bytes) {
            continue;
        }
        if (readOnly.count(name) != 0) {
            fail("a read-only file was changed: " + name);
        }
        const std::size_t lines = checkScript(name, bytes, normalEnd);
        if (normalEnd && scriptLines != 0 && lines != scriptLines) {
            fail("scripts of one execution with different numbers of lines");
        }
        scriptLines = lines;
    }
    for (const auto& [name, bytes] : before) {
        if (after.count(name) == 0) {
            fail("a file disappeared: " + name);
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
