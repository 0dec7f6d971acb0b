// lido-study on whole study folders: the dated outputs read back with their own tools, and bad
// data refused with one clear error naming the file and the line, nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "study/app.h"
#include "study/outputs.h"
#include "synthetic.h"

namespace {

namespace fs = std::filesystem;
using namespace lido::study;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so a missing output shows up in the tests as text that was not found.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the file's whole content. The stream is a temporary, so it is flushed and closed at the
// end of the statement, and the program can read the file straight afterwards.
void spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the line through the shell and returns what it wrote to standard output. Neither its error
// output nor its exit status comes back, so a tool that is not installed gives an empty string and
// the searches in the result fail.
std::string command(const std::string& line) {
    std::string out;
    FILE* pipe = ::popen(line.c_str(), "r");
    char buffer[4096];
    // The test of pipe covers a popen that failed, and the loop ends when fread returns 0. The
    // buffer has no terminating zero, which is why the append takes the byte count.
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    if (pipe) {
        ::pclose(pipe);
    }
    return out;
}

// A small study folder: five transects, 60 days of daily waves, observations every 5 days.
class StudyFolder : public ::testing::Test {
  protected:
    // GoogleTest calls this before each test, so a test may rewrite or delete files without
    // affecting the others. The synthetic study is written out as the files a user would supply,
    // and the program then has to read it back from them.
    void SetUp() override {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the X's in
        // place with the name it chose.
        char pattern[] = "/tmp/lido-study-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        synthetic::SyntheticOptions options;
        options.days = 60;
        const StudyConfig c = synthetic::syntheticConfig(options);
        std::string transects = "ID,Land_x,Land_y,Sea_x,Sea_y\n";
        for (const Transect& t : c.transects) {
            char row[200];
            std::snprintf(row, sizeof row, "%s,%.3f,%.3f,%.3f,%.3f\n", t.id.c_str(), t.land.x,
                          t.land.y, t.sea.x, t.sea.y);
            transects += row;
        }
        spit(root / "transects.csv", transects);
        // One wave series serves the whole beach. Its location takes the name T1, the label the
        // "nan" case below expects in its error message.
        WaveSeries waves = c.waves;
        waves.locations = {"T1"};
        spit(root / "hs.csv", synthetic::wideCsv(waves, "hs"));
        spit(root / "tp.csv", synthetic::wideCsv(waves, "tp"));
        spit(root / "dir.csv", synthetic::wideCsv(waves, "dir"));
        // Twelve dates, days 0 to 55. T3 has an empty cell and T5 a NaN, the two ways of writing a
        // missing observation; both must be accepted here, while a NaN in the waves is refused.
        std::string obs = "date,T1,T2,T3,T4,T5\n";
        for (int d = 0; d < 60; d += 5) {
            obs += formatTime(c.waves.times[static_cast<std::size_t>(d)]) + ",100,105,,110,NaN\n";
        }
        spit(root / "obs.csv", obs);
        spit(root / "study.yaml",
             "study: test\nsite:\n  transects: transects.csv\n  initial: {observation: "
             "2000-01-01}\nwaves:\n  hs: hs.csv\n  tp: tp.csv\n  dir: dir.csv\n"
             "observations: obs.csv\noutputs:\n  folder: out\n  gis: true\n  drift: [10, 30]\n"
             "  volume: [[4, 48]]\n  period: month\n");
    }
    // Removes the inputs and outputs together. GoogleTest also calls it when an assertion ended
    // the test early.
    void TearDown() override { fs::remove_all(root); }

    // Calls the program's entry point in this process, with the extra options before the study
    // file's path, and returns its exit status. Standard output is dropped and the error text is
    // handed back in err. The path is absolute, so error messages begin with the test folder's
    // name.
    int run(std::string& err, const std::vector<std::string>& extra = {}) {
        std::ostringstream out, error;
        std::vector<std::string> arguments = extra;
        arguments.push_back((root / "study.yaml").string());
        const int status = runApp(arguments, out, error);
        err = error.str();
        return status;
    }

    fs::path root;
};

// Follows one good run through its output formats. The 60 daily wave records give 61 output times,
// the initial state and one after each record.
TEST_F(StudyFolder, DatedOutputsReadBack) {
    std::string err;
    ASSERT_EQ(run(err), 0) << err;
    const fs::path out = root / "out";
    // The CSV rows carry dates; the NetCDF file is CF with units and the times in days.
    const std::string csv = slurp(out / "transects.csv");
    // The newline at the front of the needle ties the header to the start of a line, and the one
    // inside it makes the first data row follow the header directly.
    EXPECT_NE(csv.find("\ntime,T1,T2,T3,T4,T5\n2000-01-01,"), std::string::npos);
    // 2000 is a leap year: 31 days of January and 29 of February make 60, so the last state falls
    // on 1 March.
    EXPECT_NE(csv.find("\n2000-03-01,"), std::string::npos);  // 60 records later
    const std::string header = command("ncdump -h " + (out / "shoreline.nc").string());
    for (const char* needle :
         {"time = 61 ;", "point = 51 ;", "transect = 5 ;",
          "time:units = \"days since 1970-01-01 00:00:00\"", "shore:units = \"m\"",
          "shoreline_position:units = \"m\"", ":Conventions = \"CF-1.8\""}) {
        EXPECT_NE(header.find(needle), std::string::npos) << needle << "\n" << header;
    }
    // With -t ncdump prints the times as dates instead of numbers, so this checks the units and
    // the values together.
    const std::string times = command("ncdump -v time -t " + (out / "shoreline.nc").string());
    EXPECT_NE(times.find("\"2000-01-01\", \"2000-01-02\""), std::string::npos) << times;
    // The GIS layers by date, read with GDAL's own tool.
    const std::string layers = command("ogrinfo -al " + (out / "shorelines.gpkg").string());
    // The study gives no crs, so the layer must carry an undefined Cartesian system instead of a
    // guessed map projection. The date is stored both as text and as a real date-time field.
    for (const char* needle :
         {"Feature Count: 13", "ENGCRS[\"Undefined Cartesian SRS\"", "date: String",
          "date_time: DateTime", "date_time (DateTime) = 2000/01/06 00:00:00+00"}) {
        EXPECT_NE(layers.find(needle), std::string::npos) << needle << "\n" << layers;
    }
    // The budget: the volume change of the moving stretch is zero (its ends are closed) and the
    // periods are calendar months.
    const std::string budget = slurp(out / "budget.csv");
    // The 60 days cover January and February exactly, so both periods are whole months and the
    // second ends on the run's last date.
    EXPECT_NE(budget.find("\n2000-01-01,2000-02-01,"), std::string::npos) << budget;
    EXPECT_NE(budget.find("\n2000-02-01,2000-03-01,"), std::string::npos) << budget;
    EXPECT_TRUE(fs::exists(out / "taylor.svg"));
    // xmllint exits with 0 when both files parse as well-formed XML; what the figures show is not
    // checked.
    EXPECT_EQ(std::system(("xmllint --noout " + (out / "taylor.svg").string() + " " +
                           (out / "timeseries_T1.svg").string())
                              .c_str()),
              0);
    // No temporary file is left.
    for (const auto& entry : fs::directory_iterator(out)) {
        // A leading dot is how the test recognises a temporary file.
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// Each case damages one file of a good folder, runs the program and puts the file back. The edits
// are lambdas without captures, so they convert to the plain function pointer in the table. The
// expected text starts with a file name, to which the test folder's path is added before the
// comparison.
TEST_F(StudyFolder, BadDataOneClearErrorNothingWritten) {
    const struct {
        const char* name;
        const char* file;
        std::string (*edit)(std::string);
        const char* expected;  // the start of the error, after "lido-study: error: "
    } cases[] = {
        {"gap", "hs.csv",
         [](std::string s) {
             const auto at = s.find("\n2000-01-10,");
             return s.erase(at, s.find('\n', at + 1) - at);
         },
         "hs.csv:11: a gap in the series: 1 record(s) missing between 2000-01-09 and 2000-01-11"},
        {"order", "tp.csv",
         [](std::string s) {
             const auto a = s.find("2000-01-05"), b = s.find("2000-01-06");
             s.replace(a, 10, "2000-01-06");
             return s.replace(b, 10, "2000-01-05");
         },
         "tp.csv:7: date out of order: 2000-01-05 comes after 2000-01-06 (line 6)"},
        {"nan", "dir.csv",
         [](std::string s) {
             const auto at = s.find("\n2000-01-20,");
             return s.replace(s.find(',', at) + 1, s.find('\n', at + 1) - s.find(',', at) - 1,
                              "nan");
         },
         "dir.csv:21: T1: a missing value (NaN)"},
        {"not crossing", "transects.csv",
         [](std::string) {  // NOLINT(performance-unnecessary-value-param): the table's type
             return std::string(
                 "ID,Land_x,Land_y,Sea_x,Sea_y\nT1,1000,5000,1000,4700\n"
                 "T2,1400,5000,1400,4700\nT3,1800,5000,2100,5000\n"
                 "T4,2200,5000,2200,4700\nT5,2600,5000,2600,4700\n");
         },
         "transects.csv:4: T3: the transect does not cross the baseline"},
        {"unit", "study.yaml",
         [](std::string s) {
             const std::string wide = "  hs: hs.csv\n  tp: tp.csv\n  dir: dir.csv\n";
             return s.replace(s.find(wide), wide.size(), "  format: long\n  file: long.csv\n");
         },
         "long.csv:1: Dir [rad]: a unit in the wrong column"},
        {"calendar", "study.yaml",
         // NOLINTNEXTLINE(performance-unnecessary-value-param): the table's type
         [](std::string s) { return s + "calendar:\n  start: 1999-01-01\n"; },
         "study.yaml:17: calendar.start: 1999-01-01 lies outside the wave series"},
        {"scheduler", "study.yaml",
         // NOLINTNEXTLINE(performance-unnecessary-value-param): the table's type
         [](std::string s) { return s + "calibration:\n  scheduler: tcp://10.0.0.5:8786\n"; },
         "study.yaml:17: calibration.scheduler: a Dask scheduler's address, only with executor: "
         "dask"},
        {"geographic crs", "study.yaml",
         [](std::string s) { return s.replace(s.find("site:\n"), 6, "site:\n  crs: EPSG:4326\n"); },
         "study.yaml:3: site.crs: EPSG:4326 (WGS 84) has coordinates in degrees or on the Earth's "
         "axes; give a projected one in the distances' unit, such as a UTM zone"},
        {"crs not an EPSG code", "study.yaml",
         [](std::string s) { return s.replace(s.find("site:\n"), 6, "site:\n  crs: UTM33\n"); },
         "study.yaml:3: site.crs: needs an EPSG code such as EPSG:32633, not \"UTM33\""},
        {"empty scheduler", "study.yaml",
         // NOLINTNEXTLINE(performance-unnecessary-value-param): the table's type
         [](std::string s) { return s + "calibration:\n  executor: dask\n  scheduler: ''\n"; },
         "study.yaml:18: calibration.scheduler: an empty address"},
    };
    for (const auto& c : cases) {
        // The original is kept so that the next case starts from a good folder. The checks below
        // are EXPECT and not ASSERT, so the file is put back even when one of them fails.
        const std::string original = slurp(root / c.file);
        spit(root / c.file, c.edit(original));
        // Written for every case for simplicity; the "unit" case is the one whose study file names
        // it.
        spit(root / "long.csv", "time,Hs [m],Tp [s],Dir [rad]\n2000-01-01,1,8,3.3\n");
        std::string err;
        EXPECT_EQ(run(err), 1) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // Joining the path and the expected text gives, for example, the folder's name followed by
        // /hs.csv:11: and the message.
        EXPECT_EQ(err.rfind("lido-study: error: " + (root / c.expected).string(), 0), 0u)
            << c.name << ": " << err;
        // One newline means one line of error text: the program stops at the first problem and
        // adds no follow-up messages.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        // Even the output folder must be absent, so the input has to be checked before anything is
        // created.
        EXPECT_FALSE(fs::exists(root / "out")) << c.name;
        spit(root / c.file, original);
    }
}

// A study meant for a Dask cluster still calibrates with the program, on threads, and says so.
TEST_F(StudyFolder, DaskCalibrationRunsOnThreadsWithANote) {
    // Appends to the good study file a calibration of one parameter over two grid steps, which
    // keeps the run short.
    spit(root / "study.yaml", slurp(root / "study.yaml") +
                                  "calibration:\n  executor: dask\n  search: grid\n  free:\n"
                                  "    coefficient: {min: 0.5, max: 1.5, steps: 2}\n");
    std::string err;
    ASSERT_EQ(run(err, {"--calibrate"}), 0) << err;
    // Equality, not a search: the note must be all that goes to the error stream, and it does not
    // change the exit status of 0.
    EXPECT_EQ(err,
              "lido-study: calibration.executor is dask: lido-study runs the scenarios on threads "
              "(the same search and optimum); lido.Study.calibrate() sends them to Dask\n");
    EXPECT_TRUE(fs::exists(root / "out" / "calibration.csv"));
}

// A directory stands where summary.txt should go, and it is not empty, so it cannot simply be
// replaced by a file. The run must fail and leave none of its other outputs behind, although
// nothing stands in their way.
TEST_F(StudyFolder, AllOrNothingWhenAnOutputCannotBeReplaced) {
    fs::create_directories(root / "out" / "summary.txt" / "inside");
    std::string err;
    EXPECT_EQ(run(err), 1);
    EXPECT_NE(err.find("summary.txt: is not a file"), std::string::npos) << err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root / "out")) {
        left.push_back(entry.path().filename().string());
    }
    // The blocking directory is the sole entry left, so neither finished outputs nor temporary
    // files remain.
    EXPECT_EQ(left, std::vector<std::string>{"summary.txt"});
}

}  // namespace

namespace {

// Runs a study from GIS layers and NetCDF waves, then loads the same study file directly to check
// the geometry, and finally spoils one unit in the NetCDF file to see it refused.
TEST_F(StudyFolder, GisTransectsAndLinesAndNetcdfWaves) {
    // The transects as a GeoJSON layer of lines, the initial shoreline and the limit as lines,
    // the waves as CF NetCDF made with ncgen.
    const std::string transects = slurp(root / "transects.csv");
    std::string features;
    std::istringstream rows(transects);
    std::string row;
    // Drops the header row.
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        std::string id;
        double v[4];
        // With spaces in place of commas the extraction operator splits the row. This works
        // because the ids contain no spaces and no field is empty.
        std::replace(row.begin(), row.end(), ',', ' ');
        std::istringstream fields(row);
        fields >> id >> v[0] >> v[1] >> v[2] >> v[3];
        char feature[400];
        // The separating comma goes in front of every feature but the first, since JSON allows
        // none after the last.
        std::snprintf(feature, sizeof feature,
                      "%s{\"type\":\"Feature\",\"properties\":{\"ID\":\"%s\"},\"geometry\":"
                      "{\"type\":\"LineString\",\"coordinates\":[[%.3f,%.3f],[%.3f,%.3f]]}}",
                      features.empty() ? "" : ",", id.c_str(), v[0], v[1], v[2], v[3]);
        features += feature;
    }
    spit(root / "transects.geojson",
         "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}");
    // Builds a layer with a single line of constant y. That is what lets the check on the grid
    // points further down compare the y coordinate alone.
    auto line = [](double y) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                      "\"properties\":{},\"geometry\":{\"type\":\"LineString\",\"coordinates\":"
                      "[[900,%.1f],[2700,%.1f]]}}]}",
                      y, y);
        return std::string(text);
    };
    spit(root / "initial.geojson", line(4890));
    spit(root / "limit.geojson", line(4980));
    std::string cdl =
        "netcdf waves {\ndimensions:\n  time = 60 ;\nvariables:\n  double time(time) ;\n"
        "    time:units = \"days since 2000-01-01 00:00:00\" ;\n    time:standard_name = "
        "\"time\" ;\n  float hs(time) ;\n    hs:units = \"m\" ;\n    hs:standard_name = "
        "\"sea_surface_wave_significant_height\" ;\n  float tp(time) ;\n    tp:units = \"s\" ;\n"
        "  float dir(time) ;\n    dir:units = \"degree\" ;\ndata:\n";
    // The values are kept apart from the CDL header, one string per variable, so the second half
    // of the test can change the header and reuse the same data.
    std::string t = " time =", h = " hs =", p = " tp =", d = " dir =";
    for (int k = 0; k < 60; ++k) {
        // CDL separates values by commas and ends each list with a semicolon, here after record
        // 59.
        const char* sep = k == 59 ? " ;\n" : ",";
        t += " " + std::to_string(k) + sep;
        h += std::string(" 1.2") + sep;
        p += std::string(" 8") + sep;
        d += std::string(" 195") + sep;
    }
    spit(root / "waves.cdl", cdl + t + h + p + d + "}\n");
    ASSERT_EQ(std::system(
                  ("ncgen -o " + (root / "waves.nc").string() + " " + (root / "waves.cdl").string())
                      .c_str()),
              0);
    // Replaces the fixture's study file completely. The CSV files stay in the folder but are no
    // longer named, and this study has no observations.
    spit(root / "study.yaml",
         "site:\n  transects: {gis: transects.geojson}\n  initial: {gis: initial.geojson}\n"
         "  limit: {gis: limit.geojson}\n  crs: EPSG:32633\nwaves:\n  format: netcdf\n"
         "  file: waves.nc\noutputs:\n  folder: out\n  figures: false\n  gis: true\n");
    std::string err;
    ASSERT_EQ(run(err), 0) << err;
    // The shorelines by date are in the map's reference system.
    const std::string layers =
        command("ogrinfo -al -so " + (root / "out" / "shorelines.gpkg").string());
    EXPECT_NE(layers.find("PROJCRS[\"WGS 84 / UTM zone 33N\""), std::string::npos) << layers;
    const Study study(loadStudyFile((root / "study.yaml").string()));
    EXPECT_EQ(study.site().transects.size(), 5u);
    EXPECT_EQ(study.site().transects[2].id, "T3");
    EXPECT_EQ(study.recordTimes().size(), 60u);
    // Every point of the grid's initial shoreline and limit lies on its line, in map
    // coordinates.
    const Grid& grid = study.site().grid;
    // Grid points are counted from 1 and the vectors from 0, hence the j - 1. Going back through
    // the baseline to map coordinates checks the projection onto the grid and the intersection
    // with the drawn line together.
    for (std::size_t j = 1; j <= grid.points; ++j) {
        EXPECT_NEAR(grid.baseline.toMap(grid.distance(j), study.initialShore()[j - 1]).y, 4890,
                    1e-6);
        EXPECT_NEAR(grid.baseline.toMap(grid.distance(j), study.limit()[j - 1]).y, 4980, 1e-6);
    }
    // A unit that is not Hs's in the NetCDF file.
    cdl.replace(cdl.find("hs:units = \"m\""), 14, "hs:units = \"s\"");
    // Same data under the changed header; ncgen has to run again because the program reads the
    // binary file, not the CDL text.
    spit(root / "waves.cdl", cdl + t + h + p + d + "}\n");
    ASSERT_EQ(std::system(
                  ("ncgen -o " + (root / "waves.nc").string() + " " + (root / "waves.cdl").string())
                      .c_str()),
              0);
    // The first run left its outputs here. Without this removal the last check could not tell
    // whether the refused run wrote anything.
    fs::remove_all(root / "out");
    EXPECT_EQ(run(err), 1);
    EXPECT_NE(err.find("waves.nc: Hs: a unit in the wrong variable"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(root / "out"));
}

}  // namespace

namespace {

// A face-centred study with every option the study file gives it: CERC, an open end, a groyne
// and a nourishment from lido-run's CSV files, the three shore terms (a per transect from a
// file, the sea level from its annual series), calibrated on two of the terms' parameters.
TEST_F(StudyFolder, FaceCentredHybridStudyEndToEnd) {
    spit(root / "groynes.csv", "kind,face,bypass,length,permeability\ngroyne,30,0.2,,\n");
    // The fill lasts from second 0 to second 864000, which is 10 days and lies well inside the
    // 60-day run, so its full volume must appear in the budget.
    spit(root / "sources.csv", "name,first,last,rate,start,end\nfill,10,14,0.05,0,864000\n");
    // The years surround the run of January and February 2000, so the sea level is known for all
    // of it.
    spit(root / "sea.csv", "year,level\n1999,0.00\n2000,0.01\n2001,0.02\n");
    // Values are given for the first and last transects alone; the study must accept a table
    // without rows for T2 to T4.
    spit(root / "a.csv", "ID,value\nT1,-0.03\nT5,-0.06\n");
    const std::string scheme =
        "scheme:\n  name: face-centred\n  law: cerc\n  coefficient: 0.05\n  high_end: open\n"
        "  structures: groynes.csv\n  sources: sources.csv\n"
        "  cross_shore: {a: {file: a.csv}, b: 1.0, c_plus: -0.3, c_minus: -0.6}\n"
        "  sea_level: {file: sea.csv, slope: 0.03}\n  trend: 0.5\n"
        "calibration:\n  free:\n    b: {min: 0.6, max: 1.4, steps: 3}\n"
        "    trend: {min: -1, max: 1, steps: 3}\n  max_evaluations: 30\n";
    // Kept for the error cases at the end, which append their own section to these same 15 lines.
    const std::string base = slurp(root / "study.yaml");
    spit(root / "study.yaml", base + scheme);
    std::string err;
    ASSERT_EQ(run(err, {"--calibrate"}), 0) << err;
    const fs::path out = root / "out";
    const std::string budget = slurp(out / "budget.csv");
    // The needle runs to the end of the header line, so it fixes the order of the term columns and
    // trend as the last one. The exchange column takes its name from the volume reach 4 to 48.
    EXPECT_NE(budget.find(",exchange_4_48,stored,low_end,high_end,added,removed,cross_shore,"
                          "sea_level,trend\n"),
              std::string::npos)
        << budget;
    const std::string sensitivity = slurp(out / "sensitivity.csv");
    EXPECT_NE(sensitivity.find("\nb,m2,"), std::string::npos) << sensitivity;
    EXPECT_NE(sensitivity.find("\ntrend,m/yr,"), std::string::npos) << sensitivity;
    // The coefficient and the angle offset have columns although they are not free here; the two
    // free parameters, b and trend, follow them.
    EXPECT_EQ(slurp(out / "calibration.csv")
                  .rfind("coefficient,angle_offset_deg,b,trend,loss,"
                         "stage\n",
                         0),
              0u);
    const std::string summary = slurp(out / "summary.txt");
    // c_minus is not calibrated, so the value from the study file must appear unchanged. For the
    // calibrated trend and the sensitivity just the keys are checked, since their values are
    // results.
    for (const char* needle : {"law: cerc (model time unit: s)", "\nc_minus (m-2 d-1): -0.6",
                               "\ncalibration_best_trend: ", "\nsensitivity_b: "}) {
        EXPECT_NE(summary.find(needle), std::string::npos) << needle << "\n" << summary;
    }
    // The study the program ran: the per-transect a at the points, the options from the files.
    const Study study(loadStudyFile((root / "study.yaml").string()));
    const EngineInput input = [&] {
        EngineInput in;
        in.faceCentred = study.config().faceCentred;
        return in;
    }();
    EXPECT_EQ(input.faceCentred.structures.size(), 1u);
    EXPECT_EQ(input.faceCentred.sources.size(), 1u);
    EXPECT_EQ(input.faceCentred.high.kind, lido::model::EndKind::Open);
    const RunResult result = study.run();
    double out1 = 0, fill = 0;
    // The budgets are per record, so the totals come from summing them. The fill must add up to
    // 0.05 * 864000 = 43200, which shows that the rate is shared by points 10 to 14 and not
    // applied to each of them.
    for (const auto& b : result.trajectory.budgets) {
        out1 += b.highEnd;
        fill += b.added;
    }
    EXPECT_NE(out1, 0);
    EXPECT_NEAR(fill, 0.05 * 864000, 1e-6);  // the nourishment's 10 days, in m3/s

    // Errors of the scheme's section, each with its line and key.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"scheme:\n  name: face-centred\n  low_end: opne\n",
         "study.yaml:18: scheme.low_end: expected closed, open or {rate: VALUE}"},
        {"scheme:\n  name: face-centred\n  cross_shore: {a: -0.01, b: 1, c_plus: -1}\n",
         "study.yaml:18: scheme.cross_shore.c_minus: the cross-shore term needs"},
        {"scheme:\n  name: face-centred\n  trend: 0.5\ncalibration:\n  free:\n"
         "    a: {min: -0.1, max: -0.01}\n",
         "study.yaml:21: calibration.free.a: the study has no cross-shore term"},
        {"scheme:\n  name: face-centred\n  cross_shore: {a: -0.01, b: 1, c_plus: -1, c_minus: "
         "-1}\ncalibration:\n  free:\n    c_minus: {min: -1, max: 0.5}\n",
         "study.yaml:21: calibration.free.c_minus: C+ and C- must stay at most 0"},
        {"scheme:\n  name: face-centred\n  sea_level: {file: sea.csv, slope: 0.02}\ncalendar:\n"
         "  start: 2000-01-01\n",
         "sea.csv: scheme.sea_level.file: "},
        {"scheme:\n  name: face-centred\n  structures: groynes.csv\n  sources: missing.csv\n",
         "study.yaml:19: scheme.sources: cannot read"},
    };
    // Done after the good run has been checked, since it overwrites that run's sea levels. The run
    // starts in 2000 and the series now starts in 2001; the sea_level case is the one that reads
    // this file.
    spit(root / "sea.csv", "year,level\n2001,0.00\n2002,0.01\n");  // not the calendar's years
    for (const auto& c : cases) {
        spit(root / "study.yaml", base + c.text);
        // Clears the successful run's outputs before the first case, so that the check for an
        // absent folder says something about the refused run.
        fs::remove_all(out);
        EXPECT_EQ(run(err), 1) << c.text;
        EXPECT_EQ(err.rfind("lido-study: error: " + (root / c.expected).string(), 0), 0u)
            << c.text << ": " << err;
        EXPECT_FALSE(fs::exists(out)) << c.text;
    }
}

}  // namespace
