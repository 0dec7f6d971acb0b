// The page's data block: the runs' points for the readout, as compact JSON. Internal to the
// writers.
#pragma once

#include <optional>
#include <string>

#include "plot/page.h"

namespace lido::plot {

// "year 2, file 3 — 1.75 years": a run and, when known, its model time as the figures show it,
// and its date with a calendar (of the files' unit).
std::string runTitle(const DrawnRun& run, const RunFacts& facts, const EvolutionFacts& all,
                     const std::optional<Calendar>& calendar);

// The JSON the page's script reads: the panels' geometry, the distances, the initial shoreline,
// the map transform and, for every run the page holds, the points its readout keeps.
std::string pageData(const Evolution& evolution, const EvolutionFacts& facts,
                     const PageOptions& options, const PictureSummary& picture);

}  // namespace lido::plot
