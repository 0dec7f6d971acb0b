// Checked floating-point arithmetic.
//
// Every stored quantity of the model is a single-precision real (`real`) or a 32-bit integer.
// Each expression is evaluated in double precision (`wide`) and rounded to single only where its
// result is stored. The failure rules, all fatal and all decided here:
//   - a division of a non-zero value by zero:                      M6103 divide by zero
//   - zero divided by zero, or any operation that meets a NaN:     M6101 invalid
//   - conversion to an integer of a magnitude of 2^63 or more:     M6101 invalid
//   - a result that rounds to infinity when stored as single:      M6104 overflow
//   - the power of a negative base with a non-integer exponent:    M6201 "**: DOMAIN error"
//   - the power of a zero base with a negative exponent:           M6202 "**: SING error"
//   - a power beyond the double-precision range:                   M6203 "**: OVERFLOW error"
//   - the sine of an argument of magnitude 2^63 or more:           M6205 "sin: TLOSS error"
// A result below the double or single range becomes subnormal or zero without error. No NaN or
// infinity ever leaves these functions.
#pragma once

#include <cmath>
#include <cstdint>

namespace lido::fp {

using real = float;
using wide = double;

inline constexpr wide kTwoTo63 = 9223372036854775808.0;

[[noreturn]] void failInvalid();
[[noreturn]] void failDivideByZero();
[[noreturn]] void failOverflow();

// Rounds a double-precision result to the single-precision quantity it is stored into.
inline real store(wide value) {
    real stored = static_cast<real>(value);
    if (!std::isfinite(stored)) [[unlikely]] {
        if (std::isnan(value)) {
            failInvalid();
        }
        failOverflow();
    }
    return stored;
}

// numerator / denominator in double precision, with the zero checks.
inline wide divide(wide numerator, wide denominator) {
    if (denominator == 0.0) [[unlikely]] {
        if (numerator == 0.0 || std::isnan(numerator)) {
            failInvalid();
        }
        failDivideByZero();
    }
    return numerator / denominator;
}

// Truncation toward zero that stays a real.
inline wide truncate(wide value) {
    return std::trunc(value);
}

// Conversion to a 32-bit integer: truncation toward zero; from 2^31 up to 2^63 only the low 32
// bits of the integer are kept (two's complement), from 2^63 on the conversion is invalid.
inline std::int32_t toInt32(wide value) {
    if (!(std::fabs(value) < kTwoTo63)) [[unlikely]] {
        failInvalid();
    }
    auto whole = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// The nearest integer: one half added to a non-negative value (subtracted from a negative one) in
// double precision, then truncated, so halves go away from zero.
inline wide nearestWhole(wide value) {
    return value >= 0.0 ? value + 0.5 : value - 0.5;
}
inline std::int32_t nearestInt(wide value) {
    return toInt32(nearestWhole(value));
}

// The math functions of the model, with their failures.
wide power(wide base, wide exponent);
wide sine(wide x);
wide arcTangent(wide x);

}  // namespace lido::fp
