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
    std::vector<std::string> rows = lines(dir.read("big_shorelines.csv"));
    ASSERT_EQ(rows.size(), 10001u);
    EXPECT_EQ(rows.back().substr(rows.back().rfind(',') + 1), last);
}

}  // namespace
}  // namespace lido::plot::testing
