/*
 * Turns CSV text into wave series and observed positions, checking as it reads and throwing a
 * StudyError that names the file, line and column at the first fault. Rows flow from one character
 * scanner through a callback into either a wide reader (a date, then a column per transect) or a
 * long reader (a row per time and location). Both store values record by record, in the order of
 * the locations, so a value's place in the array tells its time and location. The first row that
 * is neither blank nor a comment is the header, and it fixes the number of fields for the rows
 * after it. Dates are compared once the rows are in, because order and spacing concern the series
 * as a whole.
 */
#include "study/series.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "study/error.h"

namespace lido::study {

// Scans one character at a time and hands over a row as soon as it ends, so the caller need not
// hold the whole table. The same row object is refilled for the next line: a callback must copy
// what it wants to keep, as parseCsv does. A last line without a line feed is still delivered, and
// a final line feed adds no empty row.
void forEachCsvRow(std::string_view text, const std::string& file,
                   const std::function<void(const CsvRow&)>& take) {
    std::size_t line = 1;
    std::size_t at = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        at = 3;  // a byte-order mark, as spreadsheets write
    }
    CsvRow row;
    std::string field;
    while (at < text.size()) {
        row.line = line;
        row.fields.clear();
        field.clear();
        bool quoted = false;
        bool wasQuoted = false;
        bool ended = false;
        while (at < text.size() && !ended) {
            const char c = text[at++];
            if (c == '\0') {
                throw StudyError(file, line, "", "a zero byte: not a text file");
            }
            if (quoted) {
                if (c == '"') {
                    // A doubled quote inside quotes stands for one quote character, so "a""b"
                    // reads as a"b. A single one closes the quoted part.
                    if (at < text.size() && text[at] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n') {
                        ++line;
                    }
                    field += c;
                }
            } else if (c == '"' && !wasQuoted &&
                       std::all_of(field.begin(), field.end(), [](char b) { return b == ' '; })) {
                // The spaces before an opening quote are dropped. A quote that follows other text,
                // or comes after the field's quoted part has closed, does not reach this branch
                // and is kept as an ordinary character.
                field.clear();
                quoted = true;
                wasQuoted = true;
            } else if (c == ',') {
                // The comma being read would start yet another field, hence the plus one. With a
                // limit of 3, the third comma finds two stored fields and the current one, and
                // throws; exactly 3 fields pass.
                if (row.fields.size() + 1 >= kMaxCsvFields) {
                    throw StudyError(file, row.line, "",
                                     "a line of more than " + std::to_string(kMaxCsvFields) +
                                         " fields: not a table of this study");
                }
                row.fields.push_back(std::move(field));
                // A moved-from string has no specified content, so it must be cleared before the
                // next field is built in it.
                field.clear();
                wasQuoted = false;
            } else if (c == '\n') {
                ended = true;
                ++line;
            } else if (c == '\r' && at < text.size() && text[at] == '\n') {
                // CR LF: the LF ends the line
            } else {
                field += c;
            }
        }
        // Reached with an open quote when the text ran out, as a line feed inside quotes does not
        // end the row. The error gives the row's first line, since the end of the file would say
        // little about where the quote was opened.
        if (quoted) {
            throw StudyError(file, row.line, "", "a quoted field is never closed");
        }
        // The last field has no comma after it and is stored here, even when empty. So "a," gives
        // two fields, and the tests below can rely on a first field being there.
        row.fields.push_back(std::move(field));
        const bool blank =
            row.fields.size() == 1 && std::all_of(row.fields[0].begin(), row.fields[0].end(),
                                                  [](char b) { return b == ' ' || b == '\t'; });
        // The mark must be the very first character: a space before it makes the row data. The row
        // has been split like the others by now, so the zero-byte and field-count checks apply to
        // comment rows too.
        const bool comment = !row.fields[0].empty() && row.fields[0][0] == '#';
        if (!blank && !comment) {
            take(row);
        }
    }
}

std::vector<CsvRow> parseCsv(std::string_view text, const std::string& file) {
    std::vector<CsvRow> rows;
    forEachCsvRow(text, file, [&](const CsvRow& row) { rows.push_back(row); });
    return rows;
}

// Returns true when the whole field, less outer spaces and tabs, is one number: "1.5" passes,
// "1.5m" and an empty field do not. NaN in either sign is accepted, and infinities can come
// through as well, so the callers decide whether such values are allowed.
bool parseNumber(std::string_view field, double& value) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
        field.remove_prefix(1);
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
        field.remove_suffix(1);
    }
    if (field.empty()) {
        return false;
    }
    std::string lower(field);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "nan" || lower == "-nan" || lower == "+nan") {
        value = std::nan("");
        return true;
    }
    // std::from_chars takes a leading minus but not a leading plus.
    if (field.front() == '+') {
        field.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Both tests are needed: the error code catches text that is no number and values out of a
    // double's range, the end pointer catches characters left over after a valid number.
    return error == std::errc{} && end == field.data() + field.size();
}

namespace {

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The numeric values index kVariables and LongReader's columns_, so the order here and in those
// tables must stay the same.
enum class Variable { Hs, Tp, Dir };

// Each variable's name, what its unit must say it is, and the range of its values with what a
// value outside it means.
struct VariableText {
    // The range is inclusive at both ends. The text in "outside" is appended to a message such as
    // "Hs of 25", so it starts with a space, and it spells out the limits again: change the
    // numbers and the words together.
    const char* name;
    const char* expected;
    double low, high;
    const char* outside;
};
constexpr VariableText kVariables[] = {
    {"Hs", "a height in m", 0, 20,
     " is not a wave height in metres (0 to 20): a value in another unit, or a period or a "
     "direction in this column?"},
    {"Tp", "a period in s", 0, 40,
     " is not a wave period in seconds (0 to 40): a value in another unit, or a height or a "
     "direction in this column?"},
    {"Dir", "a direction in degrees", 0, 360,
     " is not a nautical direction in degrees (0 to 360)"}};

const char* variableName(Variable variable) {
    return kVariables[static_cast<std::size_t>(variable)].name;
}

// The checks on one value of a wave series; `hs` is the height of the same record, for the
// period of a calm sea.
void checkWaveValue(Variable variable, double value, const std::string& file, std::size_t line,
                    const std::string& column) {
    // This test has to come before the range test, because comparisons with NaN are false and a
    // missing value would pass as being in range.
    if (std::isnan(value) || std::isinf(value)) {
        throw StudyError(file, line, column,
                         std::string("a missing value (") + (std::isnan(value) ? "NaN" : "inf") +
                             "): the wave series must be complete; fill the record or shorten "
                             "the calendar");
    }
    const VariableText& v = kVariables[static_cast<std::size_t>(variable)];
    if (value < v.low || value > v.high) {
        // The shortest form of a double takes at most 24 characters, so 32 leave room and the
        // result needs no error check.
        char number[32];
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        throw StudyError(file, line, column,
                         std::string(v.name) + " of " + std::string(number, end) + v.outside);
    }
}

Time parseRowTime(const std::string& field, const std::string& file, std::size_t line,
                  const std::string& column) {
    const auto time = parseTime(field);
    if (!time) {
        throw StudyError(
            file, line, column,
            quoted(trimmed(field)) + " is not a date (YYYY-MM-DD, or YYYY-MM-DDTHH:MM[:SS])");
    }
    return *time;
}

// The order and spacing of a series' times: strictly increasing, and evenly spaced.
void checkSpacing(const std::vector<Time>& times, const std::vector<std::size_t>& lines,
                  const std::string& file, const std::string& column, Time& interval) {
    // Order first: a swapped pair of records is one fault, not a gap and a repeat.
    for (std::size_t k = 1; k < times.size(); ++k) {
        // Strict order also guarantees that the steps below are positive, so the remainder by the
        // interval never divides by zero.
        if (times[k] <= times[k - 1]) {
            throw StudyError(file, lines[k], column,
                             "date out of order: " + formatTime(times[k]) +
                                 (times[k] == times[k - 1] ? " repeats " : " comes after ") +
                                 formatTime(times[k - 1]) + " (line " +
                                 std::to_string(lines[k - 1]) + ")");
        }
    }
    for (std::size_t k = 1; k < times.size(); ++k) {
        const Time step = times[k] - times[k - 1];
        // The first step sets the interval for the whole series. With fewer than two records the
        // loop does not run and the caller's interval is left as it was.
        if (k == 1) {
            interval = step;
        } else if (step != interval) {
            // A longer step that is a whole multiple of the interval is told as missing records:
            // after hourly steps of 3600 s, a step of 10800 s gives 10800 / 3600 - 1 = 2 missing.
            // Other differences are told as a changed interval, including a gap in the very first
            // step, as the normal step after it is then the shorter one.
            if (step > interval && step % interval == 0) {
                throw StudyError(file, lines[k], column,
                                 "a gap in the series: " + std::to_string(step / interval - 1) +
                                     " record(s) missing between " + formatTime(times[k - 1]) +
                                     " and " + formatTime(times[k]));
            }
            throw StudyError(file, lines[k], column,
                             "the interval changes: " + formatTime(times[k - 1]) + " to " +
                                 formatTime(times[k]) + " is " + std::to_string(step) +
                                 " s, the series' interval " + std::to_string(interval) + " s");
        }
    }
}

// The times and lines run in parallel, one entry a record. The values are stored record by record:
// column c of record k, both counted from 0, is at k * columns.size() + c.
struct WideFile {
    std::vector<std::string> columns;
    std::vector<Time> times;
    std::vector<std::size_t> lines;
    std::vector<double> values;
};

std::string tooManyValues() {
    return "more than " + std::to_string(kMaxSeriesValues) +
           " values (records times transects): more than a study can hold";
}

// With a wave variable given, values must be complete and within that variable's range. Without
// one they are positions, where an empty field or NaN is kept as a missing observation.
WideFile readWide(std::string_view text, const std::string& file, std::optional<Variable> wave) {
    WideFile wide;
    std::size_t headerLine = 0;
    std::size_t headerFields = 0;
    std::string dateColumn;
    forEachCsvRow(text, file, [&](const CsvRow& row) {
        // Lines are counted from 1, so zero can stand for "no header read yet".
        if (headerLine == 0) {
            headerLine = row.line;
            headerFields = row.fields.size();
            if (headerFields < 2) {
                throw StudyError(file, row.line, "",
                                 "the header needs a date column and one column per transect");
            }
            if (headerFields - 1 > kMaxTransects) {
                throw StudyError(file, row.line, "",
                                 std::to_string(headerFields - 1) +
                                     " transect columns: a site has " +
                                     std::to_string(kMaxTransects) + " transects at most");
            }
            std::unordered_set<std::string> seen;
            for (std::size_t c = 1; c < headerFields; ++c) {
                // Names are trimmed before they are compared, so "T1" and " T1" count as the same
                // column. Upper and lower case stay distinct.
                const std::string name = trimmed(row.fields[c]);
                if (name.empty()) {
                    throw StudyError(file, row.line, "column " + std::to_string(c + 1),
                                     "a column without a transect name");
                }
                if (!seen.insert(name).second) {
                    throw StudyError(file, row.line, name, "the transect's column appears twice");
                }
                wide.columns.push_back(name);
            }
            dateColumn = trimmed(row.fields[0]);
            return;
        }
        if (row.fields.size() != headerFields) {
            throw StudyError(file, row.line, "",
                             std::to_string(row.fields.size()) + " fields where the header has " +
                                 std::to_string(headerFields));
        }
        // Tested before the record is added, so the stored values never exceed the limit, and a
        // record is refused as a whole.
        if (wide.values.size() + wide.columns.size() > kMaxSeriesValues) {
            throw StudyError(file, row.line, "", tooManyValues());
        }
        wide.times.push_back(parseRowTime(row.fields[0], file, row.line, dateColumn));
        wide.lines.push_back(row.line);
        for (std::size_t c = 1; c < row.fields.size(); ++c) {
            // An empty field skips the parser and stays NaN. For waves checkWaveValue then refuses
            // it as missing; for positions it is stored.
            double value = std::nan("");
            const std::string field = trimmed(row.fields[c]);
            if (!field.empty() && !parseNumber(field, value)) {
                throw StudyError(file, row.line, wide.columns[c - 1],
                                 quoted(field) + " is not a number");
            }
            if (wave) {
                checkWaveValue(*wave, value, file, row.line, wide.columns[c - 1]);
            } else if (std::isinf(value)) {
                throw StudyError(file, row.line, wide.columns[c - 1], "an infinite position");
            } else if (std::fabs(value) > kMaxDistance) {
                throw StudyError(file, row.line, wide.columns[c - 1],
                                 quoted(field) +
                                     " is not a distance along a transect in metres (at most " +
                                     "1e7 m, 10000 km)");
            }
            wide.values.push_back(value);
        }
    });
    if (headerLine == 0) {
        throw StudyError(file, 0, "", "no header and no data");
    }
    if (wide.times.empty()) {
        throw StudyError(file, headerLine, "", "a header and no data");
    }
    return wide;
}

}  // namespace

// Merges three wide files by position rather than by lookup, so they must agree in their
// transects, the order of those, and their dates. The height file is the reference that the period
// and direction files are held against.
WaveSeries readWideWaves(std::string_view hsText, const std::string& hsFile,
                         std::string_view tpText, const std::string& tpFile,
                         std::string_view dirText, const std::string& dirFile) {
    const WideFile hs = readWide(hsText, hsFile, Variable::Hs);
    const WideFile tp = readWide(tpText, tpFile, Variable::Tp);
    const WideFile dir = readWide(dirText, dirFile, Variable::Dir);
    WaveSeries series;
    checkSpacing(hs.times, hs.lines, hsFile, "", series.interval);
    // Spacing is checked in each file before the files are compared, so a gap is reported as a gap
    // in its own file and not as a mismatch with the heights. This variable is discarded: once the
    // dates are found equal, the heights' interval holds for all three.
    Time interval = 0;
    checkSpacing(tp.times, tp.lines, tpFile, "", interval);
    checkSpacing(dir.times, dir.lines, dirFile, "", interval);
    for (const auto* other : {&tp, &dir}) {
        const std::string& file = other == &tp ? tpFile : dirFile;
        if (other->columns != hs.columns) {
            throw StudyError(file, 1, "", "the transects' columns differ from those of " + hsFile);
        }
        // The common part is compared first, so a date missing in the middle is pointed to by its
        // line. What remains for the count below is a file that merely stops early or runs on.
        for (std::size_t k = 0; k < std::min(other->times.size(), hs.times.size()); ++k) {
            if (other->times[k] != hs.times[k]) {
                throw StudyError(file, other->lines[k], "",
                                 "the date " + formatTime(other->times[k]) + " is not " + hsFile +
                                     "'s " + formatTime(hs.times[k]) + " (line " +
                                     std::to_string(hs.lines[k]) + ")");
            }
        }
        if (other->times.size() != hs.times.size()) {
            throw StudyError(file, 0, "",
                             std::to_string(other->times.size()) + " records where " + hsFile +
                                 " has " + std::to_string(hs.times.size()));
        }
    }
    series.locations = hs.columns;
    series.times = hs.times;
    series.hs = hs.values;
    series.tp = tp.values;
    series.dir = dir.values;
    return series;
}

namespace {

// "Hs [m]" or "Hs (m)": the name and the unit ("" when none is given).
void splitUnit(const std::string& header, std::string& name, std::string& unit) {
    name = trimmed(header);
    unit.clear();
    if (name.size() >= 2 && (name.back() == ']' || name.back() == ')')) {
        const char open = name.back() == ']' ? '[' : '(';
        const auto at = name.rfind(open);
        if (at != std::string::npos) {
            unit = trimmed(name.substr(at + 1, name.size() - at - 2));
            name = trimmed(name.substr(0, at));
        }
    }
}

// Compares without regard to case. The two-byte text is the degree sign in UTF-8.
bool unitFits(Variable variable, const std::string& unit) {
    const std::string u = lowered(unit);
    switch (variable) {
        case Variable::Hs:
            return u == "m" || u == "metre" || u == "metres" || u == "meter" || u == "meters";
        case Variable::Tp:
            return u == "s" || u == "sec" || u == "second" || u == "seconds";
        case Variable::Dir:
            return u == "deg" || u == "degree" || u == "degrees" || u == "\xC2\xB0" ||
                   u == "degn" || u == "deg n" || u == "degrees_north" || u == "nautical";
    }
    return false;
}

const char* expectedUnit(Variable variable) {
    return kVariables[static_cast<std::size_t>(variable)].expected;
}

// A long wave file, one row a time and location: the header names the columns (in any order),
// and every time gives the first time's locations in the same order.
class LongReader {
  public:
    // Keeps a reference to the file name, not a copy, so the string must outlive the reader.
    explicit LongReader(const std::string& file) : file_(file) {}

    void takeRow(const CsvRow& row) {
        if (headerLine_ == 0) {
            readHeader(row);
            return;
        }
        // Kept for finish(), which has no row of its own to point to when the last record is
        // incomplete.
        lastLine_ = row.line;
        if (row.fields.size() != names_.size()) {
            throw StudyError(file_, row.line, "",
                             std::to_string(row.fields.size()) + " fields where the header has " +
                                 std::to_string(names_.size()));
        }
        if (series_.hs.size() >= kMaxSeriesValues) {
            throw StudyError(file_, row.line, "", tooManyValues());
        }
        const Time time =
            parseRowTime(row.fields[*timeColumn_], file_, row.line, names_[*timeColumn_]);
        // Without a location column the location is an empty name, which makes the file a series
        // for a single location with one row a time.
        const std::string location = locationColumn_ ? trimmed(row.fields[*locationColumn_]) : "";
        // Must come before the values are stored: it throws unless this row is the next one in the
        // fixed order, and that order is what puts the values in the right place.
        takeTimeAndLocation(time, location, row.line);
        for (Variable v : {Variable::Hs, Variable::Tp, Variable::Dir}) {
            const std::size_t c = *columns_[static_cast<std::size_t>(v)];
            double value = std::nan("");
            const std::string field = trimmed(row.fields[c]);
            if (!field.empty() && !parseNumber(field, value)) {
                throw StudyError(file_, row.line, names_[c], quoted(field) + " is not a number");
            }
            checkWaveValue(v, value, file_, row.line, names_[c]);
            (v == Variable::Hs   ? series_.hs
             : v == Variable::Tp ? series_.tp
                                 : series_.dir)
                .push_back(value);
        }
    }

    // Call it once, after the last row: it moves the series out of the reader.
    WaveSeries finish() {
        if (headerLine_ == 0) {
            throw StudyError(file_, 0, "", "no header and no data");
        }
        if (series_.times.empty()) {
            throw StudyError(file_, headerLine_, "", "a header and no data");
        }
        // An incomplete record is otherwise noticed when the next time begins, and the last record
        // has no next time.
        if (next_ != series_.locations.size()) {
            throw StudyError(file_, lastLine_, "",
                             "the last record has " + std::to_string(next_) + " of the " +
                                 std::to_string(series_.locations.size()) + " locations");
        }
        // A time that comes back later in the file was taken as a new record, and is caught here
        // as out of order.
        checkSpacing(series_.times, lines_, file_, names_[*timeColumn_], series_.interval);
        return std::move(series_);
    }

  private:
    void readHeader(const CsvRow& header) {
        headerLine_ = header.line;
        names_.resize(header.fields.size());
        for (std::size_t c = 0; c < header.fields.size(); ++c) {
            std::string name, unit;
            splitUnit(header.fields[c], name, unit);
            // The full heading, unit included, is kept for messages, and must be set before
            // takeVariableColumn uses it. Columns with other names are ignored, though their
            // fields still count towards the row's length.
            names_[c] = trimmed(header.fields[c]);
            const std::string key = lowered(name);
            std::optional<Variable> variable;
            if (key == "time" || key == "date" || key == "datetime") {
                timeColumn_ = c;
            } else if (key == "point" || key == "transect" || key == "id") {
                locationColumn_ = c;
            } else if (key == "hs" || key == "hm0" || key == "swh") {
                variable = Variable::Hs;
            } else if (key == "tp" || key == "peak_period") {
                variable = Variable::Tp;
            } else if (key == "dir" || key == "dp" || key == "mwd" || key == "direction") {
                variable = Variable::Dir;
            }
            if (variable) {
                takeVariableColumn(*variable, c, unit, header.line);
            }
        }
        // Time and the three variables are required, which is why takeRow can use their column
        // numbers without a test. The location column may be absent.
        if (!timeColumn_) {
            throw StudyError(file_, header.line, "", "no time (or date) column");
        }
        for (Variable v : {Variable::Hs, Variable::Tp, Variable::Dir}) {
            if (!columns_[static_cast<std::size_t>(v)]) {
                throw StudyError(file_, header.line, "",
                                 std::string("no ") + variableName(v) + " column");
            }
        }
    }

    void takeVariableColumn(Variable variable, std::size_t c, const std::string& unit,
                            std::size_t line) {
        const auto index = static_cast<std::size_t>(variable);
        if (columns_[index]) {
            throw StudyError(file_, line, names_[c],
                             std::string("a second ") + variableName(variable) + " column");
        }
        // A heading without a unit is accepted; the range checks on the values are then what can
        // reveal another unit.
        if (!unit.empty() && !unitFits(variable, unit)) {
            throw StudyError(file_, line, names_[c],
                             "a unit in the wrong column: " + quoted(unit) + " where " +
                                 variableName(variable) + " is " + expectedUnit(variable));
        }
        columns_[index] = c;
    }

    // A new time closes the record before it, which must have had every location; the first
    // time's rows name the locations, the later ones give them again in that order.
    void takeTimeAndLocation(Time time, const std::string& location, std::size_t line) {
        if (series_.times.empty() || time != series_.times.back()) {
            if (!series_.times.empty() && next_ != series_.locations.size()) {
                throw StudyError(file_, line, names_[*timeColumn_],
                                 "the record of " + formatTime(series_.times.back()) + " has " +
                                     std::to_string(next_) + " of the " +
                                     std::to_string(series_.locations.size()) + " locations");
            }
            series_.times.push_back(time);
            lines_.push_back(line);
            next_ = 0;
        }
        const std::string column = locationColumn_ ? names_[*locationColumn_] : "";
        if (series_.times.size() == 1) {
            if (locationIndex_.count(location) != 0) {
                throw StudyError(file_, line, column,
                                 "location " + quoted(location) + " twice at one time");
            }
            if (series_.locations.size() >= kMaxTransects) {
                throw StudyError(file_, line, column,
                                 "more than " + std::to_string(kMaxTransects) +
                                     " locations: a site has " + std::to_string(kMaxTransects) +
                                     " transects at most");
            }
            locationIndex_[location] = series_.locations.size();
            series_.locations.push_back(location);
        } else if (next_ >= series_.locations.size() || series_.locations[next_] != location) {
            throw StudyError(
                file_, line, column,
                "location " + quoted(location) + " where " +
                    (next_ < series_.locations.size() ? quoted(series_.locations[next_])
                                                      : std::string("a new time")) +
                    " is expected: give every time the same locations in the "
                    "same order");
        }
        ++next_;
    }

    const std::string& file_;
    std::optional<std::size_t> timeColumn_, locationColumn_;
    std::optional<std::size_t> columns_[3];
    std::vector<std::string> names_;
    std::size_t headerLine_ = 0;
    std::size_t lastLine_ = 0;
    WaveSeries series_;
    // The line of the first row of each time, parallel to series_.times.
    std::vector<std::size_t> lines_;
    std::map<std::string, std::size_t> locationIndex_;
    std::size_t next_ = 0;  // the location expected next within a time
};

}  // namespace

WaveSeries readLongWaves(std::string_view text, const std::string& file) {
    LongReader reader(file);
    forEachCsvRow(text, file, [&](const CsvRow& row) { reader.takeRow(row); });
    return reader.finish();
}

// Surveys need not be evenly spaced, so the dates are checked for strict order alone, without the
// interval test that wave series go through.
Observations readObservations(std::string_view text, const std::string& file) {
    WideFile wide = readWide(text, file, std::nullopt);
    for (std::size_t k = 1; k < wide.times.size(); ++k) {
        if (wide.times[k] <= wide.times[k - 1]) {
            throw StudyError(
                file, wide.lines[k], "",
                "date out of order: " + formatTime(wide.times[k]) +
                    (wide.times[k] == wide.times[k - 1] ? " repeats " : " comes after ") +
                    formatTime(wide.times[k - 1]));
        }
    }
    Observations observations;
    observations.transects = std::move(wide.columns);
    observations.times = std::move(wide.times);
    observations.values = std::move(wide.values);
    observations.file = file;
    return observations;
}

}  // namespace lido::study
