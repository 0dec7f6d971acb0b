// lido-run's command line.
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "input/scheme_options.h"
#include "run/run.h"

namespace lido::run {

namespace {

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

constexpr std::size_t kMaxAnswers = std::size_t{64} << 20;
std::string shown(const std::string& text) {
    return input::shownValue(text);
}

[[noreturn]] void wrong(const std::string& option, const std::string& what) {
    throw UsageError("--" + option + ": " + what);
}

// The whole content of a file (or of standard input for "-"), at most `limit` bytes.
std::string readBytes(const std::string& option, const std::string& path, io::Streams* input,
                      std::size_t limit) {
    std::string bytes;
    char block[65536];
    if (path == "-" && input != nullptr) {
        while (true) {
            const long got = input->readInput(block, sizeof block);
            if (got < 0) {
                wrong(option, "cannot read standard input: " +
                                  std::string(std::strerror(static_cast<int>(-got))));
            }
            if (got == 0) {
                return bytes;
            }
            bytes.append(block, static_cast<std::size_t>(got));
            if (bytes.size() > limit) {
                wrong(option, "standard input holds more than " + std::to_string(limit) + " bytes");
            }
        }
    }
    input::FileBytes file = input::readFileBytes(path, limit);
    if (!file.bytes) {
        wrong(option, file.problem);
    }
    return std::move(*file.bytes);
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

const char* usageText() {
    static const std::string text =
        std::string(kUsageHead) + input::schemeOptionsUsage() + kUsageTail;
    return text.c_str();
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            line.lidoArguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name == "-h" || name == "--help") {
            if (value) {
                throw UsageError(name + " takes no value");
            }
            line.help = true;
            continue;
        }
        std::string key = name == "-a" ? "answers" : name.starts_with("--") ? name.substr(2) : "";
        if (key != "answers" && !input::isSchemeOption(key)) {
            throw UsageError("unknown option " + shown(name));
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                wrong(key, "needs a value");
            }
            value = args[++i];
        }
        if (key != "answers") {
            scheme([&] { input::takeSchemeOption(key, *value, line.scheme); });
        } else if (line.answersFile) {
            wrong(key, "given twice");
        } else {
            line.answersFile = *value;
        }
    }
    if (line.help) {
        return line;
    }
    scheme([&] { input::finishSchemeOptions(line.scheme); });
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
    for (const std::string& answer : line.answerLines) {
        if (answer.find_first_of("\r\n") != std::string::npos) {
            throw UsageError("the answer " + shown(answer) +
                             " holds a line end: give one answer line each");
        }
    }
    if (positional.size() > answerCount) {
        line.folder = positional.back();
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
        if (line.help) {
            streams.writeOutput(usageText(), std::strlen(usageText()));
            return 0;
        }
        if (line.answersFile) {
            answers = readBytes("answers", *line.answersFile, &streams, kMaxAnswers);
        } else {
            for (const std::string& answer : line.answerLines) {
                answers += answer + "\n";
            }
        }
        scheme([&] { input::readSchemeFiles(line.scheme); });
        try {
            folder = std::make_unique<io::RealFolder>(line.folder);
        } catch (const std::system_error& error) {
            throw UsageError("cannot run in the folder " + shown(line.folder) + ": " +
                             (error.code().value() == ENOTDIR ? std::string("not a folder")
                                                              : error.code().message()));
        }
    } catch (const UsageError& error) {
        say(std::string("lido-run: ") + error.what() + " (lido-run --help tells more)\n");
        return kExitUsage;
    }
    try {
        return runSession(*folder, streams, answers, line.lidoArguments, line.scheme.options);
    } catch (const std::exception& error) {
        say(std::string("lido-run: internal error: ") + error.what() + "\n");
        return kExitInternal;
    }
}

}  // namespace lido::run
