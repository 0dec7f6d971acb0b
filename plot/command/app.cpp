/*
 * Runs the command from argument list to exit status. Options are parsed first; draw then loads
 * the runs, settles the time unit and the transects, and builds the figures and the page in memory
 * in one Drawing. writeOutputs sends that Drawing through one OutputSet, and warnCrs and report
 * tell what was done. The figures sit at fixed places, evolution, transects and an optional
 * budget, which both drawing and writing rely on. Errors travel as exceptions up to runCommand,
 * which turns the kinds it catches into a message and a status.
 */
#include "plot/app.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

#include "load.h"
#include "observations.h"
#include "options.h"
#include "outputs.h"
#include "plot/analysis.h"
#include "plot/budget.h"
#include "plot/calendar.h"
#include "plot/dxf.h"
#include "plot/facts.h"
#include "plot/figures.h"
#include "plot/gis.h"
#include "plot/numbers.h"
#include "plot/page.h"
#include "plot/render.h"
#include "plot/tables.h"
#include "runtime/exit_status.h"
#include "runtime/text.h"

namespace lido::plot {

namespace fs = std::filesystem;

namespace {

using lido::text::plural;

// A figure in every format asked for, with what the report says of each file.
struct Figure {
    std::string name;  // "evolution"
    std::string svg;
    std::string about;  // after the SVG's name in the report, or ""
};

// What the command draws and writes, once the inputs are read.
struct Drawing {
    // Filled by draw before the members below, since the transects, the budgets and the figures
    // are computed from it.
    Evolution evolution;
    std::string timesLine;
    std::vector<Transect> transects;
    // One series per column of the observation table, holding the index of its transect in the
    // list above; two columns may share a transect.
    std::vector<TransectObservations> observations;
    std::vector<RunBudget> budgets;
    // Read by position: 0 is the evolution, 1 the transects and 2 the budget, so the order of the
    // pushes in drawFigures must not change.
    std::vector<Figure> figures;  // evolution, transects and, with the wave files, the budget
    PictureSummary summary;
    EvolutionFacts facts;
    std::string page;
    PageSummary pageSummary;
};

// The folder read: the current one, or the one named. A folder that cannot be opened is told as
// its costa.inp, the first file read from it.
std::unique_ptr<io::RealFolder> openFolder(const Options& options) {
    if (options.folder.empty()) {
        return std::make_unique<io::RealFolder>();
    }
    try {
        return std::make_unique<io::RealFolder>(options.folder.string());
    } catch (const std::system_error& error) {
        // The system's error number is kept, so a missing folder and a forbidden one can still be
        // told apart. With the folder bay, the message names bay/costa.inp.
        throw FileError((options.folder / "costa.inp").string(), "costa.inp", error.code().value());
    }
}

// The observations of --observations, each column a transect at its nearest point.
struct Observed {
    std::string shown;
    ObservationTable table;
    std::vector<std::size_t> points;  // of the columns
};

// Gives nothing without --observations. Otherwise points[c] is the coast point nearest to the
// distance that heads column c; the two lists have the same length because a distance with no
// nearest point throws.
std::optional<Observed> readObserved(const Evolution& evolution, const Options& options) {
    if (!options.observations) {
        return std::nullopt;
    }
    Observed observed;
    observed.shown = options.observations->string();
    // A folder of its own, opened on the current directory: the path of --observations is taken
    // from where the command runs, not from the folder of the scripts.
    io::RealFolder here;
    observed.table =
        readObservationTable(readFile(here, observed.shown, observed.shown), observed.shown);
    for (double distance : observed.table.distances) {
        const std::optional<std::size_t> point = nearestPoint(evolution, distance);
        if (!point) {
            throw InputError(observed.shown, 0,
                             "the distance " + formatSignificant(distance) +
                                 " of its header lies beyond the coast's points");
        }
        // Duplicates are kept, since draw finds a column's values by its place in this list.
        observed.points.push_back(*point);
    }
    return observed;
}

// The transects: those asked for and those observed, each at its nearest point, or else the
// telling ones.
std::vector<Transect> transectsOf(const Evolution& evolution, const Options& options,
                                  const std::optional<Observed>& observed) {
    // Built in order: the telling transects when no --transect was given, then the observed ones,
    // then the chosen ones, and a point already present is not added by the later steps. With
    // --transect and an observed column both nearest to point 40, one transect results, and it is
    // labelled "observed".
    std::vector<Transect> transects;
    if (options.transects.empty()) {
        transects = chooseTransects(evolution);
    }
    // The conditional makes a vector by value, empty without observations, which the range-for
    // keeps alive for the whole loop.
    for (std::size_t point : observed ? observed->points : std::vector<std::size_t>{}) {
        if (std::none_of(transects.begin(), transects.end(),
                         [&](const Transect& t) { return t.point == point; })) {
            transects.push_back({point, "observed"});
        }
    }
    for (double distance : options.transects) {
        std::optional<std::size_t> point = nearestPoint(evolution, distance);
        // A distance typed on the command line is a usage error, while the same mistake in the
        // header of the observations is an input error in readObserved; the exit statuses differ.
        if (!point) {
            throw UsageError("--transect " + formatSignificant(distance) +
                             " lies beyond the coast's points");
        }
        if (std::none_of(transects.begin(), transects.end(),
                         [&](const Transect& t) { return t.point == *point; })) {
            transects.push_back({*point, "chosen"});
        }
    }
    return transects;
}

// Joins the transects' distances for the report: three read as "A, B and C" and two as "A and B".
// The t == 0 test comes first, so a single transect, which is also the last, gets no " and "
// before it.
std::string transectNames(const Drawing& drawing, const std::string& unit) {
    std::string names;
    const std::vector<Transect>& transects = drawing.transects;
    for (std::size_t t = 0; t < transects.size(); ++t) {
        names += (t == 0                      ? ""
                  : t + 1 == transects.size() ? " and "
                                              : ", ") +
                 shortNumber(drawing.evolution.distance[transects[t].point]);
    }
    return names + (unit.empty() ? "" : " " + unit);
}

// The figures and the page. Throws OptionError when the options do not fit the data.
void drawFigures(Drawing& drawing, const Options& options) {
    const Evolution& evolution = drawing.evolution;
    const std::size_t runs = evolution.runs.size();
    // makeSvg also fills drawing.summary, so the text about this figure is set afterwards, from
    // the run count and the exaggeration left there.
    drawing.figures.push_back(
        {"evolution", makeSvg(evolution, options.picture, &drawing.summary), ""});
    drawing.figures.front().about = " (" + std::to_string(drawing.summary.drawnRuns) + " of " +
                                    std::to_string(runs) +
                                    " runs drawn, cross-shore exaggeration " +
                                    formatSignificant(drawing.summary.exaggeration) + ")";
    drawing.figures.push_back(
        {"transects",
         makeTransectSvg(evolution, drawing.transects, options.picture, drawing.observations),
         " (" + plural(static_cast<long long>(drawing.transects.size()), "transect", "transects") +
             " at " + transectNames(drawing, options.picture.unit) + ")"});
    // The scheme's budget takes precedence over the classic one. Its text gives the largest
    // residual by magnitude, so residuals of -0.4 and 0.1 are told as 0.4; runs without scheme
    // facts are passed over.
    if (evolution.scheme) {
        double residual = 0;
        for (const DrawnRun& run : evolution.runs) {
            if (run.schemeFacts) {
                residual = std::max(residual, std::fabs(run.schemeFacts->budget.residual()));
            }
        }
        drawing.figures.push_back(
            {"budget", makeSchemeBudgetSvg(evolution, options.picture),
             " (the scheme's budget: a run's residual at most " + formatSignificant(residual) +
                 (options.picture.unit.empty() ? "" : " " + options.picture.unit + "\u00b3") +
                 ")"});
    } else if (!drawing.budgets.empty()) {
        // The second number of the text counts the runs whose budget is known, not the runs drawn,
        // so it can be smaller than the number of runs.
        std::size_t closing = 0, known = 0;
        for (const RunBudget& budget : drawing.budgets) {
            known += budget.known ? 1 : 0;
            closing += budget.closes() ? 1 : 0;
        }
        drawing.figures.push_back({"budget",
                                   makeBudgetSvg(evolution, drawing.budgets, options.picture),
                                   " (" + std::to_string(closing) + " of " + std::to_string(known) +
                                       " runs close within the scripts' truncation)"});
    }
    // The GIS layers and the page: the runs' model times and odd-even flags as the figures show
    // them, the transects given, and the figures below the page's picture.
    drawing.facts = evolutionFacts(
        evolution, options.transects.empty() ? std::vector<Transect>{} : drawing.transects,
        options.picture.timeUnit, options.picture.oddEvenThreshold);
    // The page works on a copy of the picture options with a run limit of its own, so the number
    // of runs it shows can differ from that of the evolution figure; the report gives both.
    PageOptions page;
    page.picture = options.picture;
    page.picture.maxRuns = options.map.pageMaxRuns;
    page.georeference = options.map.georeference;
    page.epsg = options.map.epsg;
    page.figures.push_back({"Transects", drawing.figures[1].svg});
    // The third figure exists when one of the two budget branches above ran.
    if (drawing.figures.size() > 2) {
        page.figures.push_back({"Sand budget", drawing.figures[2].svg});
    }
    drawing.page = makePage(evolution, drawing.facts, page, &drawing.pageSummary);
}

// Whether the transform keeps every point of the evolution finite.
bool finiteOnTheMap(const Evolution& evolution, const MapTransform& transform) {
    // Tests one point after the transform: a coordinate that overflows to infinity or becomes NaN
    // rejects it.
    auto finite = [&](double distance, double shore) {
        const MapPoint point = transform(distance, shore);
        return std::isfinite(point.x) && std::isfinite(point.y);
    };
    for (std::size_t j = 0; j < evolution.distance.size(); ++j) {
        // kUnknown marks a missing value, not a position, so it must be skipped before toUnits
        // makes a number of it.
        if (evolution.distance[j] == kUnknown) {
            continue;
        }
        const double distance = toUnits(evolution.distance[j]);
        // The coast's shore and limit are floats already in length units and need widening only,
        // whereas the distance had to go through toUnits.
        if (!finite(distance, static_cast<double>(evolution.coast.shore[j])) ||
            !finite(distance, static_cast<double>(evolution.coast.limit[j]))) {
            return false;
        }
    }
    for (const DrawnRun& run : evolution.runs) {
        for (std::size_t j = 0; j < run.vertices.shore.size(); ++j) {
            // Each run is tested with its own distances, which may differ from those of the
            // evolution.
            if (run.vertices.shore[j] != kUnknown && run.vertices.distance[j] != kUnknown &&
                !finite(toUnits(run.vertices.distance[j]), toUnits(run.vertices.shore[j]))) {
                return false;
            }
        }
    }
    return true;
}

// Options that would put a coordinate of the DXF or the GIS layers beyond the range of numbers
// are refused: the files would hold "inf".
void checkMapOptions(const Evolution& evolution, const MapOptions& map) {
    // Tested only with a georeference, since the message blames the two options that set one.
    if (map.georeference && !finiteOnTheMap(evolution, map.gisTransform())) {
        throw UsageError(
            "--origin and --azimuth put the map coordinates beyond the range of numbers");
    }
    const std::optional<MapTransform> dxf = map.dxfTransform();
    if (dxf && !finiteOnTheMap(evolution, *dxf)) {
        // Finds the largest magnitude among the coast's shore and limit and the runs' shores, to
        // suggest a factor that fits. With a largest value of 250 the message offers 1e300 / 250 =
        // 4e297; the floor of 1 avoids a division by zero and keeps the suggestion at 1e300 or
        // less.
        double largest = 0;
        for (float value : evolution.coast.shore) {
            largest = std::max(largest, std::fabs(static_cast<double>(value)));
        }
        for (float value : evolution.coast.limit) {
            largest = std::max(largest, std::fabs(static_cast<double>(value)));
        }
        for (const DrawnRun& run : evolution.runs) {
            for (Hundredths shore : run.vertices.shore) {
                largest =
                    shore == kUnknown ? largest : std::max(largest, std::fabs(toUnits(shore)));
            }
        }
        throw UsageError("--dxf-exaggeration " + formatSignificant(map.dxfExaggeration) +
                         " puts the DXF's shore positions beyond the range of numbers; at most " +
                         formatSignificant(1e300 / std::max(largest, 1.0)) +
                         " keeps them within it");
    }
}

// The CERC law's rates are per second: a face-centred session on it has its times in seconds,
// whatever -t says.
void takeLawsTimeUnit(const Evolution& evolution, Options& options, std::ostream& err) {
    // The scheme is tested first because the law is read through it; a session with no scheme or
    // another law keeps the unit of the options.
    if (!evolution.scheme ||
        evolution.scheme->scheme.faceCentred.law.kind != model::LawKind::Cerc) {
        return;
    }
    // The warning is for a unit that was given and is not one second long; a unit that was not
    // given is replaced silently.
    if (options.timeUnitGiven && secondsPerTimeUnit(options.picture.timeUnit) != 1.0) {
        err << "lido-plot: warning: -t " << options.picture.timeUnit
            << ": the session ran the CERC law, whose rates are per second, so its times are in "
               "seconds; drawn in seconds\n";
    }
    options.picture.timeUnit = "s";
}

// The order of the steps matters. loadEvolution finds the scheme that takeLawsTimeUnit looks at,
// and the unit settled there is used by loadWaveFiles for the times line. The map options are
// tested before anything is drawn, and the transects need the observed points. Options are not
// const because the time unit may be replaced; writeOutputs later reads the same object, so
// figures and tables agree on the unit.
Drawing draw(Options& options, io::Folder& folder, std::ostream& err) {
    Drawing drawing;
    drawing.evolution = loadEvolution(options, folder, err).evolution;
    Evolution& evolution = drawing.evolution;
    takeLawsTimeUnit(evolution, options, err);
    // Besides returning the line for the report, this sets the runs' elapsed times and the wave
    // files on which the classic budget below depends.
    drawing.timesLine = loadWaveFiles(evolution, options, folder, err);
    checkMapOptions(evolution, options.map);
    const std::optional<Observed> observed = readObserved(evolution, options);
    drawing.transects = transectsOf(evolution, options, observed);
    if (observed) {
        // Observations carry dates while their series is placed in model time, so the options must
        // give a calendar whenever a table was read; the dereference relies on it.
        const Calendar calendar = *calendarOf(options.picture);
        const std::size_t columns = observed->points.size();
        for (std::size_t c = 0; c < columns; ++c) {
            TransectObservations series;
            // transectsOf gave each observed point a transect, so the search finds one and the
            // index is in range.
            series.transect = static_cast<std::size_t>(
                std::find_if(drawing.transects.begin(), drawing.transects.end(),
                             [&](const Transect& t) { return t.point == observed->points[c]; }) -
                drawing.transects.begin());
            for (std::size_t r = 0; r < observed->table.dates.size(); ++r) {
                // The values lie row by row, counted from 0: with 3 columns, row 2 of column 1 is
                // at 2 * 3 + 1 = 7.
                const double shore = observed->table.values[r * columns + c];
                // A value that is not finite counts as no observation on that date, so the series
                // of one table can differ in length.
                if (std::isfinite(shore)) {
                    series.values.push_back({calendar.modelTime(observed->table.dates[r]),
                                             observed->table.dates[r], shore});
                }
            }
            drawing.observations.push_back(std::move(series));
        }
    }
    // The classic budget reads the scripts against the files' stretch and point terms; a
    // face-centred session's budget is its description's own.
    if (!evolution.waveFiles.empty() && !evolution.scheme) {
        // Without wave files, or with a scheme, budgets stays empty, and that is what drawFigures
        // and writeOutputs test before they touch a classic budget.
        drawing.budgets = sandBudget(evolution);
    }
    drawFigures(drawing, options);
    return drawing;
}

// What the report says of the DXF: in map coordinates, exaggerated, or nothing.
std::string dxfAbout(const MapOptions& map) {
    // A DXF in local coordinates and at true scale gets no remark; otherwise the parts that apply
    // are put in one pair of brackets, with a comma between them when both do.
    if (!map.georeference && map.dxfExaggeration == 1) {
        return "";
    }
    return std::string(" (") + (map.georeference ? "map coordinates" : "") +
           (map.georeference && map.dxfExaggeration != 1 ? ", " : "") +
           (map.dxfExaggeration != 1
                ? "shore positions \u00d7" + formatSignificant(map.dxfExaggeration)
                : "") +
           ")";
}

// What was written: each file with what the report adds about it, and the notes for warnings.
struct Written {
    std::vector<std::pair<fs::path, std::string>> files;
    std::vector<std::string> notes;
};

// Writes every output, all or none.
Written writeOutputs(const Drawing& drawing, const Options& options) {
    const Evolution& evolution = drawing.evolution;
    // Outputs go beside the inputs unless another folder was given.
    OutputSet outputs(options.output.value_or(options.folder));
    Written written;
    auto writeFigure = [&](const Figure& figure) {
        // The formats come in this fixed order, whatever order they were asked in. The base coast
        // and the figure transects give coast_transects.svg, then the .png and the .pdf, leaving
        // out those not asked for.
        for (const char* format : {"svg", "png", "pdf"}) {
            if (options.formats.count(format) == 0) {
                continue;
            }
            const std::string name = options.base + "_" + figure.name + "." + format;
            const std::string kind = format;
            // The rendering happens inside the writer, so its failure comes out through
            // outputs.write. It is turned into an InputError that names the output file, which
            // runCommand reports with the problem status.
            try {
                outputs.write(name, [&](std::ostream& file) {
                    file << (kind == "svg"   ? figure.svg
                             : kind == "png" ? renderPng(figure.svg)
                                             : renderPdf(figure.svg));
                });
            } catch (const RenderError& error) {
                throw InputError(outputs.shown(name).string(), 0, error.what());
            }
            written.files.emplace_back(outputs.shown(name), kind == "svg" ? figure.about : "");
        }
    };
    auto writeFile = [&](const std::string& suffix,
                         const std::function<void(std::ostream&)>& writer,
                         const std::string& about = "") {
        outputs.write(options.base + suffix, writer);
        written.files.emplace_back(outputs.shown(options.base + suffix), about);
    };
    const std::string& timeUnit = options.picture.timeUnit;
    const std::string& unit = options.picture.unit;
    const std::optional<Calendar> calendar = calendarOf(options.picture);
    // The order of the writes from here on is the order of the "wrote" lines in the report.
    writeFigure(drawing.figures[0]);
    writeFile("_shorelines.csv",
              [&](std::ostream& file) { writeCsv(evolution, file, timeUnit, calendar); });
    const DxfView dxfView{options.map.dxfTransform()};
    writeFile(
        "_evolution.dxf", [&](std::ostream& file) { writeDxf(evolution, file, dxfView); },
        dxfAbout(options.map));
    writeFigure(drawing.figures[1]);
    writeFile("_transects.csv", [&](std::ostream& file) {
        writeTransectCsv(evolution, drawing.transects, file, timeUnit, unit, calendar);
    });
    // These two branches must test the same conditions as those in drawFigures, since figures[2]
    // exists in these two cases alone.
    if (evolution.scheme) {
        writeFigure(drawing.figures[2]);
        writeFile("_budget.csv", [&](std::ostream& file) {
            writeSchemeBudgetCsv(evolution, file, timeUnit, unit, calendar);
        });
    } else if (!drawing.budgets.empty()) {
        writeFigure(drawing.figures[2]);
        writeFile("_budget.csv", [&](std::ostream& file) {
            writeBudgetCsv(evolution, drawing.budgets, file, timeUnit, unit, calendar);
        });
    }
    if (options.map.gis) {
        const GisTarget gis{options.map.gisFormat, options.map.epsg};
        std::vector<std::string> gisFiles;
        // writeGis returns the names of the files it made. They are kept outside the callback
        // because the loop below needs them for the report once the staging is done.
        outputs.writeStaged(options.base + "_shorelines", [&](const fs::path& staging) {
            gisFiles =
                writeGis(mapLayers(evolution, drawing.facts, options.map.gisTransform(), calendar),
                         gis, staging, options.base);
        });
        // The driver and the coordinate system are told once, after the first file, as a format
        // may consist of several.
        for (std::size_t k = 0; k < gisFiles.size(); ++k) {
            written.files.emplace_back(
                outputs.shown(gisFiles[k]),
                k > 0 ? ""
                      : " (" + gis.format.driver + ", " +
                            (gis.epsg ? "EPSG:" + std::to_string(*gis.epsg) : "no CRS") + ")");
        }
    }
    writeFile(
        "_evolution.html", [&](std::ostream& file) { file << drawing.page; },
        " (" + std::to_string(drawing.pageSummary.shownRuns) + " of " +
            std::to_string(evolution.runs.size()) + " runs)");
    // Must follow the last write: an exception from one of the writers above leaves the function
    // before the commit is reached.
    written.notes = outputs.commit();
    return written;
}

// Both warnings concern the GIS layers, so nothing is said when none are asked for. The second
// branch may dereference epsg because the first has already taken the case without one.
void warnCrs(const Options& options, std::ostream& err) {
    const MapOptions& map = options.map;
    if (map.gis && !map.epsg) {
        err << "lido-plot: warning: no --crs: the GIS layers are in local coordinates and name "
               "no coordinate reference system"
            << (map.gisFormat.driver.starts_with("GeoJSON")
                    ? " (GIS programs read a GeoJSON file without one as longitude and latitude)"
                    : "")
            << "\n";
    } else if (map.gis && !map.georeference) {
        err << "lido-plot: warning: --crs without --origin: the GIS layers keep the scripts' "
               "local coordinates, near the origin of EPSG:"
            << *map.epsg << "\n";
    }
}

// The warnings left by the commit go to err and the summary to out. front() and back() need at
// least one run, which holds because loadEvolution throws when there is nothing to draw.
void report(const Drawing& drawing, const Options& options, const Written& written,
            std::ostream& out, std::ostream& err) {
    for (const std::string& note : written.notes) {
        err << "lido-plot: warning: " << note << "\n";
    }
    const Evolution& evolution = drawing.evolution;
    const std::string& unit = options.picture.unit;
    out << "lido-plot: " << plural(static_cast<long long>(evolution.runs.size()), "run", "runs")
        << " of " << evolution.distance.size() << " points, "
        << runDescription(evolution.runs.front()) << " to " << runDescription(evolution.runs.back())
        << "\n";
    out << drawing.timesLine << "\n";
    if (drawing.summary.oddEvenRuns > 0) {
        out << "odd-even mode above " << formatSignificant(options.picture.oddEvenThreshold)
            << (unit.empty() ? "" : " " + unit) << " in " << drawing.summary.oddEvenRuns << " of "
            << evolution.runs.size()
            << " runs: flagged in the legend (see \"The odd-even mode\" in the user guide)\n";
    }
    for (const auto& [path, about] : written.files) {
        out << "wrote " << path.string() << about << "\n";
    }
}

}  // namespace

const char* usageText() {
    return kUsage;
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    constexpr const char* kUsageHint = " (lido-plot --help shows the usage)\n";
    Options options;
    try {
        // Parsing has a try block of its own, so that --help can be answered before a folder is
        // opened.
        options = parseArguments(args);
    } catch (const UsageError& error) {
        err << "lido-plot: " << error.what() << kUsageHint;
        return kExitUsage;
    }
    if (options.help) {
        out << kUsage;
        return kExitSuccess;
    }
    try {
        std::unique_ptr<io::RealFolder> folder = openFolder(options);
        // Warnings about the inputs may already stand on err when a later step throws; the error
        // line then follows them.
        Drawing drawing = draw(options, *folder, err);
        const Written written = writeOutputs(drawing, options);
        warnCrs(options, err);
        report(drawing, options, written, out, err);
        return kExitSuccess;
    } catch (const UsageError& error) {
        err << "lido-plot: " << error.what() << kUsageHint;
        return kExitUsage;
    } catch (const OptionError& error) {
        // Options that the data make impossible: the message says what fits instead.
        err << "lido-plot: " << error.what() << "\n";
        // The status is that of a wrong command line, though the hint to --help is left out.
        return kExitUsage;
    } catch (const InputError& error) {
        err << "lido-plot: " << error.what() << "\n";
        return kExitProblem;
    }
}

}  // namespace lido::plot
