// The scheme's description, <base>_scheme.json: the scheme read from it, the folder's scripts
// against the runs it describes and against the dry run's, and the scheme named in the report.
#include <algorithm>
#include <cstring>

#include "findings.h"
#include "runtime/text.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;
using words::quoted;

// The options alone, as the description writes them, to tell whether two schemes are the same.
std::string optionsText(const model::SchemeOptions& options) {
    // The base name, point count and runs are set to fixed empty values, so two texts can differ
    // only by the options. descriptionFinding() compares them as strings.
    return output::schemeJson({.scheme = options, .base = "", .pointCount = 0, .runs = {}});
}

// Gives, for example, the quoted script name followed by "(year 2, file 3)". The result is never
// empty, which lets callers use an empty string for "none found yet".
std::string runName(const output::SchemeRun& run) {
    return quoted(words::shown(run.script)) + " (year " + std::to_string(run.year) + ", file " +
           std::to_string(run.file) + ")";
}

// The description against the folder's scripts: how many are missing and how many differ, and
// the first of either.
struct Against {
    // Scripts that are not in the folder as a readable file.
    std::size_t missing = 0;
    // Scripts that can be read but whose size or hash is not the one described.
    std::size_t differ = 0;
    // The first run, in the description's order, that falls under either count; empty when all of
    // them match.
    std::string first;
};
// Needs a description that was read, with present and matches holding one entry for each run in
// the same order, as describedScripts() fills them.
Against againstFolder(const DescriptionSeen& seen) {
    Against against;
    const auto& runs = seen.description->runs;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (!seen.matches[k]) {
            // The conditional picks which of the two counters is incremented, so a run that does
            // not match is counted exactly once.
            ++(seen.present[k] ? against.differ : against.missing);
            if (against.first.empty()) {
                against.first = runName(runs[k]);
            }
        }
    }
    return against;
}

// Meant for at least one mismatch, as there would be no first run to name otherwise. A count of
// zero is left out: 2 missing and 0 differing gives only "2 missing".
std::string againstText(const Against& against) {
    std::vector<std::string> parts;
    if (against.missing > 0) {
        parts.push_back(std::to_string(against.missing) + " missing");
    }
    if (against.differ > 0) {
        parts.push_back(std::to_string(against.differ) + " not the bytes it describes");
    }
    return words::listed(parts) + " (the first " + against.first + ")";
}

// Every finding made from a description starts here, so they share one kind and name the
// description as their source; only the severity tells a warning from a note.
Finding described(Severity severity, const DescriptionSeen& seen) {
    return Finding{.severity = severity, .kind = "scheme-description", .source = seen.name};
}

// The scheme was read from the description: does it describe the folder's scripts, and does
// the dry run on its scheme write them again?
Finding givenFinding(const DescriptionSeen& seen, const Report& report, CheckedFolder& folder) {
    // The tests go from the broadest mismatch to the narrowest: the base name, then the folder's
    // scripts, then the dry run's. The first that fails returns, so one finding comes out, and
    // each later test can rely on the earlier ones.
    const output::SchemeDescription& d = *seen.description;
    const std::string runs = text::plural(static_cast<long long>(d.runs.size()), "run", "runs");
    // The base name is compared only when the answers were complete enough for report.answered;
    // otherwise the scripts are compared straight away.
    if (report.answered && d.base != report.baseName) {
        Finding finding = described(Severity::Warning, seen);
        finding.message = "The description is of a session of base name " +
                          quoted(words::shown(d.base)) + ", not " +
                          quoted(words::shown(report.baseName)) +
                          " as the answers give: the check ran its scheme on this session anyway.";
        finding.remedy = "Give the description this session's lido-run left, " +
                         quoted(words::shown(output::schemeFileName(report.baseName))) +
                         ", or the answers of the session it describes.";
        return finding;
    }
    const Against against = againstFolder(seen);
    if (against.missing + against.differ > 0) {
        Finding finding = described(Severity::Warning, seen);
        finding.message =
            "The description does not describe the folder's scripts: of the scripts "
            "of its " +
            runs + ", " + againstText(against) +
            ", so another session wrote them since (lido, or lido-run with other "
            "options or inputs), or they changed; the check ran its scheme anyway.";
        finding.remedy =
            "None needed if the session is to be run again on this scheme; to check "
            "the session that wrote the scripts, give its own scheme.";
        // The counts from the message again, as numbers under names of their own.
        finding.data = {{"missing", static_cast<std::int64_t>(against.missing)},
                        {"differ", static_cast<std::int64_t>(against.differ)}};
        return finding;
    }
    // At this point the folder holds every described script unchanged, so any difference found
    // below comes from what the session would write now.
    std::size_t rewritten = 0;
    std::string first;
    for (const output::SchemeRun& run : d.runs) {
        const std::string* bytes = folder.written(run.script);
        // A script the dry run did not write gives a null pointer and counts as rewritten. The
        // size is compared first, so the hash is worked out only when the sizes agree.
        if (bytes == nullptr || bytes->size() != run.scriptSize ||
            output::scriptHash(*bytes) != run.scriptHash) {
            ++rewritten;
            first = first.empty() ? runName(run) : first;
        }
    }
    // The run counts are compared too, because the loop looks only at described runs: with 3
    // described and unchanged but 4 in the dry run, rewritten is 0 and only this test sees the
    // fourth.
    if (rewritten > 0 || d.runs.size() != report.runs.size()) {
        Finding finding = described(Severity::Warning, seen);
        finding.message =
            "The folder's scripts are the " + runs +
            " the description describes, but on its scheme this session now " +
            (rewritten > 0 ? "writes other bytes for " + std::to_string(rewritten) +
                                 " of them (the "
                                 "first " +
                                 first + ")"
                           : "runs " + text::plural(static_cast<long long>(report.runs.size()),
                                                    "run", "runs")) +
            ": the inputs or the answers changed since lido-run wrote them.";
        finding.remedy =
            "None needed if the inputs were changed on purpose; otherwise restore "
            "them, or take the scripts as those of the inputs they were made from.";
        // This is 0 when only the number of runs differs; the message then gives the dry run's
        // count.
        finding.data = {{"rewritten", static_cast<std::int64_t>(rewritten)}};
        return finding;
    }
    // Reached only when the folder and the dry run both agree with the description for every run.
    Finding finding = described(Severity::Note, seen);
    finding.message = "The description describes the folder's scripts (its " + runs +
                      ", their sizes and hashes), and the dry run on its scheme writes them again "
                      "byte for byte.";
    finding.remedy = "None needed.";
    return finding;
}

}  // namespace

// Takes the description handed over, or reads the one called name in the folder, then compares its
// scripts with the files there. A description that cannot be read is no exception for the caller:
// it comes back with problem set and no description.
DescriptionSeen describedScripts(CheckedFolder& folder, const std::string& name,
                                 const std::optional<output::SchemeDescription>& given) {
    DescriptionSeen seen;
    seen.name = name;
    // Recorded separately because seen.description is filled in both cases, and
    // descriptionFinding() words its findings by where it came from.
    seen.given = given.has_value();
    seen.description = given;
    io::Folder& files = folder.sessionFolder();
    if (!given) {
        const io::WholeFile file = io::readWhole(files, name);
        try {
            // A failed read is thrown as the same type as a malformed description, so one handler
            // turns both into the problem text.
            if (file.error != 0) {
                throw output::SchemeFileError(std::strerror(file.error));
            }
            seen.description = output::readSchemeJson(file.bytes);
        } catch (const output::SchemeFileError& error) {
            seen.problem = error.what();
            return seen;
        } catch (const model::OptionError& error) {
            seen.problem = error.what();
            return seen;
        }
    }
    // Both vectors get an entry for every run, even one without a script, so that their indexes
    // stay in step with the runs.
    for (const output::SchemeRun& run : seen.description->runs) {
        // The kind is asked first, so an empty name or something other than a file, such as a
        // folder, is not opened and counts as missing.
        const bool file = !run.script.empty() && folder.kind(run.script) == EntryKind::File;
        const io::WholeFile script = file ? io::readWhole(files, run.script) : io::WholeFile{};
        // A file that exists but cannot be read counts as missing, not as differing, since its
        // bytes could not be compared.
        seen.present.push_back(file && script.error == 0);
        seen.matches.push_back(file && script.error == 0 && script.bytes.size() == run.scriptSize &&
                               output::scriptHash(script.bytes) == run.scriptHash);
    }
    return seen;
}

std::optional<Finding> descriptionFinding(const DescriptionSeen& seen, const Report& report,
                                          CheckedFolder& folder) {
    // Only a description found in the folder can be absent here, since a given one arrives already
    // read. Nothing was run on it, so this is a note.
    if (!seen.description) {
        Finding finding = described(Severity::Note, seen);
        finding.message =
            "The folder holds " + quoted(words::shown(seen.name)) +
            ", which cannot be read as a scheme's description: " + words::shown(seen.problem) + ".";
        finding.remedy =
            "None needed: the check ran the scheme given; remove the file if it "
            "is left from an earlier session.";
        return finding;
    }
    if (seen.given) {
        return givenFinding(seen, report, folder);
    }
    const output::SchemeDescription& d = *seen.description;
    const Against against = againstFolder(seen);
    // True when no run is missing or differs, which includes a description that lists no runs.
    const bool current = against.missing + against.differ == 0;
    const std::string scripts =
        current ? "the folder's scripts (its " +
                      text::plural(static_cast<long long>(d.runs.size()), "run", "runs") + ")"
                : "scripts that are no longer in the folder (" + againstText(against) + ")";
    const std::string kind = model::schemeName(d.scheme.kind);
    // A warning only while the described scripts are still in the folder, because lido would then
    // replace them and leave a description that no longer fits. If they are gone or changed
    // already, a note is enough.
    if (report.scheme.options.kind == model::SchemeKind::Classic) {
        Finding finding = described(current ? Severity::Warning : Severity::Note, seen);
        finding.message =
            "The folder holds " + quoted(words::shown(seen.name)) + ", which describes " + scripts +
            " as those of a session on the " + kind +
            " scheme; this check ran the classic scheme, as lido runs it: lido would write the "
            "classic scheme's scripts and leave the description behind, describing scripts that "
            "are gone.";
        finding.remedy = "To check the " + kind + " session, give --scheme-file " +
                         words::shown(seen.name) + " (or its options, as lido-run takes them).";
        return finding;
    }
    // From here the dry run is on a scheme other than classic, for which lido-run writes its own
    // description over this one; whether the options agree changes the wording, not the severity.
    const bool same = optionsText(d.scheme) == optionsText(report.scheme.options);
    Finding finding = described(Severity::Note, seen);
    finding.message = "lido-run will replace " + quoted(words::shown(seen.name)) +
                      ", which describes " + scripts + (same ? ", on the same" : ", on other") +
                      " options, with this session's description.";
    finding.remedy = "None needed.";
    return finding;
}

std::string schemeText(const Report& report) {
    const SchemeChoice& scheme = report.scheme;
    if (scheme.options.kind == model::SchemeKind::Classic) {
        return "Scheme: classic, lido's own numerics, as lido (and lido-run --scheme classic) "
               "runs them.\n";
    }
    const model::FaceCentredOptions& o = scheme.options.faceCentred;
    std::vector<std::string> parts;
    // Both ends must be set for the stretch to be named: 5 and 120 give "stretch 5 to 120", while
    // a 0 in either gives the default stretch.
    parts.push_back(o.first != 0 && o.last != 0
                        ? "stretch " + std::to_string(o.first) + " to " + std::to_string(o.last)
                        : std::string("the default stretch"));
    auto end = [](const model::EndCondition& e) {
        return e.kind == model::EndKind::Rate ? "at rate " + number(e.rate)
                                              : std::string(model::endName(e.kind));
    };
    // Equal kinds are told once, except rates: each end has its own number, so two ends at a rate
    // are written separately even if the numbers agree.
    parts.push_back(o.low.kind == o.high.kind && o.low.kind != model::EndKind::Rate
                        ? "both ends " + end(o.low)
                        : "low end " + end(o.low) + ", high end " + end(o.high));
    parts.push_back("the " + std::string(model::lawName(o.law.kind)) + " law (" +
                    (o.law.kind == model::LawKind::Cerc ? "K " : "coefficient ") +
                    number(o.law.coefficient) + ")");
    // Zero is written as "no structures" or "no sources", so the line tells that there are none.
    auto count = [](std::size_t n, const char* one, const char* many) {
        return n == 0 ? "no " + std::string(many)
                      : text::plural(static_cast<long long>(n), one, many);
    };
    parts.push_back(count(o.structures.size(), "structure", "structures"));
    parts.push_back(count(o.sources.size(), "source", "sources"));
    // An empty descriptionName means the scheme came from options and not from a description file.
    return "Scheme: face-centred, as lido-run runs it, with " +
           (scheme.descriptionName.empty()
                ? std::string("the options given")
                : "the options of " + quoted(words::shown(scheme.descriptionName))) +
           ": " + words::listed(parts) + ".\n";
}

// Exceptions from reading the bytes pass through to the caller, which knows how the file was
// named. The scheme is copied into the options before the description is moved; the other order
// would copy from a moved-from object.
SchemeChoice schemeFromDescription(std::string_view bytes, const std::string& name) {
    output::SchemeDescription description = output::readSchemeJson(bytes);
    SchemeChoice choice{.options = description.scheme, .descriptionName = name};
    choice.description = std::move(description);
    return choice;
}

}  // namespace lido::check
