// What lido-plot reads out of an evolution beyond its shorelines: elapsed model times, the
// points the model can move, the points held on the limit, the odd-even mode, the sand budget of
// each run and the transects worth following through time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/diagnostics.h"
#include "plot/evolution.h"

namespace lido::plot {

// ---- Time

// Gives each run its model time since the start of the session: the durations of every run of
// the session up to and including it, added in session order. Needs the wave-climate files of
// every file number the session has used up to the last run (and evolution.filesPerYear).
void assignElapsedTimes(Evolution& evolution);

// How elapsed times are shown. A known unit of the files' dt (s, min, h, d, yr and their words,
// in English or Italian) is converted to the largest of seconds, minutes, hours, days and years
// (of 365 days) that the largest time reaches; any other unit name is shown as it is.
struct TimeScale {
    std::string unit;      // after a number: "years", "days", or the files' own unit
    std::string singular;  // after exactly 1: "year"
    double perFileUnit = 1;
};
TimeScale chooseTimeScale(std::string_view fileUnit, double largest);
// The scale of the evolution's elapsed times (by its largest), in the files' unit.
TimeScale evolutionTimeScale(const Evolution& evolution, const std::string& timeUnit);
// A value in the files' unit, shown on the scale with three significant digits: "1.75 years".
std::string formatTime(double value, const TimeScale& scale);
// A value in the files' unit with up to seven significant digits and no exponent, for tables.
std::string formatTimeValue(double value);

// ---- Points

// Points first to last (0-based indices into the coast), empty when first > last.
struct Stretch {
    std::size_t first = 1;
    std::size_t last = 0;
    bool empty() const { return first > last; }
    bool contains(std::size_t j) const { return j >= first && j <= last; }
};

// The points the model moves in a run: on the face-centred scheme the stretch of its options;
// else its file's active stretch within the coast's points, or points 4 to 48 (the model's fixed
// bounds) when the file was not read.
Stretch movingStretch(const Evolution& evolution, const DrawnRun& run);

// Per point: true when no run of the evolution moves it.
std::vector<bool> neverMoves(const Evolution& evolution);

// The stretches of consecutive points whose flag is true.
std::vector<Stretch> reachesOf(const std::vector<bool>& flags);

// Per point: true when the limit lies within `distance` below the shore (or above it), at the
// start or after any run: a seawall or another hard limit close to the beach.
std::vector<bool> nearLimit(const Evolution& evolution, double distance);

// Values of costa.inp as a script shows them, in hundredths (kUnknown where lido would write
// asterisks): the limit of every point, or the initial shore positions.
std::vector<Hundredths> limitAsScripts(const Evolution& evolution);
std::vector<Hundredths> initialAsScripts(const Evolution& evolution);

// The points of the run's moving stretch that its script shows on their limit.
std::vector<std::size_t> heldPoints(const Evolution& evolution, const DrawnRun& run,
                                    const std::vector<Hundredths>& limitShown);

// The odd-even mode (model::oddEvenMode) of the run's shoreline over its moving stretch; points
// shown as asterisks split the stretch. `centre` is an index into the coast's points.
model::OddEven runOddEven(const Evolution& evolution, const DrawnRun& run);

// ---- Transects

struct Transect {
    std::size_t point = 0;  // index into the coast's points
    std::string why;        // "largest retreat", "largest advance", "point term", "chosen"
};

// The point nearest an alongshore distance (in the unit of positions), by the first run's
// distances; nothing when the distance lies more than half a spacing beyond the coast's ends.
std::optional<std::size_t> nearestPoint(const Evolution& evolution, double distance);

// Telling transects when none are asked for: the points of the largest retreat and of the
// largest advance from the initial shoreline after the last run, among the points the model
// moves, and every point that receives a point term; the middle of the moving points when the
// shoreline did not change.
std::vector<Transect> chooseTransects(const Evolution& evolution);

}  // namespace lido::plot
