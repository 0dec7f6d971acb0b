// Single-precision values by their bit patterns, for tests that compare results bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lido::testing {

inline std::uint32_t floatBits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

inline float floatOfBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// "99.9321899 (0x42c7dd48)": the value and its pattern, for failure messages.
inline std::string showFloat(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", static_cast<double>(value),
                  static_cast<unsigned>(floatBits(value)));
    return text;
}

}  // namespace lido::testing

// Expects two floats with the same bit pattern (so -0 is not 0, and a NaN can equal itself).
#define EXPECT_SAME_FLOAT(actual, expected)                                             \
    EXPECT_EQ(::lido::testing::floatBits(actual), ::lido::testing::floatBits(expected)) \
        << ::lido::testing::showFloat(actual) << " vs " << ::lido::testing::showFloat(expected)
