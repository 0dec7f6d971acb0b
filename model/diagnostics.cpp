#include "model/diagnostics.h"

#include <algorithm>
#include <cmath>

#include "model/model.h"

namespace lido::model {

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
