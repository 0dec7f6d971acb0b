// What the GIS layers and the page report beside each run's shoreline when it is known: the model
// time at the end of the run and whether the run carries the odd-even mode; and the transects.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/analysis.h"
#include "plot/evolution.h"

namespace lido::plot {

struct RunFacts {
    // Model time from the start of the first run to the end of this one, in EvolutionFacts's
    // time unit.
    std::optional<double> elapsed;
    // Whether the shoreline carries the odd-even mode above model::kOddEvenThreshold.
    std::optional<bool> oddEven;
};

// The shore position at one alongshore distance, run by run.
struct TransectSeries {
    double distance = 0;
    std::optional<double> initial;             // the initial shoreline there
    std::vector<std::optional<double>> shore;  // one per run; none where the script is unknown
};

struct EvolutionFacts {
    std::vector<RunFacts> runs;    // empty, or one per run
    std::string timeUnit;          // the unit of the elapsed times, such as "days"
    std::string timeUnitSingular;  // after exactly 1: "day"
    std::vector<TransectSeries> transects;

    RunFacts run(std::size_t index) const { return index < runs.size() ? runs[index] : RunFacts{}; }
};

// The facts as the figures show them: each run's elapsed time on the time scale of the files'
// unit `timeUnit` and its odd-even flag by the threshold, and the series of the transects given,
// at their points.
EvolutionFacts evolutionFacts(const Evolution& evolution, const std::vector<Transect>& transects,
                              const std::string& timeUnit, double oddEvenThreshold);

}  // namespace lido::plot
