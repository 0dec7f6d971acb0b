// The study file: YAML through yaml-cpp, whose marks give every error its line.
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <set>
#include <sstream>

#include "input/scheme_files.h"
#include "study/error.h"
#include "study/files.h"
#include "study/study.h"

namespace lido::study {

namespace {

// Relative paths in a study are taken from the folder of the study file: "/data" and "w.csv" give
// "/data/w.csv". An empty path stays empty instead of turning into the folder.
std::string joinPath(const std::string& folder, const std::string& path) {
    if (path.empty() || path.front() == '/' || folder.empty()) {
        return path;
    }
    return folder + "/" + path;
}

// Typed access to the YAML nodes. Each getter takes the node and its dotted key, such as
// "site.dx"; the key serves the error message, and a value of the wrong form ends in a StudyError
// with the study file's name and the node's line. expectMap also records where each key stands,
// which StudyConfig::lineOf reads later, once the nodes are gone.
class Reader {
  public:
    Reader(std::string file, std::string folder, std::map<std::string, std::size_t>& lines)
        : file_(std::move(file)), folder_(std::move(folder)), lines_(lines) {}

    // yaml-cpp counts lines from 0 and marks a node without a position with -1, so the first line
    // comes out as 1 and 0 means that no line is known.
    std::size_t line(const YAML::Node& node) const {
        const YAML::Mark mark = node.Mark();
        return mark.line >= 0 ? static_cast<std::size_t>(mark.line) + 1 : 0;
    }

    // Being noreturn, it lets number() and flag() end in a call to it without returning a value.
    [[noreturn]] void fail(const YAML::Node& node, const std::string& key,
                           const std::string& message) const {
        throw StudyError(file_, line(node), key, message);
    }

    // A mapping whose keys are all among `known`.
    void expectMap(const YAML::Node& node, const std::string& key,
                   const std::set<std::string>& known) const {
        if (!node.IsMap()) {
            fail(node, key, "expected a mapping of keys");
        }
        // yaml-cpp keeps both entries when a key is repeated, and a lookup by name would quietly
        // use one of them, so repeats are looked for here.
        std::set<std::string> seen;
        for (const auto& entry : node) {
            const std::string name = entry.first.as<std::string>();
            // Tested before the key's line is recorded below, so the map still holds the line of
            // the first occurrence when the message is built.
            if (!seen.insert(name).second) {
                fail(entry.first, key.empty() ? name : key + "." + name,
                     "the key is given twice (first on line " +
                         std::to_string(lines_[key.empty() ? name : key + "." + name]) + ")");
            }
            // The top level passes an empty key, which gives "site"; inside it the names become
            // "site.dx" and so on. lineOf relies on this same dotted form.
            lines_[key.empty() ? name : key + "." + name] = line(entry.first);
            if (known.count(name) == 0) {
                std::string list;
                for (const std::string& k : known) {
                    list += (list.empty() ? "" : ", ") + k;
                }
                fail(entry.first, key.empty() ? name : key + "." + name,
                     "unknown key (known here: " + list + ")");
            }
        }
    }

    // Returns the scalar as written, without converting it, so a number also passes as text. A key
    // given with nothing after it is a null node, not a scalar, and is refused.
    std::string text(const YAML::Node& node, const std::string& key) const {
        if (!node.IsScalar()) {
            fail(node, key, "expected a text");
        }
        return node.Scalar();
    }

    // The whole scalar must be consumed: "12.5" passes, while "12 m" and "12,5" are refused
    // because characters remain after the number.
    double number(const YAML::Node& node, const std::string& key) const {
        if (node.IsScalar()) {
            std::istringstream in(node.Scalar());
            // The classic locale keeps the point as the decimal sign whatever global locale the
            // process has set.
            in.imbue(std::locale::classic());
            double value = 0;
            if (in >> value && in.peek() == EOF && std::isfinite(value)) {
                return value;
            }
        }
        fail(node, key, "expected a finite number");
    }

    // Both bounds are included. The text goes through number(), so "1e3" is accepted as 1000 while
    // 2.5 is refused.
    std::size_t count(const YAML::Node& node, const std::string& key, std::size_t low,
                      std::size_t high) const {
        const double value = number(node, key);
        // The bounds are compared as doubles before the cast: converting a negative or too large
        // double to size_t is undefined.
        if (value != std::floor(value) || value < static_cast<double>(low) ||
            value > static_cast<double>(high)) {
            fail(node, key,
                 "expected a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high));
        }
        return static_cast<std::size_t>(value);
    }

    // Compares the raw text, so the case matters: "yes" passes and "Yes" is refused.
    bool flag(const YAML::Node& node, const std::string& key) const {
        const std::string t = text(node, key);
        if (t == "true" || t == "yes" || t == "on") {
            return true;
        }
        if (t == "false" || t == "no" || t == "off") {
            return false;
        }
        fail(node, key, "expected true or false");
    }

    Time date(const YAML::Node& node, const std::string& key) const {
        const auto time = parseTime(text(node, key));
        if (!time) {
            fail(node, key, "expected a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)");
        }
        return *time;
    }

    // A file named by the study, read whole.
    std::string readFile(const YAML::Node& node, const std::string& key, std::string& path) const {
        // `path` is an output, filled before the read so that the caller can name the data file in
        // its own parsing errors. An unreadable file is reported at the key in the study that
        // names it.
        path = joinPath(folder_, text(node, key));
        InputFile file = readInputFile(path, kMaxDataFileBytes);
        if (!file.error.empty()) {
            fail(node, key, "cannot read " + quoted(path) + ": " + file.error);
        }
        // The move is needed because returning a member of a local object would otherwise copy the
        // whole file's bytes.
        return std::move(file.bytes);
    }

    // Builds the path without opening anything, for readers that open the file themselves, such as
    // the GIS and NetCDF ones.
    std::string path(const YAML::Node& node, const std::string& key) const {
        return joinPath(folder_, text(node, key));
    }

    // Reads {min, max, steps}; steps may be left out and is then 5. Equal ends are accepted, so
    // min 2 and max 2 pass, and bounds on particular parameters are left to readCalibration.
    Range range(const YAML::Node& node, const std::string& key) const {
        expectMap(node, key, {"min", "max", "steps"});
        Range r;
        if (!node["min"] || !node["max"]) {
            fail(node, key, "a free parameter needs min and max");
        }
        r.min = number(node["min"], key + ".min");
        r.max = number(node["max"], key + ".max");
        r.steps =
            node["steps"] ? static_cast<int>(count(node["steps"], key + ".steps", 1, 1000)) : 5;
        if (!(r.max >= r.min)) {
            fail(node, key, "max is below min");
        }
        return r;
    }

    const std::string& file() const { return file_; }

  private:
    std::string file_;
    std::string folder_;
    // A reference to the config's own map, so the const methods can still write to it. The map
    // must outlive the Reader.
    std::map<std::string, std::size_t>& lines_;
};

// Distances along the transects from a CSV "ID, distance".
std::vector<double> readDistances(const Reader& reader, const YAML::Node& node,
                                  const std::string& key, const std::vector<Transect>& transects) {
    // The result is parallel to `transects`, with NaN where the file has no row for a transect.
    // With transects T1, T2, T3 and the one row "T2, 40" it is NaN, 40, NaN.
    std::string path;
    const std::string text = reader.readFile(node, key, path);
    const std::vector<CsvRow> rows = parseCsv(text, path);
    std::vector<double> distances(transects.size(), std::nan(""));
    // Row 0 is the header and is never read as data.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].fields.size() < 2) {
            throw StudyError(path, rows[r].line, "", "expected ID, distance");
        }
        // A linear search by exact ID. A site with a baseline and no transects has nothing to
        // match, so every row of such a file is refused.
        std::size_t k = 0;
        while (k < transects.size() && transects[k].id != rows[r].fields[0]) {
            ++k;
        }
        if (k == transects.size()) {
            throw StudyError(path, rows[r].line, rows[r].fields[0], "not a transect of the site");
        }
        // NaN doubles as the "not yet given" mark, which works because the check below lets no NaN
        // through as a value.
        if (!std::isnan(distances[k])) {
            throw StudyError(path, rows[r].line, rows[r].fields[0],
                             "the transect's distance is given twice");
        }
        if (!parseNumber(rows[r].fields[1], distances[k]) || !std::isfinite(distances[k]) ||
            std::fabs(distances[k]) > kMaxDistance) {
            throw StudyError(
                path, rows[r].line, rows[r].fields[0],
                quoted(rows[r].fields[1]) + " is not a finite distance in metres (at most 1e7 m)");
        }
    }
    // An empty file and one with a header alone both end here, since the loop above had nothing to
    // read.
    if (rows.size() < 2) {
        throw StudyError(path, rows.empty() ? 0 : rows[0].line, "",
                         "no distances: give one line \"ID, distance\" for a transect or more");
    }
    return distances;
}

// A shore term's parameter: a number, or {file: CSV} of ID, value per transect.
TermValue termValue(const Reader& reader, const YAML::Node& node, const std::string& key,
                    const std::vector<Transect>& transects) {
    // One of two forms is filled: `value` for the whole beach, or `file` and `perTransect` when a
    // mapping is given. checkAcrossSections later refuses to calibrate a parameter that has values
    // per transect.
    TermValue value;
    if (node.IsMap()) {
        reader.expectMap(node, key, {"file"});
        if (!node["file"]) {
            reader.fail(node, key, "give a number, or {file: CSV} of ID, value per transect");
        }
        value.file = reader.path(node["file"], key + ".file");
        // The values go through the same reader as distances, so the rules for IDs, repeats and
        // size hold for them too, and a transect without a row stays NaN.
        value.perTransect = readDistances(reader, node["file"], key + ".file", transects);
        bool any = false;
        for (const double v : value.perTransect) {
            any = any || !std::isnan(v);
        }
        if (!any) {
            reader.fail(node, key, "the file gives no transect's value");
        }
    } else {
        value.value = reader.number(node, key);
    }
    return value;
}

// The sea-level series: a CSV of year, level (m), the years increasing.
void readSeaLevel(const Reader& reader, const YAML::Node& node, const std::string& key,
                  StudyTerms& terms) {
    // The path lands directly in the terms, where it names the file in the errors below and stays
    // as part of the config.
    const std::string text = reader.readFile(node, key, terms.seaLevelFile);
    const std::vector<CsvRow> rows = parseCsv(text, terms.seaLevelFile);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        double year = 0, level = 0;
        // A NaN year fails here because it differs from its own floor. An infinite one equals its
        // floor, so the range check further down is what would stop it.
        if (row.fields.size() < 2 || !parseNumber(row.fields[0], year) ||
            year != std::floor(year) || !parseNumber(row.fields[1], level) ||
            !std::isfinite(level)) {
            throw StudyError(terms.seaLevelFile, row.line, "",
                             "expected year, level (a whole year and a level in m)");
        }
        // Written as a negated "greater than" so that a repeated year is refused as well: 2000,
        // 2010, 2010 fails on the third row.
        if (!terms.seaYears.empty() && !(year > terms.seaYears.back())) {
            // The last stored year has already passed the range check below, so its cast to an
            // integer fits.
            throw StudyError(terms.seaLevelFile, row.line, "",
                             "the years must increase: " + row.fields[0] + " after " +
                                 std::to_string(static_cast<long long>(terms.seaYears.back())));
        }
        if (!(std::fabs(year) < 1e6)) {
            throw StudyError(terms.seaLevelFile, row.line, "", "a year out of range");
        }
        // The two vectors grow together, so the level at an index belongs to the year at the same
        // index.
        terms.seaYears.push_back(year);
        terms.seaLevels.push_back(level);
    }
    // The check follows the loop because the header does not count: a file needs three rows to
    // give two years.
    if (terms.seaYears.size() < 2) {
        throw StudyError(terms.seaLevelFile, rows.empty() ? 1 : rows.back().line, "",
                         "a sea-level series needs two years or more");
    }
}

// closed, open or {rate: VALUE}.
model::EndCondition endCondition(const Reader& reader, const YAML::Node& node,
                                 const std::string& key) {
    // The word "closed" leaves this default-constructed value as it is, so it depends on the
    // default kind being the closed end.
    model::EndCondition end;
    if (node.IsMap()) {
        reader.expectMap(node, key, {"rate"});
        end.kind = model::EndKind::Rate;
        end.rate = reader.number(node["rate"], key + ".rate");
        return end;
    }
    const std::string kind = reader.text(node, key);
    if (kind == "open") {
        end.kind = model::EndKind::Open;
    } else if (kind != "closed") {
        reader.fail(node, key, "expected closed, open or {rate: VALUE}");
    }
    return end;
}

}  // namespace

// Moving away from "classic" with no law chosen settles the law as Lido. A law the study states is
// kept, and a switch between two other schemes leaves an unset law unset. Call it before the
// config goes to a Study.
void switchScheme(StudyConfig& config, const std::string& scheme) {
    if (config.scheme == "classic" && scheme != "classic" && !config.law) {
        config.law = model::LawKind::Lido;
    }
    config.scheme = scheme;
}

namespace {

// Lays `changes` over `base`: a mapping key by key (mappings within mappings likewise), anything
// else replaced.
void overlay(YAML::Node base, const YAML::Node& changes) {
    // A YAML::Node is a handle to shared data, so although `base` is passed by value the writes
    // reach the caller's tree.
    for (const auto& entry : changes) {
        const std::string key = entry.first.as<std::string>();
        // Recursion needs a mapping on both sides. Changing {scheme: {substeps: 4}} keeps the
        // scheme's other keys, while a list such as site.stretch is replaced whole and not merged
        // item by item.
        if (entry.second.IsMap() && base[key] && base[key].IsMap()) {
            overlay(base[key], entry.second);
        } else {
            base[key] = entry.second;
        }
    }
}

}  // namespace

namespace {

// The limit line and the initial shoreline: a value, distances along the transects or a GIS line
// (the initial one also an observation's date).
void readLimitAndInitial(const Reader& r, const YAML::Node& site, StudyConfig& c) {
    // Needs c.transects to be filled already, since the distance files are matched by transect ID.
    if (site["limit"]) {
        const YAML::Node l = site["limit"];
        if (l.IsMap()) {
            r.expectMap(l, "site.limit", {"file", "gis"});
            // If both keys are given, the GIS line is used and the file is not read.
            if (l["gis"]) {
                c.limitLine = readLineLayer(r.path(l["gis"], "site.limit.gis"), "site.limit.gis");
            } else if (l["file"]) {
                c.limitDistances = readDistances(r, l["file"], "site.limit.file", c.transects);
            } else {
                r.fail(l, "site.limit", "give a value, a file or a GIS line");
            }
        } else {
            c.limitValue = r.number(l, "site.limit");
        }
    }
    if (site["initial"]) {
        const YAML::Node i = site["initial"];
        r.expectMap(i, "site.initial", {"observation", "file", "gis"});
        // The first of observation, file and gis that is present is used, and the others are
        // passed over without an error. Unlike the limit, the file comes before the GIS line here.
        if (i["observation"]) {
            c.initialObservation = r.date(i["observation"], "site.initial.observation");
        } else if (i["file"]) {
            c.initialDistances = readDistances(r, i["file"], "site.initial.file", c.transects);
        } else if (i["gis"]) {
            c.initialLine = readLineLayer(r.path(i["gis"], "site.initial.gis"), "site.initial.gis");
        } else {
            r.fail(i, "site.initial", "give an observation's date, a file or a GIS line");
        }
    }
}

// The site: the transects or the baseline, the grid's options, the limit line, the initial
// shoreline and the map's reference system.
void readSite(const Reader& r, const YAML::Node& root, StudyConfig& c) {
    // Fills the transects, the grid's options and the reference system. It runs ahead of the
    // scheme's section, whose shore terms look up their values by the transects read here.
    const YAML::Node site = root["site"];
    if (!site) {
        throw StudyError(c.file, 1, "site", "the study needs a site");
    }
    r.expectMap(site, "site",
                {"transects", "baseline", "points", "stretch", "dx", "active_depth", "limit",
                 "initial", "crs"});
    if (site["crs"]) {
        std::string problem;
        // mapCrsCode reports a refusal through `problem`, so the code it returns counts only once
        // that text is found empty.
        c.epsg = mapCrsCode(r.text(site["crs"], "site.crs"), problem);
        if (!problem.empty()) {
            r.fail(site["crs"], "site.crs", problem);
        }
    }
    if (site["transects"]) {
        const YAML::Node t = site["transects"];
        // The node's form picks the source: a mapping means a GIS layer, plain text means a CSV
        // file.
        if (t.IsMap()) {
            r.expectMap(t, "site.transects", {"gis", "layer", "id_field"});
            if (!t["gis"]) {
                r.fail(t, "site.transects", "a GIS layer needs its file: gis");
            }
            c.transectsFile = r.path(t["gis"], "site.transects.gis");
            // The layer's ID field is "ID" unless id_field names another.
            c.transects = readTransectLayer(
                c.transectsFile, t["layer"] ? r.text(t["layer"], "site.transects.layer") : "",
                t["id_field"] ? r.text(t["id_field"], "site.transects.id_field") : "ID");
        } else {
            const std::string bytes = r.readFile(t, "site.transects", c.transectsFile);
            c.transects = readTransects(bytes, c.transectsFile);
        }
    }
    if (site["baseline"]) {
        const YAML::Node b = site["baseline"];
        r.expectMap(b, "site.baseline", {"origin", "azimuth", "side"});
        Baseline baseline;
        // A missing origin, one that is not a list and one of the wrong length all get the same
        // message, and the check makes the two indexings below valid.
        if (!b["origin"] || !b["origin"].IsSequence() || b["origin"].size() != 2) {
            r.fail(b, "site.baseline.origin", "expected [x, y]");
        }
        baseline.origin = {r.number(b["origin"][0], "site.baseline.origin"),
                           r.number(b["origin"][1], "site.baseline.origin")};
        if (b["azimuth"]) {
            baseline.azimuth = r.number(b["azimuth"], "site.baseline.azimuth");
        }
        if (b["side"]) {
            const std::string side = r.text(b["side"], "site.baseline.side");
            if (side != "left" && side != "right") {
                r.fail(b["side"], "site.baseline.side", "expected left or right");
            }
            baseline.sideLeft = side == "left";
        }
        // Assigned once the whole baseline has been read. Its presence is what the check at the
        // end of this function goes by; an azimuth or a side left out keeps the Baseline's
        // default.
        c.grid.baseline = baseline;
    }
    if (site["points"]) {
        c.grid.points = r.count(site["points"], "site.points", 3, 10000);
    }
    if (site["stretch"]) {
        const YAML::Node s = site["stretch"];
        if (!s.IsSequence() || s.size() != 2) {
            r.fail(s, "site.stretch", "expected [first, last]");
        }
        c.grid.first = r.count(s[0], "site.stretch", 2, 10000);
        c.grid.last = r.count(s[1], "site.stretch", 2, 10000);
    }
    if (site["dx"]) {
        const double dx = r.number(site["dx"], "site.dx");
        // Zero is refused along with negative values. number() has already ruled out NaN and
        // infinity.
        if (!(dx > 0)) {
            r.fail(site["dx"], "site.dx", "dx must be positive");
        }
        c.grid.dx = dx;
    }
    if (site["active_depth"]) {
        c.activeDepth = r.number(site["active_depth"], "site.active_depth");
        if (!(c.activeDepth > 0)) {
            r.fail(site["active_depth"], "site.active_depth", "the depth must be positive");
        }
    }
    // Has to come after the transects are read: with an empty list every ID in a distance file
    // would be unknown.
    readLimitAndInitial(r, site, c);
    // One source of geometry is enough, and giving both is accepted here.
    if (c.transects.empty() && !c.grid.baseline) {
        r.fail(site, "site", "give transects, or a baseline with dx");
    }
}

// The wave series, their depth and the breaker index.
void readWaves(const Reader& r, const YAML::Node& root, StudyConfig& c) {
    // Reads the series in one of three forms into the same c.waves, then applies the checks that
    // hold for all forms. c.wavesFile is kept for messages about the series.
    const YAML::Node waves = root["waves"];
    if (!waves) {
        throw StudyError(c.file, 1, "waves", "the study needs wave series");
    }
    r.expectMap(waves, "waves", {"format", "file", "hs", "tp", "dir", "depth", "gamma"});
    // Without a format the three-file wide form is assumed, so a section with only `file` is
    // refused for lacking hs.
    const std::string format = waves["format"] ? r.text(waves["format"], "waves.format") : "wide";
    if (format == "wide") {
        // All three keys are checked before any file is read, so a missing one is reported ahead
        // of a fault in the contents.
        for (const char* key : {"hs", "tp", "dir"}) {
            if (!waves[key]) {
                r.fail(waves, std::string("waves.") + key,
                       "the wide form needs three files: hs, tp and dir");
            }
        }
        std::string hsPath, tpPath, dirPath;
        const std::string hs = r.readFile(waves["hs"], "waves.hs", hsPath);
        const std::string tp = r.readFile(waves["tp"], "waves.tp", tpPath);
        const std::string dir = r.readFile(waves["dir"], "waves.dir", dirPath);
        // Each text travels with its own path so that an error can name the file at fault among
        // the three.
        c.waves = readWideWaves(hs, hsPath, tp, tpPath, dir, dirPath);
        // One name has to stand for the three files, and the height's is taken; the check on the
        // record count below reports it.
        c.wavesFile = hsPath;
    } else if (format == "long" || format == "netcdf") {
        if (!waves["file"]) {
            r.fail(waves, "waves.file", "the " + format + " form needs its file");
        }
        if (format == "long") {
            // readFile fills c.wavesFile before readLongWaves is called with it, so the two calls
            // cannot be merged into one expression.
            const std::string bytes = r.readFile(waves["file"], "waves.file", c.wavesFile);
            c.waves = readLongWaves(bytes, c.wavesFile);
        } else {
            // The NetCDF reader opens the file itself, so it gets the path and not the bytes.
            c.wavesFile = r.path(waves["file"], "waves.file");
            c.waves = readNetcdfWaves(c.wavesFile);
        }
    } else {
        r.fail(waves["format"], "waves.format", "expected wide, long or netcdf");
    }
    if (c.waves.times.size() < 2) {
        throw StudyError(c.wavesFile, 0, "", "a series needs two records or more");
    }
    if (waves["depth"]) {
        c.waveDepth = r.number(waves["depth"], "waves.depth");
        if (!(c.waveDepth > 0)) {
            r.fail(waves["depth"], "waves.depth", "the depth must be positive");
        }
    }
    if (waves["gamma"]) {
        c.gamma = r.number(waves["gamma"], "waves.gamma");
        // The upper end is included and zero is not: 2 passes, 0 and 2.1 are refused.
        if (!(c.gamma > 0 && c.gamma <= 2)) {
            r.fail(waves["gamma"], "waves.gamma", "the breaker index lies in (0, 2]");
        }
    }
}

// The calendar's start and end.
void readCalendar(const Reader& r, const YAML::Node& root, StudyConfig& c) {
    // Every part is optional: without the section, or without one of its keys, the matching date
    // stays unset in the config.
    if (const YAML::Node cal = root["calendar"]) {
        r.expectMap(cal, "calendar", {"start", "end"});
        if (cal["start"]) {
            c.start = r.date(cal["start"], "calendar.start");
        }
        if (cal["end"]) {
            c.end = r.date(cal["end"], "calendar.end");
        }
        // The dates can be compared only if both are given. Equal dates pass, and an end of
        // 2020-01-01 with a start of 2020-06-01 is refused.
        if (c.start && c.end && *c.end < *c.start) {
            r.fail(cal["end"], "calendar.end", "the end comes before the start");
        }
    }
}

// The face-centred scheme's shore terms: the equilibrium cross-shore change, the sea level's
// Bruun retreat and the trend.
void readShoreTerms(const Reader& r, const YAML::Node& s, StudyConfig& c) {
    // Each term is switched on by its own flag, set when its key is present. checkAcrossSections
    // reads these flags to decide which parameters may be calibrated.
    StudyTerms& terms = c.terms;
    if (const YAML::Node x = s["cross_shore"]) {
        r.expectMap(x, "scheme.cross_shore", {"a", "b", "c_plus", "c_minus"});
        // The four parameters are required together; the check comes first so that none of them is
        // left at a default while the term is on.
        for (const char* key : {"a", "b", "c_plus", "c_minus"}) {
            if (!x[key]) {
                r.fail(x, std::string("scheme.cross_shore.") + key,
                       "the cross-shore term needs a, b, c_plus and c_minus");
            }
        }
        terms.crossShore = true;
        terms.a = termValue(r, x["a"], "scheme.cross_shore.a", c.transects);
        terms.b = termValue(r, x["b"], "scheme.cross_shore.b", c.transects);
        terms.cPlus = termValue(r, x["c_plus"], "scheme.cross_shore.c_plus", c.transects);
        terms.cMinus = termValue(r, x["c_minus"], "scheme.cross_shore.c_minus", c.transects);
    }
    if (const YAML::Node l = s["sea_level"]) {
        r.expectMap(l, "scheme.sea_level", {"file", "slope"});
        // The series and the slope are both required, as either one alone leaves the term
        // incomplete.
        if (!l["file"] || !l["slope"]) {
            r.fail(l, "scheme.sea_level",
                   "the sea-level term needs its series (file) and the profile's slope");
        }
        terms.seaLevel = true;
        readSeaLevel(r, l["file"], "scheme.sea_level.file", terms);
        terms.slope = termValue(r, l["slope"], "scheme.sea_level.slope", c.transects);
    }
    // The trend has no keys of its own: its node is the value itself, a number or {file: CSV}.
    if (s["trend"]) {
        terms.trend = true;
        terms.trendRate = termValue(r, s["trend"], "scheme.trend", c.transects);
    }
}

// The scheme, its options and the shore terms.
void readScheme(const Reader& r, const YAML::Node& root, StudyConfig& c) {
    // Without this section the config keeps its default scheme and options. The readers here run
    // whatever the scheme's name is, so options of the face-centred scheme are checked even if
    // another scheme is named.
    if (const YAML::Node s = root["scheme"]) {
        r.expectMap(s, "scheme",
                    {"name", "coefficient", "angle_offset", "substeps", "stability",
                     "files_per_session", "law", "breaker_index", "water_density", "sand_density",
                     "porosity", "low_end", "high_end", "structures", "sources", "profile_shape",
                     "cross_shore", "sea_level", "trend"});
        if (s["name"]) {
            c.scheme = r.text(s["name"], "scheme.name");
        }
        model::FaceCentredOptions& fc = c.faceCentred;
        if (s["law"]) {
            const std::string law = r.text(s["law"], "scheme.law");
            if (law != "lido" && law != "cerc") {
                r.fail(s["law"], "scheme.law", "expected lido or cerc");
            }
            // The law is set only when the study gives one. switchScheme relies on that to tell a
            // chosen law from an unset one.
            c.law = law == "cerc" ? model::LawKind::Cerc : model::LawKind::Lido;
        }
        if (s["breaker_index"]) {
            c.breakerIndex = r.number(s["breaker_index"], "scheme.breaker_index");
        }
        if (s["water_density"]) {
            fc.law.waterDensity = r.number(s["water_density"], "scheme.water_density");
        }
        if (s["sand_density"]) {
            fc.law.sandDensity = r.number(s["sand_density"], "scheme.sand_density");
        }
        if (s["porosity"]) {
            fc.law.porosity = r.number(s["porosity"], "scheme.porosity");
        }
        if (s["low_end"]) {
            fc.low = endCondition(r, s["low_end"], "scheme.low_end");
        }
        if (s["high_end"]) {
            fc.high = endCondition(r, s["high_end"], "scheme.high_end");
        }
        if (s["profile_shape"]) {
            fc.profileShape = r.number(s["profile_shape"], "scheme.profile_shape");
        }
        // Reads a CSV named under the scheme and hands its text to `read`. An OptionError from the
        // parser becomes a StudyError that names the CSV and the scheme's key; other exceptions
        // pass through unchanged.
        auto table = [&](const char* key, std::string& path, auto read) {
            const std::string name = std::string("scheme.") + key;
            // Fills `path`, a field of the config, which the parser and the error below then use.
            const std::string bytes = r.readFile(s[key], name, path);
            try {
                return read(bytes, path);
            } catch (const model::OptionError& e) {
                throw StudyError(path, 0, name, e.what());
            }
        };
        if (s["structures"]) {
            fc.structures = table("structures", c.structuresFile, input::readStructures);
        }
        if (s["sources"]) {
            fc.sources = table("sources", c.sourcesFile, input::readSources);
        }
        // Works on c.transects, so readSite must have run before.
        readShoreTerms(r, s, c);
        if (s["coefficient"]) {
            c.coefficient = r.number(s["coefficient"], "scheme.coefficient");
            if (!(*c.coefficient > 0)) {
                r.fail(s["coefficient"], "scheme.coefficient", "must be positive");
            }
        }
        if (s["angle_offset"]) {
            c.angleOffset = r.number(s["angle_offset"], "scheme.angle_offset");
        }
        // "auto" leaves the config's default in place. Any other text must be a whole number from
        // 1 to 100000, so a misspelt "auto" is refused as not a number.
        if (s["substeps"] && r.text(s["substeps"], "scheme.substeps") != "auto") {
            c.substeps = static_cast<int>(r.count(s["substeps"], "scheme.substeps", 1, 100000));
        }
        if (s["stability"]) {
            c.stability = r.number(s["stability"], "scheme.stability");
            // 1 is allowed and 0 is not.
            if (!(c.stability > 0 && c.stability <= 1)) {
                r.fail(s["stability"], "scheme.stability", "a fraction in (0, 1]");
            }
        }
        if (s["files_per_session"]) {
            c.filesPerSession = r.count(s["files_per_session"], "scheme.files_per_session", 1, 999);
        }
    }
}

// The calibration: its window, free parameters and search.
void readCalibration(const Reader& r, const YAML::Node& root, StudyConfig& c) {
    // Reads how to calibrate without starting it. The cross-checks against the scheme's terms wait
    // for checkAcrossSections.
    if (const YAML::Node cal = root["calibration"]) {
        r.expectMap(cal, "calibration",
                    {"window", "free", "equilibrium", "search", "threads", "executor", "scheduler",
                     "max_evaluations"});
        // The section's presence alone sets this. runApp goes by its own --calibrate option
        // instead, so a study with this section still runs uncalibrated without it.
        c.calibrate = true;
        if (cal["window"]) {
            const YAML::Node w = cal["window"];
            if (!w.IsSequence() || w.size() != 2) {
                r.fail(w, "calibration.window", "expected [start, end]");
            }
            c.calibrationStart = r.date(w[0], "calibration.window");
            c.calibrationEnd = r.date(w[1], "calibration.window");
            // A window that starts and ends on the same date is accepted.
            if (*c.calibrationEnd < *c.calibrationStart) {
                r.fail(w, "calibration.window", "the end comes before the start");
            }
        }
        if (const YAML::Node f = cal["free"]) {
            std::set<std::string> names;
            // The permitted names are gathered from parameterName, so a parameter added there is
            // accepted here without a second list to update.
            for (std::size_t id = 0; id < kParameterCount; ++id) {
                names.insert(parameterName(id));
            }
            r.expectMap(f, "calibration.free", names);
            for (std::size_t id = 0; id < kParameterCount; ++id) {
                const std::string key = std::string("calibration.free.") + parameterName(id);
                if (const YAML::Node range = f[parameterName(id)]) {
                    c.ranges[id] = r.range(range, key);
                    // The physical bounds: the range must lie within them.
                    const Range& given = *c.ranges[id];
                    // Tests the end of the range nearest the forbidden side, which settles the
                    // whole range because min is not above max. For `a`, -1 to 0 is refused since
                    // 0 itself is excluded; for C+ and C- the same range passes. Null means
                    // accepted, as for the parameters with no bound listed.
                    const char* refused =
                        id == kCoefficient && !(given.min > 0) ? "the coefficient must stay "
                                                                 "above 0"
                        : id == kCrossShoreA && !(given.max < 0)
                            ? "a must stay below 0 (a wider beach is in equilibrium with "
                              "smaller waves)"
                        : (id == kCrossShorePlus || id == kCrossShoreMinus) && !(given.max <= 0)
                            ? "C+ and C- must stay at most 0 (with a < 0, a C above 0 drives "
                              "the shore away from its equilibrium)"
                        : id == kProfileSlope && !(given.min > 0) ? "tan(beta) must stay above 0"
                                                                  : nullptr;
                    if (refused != nullptr) {
                        r.fail(range, key, refused);
                    }
                }
            }
        }
        if (const YAML::Node e = cal["equilibrium"]) {
            // A mapping switches the option on by itself, while a plain value is read as true or
            // false.
            if (e.IsMap()) {
                r.expectMap(e, "calibration.equilibrium", {"planform"});
                c.equilibrium = true;
                // With "initial", or no planform at all, the observation stays unset; any other
                // text must be a date.
                if (e["planform"] &&
                    r.text(e["planform"], "calibration.equilibrium.planform") != "initial") {
                    c.equilibriumObservation =
                        r.date(e["planform"], "calibration.equilibrium.planform");
                }
            } else {
                c.equilibrium = r.flag(e, "calibration.equilibrium");
            }
        }
        if (cal["search"]) {
            c.search = r.text(cal["search"], "calibration.search");
            // The names are matched exactly, so "nelder-mead+grid" is refused although the reverse
            // order passes.
            if (c.search != "grid" && c.search != "nelder-mead" && c.search != "grid+nelder-mead") {
                r.fail(cal["search"], "calibration.search",
                       "expected grid, nelder-mead or grid+nelder-mead");
            }
        }
        if (cal["threads"]) {
            c.threads = r.count(cal["threads"], "calibration.threads", 0, 1024);
        }
        if (cal["executor"]) {
            c.executor = r.text(cal["executor"], "calibration.executor");
            if (c.executor != "threads" && c.executor != "dask") {
                r.fail(cal["executor"], "calibration.executor", "expected threads or dask");
            }
        }
        if (cal["scheduler"]) {
            c.scheduler = r.text(cal["scheduler"], "calibration.scheduler");
            // Relies on the executor having been read just above. Without an executor key the
            // config's default is what gets compared.
            if (c.executor != "dask") {
                r.fail(cal["scheduler"], "calibration.scheduler",
                       "a Dask scheduler's address, only with executor: dask");
            }
            if (c.scheduler.empty()) {
                r.fail(cal["scheduler"], "calibration.scheduler", "an empty address");
            }
        }
        if (cal["max_evaluations"]) {
            c.maxEvaluations = static_cast<int>(
                r.count(cal["max_evaluations"], "calibration.max_evaluations", 1, 100000));
        }
    }
}

// The outputs: their folder, formats, drift faces, volume reaches, period and figures.
void readOutputs(const Reader& r, const YAML::Node& root, StudyConfig& c) {
    // Sets what is written and how. Faces and reaches get a coarse range check here, and the
    // comparison with the actual grid follows in checkAcrossSections.
    if (const YAML::Node o = root["outputs"]) {
        r.expectMap(
            o, "outputs",
            {"folder", "shoreline", "transects", "gis", "drift", "volume", "period", "figures"});
        if (o["folder"]) {
            c.outputFolder = r.text(o["folder"], "outputs.folder");
            // An empty scalar passes text(), so it has to be refused separately.
            if (c.outputFolder.empty()) {
                r.fail(o["folder"], "outputs.folder", "an empty folder name");
            }
        }
        // An absent key keeps the config's defaults, whereas a given list replaces them
        // completely.
        auto formats = [&](const char* key, bool& csv, bool& netcdf) {
            if (!o[key]) {
                return;
            }
            const YAML::Node list = o[key];
            if (!list.IsSequence()) {
                r.fail(list, std::string("outputs.") + key, "expected a list: [csv, netcdf]");
            }
            // Both are cleared first so that the list alone decides: [csv] turns NetCDF off, and
            // an empty list turns off both.
            csv = netcdf = false;
            for (const auto& item : list) {
                const std::string f = r.text(item, std::string("outputs.") + key);
                if (f == "csv") {
                    csv = true;
                } else if (f == "netcdf") {
                    netcdf = true;
                } else {
                    r.fail(item, std::string("outputs.") + key, "expected csv or netcdf");
                }
            }
        };
        formats("shoreline", c.shorelineCsv, c.shorelineNetcdf);
        formats("transects", c.transectsCsv, c.transectsNetcdf);
        if (const YAML::Node g = o["gis"]) {
            if (g.IsMap()) {
                r.expectMap(g, "outputs.gis", {"every"});
                c.gis = true;
                // "observation" leaves gisEvery as it was; anything else must be a whole number of
                // at least 1.
                if (g["every"] && r.text(g["every"], "outputs.gis.every") != "observation") {
                    c.gisEvery = r.count(g["every"], "outputs.gis.every", 1, 1000000);
                }
            } else {
                c.gis = r.flag(g, "outputs.gis");
            }
        }
        if (const YAML::Node d = o["drift"]) {
            if (!d.IsSequence()) {
                r.fail(d, "outputs.drift", "expected a list of faces");
            }
            for (const auto& item : d) {
                // Points go up to 10000 and faces stop one short of the points, hence 9999 as the
                // largest face any grid could have.
                c.driftFaces.push_back(r.count(item, "outputs.drift", 1, 9999));
            }
        }
        if (const YAML::Node v = o["volume"]) {
            if (!v.IsSequence()) {
                r.fail(v, "outputs.volume", "expected a list of reaches [first, last]");
            }
            for (const auto& item : v) {
                if (!item.IsSequence() || item.size() != 2) {
                    r.fail(item, "outputs.volume", "a reach is [first, last]");
                }
                // Points are numbered from 1, and both ends belong to the pair: [5, 5] is
                // accepted, [6, 5] is not.
                const std::size_t a = r.count(item[0], "outputs.volume", 1, 10000);
                const std::size_t b = r.count(item[1], "outputs.volume", 1, 10000);
                if (b < a) {
                    r.fail(item, "outputs.volume", "the reach's last point is before its first");
                }
                c.volumeReaches.emplace_back(a, b);
            }
        }
        if (o["period"]) {
            const std::string p = r.text(o["period"], "outputs.period");
            if (p == "record") {
                c.period.kind = Period::Kind::Record;
            } else if (p == "month") {
                c.period.kind = Period::Kind::Month;
            } else if (p == "year") {
                c.period.kind = Period::Kind::Year;
            } else if (p == "whole") {
                c.period.kind = Period::Kind::Whole;
            } else {
                r.fail(o["period"], "outputs.period", "expected record, month, year or whole");
            }
        }
        if (o["figures"]) {
            c.figures = r.flag(o["figures"], "outputs.figures");
        }
    }
}

// What the sections must agree on: the free parameters' terms, the drift faces and the volume
// reaches within the grid.
void checkAcrossSections(const StudyConfig& c) {
    // Runs after all sections are read, since it compares the calibration and the outputs with the
    // scheme and the grid. It works on the finished config without nodes, so it finds its lines
    // through lineOf.
    const StudyTerms& terms = c.terms;
    // Indexed by parameter id, like valueOf below, so both tables must follow the order of the
    // ids. If kParameterCount grows without a new entry, the missing one becomes false here and
    // null there, and the new parameter is refused as having no term.
    const bool termOf[kParameterCount] = {true,
                                          true,
                                          terms.crossShore,
                                          terms.crossShore,
                                          terms.crossShore,
                                          terms.crossShore,
                                          terms.trend,
                                          terms.seaLevel};
    // Null marks a parameter that has no TermValue and so cannot come from a file per transect.
    // The others point into `c`, which outlives the table.
    const TermValue* valueOf[kParameterCount] = {nullptr,          nullptr,      &terms.a,
                                                 &terms.b,         &terms.cPlus, &terms.cMinus,
                                                 &terms.trendRate, &terms.slope};
    for (std::size_t id = 0; id < kParameterCount; ++id) {
        if (!c.ranges[id]) {
            continue;
        }
        const std::string key = std::string("calibration.free.") + parameterName(id);
        if (!termOf[id]) {
            throw StudyError(c.file, c.lineOf(key), key,
                             std::string("the study has no ") +
                                 (id == kTrend          ? "trend"
                                  : id == kProfileSlope ? "sea-level term"
                                                        : "cross-shore term") +
                                 " (scheme." +
                                 (id == kTrend          ? "trend"
                                  : id == kProfileSlope ? "sea_level"
                                                        : "cross_shore") +
                                 ") whose parameter it could calibrate");
        }
        // The search gives each parameter a single number, which cannot stand in for a set of
        // values along the beach.
        if (valueOf[id] != nullptr && valueOf[id]->perPoint()) {
            throw StudyError(c.file, c.lineOf(key), key,
                             "calibrating it needs one value for the whole beach, not a file of "
                             "values per transect");
        }
    }
    for (std::size_t face : c.driftFaces) {
        // The last point's own number is already too high for a face: with 50 points, face 49
        // passes and face 50 is refused.
        if (face >= c.grid.points) {
            throw StudyError(c.file, c.lineOf("outputs.drift"), "outputs.drift",
                             "face " + std::to_string(face) + " lies beyond the grid's last point");
        }
    }
    for (const auto& reach : c.volumeReaches) {
        // Unlike a face, a reach may end on the last point: with 50 points, [40, 50] passes.
        // Testing the second number is enough, because readOutputs has made sure that the first is
        // not larger.
        if (reach.second > c.grid.points) {
            throw StudyError(c.file, c.lineOf("outputs.volume"), "outputs.volume",
                             "a reach beyond the grid's last point");
        }
    }
}

}  // namespace

// Turns the study's text into a checked config in four stages: parse the YAML, lay the overrides
// over the tree, read the sections in order, then check them against each other. `file` is used
// for messages and `folder` for resolving relative paths; neither is opened here.
StudyConfig parseStudy(const std::string& text, const std::string& file, const std::string& folder,
                       const std::string& overrides) {
    YAML::Node root;
    try {
        root = YAML::Load(text);
    } catch (const YAML::DeepRecursion& e) {
        // DeepRecursion derives from YAML::Exception, so this handler must come first for the
        // depth to be reported.
        throw StudyError(file, e.mark.line >= 0 ? static_cast<std::size_t>(e.mark.line) + 1 : 0, "",
                         "not valid YAML: nested " + std::to_string(e.depth()) +
                             " levels deep, more than a study file may be");
    } catch (const YAML::Exception& e) {
        throw StudyError(file, e.mark.line >= 0 ? static_cast<std::size_t>(e.mark.line) + 1 : 0, "",
                         "not valid YAML: " + e.msg);
    }
    if (!overrides.empty()) {
        YAML::Node changes;
        try {
            changes = YAML::Load(overrides);
        } catch (const YAML::Exception& e) {
            throw StudyError(file, 0, "", "the changes to the study are not valid YAML: " + e.msg);
        }
        // The root is tested here as well as further down, since overlay would index into it
        // first. An empty study file loads as null and is refused too.
        if (!changes.IsMap() || !root.IsMap()) {
            throw StudyError(file, 0, "", "the changes to a study are a mapping of its keys");
        }
        // Done before any reading, so overridden values pass through the same checks as those in
        // the file.
        overlay(root, changes);
    }
    StudyConfig c;
    // The Reader writes key lines into c.lines by reference, so `c` is declared first and must
    // stay in place while `r` is in use.
    const Reader r(file, folder, c.lines);
    c.file = file;
    c.folder = folder;
    if (!root.IsMap()) {
        throw StudyError(file, 1, "", "a study file is a YAML mapping with site, waves, ...");
    }
    try {
        // An empty key marks the top level, so the names are recorded without a prefix.
        r.expectMap(root, "",
                    {"study", "site", "waves", "calendar", "scheme", "observations", "calibration",
                     "outputs"});
        if (root["study"]) {
            c.name = r.text(root["study"], "study");
            // The size counts bytes, not characters, so a name with accented letters in UTF-8
            // reaches the limit sooner.
            if (c.name.size() > 200) {
                r.fail(root["study"], "study",
                       "a name of " + std::to_string(c.name.size()) +
                           " bytes: the outputs' titles take 200 at most");
            }
        }
        // Observations first: the initial shoreline may name one of them.
        if (root["observations"]) {
            std::string path;
            const std::string bytes = r.readFile(root["observations"], "observations", path);
            c.observations = readObservations(bytes, path);
        }
        // The site comes first among the sections because the scheme's shore terms match their
        // files against its transects.
        readSite(r, root, c);
        readWaves(r, root, c);
        readCalendar(r, root, c);
        readScheme(r, root, c);
        readCalibration(r, root, c);
        readOutputs(r, root, c);
    } catch (const YAML::Exception& e) {
        // Catches what yaml-cpp itself throws during the reading, for instance when a mapping's
        // key is a list and cannot be converted to text. A StudyError raised by the readers passes
        // by this handler unchanged.
        throw StudyError(file, e.mark.line >= 0 ? static_cast<std::size_t>(e.mark.line) + 1 : 0, "",
                         e.msg);
    }
    checkAcrossSections(c);
    return c;
}

// Gives errors found after the parsing a line to point at. It sees the keys that Reader::expectMap
// recorded, under their dotted names.
std::size_t StudyConfig::lineOf(const std::string& key) const {
    // The key, or the nearest enclosing key the file gives.
    for (std::string k = key; !k.empty();) {
        const auto found = lines.find(k);
        if (found != lines.end()) {
            return found->second;
        }
        const auto dot = k.rfind('.');
        // Drops the last part and tries again: "calibration.free.trend" falls back to
        // "calibration.free", then to "calibration". A name without a dot becomes empty, which
        // ends the loop.
        k = dot == std::string::npos ? "" : k.substr(0, dot);
    }
    // 0 stands for an unknown line, as in Reader::line.
    return 0;
}

StudyConfig loadStudyFile(const std::string& path, const std::string& overrides) {
    const InputFile file = readInputFile(path, kMaxStudyFileBytes);
    if (!file.error.empty()) {
        throw StudyError(path, 0, "", "cannot read the study file: " + file.error);
    }
    const auto slash = path.rfind('/');
    // The part before the last slash becomes the base for the study's relative paths:
    // "runs/a.yaml" gives "runs", and a bare "a.yaml" gives ".", the current folder.
    return parseStudy(file.bytes, path, slash == std::string::npos ? "." : path.substr(0, slash),
                      overrides);
}

}  // namespace lido::study
