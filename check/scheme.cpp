// The findings of the face-centred scheme: its stretch and end conditions, the points that never
// move, the stretch's points without rows, the sub-steps and the volume budget of its runs, the
// structures that pass all the drift, the sources outside the session's time, the odd-even mode
// it damps, the options lido-run refuses, and the scheme's description against the folder's
// scripts.
#include <algorithm>
#include <cmath>
#include <limits>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;

// A step cut into more sub-steps than this makes dt's unit suspect: it is 500 times the dt whose
// steps need no cutting.
constexpr std::int64_t kManySubSteps = 1000;
// A structure that passes at least this share of the drift from the start hardly acts.
constexpr double kAllDrift = 0.99;
// A budget whose residual passes this share of the volumes that moved does not close.
constexpr double kRoundOff = 1e-9;

std::string pointAt(std::int32_t point, double dx) {
    return "point " + std::to_string(point) + " (x = " + number(distanceOf(point, dx)) + ")";
}

// "closed: no sand crosses it", ...
std::string endText(const model::EndCondition& end) {
    // The cases carry no default, and a closed end leaves the switch to reach the common return
    // below, which also gives the function a value on every path.
    switch (end.kind) {
        case model::EndKind::Open:
            return "open: it carries its inner neighbour's rate, so the drift passes freely";
        case model::EndKind::Rate:
            // The sign of the rate decides the wording, and a drained end is shown with its sign
            // turned: a rate of -5 reads as taking 5 out. A rate of 0 counts as fed.
            return end.rate >= 0
                       ? "fed: it brings " + number(end.rate) + " per unit time into the stretch"
                       : "drained: it takes " + number(-end.rate) +
                             " per unit time out of the stretch, never more than lies "
                             "above the limit line";
        case model::EndKind::Closed:
            break;
    }
    return "closed: no sand crosses it";
}

// The short form, for the finding's data: here a rate keeps its sign, so -5 reads "rate -5",
// unlike in the sentence made for the message.
std::string endName(const model::EndCondition& end) {
    return end.kind == model::EndKind::Rate ? "rate " + number(end.rate)
                                            : std::string(model::endName(end.kind));
}

// The points first..last of a run's place.
Finding runFinding(const RunWatch& watch, Severity severity, const char* kind) {
    // Sets only what the findings of a run have in common. The caller adds point, step, measure,
    // message, remedy and data as the kind needs them.
    return Finding{.severity = severity,
                   .kind = kind,
                   .year = watch.place.year,
                   .file = watch.place.file,
                   .source = watch.waveFile};
}

// Compares the stretch with the rows of the run's wave file and gives nothing when each point has
// its row. The points left over are split by the depth the wave table holds for them, as an
// earlier value lets the run go on while a depth of 0 does not.
std::optional<Finding> pointsWithoutRowsFinding(const model::SessionRecords& model,
                                                model::Stretch stretch, const RunWatch& watch) {
    const model::WaveClimate& climate = model.climate;
    const std::int64_t firstRow = climate.firstRow;
    // The last row is inclusive: a first row of 3 and 10 rows end at 12. With no rows at all it
    // falls one below the first, and every point of the stretch counts as missing.
    const std::int64_t lastRow = firstRow + climate.rowCount - 1;
    std::vector<std::int64_t> missing;
    std::size_t zeros = 0;
    for (std::int32_t j = stretch.first; j <= stretch.last; ++j) {
        if (j < firstRow || j > lastRow) {
            missing.push_back(j);
            // An exact 0 in the table is taken as a point without a usable depth. The depths are
            // indexed by the point's number itself, with no shift by one.
            zeros += climate.activeDepth[static_cast<std::size_t>(j)] == 0.0F ? 1 : 0;
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    // Each missing point is either of depth 0 or stale, so the two counts add up to all of them,
    // and at least one of the two parts below is present.
    const std::size_t stale = missing.size() - zeros;
    std::vector<std::string> takes;
    if (stale > 0) {
        takes.push_back(std::to_string(stale) + " of them the values an earlier file gave");
    }
    if (zeros > 0) {
        takes.push_back(std::to_string(zeros) + " of them" +
                        " a depth of 0, which makes the run fail (M6103)");
    }
    Finding finding = runFinding(watch, Severity::Warning, "points-without-rows");
    // The finding has room for one point and takes the first missing one; the message and the data
    // carry the others.
    finding.point = static_cast<std::int32_t>(missing.front());
    finding.distance = distanceOf(missing.front(), static_cast<double>(climate.dx));
    finding.message = std::to_string(missing.size()) + " of the stretch's " +
                      pointsWord(missing.size()) + " (" + words::ranges(missing) +
                      ") have no row in this file, whose rows are " + std::to_string(firstRow) +
                      " to " + std::to_string(lastRow) +
                      ": they take the values the wave table holds, " + words::listed(takes) + ".";
    // The narrower stretch suggested is the overlap of stretch and rows. A stretch of 2 to 99 with
    // rows 1 to 90 gives --stretch 2,90.
    finding.remedy = "Give the file a row for every point of the stretch (rows " +
                     std::to_string(stretch.first) + " to " + std::to_string(stretch.last) +
                     "), or narrow the stretch to the rows given (--stretch " +
                     std::to_string(std::max<std::int64_t>(firstRow, stretch.first)) + "," +
                     std::to_string(std::min<std::int64_t>(lastRow, stretch.last)) + ").";
    // The data take a capped list of the points, while the counts beside it are of all the missing
    // ones.
    finding.data = {{"points", capped(missing)},
                    {"stale", static_cast<std::int64_t>(stale)},
                    {"zeroDepth", static_cast<std::int64_t>(zeros)}};
    return finding;
}

// The fraction of the drift a structure passes, F = bypass + permeability (1 - bypass), as the
// session's first step meets it: a bypass given, or 1 - A d^(2/3) / D from the tip's distance d
// seaward of the shoreline on its updrift side (the smaller of the two sides here, whichever way
// the drift runs), D the face's active depth.
double passedAtStart(const model::Structure& s, std::span<const double> shore, double depth,
                     double profileShape) {
    // Stays 0 for a structure with neither a bypass nor a length; such a structure passes only
    // what its permeability lets through.
    double bypass = 0;
    if (s.bypass) {
        // A bypass given outright wins over a length, which is then not looked at.
        bypass = *s.bypass;
    } else if (s.length) {
        const auto k = static_cast<std::size_t>(s.face);
        // The shoreline at face k is the mean of points k - 1 and k, so the face must be at least
        // 1. The length is measured from that mean.
        const double tip = (shore[k - 1] + shore[k]) / 2.0 + *s.length;
        // The smaller distance belongs to the side where the shoreline lies further seaward. With
        // the shoreline at 100 and 110 and a length of 20, the tip is at 125, the distances are 25
        // and 15, and d is 15.
        const double d = std::min(tip - shore[k - 1], tip - shore[k]);
        // The cube root of d squared is d^(2/3): 27 gives 9. A tip at or behind the shoreline on
        // either side has a depth of 0, so the bypass becomes 1 wherever the active depth is above
        // 0.
        const double tipDepth = d > 0 ? profileShape * std::cbrt(d * d) : 0.0;
        // A tip as deep as the active depth, or deeper, lets nothing round it. The test also keeps
        // the division from an active depth of 0, as 0 is not less than 0. With A = 0.1, d = 27
        // and D = 1.8, the bypass is 1 - 0.9 / 1.8 = 0.5.
        bypass = tipDepth < depth ? 1.0 - tipDepth / depth : 0.0;
    }
    // Permeability acts only on the share that does not go round the tip: a bypass of 0.5 and a
    // permeability of 0.2 give 0.5 + 0.2 * 0.5 = 0.6.
    return bypass + s.permeability * (1.0 - bypass);
}

}  // namespace

// Gives up to three findings, in this order: the stretch with its ends, the points outside it, and
// the points of the stretch without rows. The stretch is read from the state of the runs, which
// must exist by then, and not from the options, where it may have been left to the default.
std::vector<Finding> faceCentredStretchFindings(const model::SessionRecords& model,
                                                const model::FaceCentredRuns& runs,
                                                const FileSeen* reads, const RunWatch& watch) {
    std::vector<Finding> found;
    const model::FaceCentredOptions& options = runs.options();
    const model::Stretch stretch = runs.state()->stretch();
    const std::int32_t n = model.coastline.pointCount;
    const double dx = static_cast<double>(model.climate.dx);
    const auto [line, column] = placeOf(reads, 0);
    // An empty stretch, its first point after its last, has no ends to describe and gets no note.
    // The loop further down then finds each point outside it, so the whole coastline is reported
    // as never moving.
    if (stretch.first <= stretch.last) {
        Finding finding = runFinding(watch, Severity::Note, "stretch");
        finding.line = line;
        finding.column = column;
        finding.point = stretch.first;
        finding.distance = distanceOf(stretch.first, dx);
        // In the options a 0 means that no point was given; either end set is enough to call the
        // stretch chosen.
        const bool chosen = options.first != 0 || options.last != 0;
        finding.message = "Points " + std::to_string(stretch.first) + " to " +
                          std::to_string(stretch.last) +
                          " move (x = " + number(distanceOf(stretch.first, dx)) + " to " +
                          number(distanceOf(stretch.last, dx)) + "), " +
                          (chosen ? "the stretch chosen"
                                  : "the face-centred scheme's default: every point but "
                                    "the two ends") +
                          "; the face before point " + std::to_string(stretch.first) + " is " +
                          endText(options.low) + ", and the face after point " +
                          std::to_string(stretch.last) + " is " + endText(options.high) + ".";
        finding.remedy =
            "None needed if the stretch's ends are where the coast is closed, open or fed as "
            "said; --stretch, --low-end and --high-end change them.";
        finding.data = {{"activeFirst", std::int64_t{stretch.first}},
                        {"activeLast", std::int64_t{stretch.last}},
                        {"lowEnd", endName(options.low)},
                        {"highEnd", endName(options.high)}};
        found.push_back(std::move(finding));
    }
    std::vector<std::int64_t> frozen;
    // Points are numbered from 1 to n, both included. With n = 100 and a stretch of 2 to 99, the
    // frozen points are 1 and 100.
    for (std::int32_t j = 1; j <= n; ++j) {
        if (j < stretch.first || j > stretch.last) {
            frozen.push_back(j);
        }
    }
    if (!frozen.empty()) {
        Finding finding = runFinding(watch, Severity::Note, "frozen-points");
        finding.point = static_cast<std::int32_t>(frozen.front());
        finding.distance = distanceOf(frozen.front(), dx);
        finding.message = std::to_string(frozen.size()) + " of the coastline's " +
                          std::to_string(n) + " points never move: " + pointsWord(frozen.size()) +
                          " " + words::ranges(frozen) + " (x = " + distanceRanges(frozen, dx) +
                          "), outside the stretch.";
        finding.remedy =
            "None needed if these points are meant to stay where they are; "
            "--stretch moves others.";
        finding.data = {{"points", capped(frozen)}};
        found.push_back(std::move(finding));
    }
    if (auto finding = pointsWithoutRowsFinding(model, stretch, watch)) {
        found.push_back(std::move(*finding));
    }
    return found;
}

// Judges a finished or failed run by what was watched during its steps: first how far the steps
// had to be cut, then, for a run that did not fail, whether its volumes add up.
std::vector<Finding> faceCentredStepFindings(const RunWatch& watch, const ForeseenRun& run) {
    std::vector<Finding> found;
    const StepWatch& steps = watch.steps;
    // A run that took no step has neither a stability number nor a budget to speak of.
    if (steps.steps == 0) {
        return found;
    }
    // The number before cutting, with the step and point it belongs to, so the finding points to
    // where the cutting was hardest and not to where the run ended.
    const double r = steps.cutR;
    const bool many = steps.largestSubSteps > kManySubSteps;
    Finding stability = runFinding(watch, many ? Severity::Warning : Severity::Note, "stability");
    stability.step = steps.cutStep;
    stability.point = steps.cutPoint;
    stability.distance = distanceOf(steps.cutPoint, run.dx);
    stability.measure = r;
    const std::string rText =
        "a step's stability number before it is cut, r = 2 amplitude(h) dt "
        "/ (D dx^2) with cos 2 alpha taken as 1, ";
    const std::string where =
        "at step " + std::to_string(steps.cutStep) + ", " + pointAt(steps.cutPoint, run.dx);
    // The number grows in proportion to dt, so dt times the limit over r brings it down to the
    // limit: a dt of 3600 with r = 2 and a limit of 0.5 gives 900. An r of 0 would divide by zero
    // and needs no cutting at any dt.
    const std::string unCut =
        r > 0
            ? "a dt of at most " + number(run.dt * model::kStabilityLimit / r) + " needs no cutting"
            : std::string("no dt needs cutting");
    // The wording follows the sub-steps actually taken, not r, so that the message agrees with
    // what the run did.
    if (steps.largestSubSteps <= 1) {
        stability.message = "No step needs cutting: " + rText + "is at most " + number(r, 3) +
                            ", " + where + ", within the 0.5 of an explicit step.";
    } else {
        stability.message =
            "Each step of dt " + number(run.dt) +
            " is cut into as many sub-steps as stability needs: up to " +
            std::to_string(steps.largestSubSteps) + " in one step, " +
            std::to_string(steps.subSteps) + " in the run's " + std::to_string(steps.steps) +
            " steps; " + rText + "reaches " + number(r, 4) + " " + where +
            ", and each sub-step's is at most 0.5" +
            (many ? ": so many sub-steps that dt's unit looks wrong for the transport law" : "") +
            ".";
    }
    stability.remedy =
        many ? "Check dt's unit: the CERC law's rates are per second, so its dt is in seconds, "
               "and the lido law's are per unit of dt, its coefficient calibrated to it; " +
                   unCut + "."
             : "None needed: the scheme keeps every sub-step stable whatever the shoreline turns "
               "to; " +
                   unCut + ".";
    // The verdict has three values: "stable" with at most one sub-step in each step, "sub-stepped"
    // up to and including the limit of 1000, and "too-many-sub-steps" above it, where the finding
    // is a warning too.
    stability.data = {
        {"stabilityNumber", r},
        {"subSteps", steps.subSteps},
        {"largestSubSteps", steps.largestSubSteps},
        {"dt", run.dt},
        {"verdict", many ? std::string("too-many-sub-steps")
                         : std::string(steps.largestSubSteps > 1 ? "sub-stepped" : "stable")}};
    // Left out of the data when r is 0, since there is then no largest dt to give.
    if (r > 0) {
        stability.data.push_back({"safeDt", run.dt * model::kStabilityLimit / r});
    }
    found.push_back(std::move(stability));

    // The budget of a run that failed is not judged.
    if (!steps.failed) {
        const model::Budget& b = steps.budget;
        // The sum of the volumes moved, whatever their direction. The ends and the stored volume
        // can be negative and would cancel each other without the absolute values.
        const double gross =
            std::fabs(b.lowEnd) + std::fabs(b.highEnd) + b.added + b.removed + std::fabs(b.stored);
        const double residual = b.residual();
        // The tolerance grows with the volumes moved but never falls below that for 1 unit:
        // 5,000,000 moved allows a residual of 0.005, and a run where nothing moved allows 1e-9.
        // Without the floor, a still run would have a tolerance of 0.
        const bool closes = std::fabs(residual) <= kRoundOff * std::max(1.0, gross);
        Finding balance =
            runFinding(watch, closes ? Severity::Note : Severity::Warning, "mass-balance");
        // The measure is the size of the residual, so the report can pick the largest of several
        // runs; the message and the data keep its sign.
        balance.measure = std::fabs(residual);
        balance.message = "The run's volume budget: " + number(b.lowEnd, 6) +
                          " brought in through the low end, " + number(b.highEnd, 6) +
                          " through the high end, " + number(b.added, 6) +
                          " added by sources and " + number(b.removed, 6) +
                          " removed by sinks, and the stretch holds " + number(b.stored, 6) +
                          " more (the sum of D dx dy); the residual, " + number(residual, 3) +
                          (closes ? ", is round-off." : ", is more than round-off.");
        balance.remedy = closes ? std::string("None needed.")
                                : std::string(
                                      "The scheme conserves sand to round-off: report "
                                      "this session's folder as a fault.");
        balance.data = {{"lowEnd", b.lowEnd},   {"highEnd", b.highEnd}, {"added", b.added},
                        {"removed", b.removed}, {"stored", b.stored},   {"residual", residual}};
        found.push_back(std::move(balance));
    }
    return found;
}

// Works from the shoreline as the state holds it at the moment of the call, so it has to be called
// before the runs move it if the message's "from the session's first step" is to hold. Gives one
// finding for all the structures that hardly act, or nothing when there is none.
std::optional<Finding> bypassedStructuresFinding(const model::SessionRecords& model,
                                                 const model::FaceCentredRuns& runs,
                                                 const RunWatch& watch) {
    const model::FaceCentredOptions& options = runs.options();
    const std::span<const double> shore = runs.state()->shore();
    const model::WaveClimate& climate = model.climate;
    std::vector<std::int64_t> faces;
    std::vector<std::string> named;
    // Starts at 1, the share of a structure that stops nothing, and falls to the smallest share
    // among the structures reported.
    double least = 1;
    for (const model::Structure& s : options.structures) {
        const auto k = static_cast<std::size_t>(s.face);
        // The active depth at a face is the mean of the points on its two sides, the same two
        // points whose shoreline gives the tip's distance.
        const double depth = (static_cast<double>(climate.activeDepth[k - 1]) +
                              static_cast<double>(climate.activeDepth[k])) /
                             2.0;
        const double passed = passedAtStart(s, shore, depth, options.profileShape);
        // The limit applies to the whole share, so neither part needs to reach it alone: a bypass
        // of 0.95 with a permeability of 0.9 passes 0.95 + 0.9 * 0.05 = 0.995 and is reported.
        if (passed >= kAllDrift) {
            faces.push_back(s.face);
            least = std::min(least, passed);
            named.push_back(std::string(model::structureName(s.kind)) + " at face " +
                            std::to_string(s.face) +
                            (s.where.empty() ? "" : " (" + words::shown(s.where) + ")") +
                            " passes " + number(100.0 * passed, 4) + " %");
        }
    }
    if (faces.empty()) {
        return std::nullopt;
    }
    Finding finding = runFinding(watch, Severity::Warning, "structure-bypassed");
    // Cuts the text at its last colon, so "groynes.txt:12" leaves "groynes.txt" and a colon
    // earlier in a path stays. Text without a colon is kept whole. The list cannot be empty here,
    // as at least one structure was found above.
    finding.source =
        options.structures.front().where.substr(0, options.structures.front().where.rfind(':'));
    finding.point = static_cast<std::int32_t>(faces.front());
    finding.distance = distanceOf(faces.front(), static_cast<double>(climate.dx));
    // A percentage, like the shares in the message, while the data below keep the fraction: 0.995
    // is 99.5 here.
    finding.measure = 100.0 * least;
    finding.message =
        "From the session's first step, " + std::to_string(faces.size()) +
        (faces.size() == 1 ? " structure passes" : " structures pass") +
        " all the drift that reaches " + (faces.size() == 1 ? "it" : "them") +
        ", or nearly, and so hardly " + (faces.size() == 1 ? "acts" : "act") + ": " +
        words::listed(named) +
        " (the fraction bypass + permeability (1 - bypass), a bypass from the length being 1 - A "
        "d^(2/3) / D, d the tip's distance seaward of the shoreline, D the active depth).";
    finding.remedy =
        "Check the structures' bypass, permeability and length (the tip's distance seaward of the "
        "initial shoreline at the face, in the unit of positions): a groyne that should block "
        "the drift needs its tip well seaward of the shoreline on both sides.";
    finding.data = {{"faces", capped(faces)}, {"leastPassed", least}};
    return finding;
}

// Compares each source's window with the time the whole session covers. A source whose window lies
// within that time gives no finding, one that acts for a part gives a note, and one that never
// acts gives a warning.
std::vector<Finding> sourceTimeFindings(const model::FaceCentredOptions& options,
                                        const std::vector<ForeseenRun>& runs) {
    std::vector<Finding> found;
    // Without runs the session's time would be 0 and every source would seem to lie outside it.
    if (runs.empty()) {
        return found;
    }
    // The runs follow one another on a single clock, so the session's end is the sum of their
    // model times: three runs of 10 end at 30.
    double end = 0;
    for (const ForeseenRun& run : runs) {
        end += run.modelTime;
    }
    const std::string session = "the session's time, which runs from 0 to " + number(end, 8) +
                                " (the runs' steps times their dt" +
                                (options.law.kind == model::LawKind::Cerc
                                     ? ": seconds, as the CERC law's rates are per second)"
                                     : ")");
    for (const model::Source& s : options.sources) {
        // Clips the window to the session. A window of -10 to 50 in a session of 0 to 30 acts for
        // 30, and one of 40 to 50 gives a start after its end, which counts as 0.
        const double from = std::max(s.start, 0.0);
        const double to = std::min(s.end, end);
        const double acting = to > from ? to - from : 0.0;
        // A window that only touches the session's edge, or has no length, acts for no time and
        // counts as never acting.
        const bool never = !(acting > 0);
        // A window without an end is left out on purpose of the partial case: it reaches past any
        // session, and the length of its window, which the message gives, would be infinite.
        const bool partly = !never && (s.start < 0 || s.end > end) && std::isfinite(s.end);
        if (!never && !partly) {
            continue;
        }
        const std::string name =
            "Source " + (s.name.empty() ? std::string() : "\"" + words::shown(s.name) + "\" ") +
            "(" +
            (s.first == s.last
                 ? "point " + std::to_string(s.first)
                 : "points " + std::to_string(s.first) + " to " + std::to_string(s.last)) +
            ", window " + number(s.start, 8) + " to " + number(s.end, 8) + ")";
        // No year or file is set, because the window is weighed against the session and not
        // against one run. The acting time serves as the measure only for a source that acts in
        // part; one that never acts has none.
        found.push_back(Finding{
            .severity = never ? Severity::Warning : Severity::Note,
            .kind = "source-outside-time",
            .source = s.where.substr(0, s.where.rfind(':')),
            .point = s.first,
            .message = never ? name + " never acts: its window lies outside " + session + "."
                             : name + " acts only for " + number(acting, 6) + " of its window's " +
                                   number(s.end - s.start, 6) + ": " + session + ".",
            .remedy = never ? "Give the window in the session's time, in the unit of dt, from 0 "
                              "at the first run's start."
                            : "None needed if the rest is meant for a longer session.",
            .measure = never ? std::optional<double>() : acting,
            .data = {{"start", s.start}, {"end", s.end}, {"sessionEnd", end}, {"acting", acting}},
        });
    }
    return found;
}

// Starts from the general finding on this mode and keeps it as it is when it is only a note.
// Otherwise the severity and the other fields stay, while the place, the message and the remedy
// are rewritten, since this scheme damps the mode and the cause must lie elsewhere.
Finding faceCentredOddEvenFinding(const OddEvenSeen& seen) {
    Finding finding = oddEvenNote(seen);
    if (finding.severity == Severity::Note) {
        return finding;
    }
    // The mode's centre counts from the first point of the stretch, so that point is added to get
    // the number on the coastline: a centre of 4 in a stretch from 10 is point 14.
    const auto centre =
        static_cast<std::int32_t>(seen.activeFirst + static_cast<std::int32_t>(seen.mode.centre));
    finding.point = centre;
    finding.distance = distanceOf(centre, seen.dx);
    std::vector<std::string> causes;
    // Both causes can hold at once and are then listed together, the shoreline at the start before
    // the steep waves.
    if (seen.atStart > model::kOddEvenThreshold) {
        causes.push_back("the shoreline this run started from, which held it at " +
                         words::fixed(seen.atStart, 3));
    }
    if (!seen.highAngle.empty()) {
        causes.push_back("waves at more than 45 degrees to the shoreline at " +
                         pointsWord(seen.highAngle.size()) + " " + words::ranges(seen.highAngle) +
                         ", where the shoreline grows unstable whatever the step");
    }
    // With neither cause found, the text falls back to shapes of the shoreline that resemble the
    // mode. The amplitude measured on the script is added only when there is one.
    finding.message =
        "The shoreline alternates from point to point (the odd-even mode) with an amplitude of " +
        words::fixed(seen.mode.amplitude, 3) + " around " + pointAt(centre, seen.dx) +
        " at the end of the run" +
        (seen.inScript ? ", " + words::fixed(*seen.inScript, 3) + " measured on the script"
                       : std::string()) +
        "; the face-centred scheme damps this mode, so it comes from " +
        (causes.empty() ? std::string("changes of the shoreline over a few points that look like "
                                      "it (the edges of a source's reach, a structure's step)")
                        : words::listed(causes)) +
        ".";
    // Uses the same threshold as the first cause above, so the advice to smooth the initial
    // shoreline appears only when the message has named that shoreline as a cause.
    finding.remedy = seen.atStart > model::kOddEvenThreshold
                         ? "Smooth the shoreline of costa.inp there, or let the mode decay over "
                           "the runs; the scheme damps it at every step."
                         : "Look at the shoreline there: the scheme damps the mode at every step, "
                           "so a zig-zag that stays is in the forcing or the shoreline's shape.";
    return finding;
}

// Only the first line of the program's error text is quoted; without a newline the search finds no
// end and the whole text is taken. No year or file is set, as the refusal comes before any script
// is written.
Finding schemeOptionsFinding(const model::OptionError& error, const std::string& lidoErr) {
    return Finding{
        .severity = Severity::Error,
        .kind = "scheme-options",
        .source = "costa.inp",
        .message =
            "lido-run refuses the face-centred scheme's option --" + error.option() +
            " once it has read costa.inp, since it does not fit the coast: it ends with exit "
            "status 64 and the line \"" +
            words::shown(lidoErr.substr(0, lidoErr.find('\n'))) + "\", and writes nothing.",
        .remedy = "Correct the option --" + error.option() +
                  " for this coast: the stretch within its points, every structure at an inner "
                  "face of the stretch, every source's reach within it.",
        .data = {{"option", error.option()}},
    };
}

}  // namespace lido::check
