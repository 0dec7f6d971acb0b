// The sand budget figure: each run's volume change against its point terms, and their
// difference against the bound of the scripts' rounding.
#include <array>
#include <functional>

#include "legend.h"
#include "plot/figures.h"
#include "plot/numbers.h"
#include "time_axis.h"

namespace lido::plot {

using namespace svg;

namespace {

constexpr const char* kVolumeColour = "#0072b2";
constexpr const char* kPointTermColour = "#e69f00";
constexpr const char* kDifferenceColour = "#000000";
constexpr const char* kHeldColour = "#d62728";
const Attributes kVolumeStyle{{"stroke-width", "1.6"}};
const Attributes kPointTermStyle{{"stroke-width", "1.6"}, {"stroke-dasharray", "6 3"}};
const Attributes kDifferenceStyle{{"stroke-width", "1.4"}};
const Attributes kBandFill{{"fill", "#000000"}, {"fill-opacity", "0.1"}};

// The budget's panels and how its runs lie on their time axis.
struct BudgetPlot {
    const Evolution& evolution;
    const std::vector<RunBudget>& budgets;
    TimeAxis axis;
    Panel top, bottom;
    std::string volume;  // " m³"
    std::size_t known = 0, closing = 0;

    // Each run's value is drawn over the model time the run covers, from its start to its end.
    std::pair<double, double> span(std::size_t r) const {
        const DrawnRun& run = evolution.runs[r];
        const WaveFile* wave = evolution.waveFile(run);
        const double end = axis.at(evolution, run);
        const double start = wave != nullptr ? end - wave->duration * axis.scale.perFileUnit : end;
        return {start, end};
    }
};

BudgetPlot budgetPlot(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                      const PictureOptions& options) {
    BudgetPlot plot{evolution, budgets, timeAxis(evolution, options), {}, {}, {}};
    plot.volume = options.unit.empty() ? "" : " " + options.unit + "\u00b3";
    plot.top.top = figureTop(evolution);
    plot.top.height = kTimePanelHeight * 0.8;
    plot.top.x = timeRange(evolution, plot.axis);
    plot.bottom.top = plot.top.top + plot.top.height + kPanelGap;
    plot.bottom.height = kTimePanelHeight * 0.6;
    plot.bottom.x = plot.top.x;
    Range volumes, differences;
    volumes.add(0);
    differences.add(0);
    for (const RunBudget& budget : budgets) {
        if (!budget.known) {
            continue;
        }
        ++plot.known;
        plot.closing += budget.closes() ? 1 : 0;
        volumes.add(budget.volumeChange);
        volumes.add(budget.pointTerms + budget.bound);
        volumes.add(budget.pointTerms - budget.bound);
        differences.add(budget.difference);
        differences.add(budget.bound);
        differences.add(-budget.bound);
    }
    plot.top.y = volumes.padded(0.08);
    plot.bottom.y = differences.padded(0.08);
    return plot;
}

// The band of the rounding bound about a value, run by run.
void appendBand(Writer& svg, const BudgetPlot& plot, const Panel& panel,
                double (*centre)(const RunBudget&)) {
    std::string d;
    const std::vector<RunBudget>& budgets = plot.budgets;
    for (int side : {1, -1}) {
        for (std::size_t k = 0; k < budgets.size(); ++k) {
            const std::size_t r = side > 0 ? k : budgets.size() - 1 - k;
            if (!budgets[r].known) {
                continue;
            }
            auto [start, end] = plot.span(r);
            const double y = panel.py(centre(budgets[r]) + side * budgets[r].bound);
            for (double x : side > 0 ? std::array{start, end} : std::array{end, start}) {
                d += (d.empty() ? "M" : " L") + number(panel.px(x)) + "," + number(y);
            }
        }
    }
    if (!d.empty()) {
        svg.titled("path",
                   Attributes{{"class", "bound"}} + kBandFill +
                       Attributes{{"stroke", "none"}, {"d", d + " Z"}},
                   "Bound of the scripts' rounding");
    }
}

// A value of every run, drawn level over the time the run covers.
std::string series(const BudgetPlot& plot, const Panel& panel,
                   const std::function<double(const RunBudget&)>& value) {
    DataLine line(panel);
    for (std::size_t r = 0; r < plot.budgets.size(); ++r) {
        auto [start, end] = plot.span(r);
        const std::optional<double> y =
            plot.budgets[r].known ? std::optional<double>(value(plot.budgets[r])) : std::nullopt;
        line.add(start, y);
        line.add(end, y);
    }
    return line.finish();
}

void appendZero(Writer& svg, const Panel& panel) {
    svg.leaf("line", {{"class", "zero"},
                      {"x1", number(panel.left)},
                      {"y1", number(panel.py(0))},
                      {"x2", number(panel.left + panel.width)},
                      {"y2", number(panel.py(0))},
                      {"stroke", "#000"},
                      {"stroke-width", "0.8"}})
        .line();
}

void appendVolumes(Writer& svg, const BudgetPlot& plot) {
    openPanelGroup(svg, "volumes", "volume-area");
    appendZero(svg, plot.top);
    // The band where the volume change lies when the budget closes: the point terms' total
    // give or take the rounding bound.
    appendBand(svg, plot, plot.top, [](const RunBudget& b) { return b.pointTerms; });
    appendPath(svg, "point-terms",
               series(plot, plot.top, [](const RunBudget& b) { return b.pointTerms; }),
               kPointTermColour, kPointTermStyle, "Point terms' total");
    appendPath(svg, "volume-change",
               series(plot, plot.top, [](const RunBudget& b) { return b.volumeChange; }),
               kVolumeColour, kVolumeStyle, "Volume change");
    svg.close("g").line();
}

// Each run's marker on the difference: a diamond for a run with held points.
void appendRunMarkers(Writer& svg, const BudgetPlot& plot) {
    const bool marked = plot.evolution.runs.size() <= kMarkedRuns;
    const std::string& volume = plot.volume;
    for (std::size_t r = 0; r < plot.budgets.size(); ++r) {
        const RunBudget& budget = plot.budgets[r];
        if (!budget.known) {
            continue;
        }
        auto [start, end] = plot.span(r);
        const double x = plot.bottom.px((start + end) / 2);
        const double y = plot.bottom.py(budget.difference);
        const std::string numbers = runDescription(plot.evolution.runs[r]) + ": volume change " +
                                    formatSignificant(budget.volumeChange) + volume +
                                    ", point terms " + formatSignificant(budget.pointTerms) +
                                    volume + ", difference " +
                                    formatSignificant(budget.difference) + volume + " (bound " +
                                    formatSignificant(budget.bound) + volume + ")";
        const std::string note = budget.note();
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
    openPanelGroup(svg, "differences", "difference-area");
    appendBand(svg, plot, plot.bottom, [](const RunBudget&) { return 0.0; });
    appendZero(svg, plot.bottom);
    appendPath(svg, "difference",
               series(plot, plot.bottom, [](const RunBudget& b) { return b.difference; }),
               kDifferenceColour, kDifferenceStyle, "Difference");
    appendRunMarkers(svg, plot);
    svg.close("g").line();
}

void appendBudgetLegend(Writer& svg, const BudgetPlot& plot) {
    Legend legend(svg, plot.top.top);
    legend.line(kVolumeColour, kVolumeStyle, "Volume change of the run");
    legend.line(kPointTermColour, kPointTermStyle, "Point terms' total");
    legend.line(kDifferenceColour, kDifferenceStyle, "Difference");
    legend.swatch(kBandFill, "Rounding bound");
    legend.marker(kHeldColour, MarkerShape::Diamond, "Points held on the limit");
    legend.gap(6);
    legend.note(std::to_string(plot.closing) + " of " + std::to_string(plot.known) +
                    " runs close within the bound of the scripts' rounding (the sum of D \u00d7 "
                    "dx \u00d7 0.01 over the stretch).",
                "closing-note");
    const std::vector<RunBudget>& budgets = plot.budgets;
    if (plot.known < budgets.size()) {
        legend.note(std::to_string(budgets.size() - plot.known) +
                    " runs without a budget: no script for the run before them, or "
                    "positions shown as asterisks.");
    }
    std::size_t listed = 0;
    for (std::size_t r = 0; r < budgets.size() && listed < 4; ++r) {
        if (budgets[r].known && !budgets[r].closes()) {
            const std::string note = budgets[r].note();
            legend.note("Not closing: " + runDescription(plot.evolution.runs[r]) + ", " +
                            formatSignificant(budgets[r].difference) + plot.volume +
                            (note.empty() ? "" : " (" + note + ")") + ".",
                        "differs-note");
            ++listed;
        }
    }
    legend.note(
        "A positive point term removes sand: its total is -pointTerm \u00d7 the "
        "run's model time.");
    legend.finish();
}

}  // namespace

std::string makeBudgetSvg(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                          const PictureOptions& options) {
    const BudgetPlot plot = budgetPlot(evolution, budgets, options);
    const double height = plot.bottom.top + plot.bottom.height + kBottom;
    const std::string title = evolution.base + ": sand budget of each run";
    std::string out;
    Writer svg(out);
    startDocument(svg, kWidth, height, title);
    svg.open("defs").line();
    appendClip(svg, "volume-area", plot.top);
    appendClip(svg, "difference-area", plot.bottom);
    svg.close("defs").line();
    appendHeading(svg, evolution, title,
                  "Volume change of the points the model moves (D \u00d7 \u0394y \u00d7 dx from "
                  "the scripts) against the point terms' total");
    appendAxes(svg, plot.top, "Volume per run" + unitSuffix(options.unit, "\u00b3"),
               plot.axis.title, 6);
    appendAxes(svg, plot.bottom, "Difference" + unitSuffix(options.unit, "\u00b3"), plot.axis.title,
               4);
    appendText(svg, kLeft, plot.bottom.top - 12,
               "Volume change minus point terms, and the bound of the scripts' rounding",
               {{"font-size", "12"}, {"fill", "#444"}});
    appendVolumes(svg, plot);
    appendDifferences(svg, plot);
    appendBudgetLegend(svg, plot);
    endDocument(svg);
    return out;
}

}  // namespace lido::plot
