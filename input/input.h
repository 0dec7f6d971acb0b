// Input files: the coastline ("costa.inp"), the wave-climate files and the run window.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lido::input {

inline constexpr std::int32_t kMaxPoints = 10000;     // capacity of the coastline
inline constexpr std::int32_t kWaveRows = 10000;      // rows of the wave table, numbered 1 up
inline constexpr std::int32_t kFirstActivePoint = 4;  // the model never moves a point below
inline constexpr std::int32_t kLastActivePoint = 48;  // ... or above these
inline constexpr int kCoastlineChannel = 15;
inline constexpr int kWaveClimateChannel = 20;

// The coast at the start and as the model leaves it; index j holds point j (1 to pointCount).
struct Coastline {
    std::int32_t pointCount = 0;
    std::array<float, kMaxPoints + 1> shore{};  // shore positions, same unit as dx
    std::array<float, kMaxPoints + 1> limit{};  // lowest position a time step may take a point to
};

// The header of the current wave-climate file and the process-long wave table. A file overwrites
// only its own rows; the others keep what earlier files put there.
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

// The stretch of points a run evolves, and the point that receives the point term.
struct RunWindow {
    std::int32_t activeFirst = 0;
    std::int32_t activeLast = 0;
    std::int32_t sourceIndex = 0;
};

// Reads "costa.inp" into the coastline (channel 15).
void loadCoastline(Coastline& coastline);

// Reads the wave-climate file named by the fixed-length text (channel 20) and derives the run
// window. `name` is reported in errors about the file's values.
void readWaveClimate(std::string_view nameText, WaveClimate& climate, RunWindow& window);

// The run window of the values just read; `fileName` names the file in a refusal.
RunWindow deriveRunWindow(const WaveClimate& climate, std::string_view fileName);

}  // namespace lido::input
