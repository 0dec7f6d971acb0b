// The lido-check command line: the answers, the folder and lido's own arguments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "check/check.h"
#include "words.h"

namespace lido::check {

namespace {

// The most bytes of answers read, as lido-run reads them.
constexpr std::size_t kMaxAnswers = std::size_t{64} << 20;
// The largest <base>_scheme.json read: its runs' lines take about 600 bytes each.
constexpr std::size_t kMaxDescription = std::size_t{64} << 20;

// The usage text is held in two halves because usageText() puts the scheme options' own usage
// between them; "the options above" in the second half refers to that inserted part, so the order
// of the three matters.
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

// The whole content of a file, or of standard input for "-", at most kMaxAnswers bytes.
std::string readAnswers(const std::string& path) {
    // This name goes into the message when the open fails and is handed to the reader as well, so
    // both kinds of failure can speak of the same file.
    const std::string name = "the answers " + words::quoted(words::shown(path));
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw UsageError("cannot read " + name + ": " + std::strerror(errno));
    }
    input::FileBytes file = input::readOpenFile(fd, name, kMaxAnswers);
    // The descriptor is closed before the result is looked at, so a failed read closes it too.
    // Standard input was not opened here and is left open.
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }
    if (!file.bytes) {
        throw UsageError(file.problem);
    }
    return std::move(*file.bytes);
}

// "odd-even,frozen-points:the reason".
Acceptance acceptanceOf(const std::string& value) {
    // The first colon splits the value, so the reason may hold colons of its own: "odd-even:known:
    // see log" gives the reason "known: see log".
    const std::size_t colon = value.find(':');
    std::string reason = colon == std::string::npos ? std::string() : value.substr(colon + 1);
    // Leading spaces are dropped. For a reason made of spaces alone the search returns npos and
    // erase() removes everything, so it is refused below just like an absent one.
    reason.erase(0, reason.find_first_not_of(' '));
    if (colon == std::string::npos || reason.empty()) {
        throw UsageError("--accept needs the kinds and the reason: --accept KIND[,KIND...]:REASON");
    }
    Acceptance acceptance{.reason = reason};
    const std::string kinds = value.substr(0, colon);
    // For "odd-even,frozen-points" the comma is at 8, so start becomes 9; the second kind ends at
    // 22 and start becomes 23, past the size, which ends the loop. The test is <= so that the
    // empty piece after a trailing comma, or an empty list, is still looked up as a kind and not
    // passed over.
    for (std::size_t start = 0; start <= kinds.size();) {
        std::size_t end = kinds.find(',', start);
        end = end == std::string::npos ? kinds.size() : end;
        const std::string kind = kinds.substr(start, end - start);
        const KindInfo* info = kindInfo(kind);
        if (info == nullptr) {
            throw UsageError("--accept: no kind of finding is called " +
                             words::quoted(words::shown(kind)));
        }
        // The refusal goes by the kind and not by a finding: a kind that can be an error is
        // refused even if this session would only raise it as a warning.
        if (info->error) {
            throw UsageError("--accept: " + kind +
                             " can be an error, which no reason makes harmless");
        }
        acceptance.kinds.push_back(kind);
        start = end + 1;
    }
    return acceptance;
}

// Turns the option reader's exception into a UsageError, the type runCommand() reports as a wrong
// command line; the option is named with its dashes, as the user typed it.
void schemeOption(const std::string& name, const std::string& value, CommandLine& line) {
    try {
        input::takeSchemeOption(name, value, line.scheme);
    } catch (const model::OptionError& error) {
        throw UsageError("--" + error.option() + ": " + error.what());
    }
}

// The scheme the dry run takes: a description read, or the options given with their tables.
SchemeChoice schemeOf(CommandLine& line) {
    // parseCommandLine() has already refused a description together with scheme options, so when a
    // file is named it alone decides the scheme.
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
    // The tables are read into line.scheme itself, which is why the line is taken by non-const
    // reference. The choice returned has no descriptionName, and schemeText() tells the two
    // origins apart by that.
    try {
        input::readSchemeFiles(line.scheme);
    } catch (const model::OptionError& error) {
        throw UsageError("--" + error.option() + ": " + error.what());
    }
    return SchemeChoice{.options = line.scheme.options};
}

}  // namespace

const char* usageText() {
    // Built on the first call and kept for the life of the program, so the pointer returned stays
    // valid after the function ends.
    static const std::string text =
        std::string(kUsageHead) + input::schemeOptionsUsage() + kUsageTail;
    return text.c_str();
}

// One pass over the arguments sorts them into options and plain names; the rules that need the
// whole line (conflicting options, how many names) are checked after it. Every refusal is thrown
// as a UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // What follows "--" is kept for lido without being examined, so "-- -h x" passes on "-h"
        // and "x" and does not ask for help.
        if (arg == "--") {
            line.lidoArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      args.end());
            break;
        }
        // An empty argument and a lone "-" are too short to be options and count as names, so an
        // empty base name can be given as an answer. A longer word starting with "-" goes to the
        // option branches.
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only long options are split, at the first "=", so the value may hold more of them:
        // "--accept=odd-even:a=b" has the value "odd-even:a=b". "-a=FILE" stays whole and ends as
        // an unknown option.
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name == "-h" || name == "--help") {
            line.help = true;
        } else if (name == "-j" || name == "--json") {
            line.json = true;
        } else if (name == "-e" || name == "--each-run") {
            line.eachRun = true;
        } else if (name == "--accept") {
            if (!value) {
                if (i + 1 >= args.size()) {
                    throw UsageError("--accept needs the kinds and the reason");
                }
                // The next argument is taken as the value whatever it looks like, and advancing i
                // keeps the loop from reading it again as an option or a name.
                value = args[++i];
            }
            line.accept.push_back(acceptanceOf(*value));
            // The value has been used, so this skips the test at the foot of the loop that refuses
            // a value on a plain switch.
            continue;
        } else if (name.starts_with("--") &&
                   (input::isSchemeOption(name.substr(2)) || name == "--scheme-file")) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    throw UsageError(name + " needs a value");
                }
                value = args[++i];
            }
            if (name != "--scheme-file") {
                schemeOption(name.substr(2), *value, line);
            } else if (line.schemeFile) {
                throw UsageError("--scheme-file: given twice");
            } else {
                line.schemeFile = *value;
            }
            continue;
        } else if (name == "-a" || name == "--answers") {
            if (!value) {
                if (i + 1 >= args.size()) {
                    throw UsageError(name + " needs the name of a file");
                }
                value = args[++i];
            }
            if (line.answersFile) {
                throw UsageError("the answers are given twice");
            }
            line.answersFile = *value;
        } else {
            throw UsageError("unknown option " + words::quoted(words::shown(name)));
        }
        // Reached by the switches and by the answers option, which is exempted by name; "--json=1"
        // is refused here.
        if (value && name != "-a" && name != "--answers") {
            throw UsageError(name + " takes no value");
        }
    }
    // Help returns before the checks of the whole line, so it can be asked for without any
    // answers. A wrong option anywhere before "--" still throws, since the loop has finished
    // first.
    if (line.help) {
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
    // With an answers file no names are needed, otherwise three; one more is the folder in either
    // case. "coast 2 4 run" is thus three answers and the folder "run", while "coast 2" is
    // refused.
    const std::size_t answerCount = line.answersFile ? 0 : 3;
    if (positional.size() != answerCount && positional.size() != answerCount + 1) {
        throw UsageError(line.answersFile
                             ? "with --answers, give at most a folder (" +
                                   std::to_string(positional.size()) + " names given)"
                             : "give the answers: --answers FILE, or BASE YEARS FILES (" +
                                   std::to_string(positional.size()) + " names given)");
    }
    line.answerLines.assign(positional.begin(),
                            positional.begin() + static_cast<std::ptrdiff_t>(answerCount));
    // runCommand() ends each answer with one line feed, so a line end inside an answer would split
    // it and shift the answers after it.
    for (const std::string& answer : line.answerLines) {
        if (answer.find_first_of("\r\n") != std::string::npos) {
            throw UsageError("the answer " + words::quoted(words::shown(answer)) +
                             " holds a line end: give one answer line each");
        }
    }
    // Without the extra name, line.folder keeps the default it was made with.
    if (positional.size() > answerCount) {
        line.folder = positional.back();
    }
    return line;
}

// Works in three stages, each with its own exit status: command line and inputs, the check, and
// writing the report. The variables are declared ahead of the first try block because the later
// stages use them.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine line;
    std::string answers;
    std::unique_ptr<CheckedFolder> folder;
    SchemeChoice scheme;
    try {
        line = parseCommandLine(args);
        if (line.help) {
            out << usageText();
            return kExitSuccess;
        }
        // The scheme is settled before the answers are read, so a fault in it is reported without
        // waiting on standard input. Only the first fault met is told.
        scheme = schemeOf(line);
        if (line.answersFile) {
            answers = readAnswers(*line.answersFile);
        } else {
            // Rebuilds the bytes lido would read from standard input: "coast", "2" and "4" become
            // "coast\n2\n4\n". From here on both ways of giving answers are alike.
            for (const std::string& answer : line.answerLines) {
                answers += answer + "\n";
            }
        }
        try {
            folder = realFolder(line.folder);
        } catch (const std::system_error& error) {
            throw UsageError("cannot check the folder " + words::quoted(words::shown(line.folder)) +
                             ": " +
                             (error.code().value() == ENOTDIR ? std::string("not a folder")
                                                              : error.code().message()));
        }
    } catch (const UsageError& error) {
        err << "lido-check: " << error.what() << " (lido-check --help tells more)\n";
        return kExitUsage;
    }
    const std::string source = !line.answersFile          ? "answers"
                               : *line.answersFile == "-" ? "stdin"
                                                          : *line.answersFile;
    Report report;
    try {
        report =
            check(*folder, answers, line.lidoArguments, line.folder, source, std::move(scheme));
    } catch (const std::exception& error) {
        // A fault of the check itself: said in one line, never a crash.
        err << "lido-check: internal error: " << error.what() << "\n";
        return kExitInternal;
    }
    // Has to come before the report is written and its status taken, since accepted kinds must
    // show as such and no longer raise the status.
    accept(report, line.accept);
    // The choice to list findings run by run reaches the text report only; the JSON is made
    // without it.
    out << (line.json ? jsonReport(report) : textReport(report, line.eachRun));
    // Buffered output may fail only when it is flushed, so the stream is tested after this; a full
    // disk could otherwise go unnoticed here.
    out.flush();
    if (!out) {
        // A report that did not reach its reader must not pass for a clean check.
        err << "lido-check: cannot write the report to standard output\n";
        return kExitCannotWrite;
    }
    return report.exitStatus();
}

}  // namespace lido::check
