// The figures of a dated study, on calendar axes: shore positions through time
// with the observed ones as markers, a Taylor diagram of the model's skill and the loss surface
// of a calibration. Each figure is an SVG document; renderPng (plot/render.h) draws it as PNG.
#pragma once

#include <string>
#include <vector>

#include "plot/calendar.h"
#include "plot/figures.h"

namespace lido::plot {

// ---- Time series with observations

// A value at a date; a NaN value breaks a line.
struct DatedValue {
    DateTime time = 0;
    double value = 0;
};

struct DatedSeries {
    std::string name;  // in the legend and in each mark's title
    std::vector<DatedValue> values;
};

// One panel: lines (the model) and markers (the observations), on a calendar axis. Observation
// series k takes the colour of line k, so a transect's line and its observations match.
struct TimeSeriesFigure {
    std::string title;
    std::string description;  // a line under the title, or ""
    std::string subtitle;
    std::string yTitle;                     // "Shore position (m)"
    std::vector<DatedSeries> lines;         // ids "line-1", ...
    std::vector<DatedSeries> observations;  // markers of class "observation"
    std::vector<std::string> notes;         // in the legend, below its entries
};

// The panel's geometry is in seconds since 1970 along x. Observations outside the lines' dates
// widen the axis, so every one is drawn.
std::string makeTimeSeriesSvg(const TimeSeriesFigure& figure, PanelGeometry* geometry = nullptr);

// ---- Taylor diagram

// The model against the observations at one place: their correlation r and the ratio of their
// standard deviations sigma_model / sigma_observed (the observations are the point (1, 0)).
struct TaylorPoint {
    std::string name;
    double correlation = 0;
    double stdRatio = 0;
};

struct TaylorDiagram {
    std::string title;
    std::string subtitle;
    std::vector<TaylorPoint> points;  // markers of class "taylor-point"; non-finite ones left out
};

// Where the diagram lies: a point (r, s) is at (originX + s cos(acos r) * scale, originY - s sin
// (acos r) * scale); negative correlations lie left of the origin.
struct TaylorGeometry {
    double originX = 0, originY = 0, scale = 0, largestRatio = 0;
};
std::string makeTaylorSvg(const TaylorDiagram& diagram, TaylorGeometry* geometry = nullptr);

// ---- Loss surface

// A loss over a grid of two parameters, as cells shaded from dark (low) to light (high), the
// further points a search evaluated, and the optimum marked.
struct LossSurface {
    std::string title;
    std::string subtitle;
    std::string xName, yName;  // the axis titles
    std::vector<double> x, y;  // the grid's values along each axis, increasing
    std::vector<double> loss;  // [iy * x.size() + ix]; NaN for a scenario that failed
    struct Point {
        double x = 0, y = 0, loss = 0;
    };
    std::vector<Point> searched;  // markers of class "searched"
    Point optimum;                // the marker with id "optimum"
};

// The panel's geometry is in the parameters' units.
std::string makeLossSvg(const LossSurface& surface, PanelGeometry* geometry = nullptr);

}  // namespace lido::plot
