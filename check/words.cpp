/*
 * Turns bytes, numbers and lists of points into the pieces of text that messages are built from.
 * The functions share no state and return new strings, so they can be called in any order. Point
 * lists are first grouped into ranges and then joined by the same function that joins other lists,
 * and the fixed-decimal form hands values that are not finite to the general one.
 */
#include "words.h"

#include <cmath>
#include <cstdio>

namespace lido::check::words {

std::string shown(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // A plain char may be signed: bytes from 0x80 up would then be negative and print as more
        // than two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            // Room for the backslash, the x, two digits and the closing null.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
            out += hex;
        }
    }
    return out;
}

std::string quoted(std::string_view bytes) {
    return "\"" + std::string(bytes) + "\"";
}

std::string number(double value, int digits) {
    if (std::isnan(value)) {
        return "not a number";
    }
    if (std::isinf(value)) {
        return value > 0 ? "infinite" : "minus infinite";
    }
    char out[64];
    std::snprintf(out, sizeof out, "%.*g", digits, value);
    return out;
}

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return number(value);
    }
    // The largest double has 309 digits before the point, so with sign, point and closing null 88
    // decimals still fit. snprintf cuts off anything longer.
    char out[400];
    std::snprintf(out, sizeof out, "%.*f", decimals, value);
    return out;
}

// The input must ascend without duplicates. 4, 5, 6, 9 gives "4 to 6 and 9", while a repeated 4
// would give "4 and 4".
std::string ranges(const std::vector<std::int64_t>& sorted, std::size_t shownRanges) {
    std::vector<std::string> parts;
    std::size_t counted = 0;  // points in the ranges not shown
    for (std::size_t k = 0; k < sorted.size();) {
        std::size_t end = k;
        while (end + 1 < sorted.size() && sorted[end + 1] == sorted[end] + 1) {
            ++end;
        }
        if (parts.size() < shownRanges) {
            parts.push_back(end == k
                                ? std::to_string(sorted[k])
                                : std::to_string(sorted[k]) + " to " + std::to_string(sorted[end]));
        } else {
            counted += end - k + 1;
        }
        k = end + 1;
    }
    if (counted > 0) {
        parts.push_back(std::to_string(counted) + " more");
    }
    return listed(parts);
}

std::string listed(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    }
    return out;
}

std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

}  // namespace lido::check::words
