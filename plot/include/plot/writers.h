// The three outputs of lido-plot: the SVG picture, the CSV table and the DXF drawing.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "plot/evolution.h"
#include "plot/georef.h"

namespace lido::plot {

struct PictureOptions {
    double exaggeration = 0;   // vertical over horizontal scale of the plan view; 0 fits the data
    std::size_t maxRuns = 25;  // runs drawn at most; the first and the last are always drawn
    std::string unit = "m";
};

// An option that the data make impossible, such as an exaggeration too large for a picture.
class OptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Where a panel of the picture lies, in pixels, and the data range it shows: a value v on the
// y axis is at top + (yHigh - v) / (yHigh - yLow) * height.
struct PanelGeometry {
    double left = 0, top = 0, width = 0, height = 0;
    double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
};

struct PictureSummary {
    std::size_t drawnRuns = 0;
    double exaggeration = 0;
    std::vector<std::size_t> drawn;  // the runs drawn, as indices into the evolution's runs
    PanelGeometry plan, change;
};

// The runs that the picture draws: all of them when there are at most `maxRuns`, otherwise
// `maxRuns` evenly spaced ones, the first and the last included (maxRuns is at least 2).
std::vector<std::size_t> runsToDraw(std::size_t runCount, std::size_t maxRuns);

// The colour of run `index` of `count`: from dark violet (first run) through blue and green to
// yellow-green (last run).
std::string runColour(std::size_t index, std::size_t count);

// The SVG picture: the plan view with the limit line, the initial shoreline and the drawn runs,
// and below it the change from the initial shoreline. The paths of run k (from 1, in year and
// file order) have the ids "plan-run-k" and "change-run-k". Throws OptionError when the options
// do not fit the data.
std::string makeSvg(const Evolution& evolution, const PictureOptions& options,
                    PictureSummary* summary = nullptr);

// One row per point: distance, limit, initial position and one column per run, the script
// numbers as the scripts write them and an empty cell where a script shows asterisks.
void writeCsv(const Evolution& evolution, std::ostream& out);

// Where the DXF puts the points.
struct DxfView {
    // None: the scripts' coordinates (shore position first, distance second), digit for digit
    // as the scripts and costa.inp give them. Otherwise map coordinates, with every digit that
    // reads back as the same double; a cross-shore factor other than 1 is named in every layer
    // name ("YEAR_001_X10", "LIMIT_X2_5"), so that an exaggerated drawing is never taken for a
    // true one.
    std::optional<MapTransform> transform;
};

// An R12 ASCII DXF drawing: the limit line on layer LIMIT, the initial shoreline on layer
// INITIAL and one polyline per run on a layer YEAR_yyy per year; a run is split where a script
// shows asterisks.
void writeDxf(const Evolution& evolution, std::ostream& out, const DxfView& view = {});

}  // namespace lido::plot
