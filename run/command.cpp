// lido-run's command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "input/scheme_files.h"
#include "run/run.h"

namespace lido::run {

namespace {

constexpr const char* kUsage =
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

The scheme:
  --scheme NAME         classic (lido's own numerics, the default) or
                        face-centred
Options of the face-centred scheme (see docs/lido-run.md):
  --stretch FIRST,LAST  the moving points (default 2 to the last point but one;
                        either number may be left out: "5," or ",55")
  --low-end END         the face before the first moving point, and
  --high-end END        the face after the last: closed (the default), open
                        (the drift passes freely), or rate:VALUE (VALUE per
                        unit time brought into the stretch; negative takes out)
  --law LAW             lido (the seed's law, 4.2667 h^3.5 sin 2a, the default)
                        or cerc (the CERC formula in breaking height, m3/s)
  --coefficient VALUE   the lido law's factor (default 1), or the CERC K (0.39)
  --breaker-index G     CERC: breaking height over depth (default 0.78)
  --water-density R     CERC: kg/m3 (default 1025)
  --sand-density R      CERC: kg/m3 (default 2650)
  --porosity P          CERC: of the deposit (default 0.4)
  --gravity G           CERC: m/s2 (default 9.81)
  --profile-shape A     A of the equilibrium profile A x^(2/3), for the bypass
                        of a structure given by its length (default 0.1)
  --structures FILE     groynes and jetties (CSV: kind,face,bypass,length,
                        permeability)
  --sources FILE        nourishments, rivers, sinks (CSV: name,first,last,rate,
                        start,end)
  -h, --help            show this text

Exit status: lido's (0, or 1 after a run-time error report), 64 a wrong
command line (one line on standard error names the option; nothing is written),
70 a fault of lido-run itself, 74 BASE_scheme.json could not be written.
)";

constexpr std::size_t kMaxAnswers = std::size_t{1} << 30;
constexpr std::size_t kMaxTable = std::size_t{16} << 20;

std::string shown(const std::string& text) {
    std::string out = "\"";
    for (std::size_t k = 0; k < text.size() && k < 60; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte >= 32 && byte < 127) {
            out += text[k];
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out + (text.size() > 60 ? "...\"" : "\"");
}

[[noreturn]] void wrong(const std::string& option, const std::string& what) {
    throw UsageError("--" + option + ": " + what);
}

double realValue(const std::string& option, const std::string& text) {
    double value = 0;
    const bool plain = !text.empty() && text.find_first_not_of("0123456789+-.eE") == text.npos;
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (!plain || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        wrong(option, shown(text) + " is not a number");
    }
    return value;
}

std::int32_t pointValue(const std::string& option, const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1) {
        wrong(option, shown(text) + " is not a point number (1 or more)");
    }
    return value;
}

model::EndCondition endValue(const std::string& option, const std::string& text) {
    model::EndCondition end;
    if (text == "closed") {
        end.kind = model::EndKind::Closed;
    } else if (text == "open") {
        end.kind = model::EndKind::Open;
    } else if (text.starts_with("rate:")) {
        end.kind = model::EndKind::Rate;
        end.rate = realValue(option, text.substr(5));
    } else {
        wrong(option, "unknown end condition " + shown(text) + " (closed, open, or rate:VALUE)");
    }
    return end;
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        wrong(option, "cannot read " + shown(path) + ": " + std::strerror(errno));
    }
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        wrong(option, shown(path) + " is a folder, not a file");
    }
    while (true) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            wrong(option, "cannot read " + shown(path) + ": " + std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            ::close(fd);
            wrong(option, shown(path) + " holds more than " + std::to_string(limit) + " bytes");
        }
    }
    ::close(fd);
    return bytes;
}

// The options that belong to the face-centred scheme, the CERC law's among them.
const std::set<std::string> kFaceCentredOptions = {
    "stretch",       "low-end",       "high-end",     "law",      "coefficient",
    "breaker-index", "water-density", "sand-density", "porosity", "gravity",
    "profile-shape", "structures",    "sources"};
const std::set<std::string> kCercOptions = {"breaker-index", "water-density", "sand-density",
                                            "porosity", "gravity"};

}  // namespace

const char* usageText() {
    return kUsage;
}

bool applySchemeOption(const std::string& name, const std::string& value,
                       model::SchemeOptions& scheme) {
    model::FaceCentredOptions& o = scheme.faceCentred;
    model::TransportLaw& law = o.law;
    if (name == "scheme") {
        const auto kind = model::schemeFromName(value);
        if (!kind) {
            wrong(name, "unknown scheme " + shown(value) + " (classic or face-centred)");
        }
        scheme.kind = *kind;
    } else if (name == "stretch") {
        const std::size_t comma = value.find(',');
        if (comma == value.npos) {
            wrong(name, shown(value) + " is not FIRST,LAST (for example 5,55, or 5, or ,55)");
        }
        const std::string first = value.substr(0, comma);
        const std::string last = value.substr(comma + 1);
        o.first = first.empty() ? 0 : pointValue(name, first);
        o.last = last.empty() ? 0 : pointValue(name, last);
    } else if (name == "low-end") {
        o.low = endValue(name, value);
    } else if (name == "high-end") {
        o.high = endValue(name, value);
    } else if (name == "law") {
        if (value == "lido") {
            law.kind = model::LawKind::Lido;
        } else if (value == "cerc") {
            law.kind = model::LawKind::Cerc;
        } else {
            wrong(name, "unknown law " + shown(value) + " (lido or cerc)");
        }
    } else if (name == "coefficient") {
        law.coefficient = realValue(name, value);
    } else if (name == "breaker-index") {
        law.breakerIndex = realValue(name, value);
    } else if (name == "water-density") {
        law.waterDensity = realValue(name, value);
    } else if (name == "sand-density") {
        law.sandDensity = realValue(name, value);
    } else if (name == "porosity") {
        law.porosity = realValue(name, value);
    } else if (name == "gravity") {
        law.gravity = realValue(name, value);
    } else if (name == "profile-shape") {
        o.profileShape = realValue(name, value);
    } else {
        return false;
    }
    return true;
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> positional;
    std::set<std::string> given;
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
        const bool known = key == "answers" || key == "scheme" || key == "structures" ||
                           key == "sources" || kFaceCentredOptions.count(key) == 1;
        if (!known) {
            throw UsageError("unknown option " + shown(name));
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                wrong(key, "needs a value");
            }
            value = args[++i];
        }
        if (!given.insert(key).second) {
            wrong(key, "given twice");
        }
        if (key == "answers") {
            line.answersFile = *value;
        } else if (key == "structures") {
            line.structuresFile = *value;
        } else if (key == "sources") {
            line.sourcesFile = *value;
        } else {
            applySchemeOption(key, *value, line.scheme);
        }
    }
    if (line.help) {
        return line;
    }
    // The CERC law's K defaults to 0.39 unless given.
    if (line.scheme.faceCentred.law.kind == model::LawKind::Cerc &&
        given.count("coefficient") == 0) {
        line.scheme.faceCentred.law.coefficient = 0.39;
    }
    for (const std::string& key : given) {
        if (kFaceCentredOptions.count(key) == 1 &&
            line.scheme.kind != model::SchemeKind::FaceCentred) {
            wrong(key, "is an option of the face-centred scheme (give --scheme face-centred)");
        }
        if (kCercOptions.count(key) == 1 &&
            line.scheme.faceCentred.law.kind != model::LawKind::Cerc) {
            wrong(key, "is an option of the CERC law (give --law cerc)");
        }
    }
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
    checkSchemeOptions(line);
    return line;
}

void checkSchemeOptions(const CommandLine& line) {
    if (line.scheme.kind != model::SchemeKind::FaceCentred) {
        return;
    }
    try {
        model::checkOptions(line.scheme.faceCentred);
    } catch (const model::OptionError& error) {
        wrong(error.option(), error.what());
    }
}

int runCommand(const std::vector<std::string>& args, io::Streams& streams) {
    auto say = [&](const std::string& text) { streams.writeError(text.data(), text.size()); };
    CommandLine line;
    std::string answers;
    std::unique_ptr<io::RealFolder> folder;
    try {
        line = parseCommandLine(args);
        if (line.help) {
            streams.writeOutput(kUsage, std::strlen(kUsage));
            return 0;
        }
        if (line.answersFile) {
            answers = readBytes("answers", *line.answersFile, &streams, kMaxAnswers);
        } else {
            for (const std::string& answer : line.answerLines) {
                answers += answer + "\n";
            }
        }
        model::FaceCentredOptions& o = line.scheme.faceCentred;
        try {
            if (line.structuresFile) {
                o.structures = input::readStructures(
                    readBytes("structures", *line.structuresFile, nullptr, kMaxTable),
                    *line.structuresFile);
            }
            if (line.sourcesFile) {
                o.sources = input::readSources(
                    readBytes("sources", *line.sourcesFile, nullptr, kMaxTable), *line.sourcesFile);
            }
        } catch (const model::OptionError& error) {
            wrong(error.option(), error.what());
        }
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
        return runSession(*folder, streams, answers, line.lidoArguments, line.scheme);
    } catch (const std::exception& error) {
        say(std::string("lido-run: internal error: ") + error.what() + "\n");
        return kExitInternal;
    }
}

}  // namespace lido::run
