/*
 * Writes the text of the program's input files from values in a test, without touching the disk.
 * Both file builders print their reals through realText, and fillScenario joins a coastline and a
 * wave climate into a map from file name to contents.
 */
#include "fixtures.h"

#include <cstdio>

namespace lido::testing {

std::string realText(float value) {
    char text[32];
    // Nine significant digits are enough to restore a finite single-precision value exactly.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string costaFile(const std::vector<std::pair<float, float>>& points) {
    std::string text = std::to_string(points.size()) + "\n";
    for (const auto& [shore, limit] : points) {
        text += realText(shore) + " " + realText(limit) + "\n";
    }
    return text;
}

std::string uniformCosta(int n, float shore, float limit) {
    return costaFile(
        std::vector<std::pair<float, float>>(static_cast<std::size_t>(n), {shore, limit}));
}

WaveFile& WaveFile::uniformRows(int count, float height, float depth, float angle) {
    rowCount = count;
    rows.assign(static_cast<std::size_t>(count), {0.0f, height, 0.0f, depth, angle});
    return *this;
}

std::string WaveFile::text() const {
    // The header takes rowCount, not rows.size(), so a test can remove a row after uniformRows and
    // get a file that promises more rows than it holds.
    std::string out = std::to_string(firstRow) + "\n" + std::to_string(rowCount) + "\n";
    for (float value : {dx, pointTerm, pointTermPos, spareValue, dt, endTime}) {
        out += realText(value) + "\n";
    }
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += (c == 0 ? "" : " ") + realText(row[c]);
        }
        out += "\n";
    }
    return out;
}

std::map<std::string, std::string> fillScenario() {
    WaveFile wave;
    wave.dt = 2;
    wave.endTime = 40;
    wave.uniformRows(50, 1.2f, 6, 0.05f);
    std::vector<std::pair<float, float>> points;
    for (int j = 1; j <= 60; ++j) {
        points.emplace_back(j >= 20 && j <= 26 ? 130.0f : 100.0f, 20.0f);
    }
    return {{"costa.inp", costaFile(points)}, {"fill_001_lido.out", wave.text()}};
}

}  // namespace lido::testing
