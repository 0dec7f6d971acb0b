// The evolution figure: a plan view of the shorelines with what the model holds fixed marked,
// and below it their change from the initial shoreline, with axes at round numbers and a
// legend on the right.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "evolution_parts.h"
#include "plot/figures.h"
#include "plot/numbers.h"

namespace lido::plot {

using namespace svg;

namespace {

// Where the panels lie, and the exaggeration they show.
struct PlanLayout {
    // Neither left nor width is set by planLayout, so both panels keep the defaults of Panel
    // there; with the x range copied from one to the other, a point stands in the same pixel
    // column in both.
    Panel plan, change;
    // Pixels per cross-shore unit divided by pixels per alongshore unit: the option's value when
    // it is positive, otherwise the ratio that follows from the fitted height.
    double exaggeration = 0;
    // The height of the whole picture, not of a panel; makeSvg hands it to startDocument.
    double height = 0;
};

// The ranges of the distances, the positions (the coast's included) and the changes.
struct DataRanges {
    Range distances, positions, changes;
};

// Takes in every run, not only the drawn ones, so the axes stay the same whatever maxRuns is. The
// coast's arrays and each run's vertices must have at least as many entries as evolution.distance,
// because one index serves them all.
DataRanges dataRanges(const Evolution& evolution) {
    const InitialCoastline& coast = evolution.coast;
    const std::size_t points = evolution.distance.size();
    DataRanges ranges;
    for (const DrawnRun& run : evolution.runs) {
        for (std::size_t j = 0; j < points; ++j) {
            // Distance and shore are tested apart: a vertex whose shore is unknown still widens
            // the alongshore range.
            if (run.vertices.distance[j] != kUnknown) {
                ranges.distances.add(toUnits(run.vertices.distance[j]));
            }
            if (run.vertices.shore[j] != kUnknown) {
                // A shore of 105.5 where the coast began at 100 adds 105.5 to the positions and
                // 5.5 to the changes.
                double shore = toUnits(run.vertices.shore[j]);
                ranges.positions.add(shore);
                ranges.changes.add(shore - static_cast<double>(coast.shore[j]));
            }
        }
    }
    // The limit and the initial shoreline are drawn in the plan view too, so they must fit in it
    // even where no run comes near them.
    for (std::size_t j = 0; j < points; ++j) {
        ranges.positions.add(static_cast<double>(coast.shore[j]));
        ranges.positions.add(static_cast<double>(coast.limit[j]));
    }
    // Keeps the zero line in view when all changes have the same sign, and gives the range a value
    // when no shore is known.
    ranges.changes.add(0);
    return ranges;
}

// The plan view's height for a given exaggeration; the cross-shore range grows where the data
// would make the view lower than its least height. Throws OptionError for an exaggeration the
// picture cannot hold.
void exaggerate(Panel& plan, double exaggeration, double horizontalScale) {
    // A cross-shore range wider than this has no tick labels a person can read.
    constexpr double kLargestHalfRange = 1e15;
    // Pixels per cross-shore unit. At 0.5 pixels per unit alongshore, an exaggeration of 10 gives
    // 5, and a span of 40 becomes 200 pixels tall.
    const double verticalScale = exaggeration * horizontalScale;
    plan.height = plan.y.span() * verticalScale;
    // Written as a negated <= so that a NaN height is refused as well as one that is too large.
    if (!(plan.height <= kMaxPlanHeight)) {
        // The height formula solved for the exaggeration, with the height set to kMaxPlanHeight.
        const double largest = kMaxPlanHeight / (plan.y.span() * horizontalScale);
        throw OptionError("an exaggeration of " + formatSignificant(exaggeration) +
                          " makes the plan view " +
                          (plan.height < 1e15 ? number(plan.height) + " pixels tall"
                                              : "too tall for any picture") +
                          "; at most " + formatSignificant(largest) + " fits these data in " +
                          number(kMaxPlanHeight) + " pixels");
    }
    if (plan.height < kMinPlanHeight) {
        // Flat data at a small exaggeration: show more of the cross-shore axis.
        const double centre = (plan.y.low + plan.y.high) / 2;
        // The scale is kept and the range widened, so the exaggeration asked for stays true. At 2
        // pixels per unit, half is a quarter of kMinPlanHeight.
        const double half = kMinPlanHeight / verticalScale / 2;
        // A tiny exaggeration can bring verticalScale down to zero and half up to infinity; the
        // negated test catches that and NaN.
        if (!(half <= kLargestHalfRange)) {
            // The formula for half solved for the exaggeration, with half at its largest. The 2e15
            // in the message is twice kLargestHalfRange, so the two must change together.
            const double smallest = kMinPlanHeight / (2 * kLargestHalfRange * horizontalScale);
            throw OptionError("an exaggeration of " + formatSignificant(exaggeration) +
                              " makes the plan view's cross-shore range wider than 2e15 to fill " +
                              number(kMinPlanHeight) + " pixels; at least " +
                              formatSignificant(smallest) + " draws these data");
        }
        // Widens evenly about the centre of the data. This changes plan.y, so it must be done
        // before anything is placed with plan.py.
        plan.y.low = centre - half;
        plan.y.high = centre + half;
        plan.height = kMinPlanHeight;
    }
}

// The order matters: the x range gives the horizontal scale, that scale and the y range give the
// plan's height, and only then can the change panel be placed below it.
PlanLayout planLayout(const Evolution& evolution, const PictureOptions& options) {
    const DataRanges ranges = dataRanges(evolution);
    PlanLayout layout;
    Panel& plan = layout.plan;
    plan.top = figureTop(evolution);
    // A single distance, or none, has no span to divide by in horizontalScale, so padded(0) is
    // relied on to supply one. Otherwise the range is used unpadded.
    plan.x = ranges.distances.empty() || ranges.distances.span() == 0 ? ranges.distances.padded(0)
                                                                      : ranges.distances;
    // Padded before the height is worked out, so a requested exaggeration applies to the padded
    // span.
    plan.y = ranges.positions.padded(0.04);
    const double horizontalScale = plan.width / plan.x.span();
    layout.exaggeration = options.exaggeration;
    if (options.exaggeration > 0) {
        exaggerate(plan, options.exaggeration, horizontalScale);
    } else {
        // Zero or a negative option means fitted: the height is fixed and the exaggeration
        // follows. For example, 300 pixels for a span of 100 is 3 pixels per unit; with 0.5
        // alongshore the exaggeration is 6.
        plan.height = kFittedPlanHeight;
        layout.exaggeration = (plan.height / plan.y.span()) / horizontalScale;
    }
    Panel& change = layout.change;
    change.top = plan.top + plan.height + kPanelGap;
    change.height = kChangeHeight;
    change.x = plan.x;
    change.y = ranges.changes.padded(0.08);
    layout.height = change.top + change.height + kBottom;
    return layout;
}

// Hands the caller each panel's pixel box and data range, enough to turn pixels back into data.
// The odd-even count covers all runs, while drawnRuns counts only those drawn.
void summarise(PictureSummary& summary, const PlanLayout& layout,
               const std::vector<std::size_t>& drawn, const Marks& marks) {
    summary.drawnRuns = drawn.size();
    summary.exaggeration = layout.exaggeration;
    summary.oddEvenRuns = marks.flaggedCount;
    summary.drawn = drawn;
    // The pairs hold pointers so that the summary's own fields are filled in. Only the first pair
    // names its type; the second takes it from there.
    for (auto [panel, geometry] :
         {std::pair{&layout.plan, &summary.plan}, {&layout.change, &summary.change}}) {
        *geometry = {panel->left,  panel->top,    panel->width, panel->height,
                     panel->x.low, panel->x.high, panel->y.low, panel->y.high};
    }
}

// A line of the coast at the first run's distances: the limit, or the initial shoreline.
std::string coastPath(const Panel& panel, const Evolution& evolution,
                      const std::vector<float>& values, const Stretch* only = nullptr) {
    // Returning false tells pathData that point j has no value here; with no stretch given, every
    // point has one.
    return pathData(panel, evolution.distance, [&](std::size_t j, double& value) {
        value = static_cast<double>(values[j]);
        return only == nullptr || only->contains(j);
    });
}

void appendHeld(Writer& svg, const Panel& plan, const Evolution& evolution, const Marks& marks) {
    // Must be the same run that findMarks passed to heldPoints, or the dots would lie on the wrong
    // shoreline.
    const DrawnRun& last = evolution.runs.back();
    for (std::size_t j : marks.held) {
        if (last.vertices.distance[j] == kUnknown) {
            continue;
        }
        svg.titled("circle",
                   {{"class", "held"},
                    {"cx", number(plan.px(toUnits(last.vertices.distance[j])))},
                    {"cy", number(plan.py(toUnits(last.vertices.shore[j])))},
                    {"r", "3.5"},
                    {"fill", kHeldColour},
                    {"stroke", "none"}},
                   "Point " + std::to_string(j + 1) + " held on its limit at the end of " +
                       runDescription(last));
    }
}

// The warning sign above the largest odd-even mode, on the line of that run.
void appendOddEvenSign(Writer& svg, const Panel& plan, const Evolution& evolution,
                       const Marks& marks) {
    // Set only when some run's mode exceeds the threshold, so the index into marks.oddEven below
    // is valid.
    if (!marks.largest) {
        return;
    }
    const DrawnRun& run = evolution.runs[*marks.largest];
    const std::size_t j = marks.oddEven[*marks.largest].centre;
    if (run.vertices.distance[j] == kUnknown || run.vertices.shore[j] == kUnknown) {
        return;
    }
    svg.titled("text",
               {{"class", "odd-even"},
                {"x", number(plan.px(toUnits(run.vertices.distance[j])))},
                {"y", number(plan.py(toUnits(run.vertices.shore[j])) - 8)},
                {"text-anchor", "middle"},
                {"font-size", "16"},
                {"fill", kOddEvenColour},
                {"stroke", "none"}},
               "Odd-even mode " + formatSignificant(marks.oddEven[*marks.largest].amplitude) +
                   " at point " + std::to_string(j + 1) + ", " + runDescription(run),
               kWarningSign);
}

// SVG paints in document order, so the order of calls is the stacking: the wide near-limit band
// lies under the limit line, the runs over the coast's lines, and the held points, structures and
// warning sign on top.
void appendPlan(Writer& svg, const Evolution& evolution, const Panel& plan, const Marks& marks,
                const DrawnRuns& runs, const PictureOptions& options) {
    openPanelGroup(svg, "plan", "plan-area");
    for (const Stretch& reach : marks.nearLimit) {
        appendPath(svg, "near-limit", coastPath(plan, evolution, evolution.coast.limit, &reach),
                   kNearLimitColour, kNearLimitStyle,
                   "Limit within " + formatSignificant(options.nearLimit) +
                       " of the shore: points " + std::to_string(reach.first + 1) + " to " +
                       std::to_string(reach.last + 1));
    }
    appendPath(svg, "limit", coastPath(plan, evolution, evolution.coast.limit), kLimitColour,
               kLimitStyle, "Limit line");
    appendPath(svg, "initial", coastPath(plan, evolution, evolution.coast.shore), kInitialColour,
               kInitialStyle, "Initial shoreline");
    // The number of all runs, not of the drawn ones: a run's colour comes from its place in the
    // whole evolution, and the legend computes it the same way.
    const std::size_t count = evolution.runs.size();
    for (std::size_t index : runs.drawn) {
        const DrawnRun& run = evolution.runs[index];
        appendPath(svg, "run",
                   pathData(plan, run.vertices.distance,
                            [&run](std::size_t j, double& value) {
                                if (run.vertices.shore[j] == kUnknown) {
                                    return false;
                                }
                                value = toUnits(run.vertices.shore[j]);
                                return true;
                            }),
                   runColour(index, count), runStyle(run, runs.yearsApart) + runId("plan", index),
                   runName(run, runs.scale, runs.calendar));
    }
    appendHeld(svg, plan, evolution, marks);
    appendSchemeMarks(svg, plan, evolution, options);
    appendOddEvenSign(svg, plan, evolution, marks);
    svg.close("g").line();
}

void appendChange(Writer& svg, const Evolution& evolution, const Panel& change,
                  const DrawnRuns& runs) {
    openPanelGroup(svg, "change", "change-area");
    // Comes first so that the runs are painted over it.
    appendZeroLine(svg, change, "1");
    const std::vector<float>& initial = evolution.coast.shore;
    const std::size_t count = evolution.runs.size();
    for (std::size_t index : runs.drawn) {
        const DrawnRun& run = evolution.runs[index];
        appendPath(svg, "change",
                   pathData(change, run.vertices.distance,
                            [&](std::size_t j, double& value) {
                                if (run.vertices.shore[j] == kUnknown) {
                                    return false;
                                }
                                // The same subtraction as in dataRanges, point by point, so the
                                // values fall within the axis range made there.
                                value = toUnits(run.vertices.shore[j]) -
                                        static_cast<double>(initial[j]);
                                return true;
                            }),
                   runColour(index, count), runStyle(run, runs.yearsApart) + runId("change", index),
                   runName(run, runs.scale, runs.calendar));
    }
    svg.close("g").line();
}

}  // namespace

// Needs at least one run, since the title, the held points and the marks read runs.back().
std::string makeSvg(const Evolution& evolution, const PictureOptions& options,
                    PictureSummary* summary) {
    // Comes before the summary is filled, so an exaggeration refused with OptionError leaves the
    // caller's summary untouched.
    const PlanLayout layout = planLayout(evolution, options);
    const Panel& plan = layout.plan;
    const Panel& change = layout.change;
    DrawnRuns runs;
    runs.drawn = runsToDraw(evolution.runs.size(), options.maxRuns);
    // The same threshold decides in legendRuns whether the legend is shortened, so line styles and
    // legend switch together at the seventh drawn run.
    runs.yearsApart = runs.drawn.size() > kLegendRunEntries;
    runs.scale = evolutionTimeScale(evolution, options.timeUnit);
    runs.calendar = calendarOf(options);
    const Marks marks = findMarks(evolution, options);
    if (summary != nullptr) {
        summarise(*summary, layout, runs.drawn, marks);
    }

    const std::string unit = options.unit.empty() ? "" : " (" + options.unit + ")";
    std::string title = evolution.base + ": shoreline evolution";
    if (evolution.runs.back().elapsed) {
        title += " over " + formatTime(*evolution.runs.back().elapsed, runs.scale);
        if (runs.calendar) {
            title += ", " + formatDateTime(runs.calendar->start) + " to " +
                     formatDateTime(runs.calendar->at(*evolution.runs.back().elapsed));
        }
    }
    // The writer puts its text into this string, so endDocument must run before it is returned.
    std::string out;
    Writer svg(out);
    startDocument(svg, kWidth, layout.height, title);
    svg.open("defs").line();
    // The ids must match those that appendPlan and appendChange give to openPanelGroup.
    appendClip(svg, "plan-area", plan);
    appendClip(svg, "change-area", change);
    svg.close("defs").line();
    appendHeading(svg, evolution, title,
                  "Plan view, cross-shore exaggeration " + formatSignificant(layout.exaggeration) +
                      "\u00d7" + (options.exaggeration > 0 ? "" : " (fitted to the data)"));
    const std::string xTitle = "Alongshore distance" + unit;
    // The last argument grows with the panel: a plan 300 pixels tall passes 5, the value fixed for
    // the change panel.
    appendAxes(svg, plan, "Shore position" + unit, xTitle, plan.height / 60);
    appendAxes(svg, change, "Change from initial position" + unit, xTitle, 5);

    // Written before the panels' lines so that the shading lies beneath them. Only the plan view
    // carries the label.
    svg.open("g", {{"id", "marks"}}).line();
    appendFrozen(svg, plan, evolution.distance, marks, true);
    appendFrozen(svg, change, evolution.distance, marks, false);
    svg.close("g").line();
    appendPlan(svg, evolution, plan, marks, runs, options);
    appendChange(svg, evolution, change, runs);
    appendText(svg, kLeft, change.top - 12,
               "Shoreline change from the initial position, run by run",
               {{"font-size", "12"}, {"fill", "#444"}});
    appendEvolutionLegend(svg, evolution, runs, marks, options, plan.top);
    endDocument(svg);
    return out;
}

}  // namespace lido::plot
