#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lido::plot {

Ticks roundTicks(double low, double high, int target) {
    Ticks ticks;
    double span = high - low;
    if (!(span > 0) || target < 1) {
        ticks.values.push_back(low);
        return ticks;
    }
    double raw = span / target;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw) {
            break;
        }
    }
    ticks.step = step;
    ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    double first = std::ceil(low / step - 1e-9);
    for (double k = first;; k += 1) {
        double value = k * step;
        if (value > high + step * 1e-9) {
            break;
        }
        ticks.values.push_back(value);
    }
    return ticks;
}

std::string formatTick(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // A value that rounds to zero is shown as "0", never "-0".
    if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace lido::plot
