/*
 * Turns numbers, text and lists of points into SVG markup, adding to the end of a string the
 * caller owns. Texts pass through escaped and coordinates through number, while class names,
 * colours, ids and ready-made attributes go in as given. Since SVG paints later elements over
 * earlier ones, the order of the calls is also the order of the layers. documentStart comes first
 * and leaves the svg element open, so kDocumentEnd has to follow the last element.
 */
#include "svg_parts.h"

#include <array>
#include <cmath>

#include "plot/numbers.h"

namespace lido::plot::svg {

// Works byte by byte, so "a<b" becomes "a&lt;b". The apostrophe stays as it is, which is enough
// because the attributes built here are delimited by double quotes.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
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
            // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character
            // would count as negative, so below 32, and turn into question marks. Tabs and line
            // breaks do become "?".
            default:
                // Control bytes are not allowed in XML.
                out += (static_cast<unsigned char>(c) < 32) ? '?' : c;
        }
    }
    return out;
}

std::string number(double value) {
    std::string text;
    appendCoordinate(text, value);
    return text;
}

// Distance of p from the segment a-b.
double offset(const Point& p, const Point& a, const Point& b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    // t is how far along a-b the nearest point lies, held to 0..1 so that beyond an end the
    // distance is taken to that end. With a = (0,0), b = (10,0) and p = (13,4), 1.3 is cut to 1
    // and the result is 5. When a and b coincide, t = 0 avoids a division by zero.
    double t =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Appends one unbroken stretch of a line to a path. Thousands of points across a few hundred
// pixels would make the file large for nothing: per pixel column only the first, lowest,
// highest and last point are kept, and then every point that lies within a fraction of a
// pixel of the line through its neighbours is left out (Douglas-Peucker).
void appendStretch(std::string& d, const std::vector<Point>& points) {
    std::vector<Point> kept;
    for (std::size_t i = 0; i < points.size();) {
        // Only neighbours in the list share a column; a line that comes back to the same column
        // later starts a new group there.
        double column = std::floor(points[i].x);
        std::size_t lowest = i;
        std::size_t highest = i;
        std::size_t end = i;
        for (; end < points.size() && std::floor(points[end].x) == column; ++end) {
            if (points[end].y < points[lowest].y) {
                lowest = end;
            }
            if (points[end].y > points[highest].y) {
                highest = end;
            }
        }
        // These are indices, so sorting them restores the order along the line and puts repeats
        // side by side. First 4, lowest 7, highest 5 and last 9 become 4, 5, 7, 9; a column with a
        // single point gives four equal indices and keeps one.
        std::array<std::size_t, 4> chosen{i, lowest, highest, end - 1};
        std::sort(chosen.begin(), chosen.end());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            if (k == 0 || chosen[k] != chosen[k - 1]) {
                kept.push_back(points[chosen[k]]);
            }
        }
        i = end;
    }
    std::vector<bool> keep(kept.size(), false);
    // front() and back() need at least one point, so the caller must not pass an empty stretch;
    // pathData checks for that. The two ends are kept whatever the tolerance says.
    keep.front() = true;
    keep.back() = true;
    // A stack of index pairs takes the place of recursion, so a long line cannot exhaust the call
    // stack. Each pair has at least one undecided point between its ends, and the order of work
    // does not affect the result.
    std::vector<std::pair<std::size_t, std::size_t>> pending;
    if (kept.size() > 2) {
        pending.emplace_back(0, kept.size() - 1);
    }
    while (!pending.empty()) {
        auto [first, last] = pending.back();
        pending.pop_back();
        double farthest = 0;
        std::size_t index = first;
        for (std::size_t k = first + 1; k < last; ++k) {
            double distance = offset(kept[k], kept[first], kept[last]);
            if (distance > farthest) {
                farthest = distance;
                index = k;
            }
        }
        // If even the farthest point is within the tolerance, all points between the two ends are
        // dropped. Otherwise index lies strictly between first and last, so both parts are shorter
        // than the whole and the loop ends.
        if (farthest > kTolerance) {
            keep[index] = true;
            if (index - first > 1) {
                pending.emplace_back(first, index);
            }
            if (last - index > 1) {
                pending.emplace_back(index, last);
            }
        }
    }
    std::string previous;
    std::size_t emitted = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (!keep[k]) {
            continue;
        }
        std::string vertex = number(kept[k].x) + "," + number(kept[k].y);
        // Compares the rounded texts, so points that differ by less than the drawing shows are
        // written once. Only the last written vertex counts, and the line may still return to an
        // earlier place.
        if (vertex == previous) {
            continue;
        }
        // One path can hold several stretches: each begins with its own M, which lifts the pen,
        // and the pairs after it are read as line-to commands without a letter.
        d += emitted == 0 ? (d.empty() ? "M" : " M") : " ";
        d += vertex;
        previous = vertex;
        ++emitted;
    }
    if (emitted == 1) {
        d += " h0";  // a lone point: a zero-length line that the round line cap shows as a dot
    }
}

// extra follows the closing quote of stroke directly, so unless empty it must begin with a space.
// Browsers show the title child as a tooltip.
void appendPath(std::string& svg, const std::string& cssClass, const std::string& d,
                const std::string& colour, const std::string& extra, const std::string& title) {
    if (d.empty()) {
        return;
    }
    svg += "<path class=\"" + cssClass + "\" stroke=\"" + colour + "\"" + extra + " d=\"" + d +
           "\"><title>" + escaped(title) + "</title></path>\n";
}

// y is the baseline of the text, not its middle. attributes needs a leading space, as extra does
// in appendPath.
void appendText(std::string& svg, double x, double y, const std::string& text,
                const std::string& attributes) {
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + attributes + ">" +
           escaped(text) + "</text>\n";
}

// Frame, grid, ticks and tick labels of a panel, and its y axis title.
void appendAxes(std::string& svg, const Panel& panel, const std::string& yTitle,
                const std::string& xTitle, double yTickTarget) {
    double bottom = panel.top + panel.height;
    double right = panel.left + panel.width;
    Ticks xTicks = roundTicks(panel.x.low, panel.x.high, 8);
    // The cast drops the fraction, so a target of 5.9 is passed on as 5.
    Ticks yTicks = roundTicks(panel.y.low, panel.y.high, static_cast<int>(yTickTarget));
    // The grid is written first so that the frame and ticks lie over it.
    svg += "<g class=\"axes\" stroke=\"#d9d9d9\" stroke-width=\"0.6\">\n";
    for (double value : xTicks.values) {
        double x = panel.px(value);
        svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(panel.top) + "\" x2=\"" + number(x) +
               "\" y2=\"" + number(bottom) + "\"/>\n";
    }
    for (double value : yTicks.values) {
        double y = panel.py(value);
        svg += "<line x1=\"" + number(panel.left) + "\" y1=\"" + number(y) + "\" x2=\"" +
               number(right) + "\" y2=\"" + number(y) + "\"/>\n";
    }
    svg += "</g>\n<g class=\"ticks\" stroke=\"#333\" stroke-width=\"1\">\n";
    for (double value : xTicks.values) {
        double x = panel.px(value);
        svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x) +
               "\" y2=\"" + number(bottom + 5) + "\"/>\n";
    }
    for (double value : yTicks.values) {
        double y = panel.py(value);
        svg += "<line x1=\"" + number(panel.left - 5) + "\" y1=\"" + number(y) + "\" x2=\"" +
               number(panel.left) + "\" y2=\"" + number(y) + "\"/>\n";
    }
    // The frame takes its stroke from the group. Without fill="none" it would be filled black and
    // hide the grid.
    svg += "<rect x=\"" + number(panel.left) + "\" y=\"" + number(panel.top) + "\" width=\"" +
           number(panel.width) + "\" height=\"" + number(panel.height) + "\" fill=\"none\"/>\n";
    svg += "</g>\n<g class=\"labels\" fill=\"#222\">\n";
    for (double value : xTicks.values) {
        appendText(svg, panel.px(value), bottom + 18, formatTick(value, xTicks.decimals),
                   " text-anchor=\"middle\"");
    }
    for (double value : yTicks.values) {
        // The label ends 3 pixels short of the 5 pixel tick, and the 4 added to y lowers the
        // baseline so that the digits sit about level with it.
        appendText(svg, panel.left - 8, panel.py(value) + 4, formatTick(value, yTicks.decimals),
                   " text-anchor=\"end\"");
    }
    appendText(svg, panel.left + panel.width / 2, bottom + 40, xTitle,
               " text-anchor=\"middle\" font-size=\"13\"");
    double titleX = panel.left - 64;
    double titleY = panel.top + panel.height / 2;
    // Rotating about the text's own anchor keeps it beside the middle of the panel; without the
    // centre it would swing round the page's origin.
    appendText(svg, titleX, titleY, yTitle,
               " text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 " + number(titleX) +
                   " " + number(titleY) + ")\"");
    svg += "</g>\n";
}

// Draws nothing by itself: it takes effect where an element's clip-path refers to id, which must
// therefore be unique in the document.
void appendClip(std::string& svg, const std::string& id, const Panel& panel) {
    svg += "<clipPath id=\"" + id + "\"><rect x=\"" + number(panel.left) + "\" y=\"" +
           number(panel.top) + "\" width=\"" + number(panel.width) + "\" height=\"" +
           number(panel.height) + "\"/></clipPath>\n";
}

std::string documentStart(double width, double height, const std::string& title) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The viewBox equals the size, so one unit is one pixel until the picture is scaled.
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(width) +
           "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
           number(height) +
           "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" "
           "font-size=\"12\">\n";
    svg += "<title>" + escaped(title) + "</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    return svg;
}

}  // namespace lido::plot::svg
