// The structures file and the sources file: CSV with a header line.
#include "input/scheme_files.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace lido::input {

namespace {

// The result is a view into the same bytes. Only spaces and tabs go; a carriage return stays,
// which is why nextLine removes it first.
std::string_view trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// A text shown in a message: printable ASCII as it is, other bytes as \xNN, cut when long.
std::string shown(std::string_view text) {
    std::string out = "\"";
    for (std::size_t k = 0; k < text.size() && k < 40; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        // Quotes and backslashes are escaped too, so the closing quote of the message is
        // unmistakable: the byte 0xe9 becomes \xe9 and a quote becomes \x22. The cut counts bytes
        // of the input, not characters of the output.
        if (byte >= 32 && byte < 127 && byte != '"' && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out + (text.size() > 40 ? "...\"" : "\"");
}

// The table's lines after the header, split into fields by the header's columns.
class Table {
  public:
    // Reads up to the header and stops there, so the first nextRow gives the first row. The table
    // keeps views into bytes, which must outlive it; the two column lists are used only in here.
    Table(std::string_view bytes, std::string name, std::string option,
          const std::vector<std::string_view>& columns,
          const std::vector<std::string_view>& required)
        : bytes_(bytes), name_(std::move(name)), option_(std::move(option)) {
        std::optional<std::size_t> header;
        while (nextLine()) {
            const std::vector<std::string_view> fields = split();
            header = fields.size();
            for (std::size_t k = 0; k < fields.size(); ++k) {
                const std::string_view field = fields[k];
                bool known = false;
                for (std::string_view column : columns) {
                    known = known || column == field;
                }
                // An empty name is unknown as well, so a header that ends in a comma is refused.
                if (!known) {
                    fail("unknown column " + shown(field) + " in the header (the columns are " +
                         list(columns) + ")");
                }
                if (!index_.emplace(std::string(field), k).second) {
                    fail("the column " + shown(field) + " appears twice in the header");
                }
            }
            break;
        }
        if (!header) {
            fail("no header line: the first line names the columns (" + list(columns) + ")");
        }
        for (std::string_view column : required) {
            if (index_.count(std::string(column)) == 0) {
                fail("the header has no column " + shown(column));
            }
        }
        width_ = *header;
    }

    // Moves to the next row; false at the end.
    bool nextRow() {
        if (!nextLine()) {
            return false;
        }
        fields_ = split();
        // A blank field still counts: under the header "face,length" the row "5," has two fields,
        // the second not given, while "5" has one and is refused. This check keeps the positions
        // in index_ inside fields_.
        if (fields_.size() != width_) {
            fail("the line has " + std::to_string(fields_.size()) + " fields, the header " +
                 std::to_string(width_));
        }
        if (++rows_ > kMaxTableRows) {
            fail("more than " + std::to_string(kMaxTableRows) + " rows");
        }
        return true;
    }

    // The row's field in a column; empty when the header lacks the column.
    std::string_view field(std::string_view column) const {
        // Needs a row: until nextRow has returned true, fields_ is empty and a known column would
        // index past its end. An absent column and a blank field look the same to the caller.
        const auto found = index_.find(std::string(column));
        return found == index_.end() ? std::string_view{} : fields_[found->second];
    }

    // Gives nullopt for a blank field or an absent column, so that the caller can tell a value not
    // given from 0 and choose its default.
    std::optional<double> real(std::string_view column) const {
        const std::string_view text = field(column);
        if (text.empty()) {
            return std::nullopt;
        }
        // Only digits, signs, a point and an exponent: no "inf" or "nan", no hexadecimal.
        bool plain = text.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so its end must be the end of the
        // text: "1.5e" stops before the e and is refused, as is "1e999", which is out of range.
        if (!plain || error != std::errc() || end != text.data() + text.size() ||
            !std::isfinite(value)) {
            fail(std::string(column) + " " + shown(text) + " is not a number");
        }
        return value;
    }

    std::optional<std::int32_t> integer(std::string_view column) const {
        const std::string_view text = field(column);
        if (text.empty()) {
            return std::nullopt;
        }
        std::int32_t value = 0;
        // from_chars takes no leading plus, so it is stepped over; an empty text has already
        // returned, which front() needs.
        const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            fail(std::string(column) + " " + shown(text) + " is not a whole number" +
                 (error == std::errc::result_out_of_range ? " of 32 bits" : ""));
        }
        return value;
    }

    std::int32_t requiredInteger(std::string_view column) const {
        const auto value = integer(column);
        // The header check proves only that the column is there; the field in this row may still
        // be blank.
        if (!value) {
            fail("no " + std::string(column) + " given");
        }
        return *value;
    }

    // line_ counts blank and comment lines too, so the number is the one an editor shows.
    std::string where() const { return name_ + ":" + std::to_string(line_); }

    [[noreturn]] void fail(const std::string& message) const {
        throw model::OptionError(option_, where() + ": " + message);
    }

  private:
    static std::string list(const std::vector<std::string_view>& columns) {
        std::string text;
        for (std::string_view column : columns) {
            text += (text.empty() ? "" : ", ") + std::string(column);
        }
        return text;
    }

    // The next line that is neither blank nor a comment, without its line end.
    bool nextLine() {
        while (position_ < bytes_.size() || (position_ == bytes_.size() && !finished_)) {
            const std::size_t end = bytes_.find('\n', position_);
            std::string_view line =
                bytes_.substr(position_, end == std::string_view::npos ? std::string_view::npos
                                                                       : end - position_);
            position_ = end == std::string_view::npos ? bytes_.size() : end + 1;
            finished_ = end == std::string_view::npos;
            ++line_;
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            const std::string_view content = trimmed(line);
            if (content.empty() || content.front() == '#') {
                continue;
            }
            lineText_ = line;
            return true;
        }
        return false;
    }

    std::vector<std::string_view> split() const {
        std::vector<std::string_view> fields;
        std::size_t begin = 0;
        while (true) {
            const std::size_t comma = lineText_.find(',', begin);
            // Without a further comma, comma - begin is still at least the rest of the line, and
            // substr cuts it to what is there. There is no quoting: every comma separates.
            fields.push_back(trimmed(lineText_.substr(begin, comma - begin)));
            if (comma == std::string_view::npos) {
                break;
            }
            begin = comma + 1;
        }
        return fields;
    }

    std::string_view bytes_;
    std::string name_;
    std::string option_;
    std::map<std::string, std::size_t> index_;
    std::size_t width_ = 0;
    std::size_t position_ = 0;
    bool finished_ = false;
    std::int64_t line_ = 0;
    std::size_t rows_ = 0;
    std::string_view lineText_;
    std::vector<std::string_view> fields_;
};

}  // namespace

std::vector<model::Structure> readStructures(std::string_view bytes, const std::string& name) {
    Table table(bytes, name, "structures", {"kind", "face", "bypass", "length", "permeability"},
                {"face"});
    std::vector<model::Structure> structures;
    while (table.nextRow()) {
        model::Structure s;
        // A blank kind, or no such column, counts as groyne: both leave the kind that Structure
        // starts with.
        const std::string_view kind = table.field("kind");
        if (kind == "jetty") {
            s.kind = model::StructureKind::Jetty;
        } else if (!kind.empty() && kind != "groyne") {
            table.fail("kind " + shown(kind) + " is neither groyne nor jetty");
        }
        s.face = table.requiredInteger("face");
        // Bypass and length stay optional because the model treats absence as a case of its own:
        // with neither, the bypass is 0; with the length alone, it follows from the depth at the
        // tip.
        s.bypass = table.real("bypass");
        s.length = table.real("length");
        s.permeability = table.real("permeability").value_or(0.0);
        s.where = table.where();
        structures.push_back(std::move(s));
    }
    // The values, each named with its place: "groyne 2 (groynes.csv:4): ...".
    model::FaceCentredOptions all;
    // A copy, since the list itself is returned. The number of points is not known here;
    // FaceCentredModel checks again with it.
    all.structures = structures;
    model::checkOptions(all);
    return structures;
}

std::vector<model::Source> readSources(std::string_view bytes, const std::string& name) {
    Table table(bytes, name, "sources", {"name", "first", "last", "rate", "start", "end"},
                {"first", "rate"});
    std::vector<model::Source> sources;
    while (table.nextRow()) {
        model::Source s;
        s.name = std::string(table.field("name"));
        s.first = table.requiredInteger("first");
        // Without last the source has one point. The rate is the whole reach's: addSources divides
        // it by last - first + 1, so 500 over points 10 to 14 gives 100 each.
        s.last = table.integer("last").value_or(s.first);
        const auto rate = table.real("rate");
        if (!rate) {
            table.fail("no rate given");
        }
        s.rate = *rate;
        s.start = table.real("start").value_or(0.0);
        s.end = table.real("end").value_or(s.end);
        s.where = table.where();
        sources.push_back(std::move(s));
    }
    model::FaceCentredOptions all;
    all.sources = sources;
    model::checkOptions(all);
    return sources;
}

}  // namespace lido::input
