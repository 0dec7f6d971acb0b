// The dated figures' writers as a person sees them: calendar dates read and written, round dates
// on the axes, observations drawn where they were made (in the SVG and in the PNG's pixels), the
// Taylor diagram's points and the loss surface's optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "plot/dated.h"
#include "plot/render.h"
#include "plot_fixtures.h"
#include "png_image.h"
#include "svg_reading.h"

namespace lido::plot::testing {
namespace {

// A text that cannot be read fails the test here but still returns 0, which is also 1970-01-01, so
// later failures in the same test may only follow from this one.
DateTime date(const char* text) {
    const std::optional<DateTime> time = parseDateTime(text);
    EXPECT_TRUE(time.has_value()) << text;
    return time.value_or(0);
}

TEST(CalendarDates, ReadAndWrittenBack) {
    EXPECT_EQ(date("1970-01-01"), 0);
    EXPECT_EQ(date("2000-01-01"), 946684800);
    // 29 February is 31 + 28 = 59 whole days after 1 January, and the hours and minutes are added
    // to that.
    EXPECT_EQ(date("2000-02-29T12:30"), 946684800 + 59 * 86400 + 12 * 3600 + 30 * 60);
    // Times before 1970 are negative: 23:00 on the last day of 1969 is one hour before 0.
    EXPECT_EQ(date("1969-12-31 23:00"), -3600);
    // Midnight is written as the date alone and other times with a blank in place of the T, so the
    // text need not come back as it was given.
    const struct {
        const char* text;
        const char* written;
    } kept[] = {{"2021-03-04", "2021-03-04"},
                {"2021-03-04T06:30", "2021-03-04 06:30"},
                {"1969-12-31T23:59", "1969-12-31 23:59"},
                {"0001-01-01", "0001-01-01"},
                {"9999-12-31T23:59", "9999-12-31 23:59"}};
    for (const auto& c : kept) {
        EXPECT_EQ(formatDateTime(date(c.text)), c.written) << c.text;
    }
    // Seconds are written only when they are not zero. They cannot be read back: the list below
    // refuses a time that has them.
    EXPECT_EQ(formatDateTime(date("2021-03-04") + 5), "2021-03-04 00:00:05");
    // The refused texts cover days and months that do not exist (2021 is no leap year), fields
    // with too few digits, hour 24 and minute 60, year 0, other separators and trailing
    // characters.
    for (const char* wrong :
         {"", "2021-02-29", "2021-13-01", "2021-1-01", "2021-03-04T24:00", "2021-03-04T06:60",
          "0000-01-01", "2021-03-04T06:3", "2021/03/04", "2021-03-04Z", "2021-03-04T06:30:00"}) {
        EXPECT_FALSE(parseDateTime(wrong).has_value()) << wrong;
    }
    // Model times as dates: days from a start date, rounded to the second.
    const Calendar calendar{date("2021-01-01"), 86400};
    // Day 59 after 1 January 2021 is 1 March (31 + 28), and the half day gives 12:00. The next
    // line goes the same way back.
    EXPECT_EQ(formatDateTime(calendar.at(59.5)), "2021-03-01 12:00");
    EXPECT_DOUBLE_EQ(calendar.modelTime(date("2021-03-01T12:00")), 59.5);
    EXPECT_EQ(secondsPerTimeUnit("h"), 3600);
    EXPECT_EQ(secondsPerTimeUnit("giorni"), 86400);
    // An unknown unit gives no value rather than a default, so the caller has to deal with it.
    EXPECT_FALSE(secondsPerTimeUnit("tides").has_value());
}

// Each case asks for 6 ticks and gets between 4 and 6, because the step is a round one: 83 years
// get steps of 20 years, six months get steps of one month.
TEST(CalendarDates, TicksFallOnRoundDates) {
    const struct {
        const char* low;
        const char* high;
        std::vector<std::string> labels;
    } cases[] = {
        {"2000-01-01", "2004-01-01", {"2000", "2001", "2002", "2003", "2004"}},
        {"1940-06-01", "2023-06-01", {"1960", "1980", "2000", "2020"}},
        {"2021-01-15",
         "2021-07-15",
         {"2021-02", "2021-03", "2021-04", "2021-05", "2021-06", "2021-07"}},
        {"2021-03-04T05:00",
         "2021-03-06",
         {"2021-03-04 12:00", "2021-03-05 00:00", "2021-03-05 12:00", "2021-03-06 00:00"}},
        // Steps of days count from 1970-01-01, before it too.
        {"1969-12-25", "1970-01-02", {"1969-12-26", "1969-12-28", "1969-12-30", "1970-01-01"}},
    };
    // In the last case the step is two days. 25 December 1969 is day -7, which is no multiple of
    // 2, so the first tick is day -6, the 26th, and the last is day 0.
    for (const auto& c : cases) {
        std::vector<std::string> labels;
        for (const DateTick& tick : dateTicks(date(c.low), date(c.high), 6)) {
            // Both ends are allowed: a range that starts or ends on a round date has a tick right
            // there, as 2000 and 2004 in the first case.
            EXPECT_GE(tick.time, date(c.low));
            EXPECT_LE(tick.time, date(c.high));
            labels.push_back(tick.label);
        }
        EXPECT_EQ(labels, c.labels) << c.low << " to " << c.high;
    }
}

// Each channel is compared by itself, so a pixel may be off by the tolerance in all three at once
// and still match.
bool near(const Rgb& a, const Rgb& b, int tolerance = 12) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

const Rgb kFirstColour{0x00, 0x72, 0xb2};   // the palette's first colour
const Rgb kSecondColour{0xd5, 0x5e, 0x00};  // and its second
const Rgb kWhite{255, 255, 255};

// The figure is checked twice: first the marker positions in the SVG text, then the colours at the
// same places in the PNG rendered from it. Both use the geometry that the SVG writer fills in.
TEST(DatedFigures, ObservationsAreMarkedWhereAndWhenTheyWereMade) {
    TimeSeriesFigure figure;
    figure.title = "Transect T1";
    figure.yTitle = "Shoreline position (m)";
    DatedSeries model{"Model", {}};
    // The model stays between 90 and 110 and its last day, 730, is 2021-12-31. The observations at
    // 130, 70, 125 and 60 are therefore well clear of it and of the line at 80, and a pixel with
    // the right colour comes from a marker.
    for (int day = 0; day <= 730; day += 10) {
        model.values.push_back({date("2020-01-01") + static_cast<DateTime>(day) * 86400,
                                100 + 10 * std::sin(day / 58.0)});
    }
    figure.lines.push_back(model);
    figure.lines.push_back({"Other", {{date("2020-01-01"), 80}, {date("2021-12-31"), 80}}});
    // Observations away from both lines, and one after the model's last date: the axis widens.
    const DatedSeries observed{"Observed",
                               {{date("2020-03-01"), 130},
                                {date("2020-09-15T12:00"), 70},
                                {date("2021-05-01"), std::nan("")},
                                {date("2022-06-30"), 125}}};
    figure.observations.push_back(observed);
    figure.observations.push_back({"Observed 2", {{date("2021-02-01"), 60}}});
    PanelGeometry g;
    const std::string svg = makeTimeSeriesSvg(figure, &g);

    TempDir dir;
    dir.write("series.svg", svg);
    expectWellFormedXml(dir, "series.svg");
    // The axis ends exactly on the last observation, half a year after the last date of the lines.
    EXPECT_EQ(g.xHigh, static_cast<double>(date("2022-06-30")));
    // These repeat the panel's linear scales, so the expected positions follow from the data and
    // the geometry alone.
    auto px = [&](DateTime t) {
        return g.left + (static_cast<double>(t) - g.xLow) / (g.xHigh - g.xLow) * g.width;
    };
    // Pixels grow downwards while values grow upwards, hence the distance from yHigh.
    auto py = [&](double v) { return g.top + (g.yHigh - v) / (g.yHigh - g.yLow) * g.height; };
    const auto markers = elements(svg, "circle", "observation");
    // An assertion that stops the test, because the loop below indexes the markers up to the
    // fourth.
    ASSERT_EQ(markers.size(), 4u);  // the NaN is a gap, not a marker
    // In the order in which the markers are written: series by series, and by date within a
    // series. The NaN of 2021-05-01 has no entry.
    const std::vector<std::pair<DateTime, double>> expected{{date("2020-03-01"), 130},
                                                            {date("2020-09-15T12:00"), 70},
                                                            {date("2022-06-30"), 125},
                                                            {date("2021-02-01"), 60}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        // The tolerance leaves room for coordinates written with one decimal, which are off by
        // 0.05 at most.
        EXPECT_NEAR(std::stod(markers[k].at("cx")), px(expected[k].first), 0.06);
        EXPECT_NEAR(std::stod(markers[k].at("cy")), py(expected[k].second), 0.06);
    }
    // The axis is in dates: half years on the ticks.
    const std::vector<std::string> shown = texts(svg);
    // Only these two labels are looked for; other ticks may stand beside them.
    for (const char* year : {"2021-01", "2022-01"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), year), shown.end()) << year;
    }

    dir.write("series.png", renderPng(svg));
    const Image image = readPng((dir.path() / "series.png").string());
    // The first three expected points belong to the first series of observations and share its
    // colour. The fourth is the second series, checked after the loop.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(
            near(pixelAt(image, px(expected[k].first), py(expected[k].second)), kFirstColour))
            << "observation " << k;
    }
    EXPECT_TRUE(near(pixelAt(image, px(expected[3].first), py(expected[3].second)), kSecondColour));
    // Where no observation was made, the panel is white.
    EXPECT_TRUE(near(pixelAt(image, px(date("2020-06-01")), py(65)), kWhite));
}

TEST(DatedFigures, TaylorPointsLieAtTheirCorrelationAndRatio) {
    // Each point is a name, a correlation and a ratio. The ratio is the distance from the origin
    // and the correlation the cosine of the angle. A correlation of 0.6 has the sine 0.8, which
    // keeps the expected position free of rounding.
    TaylorDiagram diagram{"Taylor", "", {{"T1", 0.6, 0.8}, {"T2", 0.95, 1.2}, {"T3", NAN, 1}}};
    TaylorGeometry g;
    const std::string svg = makeTaylorSvg(diagram, &g);
    TempDir dir;
    dir.write("taylor.svg", svg);
    expectWellFormedXml(dir, "taylor.svg");
    const auto points = elements(svg, "circle", "taylor-point");
    ASSERT_EQ(points.size(), 2u);  // the point without a correlation is left out
    // r = 0.6 at the ratio 0.8: (0.8 * 0.6, 0.8 * 0.8) from the origin.
    const double x = g.originX + 0.48 * g.scale, y = g.originY - 0.64 * g.scale;
    EXPECT_NEAR(std::stod(points[0].at("cx")), x, 0.06);
    EXPECT_NEAR(std::stod(points[0].at("cy")), y, 0.06);
    dir.write("taylor.png", renderPng(svg));
    const Image image = readPng((dir.path() / "taylor.png").string());
    EXPECT_TRUE(near(pixelAt(image, x, y), kFirstColour));
    // This is the place of ratio 1 and correlation 1, a perfect match, looked at two pixels above
    // the horizontal axis.
    EXPECT_TRUE(near(pixelAt(image, g.originX + g.scale, g.originY - 2), Rgb{0, 0, 0}));
}

// Transects that score alike: each name stays beside its own dot, clear of the other names.
TEST(DatedFigures, TaylorNamesOfAClusterDoNotOverlap) {
    // Ratios from 0.724 to 0.772 and correlations from 0.967 to 0.992 put the five dots so close
    // together that names set at one fixed offset would collide.
    TaylorDiagram diagram{"Taylor",
                          "",
                          {{"T3", 0.989, 0.766},
                           {"T4", 0.973, 0.749},
                           {"T6", 0.992, 0.772},
                           {"T7", 0.967, 0.724},
                           {"T10", 0.990, 0.770}}};
    const std::string svg = makeTaylorSvg(diagram);
    const auto dots = elements(svg, "circle", "taylor-point");
    const auto names = elements(svg, "text", "taylor-name");
    // Names, dots and the diagram's points are paired by index below, so the counts must agree
    // first.
    ASSERT_EQ(names.size(), dots.size());
    struct Box {
        double left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const double x = std::stod(names[k].at("x")), y = std::stod(names[k].at("y"));
        // The SVG gives no text widths, so 6 pixels a character are assumed: 12 for "T3" and 18
        // for "T10".
        const double width = 6.0 * static_cast<double>(diagram.points[k].name.size());
        const std::string& anchor = names[k].at("text-anchor");
        // The anchor says which part of the text x stands for. With x = 100 and a width of 12 the
        // box starts at 100 for "start", at 88 for "end" and at 94 otherwise.
        const double left = anchor == "start" ? x : anchor == "end" ? x - width : x - width / 2;
        // y is the baseline, so the box reaches 8 above it and 2 below. Its middle is at y - 3,
        // the height used in the distance to the dot.
        boxes.push_back({left, y - 8, left + width, y + 2});
        EXPECT_LT(std::hypot((left + width / 2) - std::stod(dots[k].at("cx")),
                             (y - 3) - std::stod(dots[k].at("cy"))),
                  30)
            << diagram.points[k].name;
    }
    // b starts after a, so each pair is compared once and no box with itself.
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            // Two boxes overlap only if their ranges cross both across and down. The comparisons
            // are strict, so boxes that merely touch pass.
            const bool overlap = boxes[a].left < boxes[b].right && boxes[b].left < boxes[a].right &&
                                 boxes[a].top < boxes[b].bottom && boxes[b].top < boxes[a].bottom;
            EXPECT_FALSE(overlap) << diagram.points[a].name << " and " << diagram.points[b].name;
        }
    }
}

TEST(DatedFigures, TheLossSurfaceMarksItsOptimumOnTheDarkestCell) {
    LossSurface surface;
    surface.title = "Loss";
    surface.xName = "coefficient";
    surface.yName = "offset";
    surface.x = {0.5, 1, 1.5};
    surface.y = {-2, 0, 2};
    // The losses go row by row, with x running fastest: the value for x[i] and y[j] is at j * 3 +
    // i. Swapping the loops would put the optimum in another cell.
    for (double yv : surface.y) {
        for (double xv : surface.x) {
            // The formula is smallest at x = 1 and y = 2, where it gives 0.1, the same point and
            // loss as the optimum set below.
            surface.loss.push_back(std::hypot(xv - 1, (yv - 2) / 4) + 0.1);
        }
    }
    // Index 0 is the cell of x = 0.5 and y = -2.
    surface.loss[0] = NAN;  // a scenario that failed
    surface.searched = {{1.1, 1.5, 0.15}};
    surface.optimum = {1, 2, 0.1};
    PanelGeometry g;
    const std::string svg = makeLossSvg(surface, &g);
    TempDir dir;
    dir.write("loss.svg", svg);
    expectWellFormedXml(dir, "loss.svg");
    auto px = [&](double v) { return g.left + (v - g.xLow) / (g.xHigh - g.xLow) * g.width; };
    auto py = [&](double v) { return g.top + (g.yHigh - v) / (g.yHigh - g.yLow) * g.height; };
    // All circles are fetched, since the optimum is told from the others by its id and not by a
    // class. The count comes before at(), which would throw on a circle without an id.
    const auto optimum = elements(svg, "circle");
    const auto best = std::find_if(optimum.begin(), optimum.end(), [](const auto& e) {
        return e.count("id") && e.at("id") == "optimum";
    });
    // best is dereferenced next, so the test must stop here if no circle has that id.
    ASSERT_NE(best, optimum.end());
    EXPECT_NEAR(std::stod(best->at("cx")), px(1), 0.06);
    EXPECT_NEAR(std::stod(best->at("cy")), py(2), 0.06);
    // Three by three: the failed scenario still has its cell.
    EXPECT_EQ(elements(svg, "rect", "cell").size(), 9u);
    dir.write("loss.png", renderPng(svg));
    const Image image = readPng((dir.path() / "loss.png").string());
    // The sum of the channels runs from 0 for black to 765 for white, so a smaller value is
    // darker.
    auto brightness = [&](double xv, double yv) {
        const Rgb c = pixelAt(image, px(xv), py(yv));
        return c.r + c.g + c.b;
    };
    // The optimum's cell is the darkest (looked at beside the ring and off the grid lines), the
    // far corner the lightest, the failed scenario grey.
    EXPECT_LT(brightness(0.85, 2.5), brightness(1.5, -2.5) - 200);
    // x = 0.5 and y = -2.5 lie in the cell whose loss was set to NAN. Its grey has equal channels
    // and is not taken from the loss scale.
    EXPECT_TRUE(near(pixelAt(image, px(0.5), py(-2.5)), Rgb{0xbb, 0xbb, 0xbb}));
}

}  // namespace
}  // namespace lido::plot::testing
