// What the reads showed: every value lido read and every rest it left on a line, by input, and
// the findings drawn from them (values beyond what a read takes, bytes outside ASCII, a shore
// below its limit).
#include <algorithm>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::quoted;
using words::ranges;

// The limit applies to what LineCollector keeps, so code that looks into a collected line sees no
// more than its first 120 bytes.
constexpr std::size_t kShownLineBytes = 120;  // bytes of a line a message quotes

// Lines of an input by number, cut to a few dozen bytes: the line holds a rest that a message
// quotes. Lines are counted as the reader counts them, by their line feeds; a carriage return
// ends the usable part of a line.
class LineCollector {
  public:
    explicit LineCollector(std::set<std::int64_t> wanted) : wanted_(std::move(wanted)) {}

    void take(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view part = bytes.substr(0, end);
            if (!ended_ && wanted_.count(line_) != 0) {
                // The entry is made even when the line is empty, so a wanted line that exists is
                // present in the result, while one past the end of the input is missing.
                std::string& kept = lines_[line_];
                // Without a carriage return find gives npos, and the minimum turns that into the
                // whole part. Once one is found, the rest of the line is ignored up to the line
                // feed, also in later calls.
                const std::size_t usable = std::min(part.find('\r'), part.size());
                ended_ = usable < part.size();
                // Appends only what still fits: with 100 bytes kept and 50 usable, 20 are added.
                // The inner minimum keeps the unsigned subtraction from wrapping below zero.
                kept.append(part.substr(
                    0, std::min(usable, kShownLineBytes - std::min(kShownLineBytes, kept.size()))));
            } else if (part.find('\r') != std::string_view::npos) {
                ended_ = true;
            }
            // No line feed means that the line may go on in the next call, so neither the number
            // nor the mark is changed.
            if (end == std::string_view::npos) {
                return;
            }
            ++line_;
            ended_ = false;
            bytes.remove_prefix(end + 1);
        }
    }
    // Callable only on a collector that is being given up, since the lines are moved out and not
    // copied.
    std::map<std::int64_t, std::string> lines() && { return std::move(lines_); }

  private:
    std::set<std::int64_t> wanted_;
    std::map<std::int64_t, std::string> lines_;
    std::int64_t line_ = 1;
    bool ended_ = false;
};

// The values read k took: "\"4\", \"1\" and \"0\"", and for a wave row which of them land in
// its depth and its angle.
std::string takenValues(const ReadsOf& input, std::size_t k) {
    const ReadSeen& read = (*input.reads)[k];
    std::vector<std::string> values;
    values.reserve(read.values.size());
    for (const ValueSeen& value : read.values) {
        values.push_back(quoted(value.text));
    }
    std::string taken = words::listed(values);
    // A wave row is recognised by the "row " label that waveReads gives it, so the two must change
    // together. The text shows where shifted values landed: a read that took 0, 1, 5, 0 and 3 has
    // "0" as its depth and "3" as its angle. A read with another number of values gets the plain
    // list.
    if (input.names.name(k).rfind("row ", 0) == 0 && read.values.size() == 5) {
        taken += ", so its active depth is " + quoted(read.values[3].text) +
                 " and its wave angle " + quoted(read.values[4].text);
    }
    return taken;
}

// A decimal comma: a comma right between two runs of digits, which lido reads as two values,
// as "7,0" or "12,5". Found between two values of a read, or between its last value and the
// rest of its line.
struct Comma {
    // Both numbers are indexes from 0, into the input's reads and into that read's values.
    std::size_t read;
    std::size_t value;  // the value before the comma
    bool beforeRest;    // the digits after it are the rest of the line, left unread
    std::int64_t line;
    std::string text;  // "12,5"
};

// The digits at the start of a text.
std::string leadingDigits(std::string_view text) {
    // Stops at the first byte that is not a digit: "5 30" gives "5", and a text that starts with a
    // sign or a point gives an empty string.
    std::size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    return std::string(text.substr(0, end));
}

// Works in two passes. The reads know only where values stood, not what separated them, so the
// first pass picks pairs one byte apart and the second looks at that byte in the input's own
// lines.
std::vector<Comma> decimalCommas(const ReadsOf& input, InputLines& lines) {
    const FileSeen& reads = *input.reads;
    // Candidates by place: the next value or the rest one byte after a whole number.
    std::vector<Comma> candidates;
    std::set<std::int64_t> wanted;
    for (std::size_t k = 0; k < reads.size(); ++k) {
        const ReadSeen& read = reads[k];
        for (std::size_t v = 0; v < read.values.size(); ++v) {
            const ValueSeen& a = read.values[v];
            const bool last = v + 1 == read.values.size();
            // The partner is the next value of the same read or, after the last value, the unread
            // rest. It is null when the read ended without a rest.
            const ValueSeen* b = !last ? &read.values[v + 1] : read.rest ? &*read.rest : nullptr;
            const std::string digits = b == nullptr ? std::string() : leadingDigits(b->text);
            // In "12,5" the first value is at column 1 with 2 bytes, so its partner must start at
            // column 1 + 2 + 1 = 4 of the same line. A following value must be digits throughout,
            // which rules out "7,0.5"; a rest need only begin with digits, because it runs on to
            // whatever else the line holds.
            if (b == nullptr || !plainInteger(a.text) || b->line != a.line ||
                b->column != a.column + static_cast<std::int64_t>(a.text.size()) + 1 ||
                digits.empty() || (!last && digits != b->text)) {
                continue;
            }
            candidates.push_back({k, v, last, a.line, a.text + "," + digits});
            wanted.insert(a.line);
        }
    }
    // Without candidates the input is not read a second time.
    if (candidates.empty()) {
        return {};
    }
    const auto text = lines.linesOf(input.source, wanted);
    std::vector<Comma> commas;
    for (const Comma& comma : candidates) {
        const ValueSeen& a = reads[comma.read].values[comma.value];
        const auto line = text.find(comma.line);
        // Columns count from 1 and the string from 0: a value at column 1 with 2 bytes is followed
        // by the byte at index 2.
        const auto at = static_cast<std::size_t>(a.column - 1) + a.text.size();
        // A place that the collected line does not reach, because the line is missing or was cut,
        // leaves the candidate unconfirmed and it is dropped.
        if (line != text.end() && at < line->second.size() && line->second[at] == ',') {
            commas.push_back(comma);
        }
    }
    return commas;
}

// One finding covers the whole input: the first comma is told in full, and the other lines are
// only listed.
std::optional<Finding> decimalCommaFinding(const ReadsOf& input, const std::vector<Comma>& commas) {
    if (commas.empty()) {
        return std::nullopt;
    }
    const Comma& first = commas.front();
    const ReadSeen& read = (*input.reads)[first.read];
    const ValueSeen& value = read.values[first.value];
    const std::size_t split = first.text.find(',');
    // Puts a point where the comma stood, so "12,5" becomes "12.5" for the message and the remedy.
    const std::string meant = first.text.substr(0, split) + "." + first.text.substr(split + 1);
    std::vector<std::int64_t> others;
    for (const Comma& comma : commas) {
        // Commas come in reading order, so comparing with the last entry is enough to list a line
        // once even when it holds several.
        if (comma.line != first.line && (others.empty() || others.back() != comma.line)) {
            others.push_back(comma.line);
        }
    }
    std::string consequence;
    // beforeRest is set only when the partner was the read's rest, so read.rest holds a value
    // here. Otherwise the digits were taken as a value of their own, and the values after them
    // moved one place on.
    if (first.beforeRest) {
        consequence = ", and leaves " + quoted(read.rest->text) + " unread";
    } else {
        consequence =
            ", and the values after it shift: the read takes " + takenValues(input, first.read);
    }
    // The "lines" entry holds only the further lines; the first one is given by the finding's own
    // line and column.
    return Finding{
        .severity = Severity::Warning,
        .kind = "decimal-comma",
        .year = input.run.year,
        .file = input.run.file,
        .source = input.placeName,
        .line = value.line,
        .column = value.column,
        .message =
            "Line " + std::to_string(value.line) + " writes " + quoted(first.text) +
            " with a decimal comma, which lido reads as a separator between two values: "
            "the read of " +
            input.names.name(first.read) + " takes " + quoted(value.text) + ", not " +
            quoted(meant) + consequence +
            (others.empty() ? std::string()
                            : (others.size() == 1 ? "; line " : "; lines ") + ranges(others) +
                                  (others.size() == 1 ? " has a decimal comma too"
                                                      : " have decimal commas too")) +
            ".",
        .remedy = "Write decimal points, not commas (" + meant + "): a comma separates values.",
        .data = {{"lines", capped(others)}, {"decimalComma", first.text}, {"taken", value.text}},
    };
}

// Needs the commas found before it. Each line with one is left out, so that a rest such as the 5
// of "12,5" is not reported a second time as an extra value.
std::optional<Finding> extraValuesFinding(const ReadsOf& input, const std::vector<Comma>& commas) {
    const FileSeen& reads = *input.reads;
    // Lines whose rest a decimal comma explains are told by its own finding.
    std::set<std::int64_t> explained;
    for (const Comma& comma : commas) {
        explained.insert(comma.line);
    }
    std::vector<std::size_t> withRest;
    for (std::size_t k = 0; k < reads.size(); ++k) {
        if (reads[k].rest && explained.count(reads[k].rest->line) == 0) {
            withRest.push_back(k);
        }
    }
    if (withRest.empty()) {
        return std::nullopt;
    }
    const std::size_t k = withRest.front();
    const ReadSeen& read = reads[k];
    const std::string taken = takenValues(input, k);
    std::vector<std::int64_t> lineNumbers;
    lineNumbers.reserve(withRest.size());
    for (const std::size_t r : withRest) {
        // Holds the first line too, which the data keeps; the message skips it and lists only
        // those after it.
        lineNumbers.push_back(reads[r].rest->line);
    }
    const std::string others =
        withRest.size() > 1
            ? "; lines " +
                  ranges(std::vector<std::int64_t>(lineNumbers.begin() + 1, lineNumbers.end())) +
                  " hold more values too"
            : std::string();
    return Finding{
        .severity = Severity::Warning,
        .kind = "extra-values",
        .year = input.run.year,
        .file = input.run.file,
        .source = input.placeName,
        .line = read.rest->line,
        .column = read.rest->column,
        .message = "Line " + std::to_string(read.rest->line) +
                   " holds more values than the read of " + input.names.name(k) +
                   " takes: " + quoted(read.rest->text) + " is left unread, and the read takes " +
                   (taken.empty() ? std::string("no value") : taken) + others + ".",
        .remedy = "Remove what the read does not take, or move it to where it belongs: " +
                  input.names.layout(k) + ".",
        .data = {{"lines", capped(lineNumbers)}, {"rest", read.rest->text}},
    };
}

// Describes the first value with such bytes and lists the lines of the rest. The values are gone
// through in reading order, so the line numbers need only be compared with the last one to drop
// repeats, and the first number is that of the described value.
std::optional<Finding> nonAsciiFinding(const ReadsOf& input) {
    const FileSeen& reads = *input.reads;
    std::vector<std::pair<std::size_t, std::size_t>> odd;  // read, value
    for (std::size_t k = 0; k < reads.size(); ++k) {
        for (std::size_t v = 0; v < reads[k].values.size(); ++v) {
            if (!printableAscii(reads[k].values[v].text)) {
                odd.emplace_back(k, v);
            }
        }
    }
    if (odd.empty()) {
        return std::nullopt;
    }
    const auto [k, v] = odd.front();
    const ValueSeen& value = reads[k].values[v];
    // These three bytes are the UTF-8 byte-order mark. It counts only at the start of the value,
    // and it changes both the explanation and the remedy, since it comes from how the file was
    // saved.
    const bool mark = value.text.rfind("\xEF\xBB\xBF", 0) == 0;
    std::vector<std::int64_t> lineNumbers;
    for (const auto& [r, w] : odd) {
        const std::int64_t line = reads[r].values[w].line;
        if (lineNumbers.empty() || lineNumbers.back() != line) {
            lineNumbers.push_back(line);
        }
    }
    return Finding{
        .severity = Severity::Warning,
        .kind = "non-ascii",
        .year = input.run.year,
        .file = input.run.file,
        .source = input.placeName,
        .line = value.line,
        .column = value.column,
        .message =
            "The value " + quoted(value.text) + " of " + input.names.name(k) +
            " holds bytes outside printable ASCII" +
            (mark ? std::string(": it begins with a byte-order mark, which lido takes as part of "
                                "the value")
                  : std::string(", which lido takes as they are")) +
            (lineNumbers.size() > 1
                 ? "; so do values on lines " +
                       ranges(std::vector<std::int64_t>(lineNumbers.begin() + 1, lineNumbers.end()))
                 : std::string()) +
            ".",
        .remedy = mark ? "Save the file as plain ASCII, without a byte-order mark."
                       : "Remove the bytes, and save the file as plain ASCII.",
        .data = {{"lines", capped(lineNumbers)}, {"value", value.text}},
    };
}

}  // namespace

// Opens a new entry for each read, even one that then takes no value, so that an entry's index is
// the read's number, on which the ReadNames functions rely. An input whose name was logged before
// gets a null current_, and its reads are then ignored: only the first pass through a file is
// kept.
void ReadLog::readStarting(const records::InputSource& source) {
    if (source.displayName() != currentName_) {
        currentName_ = source.displayName();
        current_ = seen_.count(currentName_) != 0 ? nullptr : &seen_[currentName_];
    }
    if (current_ != nullptr) {
        current_->emplace_back();
    }
}

// Belongs to the read opened last, so readStarting has to come first. The text is copied, because
// the view need not outlive the call.
void ReadLog::valueRead(const records::InputSource&, std::int64_t line, std::int64_t column,
                        std::string_view value) {
    if (current_ != nullptr && !current_->empty()) {
        current_->back().values.push_back({line, column, std::string(value)});
    }
}

// A read keeps one rest; a later one would replace it.
void ReadLog::restDiscarded(const records::InputSource&, std::int64_t line, std::int64_t column,
                            std::string_view rest) {
    if (current_ != nullptr && !current_->empty()) {
        current_->back().rest = ValueSeen{line, column, std::string(rest)};
    }
}

// Forgetting the name makes the next read count as a new opening. Without this, a file opened
// again straight away would have its reads added to those of its first pass.
void ReadLog::endOfSource() {
    currentName_.clear();
    current_ = nullptr;
}

// Null means that no read of this name was logged. The pointer leads into the log itself, so it
// must not be used after the log is gone.
const FileSeen* ReadLog::seen(const std::string& name) const {
    const auto found = seen_.find(name);
    return found == seen_.end() ? nullptr : &found->second;
}

// Finds the line and column of value v in read k, or 0 and 0 when there is nothing to point at.
// Value v is trusted only if the read took exactly "of" values, as positions may have shifted
// otherwise: with v 1 and of 2, a read of two values gives the second, a read of one gives the
// first. The caller keeps v below of.
std::pair<std::int64_t, std::int64_t> placeOf(const FileSeen* file, std::size_t k, std::size_t v,
                                              std::size_t of) {
    if (file == nullptr || k >= file->size() || (*file)[k].values.empty()) {
        return {0, 0};
    }
    const ReadSeen& read = (*file)[k];
    const ValueSeen& value = read.values.size() == of ? read.values[v] : read.values[0];
    return {value.line, value.column};
}

std::map<std::int64_t, std::string> InputLines::linesOf(const std::string& name,
                                                        std::set<std::int64_t> wanted) {
    LineCollector collector(std::move(wanted));
    // CON is the console, which has no file to read again, so its lines come from the stored
    // answers.
    if (name == "CON") {
        collector.take(answers_);
        return std::move(collector).lines();
    }
    // The file was read without harm by the dry run: a regular file, read once more.
    collector.take(io::readWhole(folder_, name).bytes);
    return std::move(collector).lines();
}

// Read 0 is the count, so read k is point k without any shift; shoreBelowLimitFinding uses the
// same numbering.
ReadNames costaReads() {
    return {
        [](std::size_t k) {
            return k == 0 ? std::string("the point count") : "point " + std::to_string(k);
        },
        [](std::size_t k) {
            return k == 0 ? std::string("line 1 holds the point count alone")
                          : std::string("each point's line holds its shore and its limit position");
        }};
}

ReadNames waveReads(std::int32_t firstRow) {
    static const char* const kHeader[] = {"firstRow",     "rowCount",   "dx", "pointTerm",
                                          "pointTermPos", "spareValue", "dt", "endTime"};
    // Reads 0 to 7 are the header and read 8 is the first row: with firstRow 10, read 8 is "row
    // 10" and read 11 is "row 13". The sum is taken in 64 bits so that it cannot overflow, and
    // firstRow is captured by value because the function is called after waveReads has returned.
    return {[firstRow](std::size_t k) {
                return k < 8 ? std::string(kHeader[k])
                             : "row " + std::to_string(static_cast<std::int64_t>(firstRow) +
                                                       static_cast<std::int64_t>(k) - 8);
            },
            [](std::size_t k) {
                return k < 8 ? std::string("each header line holds one value")
                             : std::string(
                                   "each row holds five values: unused, wave height, unused, "
                                   "active depth and wave angle");
            }};
}

ReadNames answerReads() {
    static const char* const kAnswers[] = {"the base name", "the number of years",
                                           "the number of files"};
    // Answers beyond the three known ones are numbered from 1, so read 3 is "answer 4".
    return {[](std::size_t k) {
                return k < 3 ? std::string(kAnswers[k]) : "answer " + std::to_string(k + 1);
            },
            [](std::size_t) { return std::string("each answer stands on a line of its own"); }};
}

// The commas are found once and handed to the first two checks, the second of which leaves out the
// lines they explain. An input that was not read gives no findings.
std::vector<Finding> valueFindings(const ReadsOf& input, InputLines& lines) {
    std::vector<Finding> found;
    if (input.reads == nullptr) {
        return found;
    }
    const std::vector<Comma> commas = decimalCommas(input, lines);
    if (auto finding = decimalCommaFinding(input, commas)) {
        found.push_back(std::move(*finding));
    }
    if (auto finding = extraValuesFinding(input, commas)) {
        found.push_back(std::move(*finding));
    }
    if (auto finding = nonAsciiFinding(input)) {
        found.push_back(std::move(*finding));
    }
    return found;
}

// A shore exactly on its limit is accepted; only one below it counts. Points are numbered from 1,
// and so are the entries of both arrays.
std::optional<Finding> shoreBelowLimitFinding(const model::Coastline& coast,
                                              const FileSeen* reads) {
    std::vector<std::int64_t> below;
    for (std::int32_t j = 1; j <= coast.pointCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        if (coast.shore[k] < coast.limit[k]) {
            below.push_back(j);
        }
    }
    if (below.empty()) {
        return std::nullopt;
    }
    const auto k = static_cast<std::size_t>(below.front());
    const auto [line, column] = placeOf(reads, k);
    return Finding{
        .severity = Severity::Warning,
        .kind = "shore-below-limit",
        .source = "costa.inp",
        .line = line,
        .column = column,
        .point = static_cast<std::int32_t>(below.front()),
        .message = std::to_string(below.size()) + " " + pointsWord(below.size()) + " (" +
                   ranges(below) + (below.size() == 1 ? ") starts" : ") start") +
                   " with the shore below the limit line: point " + std::to_string(below.front()) +
                   " has shore " + words::number(static_cast<double>(coast.shore[k])) +
                   " and limit " + words::number(static_cast<double>(coast.limit[k])) +
                   "; a point of the moving stretch is put on its limit at its first step, which "
                   "needs sand brought to it, and a point that never moves stays below its limit.",
        .remedy =
            "Give every point a shore position at or above its limit position (shore first, "
            "limit second on each line).",
        .data = {{"points", capped(below)}},
    };
}

}  // namespace lido::check
