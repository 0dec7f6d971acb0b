// The one-line shoreline model: the time loop, the longshore transport rates and the shoreline
// update against the limit line.
#pragma once

#include <array>
#include <cstdint>

#include "input/input.h"

namespace lido::model {

// State of the model beyond the coastline; lives for the whole process.
struct ModelState {
    float clock = 0;                                      // time elapsed in the run
    std::array<float, input::kMaxPoints + 1> shoreOld{};  // shore at the start of the step
    std::array<float, input::kMaxPoints + 2> flux{};      // flux[i]: rate across face i-1|i
};

void resetClock(ModelState& state);

// Steps the run from its clock to the end time; changes the shore positions in place.
void runTimeLoop(ModelState& state, input::Coastline& coastline, const input::WaveClimate& climate,
                 const input::RunWindow& window);

// The pieces of one step, exposed for tests and benchmarks.
void computeTransportRates(ModelState& state, const input::Coastline& coastline,
                           const input::WaveClimate& climate, const input::RunWindow& window);
void updateShoreline(ModelState& state, input::Coastline& coastline,
                     const input::WaveClimate& climate, const input::RunWindow& window);

}  // namespace lido::model
