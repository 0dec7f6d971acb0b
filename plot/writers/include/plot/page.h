// The interactive page: one self-contained HTML file built on the SVG picture, with a control to
// show or hide each run, a time slider over the runs and a readout of the point under the
// pointer. It needs nothing from elsewhere: the picture, the script, the style and the data are
// all in the file, and its Content-Security-Policy forbids every network access.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plot/evolution.h"
#include "plot/facts.h"
#include "plot/figures.h"
#include "plot/georef.h"

namespace lido::plot {

// A further figure shown below the picture, such as the transects.
struct PageFigure {
    std::string title;
    std::string svg;  // a complete SVG document; its ids are made unique in the page
};

struct PageOptions {
    PictureOptions picture;  // its maxRuns is the number of runs the page holds at most
    std::optional<Georeference> georeference;  // the readout then gives map coordinates
    std::optional<int> epsg;
    std::vector<PageFigure> figures;
};

struct PageSummary {
    std::size_t shownRuns = 0;
};

// Throws OptionError, as makeSvg does, when the picture's options do not fit the data.
std::string makePage(const Evolution& evolution, const EvolutionFacts& facts,
                     const PageOptions& options, PageSummary* summary = nullptr);

// The runs' points that the page keeps for its readout: per pixel column of the plan view, the
// first and the last point and those of the lowest and highest shore position and change, as
// indices into the run's points, in order. Unknown points are never kept.
std::vector<std::size_t> pagePoints(const DrawnRun& run, const InitialCoastline& coast,
                                    const PanelGeometry& plan);

}  // namespace lido::plot
