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

    // Factors that stay the same through a run, computed once before its first step. A factor
    // whose computation fails keeps the failure's number instead, and the failure is reported
    // where the step would have computed it, so the first failure of a step stays the first.
    std::array<double, input::kMaxPoints + 1>
        heightFactor{};  // at i: mean height of face i+1, ^3.5
    std::array<int, input::kMaxPoints + 1> heightFailure{};
    std::array<double, input::kMaxPoints + 1> inverseDepth{};  // at i: 1 / activeDepth[i]
    std::array<int, input::kMaxPoints + 1> depthFailure{};
};

void resetClock(ModelState& state);

// Steps the run from its clock to the end time; changes the shore positions in place.
void runTimeLoop(ModelState& state, input::Coastline& coastline, const input::WaveClimate& climate,
                 const input::RunWindow& window);

// The pieces of one run and one step, exposed for tests and benchmarks. prepareRun computes the
// factors of the run; the step's pieces use them.
void prepareRun(ModelState& state, const input::WaveClimate& climate,
                const input::RunWindow& window);
// One time step without the clock: the old positions, the rates, the end faces and the sweep.
void runStep(ModelState& state, input::Coastline& coastline, const input::WaveClimate& climate,
             const input::RunWindow& window);
void computeTransportRates(ModelState& state, const input::Coastline& coastline,
                           const input::WaveClimate& climate, const input::RunWindow& window);
void updateShoreline(ModelState& state, input::Coastline& coastline,
                     const input::WaveClimate& climate, const input::RunWindow& window);

}  // namespace lido::model
