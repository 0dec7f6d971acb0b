// The scheme's options on a command line.
#include "input/scheme_options.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "input/scheme_files.h"
#include "runtime/io.h"
#include "runtime/text.h"

namespace lido::input {

namespace {

// The defaults in this text are written by hand: the CERC K of 0.39 is set in finishSchemeOptions,
// and the option names stand in kFaceCentredOptions, so a change there needs one here.
constexpr const char* kUsage =
    R"(The scheme:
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
)";

[[noreturn]] void wrong(const std::string& option, const std::string& what) {
    throw model::OptionError(option, what);
}

double realValue(const std::string& option, const std::string& text) {
    double value = 0;
    const bool plain = !text.empty() && text.find_first_not_of("0123456789+-.eE") == text.npos;
    // from_chars takes no leading plus, so "+5" is read from the 5. An empty text, "inf" and "nan"
    // fall to the plain test, "1e999" to the error and "1.5e" to the end test.
    const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (!plain || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        wrong(option, text::shownQuoted(text) + " is not a number");
    }
    return value;
}

std::int32_t pointValue(const std::string& option, const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 0 is refused because applyValue uses it for a bound that was left out. Whether the coast has
    // that many points cannot be told here.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1) {
        wrong(option, text::shownQuoted(text) + " is not a point number (1 or more)");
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
        // A bare "rate:" leaves an empty text, which realValue refuses. The sign means the same at
        // both ends, positive bringing sand in: advance negates the high end's value to make it a
        // rate along the coast.
        end.rate = realValue(option, text.substr(5));
    } else {
        wrong(option, "unknown end condition " + text::shownQuoted(text) +
                          " (closed, open, or rate:VALUE)");
    }
    return end;
}

// The options that belong to the face-centred scheme, the CERC law's among them.
const std::set<std::string, std::less<>> kFaceCentredOptions = {
    "stretch",       "low-end",       "high-end",     "law",      "coefficient",
    "breaker-index", "water-density", "sand-density", "porosity", "gravity",
    "profile-shape", "structures",    "sources"};
// A subset of kFaceCentredOptions, so that the scheme is checked for these as well. The
// coefficient is missing because both laws use it.
const std::set<std::string, std::less<>> kCercOptions = {"breaker-index", "water-density",
                                                         "sand-density", "porosity", "gravity"};

// Takes one value without looking at the others, since the options may come in any order; whether
// they go together is for finishSchemeOptions.
void applyValue(const std::string& name, const std::string& value, SchemeArguments& arguments) {
    model::SchemeOptions& scheme = arguments.options;
    model::FaceCentredOptions& o = scheme.faceCentred;
    model::TransportLaw& law = o.law;
    if (name == "scheme") {
        const auto kind = model::schemeFromName(value);
        if (!kind) {
            wrong(name,
                  "unknown scheme " + text::shownQuoted(value) + " (classic or face-centred)");
        }
        scheme.kind = *kind;
    } else if (name == "stretch") {
        const std::size_t comma = value.find(',');
        if (comma == value.npos) {
            wrong(name,
                  text::shownQuoted(value) + " is not FIRST,LAST (for example 5,55, or 5, or ,55)");
        }
        const std::string first = value.substr(0, comma);
        const std::string last = value.substr(comma + 1);
        // 0 marks a bound left out: "5," gives first 5 and last 0, and "," alone leaves both to
        // the defaults. In "5,6,7" the part after the first comma is "6,7", which pointValue
        // refuses.
        o.first = first.empty() ? 0 : pointValue(name, first);
        o.last = last.empty() ? 0 : pointValue(name, last);
    } else if (name == "low-end" || name == "high-end") {
        (name == "low-end" ? o.low : o.high) = endValue(name, value);
    } else if (name == "law") {
        if (value != "lido" && value != "cerc") {
            wrong(name, "unknown law " + text::shownQuoted(value) + " (lido or cerc)");
        }
        law.kind = value == "cerc" ? model::LawKind::Cerc : model::LawKind::Lido;
    } else if (name == "structures") {
        arguments.structuresFile = value;
    } else if (name == "sources") {
        arguments.sourcesFile = value;
    } else {
        // The last branch takes every name not listed, so a name added to kFaceCentredOptions
        // without a case of its own here would overwrite the profile shape. isSchemeOption, asked
        // by takeSchemeOption, keeps other names out.
        double* const target = name == "coefficient"     ? &law.coefficient
                               : name == "breaker-index" ? &law.breakerIndex
                               : name == "water-density" ? &law.waterDensity
                               : name == "sand-density"  ? &law.sandDensity
                               : name == "porosity"      ? &law.porosity
                               : name == "gravity"       ? &law.gravity
                                                         : &o.profileShape;
        *target = realValue(name, value);
    }
}

}  // namespace

bool isSchemeOption(std::string_view name) {
    // The sets compare with std::less<>, which lets a string_view be looked up without making a
    // string.
    return name == "scheme" || kFaceCentredOptions.count(name) == 1;
}

void takeSchemeOption(const std::string& name, const std::string& value,
                      SchemeArguments& arguments) {
    if (!isSchemeOption(name)) {
        wrong(name, "is not an option of the scheme");
    }
    // Recorded before the value is applied; finishSchemeOptions later needs the names to tell a
    // default from a value that was given.
    if (!arguments.given.insert(name).second) {
        wrong(name, "given twice");
    }
    applyValue(name, value, arguments);
}

// Call it after the last takeSchemeOption: only then are the scheme and the law final, as in
// "--gravity 9.8 --law cerc --scheme face-centred", which is valid in any order.
void finishSchemeOptions(SchemeArguments& arguments) {
    model::SchemeOptions& scheme = arguments.options;
    // The lido law keeps the factor that its options start with. Testing given, not the value,
    // lets an explicit --coefficient 1 stand under cerc.
    if (scheme.faceCentred.law.kind == model::LawKind::Cerc &&
        arguments.given.count("coefficient") == 0) {
        scheme.faceCentred.law.coefficient = 0.39;
    }
    for (const std::string& key : arguments.given) {
        // Tested before the law, so --gravity without either choice first asks for the
        // face-centred scheme.
        if (kFaceCentredOptions.count(key) == 1 && scheme.kind != model::SchemeKind::FaceCentred) {
            wrong(key, "is an option of the face-centred scheme (give --scheme face-centred)");
        }
        if (kCercOptions.count(key) == 1 && scheme.faceCentred.law.kind != model::LawKind::Cerc) {
            wrong(key, "is an option of the CERC law (give --law cerc)");
        }
    }
    if (scheme.kind == model::SchemeKind::FaceCentred) {
        model::checkOptions(scheme.faceCentred);
    }
}

// Each table replaces the list in the options; a file not named leaves its list as it was.
void readSchemeFiles(SchemeArguments& arguments) {
    model::FaceCentredOptions& o = arguments.options.faceCentred;
    auto table = [](const std::string& option, const std::string& path) {
        FileBytes file = readFileBytes(path, kMaxSchemeTable);
        if (!file.bytes) {
            wrong(option, file.problem);
        }
        // The caller gets the bytes by value, as a temporary that lives until the reader has
        // returned; the views inside Table need that.
        return std::move(*file.bytes);
    };
    if (arguments.structuresFile) {
        o.structures = readStructures(table("structures", *arguments.structuresFile),
                                      *arguments.structuresFile);
    }
    if (arguments.sourcesFile) {
        o.sources = readSources(table("sources", *arguments.sourcesFile), *arguments.sourcesFile);
    }
}

const char* schemeOptionsUsage() {
    return kUsage;
}

// Gives either the bytes with an empty problem, or no bytes and a message that names the path.
FileBytes readFileBytes(const std::string& path, std::size_t limit) {
    using Problem = io::NamedFile::Problem;
    io::NamedFile file = io::readNamedFile(path, limit, io::FileKinds::Streams);
    const std::string name = text::shownQuoted(path);
    switch (file.problem) {
        case Problem::None:
            return {std::move(file.bytes), {}};
        case Problem::Open:
        // These two come with an error number, which strerror puts into words.
        case Problem::Read:
            return {std::nullopt, "cannot read " + name + ": " + std::strerror(file.error)};
        case Problem::Folder:
            return {std::nullopt, name + " is a folder, not a file"};
        case Problem::TooLarge:
            return {std::nullopt, name + " holds more than " + std::to_string(limit) + " bytes"};
        case Problem::Fifo:
            return {std::nullopt, name + " is a FIFO that nothing writes to, not a file"};
        // These share the return below the switch. With no default, a compiler can warn when a new
        // Problem is not handled.
        case Problem::Socket:
        case Problem::Device:
            break;
    }
    return {std::nullopt, name + (file.problem == Problem::Socket ? " is a socket, not a file"
                                                                  : " is a device, not a file")};
}

}  // namespace lido::input
