// lido-run's command line.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "input/scheme_files.h"
#include "run/run.h"
#include "runtime/text.h"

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

constexpr std::size_t kMaxTable = std::size_t{16} << 20;

std::string shown(const std::string& text) {
    return text::shownQuoted(text);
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
    std::set<std::string> given;
    line.answers = driver::parseAnswerArguments(args, [&](driver::CommandOption& option) {
        const std::string key = option.key();
        const bool known = key == "scheme" || kFaceCentredOptions.count(key) == 1;
        if (!known || !option.name().starts_with("--")) {
            return false;
        }
        const std::string value = option.value();
        if (!given.insert(key).second) {
            wrong(key, "given twice");
        }
        if (key == "structures") {
            line.structuresFile = value;
        } else if (key == "sources") {
            line.sourcesFile = value;
        } else {
            applySchemeOption(key, value, line.scheme);
        }
        return true;
    });
    if (line.answers.help) {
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
        if (line.answers.help) {
            streams.writeOutput(kUsage, std::strlen(kUsage));
            return kExitSuccess;
        }
        answers = driver::answerBytes(line.answers, streams);
        model::FaceCentredOptions& o = line.scheme.faceCentred;
        try {
            if (line.structuresFile) {
                o.structures = input::readStructures(
                    driver::readArgumentFile("structures", *line.structuresFile, nullptr,
                                             kMaxTable),
                    *line.structuresFile);
            }
            if (line.sourcesFile) {
                o.sources = input::readSources(
                    driver::readArgumentFile("sources", *line.sourcesFile, nullptr, kMaxTable),
                    *line.sourcesFile);
            }
        } catch (const model::OptionError& error) {
            wrong(error.option(), error.what());
        }
        try {
            folder = std::make_unique<io::RealFolder>(line.answers.folder);
        } catch (const std::system_error& error) {
            throw UsageError("cannot run in the folder " + shown(line.answers.folder) + ": " +
                             (error.code().value() == ENOTDIR ? std::string("not a folder")
                                                              : error.code().message()));
        }
    } catch (const UsageError& error) {
        say(std::string("lido-run: ") + error.what() + " (lido-run --help tells more)\n");
        return kExitUsage;
    }
    try {
        return runSession(*folder, streams, answers, line.answers.lidoArguments, line.scheme);
    } catch (const std::exception& error) {
        say(std::string("lido-run: internal error: ") + error.what() + "\n");
        return kExitInternal;
    }
}

}  // namespace lido::run
