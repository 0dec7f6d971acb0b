#include "model/diagnostics.h"

#include <algorithm>
#include <cmath>

namespace lido::model {

namespace {

constexpr double kPi = 3.141592653589793;

double fourthDifference(std::span<const double> shore, std::size_t i) {
    return shore[i - 2] - 4.0 * shore[i - 1] + 6.0 * shore[i] - 4.0 * shore[i + 1] + shore[i + 2];
}

}  // namespace

std::vector<Face> stretchFaces(const SessionRecords& records) {
    std::vector<Face> faces;
    const WaveClimate& climate = records.climate;
    for (std::int32_t i = records.window.activeFirst; i < records.window.activeLast; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Face face;
        face.point = i;
        face.height =
            static_cast<double>(static_cast<float>((static_cast<double>(climate.waveHeight[k + 1]) +
                                                    static_cast<double>(climate.waveHeight[k])) /
                                                   2.0));
        face.factor =
            face.height > 0 ? kTransportFactor * std::pow(face.height, kHeightExponent) : 0.0;
        face.depth = std::min(static_cast<double>(climate.activeDepth[k]),
                              static_cast<double>(climate.activeDepth[k + 1]));
        faces.push_back(face);
    }
    updateFaces(records, faces);
    return faces;
}

void updateFaces(const SessionRecords& records, std::vector<Face>& faces) {
    const double dx = static_cast<double>(records.climate.dx);
    const float* shore = records.coastline.shore.data();
    for (Face& face : faces) {
        const auto k = static_cast<std::size_t>(face.point);
        face.slope =
            (static_cast<double>(shore[k + 1]) - static_cast<double>(shore[k - 1])) / 2.0 / dx;
        const double raw =
            static_cast<double>(records.climate.waveAngle[k]) - std::atan(face.slope);
        face.angle = std::isfinite(raw) ? raw - kPi * std::round(raw / kPi) : raw;
        face.rate = std::sin(2.0 * face.angle) * face.factor;
    }
}

double stabilityNumber(const Face& face, double dt, double dx) {
    return 2.0 * face.factor * std::cos(2.0 * face.angle) * dt /
           (face.depth * dx * dx * (1.0 + face.slope * face.slope));
}

double largestStableDt(const Face& face, double dx) {
    return face.depth * dx * dx * (1.0 + face.slope * face.slope) /
           (4.0 * face.factor * std::cos(2.0 * face.angle));
}

double safeDt(const Face& face, double dx) {
    return face.depth * dx * dx / (4.0 * face.factor);
}

ShortWaves shortWaves(std::span<const double> shore) {
    ShortWaves waves;
    for (std::size_t i = 3; i + 3 < shore.size(); ++i) {
        const double w =
            std::fabs((shore[i - 3] - 2.0 * shore[i - 2] - shore[i - 1] + 4.0 * shore[i] -
                       shore[i + 1] - 2.0 * shore[i + 2] + shore[i + 3]) /
                      4.0);
        if (w > waves.size) {
            waves.size = w;
            waves.at = i;
        }
    }
    return waves;
}

double stepRoundingVolume(const SessionRecords& records) {
    const RunWindow& window = records.window;
    const WaveClimate& climate = records.climate;
    const ModelState& state = records.state;
    const double dx = static_cast<double>(climate.dx);
    const double dt = static_cast<double>(climate.dt);
    const std::int32_t last = std::min(window.activeLast, records.coastline.pointCount);
    double volume = 0;
    for (std::int32_t j = window.activeFirst; j <= last; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const double depth = static_cast<double>(climate.activeDepth[k]);
        const double s = j == window.sourceIndex ? static_cast<double>(climate.pointTerm) : 0.0;
        const double balance =
            static_cast<double>(state.flux[k + 1]) - static_cast<double>(state.flux[k]) + s;
        const double stored = static_cast<double>(records.coastline.shore[k]) -
                              static_cast<double>(state.shoreOld[k]);
        volume += depth * dx * stored + balance * dt;
    }
    return volume;
}

OddEven oddEvenMode(std::span<const double> shore) {
    OddEven mode;
    if (shore.size() < 10) {
        return mode;
    }
    // e[i] is the fourth difference at point i + 2; run[i] the length of the run of alternating
    // signs that ends at e[i].
    const std::size_t count = shore.size() - 4;
    std::vector<double> e(count);
    std::vector<std::size_t> run(count, 1);
    for (std::size_t i = 0; i < count; ++i) {
        e[i] = fourthDifference(shore, i + 2);
        if (i > 0 && e[i] * e[i - 1] < 0) {
            run[i] = run[i - 1] + 1;
        }
    }
    // Each run of six or more, and in it each four in a row: the smallest |e| / 16.
    for (std::size_t end = 0; end < count; ++end) {
        const bool runEnds = end + 1 == count || run[end + 1] == 1;
        if (!runEnds || run[end] < 6) {
            continue;
        }
        for (std::size_t first = end + 1 - run[end]; first + 3 <= end; ++first) {
            const double amplitude = std::min({std::fabs(e[first]), std::fabs(e[first + 1]),
                                               std::fabs(e[first + 2]), std::fabs(e[first + 3])}) /
                                     16.0;
            if (amplitude > mode.amplitude) {
                mode.amplitude = amplitude;
                mode.centre = first + 3;  // the second of the four points i + 2
            }
        }
    }
    return mode;
}

double oddEvenScriptTolerance(double largest) {
    // A change of every position by between lo and hi moves a fourth difference by at most
    // 8 (hi - lo), whose weights are +1, -4, +6, -4, +1, and the measure by a sixteenth of that.
    const double spread = std::fabs(largest) < 131072.0 ? 0.01 : 0.019375 + 0.005;
    // And the script's decimals read back as the nearest doubles.
    return spread / 2.0 + 1e-9;
}

double runDuration(float dt, float endTime) {
    const auto steps = stepCount(dt, endTime);
    return steps ? static_cast<double>(*steps) * static_cast<double>(dt) : 0.0;
}

}  // namespace lido::model
