// The one-line shoreline model: the coastline, the wave climate and the run window it works on,
// its state, the time loop, the longshore transport rates and the shoreline update against the
// limit line. Nothing here reads or writes a file.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "runtime/errors.h"

namespace lido::model {

inline constexpr std::int32_t kMaxPoints = 10000;     // capacity of the coastline
inline constexpr std::int32_t kWaveRows = 10000;      // rows of the wave table, numbered 1 up
inline constexpr std::int32_t kFirstActivePoint = 4;  // the model never moves a point below
inline constexpr std::int32_t kLastActivePoint = 48;  // ... or above these, whatever the files

// The rate of a face is sin(2 alpha) * kTransportFactor * h^3.5: the transport coefficient
// 1/30, the scale factor 1.28 and the divisor 0.01, each rounded to single precision, combined
// in double precision (4.266666889190674).
inline constexpr double kTransportFactor =
    static_cast<double>(0.033333335f) * static_cast<double>(1.28f) / static_cast<double>(0.01f);
inline constexpr double kHeightExponent = 3.5;

// The coast at the start and as the model leaves it; index j holds point j (1 to pointCount).
struct Coastline {
    std::int32_t pointCount = 0;
    std::array<float, kMaxPoints + 1> shore{};  // shore positions, same unit as dx
    std::array<float, kMaxPoints + 1> limit{};  // lowest position a time step may take a point to
};

// The header of the current wave-climate file and the wave table that lives for the whole
// session. A file overwrites only its own rows; the others keep what earlier files put there.
struct WaveClimate {
    std::int32_t firstRow = 0;
    std::int32_t rowCount = 0;
    float dx = 0;            // alongshore spacing of the points
    float pointTerm = 0;     // rate removed from the balance of the point at sourceIndex
    float pointTermPos = 0;  // alongshore position of the point term
    float spareValue = 0;    // read, never used
    float dt = 0;            // time step
    float endTime = 0;       // the run steps while its clock does not exceed this
    // The five columns of the table, by row number (index 0 unused).
    std::array<float, kWaveRows + 1> column1{};  // read, never used
    std::array<float, kWaveRows + 1> waveHeight{};
    std::array<float, kWaveRows + 1> column3{};      // read, never used
    std::array<float, kWaveRows + 1> activeDepth{};  // height of the active profile
    std::array<float, kWaveRows + 1> waveAngle{};    // wave direction, radians
};

// The stretch of points a run evolves, and the point that receives the point term. The stretch
// always lies within kFirstActivePoint to kLastActivePoint (it may be empty).
struct RunWindow {
    std::int32_t activeFirst = 0;
    std::int32_t activeLast = 0;
    std::int32_t sourceIndex = 0;
};

// State of the model beyond the coastline.
struct ModelState {
    float clock = 0;                               // time elapsed in the run
    std::array<float, kMaxPoints + 1> shoreOld{};  // shore at the start of the step
    std::array<float, kMaxPoints + 2> flux{};      // flux[i]: rate across the face i-1 | i
    std::int64_t steps = 0;                        // steps the run has taken

    // Factors that stay the same through a run, computed once before its first step, for the
    // points of the active stretch. A factor whose computation fails is NaN and keeps the failure
    // beside it, which is raised where the step would have computed the factor, so the first
    // failure of a step stays the first.
    std::array<double, kLastActivePoint + 1> heightFactor{};  // at i: face i+1's mean height^3.5
    std::array<std::optional<RunTimeError>, kLastActivePoint + 1> heightFailure{};
    std::array<double, kLastActivePoint + 1> inverseDepth{};  // at i: 1 / activeDepth[i]
    std::array<std::optional<RunTimeError>, kLastActivePoint + 1> depthFailure{};
};

// Everything the model works on for a whole session: the coastline that carries over from run
// to run, the wave table, the current run's window and the model's state. About 300 kB: keep it
// on the heap.
struct SessionRecords {
    Coastline coastline;
    WaveClimate climate;
    RunWindow window;
    ModelState state;
};

void resetClock(SessionRecords& records);

// Steps the run from its clock to the end time; changes the shore positions in place. A failure
// carries the step and the point it happened at. With `stop`, the loop looks at it before every
// step and returns false, the run unfinished, once it is set; true when the run is complete.
bool runTimeLoop(SessionRecords& records, const std::atomic<bool>* stop = nullptr);

// How many clock values 0, dt, 2 dt, ... (accumulated in single precision, as the time loop does)
// do not exceed endTime: the steps of a run. Empty when the clock stops moving before it passes
// endTime, so the loop would never end. A clock that would overflow counts the steps up to the
// overflow, where the loop itself fails.
std::optional<std::int64_t> stepCount(float dt, float endTime);

// The pieces of one run and one step, exposed for tests, tools and benchmarks. prepareRun
// computes the factors of the run; the step's pieces use them.
void prepareRun(SessionRecords& records);
// One time step without the clock: the old positions, the rates, the end faces and the sweep.
void runStep(SessionRecords& records);
void computeTransportRates(SessionRecords& records);
void updateShoreline(SessionRecords& records);

}  // namespace lido::model
