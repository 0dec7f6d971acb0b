// The skill metrics against a hand computation.
#include <gtest/gtest.h>

#include <cmath>

#include "study/metrics.h"

namespace {

using namespace lido::study;

TEST(Skill, HandComputed) {
    // m = 1 2 3 4, o = 1 3 2 5 (and a gap on each side, skipped): mean m 2.5, mean o 2.75;
    // m − o = 0 −1 1 −1: bias −0.25, MSE 3/4. σm² = 5/4, σo² = 8.75/4, cov = 5.5/4:
    // r = 5.5/√43.75 = 0.8315218, σm/σo = 0.7559289, RMSE/σo = 0.5855400,
    // L = √(0.3428571 + 0.1684782² + 0.2440711²) = 0.6563632, skill = 1 − 0.3428571.
    const double gap = std::nan("");
    const Skill s = computeSkill({1, 2, gap, 3, 4, 7}, {1, 3, 4, 2, 5, gap});
    EXPECT_EQ(s.count, 4u);
    EXPECT_NEAR(s.bias, -0.25, 1e-15);
    EXPECT_NEAR(s.rmse, 0.8660254, 1e-7);
    EXPECT_NEAR(s.r, 0.8315218, 1e-7);
    EXPECT_NEAR(s.stdRatio, 0.7559289, 1e-7);
    EXPECT_NEAR(s.rmseNorm, 0.5855400, 1e-7);
    EXPECT_NEAR(s.loss, 0.6563632, 1e-7);
    EXPECT_NEAR(s.skill, 0.6571429, 1e-7);
}

TEST(Skill, PerfectConstantAndAveraged) {
    const Skill perfect = computeSkill({1, 2, 4}, {1, 2, 4});
    EXPECT_EQ(perfect.loss, 0);
    EXPECT_EQ(perfect.skill, 1);
    // A model that does not move has no correlation: its loss is NaN and it is left out of the
    // mean, which averages the others' metrics.
    const Skill flat = computeSkill({3, 3, 3}, {1, 2, 4});
    EXPECT_TRUE(std::isnan(flat.r));
    const Skill other = computeSkill({1, 2, 3, 4}, {1, 3, 2, 5});
    const Skill mean = averageSkill({perfect, flat, other});
    EXPECT_EQ(mean.count, 7u);
    EXPECT_NEAR(mean.loss, other.loss / 2, 1e-15);
    EXPECT_NEAR(mean.rmse, other.rmse / 2, 1e-15);
}

}  // namespace
