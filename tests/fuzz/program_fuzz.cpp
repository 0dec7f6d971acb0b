// Fuzz target: whole sessions in process, on generated answers, "costa.inp" and wave-climate
// files, in a folder in memory.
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
// The folder is in memory, so no name can reach outside it. Inputs whose runs would be
// legitimately long (many runs, a clock of more than 10^4 steps) are refused.
//
// A session must end with status 0 and nothing on standard error, or with status 1 and exactly
// one run-time error report with a number the program documents. Every file the session creates
// or changes is a drawing script (or, after a report, the complete lines of the start of one),
// and every completed script has the same number of lines; a read-only file stays as it was. The
// same input run again gives the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/session.h"
#include "model/model.h"
#include "records/reader.h"
#include "runtime/errors.h"
#include "runtime/io.h"
#include "scenario_input.h"

namespace {

using lido::fuzz::admissible;
using lido::fuzz::folderOf;
using lido::fuzz::Scenario;

[[noreturn]] void fail(const std::string& what, const std::string& detail = "") {
    std::fprintf(stderr, "program fuzz: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::map<std::string, std::string> files;
};

Outcome runOnce(const Scenario& scenario) {
    lido::io::MemoryFolder folder = folderOf(scenario);
    lido::io::MemoryStreams streams(scenario.answers);
    lido::driver::Session session(folder, streams, scenario.args);
    Outcome outcome;
    outcome.status = session.run();
    outcome.out = std::move(streams.out);
    outcome.err = std::move(streams.err);
    outcome.files = folder.files();
    return outcome;
}

const std::set<std::string>& documentedCodes() {
    static const std::set<std::string> codes = [] {
        std::set<std::string> all;
        for (const lido::ErrorInfo& info : lido::errorTable()) {
            if (info.reachable) {
                all.insert(lido::errorCode(info.error));
            }
        }
        return all;
    }();
    return codes;
}

// The report must be "\r\nrun-time error X9999: WHAT(name)\r\n- message\r\n" and nothing else.
void checkReport(const std::string& err) {
    const std::string lead = "\r\nrun-time error ";
    if (err.rfind(lead, 0) != 0 || err.size() < lead.size() + 5) {
        fail("standard error does not start with a report", err);
    }
    const std::string code = err.substr(lead.size(), 5);
    if (documentedCodes().count(code) == 0) {
        fail("an undocumented error number", err);
    }
    const std::size_t headEnd = err.find("\r\n", lead.size());
    const std::string head = err.substr(lead.size() + 5, headEnd - lead.size() - 5);
    const std::size_t messageEnd = err.find("\r\n", headEnd + 2);
    if (messageEnd == std::string::npos || messageEnd + 2 != err.size() ||
        err.compare(headEnd + 2, 2, "- ") != 0 || messageEnd == headEnd + 4) {
        fail("a report that is not three lines", err);
    }
    if (code[0] == 'M') {
        if (head != ": MATH") {
            fail("an arithmetic report without MATH", err);
        }
        return;
    }
    const char* action = code.compare(1, 3, "641") == 0   ? ": OPEN("
                         : code.compare(1, 3, "642") == 0 ? ""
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scenario scenario =
        lido::fuzz::parseScenario(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!admissible(scenario.answers, scenario)) {
        return -1;
    }
    const lido::io::MemoryFolder initial = folderOf(scenario);
    const std::map<std::string, std::string> before = initial.files();
    const Outcome outcome = runOnce(scenario);
    if (outcome.status != 0 && outcome.status != 1) {
        fail("the session ended with status " + std::to_string(outcome.status), outcome.err);
    }
    const bool normalEnd = outcome.status == 0;
    if (std::getenv("LIDO_FUZZ_VERBOSE") != nullptr) {
        // What each input did, for looking at a corpus: the status, the report, the files.
        std::fprintf(stderr, "status %d%s", outcome.status, outcome.err.c_str());
        for (const auto& [name, bytes] : outcome.files) {
            std::fprintf(stderr, " %s", name.c_str());
        }
        std::fprintf(stderr, "\n");
    }
    if (normalEnd && !outcome.err.empty()) {
        fail("standard error after a normal end", outcome.err);
    }
    if (!normalEnd) {
        checkReport(outcome.err);
    }
    if (outcome.out.rfind("L.I.D.O.\r\n", 0) != 0) {
        fail("standard output does not start with the banner", outcome.out.substr(0, 200));
    }
    if (normalEnd && outcome.out.size() >= 2 &&
        outcome.out.compare(outcome.out.size() - 2, 2, "\r\n") != 0) {
        fail("standard output does not end with a line end", outcome.out);
    }

    std::size_t scriptLines = 0;
    for (const auto& [name, bytes] : outcome.files) {
        const auto old = before.find(name);
        if (old != before.end() && old->second == bytes) {
            continue;
        }
        if (const auto entry = initial.entries.find(name);
            entry != initial.entries.end() && !entry->second.writable) {
            fail("a read-only file was changed: " + name);
        }
        const std::size_t lines = checkScript(name, bytes, normalEnd);
        if (normalEnd && scriptLines != 0 && lines != scriptLines) {
            fail("scripts of one execution with different numbers of lines");
        }
        scriptLines = lines;
    }
    for (const auto& [name, bytes] : before) {
        if (outcome.files.count(name) == 0) {
            fail("a file disappeared: " + name);
        }
    }
    // Nothing of one session reaches the next: the same input gives the same bytes again.
    const Outcome again = runOnce(scenario);
    if (again.status != outcome.status || again.out != outcome.out || again.err != outcome.err ||
        again.files != outcome.files) {
        fail("the same input ran differently a second time");
    }
    return 0;
}
