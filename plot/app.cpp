#include "plot/app.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "plot/coastline.h"
#include "plot/evolution.h"
#include "plot/gis.h"
#include "plot/map_options.h"
#include "plot/numbers.h"
#include "plot/page.h"
#include "plot/scripts.h"
#include "plot/writers.h"

namespace lido::plot {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    R"(Usage: lido-plot [options] BASE [FOLDER]

Draws, tabulates and exports the shoreline evolution that lido computed. Reads
costa.inp and every drawing script BASE_YYY_FFF.scr in FOLDER (default: the
current folder), in year and file order, and writes into FOLDER:
  BASE_evolution.svg   plan view of the limit line, the initial shoreline and
                       the shoreline after each run, coloured from the first run
                       to the last, and below it the change from the initial
                       shoreline, run by run
  BASE_shorelines.csv  one row per point: distance, limit, initial and one
                       column per run (Y001_F002 is year 1, file 2), the
                       numbers as the scripts give them
  BASE_evolution.dxf   R12 ASCII DXF in the scripts' coordinates (shore position
                       first, distance second), or in map coordinates when
                       georeferenced: layers LIMIT, INITIAL and one layer per
                       year (YEAR_001, ...), one polyline per run
  BASE_shorelines.gpkg GIS layers (through GDAL): shorelines (one line per run),
                       initial_shoreline, limit_line
  BASE_evolution.html  a page for any browser, self-contained: the picture with
                       every run shown or hidden, a time slider and a readout of
                       the point under the pointer

Options:
  -x, --exaggeration X  cross-shore exaggeration of the plan view (its vertical
                        scale over its horizontal scale); by default the plan
                        view is 400 pixels tall and fits the data
  -r, --max-runs N      draw at most N runs in the SVG (N >= 2, default 25);
                        more runs are thinned to N evenly spaced ones, the first
                        and the last always among them, and the legend says so;
                        the CSV and the DXF always hold every run
  -u, --unit TEXT       unit of positions and distances shown in the axis
                        titles (default m)
  -o, --output DIR      write the files into DIR instead of FOLDER
  -h, --help            show this text

Map and browser:
  --origin X,Y          map coordinates of the baseline's origin (distance 0,
                        shore position 0); default 0,0
  --azimuth DEG         direction of increasing alongshore distance, degrees
                        clockwise from grid north; default 0
  --shore-side SIDE     left or right: the side, looking along the azimuth,
                        towards which the shore position grows; default right
                        (with the defaults, X is the shore position and Y the
                        distance: the scripts' own coordinates)
  --crs EPSG:NNNN       the coordinate reference system of the map coordinates,
                        written into the GIS layers (none by default)
  --gis-format NAME     a GDAL vector format for the GIS layers: GPKG (default),
                        GeoJSON, "ESRI Shapefile", ...; a format of one layer
                        per file writes BASE_shorelines, BASE_initial_shoreline
                        and BASE_limit_line; none writes no GIS layers
  --dxf-exaggeration F  multiply the DXF's shore positions by F, for viewing;
                        its layer names then end in _XF (YEAR_001_X10)
  --page-max-runs N     runs in the page at most (N >= 2, default 100), thinned
                        as for --max-runs

A coordinate that a script shows as asterisks (lido writes a negative shore
position that way, for example "****,20.00" or "0***,10.00") is unknown: the
SVG lines have a gap there, the CSV cell is empty and the DXF polyline is split.
Scripts whose year or file number lido wrote as "***" (numbers above 999)
cannot be put in order; they are left out with a warning.

Exit status: 0 when every file is written; 1 when costa.inp or a script is
missing or malformed, or an output cannot be written (no file is written over
then); 2 for a wrong command line.
)";

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    std::string base;
    fs::path folder;
    std::optional<fs::path> output;
    PictureOptions picture;
    MapOptions map;
};

double parsePositive(const std::string& option, const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        throw UsageError(option + " needs a positive number, not \"" + text + "\"");
    }
    return value;
}

std::size_t parseRunCount(const std::string& option, const std::string& text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 2) {
        throw UsageError(option + " needs a whole number of at least 2, not \"" + text + "\"");
    }
    return value;
}

bool takeMapOptionOrRefuse(const std::string& name, const std::function<std::string()>& value,
                           MapOptions& map) {
    try {
        return takeMapOption(name, value, map);
    } catch (const OptionError& error) {
        throw UsageError(error.what());
    }
}

Options parseArguments(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            continue;
        }
        // "--name=value", "--name value" or "-n value".
        std::string name = arg;
        std::optional<std::string> value;
        if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        auto takeValue = [&]() {
            if (!value) {
                if (i + 1 >= args.size()) {
                    throw UsageError(name + " needs a value");
                }
                value = args[++i];
            }
            return *value;
        };
        if (name == "-x" || name == "--exaggeration") {
            options.picture.exaggeration = parsePositive(name, takeValue());
        } else if (name == "-r" || name == "--max-runs") {
            options.picture.maxRuns = parseRunCount(name, takeValue());
        } else if (name == "-u" || name == "--unit") {
            options.picture.unit = takeValue();
            if (options.picture.unit.size() > 20) {
                throw UsageError(name + " takes at most 20 characters");
            }
        } else if (name == "-o" || name == "--output") {
            options.output = fs::path(takeValue());
        } else if (takeMapOptionOrRefuse(name, takeValue, options.map)) {
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    if (options.help) {
        return options;
    }
    if (positional.empty()) {
        throw UsageError("the base name is missing");
    }
    if (positional.size() > 2) {
        throw UsageError("too many arguments: \"" + positional[2] + "\"");
    }
    options.base = positional[0];
    if (options.base.empty() || options.base.find('/') != std::string::npos) {
        throw UsageError("the base name \"" + options.base +
                         "\" is not a file name prefix (a folder goes after it)");
    }
    if (positional.size() == 2) {
        options.folder = positional[1];
    }
    return options;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int error = errno;
        throw InputError(path.string(), 0, std::string("cannot open: ") + std::strerror(error));
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw InputError(path.string(), 0, "cannot read");
    }
    return std::move(bytes).str();
}

Evolution loadEvolution(const Options& options, std::ostream& err) {
    Evolution evolution;
    evolution.base = options.base;
    fs::path coastPath = options.folder / "costa.inp";
    evolution.coast = parseCoastline(readBytes(coastPath), coastPath.string());
    std::size_t points = evolution.coast.shore.size();

    ScriptListing listing =
        findScripts(options.folder.empty() ? fs::path(".") : options.folder, options.base);
    for (const std::string& name : listing.unnumbered) {
        err << "lido-plot: warning: " << (options.folder / name).string()
            << ": the year or file number is above 999 (written \"***\"), so the run cannot "
               "be put in order; left out\n";
    }
    if (listing.scripts.empty()) {
        fs::path pattern = options.folder / (options.base + "_YYY_FFF.scr");
        throw InputError(pattern.string(), 0, "no drawing script of this name");
    }
    for (const ScriptFile& script : listing.scripts) {
        fs::path path = options.folder / script.path.filename();
        Run run;
        run.year = script.year;
        run.file = script.file;
        run.fileName = path.string();
        run.vertices = parseScript(readBytes(path), run.fileName, points);
        evolution.runs.push_back(std::move(run));
    }
    evolution.distance = evolution.runs.front().vertices.distance;
    for (const Run& run : evolution.runs) {
        if (run.vertices.distance != evolution.distance) {
            err << "lido-plot: warning: " << run.fileName
                << ": its alongshore distances differ from those of "
                << evolution.runs.front().fileName
                << " (another grid spacing?); the CSV's distance column and the limit and "
                   "initial lines use the first run's\n";
        }
    }
    return evolution;
}

// Writes the outputs next to their final names first and renames them only when all are
// complete, so that a failure leaves the previous files as they were.
class OutputSet {
  public:
    ~OutputSet() {
        for (const auto& [temporary, final] : files_) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
        }
        if (!staging_.empty()) {
            std::error_code ignored;
            fs::remove_all(staging_, ignored);
        }
    }

    // Outputs that a library writes under names of its own (GDAL's, which may be several files
    // or a folder) go into a temporary folder beside the outputs and are moved out with the
    // others.
    void writeStaged(const fs::path& folder, const std::string& name,
                     const std::function<void(const fs::path&)>& writer) {
        staging_ = (folder.empty() ? fs::path(".") : folder) / ("." + name + ".partial");
        std::error_code error;
        fs::remove_all(staging_, error);
        if (!fs::create_directory(staging_, error)) {
            throw InputError((folder / name).string(), 0, "cannot write: " + error.message());
        }
        writer(staging_);
        for (const auto& entry : fs::directory_iterator(staging_)) {
            fs::path final = folder / entry.path().filename();
            if (fs::is_directory(final) && !entry.is_directory()) {
                throw InputError(final.string(), 0, "cannot write: it is a folder");
            }
            for (const auto& [temporary, other] : files_) {
                if (other == final) {
                    throw InputError(final.string(), 0,
                                     "cannot write: another output has this name (a GIS format "
                                     "whose files end in the same extension?)");
                }
            }
            files_.emplace_back(entry.path(), final);
        }
    }

    void write(const fs::path& path, const std::function<void(std::ostream&)>& writer) {
        fs::path temporary = path;
        temporary.replace_filename("." + path.filename().string() + ".partial");
        files_.emplace_back(temporary, path);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            int error = errno;
            throw InputError(path.string(), 0,
                             std::string("cannot write: ") + std::strerror(error));
        }
        writer(out);
        out.close();
        if (!out) {
            throw InputError(path.string(), 0, "cannot write (is the disk full?)");
        }
    }

    void commit() {
        for (const auto& [temporary, final] : files_) {
            std::error_code error;
            // A format written as a folder replaces the folder of an earlier run.
            if (fs::is_directory(temporary) && fs::is_directory(final)) {
                fs::remove_all(final, error);
            }
            fs::rename(temporary, final, error);
            if (error) {
                throw InputError(final.string(), 0, "cannot write: " + error.message());
            }
        }
        files_.clear();
    }

  private:
    std::vector<std::pair<fs::path, fs::path>> files_;
    fs::path staging_;
};

}  // namespace

const char* usageText() {
    return kUsage;
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = parseArguments(args);
    } catch (const UsageError& error) {
        err << "lido-plot: " << error.what() << " (lido-plot --help shows the usage)\n";
        return kExitUsage;
    }
    if (options.help) {
        out << kUsage;
        return kExitOk;
    }
    try {
        Evolution evolution = loadEvolution(options, err);
        PictureSummary summary;
        std::string svg;
        EvolutionFacts facts;
        PageOptions page;
        page.picture = options.picture;
        page.picture.maxRuns = options.map.pageMaxRuns;
        page.georeference = options.map.georeference;
        page.epsg = options.map.epsg;
        PageSummary pageSummary;
        std::string html;
        try {
            svg = makeSvg(evolution, options.picture, &summary);
            html = makePage(evolution, facts, page, &pageSummary);
        } catch (const OptionError& error) {
            err << "lido-plot: " << error.what() << "\n";
            return kExitUsage;
        }
        fs::path folder = options.output.value_or(options.folder);
        if (!folder.empty() && !fs::is_directory(folder)) {
            throw InputError(folder.string(), 0, "no such output folder");
        }
        fs::path svgPath = folder / (options.base + "_evolution.svg");
        fs::path csvPath = folder / (options.base + "_shorelines.csv");
        fs::path dxfPath = folder / (options.base + "_evolution.dxf");
        fs::path htmlPath = folder / (options.base + "_evolution.html");
        for (const fs::path& path : {svgPath, csvPath, dxfPath, htmlPath}) {
            if (fs::is_directory(path)) {
                throw InputError(path.string(), 0, "cannot write: it is a folder");
            }
        }
        OutputSet outputs;
        outputs.write(svgPath, [&](std::ostream& file) { file << svg; });
        outputs.write(csvPath, [&](std::ostream& file) { writeCsv(evolution, file); });
        DxfView dxfView{options.map.dxfTransform()};
        outputs.write(dxfPath, [&](std::ostream& file) { writeDxf(evolution, file, dxfView); });
        outputs.write(htmlPath, [&](std::ostream& file) { file << html; });
        GisTarget gis{options.map.gisFormat, options.map.epsg};
        std::vector<std::string> gisFiles;
        if (options.map.gis) {
            outputs.writeStaged(folder, options.base + "_shorelines", [&](const fs::path& staging) {
                gisFiles = writeGis(mapLayers(evolution, facts, options.map.gisTransform()), gis,
                                    staging, options.base);
            });
        }
        outputs.commit();

        if (!options.map.gis) {
        } else if (!options.map.epsg) {
            err << "lido-plot: warning: no --crs: the GIS layers are in local coordinates and "
                   "name no coordinate reference system"
                << (gis.format.driver.starts_with("GeoJSON")
                        ? " (GIS programs read a GeoJSON file without one as longitude and "
                          "latitude)"
                        : "")
                << "\n";
        } else if (!options.map.georeference) {
            err << "lido-plot: warning: --crs without --origin: the GIS layers keep the "
                   "scripts' local coordinates, near the origin of EPSG:"
                << *options.map.epsg << "\n";
        }

        out << "lido-plot: " << evolution.runs.size()
            << (evolution.runs.size() == 1 ? " run" : " runs") << " of "
            << evolution.distance.size() << " points, " << runDescription(evolution.runs.front())
            << " to " << runDescription(evolution.runs.back()) << "\n";
        out << "wrote " << svgPath.string() << " (" << summary.drawnRuns << " of "
            << evolution.runs.size() << " runs drawn, cross-shore exaggeration "
            << formatSignificant(summary.exaggeration) << ")\n";
        out << "wrote " << csvPath.string() << "\n";
        out << "wrote " << dxfPath.string()
            << (options.map.georeference ? " (map coordinates)" : "") << "\n";
        for (std::size_t k = 0; k < gisFiles.size(); ++k) {
            out << "wrote " << (folder / gisFiles[k]).string();
            if (k == 0) {
                out << " (" << gis.format.driver << ", "
                    << (gis.epsg ? "EPSG:" + std::to_string(*gis.epsg) : std::string("no CRS"))
                    << ")";
            }
            out << "\n";
        }
        out << "wrote " << htmlPath.string() << " (" << pageSummary.shownRuns << " of "
            << evolution.runs.size() << " runs)\n";
        return kExitOk;
    } catch (const InputError& error) {
        err << "lido-plot: " << error.what() << "\n";
        return kExitBadInput;
    }
}

}  // namespace lido::plot
