// The odd-even mode in a run's result: its amplitude, measured on the model's positions and on
// the script's bytes, its causes in the run and what removes it. The mode is born where a
// point's own position does not enter the face it drains through: at the stretch's first point
// (the rate of face activeFirst + 1 takes the slope from the points on either side of it), next
// to held points and at the point term's point; never at the high end, where the last point's
// position enters the rate of face activeLast.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;

// A drift across the low end counts when it reaches this share of the largest rate of the
// stretch.
constexpr double kEndDriftShare = 0.01;

// The shore positions of the points from..to in a script's bytes, or nothing when one of them
// is missing or shows asterisks.
std::optional<std::vector<double>> scriptShore(const std::string& bytes, std::int32_t from,
                                               std::int32_t to) {
    std::vector<double> shore;
    std::size_t start = 0;
    for (std::int32_t line = 1; start < bytes.size() && line <= to + 2; ++line) {
        const std::size_t end = bytes.find("\r\n", start);
        // A line without its CR LF, even one that is only stepped over, gives nothing: the text
        // breaks off before the stretch is complete.
        if (end == std::string::npos) {
            return std::nullopt;
        }
        if (line >= from + 2) {
            const std::string vertex = bytes.substr(start, end - start);
            // The shore position is the text up to the first comma. Only digits and the decimal
            // point pass, so asterisks, a blank or a minus sign in one vertex discard the whole
            // result, not just that point.
            const std::size_t comma = vertex.find(',');
            const std::string y = vertex.substr(0, comma);
            if (comma == std::string::npos || y.empty() ||
                y.find_first_not_of("0123456789.") != std::string::npos) {
                return std::nullopt;
            }
            shore.push_back(std::strtod(y.c_str(), nullptr));
        }
        start = end + 2;
    }
    // The bytes may end before point "to", which leaves too few positions. A partial stretch would
    // give an amplitude that cannot be compared with the model's, so the count has to match
    // exactly. With from above to, both sides are 0 and the result is an empty list.
    if (shore.size() != static_cast<std::size_t>(std::max(0, to - from + 1))) {
        return std::nullopt;
    }
    return shore;
}

std::string driftText(double least, double most) {
    return std::fabs(most - least) <= 0.05 * std::max(std::fabs(most), std::fabs(least))
               ? "of " + number((least + most) / 2.0, 3)
               : "of " + number(least, 3) + " to " + number(most, 3);
}

// What causesOf gathers for the message and the remedy text. The two lists are not paired by
// index: high wave angles add a cause without a remedy, and the remark about a smaller dt has no
// cause. The term stays empty when the low end is quiet or when no single term can balance it.
struct Causes {
    std::vector<std::string> causes;
    std::vector<std::string> remedies;
    std::optional<double> term;  // the point term that balances the low end
};

// The low end: its drift, and the point term that balances it, or why none can.
void lowEnd(const OddEvenSeen& seen, const DriftRange& session, double fileDrift, Causes& found) {
    // What the point's balance keeps of the drift: the point term there takes its part.
    const double feed = seen.sourceIndex == seen.activeFirst ? seen.pointTerm : 0.0;
    // The drift is judged after the point term is added to both ends of its range. With a largest
    // rate of 200 the share is 2; a drift of -50 to -49 with a term of 49.5 leaves -0.5 to 0.5, so
    // the low end is balanced and adds nothing. The strict comparison also keeps a run without
    // drift or term silent, where 0 meets 0.
    const double share = kEndDriftShare * seen.largestRate;
    if (!(std::max(std::fabs(seen.lowDriftLeast + feed), std::fabs(seen.lowDriftMost + feed)) >
          share)) {
        return;
    }
    const std::string face = std::to_string(seen.activeFirst + 1);
    const std::string point = std::to_string(seen.activeFirst);
    found.causes.push_back(
        "a drift " + driftText(seen.lowDriftLeast, seen.lowDriftMost) + " across face " + face +
        " at the stretch's low end, which drains or " + "feeds point " + point +
        " without its own position in the rate" +
        (feed != 0 ? " (the point term there takes " + number(feed, 4) + ")" : ""));
    // The direction is judged over the session's range and against the session's own largest rate,
    // not this run's. With a largest rate of 100, a range of -3 to 5 passes 1 on both sides and
    // counts as both ways; -0.5 to 5 counts as one way. The return in this branch leaves the term
    // empty.
    const double sessionShare = kEndDriftShare * session.largest;
    if (session.least < -sessionShare && session.most > sessionShare) {
        found.remedies.push_back(
            "no single point term balances the low end: the drift across face " + face +
            " runs both ways in this session (" + number(session.least, 3) + " to " +
            number(session.most, 3) +
            "), so the end is closed for good (a headland, a pocket beach), and a term that "
            "feeds the drift one way would push sand through it; read the values smoothed 1-2-1, "
            "(y[i-1] + 2 y[i] + y[i+1]) / 4, which removes the zig-zag exactly, or run the "
            "face-centred scheme (lido-run --scheme face-centred)");
        return;
    }
    // The term that makes point activeFirst's balance Q - 0 + s zero: s = -Q, whatever Q's sign,
    // with Q the drift of the shoreline the term then keeps, as the file's first run starts.
    const double term = -fileDrift;
    // Kept as a number beside the text, because oddEvenFinding also hands it on in its data.
    found.term = term;
    // The wave file counts distance in rows, so the point is shifted by firstRow before it is
    // scaled: point 3 with firstRow 10 and dx 50 lies at (3 + 10 - 1) * 50 = 600. The sum is taken
    // in 64 bits so that a large firstRow cannot overflow it.
    const double position =
        static_cast<double>(std::int64_t{seen.activeFirst} + seen.firstRow - 1) * seen.dx;
    const std::string through = " through the point term (pointTerm " + number(term, 4) +
                                " at pointTermPos " + number(position) + ", point " + point + ")";
    // The sign of the term picks the wording. A file drift of 12 carries sand away from the point
    // and gives a term of -12, which feeds it; a drift of -12 gives 12, which takes sand out.
    found.remedies.push_back(
        (term < 0 ? "feed the low end" + through + ": it brings point " + point +
                        " the sand the drift across face " + face + " takes from it"
                  : "let the drift out at the low end" + through + ": it takes from point " +
                        point + " the sand the drift across face " + face + " brings it") +
        "; or move the stretch's low end to where the drift is zero");
}

// Collects causes and remedies in the order the finding prints them. The unstable step comes
// first, since its remedy is worded as the first thing to do, and lowEnd must run before the held
// points, whose remedy depends on what lowEnd wrote last.
Causes causesOf(const OddEvenSeen& seen, const DriftRange& session, double fileDrift) {
    Causes found;
    if (seen.unstable) {
        found.causes.push_back("the unstable step (r up to " + number(seen.largestR, 3) + ")");
        found.remedies.push_back("first make the step stable (dt at most " +
                                 number(seen.safeDt, 4) + ")");
    }
    lowEnd(seen, session, fileDrift, found);
    if (!seen.held.empty()) {
        found.causes.push_back(std::to_string(seen.held.size()) + " " +
                               pointsWord(seen.held.size()) + " held on the limit line (" +
                               words::ranges(seen.held) + ")");
        // Looks for "1-2-1" in the remedy just before, so that the smoothing formula is not
        // printed twice. This ties the test to lowEnd's wording: if that text loses the "1-2-1",
        // or another remedy is pushed in between, the formula appears again.
        const bool smoothed =
            !found.remedies.empty() && found.remedies.back().find("1-2-1") != std::string::npos;
        found.remedies.push_back(
            smoothed ? std::string("next to held points the mode is the scheme's own too")
                     : std::string("next to held points the mode is the scheme's own: read the "
                                   "values there smoothed 1-2-1, (y[i-1] + 2 y[i] + y[i+1]) / 4"));
    }
    // A point term at the first point is part of the low end's balance above.
    if (seen.pointTerm != 0 && seen.sourceIndex > seen.activeFirst &&
        seen.sourceIndex <= seen.activeLast) {
        found.causes.push_back("the point term at point " + std::to_string(seen.sourceIndex));
    }
    if (!seen.highAngle.empty()) {
        found.causes.push_back("waves at more than 45 degrees to the shoreline at " +
                               pointsWord(seen.highAngle.size()) + " " +
                               words::ranges(seen.highAngle));
    }
    // An amplitude already over the threshold at the start was inherited, so the earlier runs are
    // named beside the causes found in this one.
    if (seen.atStart > model::kOddEvenThreshold) {
        found.causes.push_back("the runs before, which left it at " +
                               words::fixed(seen.atStart, 3) + " as this run started");
    }
    // Held back for an unstable step, where it would contradict the remedy above that asks for a
    // smaller dt. One of the two is therefore present in every result, and the remedy list is not
    // empty.
    if (!seen.unstable) {
        found.remedies.push_back("a smaller dt does not remove it");
    }
    return found;
}

}  // namespace

// Widens the session's range by one run: runs of -3 to 1 and -2 to 4 give -3 to 4. The first run
// sets both ends outright; otherwise the fields' starting values would count as drifts.
void DriftRange::take(const OddEvenSeen& seen) {
    least = any ? std::min(least, seen.lowDriftLeast) : seen.lowDriftLeast;
    most = any ? std::max(most, seen.lowDriftMost) : seen.lowDriftMost;
    largest = std::max(largest, seen.largestRate);
    any = true;
}

// Measures one run and leaves the results in two places: in the returned record, from which the
// findings are written, and in the run's own oddEven fields. When nothing moves it returns before
// the run is touched. Without a face-centred state the classic scheme's window and coastline are
// used.
std::optional<OddEvenSeen> measureOddEven(const model::SessionRecords& model, const RunWatch& watch,
                                          ForeseenRun& run, const std::string* scriptBytes,
                                          const model::FaceCentredRuns* faceCentred) {
    // The stretch that moves, and its positions: the face-centred scheme's are its own, in
    // double precision, the classic scheme's the coastline's.
    const model::FaceCentredModel* state = faceCentred != nullptr ? faceCentred->state() : nullptr;
    const std::int32_t first = state != nullptr ? state->stretch().first : model.window.activeFirst;
    // The classic window may reach past the last point, so positions are read only up to
    // pointCount. The record below still keeps the window's own activeLast.
    const std::int32_t last = state != nullptr
                                  ? state->stretch().last
                                  : std::min(model.window.activeLast, model.coastline.pointCount);
    if (first > last) {
        return std::nullopt;
    }
    const StepWatch& steps = watch.steps;
    // The step counts as unstable only on the classic scheme, when growth was seen or when the
    // stability number exceeds the stretch's limit and both are known. An unknown stability number
    // becomes 0, and the safe dt falls back to the largest stable dt, then to 0.
    OddEvenSeen seen{
        .place = watch.place,
        .waveFile = watch.waveFile,
        .script = run.script,
        .dx = run.dx,
        .firstRow = model.climate.firstRow,
        .activeFirst = first,
        .activeLast = state != nullptr ? last : model.window.activeLast,
        .sourceIndex = model.window.sourceIndex,
        .pointTerm = static_cast<double>(model.climate.pointTerm),
        .highAngle = steps.highAngle,
        .lowDriftStart = steps.lowDriftStart,
        .lowDriftLeast = steps.lowDriftLeast,
        .lowDriftMost = steps.lowDriftMost,
        .lowDriftMean = steps.lowDriftMean,
        .highDriftMean = steps.highDriftMean,
        .largestRate = steps.largestRate,
        .unstable = state == nullptr &&
                    (steps.growth.has_value() || (run.stabilityNumber && run.stretchLimit &&
                                                  *run.stabilityNumber > *run.stretchLimit)),
        .largestR = run.stabilityNumber.value_or(0),
        .safeDt = run.safeDt.value_or(run.largestStableDt.value_or(0)),
    };
    // The positions are copied from index 0, so entry i belongs to point first + i; whatever
    // oddEvenMode says about a place is relative to first.
    std::vector<double> shore;
    double largest = 0;
    for (std::int32_t j = first; j <= last; ++j) {
        const auto k = static_cast<std::size_t>(j);
        shore.push_back(state != nullptr ? state->shore()[k]
                                         : static_cast<double>(model.coastline.shore[k]));
        largest = std::max(largest, std::fabs(shore.back()));
        // Held means exactly on the limit, without a tolerance. The coastline's own shore is
        // compared here, even when the position measured above comes from the face-centred state.
        if (model.coastline.shore[k] == model.coastline.limit[k]) {
            seen.held.push_back(j);
        }
    }
    seen.mode = model::oddEvenMode(shore);
    seen.atStart = model::oddEvenMode(watch.startShore).amplitude;
    seen.tolerance = model::oddEvenScriptTolerance(largest);
    run.oddEven = seen.mode.amplitude;
    run.oddEvenAtStart = seen.atStart;
    // The script's amplitude is set only when every point of the stretch could be read from the
    // bytes. Otherwise seen.inScript stays empty and the messages leave the script out.
    if (scriptBytes != nullptr) {
        if (const auto fromScript = scriptShore(*scriptBytes, first, last)) {
            run.oddEvenScript = model::oddEvenMode(*fromScript).amplitude;
            seen.inScript = run.oddEvenScript;
        }
    }
    return seen;
}

// Builds the part that both outcomes share. An amplitude exactly at the threshold is still a note.
// For a warning the message and the remedy are left empty here, and oddEvenFinding fills them in.
Finding oddEvenNote(const OddEvenSeen& seen) {
    const bool strong = seen.mode.amplitude > model::kOddEvenThreshold;
    Finding finding{
        .severity = strong ? Severity::Warning : Severity::Note,
        .kind = "odd-even",
        .year = seen.place.year,
        .file = seen.place.file,
        .source = seen.script,
        .measure = seen.mode.amplitude,
        .data = {{"amplitude", seen.mode.amplitude},
                 {"amplitudeAtStart", seen.atStart},
                 {"threshold", model::kOddEvenThreshold},
                 {"scriptTolerance", seen.tolerance}},
    };
    if (seen.inScript) {
        finding.data.push_back({"amplitudeInScript", *seen.inScript});
    }
    if (!strong) {
        finding.message =
            "The odd-even mode, a shoreline alternating from point to point, has an amplitude "
            "of " +
            words::fixed(seen.mode.amplitude, 3) + " at the end of the run" +
            (seen.inScript ? ", " + words::fixed(*seen.inScript, 3) + " measured on the script"
                           : std::string()) +
            ", below the " + number(model::kOddEvenThreshold) + " the check warns at.";
        finding.remedy = "None needed.";
    }
    return finding;
}

Finding oddEvenFinding(const OddEvenSeen& seen, const DriftRange& session, double fileDrift) {
    Finding finding = oddEvenNote(seen);
    if (finding.severity == Severity::Note) {
        return finding;
    }
    const std::string script =
        seen.inScript ? ", " + words::fixed(*seen.inScript, 3) + " measured on the script"
                      : std::string();
    // The mode's centre counts from the start of the measured stretch, so activeFirst is added:
    // centre 4 in a stretch that starts at point 3 is point 7.
    const auto centre =
        static_cast<std::int32_t>(seen.activeFirst + static_cast<std::int32_t>(seen.mode.centre));
    finding.point = centre;
    finding.distance = distanceOf(centre, seen.dx);
    const Causes causes = causesOf(seen, session, fileDrift);
    std::string remedy;
    for (std::size_t k = 0; k < causes.remedies.size(); ++k) {
        remedy += (k == 0 ? "" : "; ") + causes.remedies[k];
    }
    finding.message =
        "The shoreline alternates from point to point (the odd-even mode, which the scheme does "
        "not damp) with an amplitude of " +
        words::fixed(seen.mode.amplitude, 3) + " around point " + std::to_string(centre) +
        " (x = " + number(distanceOf(centre, seen.dx)) + ") at the end of the run" + script +
        (causes.causes.empty() ? "; none of the usual causes shows in this run, and sharp steps "
                                 "in the shoreline (the edges of a fill) carry it too"
                               : "; likely causes: " + words::listed(causes.causes)) +
        ".";
    finding.remedy = words::sentence(remedy) + ".";
    finding.data.push_back({"lowEndDrift", seen.lowDriftMean});
    finding.data.push_back({"lowEndDriftLeast", seen.lowDriftLeast});
    finding.data.push_back({"lowEndDriftMost", seen.lowDriftMost});
    finding.data.push_back({"highEndDrift", seen.highDriftMean});
    // NaN stands for no suggestion, so that the entry is present in every warning and cannot be
    // mistaken for a term of 0.
    finding.data.push_back({"suggestedPointTerm",
                            causes.term ? *causes.term : std::numeric_limits<double>::quiet_NaN()});
    finding.data.push_back({"heldPoints", capped(seen.held)});
    return finding;
}

}  // namespace lido::check
