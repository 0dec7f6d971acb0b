// Fuzz target: lido-check's input handling. Its command line, and the dry run and reports of
// generated answers, "costa.inp" and wave-climate files in a folder in memory.
//
// Input: as the program target's (the answers, then "%%NAME" sections of files, "%%NAME/"
// folders, "%%!NAME" read-only files and "%%@args" lido's arguments), and a section "%%@check"
// whose lines are lido-check's own arguments. For example:
//
//     prova
//     1
//     1
//     %%@check
//     --json
//     %%costa.inp
//     ...
//
// The command line must parse or be refused with a one-line message. The check must end, its
// prediction must be what a session on the same folder does (status, output, report), its
// exit status must follow its findings, both reports must be plain ASCII, the JSON must parse,
// and the folder must be left as it was. Inputs whose runs would be long are refused, as in the
// program target.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "driver/session.h"
#include "input/scheme_files.h"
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
    std::fprintf(stderr, "check fuzz: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

// A JSON text, whole: one value and nothing after it but blanks.
class JsonChecker {
  public:
    explicit JsonChecker(std::string_view text) : text_(text) {}
    bool whole() {
        blanks();
        if (!value(0)) {
            return false;
        }
        blanks();
        return at_ == text_.size();
    }

  private:
    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) == w) {
            at_ += w.size();
            return true;
        }
        return false;
    }
    bool digits() {
        const std::size_t from = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > from;
    }
    bool string() {
        if (!take('"')) {
            return false;
        }
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') {
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                if (at_ >= text_.size()) {
                    return false;
                }
                const char e = text_[at_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k) {
                        if (at_ >= text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[at_++]))) {
                            return false;
                        }
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number() {
        take('-');
        if (!take('0') && !digits()) {
            return false;
        }
        if (take('.') && !digits()) {
            return false;
        }
        if (take('e') || take('E')) {
            if (!take('+')) {
                take('-');
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }
    bool value(int depth) {
        if (depth > 64 || at_ >= text_.size()) {
            return false;
        }
        const char c = text_[at_];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            blanks();
            if (take(close)) {
                return true;
            }
            while (true) {
                blanks();
                if (c == '{') {
                    if (!string()) {
                        return false;
                    }
                    blanks();
                    if (!take(':')) {
                        return false;
                    }
                    blanks();
                }
                if (!value(depth + 1)) {
                    return false;
                }
                blanks();
                if (take(close)) {
                    return true;
                }
                if (!take(',')) {
                    return false;
                }
            }
        }
        if (c == '"') {
            return string();
        }
        if (word("true") || word("false") || word("null")) {
            return true;
        }
        return number();
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

void checkAscii(const std::string& text, const char* what) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\n' && (byte < 0x20 || byte >= 0x7F)) {
            fail(std::string(what) + " holds a byte outside printable ASCII", text.substr(0, 400));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scenario scenario =
        lido::fuzz::parseScenario(std::string_view(reinterpret_cast<const char*>(data), size));

    // The command line: parsed, or refused in one line.
    std::string answers = scenario.answers;
    std::vector<lido::check::Acceptance> accepted;
    // The scheme given with the command line; its tables are the folder's files of their names.
    lido::check::SchemeChoice scheme;
    std::optional<std::string> structures, sources;
    if (const auto checkArgs = scenario.options.find("check");
        checkArgs != scenario.options.end()) {
        try {
            const lido::check::CommandLine line = lido::check::parseCommandLine(checkArgs->second);
            accepted = line.accept;
            scheme.options = line.scheme.options;
            structures = line.scheme.structuresFile;
            sources = line.scheme.sourcesFile;
            if (!line.answerLines.empty()) {
                if (line.answerLines.size() != 3) {
                    fail("a command line with " + std::to_string(line.answerLines.size()) +
                         " answers");
                }
                answers.clear();
                for (const std::string& answer : line.answerLines) {
                    if (answer.find_first_of("\r\n") != std::string::npos) {
                        fail("an answer argument with a line end was taken");
                    }
                    answers += answer + "\n";
                }
            }
        } catch (const lido::check::UsageError& error) {
            const std::string message = error.what();
            if (message.empty() || message.find('\n') != std::string::npos) {
                fail("a usage message that is not one line", message);
            }
            return 0;
        }
    }
    if (!admissible(answers, scenario)) {
        return -1;
    }

    const lido::io::MemoryFolder initial = folderOf(scenario);
    const auto before = initial.files();
    try {
        lido::model::FaceCentredOptions& o = scheme.options.faceCentred;
        for (const auto& [table, name] :
             {std::pair{&structures, "structures"}, std::pair{&sources, "sources"}}) {
            if (!*table) {
                continue;
            }
            const auto found = before.find(**table);
            const std::string bytes = found == before.end() ? std::string() : found->second;
            if (std::string(name) == "structures") {
                o.structures = lido::input::readStructures(bytes, **table);
            } else {
                o.sources = lido::input::readSources(bytes, **table);
            }
        }
    } catch (const lido::model::OptionError& error) {
        if (std::string(error.what()).find('\n') != std::string::npos) {
            fail("a table's error that is not one line", error.what());
        }
        return 0;
    }
    const auto folder = lido::check::memoryFolder(initial);
    lido::check::Report report =
        lido::check::check(*folder, answers, scenario.args, ".", "answers", scheme);
    lido::check::accept(report, accepted);
    if (initial.files() != before) {
        fail("the check changed the folder");
    }

    // The prediction is what the session does on the same folder.
    lido::io::MemoryFolder same = folderOf(scenario);
    lido::io::MemoryStreams streams(answers);
    lido::driver::Session session(same, streams, scenario.args);
    session.setScheme(scheme.options);
    int status = 0;
    try {
        status = session.run();
    } catch (const lido::model::OptionError& error) {
        // Options that do not fit the coast: lido-run refuses them and writes nothing.
        status = lido::kExitUsage;
        streams.out.clear();
        streams.err = "lido-run: --" + error.option() + ": " + error.what() +
                      " (lido-run --help tells more)\n";
    }
    if (!report.foreseen) {
        fail("a folder in memory could not be foreseen");
    }
    if (report.lidoStatus != status || report.lidoOut != streams.out ||
        report.lidoErr != streams.err || report.runsDone != session.runsDone()) {
        fail("the prediction is not what the session does", streams.err + report.lidoErr);
    }
    if (const auto* runs = session.faceCentred(); runs != nullptr && status != lido::kExitUsage) {
        // The check's replay of every step is the session's own.
        for (std::size_t k = 0; k < runs->runs().size() && k < report.runs.size(); ++k) {
            const lido::model::RunFacts& facts = runs->runs()[k];
            const lido::check::ForeseenRun& run = report.runs[k];
            if (facts.finished && (run.subSteps != facts.subSteps || !run.budget ||
                                   run.budget->stored != facts.budget.stored)) {
                fail("the check's steps are not the session's", std::to_string(k + 1));
            }
        }
    }

    // The exit status follows the findings; accepted kinds are never errors and raise nothing.
    const int errors = report.count(lido::check::Severity::Error);
    int warnings = 0;
    for (const lido::check::Finding& finding : report.findings) {
        if (finding.accepted && finding.severity == lido::check::Severity::Error) {
            fail("an error was accepted", finding.kind);
        }
        warnings += finding.severity == lido::check::Severity::Warning && !finding.accepted;
    }
    const int expected = errors > 0 || status != 0 ? 2 : warnings > 0 ? 1 : 0;
    if (report.exitStatus() != expected) {
        fail("an exit status that does not follow the findings");
    }
    if (status != 0 && errors == 0) {
        fail("a failure of lido without an error finding");
    }
    for (const lido::check::Finding& finding : report.findings) {
        if (finding.message.empty() || finding.remedy.empty() || finding.kind.empty()) {
            fail("a finding without its kind, message or remedy", finding.kind);
        }
        if (finding.kind == "missing-input" && status == 0) {
            fail("a missing input in a session that ends normally", finding.message);
        }
    }

    // Both reports are plain ASCII; the JSON parses.
    const std::string text = lido::check::textReport(report);
    checkAscii(lido::check::textReport(report, true), "the report run by run");
    const std::string json = lido::check::jsonReport(report);
    checkAscii(text, "the readable report");
    checkAscii(json, "the JSON report");
    if (!JsonChecker(json).whole()) {
        fail("the JSON report does not parse", json.substr(0, 2000));
    }
    return 0;
}
