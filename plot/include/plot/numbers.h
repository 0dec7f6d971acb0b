// Number formatting shared by the writers, and the choice of round tick values for the axes.
#pragma once

#include <string>
#include <vector>

#include "plot/evolution.h"

namespace lido::plot {

// Appends a script number as the script writes it: "123.45", "0.05".
void appendHundredths(std::string& out, Hundredths value);
std::string formatHundredths(Hundredths value);

// The shortest decimal text that reads back as the same single-precision value, without an
// exponent: 120.5 gives "120.5", 95 gives "95".
std::string formatFloat(float value);

// Appends a drawing coordinate rounded to one decimal, without a trailing ".0".
void appendCoordinate(std::string& out, double value);

// A ratio for people to read: three significant digits, whole numbers from 1000 on ("2.17",
// "198", "1000").
std::string formatSignificant(double value);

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
