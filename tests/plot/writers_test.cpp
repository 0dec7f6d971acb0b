// The writers on evolutions built in memory: which runs the picture draws, the DXF's entities
// and coordinates, and the options that the picture refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <sstream>

#include "plot/dxf.h"
#include "plot/figures.h"
#include "plot/layout.h"
#include "plot/numbers.h"
#include "plot/svg.h"
#include "plot/tables.h"
#include "plot/ticks.h"
#include "runtime/text.h"
#include "svg_reading.h"

namespace lido::plot {
namespace {

// A coast of `points` points 50 apart with one run per (year, file) pair, the shore of run r at
// point j being 100 + r + j / 4 (in hundredths exactly).
Evolution makeEvolution(std::size_t points, const std::vector<std::pair<int, int>>& runs) {
    Evolution e;
    e.base = "prova";
    for (std::size_t j = 0; j < points; ++j) {
        // The initial shore grows by 1 from point to point, while the runs below grow by 0.25. The
        // initial coast thus reaches furthest on longer coasts, which decides the drawing's extent
        // in some tests.
        e.coast.shore.push_back(100.0f + static_cast<float>(j));
        e.coast.limit.push_back(60.5f);
        e.distance.push_back(static_cast<Hundredths>(j) * 5000);
    }
    for (std::size_t r = 0; r < runs.size(); ++r) {
        DrawnRun run;
        run.year = runs[r].first;
        run.file = runs[r].second;
        for (std::size_t j = 0; j < points; ++j) {
            // In hundredths: run index 2 at point index 2 is 10000 + 200 + 50 = 10250, or 102.50.
            // Neighbouring runs lie exactly 1.00 apart, so a run can be recognised by its
            // coordinates. The model time is not set here; tests that need it fill in elapsed
            // themselves.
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
    // The spacing is (runs - 1) / (max - 1), rounded to an index: 9 / 3 = 3 for 10 runs and 4
    // drawn, 100 / 4 = 25 for 101 and 5. With 4 runs and 3 drawn, the middle one falls on 1.5 and
    // becomes 2.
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
    // adjacent_find with greater_equal looks for a neighbour that doesn't increase. Finding none
    // proves the indices strictly ascending, so no run is drawn twice even though the spacing
    // here, 999 / 24 = 41.625, is not whole.
    EXPECT_TRUE(std::adjacent_find(drawn.begin(), drawn.end(), std::greater_equal<>()) ==
                drawn.end());
}

TEST(RunColour, RampFromFirstToLast) {
    EXPECT_EQ(runColour(0, 5), "#440154");
    EXPECT_EQ(runColour(4, 5), "#79d151");
    // A lone run is both first and last, with no steps between; it must take the colour at the
    // start of the ramp.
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
    // The ticks are multiples of the step inside the range, not its ends: with step 0.5, the first
    // at or above -2.07 is -2 and the last at or below 0.31 is 0. The number of decimals comes
    // with them, so that -1.5 and -1 can be labelled alike.
    ticks = roundTicks(-2.07, 0.31, 5);
    EXPECT_EQ(ticks.step, 0.5);
    EXPECT_EQ(ticks.decimals, 1);
    EXPECT_EQ(ticks.values, (std::vector<double>{-2, -1.5, -1, -0.5, 0}));
    // Negative zero equals zero but would print with a minus sign, so the formatting has to remove
    // it.
    EXPECT_EQ(formatTick(-0.0, 1), "0.0");
    EXPECT_EQ(formatSignificant(2.1666), "2.17");
    // Three significant digits shorten the decimals only. Digits before the point are kept, or
    // 1234.4 would become 1230.
    EXPECT_EQ(formatSignificant(1234.4), "1234");
}

// The DXF as (code, value) pairs.
std::vector<std::pair<int, std::string>> dxfGroups(const std::string& text) {
    std::vector<std::pair<int, std::string>> groups;
    std::istringstream in(text);
    std::string code, value;
    // An ASCII DXF file alternates a line for the group code with a line for its value. Reading
    // both in one condition drops an unpaired last line. stoi throws if the code line is no
    // number, which is how a writer that gets out of step would usually show up.
    while (std::getline(in, code) && std::getline(in, value)) {
        groups.emplace_back(std::stoi(code), value);
    }
    return groups;
}

// Coordinates are kept as text, X then Y, so the tests also pin how they are written: "60.5" and
// "60.50" would be equal as numbers.
struct Entity {
    std::string type, layer;
    std::vector<std::pair<std::string, std::string>> vertices;
};

// POLYLINE, POINT and the like of the ENTITIES section, each with its vertices.
std::vector<Entity> dxfEntities(const std::string& text) {
    std::vector<Entity> entities;
    // Set at the section's name and not cleared again. Layer names and other groups before that
    // point are skipped.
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
                // A VERTEX record belongs to the POLYLINE opened before it. back() relies on that
                // order; a vertex without a preceding entity would be undefined behaviour.
                entities.back().vertices.emplace_back();
            }
        } else if (code == 8 && (current == "POLYLINE" || current == "POINT")) {
            // The condition on current takes the layer from the entity itself and ignores the one
            // on its VERTEX records. In the same way, coordinates that stand on the POLYLINE
            // record are not taken for a vertex.
            entities.back().layer = value;
        } else if ((code == 10 || code == 20) && (current == "VERTEX" || current == "POINT")) {
            if (current == "POINT") {
                // A POINT has its coordinates on its own record, with no VERTEX to open an entry.
                // Group 10 therefore creates the entry, and group 20 finds it there and completes
                // it.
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
        // The name is taken from the group right after the record's start, so the writer must put
        // it first in a LAYER record. The loop's bound i + 1 keeps that access inside the list.
        if (groups[i] == std::pair<int, std::string>{0, "LAYER"}) {
            layers.push_back(groups[i + 1].second);
        }
    }
    // Layers go by year, not by run: the three runs need two, and runs 1/1 and 1/2 share YEAR_001.
    // The five entities checked below are the limit, the initial shore and the three runs, in that
    // order.
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "LIMIT", "INITIAL", "YEAR_001", "YEAR_002"}));

    std::vector<Entity> entities = dxfEntities(text);
    ASSERT_EQ(entities.size(), 5u);
    using Vertices = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(entities[0].layer, "LIMIT");
    // The coast's values are floats and written as short as they go, "60.5" or "100"; values from
    // the scripts are hundredths and keep two decimals, as in "100.25" for the runs.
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
    // Limit and initial shore make two entities. The run gives three more: index 0 alone, indices
    // 2 and 3 together, and index 5 alone. A single known point can't form a line, so it is
    // written as a POINT and not lost.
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
    // The limit of 60.5 gives Y = 2000 - 60.5 = 1939.5, and the distances 0, 50 and 100 move to X.
    // Transformed values carry no padding zeros, unlike the script coordinates.
    EXPECT_EQ(entities[0].vertices,
              (Vertices{{"1000", "1939.5"}, {"1050", "1939.5"}, {"1100", "1939.5"}}));
    EXPECT_EQ(entities[1].layer, "INITIAL");
    EXPECT_EQ(entities[1].vertices.back(), (std::pair<std::string, std::string>{"1100", "1898"}));
    EXPECT_EQ(entities[3].layer, "YEAR_002");
    EXPECT_EQ(entities[3].vertices,
              (Vertices{{"1000", "1899"}, {"1050", "1898.75"}, {"1100", "1898.5"}}));
    auto groups = dxfGroups(out.str());
    auto at = std::find(groups.begin(), groups.end(), std::pair<int, std::string>{9, "$EXTMIN"});
    // The corner's X and Y are the two groups after the variable's name, so the entry must exist
    // before at[1] and at[2] are read. The lowest Y comes from the initial shore's last point,
    // 2000 - 102 = 1898; the runs reach no further than 101.50.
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
    // The first run's first shore position is 100, so the factors give 250, 1000 and 100. In the
    // layer name the decimal point of 2.5 becomes an underscore, and a factor of 1 leaves the
    // names as they are.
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
        // Year 2 has no run here and so gets no layer: the table follows the runs present, not the
        // range of years.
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
    // The '<' directly after the sign shows that the text ends there, without the "(fitted to the
    // data)" that belongs to an exaggeration the picture chose itself.
    EXPECT_NE(svg.find("cross-shore exaggeration 20\u00d7<"), std::string::npos);
    options.exaggeration = 1;  // far too flat: the view keeps a usable height
    EXPECT_NO_THROW(makeSvg(e, options));
    options.exaggeration = 5000;
    try {
        makeSvg(e, options);
        ADD_FAILURE() << "an exaggeration of 5000 was accepted";
    } catch (const OptionError& error) {
        // The refusal must name the value, so that the user can tell which option to change. It
        // comes as an OptionError, which sets it apart from errors in the input.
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
    // A maximum equal to the number of runs thins nothing. "100 runs, all drawn" doesn't contain
    // "runs drawn", so the two searches below tell the wordings apart.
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
    // The slice runs from the start of the path to just before its closing tag. An M opens a
    // stretch in the path's data, so points 0 and 1, then 3 and 4, give two. One M would mean that
    // the line bridges the unknown point.
    std::string d = svg.substr(run, svg.find("</path>", run) - run);
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
    EXPECT_NE(svg.find("Gaps: points that a script"), std::string::npos);
    EXPECT_EQ(makeSvg(makeEvolution(5, {{1, 1}}), {}).find("Gaps:"), std::string::npos);
}

TEST(Svg, RunsNamedWithTheirModelTime) {
    Evolution e = makeEvolution(5, {{1, 1}, {1, 2}, {2, 1}});
    e.runs[0].elapsed = 10;
    e.runs[1].elapsed = 13.5;
    e.runs[2].elapsed = 23.5;
    PictureOptions options;
    // The unit "d" is spelled "days" in the picture, while the table's headings keep it as given,
    // "(10 d)". The elapsed times are totals since the start, so the last run's 23.5 is also the
    // length shown in the title.
    options.timeUnit = "d";
    std::string svg = makeSvg(e, options);
    std::vector<std::string> shown = texts(svg);
    for (const char* name :
         {"year 1, file 1 \u2014 10 days", "year 1, file 2 \u2014 13.5 days",
          "year 2, file 1 \u2014 23.5 days", "prova: shoreline evolution over 23.5 days"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
    }
    EXPECT_NE(svg.find("<title>year 2, file 1 \u2014 23.5 days</title>"), std::string::npos);
    std::ostringstream csv;
    writeCsv(e, csv, "d");
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\r')),
              "distance,limit,initial,Y001_F001 (10 d),Y001_F002 (13.5 d),Y002_F001 (23.5 d)");

    // Without the wave-climate files, the names of old.
    e.runs[2].elapsed.reset();
    e.runs[1].elapsed.reset();
    e.runs[0].elapsed.reset();
    shown = texts(makeSvg(e, options));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "year 2, file 1"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "prova: shoreline evolution"), shown.end());
    // Empties the stream first. Otherwise the second table would be appended and the check below
    // would read the first table's heading again.
    csv.str("");
    writeCsv(e, csv, "d");
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\r')),
              "distance,limit,initial,Y001_F001,Y001_F002,Y002_F001");
}

TEST(Svg, MoreThanSixRunsSetTheYearsApartAndThinTheLegend) {
    std::vector<std::pair<int, int>> runs;
    for (int year = 1; year <= 3; ++year) {
        for (int file = 1; file <= 3; ++file) {
            runs.emplace_back(year, file);
        }
    }
    std::string svg = makeSvg(makeEvolution(5, runs), {});
    std::vector<std::string> dashes;
    for (const auto& path : elements(svg, "path", "run")) {
        // An absent dash attribute counts as "solid", so the list also proves that solid lines
        // carry none. The class is matched as a whole word: "run" does not pick up the "run-key"
        // samples of the legend.
        dashes.push_back(path.count("stroke-dasharray") ? path.at("stroke-dasharray") : "solid");
    }
    EXPECT_EQ(dashes, (std::vector<std::string>{"solid", "solid", "solid", "8 4", "8 4", "8 4",
                                                "1.5 3.5", "1.5 3.5", "1.5 3.5"}));
    // The legend names the first run and the end of each year, in their styles.
    std::vector<std::string> keys;
    for (const auto& key : elements(svg, "path", "run-key")) {
        keys.push_back(key.count("stroke-dasharray") ? key.at("stroke-dasharray") : "solid");
    }
    // Year 1 gives two entries, its first and its last file; years 2 and 3 give their last files.
    // That makes four for nine runs, with the dashes of their years.
    EXPECT_EQ(keys, (std::vector<std::string>{"solid", "solid", "8 4", "1.5 3.5"}));
    std::vector<std::string> shown = texts(svg);
    for (const char* name :
         {"year 1, file 1", "year 1, file 3", "year 2, file 3", "year 3, file 3"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
    }
    // The run is still drawn, just not named in the legend. texts reads <text> elements, so a name
    // in a <title> would not count.
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "year 2, file 2"), shown.end());

    // Six runs: one entry each, all lines solid.
    runs.resize(6);
    svg = makeSvg(makeEvolution(5, runs), {});
    EXPECT_EQ(elements(svg, "path", "run-key").size(), 6u);
    for (const auto& path : elements(svg, "path", "run")) {
        EXPECT_EQ(path.count("stroke-dasharray"), 0u);
    }
}

// A coast of 60 points 10 apart (0 to 590), whose wave file moves points 10 to 40, with a wall
// close behind points 18 to 22 and the last run held on it at point 20 and showing an odd-even
// zig-zag on points 26 to 36.
Evolution markedCoast() {
    Evolution e;
    e.base = "prova";
    for (std::size_t j = 0; j < 60; ++j) {
        e.coast.shore.push_back(100);
        // j counts from 0 and the points from 1, so 17 to 21 are points 18 to 22. There the limit
        // lies 3 behind the shore at 100; elsewhere it is 40 behind.
        e.coast.limit.push_back(j >= 17 && j <= 21 ? 97 : 60);
        e.distance.push_back(static_cast<Hundredths>(j) * 1000);
    }
    WaveFile wave;
    wave.file = 1;
    wave.dx = 10;
    wave.activeFirst = 10;
    wave.activeLast = 40;
    // One depth per moving point: 40 - 10 + 1 = 31. activeFirst and activeLast are point numbers
    // from 1, unlike the indices used for the shore.
    wave.depth.assign(31, 5);
    e.waveFiles = {wave};
    e.filesPerYear = 1;
    for (int year = 1; year <= 2; ++year) {
        DrawnRun run;
        run.year = year;
        run.file = 1;
        run.vertices.shore.assign(60, 10000);
        run.vertices.distance = e.distance;
        e.runs.push_back(run);
    }
    // A reference into the vector: adding another run after this line could move the elements and
    // leave it dangling.
    DrawnRun& last = e.runs.back();
    // 97.00 is exactly the limit at index 19, point 20, which makes it held. The first run stays
    // at 100.00 everywhere, so what the tests find comes from the second run.
    last.vertices.shore[19] = 9700;
    for (std::size_t j = 25; j <= 35; ++j) {
        // Even indices stand at 100.40 and odd ones at 99.60. From 25 to 35 that is five advances
        // and six retreats, so the volumes don't cancel in the budget.
        last.vertices.shore[j] = j % 2 == 0 ? 10040 : 9960;
    }
    return e;
}

// The tick loop ends whatever the range: beyond 2^53 a step no longer moves a value, and an
// infinite or empty range has no ticks to step through.
TEST(Ticks, BoundedInStepsWhateverTheRange) {
    struct Case {
        double low, high;
        std::size_t most;  // ticks at most
    };
    const double huge = std::numeric_limits<double>::max();
    // The second case has a range of 2 where doubles lie 1 apart, so a smaller step may round back
    // to the same value. Near 9.2e18 they lie 1024 apart. From -huge to huge the difference itself
    // overflows to infinity though both ends are finite. A loop that adds the step until it passes
    // the end could run forever on such ranges.
    const Case cases[] = {
        {0, 3000, 9},
        {8999999815811071.0, 8999999815811073.0, 6},
        {9.2e18 - 9.2e9, 9.2e18 + 9.2e9, 6},
        {-huge, huge, 7},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 1, 0},
        {1, 1, 1},
        {0, 1e-300, 6},
    };
    for (const Case& c : cases) {
        const Ticks ticks = roundTicks(c.low, c.high, 5);
        EXPECT_LE(ticks.values.size(), c.most) << c.low << " " << c.high;
        EXPECT_TRUE(std::is_sorted(ticks.values.begin(), ticks.values.end()));
        // Sorted allows repeats; finding no equal neighbours rules them out, as they would draw
        // the same tick twice.
        EXPECT_EQ(std::adjacent_find(ticks.values.begin(), ticks.values.end()), ticks.values.end());
        for (double value : ticks.values) {
            EXPECT_TRUE(std::isfinite(value));
            EXPECT_FALSE(formatTick(value, ticks.decimals).empty());
        }
    }
}

// A session described (the scheme a tool computed it with) gets the line under every figure's
// title, and the panels and the legend move down to make room for it.
TEST(Svg, ASessionsDescriptionStandsUnderTheTitle) {
    Evolution e = markedCoast();
    PictureSummary plain;
    makeSvg(e, {}, &plain);
    EXPECT_EQ(plain.plan.top, layout::kTop);
    e.description = "face-centred scheme <1>";
    PictureSummary described;
    const std::string svg = makeSvg(e, {}, &described);
    EXPECT_EQ(described.plan.top, layout::kTop + layout::kDescriptionHeight);
    // The same line must appear once in the plan picture, the transects and the budget. The
    // description holds "<1>", so the search for the complete element text also checks the
    // escaping.
    for (const std::string& figure :
         {svg, makeTransectSvg(e, {{19, "chosen"}}, {}), makeBudgetSvg(e, sandBudget(e), {})}) {
        const auto lines = elements(figure, "text", "description");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(figure.find(">face-centred scheme &lt;1&gt;</text>"), std::string::npos);
    }
}

// A shore position near 2^63 (which lido still writes, as asterisks) once overflowed the
// rounding of drawing coordinates into bytes that are no number, and the exaggeration into "inf".
TEST(Svg, CoordinatesStayNumbersForAShoreNearTwoToThe63) {
    Evolution e;
    e.base = "p";
    // Just below 2^63, about 9.22e18. The run's only point is unknown, so the known positions in
    // this picture are the coast's shore and limit.
    e.coast.shore = {9.2e18f};
    e.coast.limit = {0};
    DrawnRun run;
    run.year = 1;
    run.file = 1;
    run.vertices.shore = {kUnknown};
    run.vertices.distance = {0};
    e.runs = {run};
    e.distance = {0};
    PictureSummary summary;
    const std::string svg = makeSvg(e, {}, &summary);
    EXPECT_TRUE(std::isfinite(summary.exaggeration) && summary.exaggeration > 0);
    EXPECT_EQ(lido::text::validUtf8(svg), svg);
    // The blank before the names matters: it keeps "stroke-width" from being taken for "width".
    const std::regex coordinate(" (x|y|x1|y1|x2|y2|cx|cy|width|height)=\"([^\"]*)\"");
    std::size_t count = 0;
    for (auto m = std::sregex_iterator(svg.begin(), svg.end(), coordinate);
         m != std::sregex_iterator(); ++m, ++count) {
        const std::string value = (*m)[2];
        EXPECT_TRUE(std::regex_match(value, std::regex("-?[0-9]+(\\.[0-9])?|100%"))) << value;
    }
    // Without a count the loop would pass on a picture in which the pattern matches nothing.
    EXPECT_GT(count, 20u);
    // Beyond what a drawing holds, coordinates are clipped to 1e15, never garbled.
    EXPECT_EQ(svg::number(1e30), "1000000000000000");
    EXPECT_EQ(svg::number(-std::numeric_limits<double>::infinity()), "-1000000000000000");
    // NaN compares false with both bounds, so clipping alone would let it through; it needs its
    // own answer, 0.
    EXPECT_EQ(svg::number(std::nan("")), "0");
}

TEST(Svg, MarksWhereTheyBelong) {
    const Evolution e = markedCoast();
    PictureSummary summary;
    std::string svg = makeSvg(e, {}, &summary);
    const PanelGeometry& plan = summary.plan;
    ASSERT_EQ(plan.xLow, 0);
    ASSERT_EQ(plan.xHigh, 590);
    // Turns a distance along the coast into the picture's horizontal coordinate. The 590 is fixed
    // here, hence the two assertions on the axis before it.
    auto px = [&](double distance) { return plan.left + distance / 590 * plan.width; };
    // 0.05 is half a unit of the single decimal that the picture writes, so it allows for rounding
    // and nothing more.
    auto near = [](const std::string& text, double value) {
        return std::fabs(std::stod(text) - value) <= 0.05;
    };

    // The reaches no run moves, shaded in both panels: points 1 to 9 up to midway to point 10,
    // and from midway between points 40 and 41 to the end.
    auto frozen = elements(svg, "rect", "frozen");
    // Two reaches in each of two panels, the plan's pair first. Point 9 is at 80 and point 10 at
    // 90, which puts the first edge at 85; points 40 and 41, at 390 and 400, put the second at
    // 395.
    ASSERT_EQ(frozen.size(), 4u);
    EXPECT_TRUE(near(frozen[0]["x"], plan.left));
    EXPECT_TRUE(near(frozen[0]["width"], px(85) - plan.left));
    EXPECT_TRUE(near(frozen[1]["x"], px(395)));
    EXPECT_TRUE(near(frozen[1]["width"], plan.left + plan.width - px(395)));
    EXPECT_EQ(frozen[2]["x"], frozen[0]["x"]);  // the change panel
    EXPECT_NE(frozen[2]["y"], frozen[0]["y"]);

    // The wall: the limit within 5 of the shore on points 18 to 22.
    auto wall = elements(svg, "path", "near-limit");
    // One path, so the five points join into a single stretch. Its ends are the distances of
    // points 18 and 22, (18 - 1) * 10 = 170 and 210.
    ASSERT_EQ(wall.size(), 1u);
    auto along = vertices(wall[0]["d"]);
    ASSERT_FALSE(along.empty());
    EXPECT_NEAR(along.front().first, px(170), 0.05);
    EXPECT_NEAR(along.back().first, px(210), 0.05);

    // The one point held on its limit after the last run.
    auto held = elements(svg, "circle", "held");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(near(held[0]["cx"], px(190)));

    // The odd-even mode: a sign on the plan at the zig-zag, the run flagged in the legend and a
    // note that points to the guide.
    auto sign = elements(svg, "text", "odd-even");
    ASSERT_EQ(sign.size(), 1u);
    double x = std::stod(sign[0]["x"]);
    // Points 26 to 36 lie at 250 to 350. The test accepts a sign anywhere over the zig-zag and
    // does not fix which point carries it.
    EXPECT_GE(x, px(250) - 0.05);
    EXPECT_LE(x, px(350) + 0.05);
    EXPECT_EQ(elements(svg, "text", "odd-even-flag").size(), 1u);
    std::string note;
    const std::regex noteText("<text[^>]*class=\"odd-even-note\"[^>]*>([^<]*)<");
    for (auto t = std::sregex_iterator(svg.begin(), svg.end(), noteText);
         t != std::sregex_iterator(); ++t) {
        // The note is spread over several text lines. Joining them with blanks lets the searches
        // below find a phrase wherever it was wrapped.
        note += (note.empty() ? "" : " ") + std::string((*t)[1]);
    }
    EXPECT_NE(note.find("Odd-even mode above 0.1 m in 1 of 2 runs; largest 0.4 m (year 2, file "
                        "1, at "),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("See \u201cThe odd-even mode\u201d in docs/user-guide.md."),
              std::string::npos)
        << note;

    // Above a higher threshold nothing is flagged; with the limit far, no wall.
    PictureOptions options;
    // 0.5 is above the zig-zag's 0.4, so the sign and the flag must both go. A near limit of 1 is
    // less than the wall's distance of 3, which leaves point 20, where shore and limit are both
    // 97.
    options.oddEvenThreshold = 0.5;
    options.nearLimit = 1;
    PictureSummary quieter;
    svg = makeSvg(e, options, &quieter);
    EXPECT_EQ(quieter.oddEvenRuns, 0u);
    EXPECT_TRUE(elements(svg, "text", "odd-even").empty());
    EXPECT_TRUE(elements(svg, "text", "odd-even-flag").empty());
    EXPECT_EQ(elements(svg, "path", "near-limit").size(), 1u);  // the held point itself
}

TEST(Csv, TransectsAndBudgetTables) {
    Evolution e = markedCoast();
    e.runs[0].elapsed = 2190;
    e.runs[1].elapsed = 4380;
    std::ostringstream transects;
    // Transects are chosen by index and titled by point number: index 19 is point 20 at 190. The
    // reasons, "chosen" and "largest advance", do not enter the table. The initial row prints
    // floats, "100", where the runs print hundredths, "100.00".
    writeTransectCsv(e, {{19, "chosen"}, {25, "largest advance"}}, transects, "h", "m");
    EXPECT_EQ(transects.str(),
              "run,elapsed (h),x=190 m (point 20),x=250 m (point 26)\r\n"
              "initial,0,100,100\r\n"
              "Y001_F001,2190,100.00,100.00\r\n"
              "Y002_F001,4380,97.00,99.60\r\n");

    std::vector<RunBudget> budgets = sandBudget(e);
    std::ostringstream budget;
    writeBudgetCsv(e, budgets, budget, "h", "m");
    std::vector<std::string> rows;
    std::istringstream in(budget.str());
    // getline splits at '\n' and leaves the '\r' of the line end, which is why the expected rows
    // finish with "\r".
    for (std::string row; std::getline(in, row);) {
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 3u);
    // In the rows below, the truncation bound is 31 points * weight 50 * 0.01 = 15.50, a hundredth
    // of shore position on each moving point. The first run changes nothing and closes. The second
    // is off by -170.00, far outside that bound, so it reads "differs", with the point held on its
    // limit counted and named in the note.
    EXPECT_EQ(rows[0],
              "run,elapsed (h),first point,last point,volume change (m3),point terms (m3),"
              "difference (m3),truncation bound (m3),truncation shift (m3),model imbalance (m3),"
              "imbalance bound (m3),held points,budget,note\r");
    // No point's script changed in the first run: taken as not moved, with no shift; the bound
    // of 31 points of weight 5 * 10, each end truncated: 5.39 * sqrt(31 * 2 * 50^2 / 12e4).
    EXPECT_EQ(rows[1], "Y001_F001,2190,10,40,0.00,0.00,0.00,15.50,0.00,0.00,6.12,0,closes,\r");
    // Point 20 lost 3 (-150 from 5 * dy * 10); of points 26 to 36, five gained 0.4 and six
    // lost 0.4 (-20).
    EXPECT_EQ(rows[2],
              "Y002_F001,4380,10,40,-170.00,0.00,-170.00,15.50,0.00,-170.00,6.12,1,differs,"
              "points held on their limit\r");
}

}  // namespace
}  // namespace lido::plot
