/*
 * Computes, from a session's records, the transport rate and time-step limits at the faces between
 * neighbouring points, and measures how ragged a shoreline is. stretchFaces fills what depends on
 * the waves alone and calls updateFaces for the slope, angle and rate; after the shore moves,
 * updateFaces alone brings these up to date, and the three time-step functions read the result.
 * The shoreline measures slide a seven-point window along the positions. Nothing is kept between
 * calls.
 */
#include "model/diagnostics.h"

#include <algorithm>
#include <cmath>

namespace lido::model {

namespace {

constexpr double kPi = 3.141592653589793;

// The largest rms misfit of the odd-even fit for changes of at most 1 of every position:
// sqrt(16 / 21), met at a corner of the box of changes.
constexpr double kMisfitSpread = 0.8728715609439696;

// The fit of a cubic plus a (-1)^i to the seven points from `y`: the alternating part's
// amplitude less the weighted misfit.
double explainedAlternation(const double* y) {
    // The weights cancel a cubic and give 16 for +1, -1, ... +1, hence the division. The two sums
    // below are at right angles to both and to each other, with squared weights adding to 28 and
    // 84, so they give the whole residual.
    const double a =
        (y[0] - 3.0 * y[1] + 3.0 * y[2] - 2.0 * y[3] + 3.0 * y[4] - 3.0 * y[5] + y[6]) / 16.0;
    const double even = -y[0] + 2.0 * y[1] + y[2] - 4.0 * y[3] + y[4] + 2.0 * y[5] - y[6];
    const double odd = -y[0] + 4.0 * y[1] - 5.0 * y[2] + 5.0 * y[4] - 4.0 * y[5] + y[6];
    const double misfit = std::sqrt((even * even / 28.0 + odd * odd / 84.0) / 7.0);
    return std::fabs(a) - kOddEvenMisfitWeight * misfit;
}

}  // namespace

double transportFactor(double height) {
    return height > 0 ? kTransportFactor * std::pow(height, kHeightExponent) : 0.0;
}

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
        face.factor = transportFactor(face.height);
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
        // sin 2a repeats every pi, so the rate stays the same while the angle comes within pi/2 of
        // 0: 3.0 becomes about -0.14.
        face.angle = std::isfinite(raw) ? raw - kPi * std::round(raw / kPi) : raw;
        face.rate = std::sin(2.0 * face.angle) * face.factor;
    }
}

double stabilityNumber(const Face& face, double dt, double dx) {
    return 2.0 * face.factor * std::cos(2.0 * face.angle) * dt /
           (face.depth * dx * dx * (1.0 + face.slope * face.slope));
}

// The step at which stabilityNumber reaches 1/2. It is negative where cos 2a is, past 45 degrees.
double largestStableDt(const Face& face, double dx) {
    return face.depth * dx * dx * (1.0 + face.slope * face.slope) /
           (4.0 * face.factor * std::cos(2.0 * face.angle));
}

// largestStableDt with cos 2a and the slope term both at 1, their worst case: depth 8, dx 100 and
// factor 0.5 give 40000.
double safeDt(const Face& face, double dx) {
    return face.depth * dx * dx / (4.0 * face.factor);
}

ShortWaves shortWaves(std::span<const double> shore) {
    ShortWaves waves;
    for (std::size_t i = 3; i + 3 < shore.size(); ++i) {
        // The weights cancel a cubic and a pure alternation alike, so this sees short waves other
        // than the odd-even one; a single point 1 out of line gives 1.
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
        // The two parts cancel when the stored volume matches the balance of fluxes and point
        // term, so the sum is what the step failed to account for. The records must be as a step
        // left them.
        volume += depth * dx * stored + balance * dt;
    }
    return volume;
}

OddEven oddEvenMode(std::span<const double> shore) {
    OddEven mode;
    for (std::size_t first = 0; first + kOddEvenWindow <= shore.size(); ++first) {
        const double amplitude = explainedAlternation(shore.data() + first);
        if (amplitude > mode.amplitude) {
            mode.amplitude = amplitude;
            mode.centre = first + kOddEvenWindow / 2;
        }
    }
    return mode;
}

// The absolute weights of the amplitude add to 16/16, so changes of spread / 2 move it by at most
// that, and the misfit by kMisfitSpread times it; the result bounds both together.
double oddEvenScriptTolerance(double largest) {
    // The spread of the script's positions against the model's.
    const double spread = std::fabs(largest) < 131072.0 ? 0.01 : 0.019375 + 0.005;
    // And the script's decimals read back as the nearest doubles.
    return (1.0 + kOddEvenMisfitWeight * kMisfitSpread) * spread / 2.0 + 1e-9;
}

double runDuration(float dt, float endTime) {
    const auto steps = stepCount(dt, endTime);
    return steps ? static_cast<double>(*steps) * static_cast<double>(dt) : 0.0;
}

}  // namespace lido::model
