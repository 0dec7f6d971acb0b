/*
 * Builds SVG markup by appending text to a string, which the caller reads once the drawing is
 * done. The Writer's methods add to that one string and mostly return the Writer, so calls can be
 * chained in document order. Text and attribute values pass through the escaping function, while
 * tag names, attribute names and raw markup go in as given. Opened and closed tags are not matched
 * up, so callers must pair them.
 */
#include "plot/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/text.h"

namespace lido::plot::svg {

// Repairs the UTF-8 first, since the byte checks below rely on complete sequences. Apostrophes
// stay as they are, so attribute values must stand in double quotes, as Writer::attributes writes
// them.
std::string escaped(std::string_view text) {
    const std::string valid = lido::text::validUtf8(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\xEF':
                // U+FFFE and U+FFFF (EF BF BE and EF BF BF) are not characters XML allows.
                if (valid.compare(i + 1, 2, "\xBF\xBE") == 0 ||
                    valid.compare(i + 1, 2, "\xBF\xBF") == 0) {
                    out += "\xEF\xBF\xBD";
                    // Together with the loop's own increment this passes all three bytes of the
                    // replaced character.
                    i += 2;
                    break;
                }
                out += c;
                break;
            default:
                // Tabs and line breaks become '?' too. Without the unsigned cast, bytes of
                // multi-byte characters would be negative where char is signed and would be
                // replaced as well.
                out += (static_cast<unsigned char>(c) < 32) ? '?' : c;
        }
    }
    return out;
}

void appendCoordinate(std::string& out, double value) {
    // Tenths as a whole number: within +-1e16 a double holds every one of them.
    constexpr double kLargest = 1e15;
    // NaN has to be caught before the clamp, which would pass it on to llround, whose result for
    // it is unspecified.
    const double clipped = std::isnan(value) ? 0 : std::clamp(value, -kLargest, kLargest);
    auto tenths = static_cast<long long>(std::llround(clipped * 10.0));
    // The sign is written separately because -0.5 is -5 tenths, and -5 / 10 is 0, which would lose
    // it.
    if (tenths < 0) {
        out += '-';
        tenths = -tenths;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, tenths / 10);
    out.append(buffer, result.ptr);
    if (tenths % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    }
}

std::string number(double value) {
    std::string text;
    appendCoordinate(text, value);
    return text;
}

Writer& Writer::open(std::string_view tag, const Attributes& list) {
    out_ += '<';
    out_ += tag;
    attributes(list);
    out_ += '>';
    return *this;
}

Writer& Writer::close(std::string_view tag) {
    out_ += "</";
    out_ += tag;
    out_ += '>';
    return *this;
}

Writer& Writer::leaf(std::string_view tag, const Attributes& list) {
    out_ += '<';
    out_ += tag;
    attributes(list);
    out_ += "/>";
    return *this;
}

Writer& Writer::text(std::string_view content) {
    out_ += escaped(content);
    return *this;
}

Writer& Writer::line() {
    out_ += '\n';
    return *this;
}

Writer& Writer::raw(std::string_view markup) {
    out_ += markup;
    return *this;
}

Writer& Writer::enclose(std::string_view tag, const Attributes& list, std::string_view content) {
    return open(tag, list).text(content).close(tag);
}

void Writer::element(std::string_view tag, const Attributes& list, std::string_view content) {
    enclose(tag, list, content).line();
}

void Writer::titled(std::string_view tag, const Attributes& list, std::string_view title,
                    std::string_view content) {
    open(tag, list).text(content).open("title").text(title).close("title").close(tag).line();
}

void Writer::attributes(const Attributes& list) {
    for (const Attribute& attribute : list) {
        out_ += ' ';
        out_ += attribute.name;
        out_ += "=\"";
        out_ += escaped(attribute.value);
        out_ += '"';
    }
}

// Joins the lists without merging them. A name present in both would be written twice, which XML
// does not allow.
Attributes operator+(Attributes base, const Attributes& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

}  // namespace lido::plot::svg
