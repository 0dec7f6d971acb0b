// formatReal against the independent reference for all 2^32 bit patterns, a group of binades per
// test. Labelled "exhaustive": not part of the default test run. About four minutes on 15 cores
// from an optimised build: ctest --test-dir build/release -L exhaustive.
#include <gtest/gtest.h>

#include "real_reference.h"

namespace lido::reference {
namespace {

constexpr FieldShape kShapes[] = {{3, 2}, {10, 4}, {8, 0}, {60, 50}};
constexpr int kBinadesPerTest = 4;

class AllPatterns : public ::testing::TestWithParam<int> {};

TEST_P(AllPatterns, MatchReference) {
    const int first = GetParam() * kBinadesPerTest;
    const SweepResult result = sweepBinades(first, first + kBinadesPerTest - 1, kShapes);
    EXPECT_EQ(result.mismatches, 0U) << result.examples;
}

INSTANTIATE_TEST_SUITE_P(BiasedExponents, AllPatterns, ::testing::Range(0, 256 / kBinadesPerTest),
                         [](const ::testing::TestParamInfo<int>& info) {
                             const int first = info.param * kBinadesPerTest;
                             return "From" + std::to_string(first) + "To" +
                                    std::to_string(first + kBinadesPerTest - 1);
                         });

}  // namespace
}  // namespace lido::reference
