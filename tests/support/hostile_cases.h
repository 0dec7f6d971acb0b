// The hostile battery's cases: malformed files and answers, values at every boundary, the largest
// inputs, and a file system that refuses, each with the exact outcome the program must give. The
// battery runs them through lido (tests/hostile) and lido-check runs them too (tests/check).
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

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

std::vector<Case> cases();

// Test names show the case's name.
void PrintTo(const Case& c, std::ostream* out);

}  // namespace lido::testing::hostile
