// Input files: the coastline ("costa.inp"), the wave-climate files and the run window, read into
// the model's records with the free-form reader.
#pragma once

#include <string_view>

#include "model/model.h"
#include "records/reader.h"

namespace lido::input {

inline constexpr int kCoastlineChannel = 15;
inline constexpr int kWaveClimateChannel = 20;

// Reads "costa.inp" into the coastline (channel 15).
void loadCoastline(records::Io& io, model::Coastline& coastline);
// Reads a coastline from any source exactly as lido reads "costa.inp", the limit of kMaxPoints
// points included: for tools that read the file's bytes themselves.
void readCoastline(records::InputSource& source, model::Coastline& coastline);

// Reads the wave-climate file named by the fixed-length text (channel 20) into the climate and
// derives the run window.
void readWaveClimate(records::Io& io, std::string_view nameText, model::WaveClimate& climate,
                     model::RunWindow& window);

// Reads a wave-climate file from any source exactly as lido reads one, and derives the run window
// (refusals name the source's display name).
void readWaveClimate(records::InputSource& source, model::WaveClimate& climate,
                     model::RunWindow& window);

// The run window of the values just read; `fileName` names the file in a refusal.
model::RunWindow deriveRunWindow(const model::WaveClimate& climate, std::string_view fileName);

}  // namespace lido::input
