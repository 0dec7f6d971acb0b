/*
 * Builds the JSON text about a set of shoreline runs that a page's script reads. pageData writes
 * the shared part first (panel geometry, distances, initial shoreline, map transform), then one
 * object for each run in picture.drawn, made by runData. For each run, pagePoints picks the points
 * worth keeping at the plan panel's pixel width and appendDeltas writes them as differences. The
 * kept indices tie a run's thinned values back to the shared arrays, so the point order must stay
 * the same in both.
 */
#include "page_data.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "plot/numbers.h"
#include "runtime/text.h"

namespace lido::plot {

namespace {

std::string json(std::string_view text) {
    return lido::text::jsonString(text, lido::text::JsonContext::Script);
}

// A number for JSON: every digit that reads back as the same double; null when not finite.
std::string jsonValue(double value) {
    return std::isfinite(value) ? formatRoundTrip(value) : std::string("null");
}

// Appends values as differences from the previous one ("null" for kUnknown), which keeps
// long arrays of slowly changing hundredths short.
void appendDeltas(std::string& out, const std::vector<Hundredths>& values) {
    // Values 1000, 1003, unknown, 1001 give [1000,3,null,-2]. The first is a difference from 0,
    // and an unknown leaves last alone, so the next difference counts from the last known value. A
    // reader must likewise pass over nulls when adding up.
    out += '[';
    Hundredths last = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        if (values[i] == kUnknown) {
            out += "null";
            continue;
        }
        out += std::to_string(values[i] - last);
        last = values[i];
    }
    out += ']';
}

void appendGeometry(std::string& out, const PanelGeometry& g) {
    out += "{\"left\":" + jsonValue(g.left) + ",\"top\":" + jsonValue(g.top) +
           ",\"width\":" + jsonValue(g.width) + ",\"height\":" + jsonValue(g.height) +
           ",\"xLow\":" + jsonValue(g.xLow) + ",\"xHigh\":" + jsonValue(g.xHigh) +
           ",\"yLow\":" + jsonValue(g.yLow) + ",\"yHigh\":" + jsonValue(g.yHigh) + "}";
}

std::string mapData(const PageOptions& options) {
    // Without a georeference the whole map entry is null; with one, crs can still be null on its
    // own when there is no EPSG code.
    if (!options.georeference) {
        return "null";
    }
    const MapTransform transform(*options.georeference);
    auto pair = [](MapPoint p) { return "[" + jsonValue(p.x) + "," + jsonValue(p.y) + "]"; };
    return "{\"origin\":" + pair(options.georeference->origin) +
           ",\"along\":" + pair(transform.alongshore()) +
           ",\"across\":" + pair(transform.crossShore()) +
           ",\"crs\":" + (options.epsg ? json("EPSG:" + std::to_string(*options.epsg)) : "null") +
           "}";
}

std::string runData(const Evolution& evolution, const EvolutionFacts& facts,
                    const PictureSummary& picture, std::size_t index,
                    const std::optional<Calendar>& calendar) {
    const DrawnRun& run = evolution.runs[index];
    const RunFacts runFacts = facts.run(index);
    std::vector<Hundredths> points, shore, distance;
    // pagePoints leaves out unknown points, so these three arrays hold no kUnknown, and entry k of
    // each describes the same point.
    for (std::size_t j : pagePoints(run, evolution.coast, picture.plan)) {
        points.push_back(static_cast<Hundredths>(j));
        shore.push_back(run.vertices.shore[j]);
        distance.push_back(run.vertices.distance[j]);
    }
    // The run number starts at 1. Number and colour both follow the run's place among all runs,
    // not among the drawn ones, so leaving a run out does not renumber or recolour the others.
    std::string out =
        "{\"run\":" + std::to_string(index + 1) + ",\"label\":" + json(runDescription(run)) +
        ",\"title\":" + json(runTitle(run, runFacts, facts, calendar)) +
        ",\"colour\":" + json(runColour(index, evolution.runs.size())) +
        ",\"elapsed\":" + (runFacts.elapsed ? jsonValue(*runFacts.elapsed) : std::string("null")) +
        ",\"oddEven\":" + (runFacts.oddEven ? (*runFacts.oddEven ? "true" : "false") : "null") +
        ",\"index\":";
    appendDeltas(out, points);
    out += ",\"shore\":";
    appendDeltas(out, shore);
    // A run on another grid carries its own distances.
    if (run.vertices.distance != evolution.distance) {
        // When this is left out, index refers to the shared distance array, which pageData writes
        // unthinned.
        out += ",\"distance\":";
        appendDeltas(out, distance);
    }
    return out + "}";
}

}  // namespace

std::string runTitle(const DrawnRun& run, const RunFacts& facts, const EvolutionFacts& all,
                     const std::optional<Calendar>& calendar) {
    std::string title = runDescription(run);
    if (facts.elapsed) {
        // The unit is chosen by the formatted text, so it agrees with the digits shown; an empty
        // singular falls back to timeUnit.
        std::string value = formatSignificant(*facts.elapsed);
        const std::string& unit =
            value == "1" && !all.timeUnitSingular.empty() ? all.timeUnitSingular : all.timeUnit;
        title += " \u2014 " + value + (unit.empty() ? "" : " " + unit);
    }
    if (calendar && run.elapsed) {
        // The date is taken from run.elapsed, not facts.elapsed, because the calendar counts in
        // the files' unit while the facts hold the time as shown.
        title += ", " + formatDateTime(calendar->at(*run.elapsed));
    }
    return title;
}

std::string pageData(const Evolution& evolution, const EvolutionFacts& facts,
                     const PageOptions& options, const PictureSummary& picture) {
    std::string out = "{\"base\":" + json(evolution.base) +
                      ",\"unit\":" + json(options.picture.unit) +
                      ",\"timeUnit\":" + json(facts.timeUnit) + ",\"plan\":";
    appendGeometry(out, picture.plan);
    out += ",\"change\":";
    appendGeometry(out, picture.change);
    out += ",\"distance\":";
    appendDeltas(out, evolution.distance);
    out += ",\"initial\":[";
    for (std::size_t j = 0; j < evolution.coast.shore.size(); ++j) {
        out += (j > 0 ? "," : "") + formatFloat(evolution.coast.shore[j]);
    }
    out += "],\"map\":" + mapData(options) + ",\"runs\":[";
    for (std::size_t n = 0; n < picture.drawn.size(); ++n) {
        out += (n > 0 ? ",\n" : "\n");
        out += runData(evolution, facts, picture, picture.drawn[n], calendarOf(options.picture));
    }
    return out + "]}";
}

// Thins a run in one pass, pixel column by pixel column, and returns ascending indices. The run's
// distances and the initial shoreline must be at least as long as its shore values, since all are
// read at the same index, and plan.xHigh must be above plan.xLow because their difference is a
// divisor.
std::vector<std::size_t> pagePoints(const DrawnRun& run, const InitialCoastline& coast,
                                    const PanelGeometry& plan) {
    std::vector<std::size_t> kept;
    const std::vector<Hundredths>& shore = run.vertices.shore;
    const std::vector<Hundredths>& distance = run.vertices.distance;
    double span = plan.xHigh - plan.xLow;
    // With left 80, width 800 and a range of 0 to 4000, a column covers 5 units: distances 1000
    // and 1004 both fall in column 280, and 1005 starts column 281.
    auto column = [&](std::size_t j) {
        return std::floor(plan.left + (toUnits(distance[j]) - plan.xLow) / span * plan.width);
    };
    auto known = [&](std::size_t j) { return shore[j] != kUnknown && distance[j] != kUnknown; };
    auto changeAt = [&](std::size_t j) {
        return toUnits(shore[j]) - static_cast<double>(coast.shore[j]);
    };
    std::size_t j = 0;
    while (j < shore.size()) {
        if (!known(j)) {
            ++j;
            continue;
        }
        // A run of known points in one pixel column.
        double here = column(j);
        // The slots are the first point, lowest and highest shore, lowest and highest change, and
        // the last point. Change needs its own pair because the initial shoreline varies along the
        // coast, so its extremes can lie at other points than those of the shore.
        std::array<std::size_t, 6> chosen{j, j, j, j, j, j};
        std::size_t end = j;
        for (; end < shore.size() && known(end) && column(end) == here; ++end) {
            if (shore[end] < shore[chosen[1]]) {
                chosen[1] = end;
            }
            if (shore[end] > shore[chosen[2]]) {
                chosen[2] = end;
            }
            if (changeAt(end) < changeAt(chosen[3])) {
                chosen[3] = end;
            }
            if (changeAt(end) > changeAt(chosen[4])) {
                chosen[4] = end;
            }
        }
        chosen[5] = end - 1;
        // Sorting restores the order along the coast and brings repeats together: 10, 12, 10, 12,
        // 13, 14 is kept as 10, 12, 13, 14.
        std::sort(chosen.begin(), chosen.end());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            if (k == 0 || chosen[k] != chosen[k - 1]) {
                kept.push_back(chosen[k]);
            }
        }
        j = end;
    }
    return kept;
}

}  // namespace lido::plot
