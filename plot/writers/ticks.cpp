#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lido::plot {

Ticks roundTicks(double low, double high, int target) {
    Ticks ticks;
    const double span = high - low;
    if (!std::isfinite(span) || !(span > 0) || target < 1) {
        if (std::isfinite(low)) {
            ticks.values.push_back(low);
        }
        return ticks;
    }
    const double raw = span / target;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw) {
            break;
        }
    }
    if (!(step > 0) || !std::isfinite(step)) {
        ticks.values.push_back(low);
        return ticks;
    }
    ticks.step = step;
    ticks.decimals = std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 330);
    // About `target` ticks fit; the bound keeps the loop finite where the values are so large
    // that adding one step no longer changes them (beyond 2^53 steps from zero).
    const int most = 10 * target + 10;
    const double first = std::ceil(low / step - 1e-9);
    for (int i = 0; i <= most; ++i) {
        const double value = (first + i) * step;
        if (!(value <= high + step * 1e-9)) {
            break;
        }
        if (ticks.values.empty() || value > ticks.values.back()) {
            ticks.values.push_back(value);
        }
    }
    return ticks;
}

std::string formatTick(double value, int decimals) {
    char buffer[512];  // the longest fixed form of a double, with 330 decimals
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // A value that rounds to zero is shown as "0", never "-0".
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace lido::plot
