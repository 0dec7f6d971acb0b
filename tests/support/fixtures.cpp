#include "fixtures.h"

#include <cstdio>

namespace lido::testing {

std::string realText(float value) {
    char text[32];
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

}  // namespace lido::testing
