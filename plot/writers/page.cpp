// The interactive page: the SVG picture inline, the controls as plain HTML, the runs' points as a
// compact JSON block, and the script and style of page.js and page.css (embedded at build time).
// The page is well-formed XML as well as HTML, so that an XML parser reads it as a browser does.
#include "plot/page.h"

#include <string_view>

#include "page_assets.h"
#include "page_data.h"
#include "plot/numbers.h"
#include "plot/svg.h"
#include "runtime/text.h"

namespace lido::plot {

using svg::Attributes;
using svg::Writer;

namespace {

// The base64 form of the SHA-256 digest that CMake wrote in hexadecimal, as a
// Content-Security-Policy names a script.
std::string digestBase64(std::string_view hex) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned> bytes;
    // Takes the digits in pairs, high nibble first. They must be valid hexadecimal, since nothing
    // checks them; setting bit 0x20 makes upper case lower, so "F" and "f" both give 15.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        auto nibble = [](char c) {
            return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        };
        bytes.push_back(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    }
    std::string out;
    // Three bytes make 24 bits, written as four digits of 6 bits, with "=" for digits that have no
    // byte behind them. The single byte 4d (77) gives 19 and 16, so "TQ==". The 32 bytes of a
    // SHA-256 digest give 44 characters, the last one "=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned chunk = bytes[i] << 16;
        if (i + 1 < bytes.size()) {
            chunk |= bytes[i + 1] << 8;
        }
        if (i + 2 < bytes.size()) {
            chunk |= bytes[i + 2];
        }
        out += kDigits[(chunk >> 18) & 63];
        out += kDigits[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[chunk & 63] : '=';
    }
    return out;
}

// An SVG document as an element of the page: without its XML declaration, and with its ids
// (and the references to them) given a prefix when it is not the main picture, since ids are
// shared by the whole page.
std::string inlineSvg(const std::string& svg, const std::string& prefix) {
    std::string body = svg;
    if (body.starts_with("<?xml")) {
        // An XML declaration may stand only at the very start of a document, so it cannot be
        // carried into the middle of the page.
        body.erase(0, body.find("?>") + 2);
        body.erase(0, body.find_first_not_of("\r\n"));
    }
    // An empty prefix keeps the ids as they are, so at most one document in a page can be inserted
    // this way without risking a clash.
    if (prefix.empty()) {
        return body;
    }
    // Definitions and references must change together, or gradients, clip paths and links would
    // point at nothing: with "figure-1-", id="a" becomes id="figure-1-a" and url(#a) becomes
    // url(#figure-1-a). The "#" in the href pattern leaves links to outside targets alone.
    for (std::string_view pattern : {"id=\"", "url(#", "href=\"#"}) {
        std::string replacement = std::string(pattern) + prefix;
        // The search resumes behind the replacement, because that begins with the pattern itself
        // and would otherwise be found again without end.
        for (std::size_t at = body.find(pattern); at != std::string::npos;
             at = body.find(pattern, at + replacement.size())) {
            body.replace(at, pattern.size(), replacement);
        }
    }
    return body;
}

// Leaves the html element open; makePage closes it after the body.
void appendHead(Writer& page, const std::string& title) {
    page.raw("<!DOCTYPE html>\n");
    page.open("html", {{"lang", "en"}}).line().open("head").line();
    // Comes first in the head because browsers look for the encoding only within the first 1024
    // bytes.
    page.leaf("meta", {{"charset", "utf-8"}}).line();
    // No request of any kind leaves the page; only its own script runs.
    page.leaf("meta", {{"http-equiv", "Content-Security-Policy"},
                       {"content", "default-src 'none'; script-src 'sha256-" +
                                       digestBase64(assets::kScriptSha256) +
                                       "'; style-src 'unsafe-inline'; base-uri 'none'; "
                                       "form-action 'none'"}})
        .line();
    page.leaf("meta", {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}})
        .line();
    page.leaf("meta", {{"name", "generator"}, {"content", "lido-plot"}}).line();
    page.element("title", {}, title);
    // Written raw because HTML does not decode entities inside a style element. The line end after
    // the opening tag does no harm, as the policy admits styles without a digest.
    page.open("style").line().raw(assets::kStyle).close("style").line();
    page.close("head").line();
}

// The heading: the title, the runs and, when georeferenced, where they lie on the map.
void appendHeader(Writer& page, const Evolution& evolution, const PageOptions& options,
                  const std::string& title, std::size_t shown) {
    // There must be at least one run: front() and back() are read below without a test.
    const std::size_t runs = evolution.runs.size();
    std::string about = text::plural(static_cast<long long>(runs), "run", "runs") + " of " +
                        std::to_string(evolution.distance.size()) + " points, " +
                        runDescription(evolution.runs.front()) + " to " +
                        runDescription(evolution.runs.back());
    // With 40 runs and room for 25, the sentence says that the page holds 25 of them; when every
    // run is drawn it is left out.
    if (shown < runs) {
        about += "; the page holds " + std::to_string(shown) +
                 " of them, evenly spaced, the first and the last among them";
    }
    about += ".";
    // The EPSG code is part of this sentence, so a code given without a georeference does not
    // appear in the heading.
    if (options.georeference) {
        const Georeference& g = *options.georeference;
        about += " Map coordinates: origin X " + formatRoundTrip(g.origin.x) + ", Y " +
                 formatRoundTrip(g.origin.y) + ", azimuth " + formatRoundTrip(g.azimuth) +
                 "\u00b0, shore position growing to the " +
                 (g.side == ShoreSide::Right ? "right" : "left") +
                 (options.epsg ? ", EPSG:" + std::to_string(*options.epsg) : std::string()) + ".";
    }
    page.open("header").line();
    page.element("h1", {}, title);
    if (!evolution.description.empty()) {
        page.element("p", {{"class", "description"}}, evolution.description);
    }
    page.element("p", {}, about);
    page.close("header").line();
}

void appendTimeControls(Writer& page, std::size_t shown) {
    page.open("section", {{"class", "time"}}).line();
    // The output element is empty but gets a separate closing tag: HTML ignores the slash of a
    // self-closed output and would take what follows as its content.
    page.open("label", {{"for", "run-slider"}})
        .text("Run ")
        .open("output", {{"id", "run-label"}, {"for", "run-slider"}})
        .close("output")
        .close("label")
        .line();
    // The slider counts the drawn runs, not the session's: with 25 of 40 drawn it goes from 1 to
    // 25. It starts at its maximum, the last drawn run.
    page.leaf("input", {{"type", "range"},
                        {"id", "run-slider"},
                        {"min", "1"},
                        {"max", std::to_string(shown)},
                        {"step", "1"},
                        {"value", std::to_string(shown)}})
        .line();
    page.open("div", {{"class", "steps"}})
        .enclose("button", {{"type", "button"}, {"id", "previous-run"}}, "Previous run")
        .enclose("button", {{"type", "button"}, {"id", "next-run"}}, "Next run")
        .close("div")
        .line()
        .close("section")
        .line();
}

void appendReadout(Writer& page, bool georeferenced) {
    page.open("section", {{"class", "readout empty"},
                          {"id", "readout"},
                          {"role", "status"},
                          {"aria-live", "polite"},
                          {"aria-label", "Point"}})
        .line();
    page.element("p", {{"class", "hint"}},
                 "Point at a line, tap it, or focus the figure and use the arrow keys, to read a "
                 "point.");
    page.open("dl").line();
    // enclose() writes no line end and element() does, so a term and its value share a line. The
    // value starts empty, with an explicit closing tag as HTML requires.
    auto entry = [&](const char* term, const char* id) {
        page.enclose("dt", {}, term).element("dd", {{"id", id}}, "");
    };
    entry("Run", "readout-run");
    entry("Distance", "readout-distance");
    entry("Shore position", "readout-shore");
    entry("Change", "readout-change");
    // Without a georeference the element "readout-map" does not exist, so code that fills the
    // readout must allow for its absence.
    if (georeferenced) {
        entry("Map", "readout-map");
    }
    page.close("dl").line().close("section").line();
}

void appendRunChoices(Writer& page, const Evolution& evolution, const EvolutionFacts& facts,
                      const PictureSummary& picture, const std::optional<Calendar>& calendar) {
    page.open("fieldset", {{"class", "runs"}}).line();
    page.element("legend", {}, "Runs shown");
    page.open("div", {{"class", "bulk"}})
        .enclose("button", {{"type", "button"}, {"id", "show-all"}}, "Show all")
        .enclose("button", {{"type", "button"}, {"id", "hide-all"}}, "Hide all")
        .close("div")
        .line()
        .open("ul")
        .line();
    // The entries are indices from 0 into the evolution's runs, while ids count from 1: index 7
    // becomes "show-run-8", matching the picture's path "plan-run-8". When runs are left out,
    // these numbers have gaps and differ from the slider's positions.
    for (std::size_t index : picture.drawn) {
        const DrawnRun& run = evolution.runs[index];
        page.open("li").open("label");
        // The attribute "checked" is given a value because XML, unlike HTML, does not allow a bare
        // attribute name.
        page.leaf("input", {{"type", "checkbox"},
                            {"id", "show-run-" + std::to_string(index + 1)},
                            {"checked", "checked"}});
        // The swatch is hidden from screen readers, since the label's text already names the run.
        // Its colour follows from the run's place among all runs, not among the drawn ones, so
        // drawing fewer runs does not change it.
        page.open("svg",
                  {{"class", "swatch"}, {"width", "26"}, {"height", "10"}, {"aria-hidden", "true"}})
            .leaf("path", {{"d", "M2 5 h22"},
                           {"stroke", runColour(index, evolution.runs.size())},
                           {"stroke-width", "3"},
                           {"stroke-linecap", "round"}})
            .close("svg");
        page.text(runTitle(run, facts.run(index), facts, calendar))
            .close("label")
            .close("li")
            .line();
    }
    page.close("ul").line().close("fieldset").line();
}

void appendFigures(Writer& page, const std::vector<PageFigure>& figures) {
    // Without further figures no section is written, rather than an empty one.
    if (figures.empty()) {
        return;
    }
    page.open("section", {{"class", "figures"}}).line();
    for (std::size_t f = 0; f < figures.size(); ++f) {
        page.element("h2", {}, figures[f].title);
        page.open("figure").line();
        // Each figure has its own number in the prefix, so two figures that use the same id, say
        // "line-1", end up with "figure-1-line-1" and "figure-2-line-1".
        page.raw(inlineSvg(figures[f].svg, "figure-" + std::to_string(f + 1) + "-"));
        page.close("figure").line();
    }
    page.close("section").line();
}

}  // namespace

std::string makePage(const Evolution& evolution, const EvolutionFacts& facts,
                     const PageOptions& options, PageSummary* summary) {
    PictureSummary picture;
    // Has to come first: it fills the list of drawn runs from which the heading, the slider, the
    // checkboxes and the data are made. If it throws, the caller's summary is still untouched.
    const std::string svg = makeSvg(evolution, options.picture, &picture);
    if (summary != nullptr) {
        summary->shownRuns = picture.drawn.size();
    }
    const std::string title = evolution.base + ": shoreline evolution";
    std::string out;
    // The writer keeps a reference to the string, so what it writes lands in `out`, which must
    // outlive it.
    Writer page(out);
    appendHead(page, title);
    page.open("body").line();
    appendHeader(page, evolution, options, title, picture.drawn.size());
    page.open("main", {{"class", "layout"}}).line();
    // The tabindex lets the figure take the keyboard focus, without which it would receive no
    // arrow keys.
    page.open("figure", {{"class", "figure"},
                         {"id", "figure"},
                         {"tabindex", "0"},
                         {"aria-label",
                          "Plan view and change from the initial shoreline. Point at a line or "
                          "tap it to read a point; here the arrow keys walk along a run (left, "
                          "right) and from run to run (up, down)."}})
        .line();
    page.raw(inlineSvg(svg, "")).close("figure").line();
    page.open("div", {{"class", "controls script-only"}}).line();
    appendTimeControls(page, picture.drawn.size());
    appendReadout(page, options.georeference.has_value());
    appendRunChoices(page, evolution, facts, picture, calendarOf(options.picture));
    page.close("div").line();
    appendFigures(page, options.figures);
    page.close("main").line();
    // A block of type application/json is not executed, so the policy needs no digest for it. It
    // is written raw because HTML decodes no entities in a script element; its text must therefore
    // hold no "<" or "&" if the page is to remain well-formed XML.
    page.open("script", {{"type", "application/json"}, {"id", "lido-data"}})
        .raw(pageData(evolution, facts, options, picture))
        .close("script")
        .line();
    // The digest in the policy covers every byte between the tags, so no line end may be added
    // around the script, or the browser refuses to run it. It stands last in the body so that the
    // controls and the data are already parsed when it runs.
    page.open("script").raw(assets::kScript).close("script").line();
    page.close("body").line().close("html").line();
    return out;
}

}  // namespace lido::plot
