// What the figures through time share: the time axis, the year ends and lines through data
// points. Internal to the writers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panels.h"
#include "plot/analysis.h"
#include "plot/figures.h"

namespace lido::plot::svg {

inline constexpr double kTimePanelHeight = 340;
inline constexpr std::size_t kMarkedRuns = 100;  // more runs are drawn as lines without markers

// Where runs lie along the time axis: their elapsed time on the evolution's scale, or else their
// place in the session.
struct TimeAxis {
    bool timed = false;
    TimeScale scale;
    std::string title;
    // With a start date: the dates of the axis's values (in the scale's unit).
    std::optional<Calendar> calendar;

    double at(const Evolution& evolution, const DrawnRun& run) const;
};
TimeAxis timeAxis(const Evolution& evolution, const PictureOptions& options);

// A figure of two panels through time, one over the other, both over the whole time axis: the
// upper one of volumes, 0.8 of a time panel high, the lower one `lowerShare` of one.
struct TwoPanelFigure {
    TimeAxis axis;
    Panel top, bottom;
    std::string volume;  // " m³"
};
TwoPanelFigure twoPanelFigure(const Evolution& evolution, const PictureOptions& options,
                              double lowerShare);

// What a two-panel figure says besides its data: the heading's second line, the lower panel's
// clip, axis title and the note above it.
struct TwoPanelTexts {
    std::string subtitle;
    std::string lowerClip;
    std::string lowerTitle;
    std::string lowerNote;
};
// Starts the figure's document: the clips of both panels, the heading and both panels' axes, the
// upper one of volumes per run in `unit`³.
void startTwoPanelFigure(Writer& svg, const Evolution& evolution, const TwoPanelFigure& figure,
                         const std::string& title, const TwoPanelTexts& texts,
                         const std::string& unit);

// A panel's axes with the time axis along x: at round dates with a calendar, else at round
// numbers.
void appendTimeAxes(Writer& svg, const Panel& panel, const TimeAxis& axis,
                    const std::string& yTitle, double yTickTarget);

// The axis's range: from 0 to the last run.
Range timeRange(const Evolution& evolution, const TimeAxis& axis);

// The model time at the end of each whole year, on the axis's scale, while there are few years,
// drawn as dashed lines with the years named between them.
std::vector<double> yearEnds(const Evolution& evolution, const TimeAxis& axis);
void appendYearEnds(Writer& svg, const Panel& panel, const std::vector<double>& ends);

// " (m)", " (m³)": a unit for an axis title.
std::string unitSuffix(const std::string& unit, const char* power = "");

// A line through points given in data units, broken where a value is missing.
class DataLine {
  public:
    explicit DataLine(const Panel& panel) : panel_(panel) {}
    void add(double x, std::optional<double> y);
    // A value held level from `start` to `end` (a run's value over the time it covers).
    void addLevel(double start, double end, std::optional<double> y) {
        add(start, y);
        add(end, y);
    }
    std::string finish();

  private:
    void flush();

    const Panel& panel_;
    std::vector<Point> stretch_;
    std::string d_;
};

}  // namespace lido::plot::svg
