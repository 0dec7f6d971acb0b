// The hostile battery's cases: malformed files and answers, values at every boundary, the largest
// inputs, and a file system that refuses, each with the exact outcome the program must give. The
// battery runs them through lido (tests/hostile) and lido-check runs them too (tests/check).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "driver/session.h"
#include "run_program.h"
#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::testing::hostile {

extern const std::string kHeader;  // a script's two header lines

// A run-time error report: "F6416: OPEN(costa.inp)" and its message.
std::string report(const std::string& line, const std::string& message);

// The script of n points at shore 100, 10 apart: "100.00,0.00", "100.00,10.00", ...
std::string straightScript(int n);

// A script of an earlier execution, which every case finds in its folder and none may touch.
inline const char* const kOldScript = "old_001_001.scr";

// One entry of the folder the program runs in.
struct Entry {
    enum class Kind { File, Folder, Link };
    Kind kind;
    std::string name;
    std::string bytes;  // a file's content, or a link's target
};

// Where a failure happened, which the report never shows: the stage the session ended in and the
// error's place.
struct FailurePoint {
    driver::Stage stage;
    ErrorPlace place;
};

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
    // For the cases of one kind of failure each: where it happened.
    std::optional<FailurePoint> at = std::nullopt;
};

// The battery: the hostile inputs, then one case (or a few) of every run-time error the program
// reports, with where it happens. It is the one table of failure cases: the program runs it
// (tests/hostile), and so do sessions in memory (tests/driver: where), the input readers on the
// files alone (tests/input), lido-check (tests/check) and the Python module (tests/python).
std::vector<Case> cases();

// The codes of run-time errors that no case of the battery gives, each with why: those only a
// terminal, standard output or an open the system refuses for an odd reason can give.
const std::map<std::string, std::string>& codesLeftOut();

// The case's folder on disk: the older script and the case's entries.
void populate(const std::filesystem::path& folder, const Case& c);
void populate(const TempDir& dir, const Case& c);
// The case's folder in memory, made as the real one is: a link to /dev/full is the full device,
// a read-only folder run unprivileged refuses new files and writes to files another user owns,
// and a limit of three descriptors leaves none to open.
io::MemoryFolder inMemory(const Case& c);

// Read and search for everyone, writable by nobody.
void makeReadOnly(const std::filesystem::path& folder);

// Runs a tool that takes a session's answers (lido-check, lido-run) on the case in its folder: the
// tool's own arguments, then "--answers -" and the case's arguments after "--", with the answers
// on standard input, under the tools' address-space limit. A read-only case's folder is made
// read-only and the tool runs unprivileged; the folder is writable again afterwards.
RunResult runAnswersTool(const char* executable, std::vector<std::string> arguments, const Case& c,
                         const std::filesystem::path& folder);

// The folder's entries and what they hold (a link by its target, a folder as such).
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

// What the program writes on standard output in the case: the dialogue up to its last question,
// a progress line per run done and what follows the last line.
std::string expectedOutput(const Case& c);

// Test names show the case's name.
void PrintTo(const Case& c, std::ostream* out);

}  // namespace lido::testing::hostile
