/*
 * Collects as plain values what the figures draw: each run's elapsed time and odd-even flag, and
 * each transect's shore positions. Times go through the same evolutionTimeScale call as the
 * figures' axis, so the two agree for the same options.
 */
#include "plot/facts.h"

namespace lido::plot {

EvolutionFacts evolutionFacts(const Evolution& evolution, const std::vector<Transect>& transects,
                              const PictureOptions& options) {
    EvolutionFacts facts;
    const TimeScale scale = evolutionTimeScale(evolution, options.timeUnit);
    facts.timeUnit = scale.unit;
    facts.timeUnitSingular = scale.singular;
    for (const Run& run : evolution.runs) {
        RunFacts runFacts;
        if (run.elapsed) {
            runFacts.elapsed = *run.elapsed * scale.perFileUnit;
        }
        // The measure and the threshold of the figures' odd-even flag.
        runFacts.oddEven = runOddEven(evolution, run).amplitude > options.oddEvenThreshold;
        // Runs are added in the evolution's order, as are the entries of each series' shore, so
        // index r means the same run in both. An unknown position keeps its place as an empty
        // value.
        facts.runs.push_back(runFacts);
    }
    for (const Transect& transect : transects) {
        TransectSeries series;
        series.distance = toUnits(evolution.distance[transect.point]);
        series.initial = static_cast<double>(evolution.coast.shore[transect.point]);
        for (const Run& run : evolution.runs) {
            Hundredths shore = run.vertices.shore[transect.point];
            series.shore.push_back(shore == kUnknown ? std::nullopt
                                                     : std::optional<double>(toUnits(shore)));
        }
        facts.transects.push_back(std::move(series));
    }
    return facts;
}

}  // namespace lido::plot
