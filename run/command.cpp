// lido-run's command line.

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "input/scheme_options.h"
#include "run/run.h"
#include "runtime/text.h"

namespace lido::run {

namespace {

// usageText() puts the scheme's own option list between this part and kUsageTail, so the text ends
// in a blank line and the tail goes on with an option row.
constexpr const char* kUsageHead =
    R"(Usage: lido-run [options] --answers FILE [FOLDER] [-- ARGUMENT...]
       lido-run [options] BASE YEARS FILES [FOLDER] [-- ARGUMENT...]

Runs a whole lido session in FOLDER (default: the current folder) without the
dialogue: the answers are given here, the console bytes lido writes go to
standard output and standard error, and the scripts into the folder. With the
classic scheme (the default) the files and the console bytes are exactly
lido's. With the face-centred scheme the scripts have the same format, and
BASE_scheme.json beside them describes the scheme, its options and each run.

The answers to lido's three questions (base name, years, files a year):
  -a, --answers FILE    the bytes lido would read from standard input ("-"
                        reads them from standard input)
  BASE YEARS FILES      or the three answer lines themselves
  -- ARGUMENT...        the command-line arguments lido is given

)";
constexpr const char* kUsageTail =
    R"(  -h, --help            show this text

Exit status: lido's (0, or 1 after a run-time error report), 64 a wrong
command line (one line on standard error names the option; nothing is written),
70 a fault of lido-run itself, 74 BASE_scheme.json could not be written.
)";

std::string shown(const std::string& text) {
    return text::shownQuoted(text);
}

// `option` comes without its dashes, as OptionError::option() gives it: "coefficient" becomes
// "--coefficient: ...".
[[noreturn]] void wrong(const std::string& option, const std::string& what) {
    throw UsageError("--" + option + ": " + what);
}

// Runs one of the scheme's steps; a wrong option it meets is a wrong command line.
template <typename Step>
void scheme(Step&& step) {
    try {
        step();
    } catch (const model::OptionError& error) {
        wrong(error.option(), error.what());
    }
}

}  // namespace

// The text is built once, on the first call, and its static storage keeps the returned pointer
// valid for callers, such as runCommand, which calls this twice for the bytes and their length.
const char* usageText() {
    static const std::string text =
        std::string(kUsageHead) + input::schemeOptionsUsage() + kUsageTail;
    return text.c_str();
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    // The callback sees an option first and returns false to leave it to the answer parser. Only a
    // name spelt with two dashes can be a scheme option, and its value is asked for once the key
    // is recognised.
    line.answers = driver::parseAnswerArguments(args, [&](driver::CommandOption& option) {
        const std::string key = option.key();
        if (!option.name().starts_with("--") || !input::isSchemeOption(key)) {
            return false;
        }
        const std::string value = option.value();
        scheme([&] { input::takeSchemeOption(key, value, line.scheme); });
        return true;
    });
    // The check of the options as a whole waits until every argument has been taken, since one
    // option may depend on a later one. A request for help skips it, so an incomplete set of
    // scheme options still gets the usage text.
    if (!line.answers.help) {
        scheme([&] { input::finishSchemeOptions(line.scheme); });
    }
    return line;
}

int runCommand(const std::vector<std::string>& args, io::Streams& streams) {
    auto say = [&](const std::string& text) { streams.writeError(text.data(), text.size()); };
    CommandLine line;
    std::string answers;
    std::unique_ptr<io::RealFolder> folder;
    try {
        line = parseCommandLine(args);
        // Help is answered before answerBytes, which may read standard input.
        if (line.answers.help) {
            streams.writeOutput(usageText(), std::strlen(usageText()));
            return kExitSuccess;
        }
        answers = driver::answerBytes(line.answers, streams);
        scheme([&] { input::readSchemeFiles(line.scheme); });
        try {
            folder = std::make_unique<io::RealFolder>(line.answers.folder);
        } catch (const std::system_error& error) {
            // Thrown inside the outer try, so the handler below reports it like any wrong command
            // line, with status 64.
            throw UsageError("cannot run in the folder " + shown(line.answers.folder) + ": " +
                             (error.code().value() == ENOTDIR ? std::string("not a folder")
                                                              : error.code().message()));
        }
    } catch (const UsageError& error) {
        say(std::string("lido-run: ") + error.what() + " (lido-run --help tells more)\n");
        return kExitUsage;
    }
    // `folder` is set here, because the failures caught above have returned. Options that do not
    // fit the coast come back as a status from runSession, so an exception arriving here counts as
    // an internal fault, status 70.
    try {
        return runSession(*folder, streams, answers, line.answers.lidoArguments,
                          line.scheme.options);
    } catch (const std::exception& error) {
        say(std::string("lido-run: internal error: ") + error.what() + "\n");
        return kExitInternal;
    }
}

}  // namespace lido::run
