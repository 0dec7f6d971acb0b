/*
 * Runs the lido-plot command from its arguments to its exit status. runCommand turns the arguments
 * into Options, loads costa.inp and the finished scripts of one session into an Evolution, adds
 * model times when the wave-climate files can be read, and builds the figures, tables, map layers
 * and page from it. The Evolution must be complete before anything is drawn, since times,
 * transects and budgets are taken from it. Outputs go through an OutputSet, which keeps them under
 * temporary names until the last one is written. Bad arguments surface as UsageError and bad files
 * as InputError, which runCommand turns into a message and a status.
 */
#include "plot/app.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "plot/analysis.h"
#include "plot/climate.h"
#include "plot/coastline.h"
#include "plot/evolution.h"
#include "plot/facts.h"
#include "plot/gis.h"
#include "plot/map_options.h"
#include "plot/numbers.h"
#include "plot/page.h"
#include "plot/render.h"
#include "plot/scripts.h"
#include "plot/session.h"
#include "plot/writers.h"

namespace lido::plot {

namespace fs = std::filesystem;

namespace {

// Printed as it stands by --help and returned by usageText. The limits it names, such as N >= 2
// for --max-runs and the three figure formats, are enforced in parseArguments and its helpers and
// have to change together with them.
constexpr const char* kUsage =
    R"(Usage: lido-plot [options] BASE [FOLDER]

Draws, tabulates and exports the shoreline evolution that lido computed. Reads
costa.inp, every drawing script BASE_YYY_FFF.scr and, when they are there, the
wave-climate files BASE_FFF_lido.out in FOLDER (default: the current folder),
and writes into FOLDER:
  BASE_evolution.svg   plan view of the limit line, the initial shoreline and
                       the shoreline after each run, coloured from the first run
                       to the last and named with its model time, the reaches
                       the model never moves shaded, the limit close to the
                       shore and the points held on it marked, and runs with an
                       odd-even mode flagged; below it the change from the
                       initial shoreline, run by run
  BASE_transects.svg   shore position against model time at a few transects
  BASE_budget.svg      the sand budget of each run (with the wave-climate files)
  BASE_shorelines.csv  one row per point: distance, limit, initial and one
                       column per run (Y001_F002 (4380 h) is year 1, file 2,
                       and its model time), the numbers as the scripts give them
  BASE_transects.csv   one row per run: the shore position at each transect
  BASE_budget.csv      one row per run: volume change, point terms, difference
  BASE_evolution.dxf   R12 ASCII DXF in the scripts' coordinates (shore position
                       first, distance second), or in map coordinates when
                       georeferenced: layers LIMIT, INITIAL and one layer per
                       year (YEAR_001, ...), one polyline per run
  BASE_shorelines.gpkg GIS layers (through GDAL): shorelines (one line per run,
                       with its model time and odd-even flag), initial_shoreline,
                       limit_line, and with --transect the transects' points
  BASE_evolution.html  a page for any browser, self-contained: the figures with
                       every run shown or hidden, a time slider and a readout of
                       the point under the pointer

Options:
  -x, --exaggeration X  cross-shore exaggeration of the plan view (its vertical
                        scale over its horizontal scale); by default the plan
                        view is 400 pixels tall and fits the data
  -r, --max-runs N      draw at most N runs in the plan view (N >= 2, default
                        25); more runs are thinned to N evenly spaced ones, the
                        first and the last always among them, and the legend
                        says so; the tables and the DXF always hold every run
  -u, --unit TEXT       unit of positions and distances shown in the axis
                        titles (default m)
  -t, --time-unit TEXT  unit of the wave-climate files' dt (default h); the
                        units s, min, h, d and yr are shown as readable seconds,
                        minutes, hours, days or years (of 365 days)
      --transect D[,D...]  alongshore distances of the transects (in the unit
                        of positions; each drawn at its nearest point); by
                        default the largest retreat, the largest advance and
                        the point terms' points
      --runs YEARS FILES   the session's numbers of years and of files per
                        year, as answered to lido: only its runs are drawn
      --answers FILE    the same, read from the answers given to lido
      --near-limit X    mark where the limit comes within X of the shore
                        (default 5, in the unit of positions)
      --odd-even X      flag runs whose odd-even mode exceeds X (default 0.1)
      --format LIST     the figures' formats, of svg, png and pdf (default svg)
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
                        per file writes BASE_shorelines, BASE_initial_shoreline,
                        BASE_limit_line and BASE_transects; none writes no GIS
                        layers
  --dxf-exaggeration F  multiply the DXF's shore positions by F, for viewing;
                        its layer names then end in _XF (YEAR_001_X10)
  --page-max-runs N     runs in the page at most (N >= 2, default 100), thinned
                        as for --max-runs

A coordinate that a script shows as asterisks (lido writes a negative shore
position that way, for example "****,20.00" or "0***,10.00") is unknown: the
SVG lines have a gap there, the CSV cell is empty and the DXF polyline is split.
Scripts whose year or file number lido wrote as "***" (numbers above 999)
cannot be put in order; they are left out with a warning. A script that lido did
not finish (empty or cut short: an interrupted or failed run) ends the session:
it and every script after it are left out with a warning. Without --runs or
--answers, a last year with fewer files than the years before it is drawn with
a warning: its scripts may be left from an earlier, longer session.

Exit status: 0 when the files are written (warnings included); 1 when costa.inp
or a script is missing or malformed, or an output cannot be written (no file
is written over then); 2 for a wrong command line.
)";

// A wrong command line. runCommand catches it around parseArguments alone and answers with
// kExitUsage, apart from the InputError that a bad file raises.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The command line as parsed. Empty optionals and an empty `transects` or `folder` mean that the
// option was not given, and the default is worked out where the value is used.
struct Options {
    bool help = false;
    std::string base;
    // Stays empty for the current folder, so that joined paths print as "costa.inp" and not
    // "./costa.inp"; the calls that search the folder get "." instead.
    fs::path folder;
    std::optional<fs::path> output;
    PictureOptions picture;
    std::vector<double> transects;
    std::optional<SessionShape> runs;
    std::optional<fs::path> answers;
    // A set, so a format named twice is written once.
    std::set<std::string> formats{"svg"};
    MapOptions map;
};

// from_chars reads without regard to the locale and stops at the first character that does not
// fit, so comparing `end` with the end of the text refuses "12m". It also reads "inf" and "nan",
// which isfinite turns down.
double parseNumber(const std::string& option, const std::string& text, bool positive) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        (positive && value <= 0)) {
        throw UsageError(option + (positive ? " needs a positive number" : " needs a number") +
                         ", not \"" + text + "\"");
    }
    return value;
}

// Reads into an unsigned type, for which from_chars takes no minus sign, so "-3" fails like any
// other text. The minimum of 2 leaves room for the first and the last run, which thinning keeps.
std::size_t parseRunCount(const std::string& option, const std::string& text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 2) {
        throw UsageError(option + " needs a whole number of at least 2, not \"" + text + "\"");
    }
    return value;
}

// Reads one of the two counts of --runs. The upper limit is the largest number that fits the three
// digits of a script's name; lido writes "***" above it.
int parseSessionCount(const std::string& option, const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 999) {
        throw UsageError(option +
                         " needs the numbers of years and of files, each a whole number "
                         "from 1 to 999, not \"" +
                         text + "\"");
    }
    return value;
}

// Splits at commas and keeps empty items, so that the callers refuse them: "1,,2" gives "1", ""
// and "2". An empty text gives no items.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        items.push_back(item);
    }
    // getline reports no item after a final comma, so "1,2," needs its last, empty item added by
    // hand.
    if (!text.empty() && text.back() == ',') {
        items.emplace_back();
    }
    return items;
}

// Lets a bad map option end like other wrong options, as a UsageError. The caller takes false to
// mean that the name is not a map option either. The value comes as a function because taking it
// may use up the next argument.
bool takeMapOptionOrRefuse(const std::string& name, const std::function<std::string()>& value,
                           MapOptions& map) {
    try {
        return takeMapOption(name, value, map);
    } catch (const OptionError& error) {
        throw UsageError(error.what());
    }
}

// Goes through the arguments from left to right. Of the options handled here, a repeated one
// replaces its earlier value, except that --transect adds to the distances already given. Checks
// that concern several arguments, such as --runs with --answers or the number of names, wait until
// all are read.
Options parseArguments(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument count as names, as does whatever follows "--"; this
        // lets a base name begin with a dash.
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
        // Only long options are split, at their first equals sign, so a value may hold further
        // ones. An argument such as "-x=2" stays whole and is not read as -x.
        if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // Gives the value after the equals sign or else takes the next argument, moving the loop's
        // `i` past it. That argument may begin with a dash, so "--transect -5" works. The value is
        // kept, and a second call would not take another argument.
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
            options.picture.exaggeration = parseNumber(name, takeValue(), true);
        } else if (name == "-r" || name == "--max-runs") {
            options.picture.maxRuns = parseRunCount(name, takeValue());
        } else if (name == "-u" || name == "--unit") {
            options.picture.unit = takeValue();
            if (options.picture.unit.size() > 20) {
                throw UsageError(name + " takes at most 20 characters");
            }
        } else if (name == "-t" || name == "--time-unit") {
            options.picture.timeUnit = takeValue();
            const std::string& unit = options.picture.timeUnit;
            // The time unit is handed to the CSV writers, and commas and quotes are part of that
            // format's syntax. The cast matters where char is signed: bytes of UTF-8 letters would
            // be negative there and count as control characters.
            bool plain = std::none_of(unit.begin(), unit.end(), [](char c) {
                return c == ',' || c == '"' || static_cast<unsigned char>(c) < 32;
            });
            if (unit.size() > 20 || !plain) {
                throw UsageError(name +
                                 " takes at most 20 characters, without commas, quotes "
                                 "or control characters");
            }
        } else if (name == "--transect") {
            for (const std::string& item : splitList(takeValue())) {
                options.transects.push_back(parseNumber(name, item, false));
            }
            // Counted over all --transect options so far, not for this one alone.
            if (options.transects.size() > 10) {
                throw UsageError(name + " takes at most 10 distances");
            }
        } else if (name == "--runs") {
            std::string years = takeValue();
            std::string files;
            // Two spellings: in "--runs=3,4" the one value splits into "3" and "4", while "--runs
            // 3 4" takes a second argument. `arg` is searched for the equals sign because `name`
            // has lost it. A further comma stays in the text and is refused by parseSessionCount.
            if (std::size_t comma = years.find(',');
                arg.find('=') != arg.npos && comma != years.npos) {
                files = years.substr(comma + 1);
                years.erase(comma);
            } else if (arg.find('=') == arg.npos && i + 1 < args.size()) {
                files = args[++i];
            } else {
                throw UsageError(name + " needs two values, the numbers of years and of files");
            }
            options.runs =
                SessionShape{parseSessionCount(name, years), parseSessionCount(name, files)};
        } else if (name == "--answers") {
            options.answers = fs::path(takeValue());
        } else if (name == "--near-limit") {
            options.picture.nearLimit = parseNumber(name, takeValue(), true);
        } else if (name == "--odd-even") {
            options.picture.oddEvenThreshold = parseNumber(name, takeValue(), true);
        } else if (name == "--format") {
            // The list replaces the default of svg, so "--format png" writes no SVG figure.
            options.formats.clear();
            for (const std::string& format : splitList(takeValue())) {
                if (format != "svg" && format != "png" && format != "pdf") {
                    throw UsageError(name + " takes svg, png and pdf, separated by commas, not \"" +
                                     format + "\"");
                }
                options.formats.insert(format);
            }
            if (options.formats.empty()) {
                throw UsageError(name + " needs at least one of svg, png and pdf");
            }
        } else if (name == "-o" || name == "--output") {
            options.output = fs::path(takeValue());
        } else if (!takeMapOptionOrRefuse(name, takeValue, options.map)) {
            throw UsageError("unknown option " + name);
        }
    }
    // Help needs no base name, so it returns before the checks on names. A wrong option anywhere
    // on the line has already been refused by then.
    if (options.help) {
        return options;
    }
    if (options.runs && options.answers) {
        throw UsageError("--runs and --answers both name the session: give one of them");
    }
    if (positional.empty()) {
        throw UsageError("the base name is missing");
    }
    if (positional.size() > 2) {
        throw UsageError("too many arguments: \"" + positional[2] + "\"");
    }
    options.base = positional[0];
    // The base is put in front of suffixes such as "_evolution.svg" and joined to the folder, so a
    // slash in it would lead into another folder.
    if (options.base.empty() || options.base.find('/') != std::string::npos) {
        throw UsageError("the base name \"" + options.base +
                         "\" is not a file name prefix (a folder goes after it)");
    }
    if (positional.size() == 2) {
        options.folder = positional[1];
    }
    return options;
}

// Reads the whole file unchanged. An empty file gives an empty string and no error, which lets
// loadEvolution report an empty script as an unfinished run.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Saved at once, before building the message can change errno.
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

// Names for a warning: all of them, or the first few and how many more.
std::string nameList(const std::vector<std::string>& names) {
    constexpr std::size_t kNamed = 8;
    std::string text;
    for (std::size_t k = 0; k < names.size() && k < kNamed; ++k) {
        text += (k == 0 ? "" : ", ") + names[k];
    }
    if (names.size() > kNamed) {
        text += " and " + std::to_string(names.size() - kNamed) + " more";
    }
    return text;
}

// Zero takes the plural form, and the forms may carry a verb: 1 gives "1 script lies", 3 gives "3
// scripts lie".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Gives a clause without a capital or a full stop, to stand after a file name and a colon. A cut
// script leaves the switch for the last return, which counts the vertex lines that were found.
std::string describe(const UnfinishedScript& trace) {
    switch (trace.kind) {
        case UnfinishedScript::Kind::Empty:
            return "the script is empty";
        case UnfinishedScript::Kind::HeaderOnly:
            return "the script holds only its header";
        case UnfinishedScript::Kind::Cut:
            break;
    }
    return "the script ends after " + plural(trace.vertices, "vertex line", "vertex lines") +
           ", before the empty line that closes its polyline";
}

struct Loaded {
    Evolution evolution;
    // Empty when neither --runs nor --answers was given; selectSession then has the scripts alone
    // to go by.
    std::optional<SessionShape> stated;
    std::string statedBy;  // "--runs 3 4" or the answers file
};

// Reads the coast first, since its number of points is what each script is checked against, then
// settles the session and its runs. Whatever prevents drawing is thrown as an InputError; scripts
// left out and other oddities become warnings on `err`. The result holds at least one run, which
// later code relies on when it takes the first and the last.
Loaded loadEvolution(const Options& options, std::ostream& err) {
    Loaded loaded;
    Evolution& evolution = loaded.evolution;
    evolution.base = options.base;
    fs::path coastPath = options.folder / "costa.inp";
    evolution.coast = parseCoastline(readBytes(coastPath), coastPath.string());
    const std::size_t points = evolution.coast.shore.size();

    if (options.answers) {
        Answers answers = parseAnswers(readBytes(*options.answers), options.answers->string());
        // A different base means answers to another session, whose counts would select the wrong
        // runs.
        if (answers.base != options.base) {
            throw InputError(
                options.answers->string(), 0,
                "the answers name the base \"" + answers.base + "\", not \"" + options.base + "\"");
        }
        // The counts of --runs have passed parseSessionCount, which starts at 1; those of an
        // answers file get their lower limit here.
        if (answers.shape.years < 1 || answers.shape.files < 1) {
            throw InputError(options.answers->string(), 0,
                             "the session has " + std::to_string(answers.shape.years) +
                                 " years of " + std::to_string(answers.shape.files) +
                                 " files: lido wrote no script");
        }
        loaded.stated = answers.shape;
        loaded.statedBy = options.answers->string();
    } else if (options.runs) {
        loaded.stated = options.runs;
        loaded.statedBy = "--runs " + std::to_string(options.runs->years) + " " +
                          std::to_string(options.runs->files);
    }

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
    // `scripts` and `names` run in parallel, and the index into them identifies a script from here
    // on: the callback receives it, `read` is keyed by it, and the selection's `drawn`, `outside`,
    // `afterStop`, `suspect` and `stop` hold it.
    std::vector<SessionScript> scripts;
    std::vector<std::string> names;
    for (const ScriptFile& script : listing.scripts) {
        scripts.push_back({script.year, script.file});
        names.push_back((options.folder / script.path.filename()).string());
    }
    std::map<std::size_t, Run> read;
    std::optional<UnfinishedScript> stopTrace;
    // selectSession calls back with the index of a script whose state it needs. A finished script
    // is parsed and kept under its index; an unfinished one leaves its trace for the messages
    // below. The test for an unfinished script comes first, so a script that was cut short ends
    // the session and never reaches parseScript.
    SessionSelection selection = selectSession(scripts, loaded.stated, [&](std::size_t i) {
        std::string bytes = readBytes(names[i]);
        if (std::optional<UnfinishedScript> trace = unfinishedScript(bytes, points)) {
            stopTrace = trace;
            return ScriptState::Unfinished;
        }
        Run run;
        run.year = scripts[i].year;
        run.file = scripts[i].file;
        run.fileName = names[i];
        run.vertices = parseScript(bytes, run.fileName, points);
        read.emplace(i, std::move(run));
        return ScriptState::Finished;
    });
    auto namesOf = [&](const std::vector<std::size_t>& indices) {
        std::vector<std::string> list;
        for (std::size_t i : indices) {
            list.push_back(names[i]);
        }
        return list;
    };
    auto runText = [](int year, int file) {
        return "year " + std::to_string(year) + ", file " + std::to_string(file);
    };

    // With nothing to draw the command ends here, before the warnings, and says whether the first
    // run did not finish or the scripts lie outside the session. `stopTrace` was set by the
    // callback when it answered Unfinished, so it belongs to `stop`.
    if (selection.drawn.empty()) {
        if (selection.stop) {
            throw InputError(names[*selection.stop], 0,
                             describe(*stopTrace) +
                                 ": the session's first run did not finish; "
                                 "there is no finished run to draw");
        }
        fs::path pattern = options.folder / (options.base + "_YYY_FFF.scr");
        throw InputError(pattern.string(), 0,
                         loaded.stated
                             ? "no drawing script of the session (" + loaded.statedBy + "): " +
                                   plural(selection.outside.size(), "script lies", "scripts lie") +
                                   " outside it"
                             : "no drawing script of a run (lido numbers years and "
                               "files from 1)");
    }
    if (!selection.outside.empty()) {
        err << "lido-plot: warning: "
            << plural(selection.outside.size(), "script lies", "scripts lie")
            << (loaded.stated
                    ? " outside the session of " +
                          plural(static_cast<std::size_t>(loaded.stated->years), "year", "years") +
                          " of " +
                          plural(static_cast<std::size_t>(loaded.stated->files), "file", "files") +
                          " (" + loaded.statedBy + ")"
                    : " outside any session (lido numbers years and files from 1)")
            << "; left out: " << nameList(namesOf(selection.outside)) << "\n";
    }
    if (selection.stop) {
        err << "lido-plot: warning: " << names[*selection.stop] << ": " << describe(*stopTrace)
            << ": the run did not finish (lido was interrupted, or stopped with an error); left "
               "out\n";
    }
    // The message reads `stop` without testing it, relying on `afterStop` being filled just where
    // there is a stop.
    if (!selection.afterStop.empty()) {
        err << "lido-plot: warning: "
            << plural(selection.afterStop.size(), "script comes", "scripts come")
            << " after the unfinished run " << names[*selection.stop]
            << ", where lido stopped, so they are left from an earlier session; left out: "
            << nameList(namesOf(selection.afterStop)) << "\n";
    }
    if (!selection.missing.empty()) {
        std::vector<std::string> missing;
        for (const SessionScript& run : selection.missing) {
            missing.push_back(runText(run.year, run.file));
        }
        err << "lido-plot: warning: "
            << plural(missing.size(), "run of the session has", "runs of the session have")
            << " no script, though lido writes every run's script before the next run's: "
            << nameList(missing) << "\n";
    }
    // `statedBy` is filled for --runs and --answers alone, and the message relies on one of them
    // having been given.
    if (selection.notReached) {
        err << "lido-plot: warning: the runs of the session (" << loaded.statedBy << ") from "
            << runText(selection.notReached->year, selection.notReached->file)
            << " on have no script: lido stopped before them (a missing or refused wave-climate "
               "file?)\n";
    }
    // With 4 files in the years before and 2 in the last one, those two are named here but stay
    // among the runs drawn.
    if (!selection.suspect.empty()) {
        const SessionScript& last = scripts[selection.suspect.back()];
        err << "lido-plot: warning: year " << last.year << " has "
            << plural(selection.suspect.size(), "script", "scripts") << " of the "
            << selection.filesPerYear << " files of the years before it, and no run stopped there: "
            << nameList(namesOf(selection.suspect))
            << " may be left from an earlier, longer session (--runs YEARS FILES or --answers "
               "FILE name the session's runs); drawn\n";
    }

    // The order of `drawn` becomes the order of the runs, which times and colours follow. Each
    // drawn script has to have been read as finished by the callback: `at` throws for an index
    // that is not in `read`.
    for (std::size_t i : selection.drawn) {
        evolution.runs.push_back(std::move(read.at(i)));
    }
    evolution.filesPerYear = selection.filesPerYear;
    // The first run's distances stand for the whole evolution; runs that differ from them are
    // still drawn, with a warning.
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
    return loaded;
}

// Reads the wave-climate files that the drawn runs used, and gives the runs their times. Returns
// the line that the report prints about the times.
std::string loadWaveFiles(Evolution& evolution, const Options& options, std::ostream& err) {
    const Run& last = evolution.runs.back();
    int count = 0;
    for (const Run& run : evolution.runs) {
        count = std::max(count, run.file);
    }
    // A run of a later year comes after whole years, so its time needs the durations of all files
    // of a year. With 4 files per year and a last run of year 2, file 1, the count is 4 even when
    // the fourth script of year 1 is missing.
    if (last.year > 1) {
        count = std::max(count, evolution.filesPerYear);
    }
    const fs::path folder = options.folder.empty() ? fs::path(".") : options.folder;
    bool any = false;
    // One existing file is enough to try reading them all. With none, unknown times are a normal
    // case that gets a line in the report; when some exist and readWaveFiles then fails, a warning
    // is added.
    for (int file = 1; file <= count && !any; ++file) {
        std::error_code ignored;
        any = fs::exists(folder / waveFileName(options.base, file), ignored);
    }
    const std::string first = (options.folder / waveFileName(options.base, 1)).string();
    if (!any) {
        return "model times: not known without the wave-climate files (" + first +
               "...): the runs keep their year and file names, and there is no sand budget";
    }
    try {
        // When this throws, `waveFiles` stays empty, which runCommand takes to mean that there is
        // no budget.
        evolution.waveFiles = readWaveFiles(folder, options.base, count);
    } catch (const WaveFileError& error) {
        err << "lido-plot: warning: " << (options.folder / error.what()).string()
            << "; the runs keep their year and file names, and there is no sand budget\n";
        return "model times: not known (a wave-climate file cannot be read)";
    }
    assignElapsedTimes(evolution);
    const TimeScale scale = evolutionTimeScale(evolution, options.picture.timeUnit);
    // `last` refers into `evolution.runs`, so it sees the time that assignElapsedTimes has just
    // stored.
    const double total = last.elapsed.value_or(0);
    return "model times: " + formatTime(total, scale) + " in all (" + formatTimeValue(total) +
           (options.picture.timeUnit.empty() ? "" : " " + options.picture.timeUnit) +
           "), read from " + first +
           (count > 1 ? " to " + (options.folder / waveFileName(options.base, count)).string()
                      : std::string());
}

// Writes the outputs next to their final names first and renames them only when all are
// complete, so that a failure leaves the previous files as they were.
class OutputSet {
  public:
    // Removes what commit has not moved. After a full commit `files_` is empty and the staging
    // folder alone is left to delete; after an exception the temporaries go too. Errors are
    // ignored because a destructor must not throw.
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
        // The folder lies beside the outputs so that the later renames stay on one file system.
        // One left by an interrupted run is removed first, or its old files would be moved out
        // with the new.
        staging_ = (folder.empty() ? fs::path(".") : folder) / ("." + name + ".partial");
        std::error_code error;
        fs::remove_all(staging_, error);
        if (!fs::create_directory(staging_, error)) {
            throw InputError((folder / name).string(), 0, "cannot write: " + error.message());
        }
        writer(staging_);
        // Whatever the library wrote is registered under its own name, for commit to rename. A
        // name already taken by an earlier output is refused, as the later rename would replace
        // that file without a word.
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
        if (fs::is_directory(path)) {
            throw InputError(path.string(), 0, "cannot write: it is a folder");
        }
        fs::path temporary = path;
        temporary.replace_filename("." + path.filename().string() + ".partial");
        // Registered before it is opened, so that the destructor also removes a file that the
        // writer leaves half done.
        files_.emplace_back(temporary, path);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            int error = errno;
            throw InputError(path.string(), 0,
                             std::string("cannot write: ") + std::strerror(error));
        }
        writer(out);
        // Buffered bytes may not be written until the file is closed, so the state is tested after
        // close; a full disk could go unnoticed before.
        out.close();
        if (!out) {
            throw InputError(path.string(), 0, "cannot write (is the disk full?)");
        }
    }

    // Gives the outputs their final names. Call it once all of them are written; `files_` is
    // cleared at the end so that the destructor finds no temporaries to remove.
    void commit() {
        for (const auto& [temporary, final] : files_) {
            std::error_code error;
            // A format written as a folder replaces the folder of an earlier run.
            if (fs::is_directory(temporary) && fs::is_directory(final)) {
                // A rename cannot replace a folder that still holds files, so the old one goes
                // first.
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
    // One folder is remembered, so a set takes one call of writeStaged; a second would lose track
    // of the first folder.
    fs::path staging_;
};

// A figure in every format asked for, with what the report says of each file.
struct Figure {
    std::string name;  // "evolution"
    std::string svg;
    std::string about;  // after the SVG's name in the report, or ""
};

}  // namespace

const char* usageText() {
    return kUsage;
}

// Parses, loads, builds the figures and the page in memory, then writes. Wrong options give
// kExitUsage, and some show only once the data are loaded, such as a transect beyond the coast;
// unusable files give kExitBadInput. The report goes to `out` after commit, so a "wrote" line
// stands for a file in place.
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
        Loaded loaded = loadEvolution(options, err);
        Evolution& evolution = loaded.evolution;
        const std::string timesLine = loadWaveFiles(evolution, options, err);

        std::vector<Transect> transects;
        if (options.transects.empty()) {
            transects = chooseTransects(evolution);
        }
        for (double distance : options.transects) {
            std::optional<std::size_t> point = nearestPoint(evolution, distance);
            if (!point) {
                err << "lido-plot: --transect " << formatSignificant(distance)
                    << " lies beyond the coast's points (lido-plot --help shows the usage)\n";
                return kExitUsage;
            }
            // Two distances may share their nearest point; the transect is then kept once.
            if (std::none_of(transects.begin(), transects.end(),
                             [&](const Transect& t) { return t.point == *point; })) {
                transects.push_back({*point, "chosen"});
            }
        }
        // Empty without wave-climate files, and the budget's figure, table and page section are
        // all left out on that test.
        const std::vector<RunBudget> budgets =
            evolution.waveFiles.empty() ? std::vector<RunBudget>{} : sandBudget(evolution);

        PictureSummary summary;
        std::vector<Figure> figures;
        try {
            // makeSvg fills `summary`, so the text about the drawing has to wait until after this
            // call. The order of the figures is fixed: 0 evolution, 1 transects, 2 budget, the
            // last present only with budgets; they are fetched by these numbers below.
            figures.push_back({"evolution", makeSvg(evolution, options.picture, &summary), ""});
        } catch (const OptionError& error) {
            err << "lido-plot: " << error.what() << "\n";
            return kExitUsage;
        }
        figures.front().about = " (" + std::to_string(summary.drawnRuns) + " of " +
                                std::to_string(evolution.runs.size()) +
                                " runs drawn, cross-shore exaggeration " +
                                formatSignificant(summary.exaggeration) + ")";
        std::string transectNames;
        for (std::size_t t = 0; t < transects.size(); ++t) {
            // Three points give "100, 250 and 612.5"; for a single one the first test wins, so it
            // gets no "and".
            transectNames += (t == 0                      ? ""
                              : t + 1 == transects.size() ? " and "
                                                          : ", ") +
                             shortNumber(evolution.distance[transects[t].point]);
        }
        figures.push_back(
            {"transects", makeTransectSvg(evolution, transects, options.picture),
             " (" + plural(transects.size(), "transect", "transects") + " at " + transectNames +
                 (options.picture.unit.empty() ? "" : " " + options.picture.unit) + ")"});
        std::size_t closing = 0, known = 0;
        for (const RunBudget& budget : budgets) {
            known += budget.known ? 1 : 0;
            // closes() is false for an unknown budget, so `closing` cannot exceed `known`.
            closing += budget.closes() ? 1 : 0;
        }
        if (!budgets.empty()) {
            figures.push_back({"budget", makeBudgetSvg(evolution, budgets, options.picture),
                               " (" + std::to_string(closing) + " of " + std::to_string(known) +
                                   " runs close within the scripts' rounding)"});
        }

        // The GIS layers and the page: the runs' model times and odd-even flags as the figures
        // show them, the transects given, and the figures below the page's picture.
        const EvolutionFacts facts = evolutionFacts(
            evolution, options.transects.empty() ? std::vector<Transect>{} : transects,
            options.picture);
        PageOptions page;
        page.picture = options.picture;
        // The page has a limit of its own, --page-max-runs, in place of the plan view's.
        page.picture.maxRuns = options.map.pageMaxRuns;
        page.georeference = options.map.georeference;
        page.epsg = options.map.epsg;
        page.figures.push_back({"Transects", figures[1].svg});
        if (!budgets.empty()) {
            page.figures.push_back({"Sand budget", figures[2].svg});
        }
        PageSummary pageSummary;
        std::string html;
        try {
            // Made before any output is opened, so a refused option ends the command with no file
            // touched.
            html = makePage(evolution, facts, page, &pageSummary);
        } catch (const OptionError& error) {
            err << "lido-plot: " << error.what() << "\n";
            return kExitUsage;
        }

        fs::path folder = options.output.value_or(options.folder);
        if (!folder.empty() && !fs::is_directory(folder)) {
            throw InputError(folder.string(), 0, "no such output folder");
        }
        auto pathOf = [&](const std::string& suffix) { return folder / (options.base + suffix); };
        std::vector<std::pair<fs::path, std::string>> written;  // path, what the report adds
        OutputSet outputs;
        auto writeFigure = [&](const Figure& figure) {
            // The formats come in this fixed order whatever the order given to --format. PNG and
            // PDF are rendered from the finished SVG text, so the three show the same figure, and
            // just the SVG carries the description in the report.
            for (const char* format : {"svg", "png", "pdf"}) {
                if (options.formats.count(format) == 0) {
                    continue;
                }
                fs::path path = pathOf("_" + figure.name + "." + format);
                try {
                    outputs.write(path, [&](std::ostream& file) {
                        if (std::string(format) == "svg") {
                            file << figure.svg;
                        } else if (std::string(format) == "png") {
                            file << renderPng(figure.svg);
                        } else {
                            file << renderPdf(figure.svg);
                        }
                    });
                } catch (const RenderError& error) {
                    // InputError is what the outer handler knows; through it a failed rendering
                    // ends with kExitBadInput, and the destructor of `outputs` clears the
                    // temporaries.
                    throw InputError(path.string(), 0, error.what());
                }
                written.emplace_back(path, std::string(format) == "svg" ? figure.about : "");
            }
        };
        auto writeFile = [&](const std::string& suffix,
                             const std::function<void(std::ostream&)>& writer) {
            outputs.write(pathOf(suffix), writer);
            written.emplace_back(pathOf(suffix), "");
        };
        const std::string& timeUnit = options.picture.timeUnit;
        const std::string& unit = options.picture.unit;
        writeFigure(figures[0]);
        writeFile("_shorelines.csv",
                  [&](std::ostream& file) { writeCsv(evolution, file, timeUnit); });
        const DxfView dxfView{options.map.dxfTransform()};
        writeFile("_evolution.dxf",
                  [&](std::ostream& file) { writeDxf(evolution, file, dxfView); });
        if (options.map.georeference || options.map.dxfExaggeration != 1) {
            // `written.back()` is the DXF just added, so this has to follow its writeFile
            // directly. With map coordinates and a factor of 10 the report says "(map coordinates,
            // shore positions ×10)".
            written.back().second =
                std::string(" (") + (options.map.georeference ? "map coordinates" : "") +
                (options.map.georeference && options.map.dxfExaggeration != 1 ? ", " : "") +
                (options.map.dxfExaggeration != 1
                     ? "shore positions \u00d7" + formatSignificant(options.map.dxfExaggeration)
                     : "") +
                ")";
        }
        writeFigure(figures[1]);
        writeFile("_transects.csv", [&](std::ostream& file) {
            writeTransectCsv(evolution, transects, file, timeUnit, unit);
        });
        if (!budgets.empty()) {
            writeFigure(figures[2]);
            writeFile("_budget.csv", [&](std::ostream& file) {
                writeBudgetCsv(evolution, budgets, file, timeUnit, unit);
            });
        }
        const GisTarget gis{options.map.gisFormat, options.map.epsg};
        if (options.map.gis) {
            std::vector<std::string> gisFiles;
            // writeGis returns the names of its files relative to the staging folder. writeStaged
            // moves entries out under the same names, so they hold for the output folder too, and
            // the first one carries the driver and the reference system in the report.
            outputs.writeStaged(folder, options.base + "_shorelines", [&](const fs::path& staging) {
                gisFiles = writeGis(mapLayers(evolution, facts, options.map.gisTransform()), gis,
                                    staging, options.base);
            });
            for (std::size_t k = 0; k < gisFiles.size(); ++k) {
                written.emplace_back(
                    folder / gisFiles[k],
                    k > 0 ? ""
                          : " (" + gis.format.driver + ", " +
                                (gis.epsg ? "EPSG:" + std::to_string(*gis.epsg) : "no CRS") + ")");
            }
        }
        writeFile("_evolution.html", [&](std::ostream& file) { file << html; });
        written.back().second = " (" + std::to_string(pageSummary.shownRuns) + " of " +
                                std::to_string(evolution.runs.size()) + " runs)";
        // Until this call the files of an earlier run keep their contents; the messages that
        // follow describe files that are in place.
        outputs.commit();

        if (options.map.gis && !options.map.epsg) {
            err << "lido-plot: warning: no --crs: the GIS layers are in local coordinates and "
                   "name no coordinate reference system"
                << (gis.format.driver.starts_with("GeoJSON")
                        ? " (GIS programs read a GeoJSON file without one as longitude and "
                          "latitude)"
                        : "")
                << "\n";
        } else if (options.map.gis && !options.map.georeference) {
            err << "lido-plot: warning: --crs without --origin: the GIS layers keep the "
                   "scripts' local coordinates, near the origin of EPSG:"
                << *options.map.epsg << "\n";
        }

        out << "lido-plot: " << plural(evolution.runs.size(), "run", "runs") << " of "
            << evolution.distance.size() << " points, " << runDescription(evolution.runs.front())
            << " to " << runDescription(evolution.runs.back()) << "\n";
        out << timesLine << "\n";
        if (summary.oddEvenRuns > 0) {
            out << "odd-even mode above " << formatSignificant(options.picture.oddEvenThreshold)
                << (unit.empty() ? "" : " " + unit) << " in " << summary.oddEvenRuns << " of "
                << evolution.runs.size()
                << " runs: flagged in the legend (see \"The odd-even mode\" in the user guide)\n";
        }
        for (const auto& [path, about] : written) {
            out << "wrote " << path.string() << about << "\n";
        }
        return kExitOk;
    } catch (const InputError& error) {
        // Leaving the try block has already destroyed `outputs`, so its clean-up has run by the
        // time the message appears.
        err << "lido-plot: " << error.what() << "\n";
        return kExitBadInput;
    }
}

}  // namespace lido::plot
