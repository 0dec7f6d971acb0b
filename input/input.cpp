#include "input/input.h"

#include <stdexcept>

namespace lido::input {
void loadCoastline(Coastline&) {
    throw std::logic_error("input not built yet");
}
void readWaveClimate(std::string_view, WaveClimate&, RunWindow&) {
    throw std::logic_error("input not built yet");
}
}  // namespace lido::input
