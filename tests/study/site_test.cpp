// The grid builder and the transect mapping, on oblique transects, both ways.
#include <gtest/gtest.h>

#include <cmath>

#include "study/error.h"
#include "study/site.h"
#include "study/waves.h"

namespace {

using namespace lido::study;

// Transects across a coast running at `azimuth` (degrees), each turned by its own skew.
std::vector<Transect> obliqueTransects(double azimuth, bool seaOnRight) {
    std::vector<Transect> transects;
    const double a = azimuth * kPi / 180;
    const double skews[] = {-20, 8, 25, -5, 14, -28};
    for (int k = 0; k < 6; ++k) {
        const double s = 150.0 * k + 10 * std::sin(k);
        const double normal = a + (seaOnRight ? 1 : -1) * kPi / 2 + skews[k] * kPi / 180;
        Transect t;
        t.id = "T" + std::to_string(k);
        t.land = {700000 + s * std::sin(a) + 3 * k, 4500000 + s * std::cos(a) - 2 * k};
        t.sea = {t.land.x + 400 * std::sin(normal), t.land.y + 400 * std::cos(normal)};
        t.line = static_cast<std::size_t>(k) + 2;
        transects.push_back(t);
    }
    return transects;
}

TEST(Grid, BuiltAlongObliqueTransects) {
    for (double azimuth : {0.0, 37.0, 90.0, 211.0}) {
        for (bool right : {true, false}) {
            const Site site = buildSite(obliqueTransects(azimuth, right), {}, "t.csv");
            const Grid& g = site.grid;
            EXPECT_NEAR(wrapDegrees(g.baseline.azimuth - azimuth), 0, 1.5) << azimuth;
            EXPECT_EQ(g.baseline.sideLeft, !right);
            EXPECT_EQ(g.points, 51u);
            // The transects cross the baseline from point 5 to point 47.
            double lo = 1e300, hi = -1e300;
            for (const TransectFrame& f : site.frames) {
                lo = std::min(lo, f.sCross);
                hi = std::max(hi, f.sCross);
                EXPECT_GT(f.dy, 0);
                EXPECT_GE(f.y0, -1e-9);  // every landward end on or seaward of the baseline
            }
            EXPECT_NEAR(lo, g.distance(5), 1e-6);
            EXPECT_NEAR(hi, g.distance(47), 1e-6);
        }
    }
}

TEST(Grid, RoundTripsWithinAMillimetre) {
    const Site site = buildSite(obliqueTransects(37, true), {}, "t.csv");
    // Distances along the transects to the grid and back: on a straight oblique shoreline the
    // grid's polyline is the same line, so the crossing is found again.
    std::vector<double> distances;
    for (const TransectFrame& f : site.frames) {
        // The shore y = 80 + 0.05 s, met along each transect.
        distances.push_back((80 + 0.05 * f.s0 - f.y0) / (f.dy - 0.05 * f.ds));
    }
    const std::vector<double> shore = site.fromTransects(distances);
    const std::vector<double> back = site.toTransects(shore);
    for (std::size_t k = 0; k < distances.size(); ++k) {
        EXPECT_NEAR(back[k], distances[k], 1e-3) << site.transects[k].id;
    }
    // And the model's points to the transects and back.
    std::vector<double> straight(site.grid.points);
    for (std::size_t j = 0; j < straight.size(); ++j) {
        straight[j] = 80 + 0.05 * site.grid.distance(j + 1);
    }
    const std::vector<double> again = site.fromTransects(site.toTransects(straight));
    for (std::size_t j = 1; j <= 51; ++j) {
        EXPECT_NEAR(again[j - 1], straight[j - 1], 1e-3) << j;
    }
    // A curved shoreline on a fine grid: each crossing lies on the grid's polyline and, the grid
    // being fine, on the curve itself.
    GridRequest fine;
    fine.points = 401;  // a margin of 40 points, for the crossings of the most oblique transects
    fine.first = 40;
    fine.last = 360;
    const Site dense = buildSite(obliqueTransects(37, true), fine, "t.csv");
    std::vector<double> curved(dense.grid.points);
    for (std::size_t j = 0; j < curved.size(); ++j) {
        curved[j] = 100 + 20 * std::sin(dense.grid.distance(j + 1) / 300);
    }
    const std::vector<double> along = dense.toTransects(curved);
    for (std::size_t k = 0; k < along.size(); ++k) {
        const TransectFrame& f = dense.frames[k];
        const double s = f.s0 + along[k] * f.ds;
        const double y = f.y0 + along[k] * f.dy;
        const double x = s / dense.grid.dx;
        const auto j = static_cast<std::size_t>(x);
        const double onGrid =
            curved[j] + (x - static_cast<double>(j)) * (curved[j + 1] - curved[j]);
        EXPECT_NEAR(onGrid, y, 1e-9) << k;
        EXPECT_NEAR(y, 100 + 20 * std::sin(s / 300), 1e-3) << k;
    }
}

TEST(Grid, GivenBaselineAndRefusals) {
    Baseline baseline;
    baseline.origin = {0, 0};
    baseline.azimuth = 90;  // along +x, shore side right: seaward is −y (south)
    GridRequest request;
    request.baseline = baseline;
    request.dx = 20;
    std::vector<Transect> t = {{"A", {200, 10}, {260, -300}, 2}, {"B", {600, 5}, {560, -300}, 3}};
    const Site site = buildSite(t, request, "t.csv");
    EXPECT_NEAR(site.frames[0].sCross, 200 + 10 * 60.0 / 310, 1e-9);
    EXPECT_NEAR(site.pointNormals[0], 180 - std::atan2(60, 310) * 180 / kPi, 1e-9);
    // A transect running landward, one along the baseline, one crossing beyond the grid.
    const std::vector<Transect> bad[] = {
        {{"A", {200, 10}, {260, -300}, 2}, {"B", {600, -300}, {600, 5}, 3}},
        {{"A", {200, 10}, {260, -300}, 2}, {"B", {600, -10}, {900, -20}, 3}},
        {{"A", {200, 10}, {260, -300}, 2}, {"B", {1500, 5}, {1500, -300}, 3}},
    };
    for (const auto& transects : bad) {
        try {
            buildSite(transects, request, "t.csv");
            ADD_FAILURE() << "accepted";
        } catch (const StudyError& e) {
            EXPECT_EQ(e.file(), "t.csv");
            EXPECT_EQ(e.line(), 3u);
            EXPECT_EQ(e.key(), "B");
            EXPECT_NE(e.message().find("does not cross the baseline"), std::string::npos)
                << e.what();
        }
    }
}

TEST(Transects, ReadFromCsv) {
    const auto t = readTransects(
        "id,Land_x,Land_y,Sea_x,Sea_y,extra\nT1,1,2,3,4,x\n\"T 2\",5,6,7,8,y\n", "t.csv");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].id, "T 2");
    EXPECT_EQ(t[1].sea.y, 8);
    EXPECT_EQ(t[1].line, 3u);
    const struct {
        const char* text;
        std::size_t line;
        const char* needle;
    } bad[] = {
        {"ID,Land_x,Land_y,Sea_x\nA,1,2,3\n", 1, "no column sea_y"},
        {"ID,Land_x,Land_y,Sea_x,Sea_y\nA,1,2,3,nan\n", 2, "not a finite"},
        {"ID,Land_x,Land_y,Sea_x,Sea_y\nA,1,2,3,4\nA,5,6,7,8\n", 3, "again"},
        {"ID,Land_x,Land_y,Sea_x,Sea_y\nA,1,2,1,2\n", 2, "no length"},
    };
    for (const auto& c : bad) {
        try {
            readTransects(c.text, "t.csv");
            ADD_FAILURE() << c.text;
        } catch (const StudyError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
}

}  // namespace
