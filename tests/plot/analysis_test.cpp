// What lido-plot reads out of an evolution, on evolutions built in memory: elapsed times and
// how they are shown, the points the model moves, the limit and the points held on it, the
// odd-even mode, the sand budget against numbers worked out by hand, and the transects.
#include "plot/analysis.h"
#include "plot/budget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lido::plot {
namespace {

// A straight coast of `points` points `dx` apart (shore 100, limit 60) with one run per
// (year, file) pair whose shoreline is the initial one.
Evolution straightCoast(std::size_t points, float dx,
                        const std::vector<std::pair<int, int>>& runs) {
    Evolution e;
    e.base = "prova";
    for (std::size_t j = 0; j < points; ++j) {
        e.coast.shore.push_back(100);
        e.coast.limit.push_back(60);
        e.distance.push_back(static_cast<Hundredths>(std::lround(static_cast<double>(dx) * 100)) *
                             static_cast<Hundredths>(j));
    }
    int files = 0;
    for (auto [year, file] : runs) {
        DrawnRun run;
        run.year = year;
        run.file = file;
        run.vertices.shore.assign(points, 10000);
        run.vertices.distance = e.distance;
        e.runs.push_back(run);
        files = std::max(files, file);
    }
    e.filesPerYear = files;
    return e;
}

WaveFile waveFile(int file, std::int32_t first, std::int32_t last, float depth, double duration) {
    WaveFile wave;
    wave.file = file;
    wave.dx = 10;
    wave.activeFirst = first;
    wave.activeLast = last;
    wave.sourceIndex = -5;
    wave.duration = duration;
    for (std::int32_t j = first; j <= last; ++j) {
        wave.depth.push_back(depth);
    }
    return wave;
}

TEST(ElapsedTime, SummedOverTheSessionsRunsInOrder) {
    // Two files of 10 and 3.5 time units, over two years; year 2, file 1 has no script.
    Evolution e = straightCoast(50, 10, {{1, 1}, {1, 2}, {2, 2}});
    e.waveFiles = {waveFile(1, 4, 48, 5, 10), waveFile(2, 4, 48, 5, 3.5)};
    assignElapsedTimes(e);
    ASSERT_TRUE(e.runs[0].elapsed && e.runs[1].elapsed && e.runs[2].elapsed);
    EXPECT_EQ(*e.runs[0].elapsed, 10);
    EXPECT_EQ(*e.runs[1].elapsed, 13.5);
    EXPECT_EQ(*e.runs[2].elapsed, 27);  // the run without a script still took its time

    // Every run has its time or none has.
    Evolution partial = straightCoast(50, 10, {{1, 1}, {1, 2}, {2, 1}});
    partial.waveFiles = {waveFile(1, 4, 48, 5, 10)};
    assignElapsedTimes(partial);
    for (const auto& run : partial.runs) {
        EXPECT_FALSE(run.elapsed.has_value());
    }
}

TEST(ElapsedTime, ShownInAReadableUnit) {
    struct Case {
        const char* unit;
        double largest, value;
        const char* text;
    };
    const Case cases[] = {
        {"h", 26280, 15330, "1.75 years"},  // the example: 7 seasons of 2190 h
        {"h", 26280, 8760, "1 year"},
        {"h", 26280, 2190, "0.25 years"},
        {"h", 2190, 2190, "91.2 days"},
        {"h", 20, 6, "6 hours"},
        {"ORE", 20, 1, "1 hour"},
        {"s", 18000, 1800, "0.5 hours"},
        {"min", 30, 30, "30 minutes"},
        {"d", 400, 365, "1 year"},
        {"giorni", 10, 2.5, "2.5 days"},
        {"yr", 2, 0.5, "0.5 years"},  // years are the largest unit shown
        {"yr", 0.5, 0.5, "182 days"},
        {"s", 0.5, 0.25, "0.25 seconds"},
        {"tide", 500, 12, "12 tide"},  // an unknown unit is shown as it is
        {"", 5, 5, "5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTime(c.value, chooseTimeScale(c.unit, c.largest)), c.text)
            << c.unit << " " << c.value;
    }
}

TEST(ElapsedTime, TableValuesKeepSevenDigitsWithoutExponent) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2190, "2190"},           {13.5, "13.5"}, {0.25, "0.25"},
        {219050000, "219050000"}, {0, "0"},       {static_cast<double>(0.1f) * 10, "1"},
        {1234.56789, "1234.568"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatTimeValue(c.value), c.text) << c.value;
    }
}

TEST(MovingPoints, FromTheFilesRowsWithinFourToFortyEight) {
    struct Case {
        const char* what;
        std::size_t points;
        std::vector<WaveFile> files;
        std::vector<std::pair<std::size_t, std::size_t>> frozen;  // 0-based reaches
    };
    const Case cases[] = {
        {"no wave files: points 4 to 48", 60, {}, {{0, 2}, {48, 59}}},
        {"a file of rows 10 to 40", 60, {waveFile(1, 10, 40, 5, 1)}, {{0, 8}, {40, 59}}},
        {"two files' stretches together",
         60,
         {waveFile(1, 10, 20, 5, 1), waveFile(2, 30, 48, 5, 1)},
         {{0, 8}, {20, 28}, {48, 59}}},
        {"a coast shorter than the stretch", 30, {}, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, int>> runs;
        for (std::size_t f = 1; f <= std::max<std::size_t>(c.files.size(), 1); ++f) {
            runs.emplace_back(1, static_cast<int>(f));
        }
        Evolution e = straightCoast(c.points, 10, runs);
        e.waveFiles = c.files;
        std::vector<std::pair<std::size_t, std::size_t>> frozen;
        for (const Stretch& reach : reachesOf(neverMoves(e))) {
            frozen.emplace_back(reach.first, reach.last);
        }
        EXPECT_EQ(frozen, c.frozen);
    }
}

TEST(Limit, HeldPointsAndTheLimitCloseToTheShore) {
    Evolution e = straightCoast(20, 10, {{1, 1}});
    // A wall behind points 6 to 8 (indices 5 to 7), 3 behind the shore; the single-precision
    // value nearest 97.03 lies below it, so a script shows it as 97.02.
    for (std::size_t j = 5; j <= 7; ++j) {
        e.coast.limit[j] = 97.03f;
    }
    auto& run = e.runs[0];
    run.vertices.shore[5] = 9702;  // on its limit, as the script shows it
    run.vertices.shore[6] = 9703;  // one hundredth above
    run.vertices.shore[2] = 6000;  // on its limit, but outside the moving points
    std::vector<Hundredths> shown = limitAsScripts(e);
    EXPECT_EQ(shown[5], 9702);
    EXPECT_EQ(heldPoints(e, run, shown), (std::vector<std::size_t>{5}));

    std::vector<Stretch> near = reachesOf(nearLimit(e, 5));
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0].first, 2u);  // the run brought point 3 onto its limit
    EXPECT_EQ(near[0].last, 2u);
    EXPECT_EQ(near[1].first, 5u);
    EXPECT_EQ(near[1].last, 7u);
    EXPECT_EQ(reachesOf(nearLimit(e, 1)).size(), 2u);  // 0.01 below and 0 behind: still close
    EXPECT_EQ(reachesOf(nearLimit(straightCoast(20, 10, {{1, 1}}), 5)).size(), 0u);
}

TEST(OddEven, MeasuredOverTheMovingPointsAndSplitAtAsterisks) {
    Evolution e = straightCoast(60, 10, {{1, 1}});
    auto& run = e.runs[0];
    // A zig-zag of amplitude 0.3 on points 21 to 31.
    for (std::size_t j = 20; j <= 30; ++j) {
        run.vertices.shore[j] = j % 2 == 0 ? 10030 : 9970;
    }
    model::OddEven mode = runOddEven(e, run);
    EXPECT_NEAR(mode.amplitude, 0.3, 1e-9);
    EXPECT_GE(mode.centre, 20u);
    EXPECT_LE(mode.centre, 30u);

    // Outside the moving points a zig-zag is not the model's.
    Evolution outside = straightCoast(60, 10, {{1, 1}});
    for (std::size_t j = 50; j <= 59; ++j) {
        outside.runs[0].vertices.shore[j] = j % 2 == 0 ? 10030 : 9970;
    }
    EXPECT_EQ(runOddEven(outside, outside.runs[0]).amplitude, 0);

    // A point shown as asterisks in the middle leaves two stretches too short to measure.
    run.vertices.shore[25] = kUnknown;
    for (std::size_t j = 20; j <= 30; ++j) {
        if (j < 23 || j > 27) {
            run.vertices.shore[j] = 10000;
        }
    }
    EXPECT_EQ(runOddEven(e, run).amplitude, 0);
}

TEST(SandBudget, AgainstAHandWorkedRun) {
    // Eight points 10 apart; the file's rows 1 to 6 make the stretch points 4 to 6, of depths
    // 2, 4 and 5; a point term of 0.5 at point 5 over a run of 4 time units.
    Evolution e = straightCoast(8, 10, {{1, 1}, {1, 2}});
    WaveFile wave = waveFile(1, 4, 6, 0, 4);
    wave.depth = {2, 4, 5};
    wave.pointTerm = 0.5f;
    wave.sourceIndex = 5;
    e.waveFiles = {wave, wave};
    e.coast.limit[5] = 99.5f;  // point 6's limit, which it reaches
    // First run: +0.10, -0.05, -0.50 at points 4, 5, 6 (from 100.00, as the scripts show it).
    e.runs[0].vertices.shore[3] = 10010;
    e.runs[0].vertices.shore[4] = 9995;
    e.runs[0].vertices.shore[5] = 9950;
    e.runs[0].vertices.shore[7] = 10500;  // outside the stretch: not counted
    // Second run: no change.
    e.runs[1].vertices.shore = e.runs[0].vertices.shore;

    std::vector<RunBudget> budgets = sandBudget(e);
    ASSERT_EQ(budgets.size(), 2u);
    const RunBudget& first = budgets[0];
    ASSERT_TRUE(first.known);
    EXPECT_EQ(first.stretch.first, 3u);
    EXPECT_EQ(first.stretch.last, 5u);
    // 2 * 0.10 * 10 + 4 * (-0.05) * 10 + 5 * (-0.50) * 10 = 2 - 2 - 25.
    EXPECT_NEAR(first.volumeChange, -25.0, 1e-12);
    EXPECT_NEAR(first.pointTerms, -2.0, 1e-12);  // -0.5 * 4: the point term removes sand
    EXPECT_NEAR(first.difference, -23.0, 1e-12);
    EXPECT_NEAR(first.bound, (2 + 4 + 5) * 10 * 0.01, 1e-12);
    // From the exact initial shoreline (100, its own script) to truncated ends: each end lies
    // 0.005 above its script on average, (20 + 40 + 50) * 0.005; the spread of three uniform
    // truncations of weights 20, 40 and 50, sqrt(4500 * 0.01^2 / 12), times 5.387 for one run
    // in a million.
    EXPECT_NEAR(first.truncationShift, 0.55, 1e-12);
    EXPECT_NEAR(first.imbalance, -22.45, 1e-12);
    EXPECT_NEAR(first.imbalanceBound, 5.3868 * 0.193649, 1e-4);
    EXPECT_FALSE(first.closes());
    EXPECT_EQ(first.held, 1u);  // point 6 ends on its limit
    EXPECT_FALSE(first.pointTermHeld);
    EXPECT_EQ(first.note(), "points held on their limit");

    const RunBudget& second = budgets[1];
    ASSERT_TRUE(second.known);
    EXPECT_EQ(second.volumeChange, 0);
    EXPECT_NEAR(second.difference, 2.0, 1e-12);
    // Both ends truncated: no shift, twice the spread.
    EXPECT_EQ(second.truncationShift, 0);
    EXPECT_NEAR(second.imbalance, 2.0, 1e-12);
    EXPECT_NEAR(second.imbalanceBound, 5.3868 * 0.193649 * std::sqrt(2.0), 1e-4);

    // A start that is not on its hundredths shifts by its own offset; a point whose script did
    // not change is taken as not moved.
    Evolution offset = e;
    offset.coast.shore[3] = 100.004f;          // shown as 100.00, 0.004 (in single) above it
    offset.runs[0].vertices.shore[4] = 10000;  // point 5 as it started
    const double pointFourOffset = static_cast<double>(100.004f) - 100.0;
    EXPECT_NEAR(sandBudget(offset)[0].truncationShift, 20 * (0.005 - pointFourOffset) + 50 * 0.005,
                1e-12);

    // The point term's point outside the stretch adds nothing; held there, it is said.
    e.waveFiles[0].sourceIndex = 7;
    EXPECT_EQ(sandBudget(e)[0].pointTerms, 0);
    e.waveFiles[0].sourceIndex = 6;
    EXPECT_TRUE(sandBudget(e)[0].pointTermHeld);
    EXPECT_EQ(sandBudget(e)[0].note(), "the point term's point is held on its limit");

    // A stretch past the coast's last point, and a run whose run before has no script.
    e.waveFiles[0].activeLast = 9;
    e.waveFiles[0].depth = {2, 4, 5, 5, 5, 5};
    EXPECT_TRUE(sandBudget(e)[0].beyondCoast);
    Evolution gap = e;
    gap.runs.erase(gap.runs.begin());
    gap.waveFiles[0].activeLast = 6;
    EXPECT_FALSE(sandBudget(gap)[0].known);
}

TEST(SandBudget, AFaceCentredSessionHasTheDescriptionsNotTheFiles) {
    // The scheme moves points 2 to 7 whatever the file's rows (4 to 6) say: the points the
    // model moves follow it, and the files' budget, which reads the rows' depths, does not
    // apply (nor reads a depth the file does not have).
    Evolution e = straightCoast(8, 10, {{1, 1}});
    WaveFile wave = waveFile(1, 4, 6, 0, 4);
    wave.depth = {2, 4, 5};
    e.waveFiles = {wave};
    e.runs[0].vertices.shore[1] = 10100;
    e.scheme.emplace();
    e.scheme->scheme.kind = model::SchemeKind::FaceCentred;
    e.scheme->scheme.faceCentred.first = 2;
    e.scheme->scheme.faceCentred.last = 7;
    const Stretch moving = movingStretch(e, e.runs[0]);
    EXPECT_EQ(moving.first, 1u);
    EXPECT_EQ(moving.last, 6u);
    std::vector<std::pair<std::size_t, std::size_t>> frozen;
    for (const Stretch& reach : reachesOf(neverMoves(e))) {
        frozen.emplace_back(reach.first, reach.last);
    }
    EXPECT_EQ(frozen, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {7, 7}}));
    EXPECT_FALSE(sandBudget(e)[0].known);
    // Without the scheme, a stretch beyond the file's rows is unknown too, never read.
    e.scheme.reset();
    e.waveFiles[0].activeFirst = 2;
    EXPECT_FALSE(sandBudget(e)[0].known);
}

TEST(Transects, NearestPointWithinHalfASpacing) {
    Evolution e = straightCoast(11, 25, {{1, 1}});  // 0 to 250
    struct Case {
        double distance;
        std::optional<std::size_t> point;
    };
    const Case cases[] = {{0, 0},     {12, 0},
                          {13, 1},    {250, 10},
                          {262, 10},  {263, std::nullopt},
                          {-12.5, 0}, {-13, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(nearestPoint(e, c.distance), c.point) << c.distance;
    }
}

TEST(Transects, ChosenWhereTheShoreChangedMostAndAtPointTerms) {
    Evolution e = straightCoast(60, 10, {{1, 1}, {1, 2}});
    e.runs[1].vertices.shore[10] = 9800;   // the largest retreat after the last run
    e.runs[1].vertices.shore[30] = 10150;  // the largest advance
    e.runs[1].vertices.shore[55] = 20000;  // outside points 4 to 48: not the model's change
    e.runs[0].vertices.shore[40] = 5000;   // an earlier run's change does not count
    std::vector<Transect> chosen = chooseTransects(e);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].point, 10u);
    EXPECT_EQ(chosen[0].why, "largest retreat");
    EXPECT_EQ(chosen[1].point, 30u);
    EXPECT_EQ(chosen[1].why, "largest advance");

    WaveFile source = waveFile(1, 4, 48, 5, 1);
    source.pointTerm = 2;
    source.sourceIndex = 21;
    e.waveFiles = {source, waveFile(2, 4, 48, 5, 1)};
    chosen = chooseTransects(e);
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[2].point, 20u);
    EXPECT_EQ(chosen[2].why, "point term");

    std::vector<Transect> still = chooseTransects(straightCoast(60, 10, {{1, 1}}));
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0].why, "middle");
    EXPECT_EQ(still[0].point, 25u);  // the middle of points 4 to 48
}

}  // namespace
}  // namespace lido::plot
