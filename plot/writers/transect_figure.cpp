// The transects figure: the shore position through time at a few points.
#include "legend.h"
#include "plot/figures.h"
#include "plot/numbers.h"
#include "runtime/text.h"
#include "time_axis.h"

namespace lido::plot {

using namespace svg;

namespace {

// The curves and their legend samples share this one style, so a change here keeps the two alike.
const Attributes kTransectStyle{{"stroke-width", "1.6"}};

// "600 m, point 25".
std::string transectName(const Evolution& evolution, std::size_t j, const std::string& unit) {
    // `j` counts points from 0 and the reader's number counts from 1, so j = 24 is shown as point
    // 25. `unit` arrives with its leading space already in it, or empty.
    return shortNumber(evolution.distance[j]) + unit + ", point " + std::to_string(j + 1);
}

// The y range takes in the observations, the initial shoreline and the position each run gives at
// each transect, so a measured value far from every curve still widens the panel.
Range shoreRange(const Evolution& evolution, const std::vector<Transect>& transects,
                 const std::vector<TransectObservations>& observations) {
    Range values;
    for (const TransectObservations& observed : observations) {
        for (const TransectObservations::Value& v : observed.values) {
            values.add(v.shore);
        }
    }
    for (const Transect& t : transects) {
        values.add(static_cast<double>(evolution.coast.shore[t.point]));
        for (const DrawnRun& run : evolution.runs) {
            // kUnknown marks a point the script gives no position for. Converted to units it would
            // pass for a real position and stretch the range, so it is left out.
            if (run.vertices.shore[t.point] != kUnknown) {
                values.add(toUnits(run.vertices.shore[t.point]));
            }
        }
    }
    return values.padded(0.08);
}

// Each transect gets one path and, when runs are few, a marker per known position. The colour
// comes from the transect's index `t`, which the legend and the observations also use, so the
// order of `transects` must be the same in all three.
void appendTransectLines(Writer& svg, const Evolution& evolution,
                         const std::vector<Transect>& transects, const Panel& panel,
                         const TimeAxis& axis, const std::string& unit) {
    openPanelGroup(svg, "transects", "transect-area");
    // The limit itself still counts as few: 100 runs have markers, 101 have only lines.
    const bool marked = evolution.runs.size() <= kMarkedRuns;
    for (std::size_t t = 0; t < transects.size(); ++t) {
        const std::size_t j = transects[t].point;
        DataLine line(panel);
        // Every curve starts at time 0 with the initial shoreline, which belongs to no run and so
        // has to be added before the loop.
        line.add(0, static_cast<double>(evolution.coast.shore[j]));
        for (const DrawnRun& run : evolution.runs) {
            const Hundredths shore = run.vertices.shore[j];
            // An empty value breaks the line. With positions known at runs 1, 2, 4 and 5 but not
            // at 3, the curve ends at run 2 and starts again at run 4, and no stroke suggests a
            // position in between.
            line.add(axis.at(evolution, run),
                     shore == kUnknown ? std::nullopt : std::optional<double>(toUnits(shore)));
        }
        appendPath(svg, "transect", line.finish(), paletteColour(t), kTransectStyle,
                   "Shore position at " + transectName(evolution, j, unit));
        if (!marked) {
            continue;
        }
        // A second pass over the runs puts the markers after the path in the document, and SVG
        // paints later elements over earlier ones.
        for (const DrawnRun& run : evolution.runs) {
            const Hundredths shore = run.vertices.shore[j];
            if (shore != kUnknown) {
                // The marker's title gives the run, its date when the axis has a calendar, and the
                // position in the hundredths the script holds.
                appendMarker(
                    svg, "transect-point", panel.px(axis.at(evolution, run)),
                    panel.py(toUnits(shore)), paletteColour(t), MarkerShape::Circle,
                    runDescription(run) +
                        (axis.calendar
                             ? ", " + formatDateTime(axis.calendar->at(axis.at(evolution, run)))
                             : std::string()) +
                        ": " + formatHundredths(shore) + unit);
            }
        }
    }
    svg.close("g").line();
}

// The observations above the lines, each a dot ringed in white.
void appendObservations(Writer& svg, const Evolution& evolution,
                        const std::vector<Transect>& transects,
                        const std::vector<TransectObservations>& observations, const Panel& panel,
                        const TimeAxis& axis, const std::string& unit) {
    // Without observations the figure gets no empty group.
    if (observations.empty()) {
        return;
    }
    svg.open("g", {{"id", "observations"}}).line();
    for (const TransectObservations& observed : observations) {
        // `observed.transect` is an index into `transects`, not a point of the coast. It picks the
        // colour of the curve the dots are compared with, and the point is looked up through it.
        const std::string colour = paletteColour(observed.transect);
        const std::string where = transectName(evolution, transects[observed.transect].point, unit);
        for (const TransectObservations::Value& v : observed.values) {
            // Observation times are in the wave-climate files' unit, so they are scaled to the
            // axis's unit here, by the same factor makeTransectSvg uses when it widens the x
            // range.
            svg.titled("circle",
                       {{"class", "observation"},
                        {"cx", number(panel.px(v.time * axis.scale.perFileUnit))},
                        {"cy", number(panel.py(v.shore))},
                        {"r", "4.5"},
                        {"fill", colour},
                        {"stroke", "#ffffff"},
                        {"stroke-width", "1"}},
                       "Observed at " + where + ", " + formatDateTime(v.date) + ": " +
                           formatRoundTrip(v.shore) + unit);
        }
    }
    svg.close("g").line();
}

// The legend lists the curves in transect order, then one marker for each set of observations,
// then the notes.
void appendTransectLegend(Writer& svg, const Evolution& evolution,
                          const std::vector<Transect>& transects,
                          const std::vector<TransectObservations>& observations,
                          const TimeAxis& axis, const std::string& unit, double top) {
    Legend legend(svg, top);
    for (std::size_t t = 0; t < transects.size(); ++t) {
        std::string label = transectName(evolution, transects[t].point, unit);
        // A transect whose reason is "chosen" is named by its place alone; another reason follows
        // the name after a colon.
        if (transects[t].why != "chosen") {
            label += ": " + transects[t].why;
        }
        legend.line(paletteColour(t), kTransectStyle, label);
    }
    for (const TransectObservations& observed : observations) {
        legend.marker(
            paletteColour(observed.transect), MarkerShape::Circle,
            "Observed at " + transectName(evolution, transects[observed.transect].point, unit));
    }
    legend.gap(6);
    legend.note(
        "At time 0 the initial shoreline of costa.inp; then each run's script, "
        "truncated to hundredths as lido writes it.");
    if (!axis.timed) {
        legend.note(
            "Runs are placed by their order in the session: the wave-climate files "
            "give their model times.");
    }
    legend.finish();
}

}  // namespace

std::string makeTransectSvg(const Evolution& evolution, const std::vector<Transect>& transects,
                            const PictureOptions& options,
                            const std::vector<TransectObservations>& observations) {
    const TimeAxis axis = timeAxis(evolution, options);
    Panel panel;
    panel.top = figureTop(evolution);
    panel.height = kTimePanelHeight;
    panel.x = timeRange(evolution, axis);
    // Observations may be later than the last run, so they widen the time range. That needs model
    // times: on an axis of session order an observation has no place.
    if (axis.timed) {
        for (const TransectObservations& observed : observations) {
            for (const TransectObservations::Value& v : observed.values) {
                panel.x.add(v.time * axis.scale.perFileUnit);
            }
        }
    }
    panel.y = shoreRange(evolution, transects, observations);
    const double height = panel.top + panel.height + kBottom + 20;
    // The space is part of the unit, so "m" becomes " m" and a figure without a unit shows bare
    // numbers with nothing trailing.
    const std::string unit = options.unit.empty() ? "" : " " + options.unit;

    const std::string title =
        evolution.base + ": shore position through time at " +
        lido::text::plural(static_cast<long long>(transects.size()), "transect", "transects");
    std::string out;
    Writer svg(out);
    startDocument(svg, kWidth, height, title);
    svg.open("defs").line();
    // The clip's name must match the one appendTransectLines gives its group. The panel's ranges
    // and height are settled by now, and everything below draws with them.
    appendClip(svg, "transect-area", panel);
    svg.close("defs").line();
    appendHeading(svg, evolution, title,
                  axis.timed
                      ? "Each point is the shoreline a run's script draws, at the end of the run"
                      : "Each point is the shoreline a run's script draws");
    appendTimeAxes(svg, panel, axis, "Shore position" + unitSuffix(options.unit), 6);
    // The year ends are written before the curves and so lie beneath them.
    appendYearEnds(svg, panel, yearEnds(evolution, axis));
    appendTransectLines(svg, evolution, transects, panel, axis, unit);
    // On an untimed axis an empty list stands in for the observations, here and in the legend call
    // below. Both calls must use the same condition, or the legend would name dots that are not
    // drawn.
    appendObservations(svg, evolution, transects,
                       axis.timed ? observations : std::vector<TransectObservations>{}, panel, axis,
                       unit);
    appendTransectLegend(svg, evolution, transects,
                         axis.timed ? observations : std::vector<TransectObservations>{}, axis,
                         unit, panel.top);
    endDocument(svg);
    return out;
}

}  // namespace lido::plot
