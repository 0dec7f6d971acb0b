#include "model/diagnostics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lido::model {
namespace {

std::vector<double> shoreline(int n, double (*shape)(int)) {
    std::vector<double> y;
    y.reserve(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        y.push_back(shape(j));
    }
    return y;
}

TEST(OddEvenMode, MeasuresAZigZagAndNothingElse) {
    struct Case {
        const char* what;
        double (*shape)(int);
        double amplitude;
    } cases[] = {
        {"a zig-zag of 0.3", [](int j) { return 100 + 0.3 * (j % 2 == 0 ? 1 : -1); }, 0.3},
        {"a zig-zag on a sloping shore",
         [](int j) { return 50 + 0.5 * j + 2.0 * (j % 2 == 0 ? 1 : -1); }, 2.0},
        {"a smooth bay", [](int j) { return 100 + 10 * std::sin(j / 5.0); }, 0},
        {"a straight shore", [](int) { return 100.0; }, 0},
        {"a step", [](int j) { return j < 20 ? 100.0 : 110.0; }, 0},
        {"a spike", [](int j) { return j == 20 ? 130.0 : 100.0; }, 0},
        {"a rectangular fill", [](int j) { return j >= 10 && j < 20 ? 120.0 : 100.0; }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(oddEvenMode(shoreline(45, c.shape)).amplitude, c.amplitude, 1e-9) << c.what;
    }
}

TEST(OddEvenMode, FindsWhereItIsLargest) {
    std::vector<double> y(45, 100.0);
    for (int j = 30; j < 40; ++j) {
        y[static_cast<std::size_t>(j)] += (j % 2 == 0 ? 0.8 : -0.8) * (1 - std::abs(j - 35) / 6.0);
    }
    const OddEven mode = oddEvenMode(y);
    EXPECT_GT(mode.amplitude, 0.4);
    EXPECT_NEAR(static_cast<double>(mode.centre), 35, 1.5);
    EXPECT_EQ(oddEvenMode(std::vector<double>{1, -1, 1, -1, 1}).amplitude, 0);  // too short
}

TEST(OddEvenMode, HundredthsMoveItByLessThanTheTolerance) {
    std::vector<double> exact, shown;
    for (int j = 0; j < 45; ++j) {
        const double y = 100 + 3 * std::sin(j / 4.0) + 0.237 * (j % 2 == 0 ? 1 : -1) + 0.0013 * j;
        exact.push_back(y);
        shown.push_back(std::trunc(y * 100) / 100);
    }
    EXPECT_NEAR(oddEvenMode(shown).amplitude, oddEvenMode(exact).amplitude,
                kOddEvenScriptTolerance);
}

TEST(RunDuration, StepsTimesTheStep) {
    EXPECT_EQ(runDuration(1, 3), 4);  // clock values 0, 1, 2, 3
    EXPECT_EQ(runDuration(6, 2184), 6 * 365);
    EXPECT_EQ(runDuration(0.1f, 1), 10 * static_cast<double>(0.1f));
    EXPECT_EQ(runDuration(1, -1), 0);  // no step
    EXPECT_EQ(runDuration(0, 5), 0);   // the clock never passes its end
}

}  // namespace
}  // namespace lido::model
