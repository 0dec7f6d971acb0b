// The interactive page as text: the points its readout keeps, what it may load (nothing), the
// escaping of names, and the further figures' ids. The browser test (browser_test.py) checks what
// it does in Chromium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "plot/page.h"

namespace lido::plot {
namespace {

// A coast of `points` points 1 apart, shore 500 + a slow wave, with one run per year.
Evolution wavyCoast(std::size_t points, std::size_t runs) {
    Evolution e;
    e.base = "prova";
    for (std::size_t j = 0; j < points; ++j) {
        e.coast.shore.push_back(500.0f);
        e.coast.limit.push_back(400.0f);
        e.distance.push_back(static_cast<Hundredths>(j) * 100);
    }
    for (std::size_t r = 0; r < runs; ++r) {
        DrawnRun run;
        run.year = static_cast<int>(r + 1);
        run.file = 1;
        for (std::size_t j = 0; j < points; ++j) {
            double wave = 20 * std::sin(static_cast<double>(j) / 700.0);
            run.vertices.shore.push_back(50000 + std::lround(wave * 100) +
                                         static_cast<Hundredths>(r * 10));
            run.vertices.distance.push_back(e.distance[j]);
        }
        e.runs.push_back(std::move(run));
    }
    return e;
}

PanelGeometry planOf(const Evolution& e) {
    PictureSummary summary;
    makeSvg(e, {}, &summary);
    return summary.plan;
}

TEST(PagePoints, PerPixelColumnTheEndsAndTheExtremes) {
    Evolution e = wavyCoast(10000, 1);
    lido::plot::DrawnRun& run = e.runs[0];
    run.vertices.shore[5003] += 4000;  // a spike of 40 m inside a column
    run.vertices.shore[7000] = kUnknown;
    PanelGeometry plan = planOf(e);
    std::vector<std::size_t> kept = pagePoints(run, e.coast, plan);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), 9999u);
    // At most six points in each of the plan's pixel columns.
    EXPECT_LE(kept.size(), 6 * (static_cast<std::size_t>(plan.width) + 2));
    EXPECT_GT(kept.size(), static_cast<std::size_t>(plan.width));
    auto has = [&](std::size_t j) { return std::binary_search(kept.begin(), kept.end(), j); };
    EXPECT_TRUE(has(5003));
    EXPECT_FALSE(has(7000));
    // The points on either side of the unknown one end and start a stretch.
    EXPECT_TRUE(has(6999));
    EXPECT_TRUE(has(7001));
}

TEST(PagePoints, EveryPointOfASmallRun) {
    Evolution e = wavyCoast(5, 1);
    e.runs[0].vertices.shore[1] = kUnknown;
    EXPECT_EQ(pagePoints(e.runs[0], e.coast, planOf(e)), (std::vector<std::size_t>{0, 2, 3, 4}));
}

TEST(Page, LoadsNothingFromElsewhere) {
    Evolution e = wavyCoast(50, 3);
    PageOptions options;
    options.georeference = Georeference{{500000, 4500000}, 90, ShoreSide::Right};
    options.epsg = 32633;
    std::string page = makePage(e, {}, options);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    std::smatch csp;
    ASSERT_TRUE(std::regex_search(
        page, csp,
        std::regex("<meta http-equiv=\"Content-Security-Policy\" content=\"([^\"]*)\"/>")));
    EXPECT_NE(csp[1].str().find("default-src 'none'"), std::string::npos) << csp[1];
    EXPECT_TRUE(
        std::regex_search(csp[1].str(), std::regex("script-src 'sha256-[A-Za-z0-9+/]{43}='")))
        << csp[1];
    // The only URL is the SVG namespace; references point into the page.
    for (std::size_t at = page.find("://"); at != std::string::npos;
         at = page.find("://", at + 1)) {
        EXPECT_EQ(page.compare(at - 4, 26, "http://www.w3.org/2000/svg"), 0)
            << page.substr(at - 4, 60);
    }
    for (const char* loader : {" src=", "@import", "<link", "<img", "<iframe", "fetch(",
                               "XMLHttpRequest", "WebSocket", "<image"}) {
        EXPECT_EQ(page.find(loader), std::string::npos) << loader;
    }
    for (std::size_t at = page.find("url("); at != std::string::npos;
         at = page.find("url(", at + 1)) {
        EXPECT_EQ(page[at + 4], '#') << page.substr(at, 30);
    }
    // One script that runs and one block of data.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\0'), 0);
    std::regex scripts("<script[ >]");
    EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), scripts),
                            std::sregex_iterator()),
              2);
    EXPECT_NE(page.find("<script type=\"application/json\" id=\"lido-data\">{"), std::string::npos);
    EXPECT_NE(page.find("\"crs\":\"EPSG:32633\""), std::string::npos);
}

TEST(Page, ControlsAndDataForEachRunItHolds) {
    Evolution e = wavyCoast(5, 7);
    PageOptions options;
    options.picture.maxRuns = 4;
    PageSummary summary;
    std::string page = makePage(e, {}, options, &summary);
    EXPECT_EQ(summary.shownRuns, 4u);
    // Runs 1, 3, 5 and 7 of 7, each with its checkbox, both paths and its points.
    for (int run = 1; run <= 7; ++run) {
        std::string number = std::to_string(run);
        bool held = run % 2 == 1;
        EXPECT_EQ(page.find("id=\"show-run-" + number + "\"") != std::string::npos, held) << run;
        EXPECT_EQ(page.find("id=\"plan-run-" + number + "\"") != std::string::npos, held) << run;
        EXPECT_EQ(page.find("id=\"change-run-" + number + "\"") != std::string::npos, held) << run;
        EXPECT_EQ(page.find("{\"run\":" + number + ",") != std::string::npos, held) << run;
    }
    EXPECT_NE(page.find("the page holds 4 of them"), std::string::npos);
    EXPECT_NE(page.find("max=\"4\" step=\"1\" value=\"4\""), std::string::npos);
    // Five points, all kept: indices and shore positions as differences, in hundredths.
    EXPECT_NE(
        page.find("{\"run\":7,\"label\":\"year 7, file 1\",\"title\":\"year 7, file 1\","
                  "\"colour\":\"#79d151\","
                  "\"elapsed\":null,\"oddEven\":null,\"index\":[0,1,1,1,1],\"shore\":[50060,"),
        std::string::npos);
    EXPECT_NE(page.find("\"distance\":[0,100,100,100,100],\"initial\":[500,500,500,500,500]"),
              std::string::npos);
}

TEST(Page, FactsGoIntoTheData) {
    Evolution e = wavyCoast(5, 2);
    EvolutionFacts facts;
    facts.runs = {{91.25, false}, {182.5, true}};
    facts.timeUnit = "days";
    std::string page = makePage(e, facts, {});
    EXPECT_NE(page.find("\"timeUnit\":\"days\""), std::string::npos);
    EXPECT_NE(page.find("\"elapsed\":91.25,\"oddEven\":false"), std::string::npos);
    EXPECT_NE(page.find("\"elapsed\":182.5,\"oddEven\":true"), std::string::npos);
    // The controls name each run with its time, as the figures do.
    EXPECT_NE(page.find(">year 1, file 1 \u2014 91.2 days</label>"), std::string::npos);
    EXPECT_NE(page.find(">year 2, file 1 \u2014 182 days</label>"), std::string::npos);
    facts.runs[0].elapsed = 1;
    facts.timeUnitSingular = "day";
    EXPECT_NE(makePage(e, facts, {}).find(">year 1, file 1 \u2014 1 day</label>"),
              std::string::npos);
    EXPECT_NE(page.find("\"map\":null"), std::string::npos);
    EXPECT_EQ(page.find("id=\"readout-map\""), std::string::npos);
}

TEST(Page, NamesAreEscapedInTextAndData) {
    Evolution e = wavyCoast(5, 1);
    e.base = "a</script><script>alert(1)</script>&\"'";
    std::string page = makePage(e, {}, {});
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("<title>a&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&amp;&quot;'"),
              std::string::npos);
    EXPECT_NE(page.find("\"base\":\"a\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"
                        "\\u003c/script\\u003e\\u0026\\\"'\""),
              std::string::npos);
}

TEST(Page, FurtherFiguresGetIdsOfTheirOwn) {
    Evolution e = wavyCoast(5, 1);
    PageOptions options;
    const std::string figure =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
        "<defs><clipPath id=\"plan-area\"><rect/></clipPath></defs><g "
        "clip-path=\"url(#plan-area)\">"
        "<use href=\"#plan-area\"/></g></svg>\n";
    options.figures = {{"Transects", figure}};
    std::string page = makePage(e, {}, options);
    EXPECT_NE(
        page.find("<h2>Transects</h2>\n<figure>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
                  "<defs><clipPath id=\"figure-1-plan-area\"><rect/></clipPath></defs>"
                  "<g clip-path=\"url(#figure-1-plan-area)\"><use href=\"#figure-1-plan-area\"/>"),
        std::string::npos);
    // The main picture keeps its ids, which the script finds, and has no XML declaration.
    EXPECT_NE(page.find("<clipPath id=\"plan-area\">"), std::string::npos);
    EXPECT_EQ(page.find("<?xml"), std::string::npos);
}

}  // namespace
}  // namespace lido::plot
