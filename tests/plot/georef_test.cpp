// Map coordinates: the transform against hand-computed cases, the option values, the shortest
// round-trip numbers, and the GIS layers' lines built from an evolution.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

#include "plot/facts.h"
#include "plot/georef.h"
#include "plot/gis.h"
#include "plot/numbers.h"

namespace lido::plot {
namespace {

// sin and cos of 57.5°, from a table: 237.5° is 180° + 57.5°.
constexpr double kSin575 = 0.8433914458128857;
constexpr double kCos575 = 0.5372996083468239;

// The azimuth runs clockwise from north, with x to the east and y to the north. The distance goes
// along (sin, cos) and the shore, on the right side, along (cos, -sin). At 90 degrees these are
// (1, 0) and (0, -1), so distance 100 and shore 20 give (100, -20); the left side turns the sign
// of the shore.
TEST(MapTransform, HandComputedCases) {
    struct Case {
        const char* what;
        Georeference georeference;
        double distance, shore;
        double x, y;
        bool exact;  // axis-aligned: every coordinate is exact
    };
    const Case cases[] = {
        {"the issue's example", {{0, 0}, 90, ShoreSide::Right}, 100, 20, 100, -20, true},
        {"scripts' coordinates", {{0, 0}, 0, ShoreSide::Right}, 250, 123.45, 123.45, 250, true},
        {"north, left", {{0, 0}, 0, ShoreSide::Left}, 250, 123.45, -123.45, 250, true},
        {"east, left", {{10, 20}, 90, ShoreSide::Left}, 100, 20, 110, 40, true},
        {"south", {{0, 0}, 180, ShoreSide::Right}, 100, 20, -20, -100, true},
        {"west", {{0, 0}, 270, ShoreSide::Right}, 100, 20, -100, 20, true},
        {"minus 90 is west", {{0, 0}, -90, ShoreSide::Right}, 100, 20, -100, 20, true},
        {"450 is east", {{0, 0}, 450, ShoreSide::Right}, 100, 20, 100, -20, true},
        {"UTM origin, east",
         {{500000, 4500000}, 90, ShoreSide::Right},
         1500,
         80.25,
         501500,
         4499919.75,
         true},
        {"237.5, right",
         {{1000, 2000}, 237.5, ShoreSide::Right},
         100,
         20,
         1000 - 100 * kSin575 - 20 * kCos575,
         2000 - 100 * kCos575 + 20 * kSin575,
         false},
        {"237.5, left",
         {{1000, 2000}, 237.5, ShoreSide::Left},
         100,
         20,
         1000 - 100 * kSin575 + 20 * kCos575,
         2000 - 100 * kCos575 - 20 * kSin575,
         false},
        {"30", {{0, 0}, 30, ShoreSide::Right}, 100, 0, 50, 100 * std::sqrt(3.0) / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapPoint point = MapTransform(c.georeference)(c.distance, c.shore);
        // Equality holds only if the sine and cosine on the axes are exactly 0, 1 or -1. The
        // library cosine of a rounded right angle is about 6e-17, enough to move the last digits
        // of a coordinate of 20.
        if (c.exact) {
            EXPECT_EQ(point.x, c.x);
            EXPECT_EQ(point.y, c.y);
        } else {
            EXPECT_NEAR(point.x, c.x, 1e-9);
            EXPECT_NEAR(point.y, c.y, 1e-9);
        }
    }
}

// For any azimuth the two vectors must have length 1 and be at right angles, and the side must
// decide only which way the second one points.
TEST(MapTransform, UnitVectorsAndExaggeration) {
    for (double azimuth : {0.0, 17.0, 90.0, 237.5, 359.9, -45.0}) {
        for (ShoreSide side : {ShoreSide::Left, ShoreSide::Right}) {
            MapTransform transform({{0, 0}, azimuth, side});
            MapPoint a = transform.alongshore();
            MapPoint n = transform.crossShore();
            EXPECT_NEAR(std::hypot(a.x, a.y), 1, 1e-15);
            EXPECT_NEAR(a.x * n.x + a.y * n.y, 0, 1e-15) << azimuth;
            // Looking along a, the right side is where a × n points down (clockwise).
            double cross = a.x * n.y - a.y * n.x;
            // At azimuth 0, a is (0, 1) and the right side is (1, 0), so the cross product is 0 *
            // 0 - 1 * 1 = -1, negative as expected.
            EXPECT_EQ(cross < 0, side == ShoreSide::Right) << azimuth;
        }
    }
    // The factor stretches the shore position about the baseline, not the distance.
    MapTransform stretched({{1000, 2000}, 90, ShoreSide::Right}, 10);
    // Shore 20 becomes 200 with the factor 10, so y is 2000 - 200 = 1800, while the distance of
    // 100 is added to x as it is.
    EXPECT_EQ(stretched(100, 20), (MapPoint{1100, 1800}));
    EXPECT_EQ(stretched(100, 0), (MapPoint{1100, 2000}));
}

// Angles beyond a full turn and negative ones are included: 810 is 720 + 90, and -450 is the same
// direction as 270.
TEST(SinCosDegrees, ExactOnTheAxes) {
    struct Case {
        double degrees, sine, cosine;
    };
    const Case cases[] = {{0, 0, 1},      {90, 1, 0},   {180, 0, -1},  {270, -1, 0},
                          {360, 0, 1},    {-90, -1, 0}, {-180, 0, -1}, {720 + 90, 1, 0},
                          {360000, 0, 1}, {-450, -1, 0}};
    for (const Case& c : cases) {
        // No sine or cosine is 2, so an output that the function failed to set cannot pass.
        double s = 2, co = 2;
        sinCosDegrees(c.degrees, s, co);
        EXPECT_EQ(s, c.sine) << c.degrees;
        EXPECT_EQ(co, c.cosine) << c.degrees;
        // -0 compares equal to 0, so the comparisons above cannot see it and the sign bit is
        // looked at as well.
        EXPECT_FALSE(std::signbit(s) && s == 0) << c.degrees << ": -0";
        EXPECT_FALSE(std::signbit(co) && co == 0) << c.degrees << ": -0";
    }
    double s = 0, c = 0;
    sinCosDegrees(237.5, s, c);
    // 237.5 degrees lies in the third quarter of the circle, where both values are negative.
    EXPECT_NEAR(s, -kSin575, 1e-15);
    EXPECT_NEAR(c, -kCos575, 1e-15);
}

// The parsers return whether the text was accepted and put the value in their second argument.
// After a refusal only the return value is checked, so nothing here says what the argument then
// holds.
TEST(MapOptionValues, ParsedOrRefused) {
    MapPoint point;
    ASSERT_TRUE(parseMapPoint("512000.5,4580000", point));
    EXPECT_EQ(point, (MapPoint{512000.5, 4580000}));
    // Blanks around each number, a leading plus and an exponent are all accepted.
    ASSERT_TRUE(parseMapPoint(" -100 , +2e3 ", point));
    EXPECT_EQ(point, (MapPoint{-100, 2000}));
    // Besides missing, surplus or badly separated numbers, nan and inf are refused, since a map
    // position must be finite, and so is a double sign.
    for (const char* bad :
         {"", "1", "1,", ",2", "1;2", "1,2,3", "a,b", "nan,0", "1,inf", "+-1,2"}) {
        EXPECT_FALSE(parseMapPoint(bad, point)) << bad;
    }
    double degrees = 0;
    EXPECT_TRUE(parseDegrees("237.5", degrees));
    EXPECT_EQ(degrees, 237.5);
    EXPECT_TRUE(parseDegrees("-90", degrees));
    EXPECT_EQ(degrees, -90);
    // 1e999 is well formed but beyond the range of a double, and is refused instead of becoming
    // infinity.
    for (const char* bad : {"", "90deg", "1e999", "north"}) {
        EXPECT_FALSE(parseDegrees(bad, degrees)) << bad;
    }
    ShoreSide side = ShoreSide::Right;
    EXPECT_TRUE(parseShoreSide("left", side));
    EXPECT_EQ(side, ShoreSide::Left);
    EXPECT_TRUE(parseShoreSide("right", side));
    EXPECT_EQ(side, ShoreSide::Right);
    // The words are matched with their case, so "Left" is not "left".
    EXPECT_FALSE(parseShoreSide("Left", side));
    EXPECT_FALSE(parseShoreSide("seaward", side));
}

TEST(FormatRoundTrip, ShortestFixedTextThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{100, "100"},
                          {-19.5, "-19.5"},
                          {-0.0, "0"},
                          {1e-7, "0.0000001"},
                          {4499919.75, "4499919.75"},
                          {0.1 + 0.2, "0.30000000000000004"},
                          {1e21, "1000000000000000000000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(formatRoundTrip(c.value), c.text);
    }
    // The fixed seed starts every run with the same sequence, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> coordinates(-1e7, 1e7);
    for (int i = 0; i < 10000; ++i) {
        double value = coordinates(random);
        std::string text = formatRoundTrip(value);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        // Compared without a tolerance, as a single wrong last bit already breaks the round trip.
        // The assertion stops at the first failure instead of reporting up to 10000.
        ASSERT_EQ(back, value) << text;
        ASSERT_EQ(text.find('e'), std::string::npos) << text;
    }
}

// A straight coast of `points` points 10 apart, shore 100 + j, limit 50.
Evolution straightCoast(std::size_t points, std::size_t runs) {
    Evolution e;
    e.base = "prova";
    for (std::size_t j = 0; j < points; ++j) {
        e.coast.shore.push_back(100.0f + static_cast<float>(j));
        e.coast.limit.push_back(50.0f);
        // Distances are in hundredths: 1000 is the spacing of 10.
        e.distance.push_back(static_cast<Hundredths>(j) * 1000);
    }
    for (std::size_t r = 0; r < runs; ++r) {
        DrawnRun run;
        // Two files to a year: runs 0, 1 and 2 are year 1 file 1, year 1 file 2 and year 2 file 1.
        run.year = static_cast<int>(r / 2 + 1);
        run.file = static_cast<int>(r % 2 + 1);
        for (std::size_t j = 0; j < points; ++j) {
            // In hundredths again: point j of run r is at 100 + j + r / 2. Each run thus lies 0.5
            // beyond the one before, and the first lies on the initial shore.
            run.vertices.shore.push_back(10000 + static_cast<Hundredths>(j * 100 + r * 50));
            run.vertices.distance.push_back(e.distance[j]);
        }
        e.runs.push_back(std::move(run));
    }
    return e;
}

TEST(MapLayers, LinesSplitAtUnknownsAndLonePointsLeftOut) {
    Evolution e = straightCoast(8, 2);
    // Run 2: points 0-1 known, 2 unknown, 3 alone, 4 unknown, 5-7 known.
    e.runs[1].vertices.shore[2] = kUnknown;
    e.runs[1].vertices.shore[4] = kUnknown;
    EvolutionFacts facts;
    // One entry for each run, in the order of e.runs: the elapsed time and the odd-even flag.
    facts.runs = {{30.0, false}, {60.0, true}};
    facts.timeUnit = "days";
    GisLayers layers = mapLayers(e, facts, MapTransform({{0, 0}, 90, ShoreSide::Right}));
    ASSERT_EQ(layers.runs.size(), 2u);
    EXPECT_EQ(layers.runs[0].line.size(), 1u);
    EXPECT_EQ(layers.runs[0].line[0].size(), 8u);
    const RunFeature& second = layers.runs[1];
    // Features number the runs from 1, while the vectors are indexed from 0.
    EXPECT_EQ(second.run, 2u);
    // Built from the run's year, 1, and its file, 2, each padded to three digits.
    EXPECT_EQ(second.name, "Y001_F002");
    EXPECT_EQ(second.facts.elapsed, 60.0);
    EXPECT_EQ(second.facts.oddEven, true);
    // Points 0-1 and 5-7 make the two parts. Point 3 has unknown neighbours on both sides, and a
    // line needs two points.
    ASSERT_EQ(second.line.size(), 2u);
    EXPECT_EQ(second.line[0].size(), 2u);
    EXPECT_EQ(second.line[1].size(), 3u);
    // Point 5 of run 2: distance 50, shore 100 + 5 + 0.5; azimuth 90 puts it at (50, -105.5).
    EXPECT_EQ(second.line[1][0], (MapPoint{50, -105.5}));
    EXPECT_EQ(layers.initial.size(), 1u);
    // The last limit point is at distance 70 and shore 50, and azimuth 90 with the right side
    // turns the shore into a negative y.
    EXPECT_EQ(layers.limit[0].back(), (MapPoint{70, -50}));
    EXPECT_TRUE(layers.transects.empty());
}

TEST(MapLayers, TransectPointsPerRunWithTheirChange) {
    Evolution e = straightCoast(5, 3);
    EvolutionFacts facts;
    // The third run has neither a time nor a flag, to show that a point is still made for it.
    facts.runs = {{10.0, {}}, {20.0, {}}, {}};
    TransectSeries transect;
    transect.distance = 20;
    transect.initial = 102;
    // One position for each run, in the order of the runs.
    transect.shore = {102.5, std::nullopt, 103.5};
    facts.transects = {transect};
    // With azimuth 0 and the left side, x is 1000 minus the shore and y is the distance.
    GisLayers layers = mapLayers(e, facts, MapTransform({{1000, 0}, 0, ShoreSide::Left}));
    ASSERT_EQ(layers.transects.size(), 2u);  // the unknown position of run 2 has no point
    const TransectFeature& last = layers.transects[1];
    EXPECT_EQ(last.run, 3u);
    EXPECT_EQ(last.transect, 20);
    EXPECT_EQ(last.shore, 103.5);
    // The change is counted from the transect's initial position, 103.5 - 102, and not from the
    // run before.
    EXPECT_EQ(last.change, 1.5);
    EXPECT_EQ(last.elapsed, std::nullopt);
    EXPECT_EQ(last.point, (MapPoint{1000 - 103.5, 20}));
    EXPECT_EQ(layers.transects[0].elapsed, 10.0);
}

// The facts the layers and the page carry are the figures': the model time on their scale, the
// odd-even flag by their measure and threshold, the transects at their points.
TEST(EvolutionFacts, AsTheFiguresGiveThem) {
    // Sixty points leave enough room away from the ends for a zig-zag that the odd-even measure
    // can pick up.
    Evolution e = straightCoast(60, 3);
    e.runs[0].elapsed = 24;  // hours, the files' unit: on a scale of days, 1 day
    e.runs[1].elapsed = 48;
    // Run 2 zig-zags by 0.2 in the middle of the points the model moves (4 to 48): the odd-even
    // mode, which a threshold of 0.1 flags and one of 0.3 does not.
    for (std::size_t j = 20; j < 30; ++j) {
        // 20 hundredths are 0.2: even points go up and odd ones down, on points 20 to 29 only.
        e.runs[1].vertices.shore[j] += j % 2 == 0 ? 20 : -20;
    }
    e.runs[2].vertices.shore[7] = kUnknown;
    // The number is the index of a point, not a distance: index 7 lies at 70 and index 30 at 300.
    std::vector<Transect> transects = {{7, "chosen"}, {30, "largest retreat"}};
    EvolutionFacts facts = evolutionFacts(e, transects, "h", model::kOddEvenThreshold);
    EXPECT_EQ(facts.timeUnit, "days");
    EXPECT_EQ(facts.timeUnitSingular, "day");
    ASSERT_EQ(facts.runs.size(), 3u);
    EXPECT_EQ(facts.runs[0].elapsed, 1.0);
    EXPECT_EQ(facts.runs[1].elapsed, 2.0);
    EXPECT_EQ(facts.runs[2].elapsed, std::nullopt);
    EXPECT_EQ(facts.runs[0].oddEven, false);
    EXPECT_EQ(facts.runs[1].oddEven, true);
    // An unknown point breaks the row of positions in the third run but must not be taken for a
    // zig-zag.
    EXPECT_EQ(facts.runs[2].oddEven, false);
    // The same run under a higher threshold, which shows that the flag depends on the argument and
    // not on a fixed limit.
    EXPECT_EQ(evolutionFacts(e, transects, "h", 0.3).runs[1].oddEven, false);

    ASSERT_EQ(facts.transects.size(), 2u);
    const TransectSeries& first = facts.transects[0];
    EXPECT_EQ(first.distance, 70);
    // Taken from the initial coast, 100 + 7, and not from the first run, which has the same value
    // here.
    EXPECT_EQ(first.initial, 107.0);
    // Point 7 of run r: 100 + 7 + r / 2, and unknown in the third run.
    EXPECT_EQ(first.shore, (std::vector<std::optional<double>>{107, 107.5, std::nullopt}));
    EXPECT_EQ(facts.transects[1].distance, 300);
    // Without wave-climate files there is no time and no scale.
    e.runs[0].elapsed.reset();
    // The third run never had a time, so after this no run has one.
    e.runs[1].elapsed.reset();
    EXPECT_EQ(evolutionFacts(e, {}, "h", 0.1).runs[0].elapsed, std::nullopt);
    EXPECT_TRUE(evolutionFacts(e, {}, "h", 0.1).transects.empty());
}

}  // namespace
}  // namespace lido::plot
