// The GIS layers read back by GDAL's own programs (ogrinfo and ogr2ogr, Debian's gdal-bin): the
// layers, their feature counts, fields and CRS in each format, and coordinates against a
// transformation computed by hand for azimuths 0°, 90° and 237.5°. A missing program fails the
// test and names the package (./run-tests.sh installs it).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>

#include "plot_fixtures.h"

namespace lido::plot::testing {
namespace {

namespace fs = std::filesystem;

// NOLINTBEGIN(bugprone-macro-parentheses): `variable` names the variable declared
#define REQUIRE_GDAL_TOOL(variable, name)                                                \
    const std::string variable = findTool(name);                                         \
    ASSERT_FALSE(variable.empty()) << (name) << " is not installed: install the Debian " \
                                   << "package gdal-bin (./run-tests.sh installs it)"
// NOLINTEND(bugprone-macro-parentheses)

// What `ogrinfo -al -so` says of a layer.
struct LayerSummary {
    std::string geometry;
    long features = -1;
    std::string crs;  // the CRS's name, "Undefined Cartesian SRS", or "" for none
    std::vector<std::pair<std::string, std::string>> fields;  // name, type
};

std::map<std::string, LayerSummary> summarise(const std::string& ogrinfo, const std::string& file,
                                              const TempDir& dir) {
    RunResult result = runTool(ogrinfo, {"-al", "-so", file}, dir);
    std::map<std::string, LayerSummary> layers;
    LayerSummary* layer = nullptr;
    bool crsNext = false;
    std::smatch match;
    const std::regex field("^([a-z_]+): ([A-Za-z0-9()]+) \\([0-9.]+\\)$");
    const std::regex crsName("^[A-Z]+CRS\\[\"([^\"]*)\",");
    for (const std::string& line : lines(result.out)) {
        if (line.rfind("Layer name: ", 0) == 0) {
            layer = &layers[line.substr(12)];
        } else if (layer == nullptr) {
            continue;
        } else if (crsNext) {
            crsNext = false;
            if (std::regex_search(line, match, crsName)) {
                layer->crs = match[1];
            } else {
                EXPECT_EQ(line, "(unknown)");
            }
        } else if (line == "Layer SRS WKT:") {
            crsNext = true;
        } else if (line.rfind("Geometry: ", 0) == 0) {
            layer->geometry = line.substr(10);
        } else if (line.rfind("Feature Count: ", 0) == 0) {
            layer->features = std::stol(line.substr(15));
        } else if (std::regex_match(line, match, field)) {
            layer->fields.emplace_back(match[1], match[2]);
        }
    }
    return layers;
}

// A layer's features as `ogr2ogr -f CSV` gives them: each row's cells, the geometry as WKT.
std::vector<std::vector<std::string>> rows(const std::string& ogr2ogr, const std::string& file,
                                           const std::string& layer, const TempDir& dir) {
    RunResult result =
        runTool(ogr2ogr, {"-f", "CSV", "/vsistdout/", file, layer, "-lco", "GEOMETRY=AS_WKT"}, dir);
    std::vector<std::vector<std::string>> table;
    for (const std::string& line : lines(result.out)) {
        std::vector<std::string> cells(1);
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                cells.emplace_back();
            } else {
                cells.back() += c;
            }
        }
        table.push_back(cells);
    }
    return table;
}

using Part = std::vector<std::pair<double, double>>;

// The parts of a LINESTRING or MULTILINESTRING: each innermost "(...)" is one.
std::vector<Part> parts(const std::string& wkt) {
    std::vector<Part> result;
    std::size_t at = 0;
    while ((at = wkt.find('(', at)) != std::string::npos) {
        ++at;
        if (wkt[at] == '(') {
            continue;
        }
        std::size_t end = wkt.find(')', at);
        std::istringstream points(wkt.substr(at, end - at));
        Part part;
        std::string point;
        while (std::getline(points, point, ',')) {
            std::istringstream pair(point);
            double x = 0, y = 0;
            pair >> x >> y;
            part.emplace_back(x, y);
        }
        result.push_back(part);
        at = end;
    }
    return result;
}

// sin and cos of 57.5°, from a table: 237.5° is 180° + 57.5°.
constexpr double kSin575 = 0.8433914458128857;
constexpr double kCos575 = 0.5372996083468239;

struct Placement {
    const char* what;
    std::vector<std::string> options;
    const char* crs;  // as ogrinfo names it; "" for none
    // Hand-computed map coordinates of run 2's point at distance 50 (shore 101.80) and of run
    // 4's point at distance 100 (shore 103.10).
    std::pair<double, double> run2At50, run4At100;
};

const Placement kPlacements[] = {
    {"the defaults: the scripts' coordinates", {}, "", {101.8, 50}, {103.1, 100}},
    {"azimuth 90, a UTM zone",
     {"--origin", "500000,4500000", "--azimuth", "90", "--crs", "EPSG:32633"},
     "WGS 84 / UTM zone 33N",
     {500050, 4500000 - 101.8},
     {500100, 4500000 - 103.1}},
    {"azimuth 237.5, shore to the left, an Italian grid",
     {"--origin=1500000,4900000", "--azimuth=237.5", "--shore-side=left", "--crs=EPSG:3003"},
     "Monte Mario / Italy zone 1",
     // a = (-sin 57.5, -cos 57.5); n, a turned left, = (cos 57.5, -sin 57.5).
     {1500000 - 50 * kSin575 + 101.8 * kCos575, 4900000 - 50 * kCos575 - 101.8 * kSin575},
     {1500000 - 100 * kSin575 + 103.1 * kCos575, 4900000 - 100 * kCos575 - 103.1 * kSin575}},
};

struct Format {
    const char* name;
    // Each layer's dataset, and the name ogrinfo gives the layer in it.
    std::vector<std::pair<std::string, std::string>> layers;
    const char* lineGeometry;
    bool typed;  // the format keeps the fields' types (GeoJSON infers them from the values)
    const char* booleanType;
    // What ogrinfo reports when lido-plot wrote no CRS: a GeoPackage must name one and says it
    // is undefined; a GeoJSON file without one is WGS 84 by the format's definition.
    const char* noCrs;
};

const Format kFormats[] = {
    {"GPKG",
     {{"prova_shorelines.gpkg", "shorelines"},
      {"prova_shorelines.gpkg", "initial_shoreline"},
      {"prova_shorelines.gpkg", "limit_line"}},
     "Multi Line String",
     true,
     "Integer(Boolean)",
     "Undefined Cartesian SRS"},
    {"GeoJSON",
     {{"prova_shorelines.geojson", "shorelines"},
      {"prova_initial_shoreline.geojson", "initial_shoreline"},
      {"prova_limit_line.geojson", "limit_line"}},
     "Multi Line String",
     false,
     "",
     "WGS 84"},
    {"ESRI Shapefile",
     {{"prova_shorelines.shp", "prova_shorelines"},
      {"prova_initial_shoreline.shp", "prova_initial_shoreline"},
      {"prova_limit_line.shp", "prova_limit_line"}},
     "Line String",  // a Shapefile's lines are all of one type, which GDAL calls so
     true,
     "Integer",
     ""},
};

TEST(PlotGis, LayersReadBackByGdalInEachFormatAndPlacement) {
    REQUIRE_GDAL_TOOL(ogrinfo, "ogrinfo");
    REQUIRE_GDAL_TOOL(ogr2ogr, "ogr2ogr");
    for (const Format& format : kFormats) {
        for (const Placement& placement : kPlacements) {
            SCOPED_TRACE(std::string(format.name) + ", " + placement.what);
            TempDir dir;
            copyFixture("small", dir);
            std::vector<std::string> args = {"prova", "--gis-format", format.name};
            args.insert(args.end(), placement.options.begin(), placement.options.end());
            RunResult plotted = runPlot(args, dir.path());
            ASSERT_EQ(plotted.exitStatus, 0) << plotted.err;
            EXPECT_EQ(plotted.err.find("no --crs") != std::string::npos,
                      std::string(placement.crs).empty())
                << plotted.err;

            std::map<std::string, std::map<std::string, LayerSummary>> files;
            std::map<std::string, std::size_t> layersPerFile;
            for (const auto& [file, layerName] : format.layers) {
                if (!files.count(file)) {
                    files[file] = summarise(ogrinfo, file, dir);
                }
                ++layersPerFile[file];
            }
            for (const auto& [file, layers] : files) {
                EXPECT_EQ(layers.size(), layersPerFile[file]) << file;
            }
            const bool written = placement.crs[0] != '\0';
            const std::string crs = written ? placement.crs : format.noCrs;
            for (std::size_t l = 0; l < format.layers.size(); ++l) {
                const auto& [file, layerName] = format.layers[l];
                ASSERT_TRUE(files[file].count(layerName)) << file << ": " << layerName;
                const LayerSummary& layer = files[file][layerName];
                EXPECT_EQ(layer.features, l == 0 ? 4 : 1) << layerName;
                EXPECT_EQ(layer.geometry, format.lineGeometry) << layerName;
                EXPECT_EQ(layer.crs, crs) << layerName;
            }
            // The runs' fields, in order, with their types where the format keeps them.
            const LayerSummary& runs = files[format.layers[0].first][format.layers[0].second];
            std::vector<std::pair<std::string, std::string>> expected = {
                {"run", "Integer"},
                {"year", "Integer"},
                {"file", "Integer"},
                {"name", "String"},
                {"elapsed", "Real"},
                {"time_unit", "String"},
                {"odd_even", format.booleanType}};
            ASSERT_EQ(runs.fields.size(), expected.size());
            for (std::size_t f = 0; f < expected.size(); ++f) {
                EXPECT_EQ(runs.fields[f].first, expected[f].first);
                if (format.typed || f < 4) {
                    EXPECT_EQ(runs.fields[f].second, expected[f].second) << expected[f].first;
                }
            }
            if (std::string(format.name) == "ESRI Shapefile") {
                EXPECT_EQ(dir.exists("prova_shorelines.prj"), written);
                EXPECT_EQ(dir.read("prova_shorelines.cpg"), "UTF-8");
            }
            if (std::string(format.name) == "GeoJSON") {
                EXPECT_EQ(dir.read("prova_shorelines.geojson").find("\"crs\"") != std::string::npos,
                          written);
            }

            // The features: attributes, and the coordinates of two points.
            auto table = rows(ogr2ogr, format.layers[0].first, format.layers[0].second, dir);
            ASSERT_EQ(table.size(), 5u);  // a header and four runs
            EXPECT_EQ(table[0][0], "WKT");
            const char* names[] = {"Y001_F001", "Y001_F002", "Y002_F001", "Y002_F002"};
            for (std::size_t r = 0; r < 4; ++r) {
                ASSERT_GE(table[r + 1].size(), 8u);
                EXPECT_EQ(table[r + 1][1], std::to_string(r + 1));
                EXPECT_EQ(table[r + 1][2], std::to_string(r / 2 + 1));
                EXPECT_EQ(table[r + 1][3], std::to_string(r % 2 + 1));
                EXPECT_EQ(table[r + 1][4], names[r]);
            }
            std::vector<Part> second = parts(table[2][0]);
            ASSERT_EQ(second.size(), 1u);
            ASSERT_EQ(second[0].size(), 5u);
            EXPECT_NEAR(second[0][1].first, placement.run2At50.first, 1e-6);
            EXPECT_NEAR(second[0][1].second, placement.run2At50.second, 1e-6);
            // Run 4's point 2 is unknown ("****"): its line starts at point 3, the lone point 1
            // being no line.
            std::vector<Part> fourth = parts(table[4][0]);
            ASSERT_EQ(fourth.size(), 1u);
            ASSERT_EQ(fourth[0].size(), 3u);
            EXPECT_NEAR(fourth[0][0].first, placement.run4At100.first, 1e-6);
            EXPECT_NEAR(fourth[0][0].second, placement.run4At100.second, 1e-6);
        }
    }
}

// The bundled example's folder, run by lido.
void runBeachExample(const TempDir& dir) {
    for (const auto& entry : fs::directory_iterator(examplePath("beach"))) {
        fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
    RunResult lido = lido::testing::runLidoIn(dir, dir.read("answers.txt"));
    ASSERT_EQ(lido.exitStatus, 0) << lido.err;
}

// The bundled example as lido leaves it: 3 years of 4 seasons, the wave-climate files beside.
// The layers carry each run's model time and odd-even flag, and with --transect the points where
// each run's shoreline crosses the transects: read back, against the scripts' own numbers.
TEST(PlotGis, ModelTimesOddEvenFlagsAndTransectsOfASession) {
    REQUIRE_GDAL_TOOL(ogr2ogr, "ogr2ogr");
    TempDir dir;
    runBeachExample(dir);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    RunResult plotted =
        runPlot({"--answers", "answers.txt", "spiaggia", "--transect", "500,1000", "--origin",
                 "500000,4500000", "--azimuth", "90", "--crs", "EPSG:32633"},
                dir.path());
    ASSERT_EQ(plotted.exitStatus, 0) << plotted.err;
    EXPECT_EQ(plotted.err, "");

    // A season is a quarter of a year: the figures' scale for three years is years.
    auto runs = rows(ogr2ogr, "spiaggia_shorelines.gpkg", "shorelines", dir);
    ASSERT_EQ(runs.size(), 13u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"WKT", "run", "year", "file", "name", "elapsed",
                                                 "time_unit", "odd_even"}));
    std::size_t flagged = 0;
    for (std::size_t r = 1; r <= 12; ++r) {
        EXPECT_EQ(std::stod(runs[r][5]), 0.25 * static_cast<double>(r)) << runs[r][4];
        EXPECT_EQ(runs[r][6], "years");
        ASSERT_TRUE(runs[r][7] == "0" || runs[r][7] == "1") << runs[r][7];
        flagged += runs[r][7] == "1" ? 1 : 0;
    }
    // As many runs flagged as the figures flag, by the same measure.
    std::string said = "odd-even mode above 0.1 m in " + std::to_string(flagged) + " of 12 runs";
    EXPECT_EQ(plotted.out.find(said) != std::string::npos, flagged > 0) << plotted.out;

    // The example's points lie 25 m apart: 500 m and 1000 m are points 21 and 41.
    auto transects = rows(ogr2ogr, "spiaggia_shorelines.gpkg", "transects", dir);
    ASSERT_EQ(transects.size(), 25u);  // a header, and 2 transects of 12 runs
    EXPECT_EQ(transects[0],
              (std::vector<std::string>{"WKT", "transect", "run", "year", "file", "name", "shore",
                                        "change", "elapsed", "time_unit"}));
    std::vector<std::string> coast = lines(dir.read("costa.inp"));
    for (std::size_t row = 1; row < transects.size(); ++row) {
        const std::vector<std::string>& cells = transects[row];
        SCOPED_TRACE(cells[5] + " at " + cells[1]);
        const int point = cells[1] == "500" ? 21 : 41;
        ASSERT_TRUE(cells[1] == "500" || cells[1] == "1000") << cells[1];
        // The run's script: its vertex line of that point, "shore,distance".
        char name[32];
        std::snprintf(name, sizeof name, "spiaggia_%03d_%03d.scr", std::stoi(cells[3]),
                      std::stoi(cells[4]));
        std::string vertex = lines(dir.read(name)).at(static_cast<std::size_t>(point) + 1);
        double shore = std::stod(vertex.substr(0, vertex.find(',')));
        double initial = std::stod(coast.at(static_cast<std::size_t>(point)));
        EXPECT_EQ(vertex.substr(vertex.find(',') + 1), cells[1] + ".00");
        EXPECT_NEAR(std::stod(cells[6]), shore, 1e-9);
        EXPECT_NEAR(std::stod(cells[7]), shore - initial, 1e-9);
        EXPECT_EQ(std::stod(cells[8]), 0.25 * std::stod(cells[2]));
        // Azimuth 90, side right: X = 500000 + distance, Y = 4500000 - shore.
        std::istringstream pointText(cells[0].substr(cells[0].find('(') + 1));
        double x = 0, y = 0;
        pointText >> x >> y;
        EXPECT_NEAR(x, 500000 + std::stod(cells[1]), 1e-6);
        EXPECT_NEAR(y, 4500000 - shore, 1e-6);
    }
}

// With --start-date every run's feature carries its date: the bundled example's runs end every
// 2190 h (a season), so run r of the layers, from 2020-01-01, ends at 2020-01-01 + r * 2190 h.
// The dates as ogrinfo reads them back: the ISO "date" (GeoJSON's reader takes it for a Date) and
// "date_time", a DateTime field in UTC where the format has one and a Date in a Shapefile.
TEST(PlotGis, RunsCarryTheirDatesWithAStartDate) {
    REQUIRE_GDAL_TOOL(ogrinfo, "ogrinfo");
    TempDir dir;
    runBeachExample(dir);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    struct Dated {
        const char* format;
        const char* file;
        const char* date;      // the "date" field's type as ogrinfo reads it
        const char* dateTime;  // the "date_time" field's
    };
    for (const Dated& f : {Dated{"GPKG", "spiaggia_shorelines.gpkg", "String", "DateTime"},
                           Dated{"GeoJSON", "spiaggia_shorelines.geojson", "Date", "DateTime"},
                           Dated{"ESRI Shapefile", "spiaggia_shorelines.shp", "String", "Date"}}) {
        SCOPED_TRACE(f.format);
        fs::remove_all(dir.path() / "out");
        fs::create_directory(dir.path() / "out");
        RunResult plotted = runPlot({"--answers", "answers.txt", "spiaggia", "--start-date",
                                     "2020-01-01", "--gis-format", f.format, "--output", "out"},
                                    dir.path());
        ASSERT_EQ(plotted.exitStatus, 0) << plotted.err;
        RunResult info = runTool(ogrinfo, {"-al", "out/" + std::string(f.file)}, dir);
        std::vector<std::string> dates, dateTimes;
        for (const std::string& line : lines(info.out)) {
            const std::string date = "  date (" + std::string(f.date) + ") = ";
            const std::string dateTime = "  date_time (" + std::string(f.dateTime) + ") = ";
            if (line.rfind(date, 0) == 0) {
                dates.push_back(line.substr(date.size()));
            } else if (line.rfind(dateTime, 0) == 0) {
                dateTimes.push_back(line.substr(dateTime.size()));
            }
        }
        ASSERT_EQ(dates.size(), 12u) << info.out;
        ASSERT_EQ(dateTimes.size(), 12u) << info.out;
        using namespace std::chrono;
        for (int r = 1; r <= 12; ++r) {
            const sys_seconds end = sys_days{2020y / 1 / 1} + hours{2190 * r};
            const year_month_day day{floor<days>(end)};
            const auto time = end - floor<days>(end);
            char iso[40], slashed[40], clock[40];  // room for any int the format could show
            std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", static_cast<int>(day.year()),
                          static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
            std::snprintf(slashed, sizeof slashed, "%04d/%02u/%02u", static_cast<int>(day.year()),
                          static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
            std::snprintf(clock, sizeof clock, " %02d:%02d:00+00",
                          static_cast<int>(duration_cast<hours>(time).count()),
                          static_cast<int>(duration_cast<minutes>(time).count() % 60));
            const auto k = static_cast<std::size_t>(r - 1);
            EXPECT_EQ(dates[k], std::string(f.date) == "Date" ? slashed : iso) << r;
            EXPECT_EQ(dateTimes[k],
                      std::string(slashed) + (std::string(f.dateTime) == "Date" ? "" : clock))
                << r;
        }
    }
}

TEST(PlotGis, WarningsSayWhereTheLayersLie) {
    struct Case {
        std::vector<std::string> args;
        const char* warning;  // "" for none
        const char* file;     // the layers' file, "" for none
    };
    const Case cases[] = {
        {{"prova"},
         "lido-plot: warning: no --crs: the GIS layers are in local coordinates and name no "
         "coordinate reference system",
         "prova_shorelines.gpkg"},
        {{"prova", "--gis-format", "GeoJSON", "--origin", "500000,4500000"},
         "lido-plot: warning: no --crs: the GIS layers are in local coordinates and name no "
         "coordinate reference system (GIS programs read a GeoJSON file without one as longitude "
         "and latitude)",
         "prova_shorelines.geojson"},
        {{"prova", "--crs", "EPSG:32633"},
         "lido-plot: warning: --crs without --origin: the GIS layers keep the scripts' local "
         "coordinates, near the origin of EPSG:32633",
         "prova_shorelines.gpkg"},
        {{"prova", "--crs", "epsg:32633", "--origin", "500000,4500000"},
         "",
         "prova_shorelines.gpkg"},
        {{"prova", "--gis-format", "none"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        TempDir dir;
        copyFixture("small", dir);
        RunResult result = runPlot(c.args, dir.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, c.warning[0] == '\0' ? "" : std::string(c.warning) + "\n");
        std::vector<std::string> layers;
        for (const std::string& name : dir.entries()) {
            if (name.find("_shorelines.") != std::string::npos && !name.ends_with(".csv")) {
                layers.push_back(name);
            }
        }
        EXPECT_EQ(layers, c.file[0] == '\0' ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.file});
        const std::string reported = c.file[0] != '\0' ? c.file : "prova_shorelines.gpkg";
        EXPECT_EQ(result.out.find("wrote " + reported) != std::string::npos, c.file[0] != '\0');
    }
}

}  // namespace
}  // namespace lido::plot::testing
