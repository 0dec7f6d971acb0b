// The largest input lido makes: 10000 points and a thousand runs (labelled exhaustive: it
// writes about 700 MB).
#include <gtest/gtest.h>

#include <chrono>

#include "large_evolution.h"
#include "plot_fixtures.h"

namespace lido::plot::testing {
namespace {

TEST(PlotHuge, TenThousandPointsAndAThousandRuns) {
    TempDir dir;
    std::string last = writeLargeEvolution(dir.path(), "big", 10000, 20, 50);
    auto start = std::chrono::steady_clock::now();
    RunResult result = runPlot({"big"}, dir.path());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::string svg = dir.read("big_evolution.svg");
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("svg_bytes", std::to_string(svg.size()));
    std::printf("10000 points x 1000 runs: %.1f s, SVG %zu bytes\n", seconds, svg.size());
    EXPECT_LT(svg.size(), 1024u * 1024u);
    EXPECT_NE(svg.find("25 of 1000 runs drawn"), std::string::npos);
    // The page holds 100 of the runs, simplified as the picture's lines are.
    std::string page = dir.read("big_evolution.html");
    RecordProperty("page_bytes", std::to_string(page.size()));
    EXPECT_LT(page.size(), 8u * 1024u * 1024u);
    EXPECT_NE(result.out.find("wrote big_evolution.html (100 of 1000 runs)"), std::string::npos);
    EXPECT_TRUE(dir.exists("big_shorelines.gpkg"));
    std::vector<std::string> rows = lines(dir.read("big_shorelines.csv"));
    ASSERT_EQ(rows.size(), 10001u);
    EXPECT_EQ(rows.back().substr(rows.back().rfind(',') + 1), last);
}

}  // namespace
}  // namespace lido::plot::testing
