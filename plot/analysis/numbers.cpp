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

std::string formatSignificant(double value) {
    char buffer[64];
    // Whole numbers up to 1e15; beyond, and for infinities and NaN, the exponent form.
    std::snprintf(buffer, sizeof buffer, value >= 1000 && value < 1e15 ? "%.0f" : "%.3g", value);
    return buffer;
}

std::string shortNumber(Hundredths value) {
    std::string text = formatHundredths(value);
    if (text.ends_with("0")) {
        text.pop_back();
        if (text.ends_with("0")) {
            text.pop_back();
            text.pop_back();  // the point
        }
    }
    return text;
}

std::string formatRoundTrip(double value) {
    char buffer[512];  // the longest fixed form of a double is about 330 characters
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value + 0.0, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

}  // namespace lido::plot
