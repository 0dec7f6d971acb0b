// The sand budget figure: each run's volume change against its point terms, with what the
// scripts' truncation can hide at most; and below it the model's own imbalance, the difference
// corrected for the truncation's average shift, against the band the truncation leaves it in.
#include <array>
#include <functional>

#include "legend.h"
#include "plot/figures.h"
#include "plot/numbers.h"
#include "time_axis.h"

namespace lido::plot {

using namespace svg;

namespace {

// The colours and styles below serve both the drawn shapes and their legend samples, so changing
// one here keeps the two alike.
constexpr const char* kVolumeColour = "#0072b2";
constexpr const char* kPointTermColour = "#e69f00";
constexpr const char* kDifferenceColour = "#000000";
constexpr const char* kHeldColour = "#d62728";
const Attributes kVolumeStyle{{"stroke-width", "1.6"}};
const Attributes kPointTermStyle{{"stroke-width", "1.6"}, {"stroke-dasharray", "6 3"}};
const Attributes kDifferenceStyle{{"stroke-width", "1.4"}};
const Attributes kBandFill{{"fill", "#000000"}, {"fill-opacity", "0.1"}};
const Attributes kImbalanceFill{{"fill", "#0072b2"}, {"fill-opacity", "0.15"}};

// The budget's panels and how its runs lie on their time axis.
struct BudgetPlot : TwoPanelFigure {
    // Both members are references, so the evolution and the budgets must outlive the plot. Entry r
    // of budgets belongs to entry r of evolution.runs.
    const Evolution& evolution;
    const std::vector<RunBudget>& budgets;
    // closing counts only among the known budgets, so it is at most known.
    std::size_t known = 0, closing = 0;

    // Each run's value is drawn over the model time the run covers, from its start to its end.
    std::pair<double, double> span(std::size_t r) const {
        const DrawnRun& run = evolution.runs[r];
        const WaveFile* wave = evolution.waveFile(run);
        const double end = axis.at(evolution, run);
        // The axis gives the end of the run, and the start is found by going back over the wave
        // file's duration in axis units: an end of 30, a duration of 10 and 0.5 per file unit give
        // 25 to 30. Without a wave file the run shrinks to a single instant.
        const double start = wave != nullptr ? end - wave->duration * axis.scale.perFileUnit : end;
        return {start, end};
    }
};

BudgetPlot budgetPlot(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                      const PictureOptions& options) {
    BudgetPlot plot{twoPanelFigure(evolution, options, 0.6), evolution, budgets};
    Range volumes, differences;
    // Starting from zero keeps the zero line inside both panels. If no budget is known, the range
    // stays at 0 to 0 and padded makes it -1 to 1.
    volumes.add(0);
    differences.add(0);
    for (const RunBudget& budget : budgets) {
        if (!budget.known) {
            continue;
        }
        ++plot.known;
        plot.closing += budget.closes() ? 1 : 0;
        volumes.add(budget.volumeChange);
        // Both edges of the band go into the range, not just the lines, so that the band fits in
        // the panel. A volume change of 120 with point terms of 100 and a bound of 30 gives 0 to
        // 130, and the padding of 0.08 widens that to -10.4 to 140.4.
        volumes.add(budget.pointTerms + budget.bound);
        volumes.add(budget.pointTerms - budget.bound);
        differences.add(budget.imbalance);
        differences.add(budget.imbalanceBound);
        differences.add(-budget.imbalanceBound);
    }
    plot.top.y = volumes.padded(0.08);
    plot.bottom.y = differences.padded(0.08);
    return plot;
}

// A band about a value, run by run: `centre` give or take `half`.
void appendBand(Writer& svg, const BudgetPlot& plot, const Panel& panel,
                double (*centre)(const RunBudget&), double (*half)(const RunBudget&),
                const Attributes& fill, const std::string& title) {
    std::string d;
    const std::vector<RunBudget>& budgets = plot.budgets;
    // Traces the band as one closed outline: forward along the upper edge, then back along the
    // lower one, with Z joining the last corner to the first. For three runs the order is 0, 1, 2
    // and then 2, 1, 0.
    for (int side : {1, -1}) {
        for (std::size_t k = 0; k < budgets.size(); ++k) {
            const std::size_t r = side > 0 ? k : budgets.size() - 1 - k;
            // An unknown run adds no corners, so the outline goes straight from the known run
            // before it to the next one.
            if (!budgets[r].known) {
                continue;
            }
            auto [start, end] = plot.span(r);
            const double y = panel.py(centre(budgets[r]) + side * half(budgets[r]));
            // Each run adds two corners at the same height, which makes the edge a row of steps.
            // On the way back the end comes before the start; otherwise the outline would cross
            // itself within each run.
            for (double x : side > 0 ? std::array{start, end} : std::array{end, start}) {
                d += (d.empty() ? "M" : " L") + number(panel.px(x)) + "," + number(y);
            }
        }
    }
    if (!d.empty()) {
        svg.titled(
            "path",
            Attributes{{"class", "bound"}} + fill + Attributes{{"stroke", "none"}, {"d", d + " Z"}},
            title);
    }
}

// A value of every run, drawn level over the time the run covers.
std::string series(const BudgetPlot& plot, const Panel& panel,
                   const std::function<double(const RunBudget&)>& value) {
    DataLine line(panel);
    for (std::size_t r = 0; r < plot.budgets.size(); ++r) {
        auto [start, end] = plot.span(r);
        // Unknown runs are handed over too, as nullopt, so the line is told of the gap and value
        // is not called on a budget that has no figures.
        line.addLevel(
            start, end,
            plot.budgets[r].known ? std::optional<double>(value(plot.budgets[r])) : std::nullopt);
    }
    return line.finish();
}

void appendVolumes(Writer& svg, const BudgetPlot& plot) {
    openPanelGroup(svg, "volumes", "volume-area");
    appendZeroLine(svg, plot.top, "0.8");
    // The band where the volume change the scripts show lies when the model's budget closes: the
    // point terms' total give or take what the truncation can hide.
    appendBand(
        svg, plot, plot.top, [](const RunBudget& b) { return b.pointTerms; },
        [](const RunBudget& b) { return b.bound; }, kBandFill,
        "What the scripts' truncation can hide at most");
    appendPath(svg, "point-terms",
               series(plot, plot.top, [](const RunBudget& b) { return b.pointTerms; }),
               kPointTermColour, kPointTermStyle, "Point terms' total");
    appendPath(svg, "volume-change",
               series(plot, plot.top, [](const RunBudget& b) { return b.volumeChange; }),
               kVolumeColour, kVolumeStyle, "Volume change");
    svg.close("g").line();
}

// Each run's marker on its imbalance: a diamond for a run with held points.
void appendRunMarkers(Writer& svg, const BudgetPlot& plot) {
    // With many runs the plain circles would crowd the line, so above kMarkedRuns only runs with
    // held points or a budget that does not close get a marker.
    const bool marked = plot.evolution.runs.size() <= kMarkedRuns;
    const std::string& volume = plot.volume;
    for (std::size_t r = 0; r < plot.budgets.size(); ++r) {
        const RunBudget& budget = plot.budgets[r];
        if (!budget.known) {
            continue;
        }
        auto [start, end] = plot.span(r);
        // The marker sits halfway through the run, on the level piece that series draws for it: a
        // run from 10 to 20 is marked at 15.
        const double x = plot.bottom.px((start + end) / 2);
        const double y = plot.bottom.py(budget.imbalance);
        const std::string numbers =
            runDescription(plot.evolution.runs[r]) + ": volume change " +
            formatSignificant(budget.volumeChange) + volume + ", point terms " +
            formatSignificant(budget.pointTerms) + volume + ", difference " +
            formatSignificant(budget.difference) + volume + " (the truncation hides at most " +
            formatSignificant(budget.bound) + volume + "); model imbalance " +
            formatSignificant(budget.imbalance) + volume + " (bound " +
            formatSignificant(budget.imbalanceBound) + volume + ")";
        const std::string note = budget.note();
        // Held points are tested first, so such a run gets the diamond whether or not it closes;
        // the added class "differs" tells the two cases apart.
        if (budget.held > 0) {
            appendMarker(svg, budget.closes() ? "held" : "held differs", x, y, kHeldColour,
                         MarkerShape::Diamond,
                         numbers + "; " + std::to_string(budget.held) +
                             " points held on their limit" + (note.empty() ? "" : "; " + note));
        } else if (marked || !budget.closes()) {
            appendMarker(svg, budget.closes() ? "closes" : "differs", x, y, kDifferenceColour,
                         MarkerShape::Circle, numbers + (note.empty() ? "" : "; " + note));
        }
    }
}

void appendDifferences(Writer& svg, const BudgetPlot& plot) {
    // makeBudgetSvg passes the same "difference-area" to startTwoPanelFigure, so the name has to
    // be changed in both places together.
    openPanelGroup(svg, "differences", "difference-area");
    // This band lies about zero, unlike the one in the upper panel, which follows the point terms.
    // A run's line leaves it when its imbalance is larger than its own imbalanceBound in either
    // direction.
    appendBand(
        svg, plot, plot.bottom, [](const RunBudget&) { return 0.0; },
        [](const RunBudget& b) { return b.imbalanceBound; }, kImbalanceFill,
        "What the scripts' truncation leaves, but once in a million runs");
    appendZeroLine(svg, plot.bottom, "0.8");
    appendPath(svg, "imbalance",
               series(plot, plot.bottom, [](const RunBudget& b) { return b.imbalance; }),
               kDifferenceColour, kDifferenceStyle, "Model imbalance");
    // The markers come last so that they lie on top, where the pointer reaches their texts rather
    // than the line beneath.
    appendRunMarkers(svg, plot);
    svg.close("g").line();
}

void appendBudgetLegend(Writer& svg, const BudgetPlot& plot) {
    Legend legend(svg, plot.top.top);
    legend.line(kVolumeColour, kVolumeStyle, "Volume change of the run");
    legend.line(kPointTermColour, kPointTermStyle, "Point terms' total");
    legend.swatch(kBandFill, "Truncation hides at most");
    legend.line(kDifferenceColour, kDifferenceStyle, "Model imbalance");
    legend.swatch(kImbalanceFill, "Truncation leaves it within");
    legend.marker(kHeldColour, MarkerShape::Diamond, "Points held on the limit");
    legend.gap(6);
    // Counts known budgets only. With 52 budgets, 50 known and 48 closing, this reads "48 of 50
    // runs close" and the next note reports the other 2.
    legend.note(std::to_string(plot.closing) + " of " + std::to_string(plot.known) +
                    " runs close: their model imbalance lies within what the scripts' truncation "
                    "leaves (it exceeds the band by chance once in a million runs).",
                "closing-note");
    const std::vector<RunBudget>& budgets = plot.budgets;
    if (plot.known < budgets.size()) {
        legend.note(std::to_string(budgets.size() - plot.known) +
                    " runs without a budget: no script for the run before them, or "
                    "positions shown as asterisks.");
    }
    // Names at most the first four runs that do not close, in run order, to keep the legend short.
    // listed goes up only when a note is written, so closing and unknown runs in between do not
    // use up the four places.
    std::size_t listed = 0;
    for (std::size_t r = 0; r < budgets.size() && listed < 4; ++r) {
        if (budgets[r].known && !budgets[r].closes()) {
            const std::string note = budgets[r].note();
            // A run whose budget has no note of its own is put down to the model's arithmetic.
            legend.note("Not closing: " + runDescription(plot.evolution.runs[r]) + ", " +
                            formatSignificant(budgets[r].imbalance) + plot.volume +
                            (note.empty() ? " (the model's arithmetic)" : " (" + note + ")") + ".",
                        "differs-note");
            ++listed;
        }
    }
    legend.note(
        "The imbalance is the difference plus the truncation's average shift (a run from the "
        "initial shoreline ends truncated, not its start). With no limit at work it is the sand "
        "the model's single-precision arithmetic lost, which grows as dt shrinks.");
    legend.note(
        "A positive point term removes sand: its total is -pointTerm \u00d7 the "
        "run's model time.");
    legend.finish();
}

}  // namespace

// budgets needs one entry for each of evolution.runs, in the same order, since the runs and their
// budgets are looked up by a shared index.
std::string makeBudgetSvg(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                          const PictureOptions& options) {
    // The plot is worked out before anything is written, because the axes, bands and lines all
    // depend on its finished ranges.
    const BudgetPlot plot = budgetPlot(evolution, budgets, options);
    std::string out;
    Writer svg(out);
    startTwoPanelFigure(svg, evolution, plot, evolution.base + ": sand budget of each run",
                        {"Volume change of the points the model moves (D \u00d7 \u0394y \u00d7 "
                         "dx from the scripts) against the point terms' total",
                         "difference-area", "Model imbalance" + unitSuffix(options.unit, "\u00b3"),
                         "The model's imbalance: volume change minus point terms, corrected for "
                         "the truncation's average shift"},
                        options.unit);
    appendVolumes(svg, plot);
    appendDifferences(svg, plot);
    appendBudgetLegend(svg, plot);
    // Writer puts its output into out, so the document has to be ended before out is returned.
    endDocument(svg);
    return out;
}

}  // namespace lido::plot
