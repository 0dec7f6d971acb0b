// The evolution figure: a plan view of the shorelines with what the model holds fixed marked,
// and below it their change from the initial shoreline, with axes at round numbers and a
// legend on the right.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "plot/numbers.h"
#include "plot/writers.h"
#include "svg_parts.h"

namespace lido::plot {

using namespace svg;

namespace {

// Used when no exaggeration is asked for: the height is then fixed and the exaggeration follows
// from it.
constexpr double kFittedPlanHeight = 400;
constexpr double kMinPlanHeight = 120;
// A requested exaggeration that needs more than this is refused, while one that falls below
// kMinPlanHeight gets a longer cross-shore axis.
constexpr double kMaxPlanHeight = 4000;
constexpr double kChangeHeight = 200;
// With more drawn runs than this, the years are set apart by line style and the legend lists
// only the first run and the end of each year, at most kThinnedEntries of them.
constexpr std::size_t kLegendRunEntries = 6;
constexpr std::size_t kThinnedEntries = 8;

constexpr const char* kLimitColour = "#8c8c8c";
constexpr const char* kInitialColour = "#000000";
constexpr const char* kLimitStyle = " stroke-width=\"1.5\" stroke-dasharray=\"6 4\"";
constexpr const char* kInitialStyle = " stroke-width=\"1.8\"";
constexpr const char* kRunStyle = " stroke-width=\"1.2\"";
constexpr const char* kNearLimitColour = "#e08214";
// Wide and translucent, since it is painted before the limit line: the dashes stay visible on top,
// with this showing around them.
constexpr const char* kNearLimitStyle = " stroke-width=\"7\" stroke-opacity=\"0.4\"";
constexpr const char* kHeldColour = "#d62728";
constexpr const char* kOddEvenColour = "#d62728";
constexpr const char* kFrozenFill = " fill=\"#000000\" fill-opacity=\"0.07\"";
constexpr const char* kWarningSign = "\u26a0";

// The line style of a run: when the years are set apart, years 1, 4, 7... are solid, 2, 5...
// dashed and 3, 6... dotted.
std::string runStyle(const Run& run, bool yearsApart) {
    static constexpr std::array<const char*, 3> kDashes{"", "8 4", "1.5 3.5"};
    std::string style = kRunStyle;
    // Adding 3 before the second remainder keeps the index within 0 to 2 even for years below 1,
    // where % can give a negative result. Year 4 gives 0 and year 2 gives 1; year 0 gives -1 first
    // and then 2.
    const char* dash = kDashes[static_cast<std::size_t>(((run.year - 1) % 3 + 3) % 3)];
    if (yearsApart && *dash != '\0') {
        style += " stroke-dasharray=\"" + std::string(dash) + "\"";
    }
    return style;
}

// The id of a run's path in a panel: "plan-run-3" for the third run.
std::string runId(const char* panel, std::size_t index) {
    // The index counts the evolution's runs, not the drawn ones, so a run keeps its id when others
    // are left out.
    return std::string(" id=\"") + panel + "-run-" + std::to_string(index + 1) + "\"";
}

// Splits a note into lines of at most `width` characters at blanks.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    // Words are gathered greedily. With a width of 10, "Limit line held" first takes "Limit", then
    // "line", since 5 + 1 + 4 is not above 10; "held" would make 15, so "Limit line" is stored and
    // "held" starts the next line. A word longer than the width is not split.
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // Count characters, not bytes, so that a UTF-8 sign does not wrap early.
        auto length = [](const std::string& s) {
            return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
                // Bytes of the form 10xxxxxx continue a UTF-8 character, so the three-byte warning
                // sign counts as one.
                return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            }));
        };
        if (!line.empty() && length(line) + 1 + length(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// What the plan view marks beside the shorelines.
struct Marks {
    std::vector<Stretch> frozen;          // reaches no run moves
    std::vector<Stretch> nearLimit;       // reaches where the limit comes close to the shore
    std::vector<std::size_t> held;        // points on their limit after the last run
    std::vector<model::OddEven> oddEven;  // of every run
    std::vector<bool> flagged;            // runs whose mode exceeds the threshold
    std::size_t flaggedCount = 0;
    std::optional<std::size_t> largest;  // the flagged run with the largest mode
};

Marks findMarks(const Evolution& evolution, const PictureOptions& options) {
    Marks marks;
    marks.frozen = reachesOf(neverMoves(evolution));
    marks.nearLimit = reachesOf(nearLimit(evolution, options.nearLimit));
    marks.held = heldPoints(evolution, evolution.runs.back(), limitAsScripts(evolution));
    for (std::size_t r = 0; r < evolution.runs.size(); ++r) {
        model::OddEven mode = runOddEven(evolution, evolution.runs[r]);
        bool flagged = mode.amplitude > options.oddEvenThreshold;
        marks.oddEven.push_back(mode);
        marks.flagged.push_back(flagged);
        if (flagged) {
            ++marks.flaggedCount;
            // The new mode is already in oddEven here, so largest can be looked up in it. On equal
            // amplitudes the earlier run stays.
            if (!marks.largest || mode.amplitude > marks.oddEven[*marks.largest].amplitude) {
                marks.largest = r;
            }
        }
    }
    return marks;
}

// The pixel columns a reach of points covers: from midway to the point before it to midway to
// the point after it (the panel's edges at the coast's ends). Nothing when a distance is not
// known.
bool reachEdges(const Panel& panel, const std::vector<Hundredths>& distance, const Stretch& reach,
                double& left, double& right) {
    auto at = [&](std::size_t j) { return toUnits(distance[j]); };
    // At an end of the coast the neighbour is the reach's own end point, which keeps the indices
    // below in range.
    std::size_t before = reach.first > 0 ? reach.first - 1 : reach.first;
    std::size_t after = reach.last + 1 < distance.size() ? reach.last + 1 : reach.last;
    for (std::size_t j : {before, reach.first, reach.last, after}) {
        if (distance[j] == kUnknown) {
            return false;
        }
    }
    // With points at 0, 10, 20 and 30, a reach holding just the third one runs from 15 to 25, so
    // adjoining reaches meet without overlap.
    left = reach.first > 0 ? panel.px((at(before) + at(reach.first)) / 2) : panel.left;
    right =
        after != reach.last ? panel.px((at(reach.last) + at(after)) / 2) : panel.left + panel.width;
    // Cut to the panel, because the strips are drawn outside its clip path; a reach left with no
    // width counts as nothing to draw.
    left = std::max(left, panel.left);
    right = std::min(right, panel.left + panel.width);
    return right > left;
}

void appendFrozen(std::string& svg, const Panel& panel, const std::vector<Hundredths>& distance,
                  const Marks& marks, bool labelled) {
    for (const Stretch& reach : marks.frozen) {
        double left = 0, right = 0;
        if (!reachEdges(panel, distance, reach, left, right)) {
            continue;
        }
        // A reach holds indices from 0 with both ends included, while the title numbers points
        // from 1: first 0 and last 2 read "Points 1 to 3".
        svg += "<rect class=\"frozen\" x=\"" + number(left) + "\" y=\"" + number(panel.top) +
               "\" width=\"" + number(right - left) + "\" height=\"" + number(panel.height) + "\"" +
               kFrozenFill + "><title>Points " + std::to_string(reach.first + 1) + " to " +
               std::to_string(reach.last + 1) + ": never moved by the model</title></rect>\n";
        // A strip under 44 pixels wide gets no label; its title still names the points.
        if (labelled && right - left >= 44) {
            appendText(svg, (left + right) / 2, panel.top + 14, "not moved",
                       " class=\"frozen-label\" text-anchor=\"middle\" font-size=\"10\" "
                       "fill=\"#666\"");
        }
    }
}

// The runs the legend names: every drawn one, or (years set apart) the first and the last drawn
// run of each year, thinned evenly to at most kThinnedEntries, the first and the last kept.
std::vector<std::size_t> legendRuns(const Evolution& evolution,
                                    const std::vector<std::size_t>& drawn) {
    if (drawn.size() <= kLegendRunEntries) {
        return drawn;
    }
    // Starting with the first run and skipping one equal to the last candidate keeps a run from
    // being listed twice when the first year has a single drawn run. Seven runs, all drawn, with
    // years 1, 1, 1, 2, 2, 2, 3 give the indices 0, 2, 5 and 6.
    std::vector<std::size_t> candidates{drawn.front()};
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        bool yearEnds = k + 1 == drawn.size() ||
                        evolution.runs[drawn[k + 1]].year != evolution.runs[drawn[k]].year;
        if (yearEnds && drawn[k] != candidates.back()) {
            candidates.push_back(drawn[k]);
        }
    }
    std::vector<std::size_t> chosen;
    // runsToDraw picks positions among the candidates, so each has to be turned back into a run
    // index. Of 15 candidates it picks positions 0, 2, 4 and so on to 14.
    for (std::size_t index : runsToDraw(candidates.size(), kThinnedEntries)) {
        chosen.push_back(candidates[index]);
    }
    return chosen;
}

// Writes entries from top to bottom, with y_ as the height of the next one. The constructor opens
// the SVG group and the destructor closes it, so the object has to go out of scope before anything
// meant to stand outside the legend is appended. It keeps a reference to the string, which must
// outlive it. Each sample is drawn at y_ before label_ moves y_ on.
class Legend {
  public:
    explicit Legend(std::string& svg) : svg_(svg) {
        svg_ += "<g class=\"legend\" fill=\"#222\" stroke-linecap=\"round\" font-size=\"11\">\n";
    }
    ~Legend() { svg_ += "</g>\n"; }

    void line(const std::string& colour, const std::string& style, const std::string& label,
              const std::string& cssClass = "") {
        svg_ += "<path" + (cssClass.empty() ? "" : " class=\"" + cssClass + "\"") +
                " fill=\"none\" stroke=\"" + colour + "\"" + style + " d=\"M" +
                number(kLegendLeft) + "," + number(y_) + " h28\"/>\n";
        label_(label);
    }
    void swatch(const std::string& attributes, const std::string& label) {
        svg_ += "<rect x=\"" + number(kLegendLeft) + "\" y=\"" + number(y_ - 7) +
                "\" width=\"28\" height=\"14\"" + attributes + "/>\n";
        label_(label);
    }
    void dot(const std::string& colour, const std::string& label) {
        svg_ += "<circle cx=\"" + number(kLegendLeft + 14) + "\" cy=\"" + number(y_) +
                "\" r=\"3.5\" fill=\"" + colour + "\"/>\n";
        label_(label);
    }
    // A sign in the gap left of the entry just written.
    void flag(const std::string& cssClass) {
        // label_ has already moved y_ down by 20, so that is taken back; the 4 matches the label's
        // baseline. Call this right after line, swatch or dot, before a gap or note moves y_
        // again, and change the 20 in both places together.
        appendText(svg_, kLegendLeft - 16, y_ - 20 + 4, kWarningSign,
                   " class=\"" + cssClass + "\" fill=\"" + std::string(kOddEvenColour) + "\"");
    }
    void gap(double pixels) { y_ += pixels; }
    void note(const std::string& text, const std::string& cssClass = "") {
        for (const std::string& part : wrapped(text, kNoteCharacters)) {
            appendText(svg_, kLegendLeft, y_, part,
                       cssClass.empty() ? "" : " class=\"" + cssClass + "\"");
            y_ += 14;
        }
    }

  private:
    void label_(const std::string& label) {
        appendText(svg_, kLegendLeft + 36, y_ + 4, label);
        y_ += 20;
    }

    std::string& svg_;
    double y_ = kTop + 8;
};

void appendLegend(std::string& svg, const Evolution& evolution,
                  const std::vector<std::size_t>& drawn, const Marks& marks,
                  const PictureOptions& options, const TimeScale& scale, bool yearsApart) {
    const std::size_t runs = evolution.runs.size();
    const std::string unit = options.unit.empty() ? "" : " " + options.unit;
    Legend legend(svg);
    legend.line(kLimitColour, kLimitStyle, "Limit line");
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
    legend.gap(8);
    // The index counts all runs, so colour and dash are the ones the panels use for that run. A
    // flagged run that is not named here gets no sign, but is still counted in the odd-even note.
    for (std::size_t index : legendRuns(evolution, drawn)) {
        const Run& run = evolution.runs[index];
        legend.line(runColour(index, runs), runStyle(run, yearsApart), runName(run, scale),
                    "run-key");
        if (marks.flagged[index]) {
            legend.flag("odd-even-flag");
        }
    }
    legend.gap(6);
    // Three cases: some runs left out, all drawn but too many to name each, and few enough to name
    // them all. A single run can only reach the last, so only that one handles the singular.
    if (drawn.size() < runs) {
        legend.note(std::to_string(drawn.size()) + " of " + std::to_string(runs) +
                    " runs drawn, evenly spaced; the first and the last are always drawn. The "
                    "CSV and the DXF hold every run.");
    } else if (drawn.size() > kLegendRunEntries) {
        legend.note(std::to_string(runs) + " runs, all drawn.");
    } else {
        legend.note(std::to_string(runs) + (runs == 1 ? " run" : " runs") + ", all drawn.");
    }
    if (yearsApart) {
        // The named runs are distinct members of drawn, so the subtraction cannot go below zero:
        // with 20 drawn and 5 named, the note says 15 more.
        std::size_t named = legendRuns(evolution, drawn).size();
        legend.note(std::to_string(drawn.size() - named) +
                    " more drawn between those named, in the colours between theirs. Years 1, 4, "
                    "7... solid, 2, 5... dashed, 3, 6... dotted.");
    }
    legend.note(std::to_string(evolution.distance.size()) + " coastline points.");
    if (!marks.frozen.empty()) {
        legend.note(evolution.waveFiles.empty()
                        ? "Shaded: outside points 4 to 48, which the model never moves."
                        : "Shaded: outside points 4 to 48 and the wave files' rows, which the "
                          "model never moves.");
    }
    // Looks at the drawn runs alone, as the note explains breaks in the curves that are shown.
    bool gaps = std::any_of(drawn.begin(), drawn.end(), [&](std::size_t index) {
        const auto& shore = evolution.runs[index].vertices.shore;
        return std::find(shore.begin(), shore.end(), kUnknown) != shore.end();
    });
    if (gaps) {
        legend.note(
            "Gaps: points that a script shows as asterisks (lido's form of a negative "
            "value).");
    }
    if (marks.largest) {
        // Set exactly when at least one run is flagged. It may be a run that is not drawn, so the
        // note gives its description and the distance alongshore.
        const Run& run = evolution.runs[*marks.largest];
        const model::OddEven& mode = marks.oddEven[*marks.largest];
        legend.gap(4);
        legend.note(std::string(kWarningSign) + " Odd-even mode above " +
                        formatSignificant(options.oddEvenThreshold) + unit + " in " +
                        std::to_string(marks.flaggedCount) + " of " + std::to_string(runs) +
                        " runs; largest " + formatSignificant(mode.amplitude) + unit + " (" +
                        runDescription(run) + ", at " +
                        shortNumber(evolution.distance[mode.centre]) + unit +
                        "). See \u201cThe odd-even mode\u201d in docs/user-guide.md.",
                    "odd-even-note");
    }
}

}  // namespace

std::vector<std::size_t> runsToDraw(std::size_t runCount, std::size_t maxRuns) {
    std::vector<std::size_t> drawn;
    // Also covers no runs at all, which gives an empty list.
    if (runCount <= maxRuns) {
        for (std::size_t i = 0; i < runCount; ++i) {
            drawn.push_back(i);
        }
        return drawn;
    }
    // Evenly spaced: i * (runCount - 1) / (maxRuns - 1), rounded to nearest, in exact integers.
    // Since runCount > maxRuns the steps are more than one apart and no run repeats.
    for (std::size_t i = 0; i < maxRuns; ++i) {
        // Adding half the divisor before dividing rounds to nearest. With 8 runs and at most 4,
        // the indices are 0, 17 / 6 = 2, 31 / 6 = 5 and 45 / 6 = 7, so the first and the last run
        // are kept. This needs a maxRuns of at least 2, as the steps are counted by maxRuns - 1.
        drawn.push_back((2 * i * (runCount - 1) + (maxRuns - 1)) / (2 * (maxRuns - 1)));
    }
    return drawn;
}

std::string runColour(std::size_t index, std::size_t count) {
    // Stops of a perceptually even ramp (the viridis colours, without their palest yellows,
    // which vanish on white).
    static constexpr std::array<std::array<int, 3>, 9> kStops{{{68, 1, 84},
                                                               {72, 36, 117},
                                                               {64, 67, 135},
                                                               {52, 94, 141},
                                                               {41, 120, 142},
                                                               {32, 144, 140},
                                                               {34, 167, 132},
                                                               {68, 190, 112},
                                                               {121, 209, 81}}};
    // makeSvg and the legend pass the number of all runs as count, so leaving some out does not
    // change the colours of the rest. A single run takes the first stop.
    double share = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0;
    double position = share * (kStops.size() - 1);
    // Held at the last stop but one, because the blend reads lower + 1. For the last of three runs
    // the position is 8, lower is 7 and within is 1, which gives the last stop, #79d151; the
    // middle run falls on position 4 and gives #29788e.
    auto lower = std::min(static_cast<std::size_t>(position), kStops.size() - 2);
    double within = position - static_cast<double>(lower);
    char text[8];
    int channels[3];
    for (std::size_t c = 0; c < 3; ++c) {
        channels[c] = static_cast<int>(
            std::lround(kStops[lower][c] * (1 - within) + kStops[lower + 1][c] * within));
    }
    // Fills the array exactly: a hash, six hex digits and the terminating zero. A blend of two
    // stops stays within 0 to 255, so two digits a channel are enough.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
    return text;
}

TimeScale evolutionTimeScale(const Evolution& evolution, const std::string& timeUnit) {
    double largest = 0;
    for (const Run& run : evolution.runs) {
        // A run without an elapsed time counts as 0. The scale comes from the longest time of all
        // runs, so their names are formatted alike.
        largest = std::max(largest, run.elapsed.value_or(0));
    }
    return chooseTimeScale(timeUnit, largest);
}

std::string runName(const Run& run, const TimeScale& scale) {
    std::string name = runDescription(run);
    if (run.elapsed) {
        name += " \u2014 " + formatTime(*run.elapsed, scale);
    }
    return name;
}

// Works in three stages: the ranges of the data, the geometry of both panels, then the SVG text.
// The order matters because the document's start needs the total height, which depends on the
// exaggeration. In the text, what is appended later is painted on top. Needs at least one run, and
// an entry in the coast and in each run's vertices for each point of evolution.distance. A null
// summary is skipped. Throws OptionError when the requested exaggeration makes the plan too tall.
std::string makeSvg(const Evolution& evolution, const PictureOptions& options,
                    PictureSummary* summary) {
    const Coastline& coast = evolution.coast;
    const std::size_t points = evolution.distance.size();

    Range distances, positions, changes;
    // Runs that will not be drawn count too, so the axes stay the same whatever maxRuns is.
    for (const Run& run : evolution.runs) {
        for (std::size_t j = 0; j < points; ++j) {
            if (run.vertices.distance[j] != kUnknown) {
                distances.add(toUnits(run.vertices.distance[j]));
            }
            if (run.vertices.shore[j] != kUnknown) {
                double shore = toUnits(run.vertices.shore[j]);
                positions.add(shore);
                changes.add(shore - static_cast<double>(coast.shore[j]));
            }
        }
    }
    for (std::size_t j = 0; j < points; ++j) {
        positions.add(static_cast<double>(coast.shore[j]));
        positions.add(static_cast<double>(coast.limit[j]));
    }
    // Zero stands for the initial shoreline. Adding it keeps the zero line in view even if every
    // run moved the shore the same way, and keeps the range from being empty.
    changes.add(0);

    Panel plan;
    plan.top = kTop;
    // A range with some width is used as it is, so the data reach both sides of the panel. One
    // without goes through padded first, since the next step divides by the span.
    plan.x = distances.empty() || distances.span() == 0 ? distances.padded(0) : distances;
    plan.y = positions.padded(0.04);
    double horizontalScale = plan.width / plan.x.span();
    double exaggeration = options.exaggeration;
    if (exaggeration > 0) {
        // Both scales are in pixels per data unit. At 0.5 alongshore, an exaggeration of 10 gives
        // 5 across, so a span of 100 units makes the plan 500 pixels tall.
        double verticalScale = exaggeration * horizontalScale;
        plan.height = plan.y.span() * verticalScale;
        if (plan.height > kMaxPlanHeight) {
            // The same formula solved for the exaggeration: a span of 1000 units at 0.5 pixels per
            // unit allows at most 4000 / 500 = 8.
            double largest = kMaxPlanHeight / (plan.y.span() * horizontalScale);
            throw OptionError("an exaggeration of " + formatSignificant(exaggeration) +
                              " makes the plan view " + number(plan.height) +
                              " pixels tall; at most " + formatSignificant(largest) +
                              " fits these data in " + number(kMaxPlanHeight) + " pixels");
        }
        if (plan.height < kMinPlanHeight) {
            // Flat data at a small exaggeration: show more of the cross-shore axis.
            double centre = (plan.y.low + plan.y.high) / 2;
            // The requested scale is kept and the axis grows about its centre. At 5 pixels per
            // unit, 120 pixels hold 24 units, so half is 12 and a span of 10 units becomes 24.
            double half = kMinPlanHeight / verticalScale / 2;
            plan.y.low = centre - half;
            plan.y.high = centre + half;
            plan.height = kMinPlanHeight;
        }
    } else {
        plan.height = kFittedPlanHeight;
        // What the fixed height amounts to: 200 units in 400 pixels are 2 pixels per unit, which
        // against 0.1 alongshore is 20.
        exaggeration = (plan.height / plan.y.span()) / horizontalScale;
    }

    Panel change;
    change.top = plan.top + plan.height + kPanelGap;
    change.height = kChangeHeight;
    // Shared with the plan, so a point has the same horizontal position in both panels.
    change.x = plan.x;
    change.y = changes.padded(0.08);
    double height = change.top + change.height + kBottom;

    // Ascending indices into evolution.runs. Both panels and the legend use this one list, so they
    // agree on which runs appear.
    const std::vector<std::size_t> drawn = runsToDraw(evolution.runs.size(), options.maxRuns);
    const bool yearsApart = drawn.size() > kLegendRunEntries;
    const Marks marks = findMarks(evolution, options);
    const TimeScale scale = evolutionTimeScale(evolution, options.timeUnit);
    if (summary != nullptr) {
        summary->drawnRuns = drawn.size();
        summary->exaggeration = exaggeration;
        summary->oddEvenRuns = marks.flaggedCount;
        summary->drawn = drawn;
        // Copied after the plan's axis may have been widened, so the summary holds the geometry
        // that is really drawn.
        for (auto [panel, geometry] :
             {std::pair{&plan, &summary->plan}, {&change, &summary->change}}) {
            *geometry = {panel->left,  panel->top,    panel->width, panel->height,
                         panel->x.low, panel->x.high, panel->y.low, panel->y.high};
        }
    }

    std::string unit = options.unit.empty() ? "" : " (" + options.unit + ")";
    std::string title = evolution.base + ": shoreline evolution";
    if (evolution.runs.back().elapsed) {
        title += " over " + formatTime(*evolution.runs.back().elapsed, scale);
    }
    std::string svg = documentStart(kWidth, height, title);
    svg += "<defs>\n";
    // The ids have to match the url(#plan-area) and url(#change-area) references of the groups
    // below.
    appendClip(svg, "plan-area", plan);
    appendClip(svg, "change-area", change);
    svg += "</defs>\n";
    appendText(svg, kLeft, 28, title, " font-size=\"18\" font-weight=\"bold\"");
    appendText(svg, kLeft, 50,
               "Plan view, cross-shore exaggeration " + formatSignificant(exaggeration) + "\u00d7" +
                   (options.exaggeration > 0 ? "" : " (fitted to the data)"),
               " font-size=\"12\" fill=\"#444\"");

    const std::string xTitle = "Alongshore distance" + unit;
    // The last argument follows the plan's height, about 6.7 at the fitted 400 pixels, while the
    // change panel has a fixed height and passes a constant.
    appendAxes(svg, plan, "Shore position" + unit, xTitle, plan.height / 60);
    appendAxes(svg, change, "Change from initial position" + unit, xTitle, 5);

    const std::vector<Hundredths>& distance = evolution.distance;
    const std::size_t runs = evolution.runs.size();
    auto shoreOf = [](const Run& run) {
        // Returns false for a point without a value, otherwise sets value and returns true. It
        // refers to the run instead of copying it, so the run has to outlive its use.
        return [&run](std::size_t j, double& value) {
            if (run.vertices.shore[j] == kUnknown) {
                return false;
            }
            value = toUnits(run.vertices.shore[j]);
            return true;
        };
    };

    // Painted before the curves so that the shading lies behind them.
    svg += "<g id=\"marks\">\n";
    appendFrozen(svg, plan, distance, marks, true);
    appendFrozen(svg, change, distance, marks, false);
    svg += "</g>\n";

    svg +=
        "<g id=\"plan\" clip-path=\"url(#plan-area)\" fill=\"none\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\">\n";
    // One path for each reach, so each has a title with its own point numbers. The accessor turns
    // down the points outside the reach.
    for (const Stretch& reach : marks.nearLimit) {
        appendPath(svg, "near-limit",
                   pathData(plan, distance,
                            [&](std::size_t j, double& value) {
                                value = static_cast<double>(coast.limit[j]);
                                return reach.contains(j);
                            }),
                   kNearLimitColour, kNearLimitStyle,
                   "Limit within " + formatSignificant(options.nearLimit) +
                       " of the shore: points " + std::to_string(reach.first + 1) + " to " +
                       std::to_string(reach.last + 1));
    }
    appendPath(svg, "limit",
               pathData(plan, distance,
                        [&](std::size_t j, double& value) {
                            value = static_cast<double>(coast.limit[j]);
                            return true;
                        }),
               kLimitColour, kLimitStyle, "Limit line");
    appendPath(svg, "initial",
               pathData(plan, distance,
                        [&](std::size_t j, double& value) {
                            value = static_cast<double>(coast.shore[j]);
                            return true;
                        }),
               kInitialColour, kInitialStyle, "Initial shoreline");
    // Painted in ascending order, so where curves coincide the later run is the one seen. The
    // initial shoreline lies under them.
    for (std::size_t index : drawn) {
        const Run& run = evolution.runs[index];
        appendPath(svg, "run", pathData(plan, run.vertices.distance, shoreOf(run)),
                   runColour(index, runs), runStyle(run, yearsApart) + runId("plan", index),
                   runName(run, scale));
    }
    const Run& last = evolution.runs.back();
    for (std::size_t j : marks.held) {
        // The circles use the last run's own distances, as its curve does; a point without one has
        // no place in the plan.
        if (last.vertices.distance[j] == kUnknown) {
            continue;
        }
        svg += "<circle class=\"held\" cx=\"" +
               number(plan.px(toUnits(last.vertices.distance[j]))) + "\" cy=\"" +
               number(plan.py(toUnits(last.vertices.shore[j]))) + "\" r=\"3.5\" fill=\"" +
               kHeldColour + "\" stroke=\"none\"><title>Point " + std::to_string(j + 1) +
               " held on its limit at the end of " + escaped(runDescription(last)) +
               "</title></circle>\n";
    }
    if (marks.largest) {
        // The warning sign above the largest odd-even mode, on the line of that run.
        const Run& run = evolution.runs[*marks.largest];
        const std::size_t j = marks.oddEven[*marks.largest].centre;
        // Without both values there is no place for the sign, so it is left out; the legend's note
        // still reports the mode.
        if (run.vertices.distance[j] != kUnknown && run.vertices.shore[j] != kUnknown) {
            double x = plan.px(toUnits(run.vertices.distance[j]));
            // SVG heights grow downwards, so subtracting 8 lifts the sign above the curve.
            double y = plan.py(toUnits(run.vertices.shore[j])) - 8;
            svg += "<text class=\"odd-even\" x=\"" + number(x) + "\" y=\"" + number(y) +
                   "\" text-anchor=\"middle\" font-size=\"16\" fill=\"" + kOddEvenColour +
                   "\" stroke=\"none\">" + kWarningSign + "<title>Odd-even mode " +
                   formatSignificant(marks.oddEven[*marks.largest].amplitude) + " at point " +
                   std::to_string(j + 1) + ", " + escaped(runDescription(run)) +
                   "</title></text>\n";
        }
    }
    svg += "</g>\n";

    svg +=
        "<g id=\"change\" clip-path=\"url(#change-area)\" fill=\"none\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    svg += "<line class=\"zero\" x1=\"" + number(change.left) + "\" y1=\"" + number(change.py(0)) +
           "\" x2=\"" + number(change.left + change.width) + "\" y2=\"" + number(change.py(0)) +
           "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    for (std::size_t index : drawn) {
        const Run& run = evolution.runs[index];
        appendPath(svg, "change",
                   pathData(change, run.vertices.distance,
                            [&](std::size_t j, double& value) {
                                // An unknown position has no meaningful difference, so it is ruled
                                // out before the subtraction. A shore at 12.5 with an initial 10
                                // plots as 2.5.
                                if (run.vertices.shore[j] == kUnknown) {
                                    return false;
                                }
                                value = toUnits(run.vertices.shore[j]) -
                                        static_cast<double>(coast.shore[j]);
                                return true;
                            }),
                   runColour(index, runs), runStyle(run, yearsApart) + runId("change", index),
                   runName(run, scale));
    }
    svg += "</g>\n";
    appendText(svg, kLeft, change.top - 12,
               "Shoreline change from the initial position, run by run",
               " font-size=\"12\" fill=\"#444\"");
    // Comes after both groups are closed, so no panel's clip path cuts it off. Its own group is
    // closed when the call returns, before the document's end is appended.
    appendLegend(svg, evolution, drawn, marks, options, scale, yearsApart);
    svg += kDocumentEnd;
    return svg;
}

}  // namespace lido::plot
