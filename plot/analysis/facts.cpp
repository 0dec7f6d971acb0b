/*
 * Gathers, for the GIS layers and the page, the model time and odd-even flag of each run and the
 * shore positions at the given transects, run by run. Times are scaled by one TimeScale for the
 * whole evolution, so `elapsed` and the unit names belong together.
 */
#include "plot/facts.h"

namespace lido::plot {

EvolutionFacts evolutionFacts(const Evolution& evolution, const std::vector<Transect>& transects,
                              const std::string& timeUnit, double oddEvenThreshold) {
    EvolutionFacts facts;
    const TimeScale scale = evolutionTimeScale(evolution, timeUnit);
    facts.timeUnit = scale.unit;
    facts.timeUnitSingular = scale.singular;
    for (const DrawnRun& run : evolution.runs) {
        RunFacts runFacts;
        if (run.elapsed) {
            runFacts.elapsed = *run.elapsed * scale.perFileUnit;
        }
        // The measure and the threshold of the figures' odd-even flag.
        runFacts.oddEven = runOddEven(evolution, run).amplitude > oddEvenThreshold;
        facts.runs.push_back(runFacts);
    }
    for (const Transect& transect : transects) {
        TransectSeries series;
        series.distance = toUnits(evolution.distance[transect.point]);
        series.initial = static_cast<double>(evolution.coast.shore[transect.point]);
        for (const DrawnRun& run : evolution.runs) {
            Hundredths shore = run.vertices.shore[transect.point];
            // An unknown position stays as an empty entry, so that entry k of `shore` still
            // belongs to run k.
            series.shore.push_back(shore == kUnknown ? std::nullopt
                                                     : std::optional<double>(toUnits(shore)));
        }
        facts.transects.push_back(std::move(series));
    }
    return facts;
}

}  // namespace lido::plot
