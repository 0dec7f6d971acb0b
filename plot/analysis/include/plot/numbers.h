// Number formatting shared by the analysis and the writers.
#pragma once

#include <string>

#include "plot/evolution.h"

namespace lido::plot {

// Appends a script number as the script writes it: "123.45", "0.05".
void appendHundredths(std::string& out, Hundredths value);
std::string formatHundredths(Hundredths value);

// A distance or position in hundredths for labels: "600", "612.5", "0.25".
std::string shortNumber(Hundredths value);

// The shortest decimal text that reads back as the same single-precision value, without an
// exponent: 120.5 gives "120.5", 95 gives "95".
std::string formatFloat(float value);

// The shortest decimal text that reads back as the same double ("100", "-19.5",
// "904.9148748276859"), never "-0".
std::string formatRoundTrip(double value);

// A ratio for people to read: three significant digits, whole numbers from 1000 on ("2.17",
// "198", "1000"), and the exponent form from 1e15 on ("1e+30").
std::string formatSignificant(double value);

}  // namespace lido::plot
