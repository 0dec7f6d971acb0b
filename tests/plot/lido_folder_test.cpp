// lido-plot in the folders lido leaves: lido itself runs the sessions, then lido-plot draws them.
// The runs' model times from the wave-climate files, the transects and the sand budget against
// the scripts' own numbers, the marks of the plan view, and sessions that were interrupted,
// failed or left scripts of an earlier session behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "fixtures.h"
#include "model/diagnostics.h"
#include "plot/layout.h"
#include "plot_fixtures.h"
#include "runtime/exit_status.h"
#include "svg_reading.h"

namespace lido::plot::testing {
namespace {

using lido::testing::costaFile;
using lido::testing::runLidoIn;
using lido::testing::uniformCosta;
using Wave = lido::testing::WaveFile;

// Without --crs the GIS layers are in local coordinates, which lido-plot says last.
const std::string kNoCrs =
    "lido-plot: warning: no --crs: the GIS layers are in local coordinates and name no "
    "coordinate reference system";

// Runs lido in the folder; the session must end as `status` says.
void runLido(const TempDir& dir, const std::string& answers, int status = 0) {
    RunResult result = runLidoIn(dir, answers);
    ASSERT_EQ(result.exitStatus, status) << result.out << result.err;
}

// The shore position of point `point` (from 1) as the script writes it.
std::string scriptShore(const TempDir& dir, const std::string& name, std::size_t point) {
    std::string line = lines(dir.read(name)).at(point + 1);
    return line.substr(0, line.find(','));
}

// The texts of the SVG's elements of a class, joined with blanks (a legend note's lines).
std::string joinedTexts(const std::string& svg, const std::string& cssClass) {
    std::string joined;
    const std::regex text("<text[^>]*class=\"" + cssClass + "\"[^>]*>([^<]*)<");
    for (auto t = std::sregex_iterator(svg.begin(), svg.end(), text); t != std::sregex_iterator();
         ++t) {
        joined += (joined.empty() ? "" : " ") + std::string((*t)[1]);
    }
    return joined;
}

bool shows(const std::string& svg, const std::string& text) {
    std::vector<std::string> all = texts(svg);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// 50 points at 10 apart; file 1 steps dt 2 to 9 (5 steps, 10 time units), file 2 dt 0.5 to 3
// (7 steps, 3.5 time units), with waves from either side.
void writeTwoFiles(const TempDir& dir) {
    dir.write("costa.inp", uniformCosta(50, 100, 90));
    Wave first;
    first.dt = 2;
    first.endTime = 9;
    first.uniformRows(50, 1, 5, 0.05f);
    Wave second;
    second.dt = 0.5f;
    second.endTime = 3;
    second.uniformRows(50, 1, 5, -0.05f);
    dir.write("prova_001_lido.out", first.text());
    dir.write("prova_002_lido.out", second.text());
}

TEST(PlotModelTime, TwoFilesOfOtherStepsOverTwoYears) {
    TempDir dir;
    writeTwoFiles(dir);
    runLido(dir, "prova\n2\n2\n");
    RunResult result = runPlot({"prova", "--time-unit", "d"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, kNoCrs + "\n");
    EXPECT_EQ(lines(result.out).at(1),
              "model times: 27 days in all (27 d), read from prova_001_lido.out to "
              "prova_002_lido.out");
    EXPECT_EQ(lines(dir.read("prova_shorelines.csv")).front(),
              "distance,limit,initial,Y001_F001 (10 d),Y001_F002 (13.5 d),Y002_F001 (23.5 d),"
              "Y002_F002 (27 d)");
    std::string svg = dir.read("prova_evolution.svg");
    for (const char* name : {"year 1, file 1 \u2014 10 days", "year 1, file 2 \u2014 13.5 days",
                             "year 2, file 1 \u2014 23.5 days", "year 2, file 2 \u2014 27 days"}) {
        EXPECT_TRUE(shows(svg, name)) << name;
    }
    // The transects' time axis and table share the times.
    EXPECT_TRUE(shows(dir.read("prova_transects.svg"), "Elapsed model time (days)"));
    EXPECT_EQ(cells(lines(dir.read("prova_transects.csv")).at(4)).at(1), "23.5");

    // The default unit is hours; 27 of them are shown in days.
    result = runPlot({"prova"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    svg = dir.read("prova_evolution.svg");
    EXPECT_TRUE(shows(svg, "year 1, file 1 \u2014 0.417 days"));
    EXPECT_TRUE(shows(svg, "year 2, file 2 \u2014 1.12 days"));
    EXPECT_EQ(cells(lines(dir.read("prova_shorelines.csv")).front()).at(3), "Y001_F001 (10 h)");
}

TEST(PlotModelTime, AWaveFileLidoWouldRefuseKeepsTheOldNames) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> spoil;
        const char* warning;
    };
    const Case cases[] = {
        {"a time step of 0",
         [](const TempDir& d) {
             Wave wave;
             wave.dt = 0;
             wave.endTime = 3;
             wave.uniformRows(50, 1, 5, 0);
             d.write("prova_002_lido.out", wave.text());
         },
         "lido-plot: warning: prova_002_lido.out: "},
        {"a missing file",
         [](const TempDir& d) { std::filesystem::remove(d.path() / "prova_002_lido.out"); },
         "lido-plot: warning: prova_002_lido.out: "},
        {"a malformed header",
         [](const TempDir& d) { d.write("prova_001_lido.out", "1\r\nfifty\r\n"); },
         "lido-plot: warning: prova_001_lido.out: "},
    };
    const char* codes[] = {"(F6513)", "(F6416)", "(F6101)"};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeTwoFiles(dir);
        runLido(dir, "prova\n2\n2\n");
        c.spoil(dir);
        RunResult result = runPlot({"prova"}, dir.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        ASSERT_EQ(lines(result.err).size(), 2u) << result.err;
        EXPECT_EQ(lines(result.err)[1], kNoCrs);
        EXPECT_EQ(result.err.rfind(c.warning, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(std::string(codes[k]) +
                                  "; the runs keep their year and file names, and there is no "
                                  "sand budget"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(lines(dir.read("prova_shorelines.csv")).front(),
                  "distance,limit,initial,Y001_F001,Y001_F002,Y002_F001,Y002_F002");
        EXPECT_TRUE(shows(dir.read("prova_evolution.svg"), "year 2, file 1"));
        EXPECT_FALSE(dir.exists("prova_budget.svg"));
        EXPECT_FALSE(dir.exists("prova_budget.csv"));
    }
}

TEST(PlotTransects, TheSeriesAreTheScriptsNumbers) {
    TempDir dir;
    writeTwoFiles(dir);
    runLido(dir, "prova\n2\n2\n");
    // 255 is nearest point 26 (250); 40 is point 5.
    RunResult result = runPlot({"prova", "--transect=40,255", "-t", "d"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("wrote prova_transects.svg (2 transects at 40 and 250 m)"),
              std::string::npos)
        << result.out;
    std::vector<std::string> rows = lines(dir.read("prova_transects.csv"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "run,elapsed (d),x=40 m (point 5),x=250 m (point 26)");
    EXPECT_EQ(rows[1], "initial,0,100,100");
    const char* scripts[] = {"prova_001_001.scr", "prova_001_002.scr", "prova_002_001.scr",
                             "prova_002_002.scr"};
    std::string svg = dir.read("prova_transects.svg");
    auto markers = elements(svg, "circle", "transect-point");
    ASSERT_EQ(markers.size(), 8u);
    for (std::size_t r = 0; r < 4; ++r) {
        std::vector<std::string> row = cells(rows[r + 2]);
        EXPECT_EQ(row.at(2), scriptShore(dir, scripts[r], 5)) << scripts[r];
        EXPECT_EQ(row.at(3), scriptShore(dir, scripts[r], 26)) << scripts[r];
        // The figure's points carry the same numbers.
        std::string title = "year " + std::to_string(r / 2 + 1) + ", file " +
                            std::to_string(r % 2 + 1) + ": " + row.at(2) + " m";
        EXPECT_NE(svg.find("<title>" + title + "</title>"), std::string::npos) << title;
    }

    result = runPlot({"prova", "--transect", "600"}, dir.path());
    EXPECT_EQ(result.exitStatus, kExitUsage);
    EXPECT_EQ(result.err,
              "lido-plot: --transect 600 lies beyond the coast's points (lido-plot --help shows "
              "the usage)\n");
}

// The budget table's rows by run name, each as its cells.
// The columns of the budget's table.
enum BudgetColumn : std::size_t {
    kFirstPoint = 2,
    kLastPoint,
    kVolumeChange,
    kPointTerms,
    kDifference,
    kTruncationBound,
    kTruncationShift,
    kImbalance,
    kImbalanceBound,
    kHeld,
    kBudget,
    kNote,
};

std::map<std::string, std::vector<std::string>> budgetRows(const TempDir& dir,
                                                           const std::string& base = "prova") {
    std::map<std::string, std::vector<std::string>> rows;
    std::vector<std::string> all = lines(dir.read(base + "_budget.csv"));
    for (std::size_t k = 1; k < all.size(); ++k) {
        std::vector<std::string> row = cells(all[k]);
        rows[row.at(0)] = row;
    }
    return rows;
}

TEST(PlotBudget, ClosesWithinTheScriptsTruncationWithoutHeldPoints) {
    TempDir dir;
    // A point term of 2 taking sand at point 21 (pointTermPos 200), over 100 steps of 1: 200
    // units of volume per run; the limit far behind the shore.
    dir.write("costa.inp", uniformCosta(50, 100, 50));
    Wave wave;
    wave.pointTerm = 2;
    wave.pointTermPos = 200;
    wave.endTime = 99;
    wave.uniformRows(50, 1, 5, 0.05f);
    dir.write("prova_001_lido.out", wave.text());
    wave.rows.clear();
    wave.uniformRows(50, 0.8f, 5, -0.03f);
    dir.write("prova_002_lido.out", wave.text());
    runLido(dir, "prova\n2\n2\n");
    RunResult result = runPlot({"prova"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find("wrote prova_budget.svg (4 of 4 runs close within the scripts' "
                              "truncation)"),
              std::string::npos)
        << result.out;
    auto rows = budgetRows(dir);
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(row.at(kFirstPoint), "4");  // the stretch: points 4 to 48
        EXPECT_EQ(row.at(kLastPoint), "48");
        EXPECT_EQ(row.at(kPointTerms), "-200.00");  // -pointTerm x 100 steps of 1
        double change = std::stod(row.at(kVolumeChange));
        double bound = std::stod(row.at(kTruncationBound));
        EXPECT_DOUBLE_EQ(bound, 45 * 5 * 10 * 0.01);
        EXPECT_LE(std::fabs(change + 200), bound);
        EXPECT_NEAR(std::stod(row.at(kDifference)), change + 200, 0.006);
        const double imbalance = std::stod(row.at(kImbalance));
        EXPECT_NEAR(imbalance, std::stod(row.at(kDifference)) + std::stod(row.at(kTruncationShift)),
                    0.011);
        EXPECT_LE(std::fabs(imbalance), std::stod(row.at(kImbalanceBound)));
        EXPECT_EQ(row.at(kHeld), "0");
        EXPECT_EQ(row.at(kBudget), "closes");
    }
}

TEST(PlotBudget, ASeawallAtThePointTermShowsTheDifference) {
    TempDir dir;
    // A wall close behind points 20 to 26 and a point term taking sand at point 23, which the
    // wall holds: the point term's sand cannot all leave.
    std::vector<std::pair<float, float>> points;
    for (int j = 1; j <= 50; ++j) {
        points.emplace_back(100.0f, j >= 20 && j <= 26 ? 99.5f : 90.0f);
    }
    dir.write("costa.inp", costaFile(points));
    Wave wave;
    wave.pointTerm = 2;
    wave.pointTermPos = 220;
    wave.endTime = 199;
    wave.uniformRows(50, 1, 5, 0.05f);
    dir.write("prova_001_lido.out", wave.text());
    runLido(dir, "prova\n2\n1\n");
    RunResult result = runPlot({"prova"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    auto rows = budgetRows(dir);
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(row.at(kPointTerms), "-400.00");
        // Far beyond what the truncation can hide.
        EXPECT_GT(std::stod(row.at(kDifference)), 10 * std::stod(row.at(kTruncationBound)));
        EXPECT_GT(std::stoi(row.at(kHeld)), 0);
        EXPECT_EQ(row.at(kBudget), "differs");
        EXPECT_EQ(row.at(kNote), "the point term's point is held on its limit");
    }
    std::string svg = dir.read("prova_budget.svg");
    EXPECT_EQ(elements(svg, "path", "differs").size(), 2u);  // the diamonds of held runs
    EXPECT_EQ(elements(svg, "path", "held").size(), 2u);
    std::string notes = joinedTexts(svg, "differs-note");
    EXPECT_NE(notes.find("Not closing: year 1, file 1, "), std::string::npos) << notes;
    EXPECT_NE(notes.find("(the point term's point is held on its limit)."), std::string::npos)
        << notes;
    EXPECT_EQ(joinedTexts(svg, "closing-note").rfind("0 of 2 runs close", 0), 0u);
}

// The bundled example's first season run at dt 0.06 h instead of 6 h: its arithmetic loses about
// 31 m3, hidden below the 90 m3 its scripts' truncation can hide at most, but well beyond the
// band the truncation leaves about its average shift. At dt 6 (0.19 m3 lost) the budget closes.
TEST(PlotBudget, TheSmallStepsLossStandsApartFromTheTruncation) {
    struct Case {
        const char* dt;
        const char* budget;
        double lowest, highest;  // of the model's imbalance, m3
    };
    const Case cases[] = {{"6.0", "closes", -8, 8}, {"0.06", "differs", -40, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        TempDir dir;
        const std::filesystem::path example = examplePath("beach");
        dir.write("costa.inp", lido::testing::readFile(example / "costa.inp"));
        std::vector<std::string> wave =
            lines(lido::testing::readFile(example / "spiaggia_001_lido.out"));
        ASSERT_EQ(wave.at(6), "6.0");  // dt
        wave.at(6) = c.dt;
        std::string text;
        for (const std::string& line : wave) {
            text += line + "\r\n";
        }
        dir.write("spiaggia_001_lido.out", text);
        runLido(dir, "spiaggia\n1\n1\n");
        RunResult result = runPlot({"spiaggia", "--gis-format", "none"}, dir.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::vector<std::string> row = budgetRows(dir, "spiaggia").at("Y001_F001");
        EXPECT_EQ(row.at(kTruncationBound), "90.00");
        const double imbalance = std::stod(row.at(kImbalance));
        EXPECT_GE(imbalance, c.lowest);
        EXPECT_LE(imbalance, c.highest);
        EXPECT_LT(std::stod(row.at(kImbalanceBound)), 25);
        EXPECT_EQ(row.at(kBudget), c.budget);
    }
}

TEST(PlotMarks, DrawnWhereTheyBelong) {
    TempDir dir;
    // 60 points 10 apart; the file's rows are points 10 to 40; a wall 1 behind points 10 to
    // 13, where waves towards the far end take the sand away from the closed end of the stretch.
    std::vector<std::pair<float, float>> points;
    for (int j = 1; j <= 60; ++j) {
        points.emplace_back(100.0f, j >= 10 && j <= 13 ? 99.0f : 80.0f);
    }
    dir.write("costa.inp", costaFile(points));
    Wave wave;
    wave.firstRow = 10;
    wave.endTime = 499;
    wave.uniformRows(31, 1, 5, 0.1f);
    dir.write("prova_001_lido.out", wave.text());
    runLido(dir, "prova\n2\n1\n");
    RunResult result = runPlot({"prova"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::string svg = dir.read("prova_evolution.svg");
    // The coast's distances run from 0 to 590 across the plan view.
    auto px = [](double distance) { return layout::kLeft + distance / 590 * layout::kPlotWidth; };

    // Shaded: points 1 to 9 and 41 to 60, to midway to the moving points.
    auto frozen = elements(svg, "rect", "frozen");
    ASSERT_EQ(frozen.size(), 4u);
    EXPECT_NEAR(std::stod(frozen[0]["x"]) + std::stod(frozen[0]["width"]), px(85), 0.1);
    EXPECT_NEAR(std::stod(frozen[1]["x"]), px(395), 0.1);

    // The wall's reach along the limit.
    auto wall = elements(svg, "path", "near-limit");
    ASSERT_EQ(wall.size(), 1u);
    auto along = vertices(wall[0]["d"]);
    EXPECT_NEAR(along.front().first, px(90), 0.1);
    EXPECT_NEAR(along.back().first, px(120), 0.1);

    // The held points: those of the last script on their limit (99.00), within points 10 to 40.
    std::vector<std::string> last = lines(dir.read("prova_002_001.scr"));
    std::vector<double> held;
    for (std::size_t j = 10; j <= 40; ++j) {
        if (last.at(j + 1).rfind("99.00,", 0) == 0) {
            held.push_back(px(10.0 * static_cast<double>(j - 1)));
        }
    }
    ASSERT_FALSE(held.empty());
    auto circles = elements(svg, "circle", "held");
    ASSERT_EQ(circles.size(), held.size());
    for (std::size_t k = 0; k < held.size(); ++k) {
        EXPECT_NEAR(std::stod(circles[k]["cx"]), held[k], 0.1);
    }

    // The odd-even mode, as lido-check measures it, on each script's moving points: the sign
    // stands at the largest.
    model::OddEven largest;
    for (const char* name : {"prova_001_001.scr", "prova_002_001.scr"}) {
        std::vector<std::string> script = lines(dir.read(name));
        std::vector<double> shore;
        for (std::size_t j = 10; j <= 40; ++j) {
            shore.push_back(std::stod(script.at(j + 1).substr(0, script.at(j + 1).find(','))));
        }
        model::OddEven mode = model::oddEvenMode(shore);
        if (mode.amplitude > largest.amplitude) {
            largest = mode;
        }
    }
    std::string note = joinedTexts(svg, "odd-even-note");
    auto sign = elements(svg, "text", "odd-even");
    if (largest.amplitude > model::kOddEvenThreshold) {
        ASSERT_EQ(sign.size(), 1u);
        EXPECT_NEAR(std::stod(sign[0]["x"]), px(10.0 * static_cast<double>(largest.centre + 9)),
                    0.1);
        EXPECT_NE(note.find("See \u201cThe odd-even mode\u201d in docs/user-guide.md."),
                  std::string::npos);
    } else {
        EXPECT_TRUE(sign.empty());
        EXPECT_EQ(note, "");
    }
}

// A session's scripts as lido leaves them, drawn with the right warnings and exit status 0.
class PlotSession : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("costa.inp", uniformCosta(50, 100, 90));
        Wave wave;
        wave.endTime = 9;
        wave.uniformRows(50, 1, 5, 0.05f);
        dir_.write("prova_001_lido.out", wave.text());
        wave.rows.clear();
        wave.uniformRows(50, 1, 5, -0.05f);
        dir_.write("prova_002_lido.out", wave.text());
    }
    RunResult plot(const std::vector<std::string>& args) {
        RunResult result = runPlot(args, dir_.path());
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        return result;
    }
    std::vector<std::string> drawnRuns() {
        std::vector<std::string> header = cells(lines(dir_.read("prova_shorelines.csv")).at(0));
        std::vector<std::string> runs;
        for (std::size_t k = 3; k < header.size(); ++k) {
            runs.push_back(header[k].substr(0, 9));
        }
        return runs;
    }
    TempDir dir_;
};

TEST_F(PlotSession, InterruptedLastRun) {
    runLido(dir_, "prova\n2\n2\n");
    // What Ctrl-C in the last run's time loop leaves: lido created the script, and its two header
    // lines were still in the buffer.
    dir_.write("prova_002_002.scr", "");
    RunResult result = plot({"prova"});
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{
                  "lido-plot: warning: prova_002_002.scr: the script is empty: the run did not "
                  "finish (lido was interrupted, or stopped with an error); left out",
                  kNoCrs}));
    EXPECT_EQ(drawnRuns(), (std::vector<std::string>{"Y001_F001", "Y001_F002", "Y002_F001"}));
    EXPECT_NE(result.out.find("lido-plot: 3 runs of 50 points"), std::string::npos);
}

TEST_F(PlotSession, FailedRunBeforeAnEarlierSessionsScripts) {
    runLido(dir_, "prova\n3\n2\n");  // the earlier, longer session
    // File 2 now has a negative wave height: lido stops in the first step of year 1, file 2,
    // leaving that script with only its header.
    Wave bad;
    bad.endTime = 9;
    bad.uniformRows(50, -1, 5, 0.05f);
    dir_.write("prova_002_lido.out", bad.text());
    runLido(dir_, "prova\n3\n2\n", 1);
    ASSERT_EQ(dir_.read("prova_001_002.scr"), "osmode 0\r\n_pline\r\n");
    RunResult result = plot({"prova"});
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{
                  "lido-plot: warning: prova_001_002.scr: the script holds only its header: the "
                  "run did not finish (lido was interrupted, or stopped with an error); left out",
                  "lido-plot: warning: 4 scripts come after the unfinished run prova_001_002.scr, "
                  "where lido stopped, so they are left from an earlier session; left out: "
                  "prova_002_001.scr, prova_002_002.scr, prova_003_001.scr, prova_003_002.scr",
                  kNoCrs}));
    EXPECT_EQ(drawnRuns(), (std::vector<std::string>{"Y001_F001"}));
}

TEST_F(PlotSession, StaleScriptOfALongerSession) {
    runLido(dir_, "prova\n3\n1\n");  // the earlier session: years 1 to 3, one file each
    runLido(dir_, "prova\n2\n2\n");  // this one: prova_003_001.scr is left from the other
    RunResult result = plot({"prova"});
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{
                  "lido-plot: warning: year 3 has 1 script of the 2 files of the years before "
                  "it, and no run stopped there: prova_003_001.scr may be left from an earlier, "
                  "longer session (--runs YEARS FILES or --answers FILE name the session's "
                  "runs); drawn",
                  kNoCrs}));
    EXPECT_EQ(drawnRuns().size(), 5u);

    // Told the session, lido-plot draws only its runs and names the other script.
    dir_.write("answers.txt", "prova\n2\n2\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--answers", "answers.txt", "prova"},
          std::vector<std::string>{"prova", "--runs", "2", "2"},
          std::vector<std::string>{"prova", "--runs=2,2"}}) {
        result = plot(args);
        const std::string by = args[0] == "--answers" ? "answers.txt" : "--runs 2 2";
        EXPECT_EQ(lines(result.err),
                  (std::vector<std::string>{"lido-plot: warning: 1 script lies outside the "
                                            "session of 2 years of 2 files (" +
                                                by + "); left out: prova_003_001.scr",
                                            kNoCrs}));
        EXPECT_EQ(drawnRuns(),
                  (std::vector<std::string>{"Y001_F001", "Y001_F002", "Y002_F001", "Y002_F002"}));
        EXPECT_NE(result.out.find("model times: 1.67 days in all (40 h)"), std::string::npos)
            << result.out;
    }
}

TEST_F(PlotSession, TheAnswersMustBeOfThisSession) {
    runLido(dir_, "prova\n1\n2\n");
    struct Case {
        const char* answers;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<std::string> withAnswers = {"prova", "--answers", "answers.txt"};
    const Case cases[] = {
        {"other\n1\n2\n", withAnswers, 1,
         "lido-plot: answers.txt: the answers name the base \"other\", not \"prova\"\n"},
        {"prova\n0\n2\n", withAnswers, 1,
         "lido-plot: answers.txt: the session has 0 years of 2 files: lido wrote no script\n"},
        {"prova\nthree\n", withAnswers, 1, "lido-plot: answers.txt: line 2: the number of years: "},
        {"prova\n1\n2\n",
         {"prova", "--answers", "answers.txt", "--runs", "1", "2"},
         kExitUsage,
         "lido-plot: --runs and --answers both name the session: give one of them"},
        {"", {"prova", "--runs", "1"}, kExitUsage, "lido-plot: --runs needs two values"},
        {"",
         {"prova", "--runs", "0", "2"},
         kExitUsage,
         "lido-plot: --runs needs the numbers of years"},
        {"",
         {"prova", "--runs", "3", "4", "--answers", "missing.txt"},
         kExitUsage,
         "lido-plot: --runs and --answers both name the session"},
        {"",
         {"prova", "--answers", "missing.txt"},
         1,
         "lido-plot: missing.txt: cannot open: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.answers);
        dir_.write("answers.txt", c.answers);
        RunResult result = runPlot(c.args, dir_.path());
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
}  // namespace lido::plot::testing
