#include <gtest/gtest.h>

#include <memory>

#include "input/input.h"
#include "runtime/errors.h"

namespace lido::input {
using model::RunWindow;
using model::WaveClimate;
namespace {

struct Case {
    std::int32_t firstRow;
    std::int32_t rowCount;
    float pointTermPos;
    float dx;
    std::int32_t activeFirst;
    std::int32_t activeLast;
    std::int32_t sourceIndex;
};

// Runs the derivation and returns the number of the run-time error it raised, or 0.
int derive(const Case& c, RunWindow& window) {
    auto climate = std::make_unique<WaveClimate>();
    climate->firstRow = c.firstRow;
    climate->rowCount = c.rowCount;
    climate->pointTermPos = c.pointTermPos;
    climate->dx = c.dx;
    try {
        window = deriveRunWindow(*climate, "w_001_lido.out");
    } catch (const RunTimeError& error) {
        return error.number();
    }
    return 0;
}

TEST(RunWindow, Derivation) {
    const Case cases[] = {
        // first  count   pos     dx   aFirst aLast source
        {1, 50, 0, 10, 4, 48, 0},
        {10, 5, 0, 10, 10, 14, -9},
        {1, 0, 0, 10, 4, 0, 0},       // no rows: the model changes nothing
        {60, 5, 0, 10, 60, 48, -59},  // beyond the fixed last point
        {1, 50, 25, 10, 4, 48, 3},    // 2.5 rounds to 3
        {1, 50, -25, 10, 4, 48, -3},  // -2.5 rounds to -3
        {1, 50, 24.9f, 10, 4, 48, 2},
        {1, 50, 470, 10, 4, 48, 47},  // the point at distance 470 - 10
        {5, 3, 100, 10, 5, 7, 6},     // 10 + 1 - 5
        {3, 100, 0, 1, 4, 48, -2},
        {1, 10000, 0, 10, 4, 48, 0},
        {-7, 0, 0, 10, 4, -8, 8},  // no rows, any first row
    };
    for (const Case& c : cases) {
        RunWindow window;
        ASSERT_EQ(derive(c, window), 0) << c.firstRow << " " << c.rowCount;
        EXPECT_EQ(window.activeFirst, c.activeFirst) << c.firstRow << " " << c.rowCount;
        EXPECT_EQ(window.activeLast, c.activeLast) << c.firstRow << " " << c.rowCount;
        EXPECT_EQ(window.sourceIndex, c.sourceIndex) << c.pointTermPos << " / " << c.dx;
    }
}

TEST(RunWindow, QuotientStaysInDoublePrecision) {
    // 0.25 / 0.1 from the single values is 2.4999999627 in double, which rounds to 2; the
    // quotient rounded to single first would be 2.5 and round to 3.
    RunWindow window;
    ASSERT_EQ(derive({1, 50, 0.25f, 0.1f, 0, 0, 0}, window), 0);
    EXPECT_EQ(window.sourceIndex, 2);
}

TEST(RunWindow, Failures) {
    struct Failure {
        Case c;
        int number;
    } cases[] = {
        {{1, 50, 25, 0, 0, 0, 0}, 6103},               // dx 0: divide by zero
        {{1, 50, 0, 0, 0, 0, 0}, 6101},                // 0 / 0: invalid
        {{1, 50, 3e30f, 1, 0, 0, 0}, 6512},            // far outside the 32-bit range
        {{1, 50, 2147483647.0f, 1, 0, 0, 0}, 6512},    // 2^31 + 1 - 1
        {{-2147483000, -1000, 0, 10, 0, 0, 0}, 6511},  // the last row would wrap
    };
    for (const Failure& f : cases) {
        RunWindow window;
        EXPECT_EQ(derive(f.c, window), f.number) << f.c.pointTermPos << " / " << f.c.dx;
    }
    RunWindow window;
    EXPECT_EQ(derive({1, 50, -2147483648.0f, 1, 0, 0, 0}, window), 0);
    EXPECT_EQ(window.sourceIndex, -2147483647 - 1);
}

}  // namespace
}  // namespace lido::input
