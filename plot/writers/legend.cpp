/*
 * Draws legend entries downwards along one cursor, y_, the vertical centre of the next entry's
 * key. An entry with a key draws it at the cursor and then calls label(), which writes the text
 * and moves the cursor on by 20 pixels; a note moves it by 14 per wrapped line. The constructor
 * opens the SVG group and the destructor does not close it, so finish() has to be called once,
 * after the last entry.
 */
#include "legend.h"

#include <algorithm>

namespace lido::plot::svg {

namespace {

constexpr const char* kWarningSign = "\u26a0";

// Characters, not bytes, so that a UTF-8 sign does not wrap early.
std::size_t characters(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx; leaving them out counts a two-byte "°" as
    // one character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

// Fills lines greedily: "aa bb cc" at width 5 gives "aa bb" (2 + 1 + 2 fits) and "cc". A word
// longer than the width is not cut but gets a line to itself, and an empty text gives no lines.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        // After the last blank find returns npos; min turns that into the text's end, so the last
        // word is taken and the loop stops.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && characters(line) + 1 + characters(word) > width) {
            lines.push_back(line);
            line.clear();
        }
        // Of two blanks in a row the second yields an empty word, which vanishes at the start of a
        // line and adds a blank within one.
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

void appendMarker(Writer& svg, const std::string& cssClass, double x, double y,
                  const std::string& colour, MarkerShape shape, const std::string& title) {
    if (shape == MarkerShape::Diamond) {
        // The path starts at the top corner, 5 pixels above the point, and runs by relative steps
        // to the right, bottom and left corners, so the diamond is centred on (x, y).
        svg.titled("path",
                   {{"class", cssClass},
                    {"fill", colour},
                    {"stroke", "none"},
                    {"d", "M" + number(x) + "," + number(y - 5) + " l5,5 -5,5 -5,-5 z"}},
                   title);
    } else {
        svg.titled("circle",
                   {{"class", cssClass},
                    {"cx", number(x)},
                    {"cy", number(y)},
                    {"r", "2.8"},
                    {"fill", colour},
                    {"stroke", "none"}},
                   title);
    }
}

Legend::Legend(Writer& svg, double top) : svg_(svg), y_(top + 8) {
    svg_.open("g", {{"class", "legend"},
                    {"fill", "#222"},
                    {"stroke-linecap", "round"},
                    {"font-size", "11"}})
        .line();
}

void Legend::line(const std::string& colour, const Attributes& style, const std::string& text,
                  const std::string& cssClass) {
    Attributes attributes;
    if (!cssClass.empty()) {
        attributes.push_back({"class", cssClass});
    }
    attributes.push_back({"fill", "none"});
    attributes.push_back({"stroke", colour});
    // The style must not name class, fill, stroke or d again: the lists are simply joined, and XML
    // forbids a repeated attribute.
    svg_.leaf("path", attributes + style +
                          Attributes{{"d", "M" + number(kLegendLeft) + "," + number(y_) + " h28"}})
        .line();
    label(text);
}

void Legend::swatch(const Attributes& attributes, const std::string& text) {
    svg_.leaf("rect", Attributes{{"x", number(kLegendLeft)},
                                 {"y", number(y_ - 7)},
                                 {"width", "28"},
                                 {"height", "14"}} +
                          attributes)
        .line();
    label(text);
}

void Legend::dot(const std::string& colour, const std::string& text) {
    svg_.leaf(
            "circle",
            {{"cx", number(kLegendLeft + 14)}, {"cy", number(y_)}, {"r", "3.5"}, {"fill", colour}})
        .line();
    label(text);
}

void Legend::marker(const std::string& colour, MarkerShape shape, const std::string& text) {
    appendMarker(svg_, "key", kLegendLeft + 14, y_, colour, shape, text);
    label(text);
}

void Legend::flag(const std::string& cssClass, const std::string& colour) {
    // Must directly follow an entry that ended in label(): taking back its 20 pixels finds that
    // entry's centre, and the 4 match its text baseline.
    appendText(svg_, kLegendLeft - 16, y_ - 20 + 4, kWarningSign,
               {{"class", cssClass}, {"fill", colour}});
}

void Legend::note(const std::string& text, const std::string& cssClass) {
    for (const std::string& part : wrapped(text, kNoteCharacters)) {
        appendText(svg_, kLegendLeft, y_, part,
                   cssClass.empty() ? Attributes{} : Attributes{{"class", cssClass}});
        y_ += 14;
    }
}

void Legend::finish() {
    svg_.close("g").line();
}

void Legend::label(const std::string& text) {
    // The key is 28 pixels wide, so 36 leaves a gap of 8; the baseline lies 4 below the centre to
    // put the text level with the key.
    appendText(svg_, kLegendLeft + 36, y_ + 4, text);
    y_ += 20;
}

}  // namespace lido::plot::svg
