// The golden drawing scripts: each case is a coastline file "<case>.costa.inp" and the script
// "<case>.scr" that a run with dx = 10 and no time step writes for it.
#pragma once

#include <string>

#include "run_program.h"

namespace lido::testing {

inline constexpr const char* kGoldenCases[] = {"positive", "negative", "large", "empty"};

inline std::string goldenFile(const std::string& name) {
    return readFile(std::string(LIDO_GOLDEN_DIR) + "/" + name);
}

// A wave-climate file with the distance dx between points whose run takes no time step
// (endTime -1), so that the script shows the coastline as it was read.
inline std::string waveClimate(const std::string& dx) {
    return "1\n1\n" + dx + "\n0\n0\n0\n1\n-1\n0 1 0 5 0\n";
}

}  // namespace lido::testing
