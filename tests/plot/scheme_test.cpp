// lido-plot on the sessions lido-run leaves: the face-centred pocket beach drawn with its scheme
// (its description in the titles, its stretch, its times in seconds, its groynes and its
// nourishment on the plan view, its own budget), a description that no longer matches the
// scripts left out, and calendar dates on every time axis with --start-date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "output/scheme_file.h"
#include "plot_fixtures.h"
#include "png_image.h"
#include "runtime/exit_status.h"
#include "svg_reading.h"

namespace lido::plot::testing {
namespace {

namespace fs = std::filesystem;

// The file names here are relative, so the run needs a working folder that already holds
// groynes.csv, sources.csv and answers.txt, which runPocket copies in first.
const std::vector<std::string> kPocketRun{
    "--scheme",    "face-centred", "--law",       "cerc",      "--structures",
    "groynes.csv", "--sources",    "sources.csv", "--answers", "answers.txt"};

// A copy of an example's inputs in the folder.
void copyExample(const std::string& name, const TempDir& dir) {
    // The walk doesn't descend into subfolders, and copy_file throws if the target exists, so the
    // destination must not hold a file of the same name. The two names left out below are not
    // inputs.
    for (const auto& entry : fs::directory_iterator(examplePath(name))) {
        const std::string file = entry.path().filename().string();
        if (file != "README.md" && file != "make_example.py") {
            fs::copy_file(entry.path(), dir.path() / file);
        }
    }
}

// The pocket beach run by lido-run on the face-centred scheme.
void runPocket(const TempDir& dir) {
    copyExample("pocket", dir);
    lido::testing::RunOptions options;
    options.args = kPocketRun;
    options.workDir = dir.path();
    // ASSERT_* needs a function that returns void, so a failed run is reported through gtest
    // rather than returned. It ends this helper alone, not the test that called it.
    RunResult run = lido::testing::runProgram(LIDO_RUN_EXECUTABLE, options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The plots take the scheme from this description, so the tests that draw the pocket beach
    // rest on it being there.
    ASSERT_TRUE(dir.exists("baia_scheme.json"));
}

// The part must lie within a single text: a phrase split over two entries is not found, and an
// empty list gives false.
bool contains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

TEST(PlotScheme, ThePocketBeachIsDrawnWithItsScheme) {
    TempDir dir;
    runPocket(dir);
    RunResult plot =
        runPlot({"--answers", "answers.txt", "--format", "svg,png", "baia"}, dir.path());
    ASSERT_EQ(plot.exitStatus, 0) << plot.err;
    // A description that is refused is named in a warning on standard error, so its name missing
    // there shows that it was accepted. The 94348800 s checked next are 1092 days, or 2.99 years.
    EXPECT_EQ(plot.err.find("baia_scheme.json"), std::string::npos) << plot.err;
    // The CERC law's times are seconds, shown in years.
    EXPECT_NE(plot.out.find("model times: 2.99 years in all (94348800 s)"), std::string::npos)
        << plot.out;

    const std::string evolution = dir.read("baia_evolution.svg");
    expectWellFormedXml(dir, "baia_evolution.svg");
    const std::vector<std::string> shown = texts(evolution);
    EXPECT_TRUE(contains(shown,
                         "face-centred scheme: points 2 to 120 move, both ends closed, "
                         "CERC law, K 0.39, 4 groynes, 1 source; up to 2 sub-steps a step"));
    // Only the two end points never move: the scheme's stretch, not points 4 to 48.
    EXPECT_EQ(elements(evolution, "rect", "frozen").size(), 4u);  // two in each panel
    // With points 2 to 120 of 121 moving, each fixed stretch is a single point, and its label
    // still reads as a range.
    EXPECT_NE(evolution.find("Points 1 to 1: never moved"), std::string::npos);
    EXPECT_NE(evolution.find("Points 121 to 121: never moved"), std::string::npos);
    EXPECT_TRUE(contains(shown, "Shaded: outside points 2 to 120,"));
    // The four groynes at faces 70, 78, 86 and 94 (1712.5 m to 2312.5 m), in that order, 200 m
    // apart on the plan view; the nourishment over points 45 to 55.
    const auto groynes = elements(evolution, "line", "structure");
    // The count is asserted, not just expected, because the lines below index the first two
    // groynes.
    ASSERT_EQ(groynes.size(), 4u);
    // Faces 70 and 78 are 8 cells of 25 m apart, so 200 m. On an axis of 3000 m drawn 760 units
    // wide that comes to about 50.67 units.
    const double spacing = std::stod(groynes[1].at("x1")) - std::stod(groynes[0].at("x1"));
    EXPECT_NEAR(spacing, 200.0 / 3000 * 760, 0.1);
    for (std::size_t k = 0; k < groynes.size(); ++k) {
        // Each groyne is measured from the first one, which also checks their order. An error in
        // the measured spacing counts three times at the last groyne, and the tolerance is 0.15
        // here against 0.1 above.
        EXPECT_NEAR(std::stod(groynes[k].at("x1")) - std::stod(groynes[0].at("x1")),
                    static_cast<double>(k) * spacing, 0.15);
    }
    EXPECT_NE(evolution.find("Groyne at face 70 (between points 69 and 70), 60 m seaward"),
              std::string::npos);
    const auto sources = elements(evolution, "rect", "source");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_NE(evolution.find("nourishment: points 45 to 55"), std::string::npos);
    // In the picture: the groyne's colour along its line, the nourishment's under its reach.
    const Image image = readPng((dir.path() / "baia_evolution.png").string());
    // The coordinates read from the SVG are handed over unscaled, so these checks rely on the PNG
    // and the SVG sharing the same units.
    auto pixel = [&](double x, double y) { return pixelAt(image, x, y); };
    const double gx = std::stod(groynes[0].at("x1"));
    // Halfway down the line, clear of its two ends. The comparison is exact, so nothing may be
    // drawn over the groyne at this point.
    const double gy = (std::stod(groynes[0].at("y1")) + std::stod(groynes[0].at("y2"))) / 2;
    EXPECT_EQ(pixel(gx, gy), (Rgb{0x6b, 0x3d, 0x12}));
    // The middle of the rectangle's width and 5 units below its top edge, as y grows downwards in
    // SVG. The colour must be exact here too, with no blending.
    const double sx = std::stod(sources[0].at("x")) + std::stod(sources[0].at("width")) / 2;
    const double sy = std::stod(sources[0].at("y")) + 5;
    EXPECT_EQ(pixel(sx, sy), (Rgb{0x1a, 0x98, 0x50}));

    // The budget is the description's own, run by run, with the sub-steps.
    const output::SchemeDescription description =
        output::readSchemeJson(dir.read("baia_scheme.json"));
    // One header line and then one row per run, in the description's order. The count is asserted
    // so that rows[r + 1] exists for every run below.
    const std::vector<std::string> rows = lines(dir.read("baia_budget.csv"));
    ASSERT_EQ(rows.size(), 1 + description.runs.size());
    // The first 46 characters stop inside the fifth column's name. They are enough to pin the
    // units, seconds and cubic metres, and the order of the columns read by index below.
    EXPECT_EQ(rows[0].substr(0, 46), "run,start (s),duration (s),low end (m3),high e");
    for (std::size_t r = 0; r < description.runs.size(); ++r) {
        const std::vector<std::string> row = cells(rows[r + 1]);
        const model::RunFacts& facts = description.runs[r].facts;
        ASSERT_EQ(row.size(), 15u);
        // These comparisons are exact, so the table must write its numbers with enough digits to
        // read back as the same doubles that the description gives.
        EXPECT_EQ(std::stod(row[1]), facts.startTime);
        EXPECT_EQ(std::stod(row[5]), facts.budget.added);
        EXPECT_EQ(std::stod(row[7]), facts.budget.stored);
        EXPECT_EQ(std::stoll(row[10]), facts.subSteps);
        EXPECT_EQ(std::stoll(row[11]), facts.largestSubSteps);
        EXPECT_EQ(std::stod(row[12]), facts.stabilityNumber);
    }
    EXPECT_EQ(cells(rows[1])[11], "2");  // the winter's steps are cut in two
    const std::string budget = dir.read("baia_budget.svg");
    expectWellFormedXml(dir, "baia_budget.svg");
    EXPECT_EQ(elements(budget, "text", "sub-step-count").size(), description.runs.size());
    EXPECT_TRUE(contains(texts(budget), "\u00d72"));
}

TEST(PlotScheme, ADescriptionThatDoesNotMatchIsLeftOutWithAWarning) {
    // Each case spoils the folder after lido-run has finished and before lido-plot reads it. The
    // last one leaves an unclosed JSON object, and its expected text is only the file's name, so
    // the parser's own wording is not pinned.
    const struct {
        const char* name;
        std::function<void(const TempDir&)> spoil;
        const char* warning;
    } cases[] = {
        {"a script rewritten since",
         [](const TempDir& dir) {
             // The same size, one digit of a vertex changed.
             std::string script = dir.read("baia_001_002.scr");
             // Searching from "_pline" skips any digits in the commands before it and lands on the
             // first vertex. The script must hold a polyline for the index to be valid.
             const std::size_t digit = script.find_first_of("0123456789", script.find("_pline"));
             // A 1 becomes 2 and any other digit becomes 1, so the byte changes whatever it was
             // while the length stays. A comparison of sizes alone would not notice.
             script[digit] = script[digit] == '1' ? '2' : '1';
             dir.write("baia_001_002.scr", script);
         },
         "baia_001_002.scr is not the script it describes"},
        {"another coast",
         [](const TempDir& dir) {
             std::string json = dir.read("baia_scheme.json");
             // 17 is the length of the text replaced, "pointCount": 121 with its quotes. The
             // result is still well-formed JSON, so it is the comparison with the coast that
             // refuses it. If the spacing in the file changed, find would fail and replace would
             // throw.
             json.replace(json.find("\"pointCount\": 121"), 17, "\"pointCount\": 120");
             dir.write("baia_scheme.json", json);
         },
         "it describes a coast of 120 points, and costa.inp has 121"},
        {"not a description", [](const TempDir& dir) { dir.write("baia_scheme.json", "{"); },
         "baia_scheme.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The spoiling rewrites files in place, so every case has a fresh folder and a run of its
        // own.
        runPocket(dir);
        c.spoil(dir);
        RunResult plot = runPlot({"--answers", "answers.txt", "baia"}, dir.path());
        // An unusable description costs only a warning: the plot still succeeds, without the title
        // and the groynes that came from it.
        ASSERT_EQ(plot.exitStatus, 0) << plot.err;
        EXPECT_NE(plot.err.find("lido-plot: warning: baia_scheme.json: "), std::string::npos)
            << plot.err;
        EXPECT_NE(plot.err.find(c.warning), std::string::npos) << plot.err;
        EXPECT_NE(plot.err.find("it is left out"), std::string::npos);
        const std::string evolution = dir.read("baia_evolution.svg");
        EXPECT_FALSE(contains(texts(evolution), "face-centred scheme"));
        EXPECT_TRUE(elements(evolution, "line", "structure").empty());
        // The budget is then read from the scripts, as for lido's scheme.
        EXPECT_NE(lines(dir.read("baia_budget.csv"))[0].find("volume change"), std::string::npos);
    }
}

TEST(PlotDates, TheStartDateDatesEveryTimeAxisTableAndPage) {
    // lido's own session of the bundled example, its files' dt in hours.
    TempDir beach;
    copyExample("beach", beach);
    ASSERT_EQ(lido::testing::runLidoIn(beach, beach.read("answers.txt")).exitStatus, 0);
    RunResult plot =
        runPlot({"--answers", "answers.txt", "-t", "h", "--start-date", "2021-01-01", "spiaggia"},
                beach.path());
    ASSERT_EQ(plot.exitStatus, 0) << plot.err;
    // 26280 h are 1095 days, three years of 365 days. No 29 February falls between the two dates,
    // so the end is again a 1 January.
    EXPECT_NE(plot.out.find("(26280 h, 2021-01-01 to 2024-01-01)"), std::string::npos) << plot.out;
    for (const char* figure : {"spiaggia_transects.svg", "spiaggia_budget.svg"}) {
        const std::string svg = beach.read(figure);
        std::vector<std::string> ticks;
        // Only the labels of the x axis are captured, so a date elsewhere in the figure cannot
        // satisfy the check. The iterator refers to both the string and the expression, which is
        // why both are named variables that outlive the loop.
        const std::regex tick("<text[^>]*class=\"x-tick\"[^>]*>([^<]*)<");
        for (auto t = std::sregex_iterator(svg.begin(), svg.end(), tick);
             t != std::sregex_iterator(); ++t) {
            ticks.push_back((*t)[1]);
        }
        EXPECT_TRUE(contains(ticks, "2022-01")) << figure;
        EXPECT_TRUE(contains(texts(svg), "Date (UTC), model time 0 at 2021-01-01")) << figure;
    }
    // 0.25 years are 2190 h, or 91.25 days: 91 days after 1 January is 2 April, and the quarter
    // day gives 06:00.
    EXPECT_TRUE(contains(texts(beach.read("spiaggia_evolution.svg")),
                         "year 1, file 1 \u2014 0.25 years, 2021-04-02 06:00"));
    EXPECT_NE(lines(beach.read("spiaggia_shorelines.csv"))[0].find(
                  "Y001_F001 (2190 h, 2021-04-02 06:00)"),
              std::string::npos);
    const std::vector<std::string> transects = lines(beach.read("spiaggia_transects.csv"));
    EXPECT_EQ(cells(transects[0])[2], "date (UTC)");
    // The first row is model time 0 and the last is the end of the session. A time at midnight is
    // written as the bare date, without 00:00.
    EXPECT_EQ(cells(transects[1])[2], "2021-01-01");
    EXPECT_EQ(cells(transects.back())[2], "2024-01-01");
    EXPECT_NE(beach.read("spiaggia_evolution.html").find("2021-07-02 12:00"), std::string::npos);

    // The face-centred pocket beach, its times in seconds: the first season ends 91 days on.
    TempDir pocket;
    runPocket(pocket);
    plot = runPlot({"--answers", "answers.txt", "--start-date", "2020-10-01T06:00", "baia"},
                   pocket.path());
    ASSERT_EQ(plot.exitStatus, 0) << plot.err;
    // With a start date the fourth column holds the run's end date; without one, the low end's
    // volume stands there. 91 days from 1 October lead to 31 December, and the 06:00 of the start
    // is kept.
    EXPECT_EQ(cells(lines(pocket.read("baia_budget.csv"))[1])[3], "2020-12-31 06:00");
}

TEST(PlotDates, ObservationsAreMarkedOnTheTransectsAtTheirDates) {
    TempDir beach;
    copyExample("beach", beach);
    ASSERT_EQ(lido::testing::runLidoIn(beach, beach.read("answers.txt")).exitStatus, 0);
    // Three dates by two distances make six cells, of which four hold a position. The comment
    // line, the CRLF endings and a mix of dates with and without a time are part of what must be
    // accepted.
    beach.write("observed.csv",
                "# surveys\r\ndate,600,1000\r\n2021-06-01,212,\r\n2022-03-01T12:00,209.5,NaN\r\n"
                "2023-01-15,207,201\r\n");
    RunResult plot = runPlot({"--answers", "answers.txt", "--start-date", "2021-01-01",
                              "--observations", "observed.csv", "--format", "svg,png", "spiaggia"},
                             beach.path());
    ASSERT_EQ(plot.exitStatus, 0) << plot.err;
    // The transect at 750 m is drawn although the observations have no column for it.
    EXPECT_NE(plot.out.find("(3 transects at 600, 750 and 1000 m)"), std::string::npos) << plot.out;
    const std::string svg = beach.read("spiaggia_transects.svg");
    expectWellFormedXml(beach, "spiaggia_transects.svg");
    const auto markers = elements(svg, "circle", "observation");
    ASSERT_EQ(markers.size(), 4u);  // the empty cell and the NaN are gaps
    EXPECT_NE(svg.find("Observed at 600 m, point 25, 2022-03-01 12:00: 209.5 m"),
              std::string::npos);
    // Placed by date: 2021-06-01, 2022-03-01 12:00 and 2023-01-15 at 600 m, along the axis in
    // proportion to the days between them.
    auto x = [&](std::size_t k) { return std::stod(markers[k].at("cx")); };
    // From 2021-06-01 it is 273.5 days to the second survey and 593 to the third. Taking the ratio
    // cancels the axis's origin and scale, so the figure's layout does not matter.
    EXPECT_NEAR((x(1) - x(0)) / (x(2) - x(0)), 273.5 / 593.0, 0.002);
    // Two colours are checked at once: the fourth marker, the only one at 1000 m, can match
    // #009e73 only where the third, at 600 m, has #0072b2.
    EXPECT_EQ(markers[3].at("fill"), markers[2].at("fill") == "#0072b2" ? "#009e73" : "");
    const Image image = readPng((beach.path() / "spiaggia_transects.png").string());
    for (std::size_t k = 0; k < markers.size(); ++k) {
        // The markers come transect by transect, so the first three belong to 600 m and the last
        // to 1000 m. The picture must show the same two colours at their centres.
        const Rgb centre = pixelAt(image, x(k), std::stod(markers[k].at("cy")));
        EXPECT_EQ(centre, k < 3 ? (Rgb{0x00, 0x72, 0xb2}) : (Rgb{0x00, 0x9e, 0x73})) << k;
    }

    // A file that cannot be used: one line, naming it and the line; nothing written.
    const struct {
        std::string bytes;
        int status;
        const char* says;
    } bad[] = {
        {"date,600\n2021-13-01,212\n", kExitProblem,
         "observed.csv: line 2: not a date YYYY-MM-DD or YYYY-MM-DDTHH:MM: \"2021-13-01\""},
        {"date,600\n2021-03-01,212,4\n", kExitProblem, "line 2: 3 cells, and the header has 2"},
        {"date,x\n", kExitProblem, "line 1: column 2 of the header is not an alongshore distance"},
        {"date,9000\n", kExitProblem, "the distance 9000 of its header lies beyond the coast"},
    };
    for (const auto& c : bad) {
        TempDir dir;
        copyExample("beach", dir);
        ASSERT_EQ(lido::testing::runLidoIn(dir, dir.read("answers.txt")).exitStatus, 0);
        dir.write("observed.csv", c.bytes);
        // Listed after lido's run and after observed.csv is written, so any name added later can
        // only come from lido-plot.
        const std::vector<std::string> before = dir.entries();
        plot = runPlot({"--answers", "answers.txt", "--start-date", "2021-01-01", "--observations",
                        "observed.csv", "spiaggia"},
                       dir.path());
        EXPECT_EQ(plot.exitStatus, c.status) << plot.err;
        EXPECT_NE(plot.err.find(c.says), std::string::npos) << plot.err;
        EXPECT_EQ(dir.entries(), before);
    }
}

TEST(PlotDates, AStartDateThatCannotBeUsedIsAWrongCommandLine) {
    // The first date has the right form but names a day that does not exist, while the second has
    // the wrong form and is quoted back. A unit such as "tides" has no length to count days with,
    // and dated observations need a start date to be placed on the model's time.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--start-date", "2021-02-30", "prova"}, "--start-date needs a date YYYY-MM-DD"},
        {{"--start-date", "1 Jan 2021", "prova"}, "not \"1 Jan 2021\""},
        {{"-t", "tides", "--start-date", "2021-01-01", "prova"},
         "--start-date needs a time unit lido-plot can turn into dates"},
        {{"--observations", "observed.csv", "prova"}, "--observations needs --start-date"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        copyFixture("small", dir);
        const std::vector<std::string> before = dir.entries();
        RunResult plot = runPlot(c.args, dir.path());
        // These are refused as usage errors, a different status from the kExitProblem given for an
        // observations file that cannot be used. The folder must be left as it was here too.
        EXPECT_EQ(plot.exitStatus, kExitUsage) << plot.err;
        EXPECT_NE(plot.err.find(c.says), std::string::npos) << plot.err;
        EXPECT_EQ(dir.entries(), before);
    }
}

}  // namespace
}  // namespace lido::plot::testing
