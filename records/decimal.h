// The exact decimal form of a single-precision value, the first phase of a real field.
#pragma once

#include <cstdint>

namespace lido::records::detail {

// |v| = 0.D1D2...D17 × 10^exponent, where D1...D17 are the decimal digits of `digits`
// (10^16 ≤ digits < 10^17): the exact stored value rounded half up to 17 significant digits.
struct Decimal17 {
    std::uint64_t digits;
    int exponent;
};

// The 17-digit decimal form of a finite, non-zero magnitude given as its significand and binary
// exponent: value = significand × 2^binaryExponent, 0 < significand < 2^24.
Decimal17 toDecimal17(std::uint32_t significand, int binaryExponent);

}  // namespace lido::records::detail
