// Builders for the program's input files, so that whole-program tests read like the scenario.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lido::testing {

// A real written so that it reads back as exactly the same single-precision value.
std::string realText(float value);

// "costa.inp": the point count, then one "shore limit" line per point.
std::string costaFile(const std::vector<std::pair<float, float>>& points);
// n points with the same shore and limit positions.
std::string uniformCosta(int n, float shore, float limit);

// "costa.inp" and "fill_001_lido.out" of a fill spreading under oblique waves: 60 points at 100
// with a fill of 30 over points 20 to 26, limits at 20, waves of 1.2 at 0.05 rad, 21 steps of dt 2.
std::map<std::string, std::string> fillScenario();

// A wave-climate file: eight header lines, then one line of five reals per row.
struct WaveFile {
    int firstRow = 1;
    int rowCount = 0;
    float dx = 10;
    float pointTerm = 0;
    float pointTermPos = 0;
    float spareValue = 0;
    float dt = 1;
    float endTime = -1;  // no step: the script shows the shoreline as it was
    std::vector<std::array<float, 5>> rows;

    // rowCount rows of (0, height, 0, depth, angle).
    WaveFile& uniformRows(int count, float height, float depth, float angle);
    std::string text() const;
};

}  // namespace lido::testing
