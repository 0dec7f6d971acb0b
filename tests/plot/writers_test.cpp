// The writers on evolutions built in memory: which runs the picture draws, the DXF's entities
// and coordinates, and the options that the picture refuses.
#include <gtest/gtest.h>

#include <sstream>

#include "plot/numbers.h"
#include "plot/writers.h"

namespace lido::plot {
namespace {

// A coast of `points` points 50 apart with one run per (year, file) pair, the shore of run r at
// point j being 100 + r + j / 4 (in hundredths exactly).
Evolution makeEvolution(std::size_t points, const std::vector<std::pair<int, int>>& runs) {
    Evolution e;
    e.base = "prova";
    for (std::size_t j = 0; j < points; ++j) {
        e.coast.shore.push_back(100.0f + static_cast<float>(j));
        e.coast.limit.push_back(60.5f);
        e.distance.push_back(static_cast<Hundredths>(j) * 5000);
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        Run run;
        run.year = runs[r].first;
        run.file = runs[r].second;
        for (std::size_t j = 0; j < points; ++j) {
            run.vertices.shore.push_back(10000 + static_cast<Hundredths>(100 * r + 25 * j));
            run.vertices.distance.push_back(e.distance[j]);
        }
        e.runs.push_back(std::move(run));
    }
    return e;
}

TEST(RunsToDraw, AllOrEvenlySpacedWithFirstAndLast) {
    struct Case {
        std::size_t runs, max;
        std::vector<std::size_t> drawn;
    };
    const Case cases[] = {
        {1, 25, {0}},          {3, 3, {0, 1, 2}},   {4, 3, {0, 2, 3}},  // 1.5 rounds up
        {10, 4, {0, 3, 6, 9}}, {1000, 2, {0, 999}}, {101, 5, {0, 25, 50, 75, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runsToDraw(c.runs, c.max), c.drawn) << c.runs << " runs, " << c.max;
    }
    std::vector<std::size_t> drawn = runsToDraw(1000, 25);
    ASSERT_EQ(drawn.size(), 25u);
    EXPECT_EQ(drawn.front(), 0u);
    EXPECT_EQ(drawn.back(), 999u);
    EXPECT_TRUE(std::adjacent_find(drawn.begin(), drawn.end(), std::greater_equal<>()) ==
                drawn.end());
}

TEST(RunColour, RampFromFirstToLast) {
    EXPECT_EQ(runColour(0, 5), "#440154");
    EXPECT_EQ(runColour(4, 5), "#79d151");
    EXPECT_EQ(runColour(0, 1), "#440154");
    EXPECT_NE(runColour(2, 5), runColour(1, 5));
}

TEST(Numbers, HundredthsAndFloatsAndTicks) {
    EXPECT_EQ(formatHundredths(12345), "123.45");
    EXPECT_EQ(formatHundredths(5), "0.05");
    EXPECT_EQ(formatHundredths(0), "0.00");
    EXPECT_EQ(formatFloat(120.5f), "120.5");
    EXPECT_EQ(formatFloat(95.0f), "95");
    EXPECT_EQ(formatFloat(0.1f), "0.1");
    Ticks ticks = roundTicks(0, 3000, 8);
    EXPECT_EQ(ticks.step, 500);
    EXPECT_EQ(ticks.values, (std::vector<double>{0, 500, 1000, 1500, 2000, 2500, 3000}));
    ticks = roundTicks(-2.07, 0.31, 5);
    EXPECT_EQ(ticks.step, 0.5);
    EXPECT_EQ(ticks.decimals, 1);
    EXPECT_EQ(ticks.values, (std::vector<double>{-2, -1.5, -1, -0.5, 0}));
    EXPECT_EQ(formatTick(-0.0, 1), "0.0");
    EXPECT_EQ(formatSignificant(2.1666), "2.17");
    EXPECT_EQ(formatSignificant(1234.4), "1234");
}

// The DXF as (code, value) pairs.
std::vector<std::pair<int, std::string>> dxfGroups(const std::string& text) {
    std::vector<std::pair<int, std::string>> groups;
    std::istringstream in(text);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) {
        groups.emplace_back(std::stoi(code), value);
    }
    return groups;
}

struct Entity {
    std::string type, layer;
    std::vector<std::pair<std::string, std::string>> vertices;
};

// POLYLINE, POINT and the like of the ENTITIES section, each with its vertices.
std::vector<Entity> dxfEntities(const std::string& text) {
    std::vector<Entity> entities;
    bool inEntities = false;
    std::string current;
    for (const auto& [code, value] : dxfGroups(text)) {
        if (code == 2 && value == "ENTITIES") {
            inEntities = true;
        }
        if (!inEntities) {
            continue;
        }
        if (code == 0) {
            current = value;
            if (value == "POLYLINE" || value == "POINT") {
                entities.push_back({value, "", {}});
            } else if (value == "VERTEX") {
                entities.back().vertices.emplace_back();
            }
        } else if (code == 8 && (current == "POLYLINE" || current == "POINT")) {
            entities.back().layer = value;
        } else if ((code == 10 || code == 20) && (current == "VERTEX" || current == "POINT")) {
            if (current == "POINT") {
                if (entities.back().vertices.empty()) {
                    entities.back().vertices.emplace_back();
                }
            }
            auto& vertex = entities.back().vertices.back();
            (code == 10 ? vertex.first : vertex.second) = value;
        }
    }
    return entities;
}

TEST(Dxf, OnePolylinePerRunOnItsYearsLayerInScriptCoordinates) {
    Evolution e = makeEvolution(3, {{1, 1}, {1, 2}, {2, 1}});
    std::ostringstream out;
    writeDxf(e, out);
    std::string text = out.str();
    auto groups = dxfGroups(text);
    ASSERT_GE(groups.size(), 4u);
    EXPECT_EQ(groups[3], (std::pair<int, std::string>{1, "AC1009"}));
    EXPECT_EQ(groups.back(), (std::pair<int, std::string>{0, "EOF"}));
    std::vector<std::string> layers;
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        if (groups[i] == std::pair<int, std::string>{0, "LAYER"}) {
            layers.push_back(groups[i + 1].second);
        }
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "LIMIT", "INITIAL", "YEAR_001", "YEAR_002"}));

    std::vector<Entity> entities = dxfEntities(text);
    ASSERT_EQ(entities.size(), 5u);
    using Vertices = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(entities[0].layer, "LIMIT");
    EXPECT_EQ(entities[0].vertices,
              (Vertices{{"60.5", "0.00"}, {"60.5", "50.00"}, {"60.5", "100.00"}}));
    EXPECT_EQ(entities[1].layer, "INITIAL");
    EXPECT_EQ(entities[1].vertices,
              (Vertices{{"100", "0.00"}, {"101", "50.00"}, {"102", "100.00"}}));
    EXPECT_EQ(entities[2].layer, "YEAR_001");
    EXPECT_EQ(entities[2].vertices,
              (Vertices{{"100.00", "0.00"}, {"100.25", "50.00"}, {"100.50", "100.00"}}));
    EXPECT_EQ(entities[3].layer, "YEAR_001");
    EXPECT_EQ(entities[4].layer, "YEAR_002");
    EXPECT_EQ(entities[4].vertices.back(),
              (std::pair<std::string, std::string>{"102.50", "100.00"}));
}

TEST(Dxf, UnknownShoreSplitsTheRun) {
    Evolution e = makeEvolution(6, {{1, 1}});
    e.runs[0].vertices.shore[1] = kUnknown;  // a lone known point before the gap
    e.runs[0].vertices.shore[4] = kUnknown;
    std::ostringstream out;
    writeDxf(e, out);
    std::vector<Entity> entities = dxfEntities(out.str());
    ASSERT_EQ(entities.size(), 5u);
    EXPECT_EQ(entities[2].type, "POINT");
    EXPECT_EQ(entities[2].vertices.size(), 1u);
    EXPECT_EQ(entities[3].type, "POLYLINE");
    EXPECT_EQ(entities[3].vertices.size(), 2u);
    EXPECT_EQ(entities[3].vertices.front().first, "100.50");
    EXPECT_EQ(entities[4].type, "POINT");
    EXPECT_EQ(entities[4].vertices.front(),
              (std::pair<std::string, std::string>{"101.25", "250.00"}));
}

TEST(Dxf, MapCoordinatesWithTheLayersUnchanged) {
    Evolution e = makeEvolution(3, {{1, 1}, {2, 1}});
    std::ostringstream out;
    writeDxf(e, out, {MapTransform({{1000, 2000}, 90, ShoreSide::Right})});
    std::vector<Entity> entities = dxfEntities(out.str());
    ASSERT_EQ(entities.size(), 4u);
    using Vertices = std::vector<std::pair<std::string, std::string>>;
    // Azimuth 90, side right: X = 1000 + distance, Y = 2000 - shore.
    EXPECT_EQ(entities[0].layer, "LIMIT");
    EXPECT_EQ(entities[0].vertices,
              (Vertices{{"1000", "1939.5"}, {"1050", "1939.5"}, {"1100", "1939.5"}}));
    EXPECT_EQ(entities[1].layer, "INITIAL");
    EXPECT_EQ(entities[1].vertices.back(), (std::pair<std::string, std::string>{"1100", "1898"}));
    EXPECT_EQ(entities[3].layer, "YEAR_002");
    EXPECT_EQ(entities[3].vertices,
              (Vertices{{"1000", "1899"}, {"1050", "1898.75"}, {"1100", "1898.5"}}));
    auto groups = dxfGroups(out.str());
    auto at = std::find(groups.begin(), groups.end(), std::pair<int, std::string>{9, "$EXTMIN"});
    ASSERT_NE(at, groups.end());
    EXPECT_EQ(at[1].second, "1000.00");
    EXPECT_EQ(at[2].second, "1898.00");
}

TEST(Dxf, ExaggerationIsNamedInEveryLayer) {
    Evolution e = makeEvolution(2, {{1, 1}, {3, 1}});
    struct Case {
        double factor;
        const char* suffix;
        const char* firstX;
    };
    const Case cases[] = {{2.5, "_X2_5", "250"}, {10, "_X10", "1000"}, {1, "", "100"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        writeDxf(e, out, {MapTransform({}, c.factor)});
        std::vector<std::string> layers;
        auto groups = dxfGroups(out.str());
        for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
            if (groups[i] == std::pair<int, std::string>{0, "LAYER"}) {
                layers.push_back(groups[i + 1].second);
            }
        }
        std::string s = c.suffix;
        EXPECT_EQ(layers, (std::vector<std::string>{"0", "LIMIT" + s, "INITIAL" + s, "YEAR_001" + s,
                                                    "YEAR_003" + s}));
        std::vector<Entity> entities = dxfEntities(out.str());
        ASSERT_EQ(entities.size(), 4u);
        EXPECT_EQ(entities[2].layer, "YEAR_001" + s);
        // The shore position is stretched, the distance kept.
        EXPECT_EQ(entities[2].vertices.front(),
                  (std::pair<std::string, std::string>{c.firstX, "0"}));
    }
}

TEST(Svg, ExaggerationSetsThePlanHeightWithinLimits) {
    Evolution e = makeEvolution(21, {{1, 1}, {1, 2}});  // 1000 long, about 60 across
    PictureOptions options;
    PictureSummary summary;
    std::string svg = makeSvg(e, options, &summary);
    EXPECT_GT(summary.exaggeration, 0);
    EXPECT_NE(svg.find("\u00d7 (fitted to the data)"), std::string::npos);
    options.exaggeration = 20;
    svg = makeSvg(e, options, &summary);
    EXPECT_EQ(summary.exaggeration, 20);
    EXPECT_NE(svg.find("cross-shore exaggeration 20\u00d7<"), std::string::npos);
    options.exaggeration = 1;  // far too flat: the view keeps a usable height
    EXPECT_NO_THROW(makeSvg(e, options));
    options.exaggeration = 5000;
    try {
        makeSvg(e, options);
        ADD_FAILURE() << "an exaggeration of 5000 was accepted";
    } catch (const OptionError& error) {
        EXPECT_NE(std::string(error.what()).find("an exaggeration of 5000 makes the plan view"),
                  std::string::npos)
            << error.what();
    }
}

TEST(Svg, ThinnedRunsAreSaidInTheLegend) {
    std::vector<std::pair<int, int>> runs;
    for (int year = 1; year <= 10; ++year) {
        for (int file = 1; file <= 10; ++file) {
            runs.emplace_back(year, file);
        }
    }
    Evolution e = makeEvolution(5, runs);
    PictureOptions options;
    options.maxRuns = 5;
    PictureSummary summary;
    std::string svg = makeSvg(e, options, &summary);
    EXPECT_EQ(summary.drawnRuns, 5u);
    EXPECT_NE(svg.find("5 of 100 runs drawn"), std::string::npos);
    EXPECT_NE(svg.find("year 1, file 1"), std::string::npos);
    EXPECT_NE(svg.find("year 10, file 10"), std::string::npos);
    options.maxRuns = 100;
    svg = makeSvg(e, options);
    EXPECT_EQ(svg.find("runs drawn"), std::string::npos);
    EXPECT_NE(svg.find("100 runs, all drawn"), std::string::npos);
}

TEST(Svg, UnknownsAndTextAreEscapedAndBroken) {
    Evolution e = makeEvolution(5, {{1, 1}});
    e.base = "a&b<c>";
    e.runs[0].vertices.shore[2] = kUnknown;
    std::string svg = makeSvg(e, {});
    EXPECT_NE(svg.find("a&amp;b&lt;c&gt;: shoreline evolution"), std::string::npos);
    EXPECT_EQ(svg.find("a&b"), std::string::npos);
    // The run's path has two stretches, one per side of the unknown point.
    std::size_t run = svg.find("<path class=\"run\"");
    ASSERT_NE(run, std::string::npos);
    std::string d = svg.substr(run, svg.find("</path>", run) - run);
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
    EXPECT_NE(svg.find("Gaps: points that a script"), std::string::npos);
    EXPECT_EQ(makeSvg(makeEvolution(5, {{1, 1}}), {}).find("Gaps:"), std::string::npos);
}

}  // namespace
}  // namespace lido::plot
