#include "model/diagnostics.h"

#include <algorithm>
#include <cmath>

namespace lido::model {

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

std::vector<Face> stretchFaces(const SessionRecords& records) {
    std::vector<Face> faces;
    const WaveClimate& climate = records.climate;
    const Coastline& coast = records.coastline;
    const double dx = static_cast<double>(climate.dx);
    for (std::int32_t i = records.window.activeFirst; i < records.window.activeLast; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Face face;
        face.point = i;
        face.slope =
            (static_cast<double>(coast.shore[k + 1]) - static_cast<double>(coast.shore[k - 1])) /
            2.0 / dx;
        const double raw = static_cast<double>(climate.waveAngle[k]) - std::atan(face.slope);
        face.angle = std::isfinite(raw) ? raw - kPi * std::round(raw / kPi) : raw;
        face.height =
            static_cast<double>(static_cast<float>((static_cast<double>(climate.waveHeight[k + 1]) +
                                                    static_cast<double>(climate.waveHeight[k])) /
                                                   2.0));
        face.factor =
            face.height > 0 ? kTransportFactor * std::pow(face.height, kHeightExponent) : 0.0;
        face.rate = std::sin(2.0 * face.angle) * face.factor;
        face.depth = std::min(static_cast<double>(climate.activeDepth[k]),
                              static_cast<double>(climate.activeDepth[k + 1]));
        faces.push_back(face);
    }
    return faces;
}

double stabilityNumber(const Face& face, double dt, double dx) {
    return 2.0 * face.factor * std::cos(2.0 * face.angle) * dt / (face.depth * dx * dx);
}

double largestStableDt(const Face& face, double dx) {
    return face.depth * dx * dx / (4.0 * face.factor * std::cos(2.0 * face.angle));
}

OddEven oddEvenMode(std::span<const double> shore) {
    OddEven mode;
    if (shore.size() < 6) {
        return mode;
    }
    // d[j] is the second difference at point j + 1.
    const std::size_t count = shore.size() - 2;
    auto d = [&](std::size_t j) { return 2.0 * shore[j + 1] - shore[j] - shore[j + 2]; };
    for (std::size_t j = 0; j + 3 < count; ++j) {
        const double a = d(j), b = d(j + 1), c = d(j + 2), e = d(j + 3);
        const bool alternate =
            (a > 0 && b < 0 && c > 0 && e < 0) || (a < 0 && b > 0 && c < 0 && e > 0);
        if (!alternate) {
            continue;
        }
        const double amplitude =
            std::min({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(e)}) / 4.0;
        if (amplitude > mode.amplitude) {
            mode.amplitude = amplitude;
            mode.centre = j + 2;
        }
    }
    return mode;
}

double runDuration(float dt, float endTime) {
    const auto steps = stepCount(dt, endTime);
    return steps ? static_cast<double>(*steps) * static_cast<double>(dt) : 0.0;
}

}  // namespace lido::model
