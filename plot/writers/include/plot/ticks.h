// Round tick values for the axes of the figures.
#pragma once

#include <string>
#include <vector>

namespace lido::plot {

// Round tick values (1, 2 or 5 times a power of ten apart) that lie within [low, high], about
// `target` of them.
struct Ticks {
    double step = 1;
    std::vector<double> values;
    int decimals = 0;  // digits after the decimal point that the labels need
};
Ticks roundTicks(double low, double high, int target);
std::string formatTick(double value, int decimals);

}  // namespace lido::plot
