// The odd-even mode in a run's result: its amplitude, measured on the model's positions and on
// the script's bytes, its likely causes in the run and what removes it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;

constexpr double kStabilityLimit = 0.5;
// A drift through a closed end of the stretch counts when it is at least this share of the
// largest rate of the stretch.
constexpr double kEndDriftShare = 0.01;

// The shore positions of the points from..to in a script's bytes, or nothing when one of them
// is missing or shows asterisks.
std::optional<std::vector<double>> scriptShore(const std::string& bytes, std::int32_t from,
                                               std::int32_t to) {
    std::vector<double> shore;
    std::size_t start = 0;
    for (std::int32_t line = 1; start < bytes.size() && line <= to + 2; ++line) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        if (line >= from + 2) {
            const std::string vertex = bytes.substr(start, end - start);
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
    if (shore.size() != static_cast<std::size_t>(std::max(0, to - from + 1))) {
        return std::nullopt;
    }
    return shore;
}

double largestRate(const std::vector<model::Face>& faces) {
    double largest = 0;
    for (const model::Face& face : faces) {
        if (std::isfinite(face.rate)) {
            largest = std::max(largest, std::fabs(face.rate));
        }
    }
    return largest;
}

// The drift next to a closed end, as the run starts and as it ends: the rate of the first or of
// the last inner face, the larger of the two.
double endDrift(const std::vector<model::Face>& started, const std::vector<model::Face>& ended,
                bool low) {
    const double first = started.empty() ? 0.0 : low ? started.front().rate : started.back().rate;
    const double last = ended.empty() ? 0.0 : low ? ended.front().rate : ended.back().rate;
    return std::fabs(last) > std::fabs(first) ? last : first;
}

struct Causes {
    std::vector<std::string> causes;
    std::vector<std::string> remedies;
    double lowDrift = 0;
    double highDrift = 0;
};

Causes causesOf(const model::SessionRecords& model, const RunWatch& watch, const ForeseenRun& run,
                const std::vector<std::int64_t>& held, std::int32_t centre, double atStart) {
    Causes found;
    std::vector<std::string>& causes = found.causes;
    std::vector<std::string>& remedies = found.remedies;
    const std::int32_t first = model.window.activeFirst;
    const std::int32_t activeLast = model.window.activeLast;
    const std::vector<model::Face> ending = model::stretchFaces(model);
    const double largest = std::max(largestRate(watch.startFaces), largestRate(ending));
    found.lowDrift = endDrift(watch.startFaces, ending, true);
    found.highDrift = endDrift(watch.startFaces, ending, false);
    const bool lowEnd = largest > 0 && std::fabs(found.lowDrift) > kEndDriftShare * largest;
    const bool highEnd = largest > 0 && std::fabs(found.highDrift) > kEndDriftShare * largest;
    if (lowEnd) {
        causes.push_back("a drift of up to " + number(found.lowDrift, 3) + " across face " +
                         std::to_string(first + 1) + " at the closed low end (point " +
                         std::to_string(first) + ")");
    }
    if (highEnd) {
        causes.push_back("a drift of up to " + number(found.highDrift, 3) + " across face " +
                         std::to_string(activeLast) + " at the closed high end (point " +
                         std::to_string(activeLast) + ")");
    }
    if (!held.empty()) {
        causes.push_back(std::to_string(held.size()) + " " + pointsWord(held.size()) +
                         " held on the limit line (" + words::ranges(held) + ")");
    }
    const model::WaveClimate& climate = model.climate;
    const std::int32_t s = model.window.sourceIndex;
    if (climate.pointTerm != 0.0F && s >= first && s <= activeLast) {
        causes.push_back("the point term at point " + std::to_string(s));
    }
    const bool unstable = run.stabilityNumber && *run.stabilityNumber > kStabilityLimit;
    if (unstable) {
        causes.insert(causes.begin(),
                      "the unstable step (r = " + number(*run.stabilityNumber, 3) + ", above 0.5)");
    }
    if (!watch.highAngle.empty()) {
        causes.push_back("waves at more than 45 degrees to the shoreline at " +
                         pointsWord(watch.highAngle.size()) + " " + words::ranges(watch.highAngle));
    }
    if (atStart > model::kOddEvenThreshold) {
        causes.push_back("the runs before, which left it at " + words::fixed(atStart, 3) +
                         " as this run started");
    }
    if (lowEnd || highEnd) {
        // One point term per file. The term that balances an end point is -Q at the low end
        // (face first + 1 drains it when Q is positive) and Q at the high end: negative, it
        // feeds an updrift end, where the mode starts; positive, it lets the drift leave a
        // downdrift end. An updrift end comes first, then the end nearer the mode's centre.
        const bool lowFeeds = lowEnd && -found.lowDrift < 0;
        const bool highFeeds = highEnd && found.highDrift < 0;
        const bool lowNearer = centre - first <= activeLast - centre;
        const bool low = lowFeeds != highFeeds ? lowFeeds : lowEnd != highEnd ? lowEnd : lowNearer;
        const std::int32_t point = low ? first : activeLast;
        const double term = low ? -found.lowDrift : found.highDrift;
        const double position = static_cast<double>(std::int64_t{point} + climate.firstRow - 1) *
                                static_cast<double>(climate.dx);
        const std::string through = "through the point term (pointTerm " + number(term, 4) +
                                    " at pointTermPos " + number(position) + ", point " +
                                    std::to_string(point) + ")";
        remedies.push_back((term < 0 ? "feed the updrift end with its drift " + through
                                     : "let the drift leave the downdrift end " + through) +
                           ", or move the stretch's ends to where the drift is zero");
    }
    if (!held.empty()) {
        remedies.push_back(
            "next to held points the mode is the scheme's own: read the values there smoothed "
            "1-2-1, (y[i-1] + 2 y[i] + y[i+1]) / 4");
    }
    if (unstable) {
        remedies.insert(remedies.begin(), "first make the step stable (dt at most " +
                                              number(*run.largestStableDt, 4) + ")");
    } else {
        remedies.push_back("a smaller dt does not remove it");
    }
    return found;
}

}  // namespace

std::optional<Finding> oddEvenFinding(const model::SessionRecords& model, const RunWatch& watch,
                                      ForeseenRun& run, const std::string* scriptBytes) {
    const std::int32_t first = model.window.activeFirst;
    const std::int32_t last = std::min(model.window.activeLast, model.coastline.pointCount);
    if (first > last) {
        return std::nullopt;
    }
    std::vector<double> shore;
    std::vector<std::int64_t> held;
    for (std::int32_t j = first; j <= last; ++j) {
        const auto k = static_cast<std::size_t>(j);
        shore.push_back(static_cast<double>(model.coastline.shore[k]));
        if (model.coastline.shore[k] == model.coastline.limit[k]) {
            held.push_back(j);
        }
    }
    const model::OddEven mode = model::oddEvenMode(shore);
    const model::OddEven atStart = model::oddEvenMode(watch.startShore);
    run.oddEven = mode.amplitude;
    run.oddEvenAtStart = atStart.amplitude;
    if (scriptBytes != nullptr) {
        if (const auto fromScript = scriptShore(*scriptBytes, first, last)) {
            run.oddEvenScript = model::oddEvenMode(*fromScript).amplitude;
        }
    }
    const double dx = run.dx;
    const auto centre = static_cast<std::int32_t>(first + static_cast<std::int32_t>(mode.centre));
    const bool strong = mode.amplitude > model::kOddEvenThreshold;
    Finding finding{
        .severity = strong ? Severity::Warning : Severity::Note,
        .kind = "odd-even",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = run.script,
        .data = {{"amplitude", mode.amplitude},
                 {"amplitudeAtStart", atStart.amplitude},
                 {"threshold", model::kOddEvenThreshold}},
    };
    if (run.oddEvenScript) {
        finding.data.push_back({"amplitudeInScript", *run.oddEvenScript});
    }
    const std::string script =
        run.oddEvenScript ? ", " + words::fixed(*run.oddEvenScript, 3) + " measured on the script"
                          : std::string();
    if (!strong) {
        finding.message =
            "The odd-even mode, a shoreline alternating from point to point, has an amplitude "
            "of " +
            words::fixed(mode.amplitude, 3) + " at the end of the run" + script + ", below the " +
            number(model::kOddEvenThreshold) + " the check warns at.";
        finding.remedy = "None needed.";
        return finding;
    }
    finding.point = centre;
    finding.distance = distanceOf(centre, dx);
    const Causes causes = causesOf(model, watch, run, held, centre, atStart.amplitude);
    std::string remedy;
    for (std::size_t k = 0; k < causes.remedies.size(); ++k) {
        remedy += (k == 0 ? "" : "; ") + causes.remedies[k];
    }
    finding.message =
        "The shoreline alternates from point to point (the odd-even mode, which the scheme does "
        "not damp) with an amplitude of " +
        words::fixed(mode.amplitude, 3) + " around point " + std::to_string(centre) +
        " (x = " + number(distanceOf(centre, dx)) + ") at the end of the run" + script +
        (causes.causes.empty() ? "; none of the usual causes shows in this run, and sharp steps "
                                 "in the shoreline (the edges of a fill) carry it too"
                               : "; likely causes: " + words::listed(causes.causes)) +
        ".";
    finding.remedy = words::sentence(remedy) + ".";
    finding.data.push_back({"lowEndDrift", causes.lowDrift});
    finding.data.push_back({"highEndDrift", causes.highDrift});
    finding.data.push_back({"heldPoints", capped(held)});
    return finding;
}

}  // namespace lido::check
