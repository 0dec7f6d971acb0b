// lido-plot's options, read one by one: "--name=value", "--name value" or "-n value".
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

#include "plot/calendar.h"

namespace lido::plot {

namespace fs = std::filesystem;

// A raw literal, so its quotes and line breaks print as written. The limits and defaults it
// quotes, such as N >= 2 or 100 runs in the page, are set again in the parsers and in MapOptions
// and must change together with them.
const char* const kUsage =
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
      --start-date DATE the calendar date of model time 0, YYYY-MM-DD or
                        YYYY-MM-DDTHH:MM (UTC): the time axes show dates, and
                        the legends, the tables and the page give each run's
                        date too; needs a time unit of s, min, h, d or yr
      --observations FILE  observed shore positions, drawn as markers on the
                        transects figure: a CSV whose header names the date
                        column and then alongshore distances, one row per date
                        (as --start-date) with the shore position observed at
                        each distance (empty for none); each distance is a
                        transect too; needs --start-date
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

When the folder holds BASE_scheme.json, which lido-run writes after a session
on the face-centred scheme, and it describes the scripts drawn (their sizes and
hashes match), the figures show the scheme and its options, its moving stretch,
its groynes, jetties, sources and sinks, and its own budget with the sub-steps
of each run; with its CERC law the times are in seconds. A description that
does not match the scripts is left out with a warning.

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
is written over then); 64 for a wrong command line.
)";

namespace {

// Reads a finite number from the whole text. With `positive` false, zero and negative numbers pass
// too, which the transects' distances need.
double parseNumber(const std::string& option, const std::string& text, bool positive) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end test is what refuses
    // "10m". It skips no leading space and takes no plus sign, so " 5" and "+5" fail as well. A
    // NaN would pass the `value <= 0` test, which is why isfinite is asked separately.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        (positive && value <= 0)) {
        throw UsageError(option + (positive ? " needs a positive number" : " needs a number") +
                         ", not \"" + text + "\"");
    }
    return value;
}

// Two is the least because thinning keeps both the first and the last run. "2.5" is refused since
// parsing stops at the point, and "-3" because an unsigned type takes no minus sign.
std::size_t parseRunCount(const std::string& option, const std::string& text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 2) {
        throw UsageError(option + " needs a whole number of at least 2, not \"" + text + "\"");
    }
    return value;
}

// The upper limit matches the three digits that a script's name has for its year and its file. The
// value is signed, so "-1" parses and is then refused by the range; "007" is read as 7.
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

// Keeps empty items so that the callers can refuse them: "1,,2" gives three items with the second
// empty. An empty text gives no items at all.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        items.push_back(item);
    }
    // getline reports nothing after a final comma, so "svg," would pass as "svg" alone; the added
    // empty item makes it two.
    if (!text.empty() && text.back() == ',') {
        items.emplace_back();
    }
    return items;
}

// One option being read: its name, its value when given after "=", and the arguments around it.
class OptionReader {
  public:
    // Reads args[at] at once, so `at` must be a valid index. Both references are kept, and the
    // argument list and the index must outlive the reader.
    OptionReader(const std::vector<std::string>& args, std::size_t& at)
        : args_(args), at_(at), arg_(args[at]), name_(arg_) {
        // Only names with two dashes are split: "-x=3" keeps its whole text as the name and
        // matches no option. The cut is at the first "=", so a value may hold more of them, and
        // "--unit=" gives a value that is present but empty.
        if (std::size_t equals = arg_.find('='); arg_.starts_with("--") && equals != arg_.npos) {
            name_ = arg_.substr(0, equals);
            value_ = arg_.substr(equals + 1);
        }
    }

    const std::string& name() const { return name_; }
    // Looks at the whole argument, since name_ has already lost its "=".
    bool inline_() const { return arg_.find('=') != std::string::npos; }

    // The option's value: after "=", or the next argument.
    std::string value() {
        // The value is kept once found, so a second call returns the same text and does not take
        // another argument.
        if (!value_) {
            if (at_ + 1 >= args_.size()) {
                throw UsageError(name_ + " needs a value");
            }
            // The next argument is taken whatever it begins with, so "--transect -5" reads a
            // negative distance. Moving at_ first makes the caller's loop continue after the
            // value.
            value_ = args_[++at_];
        }
        return *value_;
    }
    // The argument after the value, for an option of two values.
    std::optional<std::string> next() {
        // Call it after value(): it takes whatever follows at_, which before that is the first
        // value. At the end of the arguments at_ stays where it is and the caller decides what the
        // lack means.
        if (at_ + 1 >= args_.size()) {
            return std::nullopt;
        }
        return args_[++at_];
    }

  private:
    const std::vector<std::string>& args_;
    // The loop index of parseArguments, shared by reference; moving it keeps a consumed value from
    // being read again as an option or a name.
    std::size_t& at_;
    // The argument as typed, with any "=value" part, which inline_ looks for.
    std::string arg_;
    std::string name_;
    // Set by the constructor for "--name=value", otherwise by the first call of value().
    std::optional<std::string> value_;
};

void takeUnit(OptionReader& option, PictureOptions& picture) {
    picture.unit = option.value();
    if (picture.unit.size() > 20) {
        throw UsageError(option.name() + " takes at most 20 characters");
    }
}

void takeTimeUnit(OptionReader& option, PictureOptions& picture) {
    picture.timeUnit = option.value();
    const std::string& unit = picture.timeUnit;
    // The cast matters where char is signed: a byte such as 0xC3 of a UTF-8 letter would be
    // negative there, fall below 32 and be refused as a control character.
    const bool plain = std::none_of(unit.begin(), unit.end(), [](char c) {
        return c == ',' || c == '"' || static_cast<unsigned char>(c) < 32;
    });
    if (unit.size() > 20 || !plain) {
        throw UsageError(option.name() +
                         " takes at most 20 characters, without commas, quotes or control "
                         "characters");
    }
}

// Accepts "--runs 3 4" and "--runs=3,4", both giving 3 years and 4 files. The forms do not mix:
// "--runs 3,4" is refused, because a comma separates the numbers only after "=".
void takeRuns(OptionReader& option, Options& options) {
    std::string years = option.value();
    std::string files;
    // The files are copied out before the erase, which cuts the comma and all after it from
    // `years`. A third number, as in "--runs=3,4,5", stays in `files` as "4,5" and fails in
    // parseSessionCount.
    if (std::size_t comma = years.find(','); option.inline_() && comma != years.npos) {
        files = years.substr(comma + 1);
        // After "=" the next argument is left alone, so "--runs=3 4" ends in the error below and
        // does not take the 4, which could be the base name.
        years.erase(comma);
    } else if (std::optional<std::string> after = option.inline_() ? std::nullopt : option.next()) {
        files = *after;
    } else {
        throw UsageError(option.name() + " needs two values, the numbers of years and of files");
    }
    options.runs = SessionShape{parseSessionCount(option.name(), years),
                                parseSessionCount(option.name(), files)};
}

void takeFormats(OptionReader& option, Options& options) {
    // Drops the default and any earlier --format, so the last one given decides alone: "--format
    // png" writes no svg.
    options.formats.clear();
    for (const std::string& format : splitList(option.value())) {
        if (format != "svg" && format != "png" && format != "pdf") {
            throw UsageError(option.name() +
                             " takes svg, png and pdf, separated by commas, not \"" + format +
                             "\"");
        }
        options.formats.insert(format);
    }
    // Reached with an empty value such as "--format=", whose list has no items. A stray comma is
    // caught above instead, as an empty format name.
    if (options.formats.empty()) {
        throw UsageError(option.name() + " needs at least one of svg, png and pdf");
    }
}

// Takes one option; false when there is none of this name.
bool takeOption(OptionReader& option, Options& options) {
    // Refers to the reader's own string, which stays valid while value() and next() move the
    // index.
    const std::string& name = option.name();
    PictureOptions& picture = options.picture;
    if (name == "-x" || name == "--exaggeration") {
        picture.exaggeration = parseNumber(name, option.value(), true);
    } else if (name == "-r" || name == "--max-runs") {
        picture.maxRuns = parseRunCount(name, option.value());
    } else if (name == "-u" || name == "--unit") {
        takeUnit(option, picture);
    } else if (name == "-t" || name == "--time-unit") {
        takeTimeUnit(option, picture);
        // Records that the user chose the unit, which timeUnit cannot show when the text given
        // equals the default.
        options.timeUnitGiven = true;
    } else if (name == "--start-date") {
        const std::string text = option.value();
        // An empty result means the text is not a date. Whether the time unit suits a start date
        // is left to takeNames, as -t may come later on the command line.
        picture.startDate = parseDateTime(text);
        if (!picture.startDate) {
            throw UsageError(name +
                             " needs a date YYYY-MM-DD or YYYY-MM-DDTHH:MM (a day and "
                             "time that exist, years 1 to 9999), not \"" +
                             text + "\"");
        }
    } else if (name == "--transect") {
        for (const std::string& item : splitList(option.value())) {
            // Adds to the list, so repeated options build on each other: "--transect 10,20
            // --transect 30" gives three distances.
            options.transects.push_back(parseNumber(name, item, false));
        }
        // Counts the distances of every --transect read so far, not just this one's.
        if (options.transects.size() > 10) {
            throw UsageError(name + " takes at most 10 distances");
        }
    } else if (name == "--runs") {
        takeRuns(option, options);
    } else if (name == "--observations") {
        options.observations = fs::path(option.value());
    } else if (name == "--answers") {
        options.answers = fs::path(option.value());
    } else if (name == "--near-limit") {
        picture.nearLimit = parseNumber(name, option.value(), true);
    } else if (name == "--odd-even") {
        picture.oddEvenThreshold = parseNumber(name, option.value(), true);
    } else if (name == "--format") {
        takeFormats(option, options);
    } else if (name == "-o" || name == "--output") {
        options.output = fs::path(option.value());
    } else {
        try {
            // The value is passed as a function so that it is read after the name has matched. A
            // name unknown there too returns false with the index unmoved.
            return takeMapOption(
                name, [&] { return option.value(); }, options.map);
        } catch (const OptionError& error) {
            // Gives a bad map option the same error type as the other options here, with its
            // message unchanged.
            throw UsageError(error.what());
        }
    }
    return true;
}

// The base name and the folder, once every option is read.
void takeNames(const std::vector<std::string>& positional, Options& options) {
    // These checks compare options with each other, so they wait until the whole command line is
    // read; the options can then come in any order.
    if (options.runs && options.answers) {
        throw UsageError("--runs and --answers both name the session: give one of them");
    }
    // A start date turns model times into dates, which takes the length of the time unit in
    // seconds. With "-t tide" there is none, and the date is refused here.
    if (options.picture.startDate && !secondsPerTimeUnit(options.picture.timeUnit)) {
        throw UsageError(
            "--start-date needs a time unit lido-plot can turn into dates (-t s, "
            "min, h, d or yr), not \"" +
            options.picture.timeUnit + "\"");
    }
    // Comes after the unit check, so a start date that passes here is known to have a usable time
    // unit.
    if (options.observations && !options.picture.startDate) {
        throw UsageError(
            "--observations needs --start-date: the date of model time 0 places "
            "the observations' dates on the runs' times");
    }
    if (positional.empty()) {
        throw UsageError("the base name is missing");
    }
    if (positional.size() > 2) {
        throw UsageError("too many arguments: \"" + positional[2] + "\"");
    }
    options.base = positional[0];
    // An empty base is possible, since parseArguments counts "" as a name. A slash is refused
    // because the base is the start of file names inside the folder: "out/costa" has to be given
    // as "costa out".
    if (options.base.empty() || options.base.find('/') != std::string::npos) {
        throw UsageError("the base name \"" + options.base +
                         "\" is not a file name prefix (a folder goes after it)");
    }
    // With one name, the folder keeps the default that Options gives it.
    if (positional.size() == 2) {
        options.folder = positional[1];
    }
}

}  // namespace

// Reads options and names in any order, then checks them together. The first error throws, so a
// caller gets either complete options or none.
Options parseArguments(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    // The body may move `i` too: an OptionReader advances it over the values it takes, and ++i
    // then steps to the next unread argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a name, not an option. After "--" everything is a name, which allows a
        // base that begins with a dash, and a second "--" is a name as well.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            // Reading goes on after the help option, so an unknown option beside it is still an
            // error.
            options.help = true;
        } else {
            OptionReader option(args, i);
            // Only a missing name gives false; a bad value has already thrown its own message.
            if (!takeOption(option, options)) {
                throw UsageError("unknown option " + option.name());
            }
        }
    }
    // Help needs no base name, so "-h" alone passes. The names are then not stored, and base and
    // folder must not be relied on when `help` is set.
    if (!options.help) {
        takeNames(positional, options);
    }
    return options;
}

}  // namespace lido::plot
