// The evolution figure's marks (the reaches never moved, the limit close to the shore, the held
// points, the odd-even mode) and its legend.
#include <algorithm>
#include <array>
#include <cmath>

#include "evolution_parts.h"
#include "plot/numbers.h"
#include "runtime/text.h"

namespace lido::plot::svg {

namespace {

// The pixel columns a reach of points covers: from midway to the point before it to midway to
// the point after it (the panel's edges at the coast's ends). Nothing when a distance is not
// known.
bool reachEdges(const Panel& panel, const std::vector<Hundredths>& distance, const Stretch& reach,
                double& left, double& right) {
    auto at = [&](std::size_t j) { return toUnits(distance[j]); };
    // At the coast's ends the reach's own end point stands in for the missing neighbour, which
    // keeps the indices below in range.
    std::size_t before = reach.first > 0 ? reach.first - 1 : reach.first;
    std::size_t after = reach.last + 1 < distance.size() ? reach.last + 1 : reach.last;
    // All four are checked before any is converted, because kUnknown is a marker and would give a
    // meaningless column.
    for (std::size_t j : {before, reach.first, reach.last, after}) {
        if (distance[j] == kUnknown) {
            return false;
        }
    }
    // With points at 100, 200, 300 and 400, a reach of the second and third runs from 150 to 350.
    left = reach.first > 0 ? panel.px((at(before) + at(reach.first)) / 2) : panel.left;
    right =
        after != reach.last ? panel.px((at(reach.last) + at(after)) / 2) : panel.left + panel.width;
    left = std::max(left, panel.left);
    right = std::min(right, panel.left + panel.width);
    // False also when nothing is left after clamping to the panel; callers then skip the reach, so
    // no rectangle gets a zero or negative width.
    return right > left;
}

// The runs the legend names: every drawn one, or (years set apart) the first and the last drawn
// run of each year, thinned evenly to at most kThinnedEntries, the first and the last kept.
std::vector<std::size_t> legendRuns(const Evolution& evolution,
                                    const std::vector<std::size_t>& drawn) {
    // Past this test drawn has more than kLegendRunEntries entries, so front() below is valid.
    if (drawn.size() <= kLegendRunEntries) {
        return drawn;
    }
    // The first drawn run goes in at once because it need not be the last of its year. Drawn runs
    // 0 to 6 in years 1, 1, 2, 2, 3, 3, 3 give the candidates 0, 1, 3 and 6.
    std::vector<std::size_t> candidates{drawn.front()};
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        // The test for the last entry comes first and so guards the read of drawn[k + 1].
        bool yearEnds = k + 1 == drawn.size() ||
                        evolution.runs[drawn[k + 1]].year != evolution.runs[drawn[k]].year;
        // When the first drawn run is also the last of its year it is already in the list; this
        // keeps it from being named twice.
        if (yearEnds && drawn[k] != candidates.back()) {
            candidates.push_back(drawn[k]);
        }
    }
    std::vector<std::size_t> chosen;
    // runsToDraw is used here on places in candidates, not on runs, so each result is looked up to
    // get the run's index.
    for (std::size_t index : runsToDraw(candidates.size(), kThinnedEntries)) {
        chosen.push_back(candidates[index]);
    }
    return chosen;
}

// The keys: the coast's lines and marks, then the runs named.
void appendKeys(Legend& legend, const Evolution& evolution, const DrawnRuns& runs,
                const Marks& marks, const PictureOptions& options) {
    // Follows a number in running text, so it has a leading space and no brackets, unlike the unit
    // in the axis titles.
    const std::string unit = options.unit.empty() ? "" : " " + options.unit;
    legend.line(kLimitColour, kLimitStyle, "Limit line");
    // This key and the ones for held points, shading and structures appear only when there is
    // something of the kind to explain.
    if (!marks.nearLimit.empty()) {
        legend.line(kNearLimitColour, kNearLimitStyle,
                    "Limit within " + formatSignificant(options.nearLimit) + unit + " of the shore",
                    "near-limit-key");
    }
    if (!marks.held.empty()) {
        legend.dot(kHeldColour, "Held on the limit at the end");
    }
    legend.line(kInitialColour, kInitialStyle, "Initial shoreline");
    if (!marks.frozen.empty()) {
        legend.swatch(kFrozenFill, "Never moved by the model");
    }
    if (evolution.scheme) {
        const model::FaceCentredOptions& o = evolution.scheme->scheme.faceCentred;
        if (!o.structures.empty()) {
            legend.line(kStructureColour, kStructureStyle, "Groyne or jetty", "structure-key");
        }
        // A rate of zero counts as a source, as in appendSchemeMarks, so the keys match the
        // colours of the bands. Both keys appear when the session has both kinds.
        const bool sources = std::any_of(o.sources.begin(), o.sources.end(),
                                         [](const model::Source& x) { return x.rate >= 0; });
        const bool sinks = std::any_of(o.sources.begin(), o.sources.end(),
                                       [](const model::Source& x) { return x.rate < 0; });
        if (sources) {
            legend.swatch({{"fill", kSourceColour}}, "Source's reach (nourishment)");
        }
        if (sinks) {
            legend.swatch({{"fill", kSinkColour}}, "Sink's reach (mining)");
        }
    }
    legend.gap(8);
    // The indices refer to evolution.runs, so the colour, the style and the flag are those of the
    // run as drawn in the panels.
    for (std::size_t index : legendRuns(evolution, runs.drawn)) {
        const DrawnRun& run = evolution.runs[index];
        legend.line(runColour(index, evolution.runs.size()), runStyle(run, runs.yearsApart),
                    runName(run, runs.scale, runs.calendar), "run-key");
        if (marks.flagged[index]) {
            legend.flag("odd-even-flag", kOddEvenColour);
        }
    }
    legend.gap(6);
}

// The notes: how many runs are drawn, the points, the shading, the gaps and the odd-even mode.
void appendNotes(Legend& legend, const Evolution& evolution, const DrawnRuns& runs,
                 const Marks& marks, const PictureOptions& options) {
    const std::size_t count = evolution.runs.size();
    const std::vector<std::size_t>& drawn = runs.drawn;
    const std::string unit = options.unit.empty() ? "" : " " + options.unit;
    if (drawn.size() < count) {
        legend.note(std::to_string(drawn.size()) + " of " + std::to_string(count) +
                    " runs drawn, evenly spaced; the first and the last are always drawn. The "
                    "CSV and the DXF hold every run.");
    } else {
        legend.note(text::plural(static_cast<long long>(count), "run", "runs") + ", all drawn.");
    }
    if (runs.yearsApart) {
        // Worked out again with the same arguments as in appendKeys, so the count agrees with the
        // keys listed. With 7 runs drawn and 4 named, the note says 3 more.
        const std::size_t named = legendRuns(evolution, drawn).size();
        legend.note(std::to_string(drawn.size() - named) +
                    " more drawn between those named, in the colours between theirs. Years 1, 4, "
                    "7... solid, 2, 5... dashed, 3, 6... dotted.");
    }
    legend.note(std::to_string(evolution.distance.size()) + " coastline points.");
    // With a scheme the moving stretch is its own first to last point, already numbered from 1;
    // without one the note gives the fixed 4 to 48.
    if (!marks.frozen.empty() && evolution.scheme) {
        const model::FaceCentredOptions& o = evolution.scheme->scheme.faceCentred;
        legend.note("Shaded: outside points " + std::to_string(o.first) + " to " +
                    std::to_string(o.last) + ", the face-centred scheme's moving stretch.");
    } else if (!marks.frozen.empty()) {
        legend.note(evolution.waveFiles.empty()
                        ? "Shaded: outside points 4 to 48, which the model never moves."
                        : "Shaded: outside points 4 to 48 and the wave files' rows, which the "
                          "model never moves.");
    }
    // Looks only at drawn runs, since a gap in a run left out of the picture needs no explanation.
    const bool gaps = std::any_of(drawn.begin(), drawn.end(), [&](std::size_t index) {
        const auto& shore = evolution.runs[index].vertices.shore;
        return std::find(shore.begin(), shore.end(), kUnknown) != shore.end();
    });
    if (gaps) {
        legend.note(
            "Gaps: points that a script shows as asterisks (lido's form of a negative "
            "value).");
    }
    // The figures in this note cover all runs, drawn or not: flaggedCount out of count, and the
    // largest mode among them. largest is set exactly when flaggedCount is above zero.
    if (marks.largest) {
        const DrawnRun& run = evolution.runs[*marks.largest];
        const model::OddEven& mode = marks.oddEven[*marks.largest];
        legend.gap(4);
        legend.note(std::string(kWarningSign) + " Odd-even mode above " +
                        formatSignificant(options.oddEvenThreshold) + unit + " in " +
                        std::to_string(marks.flaggedCount) + " of " + std::to_string(count) +
                        " runs; largest " + formatSignificant(mode.amplitude) + unit + " (" +
                        runDescription(run) + ", at " +
                        shortNumber(evolution.distance[mode.centre]) + unit +
                        "). See \u201cThe odd-even mode\u201d in docs/user-guide.md.",
                    "odd-even-note");
    }
}

}  // namespace

Attributes runStyle(const DrawnRun& run, bool yearsApart) {
    // The empty string stands for a solid line, for which no dash attribute is written.
    static constexpr std::array<const char*, 3> kDashes{"", "8 4", "1.5 3.5"};
    Attributes style{{"stroke-width", "1.2"}};
    // In C++ the remainder of a negative number is negative or zero, so 3 is added and the
    // remainder taken again to keep the index within 0 to 2. Year 4 gives 0, solid; year 0 gives
    // -1, then 2, dotted.
    const char* dash = kDashes[static_cast<std::size_t>(((run.year - 1) % 3 + 3) % 3)];
    if (yearsApart && *dash != '\0') {
        style.push_back({"stroke-dasharray", dash});
    }
    return style;
}

// The panel's name keeps the ids unique in the document, where the same run has a path in both
// panels.
Attributes runId(const char* panel, std::size_t index) {
    return {{"id", std::string(panel) + "-run-" + std::to_string(index + 1)}};
}

// Fills oddEven and flagged with one entry per run in the order of evolution.runs, so a run's
// index serves for all three. Needs at least one run, because the held points are taken from the
// last.
Marks findMarks(const Evolution& evolution, const PictureOptions& options) {
    Marks marks;
    marks.frozen = reachesOf(neverMoves(evolution));
    marks.nearLimit = reachesOf(nearLimit(evolution, options.nearLimit));
    marks.held = heldPoints(evolution, evolution.runs.back(), limitAsScripts(evolution));
    for (std::size_t r = 0; r < evolution.runs.size(); ++r) {
        model::OddEven mode = runOddEven(evolution, evolution.runs[r]);
        // Strictly above: a mode equal to the threshold is not flagged.
        bool flagged = mode.amplitude > options.oddEvenThreshold;
        marks.oddEven.push_back(mode);
        marks.flagged.push_back(flagged);
        if (flagged) {
            ++marks.flaggedCount;
            // The strict comparison keeps the earlier run on a tie. With a threshold of 0.5 and
            // amplitudes 0.3, 0.8 and 0.8, two runs are flagged and largest is index 1.
            if (!marks.largest || mode.amplitude > marks.oddEven[*marks.largest].amplitude) {
                marks.largest = r;
            }
        }
    }
    return marks;
}

// Each reach is shaded over the panel's full height. Reaches whose edges cannot be found are left
// out, while the others are still drawn.
void appendFrozen(Writer& svg, const Panel& panel, const std::vector<Hundredths>& distance,
                  const Marks& marks, bool labelled) {
    for (const Stretch& reach : marks.frozen) {
        double left = 0, right = 0;
        if (!reachEdges(panel, distance, reach, left, right)) {
            continue;
        }
        svg.titled("rect",
                   Attributes{{"class", "frozen"},
                              {"x", number(left)},
                              {"y", number(panel.top)},
                              {"width", number(right - left)},
                              {"height", number(panel.height)}} +
                       kFrozenFill,
                   "Points " + std::to_string(reach.first + 1) + " to " +
                       std::to_string(reach.last + 1) + ": never moved by the model");
        // A reach from column 100 to 140 is 40 pixels wide: it is shaded but gets no label, as the
        // text needs 44. Its title still names the points.
        if (labelled && right - left >= 44) {
            appendText(svg, (left + right) / 2, panel.top + 14, "not moved",
                       {{"class", "frozen-label"},
                        {"text-anchor", "middle"},
                        {"font-size", "10"},
                        {"fill", "#666"}});
        }
    }
}

namespace {

// The x of face j, between points j - 1 and j (numbered from 1); false when either's distance is
// not known or the face is not between two points.
bool faceX(const Panel& panel, const std::vector<Hundredths>& distance, std::int32_t face,
           double& x) {
    // Face 1 has no point before it. Testing for less than 2 first also keeps a negative face from
    // turning into a huge number in the cast.
    if (face < 2 || static_cast<std::size_t>(face) > distance.size()) {
        return false;
    }
    // The zero-based index of the point after the face. Face 5 gives 4, so the points are at
    // indices 3 and 4; with distances 300 and 400 the face lies at 350.
    const auto high = static_cast<std::size_t>(face - 1);
    if (distance[high - 1] == kUnknown || distance[high] == kUnknown) {
        return false;
    }
    x = panel.px((toUnits(distance[high - 1]) + toUnits(distance[high])) / 2);
    return true;
}

// An end that is not finite means the source has no end, so only its start is given.
std::string windowText(const model::Source& source) {
    return std::isfinite(source.end)
               ? "from " + formatSignificant(source.start) + " to " + formatSignificant(source.end)
               : "from " + formatSignificant(source.start) + " on";
}

}  // namespace

void appendSchemeMarks(Writer& svg, const Panel& plan, const Evolution& evolution,
                       const PictureOptions& options) {
    // Returns before the group is opened, so a session without a scheme leaves no empty group.
    // Further down, marks that cannot be placed are skipped with continue, so that the group is
    // still closed.
    if (!evolution.scheme) {
        return;
    }
    const model::FaceCentredOptions& o = evolution.scheme->scheme.faceCentred;
    const std::vector<Hundredths>& distance = evolution.distance;
    const std::vector<float>& shore = evolution.coast.shore;
    const std::string unit = options.unit.empty() ? "" : " " + options.unit;
    svg.open("g", {{"id", "scheme-marks"}}).line();
    for (const model::Structure& s : o.structures) {
        double x = 0;
        // Also guards the indexing below: once faceX succeeds, high - 1 and high are valid points.
        if (!faceX(plan, distance, s.face, x)) {
            continue;
        }
        // From the most landward shoreline there to the tip: the given length seaward of the
        // initial shoreline, or a fifth of the view beyond it when only the bypass is given.
        const auto high = static_cast<std::size_t>(s.face - 1);
        // The face lies midway between two points, so the shoreline there is taken as their mean.
        const double initial =
            (static_cast<double>(shore[high - 1]) + static_cast<double>(shore[high])) / 2;
        // Smaller positions are landward, so the minimum over the runs finds the deepest retreat.
        // Starting from the initial shoreline keeps the line from beginning seaward of it.
        double back = initial;
        // Goes through all runs, not just the drawn ones. With initial shores of 100 and 110 the
        // line starts from 105; a run at 98 at either point moves it back to 98.
        for (const DrawnRun& run : evolution.runs) {
            for (std::size_t j : {high - 1, high}) {
                if (run.vertices.shore[j] != kUnknown) {
                    back = std::min(back, toUnits(run.vertices.shore[j]));
                }
            }
        }
        // With an initial shoreline of 105, a length of 30 puts the tip at 135. Without a length,
        // a view spanning 200 puts it at 145. The span is the final one, after any widening for a
        // small exaggeration.
        const double tip = s.length ? initial + *s.length : initial + plan.y.span() / 5;
        std::string title =
            std::string(s.kind == model::StructureKind::Groyne ? "Groyne" : "Jetty") + " at face " +
            std::to_string(s.face) + " (between points " + std::to_string(s.face - 1) + " and " +
            std::to_string(s.face) + ")";
        // Tells the reader which input sets the bypass: the length when there is one, otherwise
        // the given value, or 0 when that is missing too.
        if (s.length) {
            title += ", " + formatSignificant(*s.length) + unit +
                     " seaward of the initial shoreline (bypass from its length)";
        } else {
            title += ", bypass " + formatSignificant(s.bypass.value_or(0));
        }
        if (s.permeability > 0) {
            title += ", permeability " + formatSignificant(s.permeability);
        }
        svg.titled("line",
                   Attributes{{"class", "structure"},
                              {"x1", number(x)},
                              {"y1", number(plan.py(back))},
                              {"x2", number(x)},
                              {"y2", number(plan.py(tip))},
                              {"stroke", kStructureColour}} +
                       kStructureStyle,
                   title);
    }
    for (const model::Source& source : o.sources) {
        // The order of the tests matters: once first is at least 1 and last is no smaller, the
        // casts here and below cannot wrap round. A reach that runs past the coast's last point is
        // left out whole, not cut short.
        if (source.first < 1 || source.last < source.first ||
            static_cast<std::size_t>(source.last) > distance.size()) {
            continue;
        }
        double left = 0, right = 0;
        // The scheme numbers points from 1 and Stretch from 0, with both ends included: points 10
        // to 12 become 9 to 11.
        const Stretch reach{static_cast<std::size_t>(source.first - 1),
                            static_cast<std::size_t>(source.last - 1)};
        if (!reachEdges(plan, distance, reach, left, right)) {
            continue;
        }
        const bool sink = source.rate < 0;
        // A source without a name is labelled by its kind, so that the band and its title still
        // have a text.
        const std::string name = source.name.empty() ? (sink ? "sink" : "source") : source.name;
        svg.titled("rect",
                   {{"class", sink ? "sink" : "source"},
                    {"x", number(left)},
                    {"y", number(plan.top + plan.height - 10)},
                    {"width", number(right - left)},
                    {"height", "10"},
                    {"fill", sink ? kSinkColour : kSourceColour},
                    {"stroke", "none"}},
                   name + ": points " + std::to_string(source.first) + " to " +
                       std::to_string(source.last) + ", " + formatSignificant(source.rate) + unit +
                       "\u00b3 per unit time " + windowText(source));
        // The baseline is 14 pixels above the foot, 4 clear of the band's upper edge.
        appendText(svg, (left + right) / 2, plan.top + plan.height - 14, name,
                   {{"class", "source-label"},
                    {"text-anchor", "middle"},
                    {"font-size", "10"},
                    {"fill", sink ? kSinkColour : kSourceColour}});
    }
    svg.close("g").line();
}

void appendEvolutionLegend(Writer& svg, const Evolution& evolution, const DrawnRuns& runs,
                           const Marks& marks, const PictureOptions& options, double top) {
    // One Legend object serves both parts, so the notes follow on below the keys. finish must come
    // last, once everything has been added.
    Legend legend(svg, top);
    appendKeys(legend, evolution, runs, marks, options);
    appendNotes(legend, evolution, runs, marks, options);
    legend.finish();
}

}  // namespace lido::plot::svg
