// formatReal against the independent reference: every value of the binades that scripts use,
// and a random sample of all other bit patterns.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "real_reference.h"
#include "records/fields.h"

namespace lido::reference {
namespace {

// Every value from 2^-7 (just below the smallest hundredth) up to 4, both signs: the fractions
// of vertex lines and everything near them.
constexpr int kFirstSweptBiased = 127 - 7;
constexpr int kLastSweptBiased = 127 + 1;

TEST(RealFieldSweep, EveryValueOfTheScriptBinades) {
    constexpr FieldShape kVertexFraction[] = {{3, 2}};
    const SweepResult result = sweepBinades(kFirstSweptBiased, kLastSweptBiased, kVertexFraction);
    EXPECT_EQ(result.compared, 2ULL * (kLastSweptBiased - kFirstSweptBiased + 1) << 23);
    EXPECT_EQ(result.mismatches, 0U) << result.examples;
}

// Other widths and decimals from 0.5 up to 16, across the carries into a new integer digit
// (0.99995 and 9.99995 with 4 decimals, 0.5 and 9.5 with none).
TEST(RealFieldSweep, OtherShapesFromHalfToSixteen) {
    constexpr FieldShape kShapes[] = {{5, 2}, {10, 4}, {4, 0}};
    const SweepResult result = sweepBinades(126, 130, kShapes);
    EXPECT_EQ(result.compared, 2ULL * 5 * std::size(kShapes) << 23);
    EXPECT_EQ(result.mismatches, 0U) << result.examples;
}

TEST(RealFieldSweep, RandomPatternsAndShapes) {
    constexpr std::uint32_t kSeed = 20011229;
    constexpr int kSamples = 200000;
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_int_distribution<int> anyDecimals(0, 48);
    SweepResult result;
    char actual[256];
    for (int i = 0; i < kSamples; ++i) {
        const std::uint32_t bits = anyBits(random);
        const auto biased = static_cast<int>((bits >> 23) & 0xFF);
        if (biased >= kFirstSweptBiased && biased <= kLastSweptBiased) {
            continue;
        }
        const int decimals = anyDecimals(random);
        const int width = std::uniform_int_distribution<int>(0, decimals + 45)(random);
        const std::string expected = realField(bits, width, decimals);
        const std::size_t length =
            records::formatReal(std::bit_cast<float>(bits), width, decimals, actual);
        ++result.compared;
        if (std::string(actual, length) != expected) {
            ++result.mismatches;
            result.examples +=
                describeMismatch(bits, {width, decimals}, expected, std::string(actual, length));
        }
    }
    EXPECT_GT(result.compared, kSamples / 2);
    EXPECT_EQ(result.mismatches, 0U) << "seed " << kSeed << "\n" << result.examples;
}

}  // namespace
}  // namespace lido::reference
