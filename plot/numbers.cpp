/*
 * Turns numbers into text for the writers and picks the tick values of an axis. The formatters
 * share no state; the append forms add to the caller's string, so a long output grows in place.
 * roundTicks also returns the count of decimals that formatTick needs to print its values.
 */
#include "plot/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lido::plot {

void appendHundredths(std::string& out, Hundredths value) {
    char digits[24];
    bool negative = value < 0;
    // Work on the negative side so that the most negative value needs no special case.
    Hundredths rest = negative ? value : -value;
    int length = 0;
    // The digits come out lowest first, and at least three of them, so that a units digit is
    // there: 5 gives 5, 0, 0 and is written "0.05".
    do {
        digits[length++] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0 || length < 3);
    if (negative) {
        out += '-';
    }
    for (int i = length - 1; i >= 2; --i) {
        out += digits[i];
    }
    out += '.';
    out += digits[1];
    out += digits[0];
}

std::string formatHundredths(Hundredths value) {
    std::string text;
    appendHundredths(text, value);
    return text;
}

std::string formatFloat(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

void appendCoordinate(std::string& out, double value) {
    // Halves round away from zero, and the sign is taken from the rounded tenths, so -0.04 becomes
    // "0" and not "-0".
    long tenths = std::lround(value * 10.0);
    if (tenths < 0) {
        out += '-';
        tenths = -tenths;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10);
    out.append(buffer, result.ptr);
    if (tenths % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    }
}

std::string formatSignificant(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, value >= 1000 ? "%.0f" : "%.3g", value);
    return buffer;
}

Ticks roundTicks(double low, double high, int target) {
    Ticks ticks;
    double span = high - low;
    if (!(span > 0) || target < 1) {
        ticks.values.push_back(low);
        return ticks;
    }
    double raw = span / target;
    // A span of 130 with target 5 gives raw 26 and power 10; 10 and 20 are too small, so the step
    // is 50.
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= raw) {
            break;
        }
    }
    ticks.step = step;
    // Adding 1e-9 keeps a power of ten from falling one decade too low through rounding: a step of
    // 0.1 needs 1 decimal, 0.5 also 1, and 20 none.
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
