/*
 * Reads a session's scheme description back from the folder, accepts it only when it agrees with
 * the coast and the scripts given, and words an accepted one as a single title line. The checks
 * run from cheap to costly: presence, readability, scheme kind, point count, then each script's
 * bytes. The first one that fails returns at once with a reason and no description, so a caller
 * gets a description that passed them all or none. The title line relies on model names and small
 * text helpers, and reads no files.
 */
#include "plot/scheme.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <tuple>

#include "driver/driver.h"
#include "records/reader.h"
#include "runtime/text.h"

namespace lido::plot {

namespace {

using lido::text::plural;

std::string number(double value) {
    return lido::text::jsonNumber(value);
}

// A rate end needs its value beside the word; the other kinds are told by their name alone.
std::string endText(const model::EndCondition& end) {
    return end.kind == model::EndKind::Rate ? "rate " + number(end.rate) : model::endName(end.kind);
}

std::string lawText(const model::TransportLaw& law) {
    if (law.kind == model::LawKind::Cerc) {
        return "CERC law, K " + number(law.coefficient);
    }
    // A factor of exactly 1 changes nothing, so it is left out of the text.
    return law.coefficient == 1 ? std::string("lido law")
                                : "lido law \u00d7 " + number(law.coefficient);
}

}  // namespace

SchemeRead readSchemeDescription(io::Folder& folder, std::string_view base,
                                 const std::vector<ScriptFile>& scripts, std::size_t pointCount) {
    SchemeRead read;
    const auto fitted = driver::fittedBase(base);
    read.name = output::schemeFileName(records::fileSystemName({fitted.data(), fitted.size()}));
    output::SchemeFileRead file = output::readSchemeFile(folder, read.name);
    // A folder without a description is an ordinary case: the reason stays empty and only the name
    // is filled in.
    if (file.error == ENOENT) {
        return read;
    }
    if (!file.description) {
        // With no error number the file itself was read, so the problem concerns its content and
        // stands without the prefix.
        read.ignored = file.error != 0 ? "cannot be read: " + file.problem : file.problem;
        return read;
    }
    output::SchemeDescription& description = *file.description;
    if (description.scheme.kind != model::SchemeKind::FaceCentred) {
        read.ignored = "it describes the classic scheme, whose scripts are lido's own";
        return read;
    }
    if (static_cast<std::size_t>(description.pointCount) != pointCount) {
        read.ignored = "it describes a coast of " + std::to_string(description.pointCount) +
                       " points, and costa.inp has " + std::to_string(pointCount);
        return read;
    }
    for (const ScriptFile& script : scripts) {
        const auto run = std::find_if(description.runs.begin(), description.runs.end(),
                                      [&](const output::SchemeRun& r) {
                                          return r.year == script.year && r.file == script.file;
                                      });
        if (run == description.runs.end()) {
            read.ignored = "it describes no run of year " + std::to_string(script.year) +
                           ", file " + std::to_string(script.file) + " (" + script.name + ")";
            return read;
        }
        io::WholeFile bytes = io::readWhole(folder, script.name);
        // The optionals are tested before they are dereferenced, and the size is compared before
        // the hash is computed. A run recorded without a size or a hash is refused like one that
        // differs.
        if (bytes.error != 0 || !run->scriptSize || !run->scriptHash ||
            *run->scriptSize != bytes.bytes.size() ||
            *run->scriptHash != output::scriptHash(bytes.bytes)) {
            read.ignored =
                script.name + " is not the script it describes (its size or hash differ)";
            return read;
        }
    }
    // The reference points into the local read result, which is not used again, so its content can
    // be moved out.
    read.description = std::move(description);
    return read;
}

std::string schemeLine(const output::SchemeDescription& description) {
    const model::FaceCentredOptions& o = description.scheme.faceCentred;
    std::string line = std::string(model::schemeName(description.scheme.kind)) +
                       " scheme: points " + std::to_string(o.first) + " to " +
                       std::to_string(o.last) + " move, ";
    // Two rate ends are worded separately even when their kinds agree, because their rates may
    // differ.
    line += o.low.kind == o.high.kind && o.low.kind != model::EndKind::Rate
                ? std::string("both ends ") + model::endName(o.low.kind)
                : "ends " + endText(o.low) + " and " + endText(o.high);
    line += ", " + lawText(o.law);
    const auto groynes = std::count_if(o.structures.begin(), o.structures.end(), [](const auto& s) {
        return s.kind == model::StructureKind::Groyne;
    });
    // Every structure that is not a groyne is counted as a jetty, so a new structure kind would
    // land here.
    const auto jetties = static_cast<long long>(o.structures.size()) - groynes;
    // A rate of zero counts as a source; only negative rates are sinks.
    const auto sources = std::count_if(o.sources.begin(), o.sources.end(),
                                       [](const model::Source& s) { return s.rate >= 0; });
    const auto sinks = static_cast<long long>(o.sources.size()) - sources;
    for (const auto& [count, one, many] :
         {std::tuple{static_cast<long long>(groynes), "groyne", "groynes"},
          std::tuple{jetties, "jetty", "jetties"},
          std::tuple{static_cast<long long>(sources), "source", "sources"},
          std::tuple{sinks, "sink", "sinks"}}) {
        if (count > 0) {
            line += ", " + plural(count, one, many);
        }
    }
    std::int64_t largest = 0;
    double stability = 0;
    for (const output::SchemeRun& run : description.runs) {
        largest = std::max(largest, run.facts.largestSubSteps);
        stability = std::max(stability, run.facts.stabilityNumber);
    }
    // Both maxima start at 0, so without runs the clause is dropped instead of claiming 0
    // sub-steps. The stability number is rounded to two decimals: 0.598 becomes 60 / 100, shown as
    // 0.6.
    if (!description.runs.empty()) {
        line += "; up to " + plural(largest, "sub-step", "sub-steps") + " a step (r \u2264 " +
                lido::text::jsonNumber(std::round(stability * 100) / 100) + ")";
    }
    return line;
}

}  // namespace lido::plot
