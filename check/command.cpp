// The lido-check command line: the answers, the folder and lido's own arguments.
#include <cerrno>
#include <system_error>

#include "check/check.h"
#include "driver/answers.h"
#include "words.h"

namespace lido::check {

namespace {

// The largest <base>_scheme.json read: its runs' lines take about 600 bytes each.
constexpr std::size_t kMaxDescription = std::size_t{64} << 20;

constexpr const char* kUsageHead =
    R"(Usage: lido-check [options] --answers FILE [FOLDER] [-- ARGUMENT...]
       lido-check [options] BASE YEARS FILES [FOLDER] [-- ARGUMENT...]

Tells what lido (or lido-run) will do in FOLDER (default: the current folder)
before it runs: it reads costa.inp and the wave-climate files with lido's own
reader, runs the whole session in memory with the answers given, on the scheme
it will run on, and reports, run by run, the failure lido would end with and
where, the stretch of points that moves, the stability of the time step, the
odd-even (sawtooth) mode in each result, where the point term acts, values that
look wrong, script values that lido will write as asterisks, and the files that
are missing, will be overwritten or do not belong to the session. Nothing in
the folder changes.

The answers to lido's three questions (base name, years, files a year):
  -a, --answers FILE  the bytes lido would read from standard input, as in
                      "lido < FILE" ("-" reads them from standard input)
  BASE YEARS FILES    or the three answer lines themselves, as typed
  -- ARGUMENT...      the command-line arguments lido will be given (lido takes
                      file names from them when a composed name is empty)

)";
constexpr const char* kUsageTail =
    R"(  --scheme-file FILE    or the scheme and options a BASE_scheme.json left by an
                        earlier lido-run describes, instead of the options above

Options:
  --accept KIND[,KIND...]:REASON
                      kinds of finding understood, for the reason given: they
                      still show, but no longer raise the exit status (may be
                      given again; errors cannot be accepted)
  -e, --each-run      every finding under its run, instead of each kind once
                      with the runs it occurs in
  -j, --json          the findings as JSON (see docs/lido-check.md)
  -h, --help          show this text

Exit status: 0 nothing to report (notes, and warnings of kinds accepted),
1 warnings, 2 lido would fail (or could not be foreseen), 64 a wrong command
line, 70 a fault of the check itself, 74 the report could not be written.
)";

// "odd-even,frozen-points:the reason".
Acceptance acceptanceOf(const std::string& value) {
    const std::size_t colon = value.find(':');
    std::string reason = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    reason.erase(0, reason.find_first_not_of(' '));
    if (colon == std::string::npos || reason.empty()) {
        throw UsageError("--accept needs the kinds and the reason: --accept KIND[,KIND...]:REASON");
    }
    Acceptance acceptance{.reason = reason};
    const std::string kinds = value.substr(0, colon);
    for (std::size_t start = 0; start <= kinds.size();) {
        std::size_t end = kinds.find(',', start);
        end = end == std::string::npos ? kinds.size() : end;
        const std::string kind = kinds.substr(start, end - start);
        const KindInfo* info = kindInfo(kind);
        if (info == nullptr) {
            throw UsageError("--accept: no kind of finding is called " +
                             words::quoted(words::shown(kind)));
        }
        if (info->error) {
            throw UsageError("--accept: " + kind +
                             " can be an error, which no reason makes harmless");
        }
        acceptance.kinds.push_back(kind);
        start = end + 1;
    }
    return acceptance;
}

void schemeOption(const std::string& name, const std::string& value, CommandLine& line) {
    try {
        input::takeSchemeOption(name, value, line.scheme);
    } catch (const model::OptionError& error) {
        throw UsageError("--" + error.option() + ": " + error.what());
    }
}

// The scheme the dry run takes: a description read, or the options given with their tables.
SchemeChoice schemeOf(CommandLine& line) {
    if (line.schemeFile) {
        const input::FileBytes file = input::readFileBytes(*line.schemeFile, kMaxDescription);
        if (!file.bytes) {
            throw UsageError("--scheme-file: " + file.problem);
        }
        try {
            return schemeFromDescription(*file.bytes, *line.schemeFile);
        } catch (const output::SchemeFileError& error) {
            throw UsageError("--scheme-file: " + words::shown(*line.schemeFile) + ": " +
                             error.what());
        }
    }
    try {
        input::readSchemeFiles(line.scheme);
    } catch (const model::OptionError& error) {
        throw UsageError("--" + error.option() + ": " + error.what());
    }
    return SchemeChoice{.options = line.scheme.options};
}

}  // namespace

const char* usageText() {
    static const std::string text =
        std::string(kUsageHead) + input::schemeOptionsUsage() + kUsageTail;
    return text.c_str();
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    try {
        line.answers = driver::parseAnswerArguments(args, [&](driver::CommandOption& option) {
            const std::string& name = option.name();
            if (name == "-j" || name == "--json") {
                option.noValue();
                line.json = true;
            } else if (name == "-e" || name == "--each-run") {
                option.noValue();
                line.eachRun = true;
            } else if (name == "--accept") {
                std::string value;
                try {
                    value = option.value();
                } catch (const driver::CommandLineError&) {
                    throw UsageError("--accept needs the kinds and the reason");
                }
                line.accept.push_back(acceptanceOf(value));
            } else if (name == "--scheme-file") {
                std::string value = option.value();
                if (line.schemeFile) {
                    throw UsageError("--scheme-file: given twice");
                }
                line.schemeFile = std::move(value);
            } else if (name.starts_with("--") && input::isSchemeOption(option.key())) {
                schemeOption(option.key(), option.value(), line);
            } else {
                return false;
            }
            return true;
        });
    } catch (const driver::CommandLineError& error) {
        throw UsageError(error.what());
    }
    if (line.answers.help) {
        return line;
    }
    if (line.schemeFile && !line.scheme.given.empty()) {
        throw UsageError("--scheme-file: give the scheme's description or its options (--" +
                         *line.scheme.given.begin() + "), not both");
    }
    try {
        input::finishSchemeOptions(line.scheme);
    } catch (const model::OptionError& error) {
        throw UsageError("--" + error.option() + ": " + error.what());
    }
    return line;
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line;
    std::string answers;
    std::unique_ptr<CheckedFolder> folder;
    SchemeChoice scheme;
    try {
        line = parseCommandLine(args);
        if (line.answers.help) {
            out << usageText();
            return kExitSuccess;
        }
        scheme = schemeOf(line);
        try {
            io::RealStreams standard;
            answers = driver::answerBytes(line.answers, standard);
        } catch (const driver::CommandLineError& error) {
            throw UsageError(error.what());
        }
        try {
            folder = realFolder(line.answers.folder);
        } catch (const std::system_error& error) {
            throw UsageError("cannot check the folder " +
                             words::quoted(words::shown(line.answers.folder)) + ": " +
                             (error.code().value() == ENOTDIR ? std::string("not a folder")
                                                              : error.code().message()));
        }
    } catch (const UsageError& error) {
        err << "lido-check: " << error.what() << " (lido-check --help tells more)\n";
        return kExitUsage;
    }
    const std::optional<std::string>& file = line.answers.file;
    const std::string source = !file ? "answers" : *file == "-" ? "stdin" : *file;
    Report report;
    try {
        report = check(*folder, answers, line.answers.lidoArguments, line.answers.folder, source,
                       std::move(scheme));
    } catch (const std::exception& error) {
        // A fault of the check itself: said in one line, never a crash.
        err << "lido-check: internal error: " << error.what() << "\n";
        return kExitInternal;
    }
    accept(report, line.accept);
    out << (line.json ? jsonReport(report) : textReport(report, line.eachRun));
    out.flush();
    if (!out) {
        // A report that did not reach its reader must not pass for a clean check.
        err << "lido-check: cannot write the report to standard output\n";
        return kExitCannotWrite;
    }
    return report.exitStatus();
}

}  // namespace lido::check
