// Large inputs: every run reaches the CSV and the DXF, the picture thins the runs it draws and
// stays small. (How long it takes is measured outside the tests: docs/lido-plot.md.)
#include <gtest/gtest.h>

#include "large_evolution.h"
#include "plot_fixtures.h"

namespace lido::plot::testing {
namespace {

// Moves on by one character after a match, so neighbouring matches that share a newline both
// count.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Sets lastValue before plotting and leaves the exit status for the caller to check.
RunResult plotLarge(const TempDir& dir, int points, int years, int files, std::string& lastValue) {
    lastValue = writeLargeEvolution(dir.path(), "big", points, years, files);
    return runPlot({"big"}, dir.path());
}

void checkOutputs(const TempDir& dir, int points, int runs, std::size_t svgLimit,
                  const std::string& lastValue) {
    std::string svg = dir.read("big_evolution.svg");
    EXPECT_LT(svg.size(), svgLimit);
    EXPECT_EQ(occurrences(svg, "<path class=\"run\""), 25u);
    EXPECT_EQ(occurrences(svg, "<path class=\"change\""), 25u);
    EXPECT_NE(svg.find("25 of " + std::to_string(runs) + " runs drawn"), std::string::npos);

    std::vector<std::string> rows = lines(dir.read("big_shorelines.csv"));
    // A header and one row per point; a mismatch must stop here, since front() and back() need a
    // row to exist.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(points) + 1);
    // The distance, limit and initial columns come before the runs, so 150 runs make 153 columns
    // and 152 commas.
    EXPECT_EQ(occurrences(rows.front(), ","), static_cast<std::size_t>(runs) + 2);
    // The last cell belongs to the last run at the last point, which is the text the writer
    // returned.
    EXPECT_EQ(rows.back().substr(rows.back().rfind(',') + 1), lastValue);

    std::string dxf = dir.read("big_evolution.dxf");
    EXPECT_EQ(occurrences(dxf, "\nPOLYLINE\n"), static_cast<std::size_t>(runs) + 2);
    // Two polylines besides the runs, each with a vertex for every point: 2000 * 152 = 304000.
    EXPECT_EQ(occurrences(dxf, "\nVERTEX\n"), static_cast<std::size_t>(points) * (runs + 2));
}

TEST(PlotLarge, ThousandsOfPointsAndHundredsOfRuns) {
    TempDir dir;
    std::string last;
    RunResult m = plotLarge(dir, 2000, 3, 50, last);
    // A failed run ends the test here with its error text, before its outputs are read.
    ASSERT_EQ(m.exitStatus, 0) << m.err;
    checkOutputs(dir, 2000, 150, std::size_t{400} * 1024, last);
}

}  // namespace
}  // namespace lido::plot::testing
