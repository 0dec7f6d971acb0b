// The interactive page: the SVG picture inline, the controls as plain HTML, the runs' points as a
// compact JSON block, and the script and style of page.js and page.css (embedded at build time).
#include "plot/page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "page_assets.h"
#include "plot/numbers.h"
#include "svg_parts.h"

namespace lido::plot {

namespace {

// Text for HTML content and attribute values: as in the SVG, and apostrophes too.
std::string html(std::string_view text) {
    std::string out;
    for (char c : svg::escaped(text)) {
        out += c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return out;
}

// A JSON string that is also safe inside a <script> element: no "<", ">" or "&" appear as such.
std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        // As a signed char, a byte of a multi-byte UTF-8 character would be negative and pass for
        // a control character; unsigned, it is copied as it stands. The text must already be
        // UTF-8, since nothing is converted here.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || c == '<' || c == '>' || c == '&') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The base64 form of the SHA-256 digest that CMake wrote in hexadecimal, as a
// Content-Security-Policy names a script.
std::string digestBase64(std::string_view hex) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned> bytes;
    // Two hex digits make a byte, in either case: "fF" is 15 * 16 + 15 = 255. The digits are not
    // checked, so the text has to be hexadecimal.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        auto nibble = [](char c) {
            return static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        };
        bytes.push_back(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    }
    std::string out;
    // Three bytes make 24 bits, written as four digits of 6 bits; a short last group is padded
    // with "=". The 32 bytes of a SHA-256 digest are ten full groups and one of two bytes, so 44
    // characters with a single "=" at the end.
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

// Appends values as differences from the previous one ("null" for kUnknown), which keeps
// long arrays of slowly changing hundredths short.
void appendDeltas(std::string& json, const std::vector<Hundredths>& values) {
    json += '[';
    // The first value is written as its difference from 0, so whole. An unknown value leaves
    // `last` as it was, and a reader has to do the same: 1000, 1005, kUnknown, 1003 becomes
    // [1000,5,null,-2].
    Hundredths last = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        if (values[i] == kUnknown) {
            json += "null";
            continue;
        }
        json += std::to_string(values[i] - last);
        last = values[i];
    }
    json += ']';
}

void appendGeometry(std::string& json, const PanelGeometry& g) {
    json += "{\"left\":" + formatRoundTrip(g.left) + ",\"top\":" + formatRoundTrip(g.top) +
            ",\"width\":" + formatRoundTrip(g.width) + ",\"height\":" + formatRoundTrip(g.height) +
            ",\"xLow\":" + formatRoundTrip(g.xLow) + ",\"xHigh\":" + formatRoundTrip(g.xHigh) +
            ",\"yLow\":" + formatRoundTrip(g.yLow) + ",\"yHigh\":" + formatRoundTrip(g.yHigh) + "}";
}

// "year 2, file 3 — 1.75 years": a run and, when known, its model time as the figures show it.
std::string runTitle(const Run& run, const RunFacts& facts, const EvolutionFacts& all) {
    std::string title = runDescription(run);
    if (facts.elapsed) {
        // The unit follows the text shown, not the value: 1.004 is shown as "1" and takes the
        // singular when there is one, while 1.01 takes timeUnit.
        std::string value = formatSignificant(*facts.elapsed);
        const std::string& unit =
            value == "1" && !all.timeUnitSingular.empty() ? all.timeUnitSingular : all.timeUnit;
        title += " \u2014 " + value + (unit.empty() ? "" : " " + unit);
    }
    return title;
}

std::string pageData(const Evolution& evolution, const EvolutionFacts& facts,
                     const PageOptions& options, const PictureSummary& picture) {
    // The drawn runs and the panel ranges come from the summary that makeSvg filled, so that the
    // data match the picture. Each text value passes through jsonString, since the object is
    // placed in a script element.
    std::string json = "{\"base\":" + jsonString(evolution.base) +
                       ",\"unit\":" + jsonString(options.picture.unit) +
                       ",\"timeUnit\":" + jsonString(facts.timeUnit) + ",\"plan\":";
    appendGeometry(json, picture.plan);
    json += ",\"change\":";
    appendGeometry(json, picture.change);
    json += ",\"distance\":";
    appendDeltas(json, evolution.distance);
    json += ",\"initial\":[";
    for (std::size_t j = 0; j < evolution.coast.shore.size(); ++j) {
        json += (j > 0 ? "," : "") + formatFloat(evolution.coast.shore[j]);
    }
    json += "],\"map\":";
    if (options.georeference) {
        MapTransform transform(*options.georeference);
        auto pair = [](MapPoint p) {
            return "[" + formatRoundTrip(p.x) + "," + formatRoundTrip(p.y) + "]";
        };
        json += "{\"origin\":" + pair(options.georeference->origin) +
                ",\"along\":" + pair(transform.alongshore()) +
                ",\"across\":" + pair(transform.crossShore()) + ",\"crs\":" +
                (options.epsg ? jsonString("EPSG:" + std::to_string(*options.epsg)) : "null") + "}";
    } else {
        json += "null";
    }
    json += ",\"runs\":[";
    for (std::size_t n = 0; n < picture.drawn.size(); ++n) {
        // `drawn` holds indices into the evolution's runs, from 0. The page numbers runs from 1
        // over the whole evolution, as makeSvg does in its path ids, so the third run drawn may be
        // run 17.
        std::size_t index = picture.drawn[n];
        const Run& run = evolution.runs[index];
        RunFacts runFacts = facts.run(index);
        std::vector<std::size_t> kept = pagePoints(run, evolution.coast, picture.plan);
        std::vector<Hundredths> points, shore, distance;
        // The index, shore and distance lists are parallel, one entry per kept point. The indices
        // are plain counts and borrow the Hundredths type only to go through appendDeltas: 4, 6, 9
        // becomes [4,2,3].
        for (std::size_t j : kept) {
            points.push_back(static_cast<Hundredths>(j));
            shore.push_back(run.vertices.shore[j]);
            distance.push_back(run.vertices.distance[j]);
        }
        json += (n > 0 ? ",\n" : "\n");
        json +=
            "{\"run\":" + std::to_string(index + 1) +
            ",\"label\":" + jsonString(runDescription(run)) +
            ",\"title\":" + jsonString(runTitle(run, runFacts, facts)) +
            ",\"colour\":" + jsonString(runColour(index, evolution.runs.size())) + ",\"elapsed\":" +
            (runFacts.elapsed ? formatRoundTrip(*runFacts.elapsed) : std::string("null")) +
            ",\"oddEven\":" + (runFacts.oddEven ? (*runFacts.oddEven ? "true" : "false") : "null") +
            ",\"index\":";
        appendDeltas(json, points);
        json += ",\"shore\":";
        appendDeltas(json, shore);
        // A run on another grid carries its own distances.
        if (run.vertices.distance != evolution.distance) {
            json += ",\"distance\":";
            appendDeltas(json, distance);
        }
        json += "}";
    }
    json += "]}";
    return json;
}

// An SVG document as an element of the page: without its XML declaration, and with its ids
// (and the references to them) given a prefix when it is not the main picture, since ids are
// shared by the whole page.
std::string inlineSvg(const std::string& svg, const std::string& prefix) {
    std::string body = svg;
    if (body.starts_with("<?xml")) {
        body.erase(0, body.find("?>") + 2);
        body.erase(0, body.find_first_not_of("\r\n"));
    }
    if (prefix.empty()) {
        return body;
    }
    for (std::string_view pattern : {"id=\"", "url(#", "href=\"#"}) {
        std::string replacement = std::string(pattern) + prefix;
        // The search resumes behind the inserted text, because the replacement begins with the
        // pattern and would otherwise be found again without end. With the prefix "figure-1-", the
        // reference "url(#clip" becomes "url(#figure-1-clip".
        for (std::size_t at = body.find(pattern); at != std::string::npos;
             at = body.find(pattern, at + replacement.size())) {
            body.replace(at, pattern.size(), replacement);
        }
    }
    return body;
}

std::string swatch(const std::string& colour) {
    // The colour goes into the attribute unescaped, so it must hold no quote or markup; makePage
    // passes what runColour returns.
    return "<svg class=\"swatch\" width=\"26\" height=\"10\" aria-hidden=\"true\"><path d=\"M2 5 "
           "h22\" stroke=\"" +
           colour + "\" stroke-width=\"3\" stroke-linecap=\"round\"/></svg>";
}

}  // namespace

// Thins a run to the points that shape its line at the picture's resolution. Each stretch of known
// points within one pixel column keeps its first and last point, its lowest and highest shore
// position and its lowest and highest change, six at most. Shore positions of 10, 11, 12, 9, 10,
// 11 at indices 4 to 9 of one column, over a constant initial position, keep indices 4, 6, 7 and
// 9.
std::vector<std::size_t> pagePoints(const Run& run, const Coastline& coast,
                                    const PanelGeometry& plan) {
    std::vector<std::size_t> kept;
    const std::vector<Hundredths>& shore = run.vertices.shore;
    const std::vector<Hundredths>& distance = run.vertices.distance;
    double span = plan.xHigh - plan.xLow;
    auto column = [&](std::size_t j) {
        // The pixel column of point j in the plan view. The span is a divisor, so xHigh has to lie
        // above xLow.
        return std::floor(plan.left + (toUnits(distance[j]) - plan.xLow) / span * plan.width);
    };
    auto known = [&](std::size_t j) { return shore[j] != kUnknown && distance[j] != kUnknown; };
    auto changeAt = [&](std::size_t j) {
        // The change uses the initial position of the same index, so the coast needs at least as
        // many points as the run.
        return toUnits(shore[j]) - static_cast<double>(coast.shore[j]);
    };
    std::size_t j = 0;
    while (j < shore.size()) {
        // An unknown point is dropped and also ends a stretch, so that a gap inside a column
        // leaves points kept on both sides of it.
        if (!known(j)) {
            ++j;
            continue;
        }
        // A run of known points in one pixel column.
        double here = column(j);
        // All six start at j, a known point, so the comparisons below have a valid one to begin
        // with. Slot 0 stays the first and slot 5 becomes the last; the strict comparisons keep
        // the earliest of equal extremes.
        std::array<std::size_t, 6> chosen{j, j, j, j, j, j};
        std::size_t end = j;
        for (; end < shore.size() && known(end) && column(end) == here; ++end) {
            if (shore[end] < shore[chosen[1]]) {
                chosen[1] = end;
            }
            if (shore[end] > shore[chosen[2]]) {
                chosen[2] = end;
            }
            if (changeAt(end) < changeAt(chosen[3])) {
                chosen[3] = end;
            }
            if (changeAt(end) > changeAt(chosen[4])) {
                chosen[4] = end;
            }
        }
        chosen[5] = end - 1;
        // Sorting puts the choices in point order and brings repeats together, so that comparing
        // neighbours removes them; a stretch of a single point is kept once, not six times.
        std::sort(chosen.begin(), chosen.end());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            if (k == 0 || chosen[k] != chosen[k - 1]) {
                kept.push_back(chosen[k]);
            }
        }
        j = end;
    }
    return kept;
}

std::string makePage(const Evolution& evolution, const EvolutionFacts& facts,
                     const PageOptions& options, PageSummary* summary) {
    PictureSummary picture;
    // Drawn first, since its summary decides the rest: its runs set the slider, the list and the
    // data, and its plan panel fixes the pixel columns that pagePoints thins by. An OptionError
    // from makeSvg leaves here, before the caller's summary is written.
    std::string svg = makeSvg(evolution, options.picture, &picture);
    if (summary != nullptr) {
        summary->shownRuns = picture.drawn.size();
    }
    const std::string title = evolution.base + ": shoreline evolution";
    const std::size_t runs = evolution.runs.size();

    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // No request of any kind leaves the page; only its own script runs.
    page +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "script-src 'sha256-" +
        digestBase64(assets::kScriptSha256) +
        "'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<meta name=\"generator\" content=\"lido-plot\">\n";
    page += "<title>" + html(title) + "</title>\n<style>\n" + assets::kStyle + "</style>\n";
    page += "</head>\n<body>\n<header>\n<h1>" + html(title) + "</h1>\n<p>";
    // The first and the last run are named here, so the evolution must hold at least one run.
    page += std::to_string(runs) + (runs == 1 ? " run" : " runs") + " of " +
            std::to_string(evolution.distance.size()) + " points, " +
            html(runDescription(evolution.runs.front())) + " to " +
            html(runDescription(evolution.runs.back()));
    if (picture.drawn.size() < runs) {
        page += "; the page holds " + std::to_string(picture.drawn.size()) +
                " of them, evenly spaced, the first and the last among them";
    }
    page += ".";
    if (options.georeference) {
        const Georeference& g = *options.georeference;
        page += " Map coordinates: origin X " + formatRoundTrip(g.origin.x) + ", Y " +
                formatRoundTrip(g.origin.y) + ", azimuth " + formatRoundTrip(g.azimuth) +
                "\u00b0, shore position growing to the " +
                (g.side == ShoreSide::Right ? "right" : "left") +
                (options.epsg ? ", EPSG:" + std::to_string(*options.epsg) : std::string()) + ".";
    }
    page += "</p>\n</header>\n<main class=\"layout\">\n";

    page +=
        "<figure class=\"figure\" id=\"figure\" tabindex=\"0\" aria-label=\"Plan view and change "
        "from the initial shoreline. Point at a line or tap it to read a point; here the arrow "
        "keys walk along a run (left, right) and from run to run (up, down).\">\n";
    // An empty prefix leaves the main picture's ids as makeSvg wrote them, such as "plan-run-3";
    // the extra figures further down get a prefix of their own.
    page += inlineSvg(svg, "");
    page += "</figure>\n";

    page += "<div class=\"controls script-only\">\n";
    page +=
        "<section class=\"time\">\n<label for=\"run-slider\">Run <output id=\"run-label\" "
        "for=\"run-slider\"></output></label>\n";
    // The slider counts the drawn runs, not the run numbers: with 25 of 200 drawn it goes from 1
    // to 25, and it starts at the last.
    page += "<input type=\"range\" id=\"run-slider\" min=\"1\" max=\"" +
            std::to_string(picture.drawn.size()) + "\" step=\"1\" value=\"" +
            std::to_string(picture.drawn.size()) + "\">\n";
    page +=
        "<div class=\"steps\"><button type=\"button\" id=\"previous-run\">Previous run</button>"
        "<button type=\"button\" id=\"next-run\">Next run</button></div>\n</section>\n";
    page +=
        "<section class=\"readout empty\" id=\"readout\" role=\"status\" aria-live=\"polite\" "
        "aria-label=\"Point\">\n<p class=\"hint\">Point at a line, tap it, or focus the figure "
        "and use the arrow keys, to read a point.</p>\n<dl>\n"
        "<dt>Run</dt><dd id=\"readout-run\"></dd>\n"
        "<dt>Distance</dt><dd id=\"readout-distance\"></dd>\n"
        "<dt>Shore position</dt><dd id=\"readout-shore\"></dd>\n"
        "<dt>Change</dt><dd id=\"readout-change\"></dd>\n";
    if (options.georeference) {
        page += "<dt>Map</dt><dd id=\"readout-map\"></dd>\n";
    }
    page += "</dl>\n</section>\n";
    page +=
        "<fieldset class=\"runs\">\n<legend>Runs shown</legend>\n<div class=\"bulk\"><button "
        "type=\"button\" id=\"show-all\">Show all</button><button type=\"button\" "
        "id=\"hide-all\">Hide all</button></div>\n<ul>\n";
    for (std::size_t index : picture.drawn) {
        const Run& run = evolution.runs[index];
        // The same number as in the data's "run" and in the picture's path ids, so the checkbox of
        // run 17 is "show-run-17".
        std::string number = std::to_string(index + 1);
        page += "<li><label><input type=\"checkbox\" id=\"show-run-" + number + "\" checked>" +
                swatch(runColour(index, runs)) + html(runTitle(run, facts.run(index), facts)) +
                "</label></li>\n";
    }
    page += "</ul>\n</fieldset>\n</div>\n";

    if (!options.figures.empty()) {
        page += "<section class=\"figures\">\n";
        for (std::size_t f = 0; f < options.figures.size(); ++f) {
            page += "<h2>" + html(options.figures[f].title) + "</h2>\n<figure>\n" +
                    inlineSvg(options.figures[f].svg, "figure-" + std::to_string(f + 1) + "-") +
                    "</figure>\n";
        }
        page += "</section>\n";
    }
    page += "</main>\n";

    std::string data = pageData(evolution, facts, options, picture);
    page += "<script type=\"application/json\" id=\"lido-data\">" + data + "</script>\n";
    // Nothing may stand between the tags and kScript, not even a line break: the policy in the
    // head admits a script only by the digest of its exact text, and a browser refuses one that
    // differs. The JSON block above is not run, so it needs no digest.
    page += std::string("<script>") + assets::kScript + "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace lido::plot
