// The figures through time: shore position at transects, and the sand budget of each run.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "plot/numbers.h"
#include "plot/session.h"
#include "plot/writers.h"
#include "svg_parts.h"

namespace lido::plot {

using namespace svg;

namespace {

// The transect figure uses the full height; the budget figure takes 0.8 of it (272) for its upper
// panel and 0.6 (204) for its lower one.
constexpr double kPanelHeight = 340;
constexpr std::size_t kMarkedRuns = 100;  // more runs are drawn as lines without markers

// Colours that stay apart for readers with any common colour vision (Okabe and Ito), then two
// more of Tol's.
constexpr std::array<const char*, 10> kTransectColours{"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                                       "#e69f00", "#56b4e9", "#000000", "#882255",
                                                       "#44aa99", "#999933"};

// Colours repeat after ten: index 10 gets the colour of index 0 again.
std::string paletteColour(std::size_t index) {
    return kTransectColours[index % kTransectColours.size()];
}

// Where runs lie along the time axis: their elapsed time on the evolution's scale, or else their
// place in the session.
struct TimeAxis {
    // Set by timeAxis() when each run has an elapsed time; at() then uses the scale, and otherwise
    // ignores it.
    bool timed = false;
    TimeScale scale;
    std::string title;

    double at(const Evolution& evolution, const Run& run) const {
        if (timed) {
            return run.elapsed.value_or(0) * scale.perFileUnit;
        }
        // Without a count of files per year no place can be worked out, and the runs fall together
        // at 0.
        return static_cast<double>(evolution.filesPerYear > 0
                                       ? sessionRun(run.year, run.file, evolution.filesPerYear)
                                       : 0);
    }
};

TimeAxis timeAxis(const Evolution& evolution, const PictureOptions& options) {
    TimeAxis axis;
    // One run without a time puts the whole axis in session order, so that model times and run
    // numbers are not mixed on one scale.
    axis.timed = std::all_of(evolution.runs.begin(), evolution.runs.end(),
                             [](const Run& run) { return run.elapsed.has_value(); });
    axis.scale = evolutionTimeScale(evolution, options.timeUnit);
    axis.title = axis.timed ? "Elapsed model time" +
                                  (axis.scale.unit.empty() ? "" : " (" + axis.scale.unit + ")")
                            : "Run, in the session's order (no wave-climate files: no times)";
    return axis;
}

// The model time at the end of each whole year, on the axis's scale, while there are few years.
std::vector<double> yearEnds(const Evolution& evolution, const TimeAxis& axis) {
    std::vector<double> ends;
    const int files = evolution.filesPerYear;
    const int years = evolution.runs.back().year;
    // A single year has no inner boundary to draw, and beyond 30 years the lines would crowd the
    // panel.
    if (files <= 0 || years > 30 || years < 2) {
        return ends;
    }
    double perYear = 0;
    if (axis.timed) {
        if (evolution.waveFiles.size() < static_cast<std::size_t>(files)) {
            return ends;
        }
        // The first `files` wave files make up one year, and that sum is used as the length of
        // each year. With fewer wave files than that the sum would fall short, hence the return
        // above.
        for (int f = 0; f < files; ++f) {
            perYear += evolution.waveFiles[static_cast<std::size_t>(f)].duration;
        }
        perYear *= axis.scale.perFileUnit;
    } else {
        perYear = files;
    }
    for (int year = 1; year < years; ++year) {
        ends.push_back(year * perYear);
    }
    return ends;
}

void appendYearEnds(std::string& svg, const Panel& panel, const std::vector<double>& ends) {
    double previous = panel.x.low;
    // Runs one step past the last boundary, to label the year between it and the right edge. Ends
    // of 4 and 8 give two dashed lines and three stretches: low to 4, 4 to 8, and 8 to high.
    for (std::size_t k = 0; k <= ends.size(); ++k) {
        double end = k < ends.size() ? ends[k] : panel.x.high;
        if (k < ends.size()) {
            double x = panel.px(end);
            svg += "<line class=\"year-end\" x1=\"" + number(x) + "\" y1=\"" + number(panel.top) +
                   "\" x2=\"" + number(x) + "\" y2=\"" + number(panel.top + panel.height) +
                   "\" stroke=\"#999\" stroke-width=\"1\" stroke-dasharray=\"3 3\"/>\n";
        }
        // A stretch narrower than 40 pixels keeps its line but goes without a label, which would
        // run into its neighbours.
        if (panel.px(end) - panel.px(previous) >= 40) {
            appendText(svg, (panel.px(previous) + panel.px(end)) / 2, panel.top + 14,
                       "year " + std::to_string(k + 1),
                       " text-anchor=\"middle\" font-size=\"10\" fill=\"#777\"");
        }
        previous = end;
    }
}

// A line through points given in data units, broken where a value is missing.
class DataLine {
  public:
    // Keeps a reference, so the panel must outlive the line and have its ranges set before the
    // first add().
    explicit DataLine(const Panel& panel) : panel_(panel) {}
    void add(double x, std::optional<double> y) {
        if (y) {
            stretch_.push_back({panel_.px(x), panel_.py(*y)});
        } else {
            // A missing value ends the current stretch and the next known one starts another, so
            // the path does not bridge the gap. Its x plays no part.
            flush();
        }
    }
    // Closes the last stretch, which no missing value has ended. Call it once, after the last
    // add().
    std::string finish() {
        flush();
        return d_;
    }

  private:
    // Several missing values in a row find the stretch already empty and add nothing to the path.
    void flush() {
        if (!stretch_.empty()) {
            appendStretch(d_, stretch_);
            stretch_.clear();
        }
    }
    const Panel& panel_;
    std::vector<Point> stretch_;
    std::string d_;
};

// Takes pixels, not data units, so callers convert with px() and py() first. A shape other than
// "diamond" is drawn as a circle. The title is escaped here; the class and the colour go in as
// they are.
void appendMarker(std::string& svg, const std::string& cssClass, double x, double y,
                  const std::string& colour, const std::string& shape, const std::string& title) {
    if (shape == "diamond") {
        // Starts 5 above the centre and goes right, down and back left, which gives a diamond 10
        // wide and 10 high about (x, y).
        svg += "<path class=\"" + cssClass + "\" fill=\"" + colour + "\" stroke=\"none\" d=\"M" +
               number(x) + "," + number(y - 5) + " l5,5 -5,5 -5,-5 z\">";
    } else {
        svg += "<circle class=\"" + cssClass + "\" cx=\"" + number(x) + "\" cy=\"" + number(y) +
               "\" r=\"2.8\" fill=\"" + colour + "\" stroke=\"none\">";
    }
    // The title has to be a child of the shape for viewers to show it as a tooltip, so the element
    // is closed only here, with the tag that matches the one opened above.
    svg += "<title>" + escaped(title) + "</title>" +
           (shape == "diamond" ? "</path>\n" : "</circle>\n");
}

// The legend on the right: lines and markers with labels, and wrapped notes.
class SideLegend {
  public:
    // Opens a group that the destructor closes. Give the legend a block of its own that ends
    // before more is added to the document, or the group's end tag comes too late. y_ is the
    // height of the next item, and each item moves it down.
    explicit SideLegend(std::string& svg) : svg_(svg) {
        svg_ += "<g class=\"legend\" fill=\"#222\" stroke-linecap=\"round\" font-size=\"11\">\n";
    }
    ~SideLegend() { svg_ += "</g>\n"; }
    // `style` is joined straight onto the closing quote of the stroke attribute, so it must begin
    // with a space unless it is empty.
    void line(const std::string& colour, const std::string& style, const std::string& label) {
        svg_ += "<path fill=\"none\" stroke=\"" + colour + "\"" + style + " d=\"M" +
                number(kLegendLeft) + "," + number(y_) + " h28\"/>\n";
        label_(label);
    }
    void marker(const std::string& colour, const std::string& shape, const std::string& label) {
        // 14 is the middle of the 28-pixel key that line() and band() draw, so markers sit centred
        // under them.
        appendMarker(svg_, "key", kLegendLeft + 14, y_, colour, shape, label);
        label_(label);
    }
    void band(const std::string& label) {
        svg_ += "<rect x=\"" + number(kLegendLeft) + "\" y=\"" + number(y_ - 7) +
                "\" width=\"28\" height=\"14\" fill=\"#000000\" fill-opacity=\"0.1\"/>\n";
        label_(label);
    }
    void note(const std::string& text, const std::string& cssClass = "") {
        std::string line;
        std::size_t at = 0;
        auto emit = [&]() {
            appendText(svg_, kLegendLeft, y_, line,
                       cssClass.empty() ? "" : " class=\"" + cssClass + "\"");
            y_ += 14;
            line.clear();
        };
        while (at < text.size()) {
            // find returns npos at the last word; min turns that into the text's end, and `at`
            // then passes it and stops the loop.
            std::size_t end = std::min(text.find(' ', at), text.size());
            std::string word = text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.size() + 1 + word.size() > kNoteCharacters) {
                emit();
            }
            line += line.empty() ? word : " " + word;
        }
        if (!line.empty()) {
            emit();
        }
    }
    void gap(double pixels) { y_ += pixels; }

  private:
    void label_(const std::string& label) {
        // Text is placed by its baseline, so 4 pixels down brings it level with the key; 36 leaves
        // 8 pixels after the key's 28.
        appendText(svg_, kLegendLeft + 36, y_ + 4, label);
        y_ += 20;
    }
    std::string& svg_;
    double y_ = kTop + 8;
};

Range xRangeOf(const Evolution& evolution, const TimeAxis& axis) {
    Range x;
    // Zero is included so that the initial shoreline, drawn at time 0, lies on the panel even when
    // the first run ends later.
    x.add(0);
    for (const Run& run : evolution.runs) {
        x.add(axis.at(evolution, run));
    }
    // Runs that all lie at 0 leave a range without width, which goes through padded() instead of
    // being used as it is.
    return x.span() > 0 ? x : x.padded(0);
}

std::string unitSuffix(const std::string& unit, const char* power = "") {
    return unit.empty() ? "" : " (" + unit + power + ")";
}

}  // namespace

// Both ranges of the panel are settled before anything is drawn, since px() and py() depend on
// them. Each transect's `point` must be a valid index into the shore and distance arrays, as it is
// used unchecked.
std::string makeTransectSvg(const Evolution& evolution, const std::vector<Transect>& transects,
                            const PictureOptions& options) {
    const TimeAxis axis = timeAxis(evolution, options);
    Panel panel;
    panel.top = kTop;
    panel.height = kPanelHeight;
    panel.x = xRangeOf(evolution, axis);
    Range values;
    for (const Transect& t : transects) {
        // The initial shoreline is already in plain units, while the runs' positions go through
        // toUnits(). One range takes in both, so the transects share a scale and can be compared.
        values.add(static_cast<double>(evolution.coast.shore[t.point]));
        for (const Run& run : evolution.runs) {
            // kUnknown is a marker, not a position; adding it would distort the scale.
            if (run.vertices.shore[t.point] != kUnknown) {
                values.add(toUnits(run.vertices.shore[t.point]));
            }
        }
    }
    panel.y = values.padded(0.08);
    const double height = panel.top + panel.height + kBottom + 20;
    const std::string unit = options.unit.empty() ? "" : " " + options.unit;

    std::string title = evolution.base + ": shore position through time at " +
                        std::to_string(transects.size()) +
                        (transects.size() == 1 ? " transect" : " transects");
    std::string svg = documentStart(kWidth, height, title);
    svg += "<defs>\n";
    appendClip(svg, "transect-area", panel);
    svg += "</defs>\n";
    appendText(svg, kLeft, 28, title, " font-size=\"18\" font-weight=\"bold\"");
    appendText(svg, kLeft, 50,
               axis.timed
                   ? "Each point is the shoreline a run's script draws, at the end of the run"
                   : "Each point is the shoreline a run's script draws",
               " font-size=\"12\" fill=\"#444\"");
    appendAxes(svg, panel, "Shore position" + unitSuffix(options.unit), axis.title, 6);
    // Drawn before the transects so that the year lines lie beneath them.
    appendYearEnds(svg, panel, yearEnds(evolution, axis));

    svg +=
        "<g id=\"transects\" clip-path=\"url(#transect-area)\" fill=\"none\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    // Exactly 100 runs still get markers; with 101 the lines stand alone.
    const bool marked = evolution.runs.size() <= kMarkedRuns;
    for (std::size_t t = 0; t < transects.size(); ++t) {
        const std::size_t j = transects[t].point;
        DataLine line(panel);
        // The line starts from the initial shoreline at 0, and the runs follow at their places on
        // the axis.
        line.add(0, static_cast<double>(evolution.coast.shore[j]));
        for (const Run& run : evolution.runs) {
            Hundredths shore = run.vertices.shore[j];
            line.add(axis.at(evolution, run),
                     shore == kUnknown ? std::nullopt : std::optional<double>(toUnits(shore)));
        }
        const std::string name =
            shortNumber(evolution.distance[j]) + unit + ", point " + std::to_string(j + 1);
        appendPath(svg, "transect", line.finish(), paletteColour(t), " stroke-width=\"1.6\"",
                   "Shore position at " + name);
        if (marked) {
            for (const Run& run : evolution.runs) {
                Hundredths shore = run.vertices.shore[j];
                // Unknown positions get no marker, matching the break in the line.
                if (shore != kUnknown) {
                    appendMarker(svg, "transect-point", panel.px(axis.at(evolution, run)),
                                 panel.py(toUnits(shore)), paletteColour(t), "circle",
                                 runDescription(run) + ": " + formatHundredths(shore) + unit);
                }
            }
        }
    }
    svg += "</g>\n";

    {
        // The block makes the legend's destructor close its group before kDocumentEnd is appended.
        SideLegend legend(svg);
        for (std::size_t t = 0; t < transects.size(); ++t) {
            const std::size_t j = transects[t].point;
            std::string label =
                shortNumber(evolution.distance[j]) + unit + ", point " + std::to_string(j + 1);
            // The reason "chosen" adds nothing for the reader, so only other reasons follow the
            // point's number. The index t picks the colour here as it did for the curve, so the
            // two must go through the transects in the same order.
            if (transects[t].why != "chosen") {
                label += ": " + transects[t].why;
            }
            legend.line(paletteColour(t), " stroke-width=\"1.6\"", label);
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
    }
    svg += kDocumentEnd;
    return svg;
}

// budgets[r] is read as the budget of evolution.runs[r], so both must have the same order and
// there may be no more budgets than runs. The upper panel compares the volume change with the
// point terms, and the lower one shows their difference on a scale of its own, where small misfits
// can be seen.
std::string makeBudgetSvg(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                          const PictureOptions& options) {
    const TimeAxis axis = timeAxis(evolution, options);
    const std::string volume = options.unit.empty() ? "" : " " + options.unit + "\u00b3";
    Panel top;
    top.top = kTop;
    top.height = kPanelHeight * 0.8;
    top.x = xRangeOf(evolution, axis);
    Panel bottom;
    bottom.top = top.top + top.height + kPanelGap;
    bottom.height = kPanelHeight * 0.6;
    bottom.x = top.x;
    Range volumes, differences;
    // Both panels draw a line at zero, so zero has to be in their ranges even when the values lie
    // far from it.
    volumes.add(0);
    differences.add(0);
    std::size_t known = 0, closing = 0;
    for (const RunBudget& budget : budgets) {
        if (!budget.known) {
            continue;
        }
        ++known;
        // Closing runs are counted among the known ones only, which makes the legend's "closing of
        // known" a true share.
        closing += budget.closes() ? 1 : 0;
        volumes.add(budget.volumeChange);
        // The edges of the band count towards the range as well: point terms of 120 with a bound
        // of 5 put 115 and 125 on the scale.
        volumes.add(budget.pointTerms + budget.bound);
        volumes.add(budget.pointTerms - budget.bound);
        differences.add(budget.difference);
        differences.add(budget.bound);
        differences.add(-budget.bound);
    }
    top.y = volumes.padded(0.08);
    bottom.y = differences.padded(0.08);
    const double height = bottom.top + bottom.height + kBottom;

    std::string title = evolution.base + ": sand budget of each run";
    std::string svg = documentStart(kWidth, height, title);
    svg += "<defs>\n";
    appendClip(svg, "volume-area", top);
    appendClip(svg, "difference-area", bottom);
    svg += "</defs>\n";
    appendText(svg, kLeft, 28, title, " font-size=\"18\" font-weight=\"bold\"");
    appendText(svg, kLeft, 50,
               "Volume change of the points the model moves (D \u00d7 \u0394y \u00d7 dx from the "
               "scripts) against the point terms' total",
               " font-size=\"12\" fill=\"#444\"");
    appendAxes(svg, top, "Volume per run" + unitSuffix(options.unit, "\u00b3"), axis.title, 6);
    appendAxes(svg, bottom, "Difference" + unitSuffix(options.unit, "\u00b3"), axis.title, 4);
    appendText(svg, kLeft, bottom.top - 12,
               "Volume change minus point terms, and the bound of the scripts' rounding",
               " font-size=\"12\" fill=\"#444\"");

    constexpr const char* kVolumeColour = "#0072b2";
    constexpr const char* kPointTermColour = "#e69f00";
    constexpr const char* kDifferenceColour = "#000000";
    constexpr const char* kHeldColour = "#d62728";
    // Limits the plain circles of closing runs; held and differing runs are marked however many
    // runs there are.
    const bool marked = evolution.runs.size() <= kMarkedRuns;
    // The band of the rounding bound about a value, run by run.
    // Each run's value is drawn over the model time the run covers, from its start to its end.
    auto runSpan = [&](std::size_t r) {
        const Run& run = evolution.runs[r];
        const WaveFile* wave = evolution.waveFile(run);
        double end = axis.at(evolution, run);
        // Times mark the end of a run, so its start is one duration earlier: an end of 10, a
        // duration of 2 and a scale of 0.5 give 9 to 10. Without a wave file start and end
        // coincide.
        double start = wave != nullptr ? end - wave->duration * axis.scale.perFileUnit : end;
        return std::pair<double, double>(start, end);
    };
    // The band of the rounding bound about a value, run by run.
    auto boundBand = [&](const Panel& panel, double (*centre)(const RunBudget&)) {
        std::string d;
        // Draws one closed outline: forwards along the upper edges, then backwards along the lower
        // ones. Two runs over 0 to 1 and 1 to 2, with centre 0 and bound 5, go through (0,5) (1,5)
        // (1,5) (2,5), then (2,-5) (1,-5) (1,-5) (0,-5), and Z returns to the start.
        for (int side : {1, -1}) {
            for (std::size_t k = 0; k < budgets.size(); ++k) {
                std::size_t r = side > 0 ? k : budgets.size() - 1 - k;
                // Runs without a budget are left out in both directions, which keeps the upper and
                // lower edges matched.
                if (!budgets[r].known) {
                    continue;
                }
                auto [start, end] = runSpan(r);
                double y = panel.py(centre(budgets[r]) + side * budgets[r].bound);
                // On the way back each run is entered at its end; keeping start first would make
                // the outline cross itself.
                for (double x : side > 0 ? std::array{start, end} : std::array{end, start}) {
                    d += (d.empty() ? "M" : " L") + number(panel.px(x)) + "," + number(y);
                }
            }
        }
        return d.empty() ? std::string()
                         : "<path class=\"bound\" fill=\"#000000\" fill-opacity=\"0.1\" "
                           "stroke=\"none\" d=\"" +
                               d + " Z\"><title>Bound of the scripts' rounding</title></path>\n";
    };
    // Gives each run two points at the same height, so the line is level over the run and jumps at
    // its boundary. A run without a budget breaks the line.
    auto series = [&](const Panel& panel, const std::function<double(const RunBudget&)>& value) {
        DataLine line(panel);
        for (std::size_t r = 0; r < budgets.size(); ++r) {
            auto [start, end] = runSpan(r);
            std::optional<double> y =
                budgets[r].known ? std::optional<double>(value(budgets[r])) : std::nullopt;
            line.add(start, y);
            line.add(end, y);
        }
        return line.finish();
    };

    svg +=
        "<g id=\"volumes\" clip-path=\"url(#volume-area)\" fill=\"none\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    svg += "<line class=\"zero\" x1=\"" + number(top.left) + "\" y1=\"" + number(top.py(0)) +
           "\" x2=\"" + number(top.left + top.width) + "\" y2=\"" + number(top.py(0)) +
           "\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";
    // The band where the volume change lies when the budget closes: the point terms' total
    // give or take the rounding bound.
    svg += boundBand(top, [](const RunBudget& b) { return b.pointTerms; });
    appendPath(svg, "point-terms", series(top, [](const RunBudget& b) { return b.pointTerms; }),
               kPointTermColour, " stroke-width=\"1.6\" stroke-dasharray=\"6 3\"",
               "Point terms' total");
    appendPath(svg, "volume-change", series(top, [](const RunBudget& b) { return b.volumeChange; }),
               kVolumeColour, " stroke-width=\"1.6\"", "Volume change");
    svg += "</g>\n";

    svg +=
        "<g id=\"differences\" clip-path=\"url(#difference-area)\" fill=\"none\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    // The same bound, now about zero: the difference is the volume change less the point terms, so
    // the centre of the band moves to 0.
    svg += boundBand(bottom, [](const RunBudget&) { return 0.0; });
    svg += "<line class=\"zero\" x1=\"" + number(bottom.left) + "\" y1=\"" + number(bottom.py(0)) +
           "\" x2=\"" + number(bottom.left + bottom.width) + "\" y2=\"" + number(bottom.py(0)) +
           "\" stroke=\"#000\" stroke-width=\"0.8\"/>\n";
    appendPath(svg, "difference", series(bottom, [](const RunBudget& b) { return b.difference; }),
               kDifferenceColour, " stroke-width=\"1.4\"", "Difference");
    for (std::size_t r = 0; r < budgets.size(); ++r) {
        const RunBudget& budget = budgets[r];
        if (!budget.known) {
            continue;
        }
        const Run& run = evolution.runs[r];
        auto [start, end] = runSpan(r);
        // The marker sits halfway through the run, in the middle of its level stretch.
        const double x = bottom.px((start + end) / 2);
        const std::string numbers =
            runDescription(run) + ": volume change " + formatSignificant(budget.volumeChange) +
            volume + ", point terms " + formatSignificant(budget.pointTerms) + volume +
            ", difference " + formatSignificant(budget.difference) + volume + " (bound " +
            formatSignificant(budget.bound) + volume + ")";
        // Held points take precedence over the circles below, so such a run gets a diamond whether
        // its budget closes or not.
        if (budget.held > 0) {
            std::string note = budget.note();
            // "held differs" is two classes, so a style for held markers applies to both cases.
            appendMarker(svg, budget.closes() ? "held" : "held differs", x,
                         bottom.py(budget.difference), kHeldColour, "diamond",
                         numbers + "; " + std::to_string(budget.held) +
                             " points held on their limit" + (note.empty() ? "" : "; " + note));
        } else if (marked || !budget.closes()) {
            // With 150 runs, circles are left for those that do not close; with 100 or fewer,
            // closing runs have them too.
            appendMarker(svg, budget.closes() ? "closes" : "differs", x,
                         bottom.py(budget.difference), kDifferenceColour, "circle",
                         numbers + (budget.note().empty() ? "" : "; " + budget.note()));
        }
    }
    svg += "</g>\n";

    {
        SideLegend legend(svg);
        legend.line(kVolumeColour, " stroke-width=\"1.6\"", "Volume change of the run");
        legend.line(kPointTermColour, " stroke-width=\"1.6\" stroke-dasharray=\"6 3\"",
                    "Point terms' total");
        legend.line(kDifferenceColour, " stroke-width=\"1.4\"", "Difference");
        legend.band("Rounding bound");
        legend.marker(kHeldColour, "diamond", "Points held on the limit");
        legend.gap(6);
        // Of 12 budgets with 10 known and 9 closing this says "9 of 10 runs close", and the note
        // after it accounts for the other 2.
        legend.note(
            std::to_string(closing) + " of " + std::to_string(known) +
                " runs close within the bound of the scripts' rounding (the sum of D \u00d7 "
                "dx \u00d7 0.01 over the stretch).",
            "closing-note");
        if (known < budgets.size()) {
            legend.note(std::to_string(budgets.size() - known) +
                        " runs without a budget: no script for the run before them, or "
                        "positions shown as asterisks.");
        }
        std::size_t listed = 0;
        // Stops after the first four runs that do not close, to keep the legend short; the rest
        // can still be found by their markers in the lower panel.
        for (std::size_t r = 0; r < budgets.size() && listed < 4; ++r) {
            if (budgets[r].known && !budgets[r].closes()) {
                std::string note = budgets[r].note();
                legend.note("Not closing: " + runDescription(evolution.runs[r]) + ", " +
                                formatSignificant(budgets[r].difference) + volume +
                                (note.empty() ? "" : " (" + note + ")") + ".",
                            "differs-note");
                ++listed;
            }
        }
        legend.note(
            "A positive point term removes sand: its total is -pointTerm \u00d7 the "
            "run's model time.");
    }
    svg += kDocumentEnd;
    return svg;
}

}  // namespace lido::plot
