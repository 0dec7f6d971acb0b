/*
 * Parses the observations CSV in one pass over the bytes, cutting each line into views of the
 * caller's buffer instead of copies. The first line that is neither blank nor a comment is the
 * header and fixes the column count; each later one must match it and adds one date and one value
 * per distance. Values go into one flat row-by-row array, so the equal cell count is what keeps
 * its indexing right. The first bad line ends the reading with an InputError.
 */
#include "observations.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "plot/evolution.h"

namespace lido::plot {

namespace {

constexpr std::size_t kMostRows = 100000;
// Counts distances without the date column, hence the + 1 where cells are compared with it.
constexpr std::size_t kMostColumns = 10;

std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// Empty cells are kept: "a,,b," gives four cells, the second and the last empty. After the last
// comma the length computed from npos is huge, and substr cuts it to the end of the line.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = line.find(',', at);
        cells.push_back(trimmed(line.substr(at, comma - at)));
        if (comma == std::string_view::npos) {
            return cells;
        }
        at = comma + 1;
    }
}

// May leave an infinity or NaN in `value` when it returns false, so use the value after true.
bool number(std::string_view text, double& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

ObservationTable readObservationTable(std::string_view bytes, const std::string& shown) {
    ObservationTable table;
    bool header = false;
    long lineNumber = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // A last line without a newline ends at the end of the bytes; `at` then passes the size
        // and the loop stops.
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        // Counted before any line is skipped, so messages give the line's place in the whole file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The empty test comes first because front() needs at least one character.
        if (trimmed(line).empty() || trimmed(line).front() == '#') {
            continue;
        }
        const std::vector<std::string_view> cells = split(line);
        if (!header) {
            if (cells.size() < 2 || cells.size() > kMostColumns + 1) {
                throw InputError(shown, lineNumber,
                                 "the header names the date column and 1 to " +
                                     std::to_string(kMostColumns) +
                                     " alongshore distances, separated by commas");
            }
            for (std::size_t k = 1; k < cells.size(); ++k) {
                double distance = 0;
                if (!number(cells[k], distance)) {
                    throw InputError(shown, lineNumber,
                                     "column " + std::to_string(k + 1) +
                                         " of the header is not an alongshore distance: \"" +
                                         std::string(cells[k]) + "\"");
                }
                table.distances.push_back(distance);
            }
            header = true;
            continue;
        }
        if (cells.size() != table.distances.size() + 1) {
            throw InputError(shown, lineNumber,
                             std::to_string(cells.size()) + " cells, and the header has " +
                                 std::to_string(table.distances.size() + 1));
        }
        // Checked before the row is added: row 100000 is accepted and the next one refused.
        if (table.dates.size() == kMostRows) {
            throw InputError(shown, lineNumber,
                             "more than " + std::to_string(kMostRows) + " dated rows");
        }
        const std::optional<DateTime> date = parseDateTime(cells[0]);
        if (!date) {
            throw InputError(
                shown, lineNumber,
                "not a date YYYY-MM-DD or YYYY-MM-DDTHH:MM: \"" + std::string(cells[0]) + "\"");
        }
        table.dates.push_back(*date);
        for (std::size_t k = 1; k < cells.size(); ++k) {
            // Stays NaN for a gap. The spellings of nan are tested first because number() refuses
            // values that are not finite.
            double value = std::numeric_limits<double>::quiet_NaN();
            const std::string_view cell = cells[k];
            if (!cell.empty() && cell != "nan" && cell != "NaN" && cell != "NAN" &&
                !number(cell, value)) {
                throw InputError(shown, lineNumber,
                                 "column " + std::to_string(k + 1) +
                                     " is not a shore position: \"" + std::string(cell) + "\"");
            }
            table.values.push_back(value);
        }
    }
    if (!header) {
        throw InputError(shown, 0, "no header line: nothing observed");
    }
    return table;
}

}  // namespace lido::plot
