/*
 * Pins down the checked arithmetic at the edges of its ranges: storing a double as a single,
 * dividing, converting to integers, and the power, sine and arc tangent functions. Values just
 * inside a limit must come back as results, and values at or past it must raise a run-time error.
 * The failing calls run inside failureOf, which hands back the number and message to compare. NaN
 * leads to error 6101 in the functions tested with it here.
 */
#include "runtime/checked.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "failure.h"

namespace lido::fp {
namespace {

using testing::failureOf;

TEST(Store, RoundsToNearestSingle) {
    // The literal 0.1 is a double, so the result equals 0.1f only if it was really rounded to
    // single precision.
    EXPECT_EQ(store(0.1), 0.1f);
    // A double that rounds to the largest finite single is stored as that value.
    EXPECT_EQ(store(static_cast<double>(FLT_MAX) * (1 + 0x1p-25)), FLT_MAX);
    EXPECT_EQ(store(1e-50), 0.0f);  // below the single range: zero, no error
    // 2^-149 is the smallest single above zero; it must survive and not be flushed to zero.
    EXPECT_EQ(store(0x1p-149), 0x1p-149f);
}

TEST(Store, OverflowAndInvalid) {
    // The excess decides: a factor of 1 + 2^-25 adds just under half the spacing of singles at
    // FLT_MAX and rounds back down, while 1 + 2^-24 adds nearly a whole spacing and rounds up to
    // 2^128, which no single holds.
    auto overflow = failureOf([] { store(static_cast<double>(FLT_MAX) * (1 + 0x1p-24)); });
    EXPECT_EQ(overflow.number, 6104);
    EXPECT_EQ(overflow.message, "floating-point error: overflow");
    EXPECT_EQ(failureOf([] { store(-1e39); }).number, 6104);
    EXPECT_EQ(failureOf([] { store(std::numeric_limits<double>::quiet_NaN()); }).number, 6101);
}

TEST(Divide, ZeroChecks) {
    EXPECT_EQ(divide(1.0, 4.0), 0.25);
    auto byZero = failureOf([] { divide(1.0, 0.0); });
    EXPECT_EQ(byZero.number, 6103);
    EXPECT_EQ(byZero.message, "floating-point error: divide by zero");
    EXPECT_EQ(failureOf([] { divide(-2.0, -0.0); }).number, 6103);
    // Zero over zero is invalid, not a division by zero, so the numerator has to be looked at as
    // well as the divisor.
    auto invalid = failureOf([] { divide(0.0, 0.0); });
    EXPECT_EQ(invalid.number, 6101);
    EXPECT_EQ(invalid.message, "floating-point error: invalid");
}

TEST(ToInt32, TruncatesAndKeepsLowBits) {
    struct Case {
        double value;
        std::int32_t expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {2147483648.0, -2147483647 - 1},  // 2^31: low 32 bits
        {4294967297.0, 1},                // 2^32 + 1
        {-4294967295.0, 1},               // -(2^32 - 1)
        {9223372036854774784.0, -1024},   // 2^63 - 1024, the largest double below 2^63
    };
    // The value is truncated as a 64-bit integer and its low 32 bits are kept, so 2^32 + 1 gives 1
    // and 2^31 wraps to the most negative int instead of failing.
    for (const Case& c : cases) {
        EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
    }
}

TEST(ToInt32, InvalidFromTwoTo63) {
    EXPECT_EQ(failureOf([] { toInt32(9223372036854775808.0); }).number, 6101);
    // -2^63 would fit a signed 64-bit integer, yet it is refused just like +2^63.
    EXPECT_EQ(failureOf([] { toInt32(-9223372036854775808.0); }).number, 6101);
    EXPECT_EQ(failureOf([] { toInt32(std::numeric_limits<double>::quiet_NaN()); }).number, 6101);
}

TEST(NearestInt, HalvesAwayFromZero) {
    struct Case {
        double value;
        std::int32_t expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {0.0, 0}, {-0.0, 0}, {0.5, 1}};
    // A half is added away from zero and the sum truncated: -2.5 becomes -3.0 and gives -3, while
    // -2.4999 becomes -2.9999 and gives -2.
    for (const Case& c : cases) {
        EXPECT_EQ(nearestInt(c.value), c.expected) << c.value;
    }
    // The half is added in double precision before truncating: the sum rounds up to 1.
    EXPECT_EQ(nearestInt(0.49999999999999994), 1);
}

TEST(Truncate, StaysReal) {
    EXPECT_EQ(truncate(-7.9), -7.0);
    // 1e300 is far beyond any built-in integer type, so truncation may not go through one.
    EXPECT_EQ(truncate(1e300), 1e300);
    // The result is negative zero: the sign outlives the lost fraction.
    EXPECT_TRUE(std::signbit(truncate(-0.25)));
}

TEST(MathFunctions, Failures) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        double (*call)();
        int number;
        const char* message;
    } cases[] = {
        {"negative base", [] { return power(-1.0, 3.5); }, 6201, "**: DOMAIN error"},
        {"zero base, negative exponent", [] { return power(0.0, -1.0); }, 6202, "**: SING error"},
        {"beyond double", [] { return power(1e200, 3.5); }, 6203, "**: OVERFLOW error"},
        {"sine of 2^63", [] { return sine(9223372036854775808.0); }, 6205, "sin: TLOSS error"},
        {"sine of -2^63", [] { return sine(-9223372036854775808.0); }, 6205, "sin: TLOSS error"},
        {"power of NaN", [] { return power(std::nan(""), 3.5); }, 6101,
         "floating-point error: invalid"},
        {"NaN exponent", [] { return power(2.0, std::nan("")); }, 6101,
         "floating-point error: invalid"},
        {"sine of NaN", [] { return sine(std::nan("")); }, 6101, "floating-point error: invalid"},
        {"arc tangent of NaN", [] { return arcTangent(std::nan("")); }, 6101,
         "floating-point error: invalid"},
    };
    for (const Case& c : cases) {
        auto failure = failureOf(c.call);
        EXPECT_EQ(failure.number, c.number) << c.what;
        EXPECT_EQ(failure.message, c.message) << c.what;
    }
}

// The values at the edges of the failures are values, not errors.
TEST(MathFunctions, Values) {
    EXPECT_EQ(power(0.0, 3.5), 0.0);
    EXPECT_EQ(power(-2.0, 2.0), 4.0);    // an integer exponent has a real value
    EXPECT_EQ(power(1e-200, 3.5), 0.0);  // below the range: not an error
    EXPECT_EQ(sine(9223372036854774784.0), std::sin(9223372036854774784.0));  // below 2^63
    // An infinite argument has a finite arc tangent, so only NaN is refused here.
    EXPECT_EQ(arcTangent(-INFINITY), -std::numbers::pi / 2);  // infinite, but not NaN
}

}  // namespace
}  // namespace lido::fp
