/*
 * Sets up the time axis that a figure's panels share, and turns runs into positions along it. The
 * axis is chosen once, as elapsed time, as dates or as the order of the runs, and the range, the
 * year ends and the ticks are then worked out in its unit. A two-panel figure is laid out first,
 * then its caller sets the vertical ranges, and after that the document, clips and axes are
 * written. Curves are collected as stretches of points that break where a value is missing.
 */
#include "time_axis.h"

#include <algorithm>

#include "plot/session.h"

namespace lido::plot::svg {

// Gives the run's position in the axis' unit: its scaled elapsed time, or its place in the session
// when the axis is not timed. Without a positive number of files per year there is no such place,
// and the result is 0.
double TimeAxis::at(const Evolution& evolution, const DrawnRun& run) const {
    if (timed) {
        return run.elapsed.value_or(0) * scale.perFileUnit;
    }
    return static_cast<double>(
        evolution.filesPerYear > 0 ? sessionRun(run.year, run.file, evolution.filesPerYear) : 0);
}

TimeAxis timeAxis(const Evolution& evolution, const PictureOptions& options) {
    TimeAxis axis;
    // One run without an elapsed time switches the whole axis to run order, since times and run
    // numbers cannot share a scale.
    axis.timed = std::all_of(evolution.runs.begin(), evolution.runs.end(),
                             [](const DrawnRun& run) { return run.elapsed.has_value(); });
    axis.scale = evolutionTimeScale(evolution, options.timeUnit);
    axis.title = axis.timed ? "Elapsed model time" +
                                  (axis.scale.unit.empty() ? "" : " (" + axis.scale.unit + ")")
                            : "Run, in the session's order (no wave-climate files: no times)";
    if (const std::optional<Calendar> calendar = calendarOf(options); calendar && axis.timed) {
        axis.calendar =
            Calendar{calendar->start, calendar->secondsPerUnit / axis.scale.perFileUnit};
        axis.title = "Date (UTC), model time 0 at " + formatDateTime(calendar->start);
    }
    return axis;
}

// Lays out the panels from the top down, each position depending on the one before. The y ranges
// are left for the caller to set before startTwoPanelFigure. Both panels get the same x range, so
// a run lines up in the two.
TwoPanelFigure twoPanelFigure(const Evolution& evolution, const PictureOptions& options,
                              double lowerShare) {
    TwoPanelFigure figure{timeAxis(evolution, options), {}, {}, {}};
    figure.volume = options.unit.empty() ? "" : " " + options.unit + "\u00b3";
    figure.top.top = figureTop(evolution);
    figure.top.height = kTimePanelHeight * 0.8;
    figure.top.x = timeRange(evolution, figure.axis);
    figure.bottom.top = figure.top.top + figure.top.height + kPanelGap;
    figure.bottom.height = kTimePanelHeight * lowerShare;
    figure.bottom.x = figure.top.x;
    return figure;
}

void startTwoPanelFigure(Writer& svg, const Evolution& evolution, const TwoPanelFigure& figure,
                         const std::string& title, const TwoPanelTexts& texts,
                         const std::string& unit) {
    startDocument(svg, kWidth, figure.bottom.top + figure.bottom.height + kBottom, title);
    svg.open("defs").line();
    // The panels' groups refer to these clips by name: the upper name is fixed, the lower one
    // comes from the caller.
    appendClip(svg, "volume-area", figure.top);
    appendClip(svg, texts.lowerClip, figure.bottom);
    svg.close("defs").line();
    appendHeading(svg, evolution, title, texts.subtitle);
    appendTimeAxes(svg, figure.top, figure.axis, "Volume per run" + unitSuffix(unit, "\u00b3"), 6);
    appendTimeAxes(svg, figure.bottom, figure.axis, texts.lowerTitle, 4);
    appendText(svg, kLeft, figure.bottom.top - 12, texts.lowerNote,
               {{"font-size", "12"}, {"fill", "#444"}});
}

void appendTimeAxes(Writer& svg, const Panel& panel, const TimeAxis& axis,
                    const std::string& yTitle, double yTickTarget) {
    if (!axis.calendar) {
        appendAxes(svg, panel, yTitle, axis.title, yTickTarget);
        return;
    }
    std::vector<AxisTick> ticks;
    // Ticks are chosen on calendar dates and then converted back to model time, because the
    // panel's x range is in the axis' unit.
    for (const DateTick& tick :
         dateTicks(axis.calendar->at(panel.x.low), axis.calendar->at(panel.x.high), 6)) {
        ticks.push_back({axis.calendar->modelTime(tick.time), tick.label});
    }
    appendAxes(svg, panel, yTitle, axis.title, yTickTarget, &ticks);
}

Range timeRange(const Evolution& evolution, const TimeAxis& axis) {
    Range x;
    x.add(0);
    for (const DrawnRun& run : evolution.runs) {
        x.add(axis.at(evolution, run));
    }
    // When no run lies away from 0 the span is zero, and padded(0) supplies the range instead.
    return x.span() > 0 ? x : x.padded(0);
}

// Returns the boundaries between years, without the end of the last: three years of 4 files on an
// untimed axis give 4 and 8. It reads the last run, so there must be one. A single year, or more
// than 30, gives no boundaries.
std::vector<double> yearEnds(const Evolution& evolution, const TimeAxis& axis) {
    std::vector<double> ends;
    const int files = evolution.filesPerYear;
    const int years = evolution.runs.back().year;
    if (files <= 0 || years > 30 || years < 2) {
        return ends;
    }
    double perYear = 0;
    if (axis.timed) {
        // On a timed axis a year's length is the sum of the first year's file durations, which
        // needs that many files, and each year is taken to be equally long.
        if (evolution.waveFiles.size() < static_cast<std::size_t>(files)) {
            return ends;
        }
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

void appendYearEnds(Writer& svg, const Panel& panel, const std::vector<double>& ends) {
    double previous = panel.x.low;
    // Goes one step past the boundaries so that the last year, which ends at the panel's edge,
    // gets a label but no line. Ends of 4 and 8 give two lines and up to three labels.
    for (std::size_t k = 0; k <= ends.size(); ++k) {
        const double end = k < ends.size() ? ends[k] : panel.x.high;
        if (k < ends.size()) {
            const double x = panel.px(end);
            svg.leaf("line", {{"class", "year-end"},
                              {"x1", number(x)},
                              {"y1", number(panel.top)},
                              {"x2", number(x)},
                              {"y2", number(panel.top + panel.height)},
                              {"stroke", "#999"},
                              {"stroke-width", "1"},
                              {"stroke-dasharray", "3 3"}})
                .line();
        }
        // A year narrower than 40 units on the page goes unlabelled, so that the labels do not run
        // together.
        if (panel.px(end) - panel.px(previous) >= 40) {
            appendText(svg, (panel.px(previous) + panel.px(end)) / 2, panel.top + 14,
                       "year " + std::to_string(k + 1),
                       {{"text-anchor", "middle"}, {"font-size", "10"}, {"fill", "#777"}});
        }
        previous = end;
    }
}

std::string unitSuffix(const std::string& unit, const char* power) {
    return unit.empty() ? "" : " (" + unit + power + ")";
}

// A missing y ends the current stretch, and the next point starts a new one; x is not used then.
void DataLine::add(double x, std::optional<double> y) {
    if (y) {
        stretch_.push_back({panel_.px(x), panel_.py(*y)});
    } else {
        flush();
    }
}

// The last stretch is still pending until this call, so path data is complete only once it has
// run.
std::string DataLine::finish() {
    flush();
    return d_;
}

void DataLine::flush() {
    // Several missing values in a row, or one at the start, therefore add nothing to the path.
    if (!stretch_.empty()) {
        appendStretch(d_, stretch_);
        stretch_.clear();
    }
}

}  // namespace lido::plot::svg
