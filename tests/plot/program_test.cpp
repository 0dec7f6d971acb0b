// lido-plot as a user runs it: the outputs of the golden fixture, the command line, and the
// one-line reports and exit statuses of bad inputs, which leave earlier outputs untouched.
#include <gtest/gtest.h>

#include <functional>

#include "plot_fixtures.h"
#include "runtime/exit_status.h"

namespace lido::plot::testing {
namespace {

// The outputs looked for in the output folder, and planted as earlier outputs before the bad-input
// cases. The golden run also writes two prova_transects files, which are not in this list. The
// names hold for the base name prova and the default GIS format.
const std::vector<std::string> kOutputs = {"prova_evolution.svg", "prova_shorelines.csv",
                                           "prova_evolution.dxf", "prova_shorelines.gpkg",
                                           "prova_evolution.html"};

// Without --crs the GIS layers are in local coordinates, which lido-plot says.
const std::string kNoCrs =
    "lido-plot: warning: no --crs: the GIS layers are in local coordinates and name no "
    "coordinate reference system";

// Without the wave-climate files there are no model times, which the report says.
const std::string kNoTimes =
    "model times: not known without the wave-climate files (prova_001_lido.out...): the runs "
    "keep their year and file names, and there is no sand budget";

// Standard output and standard error are compared whole and in order, so a new output, a changed
// wording or a further warning shows up here. The missing CRS gives a warning and leaves the exit
// status at 0.
TEST(PlotProgram, GoldenFixtureGivesTheScriptsNumbers) {
    TempDir dir;
    copyFixture("small", dir);
    RunResult result = runPlot({"prova"}, dir.path());
    // ASSERT, so that a failed run shows its error text and stops before the missing outputs are
    // read.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(lines(result.err), std::vector<std::string>{kNoCrs});
    EXPECT_EQ(lines(result.out),
              (std::vector<std::string>{
                  "lido-plot: 4 runs of 5 points, year 1, file 1 to year 2, file 2", kNoTimes,
                  "wrote prova_evolution.svg (4 of 4 runs drawn, cross-shore exaggeration 2.17)",
                  "wrote prova_shorelines.csv", "wrote prova_evolution.dxf",
                  "wrote prova_transects.svg (1 transect at 150 m)", "wrote prova_transects.csv",
                  "wrote prova_shorelines.gpkg (GPKG, no CRS)",
                  "wrote prova_evolution.html (4 of 4 runs)"}));
    // The table must equal the stored one byte for byte, line ends included.
    EXPECT_EQ(dir.read("prova_shorelines.csv"),
              lido::testing::readFile(fixturePath("small_shorelines.csv")));
    // No name may contain ".partial" once the program has ended; the bad-input test asks the same
    // after a failure.
    for (const std::string& name : dir.entries()) {
        EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
    }
}

// Mixes the ways of writing options: a value joined with "=", a short option with its value as the
// next argument, and options before, between and after the base name and the folder. The output
// folder differs from the input folder, so the test can tell where files go.
TEST(PlotProgram, FolderAndOutputFolderAndOptions) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "in");
    std::filesystem::create_directory(dir.path() / "out");
    // Copied by hand, because copyFixture copies into the top of the temporary folder and the
    // inputs belong in "in".
    for (const auto& entry : std::filesystem::directory_iterator(fixturePath("small"))) {
        std::filesystem::copy_file(entry.path(), dir.path() / "in" / entry.path().filename());
    }
    RunResult result = runPlot(
        {"--unit=ft", "-x", "4", "prova", "in", "--output", "out", "--max-runs", "2"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The report names the file with the output folder as it was given, and shows both options at
    // work: 2 of the 4 runs, and 4 instead of the exaggeration of 2.17 in the golden test.
    EXPECT_NE(result.out.find("wrote out/prova_evolution.svg (2 of 4 runs drawn, cross-shore "
                              "exaggeration 4)"),
              std::string::npos)
        << result.out;
    // The unit and the reduced number of runs must reach the picture itself, not just the report.
    std::string svg = dir.read("out/prova_evolution.svg");
    EXPECT_NE(svg.find("Alongshore distance (ft)"), std::string::npos);
    EXPECT_NE(svg.find("2 of 4 runs drawn"), std::string::npos);
    // Each file is looked for in both folders: present in the output folder, absent beside the
    // inputs.
    for (const std::string& name : kOutputs) {
        EXPECT_TRUE(dir.exists("out/" + name)) << name;
        EXPECT_FALSE(dir.exists("in/" + name)) << name;
    }
}

// Runs in an empty folder, so the help must work without input files. Both spellings give status
// 0, with the usage at the very start of standard output and nothing on standard error. An option
// added to the program is checked here once its name joins the list.
TEST(PlotProgram, HelpShowsTheUsage) {
    TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        RunResult result = runPlot({option}, dir.path());
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out.rfind("Usage: lido-plot [options] BASE [FOLDER]\n", 0), 0u);
        for (const char* text : {"--exaggeration",   "--max-runs",
                                 "--unit",           "--output",
                                 "--time-unit",      "--transect",
                                 "--runs",           "--answers",
                                 "--near-limit",     "--odd-even",
                                 "--format",         "asterisks",
                                 "ends the session", "Exit status",
                                 "--origin",         "--azimuth",
                                 "--shore-side",     "--crs",
                                 "--gis-format",     "--dxf-exaggeration",
                                 "--page-max-runs",  "BASE_evolution.html"}) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text;
        }
        EXPECT_EQ(result.err, "");
    }
}

TEST(PlotProgram, UnnumberedScriptsAreLeftOutWithAWarning) {
    TempDir dir;
    copyFixture("small", dir);
    // The text is no valid script, so a status of 0 shows that the file is set aside because of
    // its name, before its content matters.
    dir.write("prova_001_***.scr", "anything");
    RunResult result = runPlot({"prova"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The exact list also fixes the order: the warning about the script comes before the one about
    // the CRS.
    EXPECT_EQ(lines(result.err),
              (std::vector<std::string>{
                  "lido-plot: warning: prova_001_***.scr: the year or file number is above 999 "
                  "(written \"***\"), so the run cannot be put in order; left out",
                  kNoCrs}));
    // The same table as in the golden test, so the file left out adds no column and changes no
    // value.
    EXPECT_EQ(dir.read("prova_shorelines.csv"),
              lido::testing::readFile(fixturePath("small_shorelines.csv")));
}

// The added script has five vertices, as many as the coast has points, but 25 apart instead of 50.
// The count fits, so the run is kept with a warning; a script with another count is an error, as a
// case of the bad-input test shows.
TEST(PlotProgram, RunsOnAnotherGridAreWarnedAbout) {
    TempDir dir;
    copyFixture("small", dir);
    dir.write("prova_003_001.scr",
              scriptBytes({vertex(10000, 0), vertex(10000, 2500), vertex(10000, 5000),
                           vertex(10000, 7500), vertex(10000, 10000)}));
    RunResult result = runPlot({"prova"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // A third year of one script after years of two is also warned about (see the session
    // tests); the grid's warning comes after it, and the GIS layers' lack of a CRS last.
    ASSERT_EQ(lines(result.err).size(), 3u) << result.err;
    // The year's warning must be the first line. The size was asserted above, so taking element 0
    // is within range.
    EXPECT_NE(lines(result.err)[0].find("warning: year 3 has 1 script"), std::string::npos);
    EXPECT_NE(result.err.find("warning: prova_003_001.scr: its alongshore distances differ"),
              std::string::npos)
        << result.err;
    // The third line of the table is the point at 50.00, after the header and the point at 0. The
    // last cell is the added run, 10000 hundredths written as 100.00, so the run is in the table
    // despite the warning. The empty cell before it belongs to the fourth run, which has no
    // position there.
    EXPECT_EQ(lines(dir.read("prova_shorelines.csv"))[2],
              "50.00,60,102.5,102.10,101.80,101.20,,100.00");
}

// A bad input or command line: one line on standard error naming the problem, the exit status,
// and the outputs of an earlier run left as they were.
TEST(PlotProgram, BadInputsAreReportedAndWriteNothing) {
    // One bad run: its name in failure messages, the arguments, a change made to the prepared
    // folder, the expected exit status, and how the error line must begin. As the message is
    // compared as a beginning, it may stop before the part that a case does not want to fix.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const TempDir&)> spoil;
        int status;
        const char* message;
    };
    const std::string fourPoints =
        scriptBytes({vertex(100, 0), vertex(100, 5000), vertex(100, 10000), vertex(100, 15000)});
    const Case cases[] = {
        {"missing costa.inp",
         {"prova"},
         [](const TempDir& d) { std::filesystem::remove(d.path() / "costa.inp"); },
         1,
         "lido-plot: costa.inp: cannot open: No such file or directory"},
        {"short costa.inp",
         {"prova"},
         [](const TempDir& d) { d.write("costa.inp", "5\r\n100 60\r\n101 60\r\n"); },
         1,
         "lido-plot: costa.inp: line 3: point 3 of 5: "},
        {"malformed value",
         {"prova"},
         [](const TempDir& d) { d.write("costa.inp", "5\r\n100 60\r\n101 6O\r\n"); },
         1,
         "lido-plot: costa.inp: line 3: point 2 of 5: "},
        {"no points",
         {"prova"},
         [](const TempDir& d) { d.write("costa.inp", "0\r\n"); },
         1,
         "lido-plot: costa.inp: line 1: the point count is 0: nothing to draw"},
        {"no scripts",
         {"other"},
         [](const TempDir&) {},
         1,
         "lido-plot: other_YYY_FFF.scr: no drawing script of this name"},
        {"malformed script",
         {"prova"},
         [](const TempDir& d) {
             d.write("prova_001_002.scr", "osmode 0\r\n_pline\r\n1.00,0.00\r\n1,00,50.00\r\n");
         },
         1,
         "lido-plot: prova_001_002.scr: line 4: expected a vertex"},
        {"first run unfinished",
         {"prova"},
         [](const TempDir& d) { d.write("prova_001_001.scr", ""); },
         1,
         "lido-plot: prova_001_001.scr: the script is empty: the session's first run did not "
         "finish; there is no finished run to draw"},
        {"unfinished but malformed",
         {"prova"},
         [](const TempDir& d) { d.write("prova_002_002.scr", "osmode 0\r\n_pline\r\n1.0\r\n"); },
         1,
         "lido-plot: prova_002_002.scr: line 3: expected a vertex"},
        {"script of another coast",
         {"prova"},
         [&](const TempDir& d) { d.write("prova_002_001.scr", fourPoints); },
         1,
         "lido-plot: prova_002_001.scr: line 7: the polyline ends after 4 points, but costa.inp "
         "has 5"},
        {"missing folder",
         {"prova", "nowhere"},
         [](const TempDir&) {},
         1,
         "lido-plot: nowhere/costa.inp: cannot open"},
        {"missing output folder",
         {"prova", "-o", "nowhere"},
         [](const TempDir&) {},
         1,
         "lido-plot: nowhere: no such output folder"},
        {"no base name",
         {},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: the base name is missing (lido-plot --help shows the usage)"},
        {"unknown option",
         {"--colour", "prova"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: unknown option --colour"},
        {"too many arguments",
         {"prova", ".", "x"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: too many arguments: \"x\""},
        {"bad exaggeration",
         {"prova", "-x", "0"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: -x needs a positive number, not \"0\""},
        {"exaggeration without value",
         {"prova", "--exaggeration"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --exaggeration needs a value"},
        {"one run drawn",
         {"prova", "--max-runs=1"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --max-runs needs a whole number of at least 2, not \"1\""},
        {"exaggeration too large",
         {"prova", "-x", "1000"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: an exaggeration of 1000 makes the plan view"},
        {"origin of one number",
         {"prova", "--origin", "512000"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --origin needs two numbers X,Y such as 512000,4580000, not \"512000\""},
        {"azimuth not a number",
         {"prova", "--azimuth=NE"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --azimuth needs a number of degrees, not \"NE\""},
        {"shore side",
         {"prova", "--shore-side", "seaward"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --shore-side is left or right, not \"seaward\""},
        {"CRS not EPSG",
         {"prova", "--crs", "+proj=utm +zone=33"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --crs needs an EPSG code such as EPSG:32633, not \"+proj=utm +zone=33\""},
        {"CRS by URL",
         {"prova", "--crs", "http://spatialreference.org/ref/epsg/32633/"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --crs needs an EPSG code"},
        {"unknown EPSG code",
         {"prova", "--crs", "EPSG:999999"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --crs EPSG:999999: GDAL's database has no such coordinate reference "
         "system"},
        {"geographic CRS",
         {"prova", "--crs", "EPSG:4326"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --crs EPSG:4326 (WGS 84) has coordinates in degrees"},
        {"unknown GIS format",
         {"prova", "--gis-format", "Shapefile"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --gis-format: GDAL has no format \"Shapefile\""},
        {"GIS format GDAL only reads",
         {"prova", "--gis-format", "OSM"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --gis-format: GDAL cannot write vector layers in the format OSM"},
        {"GIS format that keeps its layers in memory",
         {"prova", "--gis-format", "Memory"},
         [](const TempDir&) {},
         1,
         "lido-plot: prova_shorelines: cannot write: GDAL's Memory format wrote no file"},
        {"GIS format whose file would be the table",
         {"prova", "--gis-format", "CSV"},
         [](const TempDir&) {},
         1,
         "lido-plot: prova_shorelines.csv: cannot write: another output has this name"},
        {"GIS format that refuses the layers",
         {"prova", "--gis-format", "GPX"},
         [](const TempDir&) {},
         1,
         "lido-plot: prova_shorelines.gpx: cannot write: Field of name 'run' is not supported"},
        {"map coordinates that the format refuses",
         {"prova", "--gis-format", "KML"},
         [](const TempDir&) {},
         1,
         "lido-plot: prova_shorelines.kml: cannot write: Latitude 100.000000 is invalid"},
        {"a folder in the way of the GIS file",
         {"prova"},
         [](const TempDir& d) {
             // The loop has already planted a file of this name, which must go before a folder can
             // take its place.
             std::filesystem::remove(d.path() / "prova_shorelines.gpkg");
             std::filesystem::create_directory(d.path() / "prova_shorelines.gpkg");
         },
         1,
         "lido-plot: prova_shorelines.gpkg: cannot write: it is a folder"},
        {"DXF exaggeration",
         {"prova", "--dxf-exaggeration", "-2"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --dxf-exaggeration needs a positive number, not \"-2\""},
        {"page of one run",
         {"prova", "--page-max-runs", "1"},
         [](const TempDir&) {},
         kExitUsage,
         "lido-plot: --page-max-runs needs a whole number of at least 2, not \"1\""},
    };
    // A new folder for each case, so that one case's damage and outputs cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        copyFixture("small", dir);
        // Planted before spoil runs, because one case replaces a planted file with a folder.
        for (const std::string& name : kOutputs) {
            dir.write(name, "earlier output");
        }
        c.spoil(dir);
        RunResult result = runPlot(c.args, dir.path());
        EXPECT_EQ(result.exitStatus, c.status);
        // rfind from position 0 can match only at the start, so this compares the beginning of the
        // text.
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        // A single line also means that the missing-CRS warning stays away when the run fails,
        // though most cases give no --crs.
        EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
        // Nothing may be reported as written, even where the failure comes from the GIS file,
        // which a good run lists after the picture, the table and the DXF file.
        EXPECT_EQ(result.out, "");
        for (const std::string& name : kOutputs) {
            // In the case with a folder in the way, this name is a folder and has no text to
            // compare; the other outputs are still checked.
            if (!std::filesystem::is_directory(dir.path() / name)) {
                // The planted text must survive in the outputs that could have been written as
                // well, so a failure in one file leaves the whole earlier set in place.
                EXPECT_EQ(dir.read(name), "earlier output") << name;
            }
        }
        // A failed run must clear away its unfinished files too, including when the GIS library
        // refuses the data.
        for (const std::string& name : dir.entries()) {
            EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
        }
    }
}

}  // namespace
}  // namespace lido::plot::testing
