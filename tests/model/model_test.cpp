/*
 * Checks the shoreline model by setting up small coastlines, running it and comparing transport
 * rates and shore positions with worked values. A uniform case gives each test a known start,
 * which it then alters and drives either through single stages (preparation, then rates or a step)
 * or through the whole clocked loop. Expected numbers rest on one balance: a point moves by the
 * difference between the rates on its two faces, times dt, over dx times depth. Later tests cover
 * points held at a limit, random coastlines and the order in which arithmetic failures are
 * reported.
 */
#include "model/model.h"

#include "input/input.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "failure.h"
#include "float_bits.h"

namespace lido::model {
namespace {

// The model's records with helpers to set up and read them, allocated once per test.
struct Records : SessionRecords {
    // Uniform coastline and wave rows for points 1 to n.
    void uniform(int n, float shore, float limit, float height, float depth, float angle) {
        // Rows count from 1, so element 0 is left untouched, and so is anything beyond n from an
        // earlier call.
        coastline.pointCount = n;
        for (int j = 1; j <= n; ++j) {
            coastline.shore[static_cast<std::size_t>(j)] = shore;
            coastline.limit[static_cast<std::size_t>(j)] = limit;
            climate.waveHeight[static_cast<std::size_t>(j)] = height;
            climate.activeDepth[static_cast<std::size_t>(j)] = depth;
            climate.waveAngle[static_cast<std::size_t>(j)] = angle;
        }
        climate.firstRow = 1;
        climate.rowCount = n;
        climate.dx = 10;
        climate.dt = 1;
        // An end time of 0 still gives one step, because the step at clock 0 is taken. Tests that
        // want more steps raise it afterwards.
        climate.endTime = 0;
        climate.pointTerm = 0;
        climate.pointTermPos = 0;
        // The window is derived from the climate as it stands here. A test that later changes
        // firstRow, dx or pointTermPos has to derive it again, or the run keeps the old range and
        // source index.
        window = input::deriveRunWindow(climate, "test");
    }
    void run() {
        resetClock(*this);
        runTimeLoop(*this);
    }
    float shore(int j) const { return coastline.shore[static_cast<std::size_t>(j)]; }
    // Face i lies between points i - 1 and i. A positive rate carries material towards the higher
    // point, a negative one towards the lower.
    float flux(int i) const { return state.flux[static_cast<std::size_t>(i)]; }
};

std::unique_ptr<Records> makeRecords() {
    return std::make_unique<Records>();
}

TEST(TransportRates, StraightShorelineUnderObliqueWaves) {
    // The rate is sin(2 * 0.1) * 4.2666669 = 0.84766 at height 1. Doubling the height multiplies
    // it by 2^3.5 = 11.3137, which gives 9.5901.
    struct Case {
        float height;
        float rate;
    } cases[] = {{1.0f, 0x1.b1fff4p-1f /* 0.8476558923721313 */},
                 {2.0f, 0x1.32e25cp+3f /* 9.590131759643555 */}};
    for (const Case& c : cases) {
        auto w = makeRecords();
        w->uniform(50, 100, 95, c.height, 5, 0.1f);
        prepareRun(*w);
        computeTransportRates(*w);
        // Ties the hexadecimal literal in the table to its decimal form, so that a mistyped
        // constant fails here and not as a model error.
        EXPECT_EQ(static_cast<double>(c.rate),
                  c.height == 1.0f ? 0.8476558923721313 : 9.590131759643555);
        // With 50 rows the active points are 4 to 48, so these are the faces with an active point
        // on both sides.
        for (int i = 5; i <= 48; ++i) {
            EXPECT_SAME_FLOAT(w->flux(i), c.rate) << "face " << i;
        }
    }
}

TEST(TransportRates, ZeroWithoutAngleOrHeight) {
    auto w = makeRecords();
    w->uniform(50, 100, 95, 1, 5, 0);
    prepareRun(*w);
    computeTransportRates(*w);
    for (int i = 5; i <= 48; ++i) {
        EXPECT_EQ(w->flux(i), 0.0f) << "face " << i;
    }
    // Oblique waves of zero mean height on the face between points 30 and 31.
    w->uniform(50, 100, 95, 1, 5, 0.1f);
    // Both heights must be zero, since a face uses the mean of its two points. Face 30 still has
    // (1 + 0) / 2 = 0.5 and keeps a positive rate.
    w->climate.waveHeight[30] = 0;
    w->climate.waveHeight[31] = 0;
    prepareRun(*w);
    computeTransportRates(*w);
    EXPECT_EQ(w->flux(31), 0.0f);
    EXPECT_GT(w->flux(30), 0.0f);
}

TEST(TransportRates, SlopeOfTheShoreline) {
    // A shoreline rising by 10 per point with dx 10 has slope 1 and orientation pi/4.
    auto w = makeRecords();
    w->uniform(50, 0, -1000, 1, 5, 0.1f);
    for (int j = 1; j <= 50; ++j) {
        w->coastline.shore[static_cast<std::size_t>(j)] = 10.0f * static_cast<float>(j);
    }
    prepareRun(*w);
    computeTransportRates(*w);
    // The wave angle is taken relative to the shoreline: 0.1 - pi/4 = -0.685, so the rate turns
    // negative, about -4.18, although the waves themselves come in at a positive angle. The
    // narrowing to float before the sine matters for an exact match.
    const float alpha = static_cast<float>(static_cast<double>(0.1f) - std::atan(1.0));
    const float expected =
        static_cast<float>(std::sin(2.0 * static_cast<double>(alpha)) * 4.266666889190674);
    EXPECT_SAME_FLOAT(w->flux(20), expected);
}

TEST(TransportRates, DirectionFollowsTheWaveAngle) {
    auto w = makeRecords();
    w->uniform(50, 100, 95, 1, 5, -0.1f);
    prepareRun(*w);
    computeTransportRates(*w);
    EXPECT_SAME_FLOAT(w->flux(20), -0x1.b1fff4p-1f);
}

TEST(TimeLoop, WholeRunWithoutHeldPoints) {
    auto w = makeRecords();
    w->uniform(50, 100, 95, 1, 5, 0.1f);
    // Gives four steps, at clock 0, 1, 2 and 3. Point 4 has no inflow and loses 0.84766 / (10 * 5)
    // = 0.016953 in each, so it ends near 100 - 0.0678; point 48 has no outflow and gains about as
    // much.
    w->climate.endTime = 3;
    w->run();
    EXPECT_SAME_FLOAT(w->shore(4), 99.93218994140625f);
    // Points next to the ends move slightly because the displaced end point changes the slope, and
    // with it the rate, on the faces beside it.
    EXPECT_SAME_FLOAT(w->shore(5), 100.00084686279297f);
    EXPECT_SAME_FLOAT(w->shore(6), 99.9991455078125f);
    EXPECT_SAME_FLOAT(w->shore(7), 100.00000762939453f);
    EXPECT_SAME_FLOAT(w->shore(47), 100.00084686279297f);
    EXPECT_SAME_FLOAT(w->shore(48), 100.06696319580078f);
    // Points 1 to 3, 49 and 50 are outside the active range. The others have equal rates on both
    // faces and stay put.
    for (int j : {1, 2, 3, 8, 20, 46, 49, 50}) {
        EXPECT_SAME_FLOAT(w->shore(j), 100.0f) << "point " << j;
    }
}

// Each step adds exactly 1 to one point through a negative point term, so the shore position
// counts the steps.
int countSteps(float dt, float endTime) {
    auto w = makeRecords();
    // Zero wave height removes all transport, and dx and depth of 1 make the change per step
    // simply -dt * pointTerm = 1.
    w->uniform(50, 100, 95, 0, 1, 0);
    w->climate.dx = 1;
    w->climate.dt = dt;
    w->climate.endTime = endTime;
    w->climate.pointTerm = -1.0f / dt;
    w->climate.pointTermPos = 19;  // point 19: the nearest integer of 19 / 1, plus 1, minus 1
    // Needed again because dx and pointTermPos, which decide the source index, changed after the
    // first derivation.
    w->window = input::deriveRunWindow(w->climate, "test");
    w->run();
    return static_cast<int>(w->shore(19) - 100.0f);
}

TEST(TimeLoop, StepCounts) {
    // Steps are taken while the clock is at or below the end time, and the clock is summed in
    // float. Ten additions of 0.1f give slightly more than 1, so the eleventh step is lost; a
    // hundred additions of 0.01f stay just below 1, so step 101 is taken. A negative end time
    // gives none.
    struct Case {
        float dt;
        float endTime;
        int steps;
    } cases[] = {{1, 3, 4},       {0.25f, 1, 5}, {0.2f, 1, 6}, {0.1f, 1, 10},
                 {0.01f, 1, 101}, {1, -0.5f, 0}, {0.5f, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(countSteps(c.dt, c.endTime), c.steps) << "dt " << c.dt << " end " << c.endTime;
    }
}

TEST(TimeLoop, EmptyWindowStillRunsTheClock) {
    auto w = makeRecords();
    w->uniform(50, 100, 95, 1, 5, 0.1f);
    // The first row lies past all 50 points, which leaves the active range empty.
    w->climate.firstRow = 60;
    w->climate.endTime = 2;
    w->window = input::deriveRunWindow(w->climate, "test");
    ASSERT_GT(w->window.activeFirst, w->window.activeLast);
    w->run();
    // Three steps, at 0, 1 and 2, leave the clock one dt beyond the end time.
    EXPECT_EQ(w->state.clock, 3.0f);
    for (int j = 1; j <= 50; ++j) {
        EXPECT_EQ(w->shore(j), 100.0f);
    }
}

TEST(TimeLoop, WindowBeyondTheCoastlineStartsFromZero) {
    auto w = makeRecords();
    // The window derived here covers 50 rows and is deliberately kept when the coastline is
    // shortened below.
    w->uniform(50, 100, 95, 1, 5, 0.1f);
    // Points 31 to 50 lie beyond the coastline: no limit was loaded for them and their old
    // positions are never refreshed, so each step moves them from 0.
    w->coastline.pointCount = 30;
    for (std::size_t j = 31; j <= 50; ++j) {
        w->coastline.limit[j] = 0;
    }
    w->run();
    EXPECT_SAME_FLOAT(w->shore(30), 100.0f);
    for (int j = 31; j <= 48; ++j) {
        EXPECT_LT(std::fabs(w->shore(j)), 1.0f) << "point " << j;
    }
    EXPECT_SAME_FLOAT(w->shore(49), 100.0f);
}

struct HeldCase : ::testing::Test {
    std::unique_ptr<Records> w = makeRecords();
    // Each point has about 0.01 to spare above its limit, worth 0.0100021 * 10 * 5 = 0.500107 of
    // transport, while the waves ask for 0.84766. A point with outflow and no inflow therefore has
    // to be held.
    void SetUp() override { w->uniform(50, 95.01f, 95, 1, 5, 0.1f); }
};

TEST_F(HeldCase, CutsBackTheRightFace) {
    w->run();
    EXPECT_SAME_FLOAT(w->shore(4), 95.0f);
    // Point 4 can give only 0.500107, so its outflow is cut to that. Point 5 then receives less
    // than it passes on and drops by (0.84766 - 0.500107) / 50 = 0.00695.
    EXPECT_SAME_FLOAT(w->flux(5), 0.500106812f);
    EXPECT_SAME_FLOAT(w->shore(5), 95.0030518f);
    for (int j = 6; j <= 47; ++j) {
        EXPECT_SAME_FLOAT(w->shore(j), 95.01f) << "point " << j;
    }
    EXPECT_GT(w->shore(48), 95.01f);
}

TEST_F(HeldCase, CutsBackTheLeftFaceAndRedoesTheNeighbour) {
    for (int j = 1; j <= 50; ++j) {
        w->climate.waveAngle[static_cast<std::size_t>(j)] = -0.1f;
    }
    w->run();
    // Point 48 now drains through its lower face. The sweep has already passed point 47 by then,
    // so the cut inflow means that point has to be worked out again.
    EXPECT_SAME_FLOAT(w->flux(48), -0.500106812f);
    EXPECT_SAME_FLOAT(w->shore(47), 95.0030518f);
    EXPECT_SAME_FLOAT(w->shore(48), 95.0f);
}

TEST_F(HeldCase, SplitsTheExcessBetweenBothFaces) {
    // A face takes its angle from its lower point, so faces 20 and 21 both carry material away
    // from point 20.
    for (int j = 1; j <= 19; ++j) {
        w->climate.waveAngle[static_cast<std::size_t>(j)] = -0.1f;
    }
    w->run();
    // Point 20 would lose 2 * 0.84766 but holds 0.500107. Half of the excess comes off each face,
    // leaving 0.250053 on both.
    EXPECT_SAME_FLOAT(w->flux(20), -0.250053406f);
    EXPECT_SAME_FLOAT(w->flux(21), 0.250053406f);
    // The cut spreads outwards: point 19 receives 0.250053 and can add its own 0.500107, so it
    // passes on 0.750160. Point 18 can then meet the full rate and stays above its limit.
    EXPECT_SAME_FLOAT(w->flux(19), -0.750160217f);
    EXPECT_SAME_FLOAT(w->shore(18), 95.008049f);
    EXPECT_SAME_FLOAT(w->shore(19), 95.0f);
    EXPECT_SAME_FLOAT(w->shore(20), 95.0f);
    EXPECT_SAME_FLOAT(w->flux(22), 0.750160217f);
    EXPECT_SAME_FLOAT(w->shore(22), 95.008049f);
}

// Covers active points only, as points outside the window are not held to their limits. An empty
// window passes without a check.
void expectAtOrAboveLimit(const Records& w) {
    for (int i = w.window.activeFirst; i <= w.window.activeLast; ++i) {
        EXPECT_GE(w.shore(i), w.coastline.limit[static_cast<std::size_t>(i)]) << "point " << i;
    }
}

TEST(SweepEnds, RoundingResidueAtALimitOfZero) {
    auto w = makeRecords();
    // Near 95 a tiny rounding error vanishes in the float spacing, but at a limit of 0 it would
    // survive as a small negative position. Point 48 must land on exactly 0.
    w->uniform(50, 0.01f, 0, 1, 5, -0.1f);
    w->run();
    expectAtOrAboveLimit(*w);
    EXPECT_EQ(w->shore(48), 0.0f);
}

TEST(SweepEnds, ShoreBelowItsLimit) {
    auto w = makeRecords();
    w->uniform(50, 95.01f, 95, 1, 5, -0.1f);
    // A point below its limit next to a point that drains towards it.
    w->coastline.shore[30] = 90;
    // Material now arrives at point 30 from both sides. A face carries at most 4.2667, or 0.085 of
    // movement per step, so six steps of computed transport could not make up the missing 5; the
    // sweep has to lift the point to its limit.
    for (int j = 1; j <= 29; ++j) {
        w->climate.waveAngle[static_cast<std::size_t>(j)] = 0.1f;
    }
    w->climate.endTime = 5;
    w->run();
    expectAtOrAboveLimit(*w);
}

TEST(SweepEnds, HeldPointAtTheSourceLandsOnItsLimit) {
    // A positive term draws the source point down and a negative one raises it, so the limit is
    // tested with the source working both with and against the waves.
    for (float term : {0.3f, -0.3f, 5.0f}) {
        auto w = makeRecords();
        w->uniform(50, 95.01f, 95, 1, 5, 0.1f);
        w->climate.pointTerm = term;
        w->climate.pointTermPos = 200;
        w->window = input::deriveRunWindow(w->climate, "test");
        ASSERT_EQ(w->window.sourceIndex, 20);
        w->climate.endTime = 3;
        w->run();
        expectAtOrAboveLimit(*w);
    }
}

TEST(SweepEnds, RandomCoastlinesAndClimates) {
    // The fixed seed makes a failing trial repeatable with the same standard library. Adding,
    // removing or reordering a draw changes every value after it.
    std::mt19937 random(20261222);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        auto w = makeRecords();
        const int n = 10 + static_cast<int>(random() % 60);
        const float base = (random() % 4 == 0) ? 0.0f : 100.0f * unit(random);
        w->uniform(n, base, base, 1, 5, 0);
        for (int j = 1; j <= n; ++j) {
            auto k = static_cast<std::size_t>(j);
            float excess = unit(random) < 0.3f ? 0.0f : 0.05f * unit(random);
            if (unit(random) < 0.05f) {
                excess = -0.02f * unit(random);  // below its limit
            }
            w->coastline.limit[k] = base + 0.01f * unit(random);
            w->coastline.shore[k] = w->coastline.limit[k] + excess;
            w->climate.waveHeight[k] = 0.2f + 1.5f * unit(random);
            w->climate.activeDepth[k] = 1.0f + 8.0f * unit(random);
            w->climate.waveAngle[k] = 0.4f * (unit(random) - 0.5f);
        }
        w->climate.firstRow = 1 + static_cast<std::int32_t>(random() % 6);
        // Makes the last row fall on point n whatever the first row is.
        w->climate.rowCount = n - w->climate.firstRow + 1;
        w->climate.dx = 5.0f + 20.0f * unit(random);
        w->climate.dt = 0.1f + unit(random);
        w->climate.pointTerm = unit(random) < 0.5f ? 0.0f : 2.0f * (unit(random) - 0.3f);
        // Can place the source well past the end of a short coastline, as n may be as low as 10
        // while the multiple of dx goes up to 49.
        w->climate.pointTermPos = w->climate.dx * static_cast<float>(random() % 50);
        w->climate.endTime = static_cast<float>(random() % 5);
        w->window = input::deriveRunWindow(w->climate, "test");
        // Every step must end with the active points at or above their limits.
        prepareRun(*w);
        // Stepping by hand, and not through the time loop, allows a check after each step, so a
        // dip below a limit that a later step repairs is still caught.
        const std::int64_t steps = stepCount(w->climate.dt, w->climate.endTime).value();
        for (std::int64_t step = 0; step < steps; ++step) {
            runStep(*w);
            expectAtOrAboveLimit(*w);
        }
    }
}

TEST(FloatingPointFailures, EndTheRun) {
    // The values must survive averaging with a neighbour of height 1: -3 gives a mean of -1, which
    // has no real power of 3.5, and 1e12 gives about 5e11, whose power is beyond the float range.
    struct Case {
        const char* what;
        void (*setup)(Records&);
        int number;
    } cases[] = {
        {"zero active depth", [](Records& w) { w.climate.activeDepth[20] = 0; }, 6103},
        {"negative mean height", [](Records& w) { w.climate.waveHeight[20] = -3; }, 6201},
        {"rate too large", [](Records& w) { w.climate.waveHeight[20] = 1e12f; }, 6104},
        {"sine argument of 2^63", [](Records& w) { w.climate.waveAngle[20] = 1e19f; }, 6205},
        {"sine before power",
         [](Records& w) {
             // Both faults meet on face 21, which takes its angle from point 20 and its mean
             // height from points 20 and 21. The sine is evaluated first, so its number is
             // reported.
             w.climate.waveAngle[20] = 1e19f;
             w.climate.waveHeight[21] = -3;
         },
         6205},
        {"candidate too large", [](Records& w) { w.climate.activeDepth[4] = 1e-40f; }, 6104},
        // Of two failures the first in the order of the step is reported: the rates before the
        // sweep, and along each of them the lower point first.
        {"an earlier sine before a later power",
         [](Records& w) {
             // Height 31 is first used on face 31, well after angle 20 has failed on face 21.
             w.climate.waveHeight[31] = -3;
             w.climate.waveAngle[20] = 1e19f;
         },
         6205},
        {"an earlier power before a later sine",
         [](Records& w) {
             w.climate.waveHeight[21] = -3;
             w.climate.waveAngle[30] = 1e19f;
         },
         6201},
        {"a rate before an earlier depth",
         [](Records& w) {
             // Depth is not used until the sweep, so the rate on face 30 fails first although
             // point 10 is lower.
             w.climate.activeDepth[10] = 0;
             w.climate.waveHeight[30] = 1e12f;
         },
         6104},
        {"an earlier depth before a later candidate",
         [](Records& w) {
             w.climate.activeDepth[10] = 0;
             w.climate.activeDepth[30] = 1e-40f;
         },
         6103},
    };
    for (const Case& c : cases) {
        auto w = makeRecords();
        // Fresh records for each case keep one fault from leaking into the next.
        w->uniform(50, 100, 95, 1, 5, 0.1f);
        c.setup(*w);
        EXPECT_EQ(testing::failureOf([&] { w->run(); }).number, c.number) << c.what;
    }
}

}  // namespace
}  // namespace lido::model
