/*
 * Finds the drawing scripts of a base name and reads their text into vertices held in hundredths.
 * The finder learns where the numbers stand by composing sample names with the driver, then sorts
 * matching names into placed scripts and ones without a usable number. For the content there are
 * two readers: a tolerant one that recognises a script cut short, and a strict one that throws at
 * the first line out of form. Both take coordinates through the same parser, so they agree on what
 * a complete vertex line is.
 */
#include "plot/scripts.h"

#include <algorithm>

#include "driver/driver.h"

namespace lido::plot {

namespace {

// Empty text gives false, so a missing field is not taken for a field of asterisks.
bool allOf(std::string_view text, char wanted) {
    return !text.empty() && text.find_first_not_of(wanted) == std::string_view::npos;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Three decimal digits.
bool threeDigits(std::string_view text, int& value) {
    if (text.size() != 3 || !allDigits(text)) {
        return false;
    }
    // The caller's value is written only after the check: "042" gives 0 * 100 + 4 * 10 + 2 = 42.
    value = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    return true;
}

// A line shown in a message: at most 40 characters, control bytes as "?".
std::string quoted(std::string_view line) {
    std::string text = "\"";
    for (std::size_t i = 0; i < line.size() && i < 40; ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        text += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
    }
    if (line.size() > 40) {
        text += "...";
    }
    return text + "\"";
}

// Splits bytes into lines at LF, dropping a CR before it.
class Lines {
  public:
    explicit Lines(std::string_view bytes) : rest_(bytes) {}

    // False at the end of the bytes; a last line without a line end still counts.
    bool next(std::string_view& line) {
        if (rest_.empty()) {
            return false;
        }
        std::size_t end = rest_.find('\n');
        // Without an LF the end is npos, and substr then takes all that is left as the last line.
        line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Counted once the line is taken, so the number is that of the line just returned, and 0
        // before the first call.
        ++number_;
        return true;
    }
    long number() const { return number_; }

  private:
    std::string_view rest_;
    long number_ = 0;
};

// The split is at the first comma; a second one would end up in the distance field and make it
// fail there.
bool isVertex(std::string_view line) {
    std::size_t comma = line.find(',');
    Hundredths shore = 0;
    Hundredths distance = 0;
    return comma != std::string_view::npos && parseCoordinate(line.substr(0, comma), shore) &&
           parseCoordinate(line.substr(comma + 1), distance);
}

}  // namespace

std::optional<UnfinishedScript> unfinishedScript(std::string_view bytes,
                                                 std::size_t expectedPoints) {
    // A last line that is empty and complete closes a polyline, or is out of place: either way
    // not the trace of an unfinished run, which the loop below would find at that line. This
    // spares reading every vertex of finished scripts twice.
    if (bytes.ends_with("\n\n") || bytes.ends_with("\n\r\n") || bytes == "\n" || bytes == "\r\n") {
        return std::nullopt;
    }
    UnfinishedScript trace;
    std::size_t number = 0;
    // Tells a file that ends within its headers from one that ends after them, since the vertex
    // count is 0 in both when the first vertex line is cut.
    bool vertexBegun = false;
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        bool complete = end != std::string_view::npos;
        std::string_view line = bytes.substr(0, end);
        bytes = complete ? bytes.substr(end + 1) : std::string_view{};
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // a line end, or a cut between its CR and its LF
        }
        ++number;
        if (number <= 2) {
            std::string_view header = number == 1 ? "osmode 0" : "_pline";
            // A complete header must match in full, while a cut one need only be its beginning:
            // "osmode 0" followed by "_pl" still counts as a header-only trace.
            if (complete ? line != header : !header.starts_with(line)) {
                return std::nullopt;
            }
            continue;
        }
        if (complete && line.empty()) {
            return std::nullopt;  // the polyline is closed: finished, or malformed
        }
        vertexBegun = true;
        if (!complete) {
            // A cut line may stop in the middle of a number, so it is checked only for characters
            // a vertex line can hold, and it is not counted as a vertex.
            if (line.find_first_not_of("0123456789.,*- ") != std::string_view::npos) {
                return std::nullopt;
            }
        } else if (trace.vertices == expectedPoints || !isVertex(line)) {
            // One complete vertex more than the coastline has points means the script belongs to
            // another coast, not to an interrupted run of this one.
            return std::nullopt;
        } else {
            ++trace.vertices;
        }
    }
    // After both headers, "10.00,5.00" on a complete line and then a cut "12.0" give Cut with 1
    // vertex.
    trace.kind = number == 0   ? UnfinishedScript::Kind::Empty
                 : vertexBegun ? UnfinishedScript::Kind::Cut
                               : UnfinishedScript::Kind::HeaderOnly;
    return trace;
}

// Works from the right: leading blanks are dropped, the last three characters are taken as the
// fraction, and whatever precedes them is the integer part. A trailing blank therefore makes the
// text fail. The value is written only when the result is true.
bool parseCoordinate(std::string_view text, Hundredths& value) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(start);
    // The fraction field is three characters: "." and two digits, or "***".
    if (text.size() < 4) {
        return false;
    }
    std::string_view whole = text.substr(0, text.size() - 3);
    std::string_view fraction = text.substr(text.size() - 3);
    bool fractionKnown = fraction[0] == '.' && allDigits(fraction.substr(1));
    if (!fractionKnown && fraction != "***") {
        return false;
    }
    // Asterisks in the integer part hide the value whatever the fraction shows, so "*.00" and
    // "****" both end here.
    if (allOf(whole, '*')) {
        value = kUnknown;
        return true;
    }
    // A position of 2^31 or more: lido's 32-bit integer part wraps, to a negative number as
    // often as not, and the fraction left beside it cannot be shown.
    if (!fractionKnown && whole.size() >= 2 && whole[0] == '-' && allDigits(whole.substr(1)) &&
        whole.size() <= 11) {
        value = kUnknown;
        return true;
    }
    // Sixteen digits are the limit that keeps the arithmetic below in range: times 100 they stay
    // under 10^18, and a 64-bit integer holds about 9.2 * 10^18.
    if (!allDigits(whole) || whole.size() > 16) {
        return false;
    }
    if (!fractionKnown) {
        value = kUnknown;
        return true;
    }
    Hundredths number = 0;
    for (char c : whole) {
        number = number * 10 + (c - '0');
    }
    // For "123.45" the integer part is 123, so the value is 12300 + 45 = 12345. Integer arithmetic
    // keeps the digits exact.
    value = number * 100 + static_cast<Hundredths>((fraction[1] - '0') * 10 + (fraction[2] - '0'));
    return true;
}

ScriptVertices parseScript(std::string_view bytes, const std::string& displayName,
                           std::size_t expectedPoints) {
    Lines lines(bytes);
    std::string_view line;
    auto fail = [&](const std::string& what) {
        throw InputError(displayName, std::max(lines.number(), 1L), what);
    };
    if (!lines.next(line)) {
        fail("the file is empty, not a drawing script");
    }
    if (line != "osmode 0") {
        fail("expected \"osmode 0\", found " + quoted(line));
    }
    if (!lines.next(line)) {
        // The missing line is the second, but the counter still stands at 1, so the number is
        // given outright.
        throw InputError(displayName, 2, "the script ends after its first line");
    }
    if (line != "_pline") {
        fail("expected \"_pline\", found " + quoted(line));
    }
    ScriptVertices vertices;
    vertices.shore.reserve(expectedPoints);
    vertices.distance.reserve(expectedPoints);
    for (;;) {
        if (!lines.next(line)) {
            // A run that failed leaves only the header lines behind.
            throw InputError(displayName, lines.number() + 1,
                             "the script ends before the empty line that closes its polyline "
                             "(did the run stop with an error?)");
        }
        if (line.empty()) {
            break;
        }
        // Checked before the line is parsed, so a surplus line is reported as one vertex too many
        // even if it is malformed as well.
        if (vertices.shore.size() == expectedPoints) {
            fail("vertex " + std::to_string(expectedPoints + 1) + " found, but costa.inp has " +
                 std::to_string(expectedPoints) + " points");
        }
        std::size_t comma = line.find(',');
        Hundredths shore = 0;
        Hundredths distance = 0;
        if (comma == std::string_view::npos || !parseCoordinate(line.substr(0, comma), shore) ||
            !parseCoordinate(line.substr(comma + 1), distance)) {
            fail("expected a vertex \"shore,distance\" such as \"123.45,250.00\", found " +
                 quoted(line));
        }
        vertices.shore.push_back(shore);
        vertices.distance.push_back(distance);
    }
    if (vertices.shore.size() != expectedPoints) {
        fail("the polyline ends after " + std::to_string(vertices.shore.size()) +
             " points, but costa.inp has " + std::to_string(expectedPoints));
    }
    // Further empty lines after the closing one are accepted; any other text is an error.
    while (lines.next(line)) {
        if (!line.empty()) {
            fail("text after the empty line that closes the polyline: " + quoted(line));
        }
    }
    return vertices;
}

ScriptListing findScripts(const std::vector<std::string>& names, std::string_view base) {
    ScriptListing listing;
    // The names of runs 000/000, 999/000 and 000/999 show where the year's and the file's digits
    // stand once lido has composed, cut and trimmed the name.
    const std::string zero = driver::scriptName(base, 0, 0);
    const std::string yearMoved = driver::scriptName(base, 999, 0);
    const std::string fileMoved = driver::scriptName(base, 0, 999);
    // The names are compared character by character below, which needs equal lengths. An empty
    // composed name leaves nothing to search for.
    if (zero.empty() || yearMoved.size() != zero.size() || fileMoved.size() != zero.size()) {
        return listing;
    }
    std::vector<std::size_t> yearAt, fileAt;
    for (std::size_t k = 0; k < zero.size(); ++k) {
        // With base "abc" the sample is "abc_000_000.scr": the year's digits stand at indices 4 to
        // 6 and the file's at 8 to 10. A cut name may leave either list short or empty.
        if (yearMoved[k] != zero[k]) {
            yearAt.push_back(k);
        } else if (fileMoved[k] != zero[k]) {
            fileAt.push_back(k);
        }
    }
    auto numberText = [](const std::string& name, const std::vector<std::size_t>& at) {
        std::string text;
        for (std::size_t k : at) {
            text += name[k];
        }
        return text;
    };
    for (const std::string& name : names) {
        // Equal length also keeps every index used below within the name.
        if (name.size() != zero.size()) {
            continue;
        }
        bool fixedPartsMatch = true;
        for (std::size_t k = 0; k < name.size() && fixedPartsMatch; ++k) {
            const bool number = std::find(yearAt.begin(), yearAt.end(), k) != yearAt.end() ||
                                std::find(fileAt.begin(), fileAt.end(), k) != fileAt.end();
            fixedPartsMatch = number || name[k] == zero[k];
        }
        const std::string yearText = numberText(name, yearAt);
        const std::string fileText = numberText(name, fileAt);
        ScriptFile script;
        const bool yearKnown = threeDigits(yearText, script.year);
        const bool fileKnown = threeDigits(fileText, script.file);
        // Accepts what a number field can look like when it gives no number: all asterisks, fewer
        // digits than three, or nothing at all. A mixture such as "1*2" is refused, and the name
        // is passed over.
        auto placeless = [](const std::string& text, bool known) {
            return known || allOf(text, '*') || allDigits(text) || text.empty();
        };
        if (!fixedPartsMatch) {
            continue;
        }
        // Composing the name again from the parsed numbers confirms that it is exactly the one the
        // driver gives that run.
        if (yearKnown && fileKnown && name == driver::scriptName(base, script.year, script.file)) {
            script.name = name;
            listing.scripts.push_back(std::move(script));
        } else if (placeless(yearText, yearKnown) && placeless(fileText, fileKnown)) {
            // "***" for a number above 999, or a number cut off the name.
            listing.unnumbered.push_back(name);
        }
    }
    // The folder's order of names is not relied on; later steps work in year and file order.
    std::sort(listing.scripts.begin(), listing.scripts.end(),
              [](const ScriptFile& a, const ScriptFile& b) {
                  return a.year != b.year ? a.year < b.year : a.file < b.file;
              });
    std::sort(listing.unnumbered.begin(), listing.unnumbered.end());
    return listing;
}

ScriptListing findScripts(io::Folder& folder, std::string_view base) {
    return findScripts(folder.list(), base);
}

}  // namespace lido::plot
