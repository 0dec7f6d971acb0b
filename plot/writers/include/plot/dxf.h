// lido-plot's drawing: an AutoCAD R12 ASCII DXF of the limit line, the initial shoreline and the
// runs, in the scripts' coordinates or in map coordinates.
#pragma once

#include <optional>
#include <ostream>

#include "plot/evolution.h"
#include "plot/georef.h"

namespace lido::plot {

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
