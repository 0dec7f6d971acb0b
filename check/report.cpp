// The readable form of a check's report: what lido will do, a summary by kind, then the
// findings, those of the runs given once for all the runs they occur in, or run by run.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "check/check.h"
#include "findings.h"
#include "runtime/text.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;
using words::quoted;

// The limit counts ranges, not runs: 999 consecutive runs use up one place, while seven isolated
// runs already overflow it.
constexpr std::size_t kShownRanges = 6;  // ranges of runs a list names before it counts

// Year and file both 0 mark a finding of the session as a whole; one of them non-zero is enough to
// tie it to a run. The summary and both forms of the findings split on this same test, so they
// agree on what comes before the first run.
bool inRun(const Finding& finding) {
    return finding.year != 0 || finding.file != 0;
}

// "costa.inp:12:3, year 1, file 2, step 4, point 20 (x = 190)".
std::string placeOf(const Finding& finding) {
    std::vector<std::string> parts;
    // The line is given only after a source and the column only after a line, so a column without
    // a line is dropped rather than misread as a line.
    if (!finding.source.empty()) {
        std::string part = words::shown(finding.source);
        if (finding.line > 0) {
            part += ":" + std::to_string(finding.line);
            if (finding.column > 0) {
                part += ":" + std::to_string(finding.column);
            }
        }
        parts.push_back(part);
    }
    if (inRun(finding)) {
        parts.push_back("year " + std::to_string(finding.year) + ", file " +
                        std::to_string(finding.file));
    }
    if (finding.step > 0) {
        parts.push_back("step " + std::to_string(finding.step));
    }
    // The distance hangs on the point: a finding with a distance but no point shows neither.
    if (finding.point != 0) {
        parts.push_back("point " + std::to_string(finding.point) +
                        (finding.distance ? " (x = " + number(*finding.distance) + ")" : ""));
    }
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += (k == 0 ? "" : ", ") + parts[k];
    }
    // With no source, run, step or point set there is nothing to list, and the fallback keeps the
    // heading line of a finding from ending in a blank.
    return out.empty() ? "the session" : out;
}

// A report's lines without their CR LF, indented.
std::string indentedLines(const std::string& bytes, const std::string& indent) {
    std::string out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A last line without a newline ends at the end of the text; start then becomes one past
        // the size, which ends the loop. Blank lines are left out, so "a\r\n\r\nb" gives two
        // indented lines, a and b.
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            end = bytes.size();
        }
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            out += indent + words::shown(line) + "\n";
        }
        start = end + 1;
    }
    return out;
}

// Each block opens with a blank line and closes with its own newline, so blocks can be appended
// one after another. The extra text goes in after that newline, and so has to bring its own indent
// and final newline.
std::string block(const Finding& finding, const std::string& extra = "") {
    return "\n" + std::string(severityName(finding.severity)) + " [" + finding.kind + "] " +
           placeOf(finding) + (finding.accepted ? " (accepted)" : "") + "\n  " +
           words::shown(finding.message) + "\n  What to do: " + words::shown(finding.remedy) +
           "\n" + extra;
}

// Runs as ranges in the session's order: "year 1, file 1 to year 3, file 4", or "years 1 to
// 999" with one file a year.
std::string runList(std::vector<std::pair<std::int32_t, std::int32_t>> runs, std::int32_t files) {
    // Pairs sort by year and then by file, which is the session's order. Dropping repeats matters
    // for the ranges below: a run given twice would have a step of 0 between its copies, not 1,
    // and would break a range in two.
    std::sort(runs.begin(), runs.end());
    runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
    // Numbers the runs through the whole session, so that the last file of a year and the first of
    // the next are neighbours. With 4 files a year, year 1, file 4 is 3 short of 7 and year 2,
    // file 1 is (2 - 1) * 4 + 1 = 5, right after 4. The product is taken in 64 bits, and the
    // factor is at least 1.
    auto index = [&](const std::pair<std::int32_t, std::int32_t>& run) {
        return static_cast<std::int64_t>(run.first - 1) * std::max(files, 1) + run.second;
    };
    // With one file a year the bare number is enough, since the word "year" or "years" is put once
    // before the whole list at the end.
    auto name = [&](const std::pair<std::int32_t, std::int32_t>& run) {
        return files == 1
                   ? std::to_string(run.first)
                   : "year " + std::to_string(run.first) + ", file " + std::to_string(run.second);
    };
    std::vector<std::string> parts;
    std::size_t counted = 0;
    for (std::size_t k = 0; k < runs.size();) {
        std::size_t end = k;
        // Stretches the range while the next run follows directly. With one file a year, runs 1,
        // 2, 3 and 5 give "1 to 3" and then "5".
        while (end + 1 < runs.size() && index(runs[end + 1]) == index(runs[end]) + 1) {
            ++end;
        }
        if (parts.size() < kShownRanges) {
            parts.push_back(end == k ? name(runs[k]) : name(runs[k]) + " to " + name(runs[end]));
        } else {
            // Past the limit, the runs of each further range are added up, not the ranges, so the
            // closing part speaks of runs: a seventh range of three runs and an eighth of one give
            // 4 more.
            counted += end - k + 1;
        }
        k = end + 1;
    }
    if (counted > 0) {
        parts.push_back(text::plural(static_cast<long long>(counted), "more run", "more runs"));
    }
    // Taken from the runs and not from the parts, because a single part such as "1 to 999" still
    // needs the plural.
    const bool plural = runs.size() > 1;
    return (files == 1 ? (plural ? "years " : "year ") : "") + words::listed(parts);
}

// The first acceptance that lists the kind gives the reason, even if a later one lists it too. A
// kind in none of them gives an empty text.
std::string reasonOf(const Report& report, const std::string& kind) {
    for (const Acceptance& acceptance : report.accepted) {
        if (std::find(acceptance.kinds.begin(), acceptance.kinds.end(), kind) !=
            acceptance.kinds.end()) {
            return acceptance.reason;
        }
    }
    return {};
}

std::string headLines(const Report& report) {
    std::string out = "lido-check: ";
    if (report.answered) {
        // A count of years or files that is not above 0 gives 0 runs instead of a negative
        // product, and the multiplication is done in 64 bits.
        const long long runs = report.years > 0 && report.files > 0
                                   ? static_cast<long long>(report.years) * report.files
                                   : 0;
        out += "base name " + quoted(words::shown(report.baseName)) + ", " +
               text::plural(report.years, "year", "years") + " of " +
               text::plural(report.files, "file", "files") + " (" +
               text::plural(runs, "run", "runs") + "), in folder " +
               quoted(words::shown(report.folder)) + "\n";
    } else {
        out += "the answers do not get through lido's three questions, in folder " +
               quoted(words::shown(report.folder)) + "\n";
    }
    out += schemeText(report);
    const bool faceCentred = report.scheme.options.kind == model::SchemeKind::FaceCentred;
    const std::string program = faceCentred ? "lido-run" : "lido";
    // lido-run leaves the scheme's description beside the scripts once it has written one.
    const std::string described =
        faceCentred && report.runsDone > 0
            ? " and " + quoted(words::shown(output::schemeFileName(report.baseName)))
            : std::string();
    // This case has to come first: when the check stopped early, the exit status is not looked at,
    // so no ending is claimed for the program. The usage status is then tested before the general
    // failure below, which would otherwise take it in and speak of exit status 1.
    if (!report.foreseen) {
        out += "Foreseen: the check had to stop after " +
               text::plural(report.runsDone, "script", "scripts") + ", where " + program +
               " would read or write what another program does (see the error).\n";
    } else if (report.lidoStatus == kExitUsage) {
        out +=
            "Foreseen: lido-run refuses the scheme's options once it has read costa.inp, with "
            "exit status 64 and the line below, and writes nothing:\n" +
            indentedLines(report.lidoErr, "    ");
    } else if (report.lidoStatus == 0) {
        out += "Foreseen: " + program + " ends normally, with exit status 0, after writing " +
               text::plural(report.runsDone, "script", "scripts") + described + ".\n";
    } else {
        // With no script completed the text says so and leaves out the scheme's description, which
        // is named only once at least one run is done.
        out += "Foreseen: " + program + " ends with exit status 1 " +
               (report.runsDone == 0
                    ? std::string("before it completes any script")
                    : "after writing " + text::plural(report.runsDone, "script", "scripts") +
                          described) +
               ", reporting:\n" + indentedLines(report.lidoErr, "    ");
    }
    out += "Found: " + text::plural(report.count(Severity::Error), "error", "errors") + ", " +
           text::plural(report.count(Severity::Warning), "warning", "warnings") + ", " +
           text::plural(report.count(Severity::Note), "note", "notes");
    if (const int accepted = report.countAccepted(); accepted > 0) {
        out += " (" + std::to_string(accepted) + " of them of kinds accepted)";
    }
    return out + ".\n";
}

// The findings of one kind.
struct KindSeen {
    std::string kind;
    std::map<Severity, int> counts{};
    bool before = false;  // any before the first run
    std::vector<std::pair<std::int32_t, std::int32_t>> runs{};
    // Points into the report's findings, so it holds only while the report lives unchanged. It
    // stays null when no finding of the kind has a measure.
    const Finding* worst = nullptr;
    // Starts true and is combined with each finding's own flag, so a single finding that is not
    // accepted makes the whole kind not accepted.
    bool accepted = true;
};

std::string summaryLine(const Report& report, const KindSeen& seen) {
    std::vector<std::string> counts;
    // The severities are named in this fixed order, whatever the order of the map, and one that
    // never occurred has no entry and is passed over.
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Note}) {
        if (const auto count = seen.counts.find(severity); count != seen.counts.end()) {
            const std::string name = severityName(severity);
            counts.push_back(text::plural(count->second, name, name + "s"));
        }
    }
    std::vector<std::string> where;
    if (seen.before) {
        where.emplace_back("before the first run");
    }
    if (!seen.runs.empty()) {
        where.push_back("in " +
                        text::plural(static_cast<long long>(seen.runs.size()), "run", "runs") +
                        " (" + runList(seen.runs, report.files) + ")");
    }
    std::string line = "  " + seen.kind + ": " + words::listed(counts) + " " + words::listed(where);
    // Only a finding with a measure is ever stored as the worst, so reading its measure here needs
    // no further test. A kind without an entry in the table of kinds falls back to the plain word
    // "measure".
    if (seen.worst != nullptr) {
        const KindInfo* info = kindInfo(seen.kind);
        const Finding& worst = *seen.worst;
        line += "; largest " + std::string(info != nullptr ? info->measure : "measure") + " " +
                number(*worst.measure, 4) + ", at " + placeOf(worst);
    }
    if (seen.accepted) {
        line += "; accepted: " + words::shown(reasonOf(report, seen.kind));
    }
    return line + "\n";
}

std::string summaryText(const Report& report) {
    std::vector<KindSeen> kinds;
    for (const Finding& finding : report.findings) {
        // A linear search through a vector, rather than a map, keeps the kinds in the order they
        // first appear, which the stable sort below relies on.
        auto seen = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const KindSeen& k) { return k.kind == finding.kind; });
        if (seen == kinds.end()) {
            kinds.push_back({.kind = finding.kind});
            // Adding an entry can move the vector's storage and leave the old iterator dangling,
            // so it is taken anew from the end.
            seen = kinds.end() - 1;
        }
        ++seen->counts[finding.severity];
        if (inRun(finding)) {
            seen->runs.emplace_back(finding.year, finding.file);
        } else {
            seen->before = true;
        }
        // The comparison is strict, so of several equal measures the first found stays.
        if (finding.measure &&
            (seen->worst == nullptr || *finding.measure > *seen->worst->measure)) {
            seen->worst = &finding;
        }
        seen->accepted = seen->accepted && finding.accepted;
    }
    if (kinds.empty()) {
        return "";
    }
    // Errors first, then warnings, then notes; in each, in the order they first appear.
    std::stable_sort(kinds.begin(), kinds.end(), [](const KindSeen& a, const KindSeen& b) {
        // The last key of the map is the highest severity the kind has; no map is empty here, as
        // each entry was made for a finding. A kind with one error and five notes therefore stands
        // among the errors.
        return a.counts.rbegin()->first > b.counts.rbegin()->first;
    });
    std::string out = "\nSummary by kind:\n";
    for (const KindSeen& seen : kinds) {
        out += summaryLine(report, seen);
    }
    return out;
}

// The heading starts with a newline and "== ", four characters that the overview of the runs cuts
// off to reuse the rest as a plain line. Changing that start means changing the cut as well.
std::string runHeading(const ForeseenRun& run) {
    std::string out = "\n== Year " + std::to_string(run.year) + ", file " +
                      std::to_string(run.file) +
                      (run.waveFile.empty() ? std::string(": reads a file whose name lido asks for")
                                            : ": reads " + quoted(words::shown(run.waveFile)));
    if (!run.script.empty()) {
        out += ", writes " + quoted(words::shown(run.script));
    }
    if (run.steps > 0) {
        out += "; " + text::plural(run.steps, "step", "steps") + " of dt " + number(run.dt) +
               ", model time " + number(run.modelTime);
    }
    return out + (run.finished ? "\n" : "; does not finish\n");
}

// The findings run by run, each run under its heading.
std::string eachRunText(const Report& report) {
    std::string out;
    bool sessionHeading = false;
    std::size_t nextRun = 0;
    for (const Finding& finding : report.findings) {
        if (!inRun(finding)) {
            if (!sessionHeading) {
                out += "\n== Before the first run\n";
                sessionHeading = true;
            }
        } else {
            // Each run is one year and file; its heading comes before its first finding, after
            // the headings of the runs before it.
            std::size_t run = nextRun;
            // The search starts at the first run without a heading. For runs A, B and C and two
            // findings in B, the first finding prints the headings of A and B; the second searches
            // from C, reaches the end, prints no heading and so falls under B.
            while (run < report.runs.size() && (report.runs[run].year != finding.year ||
                                                report.runs[run].file != finding.file)) {
                ++run;
            }
            for (; run < report.runs.size() && nextRun <= run; ++nextRun) {
                out += runHeading(report.runs[nextRun]);
            }
        }
        out += block(finding);
    }
    // Runs after the last finding still get their headings, so every run of the report appears,
    // with or without findings.
    for (; nextRun < report.runs.size(); ++nextRun) {
        out += runHeading(report.runs[nextRun]);
    }
    return out;
}

// The runs in a few lines: those alike in steps, dt and model time together; a run that does not
// finish on its own.
std::string runsOverview(const Report& report) {
    using Shape = std::tuple<std::int64_t, double, double>;
    std::vector<std::pair<Shape, std::vector<std::pair<std::int32_t, std::int32_t>>>> shapes;
    std::string unfinished;
    for (const ForeseenRun& run : report.runs) {
        if (!run.finished) {
            unfinished += "  " + runHeading(run).substr(4);
            continue;
        }
        // The step, dt and model time are compared exactly, without a tolerance: runs whose dt
        // differs in the last bit stand on separate lines.
        const Shape shape{run.steps, run.dt, run.modelTime};
        auto found = std::find_if(shapes.begin(), shapes.end(),
                                  [&](const auto& entry) { return entry.first == shape; });
        if (found == shapes.end()) {
            shapes.push_back({shape, {}});
            found = shapes.end() - 1;
        }
        found->second.emplace_back(run.year, run.file);
    }
    std::string out = "\n== The runs\n";
    for (const auto& [shape, runs] : shapes) {
        const auto& [steps, dt, time] = shape;
        out += "  " + text::plural(static_cast<long long>(runs.size()), "run", "runs") + " (" +
               runList(runs, report.files) + "): " + text::plural(steps, "step", "steps") +
               " of dt " + number(dt) + ", model time " + number(time) +
               (runs.size() > 1 ? " each" : "") + "\n";
    }
    return out + unfinished;
}

// The runs' findings, each kind given once for all the runs it occurs in: those with a measure
// by their worst, the others by their message.
std::string groupedText(const Report& report) {
    struct Group {
        std::vector<const Finding*> members;
        const Finding* shown = nullptr;
    };
    std::vector<Group> groups;
    // Maps each key to a position in the vector of groups; a pointer to a group would not survive
    // the vector's growth.
    std::map<std::tuple<std::string, Severity, std::string>, std::size_t> index;
    std::string before;
    for (const Finding& finding : report.findings) {
        if (!inRun(finding)) {
            before += block(finding);
            continue;
        }
        // A finding with a measure leaves its message out of the key, so that texts differing only
        // in their numbers still fall together. Without a measure, the message must be identical.
        const auto key = std::make_tuple(finding.kind, finding.severity,
                                         finding.measure ? std::string() : finding.message);
        // The current size is the position a new group will take. If the key exists already, the
        // stored position stands and nothing is added.
        const auto [at, added] = index.try_emplace(key, groups.size());
        if (added) {
            groups.emplace_back();
        }
        Group& group = groups[at->second];
        group.members.push_back(&finding);
        // The first member is shown until one with a larger measure comes. In a group formed by
        // message the texts are the same, so the first can stand for them.
        if (group.shown == nullptr ||
            (finding.measure && *finding.measure > *group.shown->measure)) {
            group.shown = &finding;
        }
    }
    std::string out = before.empty() ? std::string() : "\n== Before the first run\n" + before;
    if (!report.runs.empty()) {
        out += runsOverview(report);
    }
    for (const Group& group : groups) {
        std::string extra;
        // A lone finding already names its run in its heading line, so the list of runs is added
        // only from two members on.
        if (group.members.size() > 1) {
            std::vector<std::pair<std::int32_t, std::int32_t>> runs;
            for (const Finding* member : group.members) {
                runs.emplace_back(member->year, member->file);
            }
            extra = "  In " + text::plural(static_cast<long long>(runs.size()), "run", "runs") +
                    ": " + runList(runs, report.files) +
                    (group.shown->measure ? "; the one shown is the largest" : "") + ".\n";
        }
        out += block(*group.shown, extra);
    }
    return out;
}

}  // namespace

// Both forms share the head and the summary; the flag only changes how the findings themselves are
// laid out.
std::string textReport(const Report& report, bool eachRun) {
    return headLines(report) + summaryText(report) +
           (eachRun ? eachRunText(report) : groupedText(report));
}

}  // namespace lido::check
