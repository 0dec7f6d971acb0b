// The sand budget of a face-centred session, from its description: each run's change of the
// volume the stretch holds against what its ends brought in, its sources added and its sinks
// removed; and below it the step's stability number and the sub-steps it was cut into.
#include <algorithm>
#include <cmath>
#include <functional>

#include "legend.h"
#include "plot/figures.h"
#include "plot/numbers.h"
#include "plot/tables.h"
#include "time_axis.h"

namespace lido::plot {

using namespace svg;

namespace {

// Each colour and its matching style are used twice, by the curve and by its line in the legend,
// so a change made here keeps the two alike.
constexpr const char* kStoredColour = "#0072b2";
constexpr const char* kEndsColour = "#e69f00";
constexpr const char* kAddedColour = "#009e73";
constexpr const char* kRemovedColour = "#d55e00";
constexpr const char* kStabilityColour = "#000000";
const Attributes kStoredStyle{{"stroke-width", "2"}};
const Attributes kEndsStyle{{"stroke-width", "1.6"}, {"stroke-dasharray", "6 3"}};
const Attributes kAddedStyle{{"stroke-width", "1.6"}};
const Attributes kRemovedStyle{{"stroke-width", "1.6"}, {"stroke-dasharray", "2 3"}};
const Attributes kStabilityStyle{{"stroke-width", "1.6"}};
constexpr const char* kLimitColour = "#d62728";
const Attributes kLimitStyle{{"stroke-width", "1"}, {"stroke-dasharray", "5 4"}};

// Adds the session to the shared two-panel layout so that the helpers below need one argument. It
// holds a reference, so the Evolution has to outlive the plot.
struct SchemePlot : TwoPanelFigure {
    const Evolution& evolution;

    // The run's start and end in the axis' unit, taken from the scheme's own start time and
    // duration rather than from run.elapsed. It dereferences schemeFacts, so callers check that
    // first. With perFileUnit 0.5, a start of 10 and a duration of 4 give 5 to 7.
    std::pair<double, double> span(const DrawnRun& run) const {
        const model::RunFacts& f = *run.schemeFacts;
        return {f.startTime * axis.scale.perFileUnit,
                (f.startTime + f.duration) * axis.scale.perFileUnit};
    }
};

// Builds the path data of one curve as a level per run: the picked value holds from the run's
// start to its end. The value function also sets the sign, which is how sinks come to be drawn
// below zero.
std::string series(const SchemePlot& plot, const Panel& panel,
                   const std::function<double(const model::RunFacts&)>& value) {
    DataLine line(panel);
    for (const DrawnRun& run : plot.evolution.runs) {
        if (!run.schemeFacts) {
            // An empty value breaks the curve here instead of bridging the run without facts.
            // DataLine::add ignores x in that case, so the 0 is not a position.
            line.add(0, std::nullopt);
            continue;
        }
        auto [start, end] = plot.span(run);
        line.addLevel(start, end, value(*run.schemeFacts));
    }
    return line.finish();
}

// The description attached to a run's markers, the same text in both panels. It needs schemeFacts
// to be set. The two ends are summed into one figure, and the removed volume is printed as stored,
// without the minus sign it gets in the top panel.
std::string runNumbers(const DrawnRun& run, const std::string& volume) {
    const model::RunFacts& f = *run.schemeFacts;
    const model::Budget& b = f.budget;
    return runDescription(run) + ": stored " + formatSignificant(b.stored) + volume +
           ", through the ends " + formatSignificant(b.lowEnd + b.highEnd) + volume + ", added " +
           formatSignificant(b.added) + volume + ", removed " + formatSignificant(b.removed) +
           volume + ", residual " + formatSignificant(b.residual()) + volume + "; " +
           std::to_string(f.steps) + " steps in " + std::to_string(f.subSteps) +
           " sub-steps (at most " + std::to_string(f.largestSubSteps) +
           " a step), stability number " + formatSignificant(f.stabilityNumber) + " at point " +
           std::to_string(f.worstPoint);
}

// The top panel: each run's volumes.
void appendVolumes(Writer& svg, const SchemePlot& plot) {
    const Evolution& evolution = plot.evolution;
    openPanelGroup(svg, "volumes", "volume-area");
    appendZeroLine(svg, plot.top, "0.8");
    appendPath(svg, "ends",
               series(plot, plot.top,
                      [](const model::RunFacts& f) { return f.budget.lowEnd + f.budget.highEnd; }),
               kEndsColour, kEndsStyle, "Brought in through the ends");
    appendPath(svg, "added",
               series(plot, plot.top, [](const model::RunFacts& f) { return f.budget.added; }),
               kAddedColour, kAddedStyle, "Added by sources");
    // Negated so that sinks plot on the opposite side of the zero line from sources;
    // makeSchemeBudgetSvg negates it in the same way when it sizes the axis.
    appendPath(svg, "removed",
               series(plot, plot.top, [](const model::RunFacts& f) { return -f.budget.removed; }),
               kRemovedColour, kRemovedStyle, "Removed by sinks");
    // Drawn after the other three curves, because SVG paints in document order and the stored
    // change should stay visible where the lines overlap.
    appendPath(svg, "stored",
               series(plot, plot.top, [](const model::RunFacts& f) { return f.budget.stored; }),
               kStoredColour, kStoredStyle, "Change of the volume the stretch holds");
    // With more than kMarkedRuns runs the markers are left out and just the curves remain.
    const bool marked = evolution.runs.size() <= kMarkedRuns;
    for (const DrawnRun& run : evolution.runs) {
        if (run.schemeFacts && marked) {
            // The marker sits halfway along the run's level, on the stored curve, so it points at
            // the run and not at a boundary shared with its neighbour.
            auto [start, end] = plot.span(run);
            appendMarker(svg, "run-budget", plot.top.px((start + end) / 2),
                         plot.top.py(run.schemeFacts->budget.stored), kStoredColour,
                         MarkerShape::Circle, runNumbers(run, plot.volume));
        }
    }
    svg.close("g").line();
}

// The bottom panel: each run's stability number and the sub-steps it was cut into.
void appendStability(Writer& svg, const SchemePlot& plot) {
    const Evolution& evolution = plot.evolution;
    const bool marked = evolution.runs.size() <= kMarkedRuns;
    openPanelGroup(svg, "stability", "stability-area");
    // This line is always within the panel's range, because makeSchemeBudgetSvg adds the limit to
    // that range even when each run stays far below it.
    appendLine(svg, plot.bottom.left, plot.bottom.py(model::kStabilityLimit),
               plot.bottom.left + plot.bottom.width, plot.bottom.py(model::kStabilityLimit),
               Attributes{{"class", "stability-limit"}, {"stroke", kLimitColour}} + kLimitStyle);
    appendPath(
        svg, "stability-number",
        series(plot, plot.bottom, [](const model::RunFacts& f) { return f.stabilityNumber; }),
        kStabilityColour, kStabilityStyle, "Stability number of a step of dt");
    for (const DrawnRun& run : evolution.runs) {
        // Both tests skip the whole pass, so the sub-step counts further down appear just for runs
        // that also have a marker.
        if (!run.schemeFacts || !marked) {
            continue;
        }
        auto [start, end] = plot.span(run);
        const double x = plot.bottom.px((start + end) / 2);
        const double y = plot.bottom.py(run.schemeFacts->stabilityNumber);
        appendMarker(svg, "sub-steps", x, y, kStabilityColour, MarkerShape::Circle,
                     runNumbers(run, plot.volume));
        // The counts need more room than the markers and so have a limit of their own, 40 runs.
        // SVG's y grows downwards, so y - 7 places the text above the marker.
        if (evolution.runs.size() <= 40) {
            appendText(svg, x, y - 7, "\u00d7" + std::to_string(run.schemeFacts->largestSubSteps),
                       {{"class", "sub-step-count"},
                        {"text-anchor", "middle"},
                        {"font-size", "10"},
                        {"fill", "#333"},
                        {"stroke", "none"}});
        }
    }
    svg.close("g").line();
}

// The legend and the notes of the largest residual and sub-step count.
void appendSchemeLegend(Writer& svg, const SchemePlot& plot, double residual,
                        std::int64_t largest) {
    Legend legend(svg, plot.top.top);
    legend.line(kStoredColour, kStoredStyle, "Change of the volume held");
    legend.line(kEndsColour, kEndsStyle, "Brought in through the ends");
    legend.line(kAddedColour, kAddedStyle, "Added by sources");
    legend.line(kRemovedColour, kRemovedStyle, "Removed by sinks (negative)");
    legend.line(kStabilityColour, kStabilityStyle, "Stability number of a step");
    // The 0.5 here and in the figure's subtitle is plain text, while the line is placed by
    // model::kStabilityLimit; changing that constant means changing both texts too.
    legend.line(kLimitColour, kLimitStyle, "Limit of a sub-step, 0.5");
    legend.gap(6);
    legend.note(
        "The change held equals the ends plus the sources minus the sinks: the largest "
        "residual of a run is " +
            formatSignificant(residual) + plot.volume + ", round-off.",
        "residual-note");
    legend.note("Each step was cut into at most " + std::to_string(largest) +
                    " sub-steps (\u00d7n above each run), so that every sub-step is stable.",
                "sub-step-note");
    legend.finish();
}

}  // namespace

// Works in two passes over the runs. The first collects the value ranges, the largest residual and
// the largest sub-step count; the second draws. The ranges must be set before startTwoPanelFigure,
// which draws the axes from them.
std::string makeSchemeBudgetSvg(const Evolution& evolution, const PictureOptions& options) {
    // The 0.5 is the lower panel's share of kTimePanelHeight, not the stability limit.
    SchemePlot plot{twoPanelFigure(evolution, options, 0.5), evolution};
    Range volumes, stability;
    // Starting from zero keeps the zero line in view and leaves neither range empty when no run
    // has scheme facts.
    volumes.add(0);
    stability.add(0);
    stability.add(model::kStabilityLimit);
    double residual = 0;
    std::int64_t largest = 0;
    for (const DrawnRun& run : evolution.runs) {
        if (!run.schemeFacts) {
            continue;
        }
        const model::Budget& b = run.schemeFacts->budget;
        // These are the same four signed values that appendVolumes draws. A curve added there
        // needs its value here as well, or it may run outside the panel.
        for (double v : {b.stored, b.lowEnd + b.highEnd, b.added, -b.removed}) {
            volumes.add(v);
        }
        stability.add(run.schemeFacts->stabilityNumber);
        // A residual can have either sign, so sizes are compared: -3 outweighs 2, and the note
        // then reports 3.
        residual = std::max(residual, std::fabs(b.residual()));
        largest = std::max(largest, run.schemeFacts->largestSubSteps);
    }
    plot.top.y = volumes.padded(0.08);
    plot.bottom.y = stability.padded(0.08);
    // Padding can carry the lower edge below zero; this brings it back so that the stability axis
    // starts at 0.
    plot.bottom.y.low = std::max(plot.bottom.y.low, 0.0);

    std::string out;
    Writer svg(out);
    // The clip name "stability-area" given here must match the one appendStability opens its group
    // with, and likewise "volume-area", which startTwoPanelFigure defines itself.
    startTwoPanelFigure(
        svg, evolution, plot, evolution.base + ": sand budget of each run",
        {"The face-centred scheme's own budget of the moving stretch (\u03a3 D dx \u0394y), run "
         "by run, from the session's description",
         "stability-area", "Stability number of a step",
         "The stability number r of a step of dt; each step is cut into ceil(r / 0.5) sub-steps"},
        options.unit);

    appendVolumes(svg, plot);
    appendStability(svg, plot);
    appendSchemeLegend(svg, plot, residual, largest);
    endDocument(svg);
    return out;
}

// Writes one row per run, with times in the session's own unit and not the scaled unit of the
// figure. Numbers go through formatRoundTrip, unlike the shortened ones in the markers'
// descriptions.
void writeSchemeBudgetCsv(const Evolution& evolution, std::ostream& out,
                          const std::string& timeUnit, const std::string& unit,
                          const std::optional<Calendar>& calendar) {
    // A unit of "m" gives " (m3)"; without a unit the headers carry no brackets at all.
    const std::string volume = unit.empty() ? "" : " (" + unit + "3)";
    const std::string time = timeUnit.empty() ? "" : " (" + timeUnit + ")";
    out << "run,start" << time << ",duration" << time << (calendar ? ",date (UTC)" : "")
        << ",low end" << volume << ",high end" << volume << ",added" << volume << ",removed"
        << volume << ",stored" << volume << ",residual" << volume
        << ",steps,sub-steps,largest sub-steps,stability number,worst point,finished\r\n";
    for (const DrawnRun& run : evolution.runs) {
        std::string line = runLabel(run);
        if (!run.schemeFacts) {
            // A run without scheme facts still gets a row, holding just its label.
            out << line << "\r\n";
            continue;
        }
        const model::RunFacts& f = *run.schemeFacts;
        const model::Budget& b = f.budget;
        line += "," + formatRoundTrip(f.startTime) + "," + formatRoundTrip(f.duration);
        if (calendar) {
            // The date is that of the run's end, start plus duration, although the start is the
            // time in the first column. The header has its date column under the same condition.
            line += "," + formatDateTime(calendar->at(f.startTime + f.duration));
        }
        // The order must follow the header's, and the removed volume keeps its stored sign here.
        for (double v : {b.lowEnd, b.highEnd, b.added, b.removed, b.stored, b.residual()}) {
            line += "," + formatRoundTrip(v);
        }
        line += "," + std::to_string(f.steps) + "," + std::to_string(f.subSteps) + "," +
                std::to_string(f.largestSubSteps) + "," + formatRoundTrip(f.stabilityNumber) + "," +
                std::to_string(f.worstPoint) + "," + (f.finished ? "yes" : "no");
        out << line << "\r\n";
    }
}

}  // namespace lido::plot
