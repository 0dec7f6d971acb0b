/*
 * Draws the shared parts of the SVG figures through a Writer: document frame, heading, axes,
 * clipping and thinned lines. A figure begins with startDocument, adds its heading and panels, and
 * ends with endDocument; groups opened in between must be closed by the caller. Panel turns values
 * into picture coordinates, and pathData in the header feeds unbroken stretches of such points to
 * appendStretch, whose path text appendPath then writes. Elements paint in the order they are
 * written, so the order of calls decides what covers what.
 */
#include "panels.h"

#include <array>
#include <cmath>

#include "plot/ticks.h"

namespace lido::plot::svg {

Range Range::padded(double share) const {
    Range range = *this;
    if (range.empty()) {
        range.low = 0;
        range.high = 0;
    }
    double pad = range.span() * share;
    // Written as a negation so that a NaN pad, as well as a zero one, becomes one unit. A range
    // holding just 5 becomes 4 to 6, while 0 to 10 with a share of 0.05 has a pad of 0.5 and
    // becomes -0.5 to 10.5.
    if (!(pad > 0)) {
        pad = 1;
    }
    range.low -= pad;
    range.high += pad;
    // Beyond 2^53 one unit no longer moves a value: widen by a share of the value itself.
    if (!(range.high > range.low)) {
        const double centre = range.low;
        // At 1e17 neighbouring doubles are 16 apart, so adding 1 is rounded away; this share gives
        // 1e8 on each side. Without it the span would stay zero and Panel's px and py would divide
        // by it.
        const double wide = std::fabs(centre) * 1e-9;
        range.low = centre - wide;
        range.high = centre + wide;
    }
    return range;
}

// Distance of p from the segment a-b.
double offset(const Point& p, const Point& a, const Point& b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    // t is how far along the segment the nearest point lies, held between its two ends. For a
    // segment from (0,0) to (10,0), the point (3,4) gives t 0.3 and distance 4, while (13,4) is
    // held at t 1 and gives distance 5. A segment of no length is treated as the point a.
    double t =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Appends one unbroken stretch of a line to a path. Thousands of points across a few hundred
// pixels would make the file large for nothing: per pixel column only the first, lowest,
// highest and last point are kept, and then every point that lies within a fraction of a
// pixel of the line through its neighbours is left out (Douglas-Peucker).
void appendStretch(std::string& d, const std::vector<Point>& points) {
    // Needs at least one point, because the ends of kept are marked below without a check;
    // pathData calls it only for a stretch that is not empty.
    std::vector<Point> kept;
    for (std::size_t i = 0; i < points.size();) {
        double column = std::floor(points[i].x);
        std::size_t lowest = i;
        std::size_t highest = i;
        std::size_t end = i;
        for (; end < points.size() && std::floor(points[end].x) == column; ++end) {
            // Lowest and highest refer to y in the picture, which grows downwards. The strict
            // comparison keeps the earliest of equal points.
            if (points[end].y < points[lowest].y) {
                lowest = end;
            }
            if (points[end].y > points[highest].y) {
                highest = end;
            }
        }
        std::array<std::size_t, 4> chosen{i, lowest, highest, end - 1};
        // Indices are sorted so that the line still runs in its original order, and a point that
        // fills several roles is added once.
        std::sort(chosen.begin(), chosen.end());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            if (k == 0 || chosen[k] != chosen[k - 1]) {
                kept.push_back(points[chosen[k]]);
            }
        }
        i = end;
    }
    std::vector<bool> keep(kept.size(), false);
    keep.front() = true;
    keep.back() = true;
    // Spans still to be examined are held in this list instead of by recursion, so a long stretch
    // cannot exhaust the call stack. Their order does not matter, as each one only sets flags
    // between its own ends.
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
        // The farthest point is kept and splits the span in two, and both halves use it as an end.
        // A half with no points inside is not queued: a span 0 to 4 split at 1 queues just 1 to 4.
        // If no point is beyond the tolerance, all those inside stay dropped.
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
        // The comparison is made on the written text, so points that become equal once formatted
        // do not repeat a vertex.
        if (vertex == previous) {
            continue;
        }
        // Further coordinate pairs after an M are read as line ends in SVG, so a space is enough
        // between them. A new M on a path that already has text starts a separate piece and leaves
        // the gap between stretches undrawn.
        d += emitted == 0 ? (d.empty() ? "M" : " M") : " ";
        d += vertex;
        previous = vertex;
        ++emitted;
    }
    if (emitted == 1) {
        d += " h0";  // a lone point: a zero-length line that the round line cap shows as a dot
    }
}

void appendPath(Writer& svg, const std::string& cssClass, const std::string& d,
                const std::string& colour, const Attributes& extra, const std::string& title) {
    if (d.empty()) {
        return;
    }
    svg.titled("path",
               Attributes{{"class", cssClass}, {"stroke", colour}} + extra + Attributes{{"d", d}},
               title);
}

void appendText(Writer& svg, double x, double y, std::string_view text, const Attributes& extra) {
    svg.element("text", Attributes{{"x", number(x)}, {"y", number(y)}} + extra, text);
}

void appendLine(Writer& svg, double x1, double y1, double x2, double y2, const Attributes& extra) {
    svg.leaf("line",
             Attributes{
                 {"x1", number(x1)}, {"y1", number(y1)}, {"x2", number(x2)}, {"y2", number(y2)}} +
                 extra)
        .line();
}

void appendAxes(Writer& svg, const Panel& panel, const std::string& yTitle,
                const std::string& xTitle, double yTickTarget,
                const std::vector<AxisTick>* givenX) {
    const double bottom = panel.top + panel.height;
    const double right = panel.left + panel.width;
    // Declared outside the condition because xTicks below may refer to it until the function ends.
    // A null givenX asks for round numbers, whereas an empty list gives no x ticks at all.
    std::vector<AxisTick> roundX;
    if (givenX == nullptr) {
        const Ticks ticks = roundTicks(panel.x.low, panel.x.high, 8);
        for (double value : ticks.values) {
            roundX.push_back({value, formatTick(value, ticks.decimals)});
        }
    }
    const std::vector<AxisTick>& xTicks = givenX != nullptr ? *givenX : roundX;
    // The cast drops any fraction of the target, so 5.9 asks for 5 ticks.
    const Ticks yTicks = roundTicks(panel.y.low, panel.y.high, static_cast<int>(yTickTarget));
    svg.open("g", {{"class", "axes"}, {"stroke", "#d9d9d9"}, {"stroke-width", "0.6"}}).line();
    for (const AxisTick& tick : xTicks) {
        appendLine(svg, panel.px(tick.value), panel.top, panel.px(tick.value), bottom);
    }
    for (double value : yTicks.values) {
        appendLine(svg, panel.left, panel.py(value), right, panel.py(value));
    }
    svg.close("g").line();
    svg.open("g", {{"class", "ticks"}, {"stroke", "#333"}, {"stroke-width", "1"}}).line();
    for (const AxisTick& tick : xTicks) {
        appendLine(svg, panel.px(tick.value), bottom, panel.px(tick.value), bottom + 5);
    }
    for (double value : yTicks.values) {
        appendLine(svg, panel.left - 5, panel.py(value), panel.left, panel.py(value));
    }
    // The frame comes after the grid so that it covers the ends of the grid lines. Its fill must
    // be none, since SVG fills a rect with black by default and that would hide the grid.
    svg.leaf("rect", {{"x", number(panel.left)},
                      {"y", number(panel.top)},
                      {"width", number(panel.width)},
                      {"height", number(panel.height)},
                      {"fill", "none"}})
        .line();
    svg.close("g").line();
    svg.open("g", {{"class", "labels"}, {"fill", "#222"}}).line();
    for (const AxisTick& tick : xTicks) {
        appendText(svg, panel.px(tick.value), bottom + 18, tick.label,
                   {{"class", "x-tick"}, {"text-anchor", "middle"}});
    }
    for (double value : yTicks.values) {
        // SVG places text by its baseline, so the 4 units down bring the label roughly level with
        // its tick.
        appendText(svg, panel.left - 8, panel.py(value) + 4, formatTick(value, yTicks.decimals),
                   {{"text-anchor", "end"}});
    }
    appendText(svg, panel.left + panel.width / 2, bottom + 40, xTitle,
               {{"text-anchor", "middle"}, {"font-size", "13"}});
    const double titleX = panel.left - 64;
    const double titleY = panel.top + panel.height / 2;
    // The title is turned about its own anchor point, so it stays centred on the panel's height
    // and reads upwards.
    appendText(svg, titleX, titleY, yTitle,
               {{"text-anchor", "middle"},
                {"font-size", "13"},
                {"transform", "rotate(-90 " + number(titleX) + " " + number(titleY) + ")"}});
    svg.close("g").line();
}

// Does not check that 0 is within the panel's y range. With a range of 10 to 20, top 50 and height
// 200, the line would land at y 450, well below the panel's bottom at 250, so the caller must
// choose the range or clip the line.
void appendZeroLine(Writer& svg, const Panel& panel, const std::string& width) {
    svg.leaf("line", {{"class", "zero"},
                      {"x1", number(panel.left)},
                      {"y1", number(panel.py(0))},
                      {"x2", number(panel.left + panel.width)},
                      {"y2", number(panel.py(0))},
                      {"stroke", "#000"},
                      {"stroke-width", width}})
        .line();
}

// The id must be unique in the document and be the one passed as clip to openPanelGroup.
void appendClip(Writer& svg, const std::string& id, const Panel& panel) {
    svg.open("clipPath", {{"id", id}})
        .leaf("rect", {{"x", number(panel.left)},
                       {"y", number(panel.top)},
                       {"width", number(panel.width)},
                       {"height", number(panel.height)}})
        .close("clipPath")
        .line();
}

// Leaves the group open for the caller to close. The round line cap is what makes the zero-length
// lines of appendStretch visible, and without the fill of none SVG would fill the area under the
// lines.
void openPanelGroup(Writer& svg, const std::string& id, const std::string& clip) {
    svg.open("g", {{"id", id},
                   {"clip-path", "url(#" + clip + ")"},
                   {"fill", "none"},
                   {"stroke-linejoin", "round"},
                   {"stroke-linecap", "round"}})
        .line();
}

// Adds the same kDescriptionHeight by which appendHeading moves the subtitle down, so the two must
// change together or the heading and first panel may overlap.
double headingBottom(const std::string& description) {
    return kTop + (description.empty() ? 0 : kDescriptionHeight);
}

double figureTop(const Evolution& evolution) {
    return headingBottom(evolution.description);
}

std::string paletteColour(std::size_t index) {
    static constexpr std::array<const char*, 10> kColours{
        "#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00",
        "#56b4e9", "#000000", "#882255", "#44aa99", "#999933"};
    // Index 12 wraps to entry 2, the third colour.
    return kColours[index % kColours.size()];
}

// Leaves the svg element open until endDocument. The viewBox has the same size as the document, so
// one coordinate unit is one pixel at natural size, which the thinning by whole x columns relies
// on. The white background is written here so that everything later is painted over it.
void startDocument(Writer& svg, double width, double height, const std::string& title) {
    svg.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg.open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                     {"version", "1.1"},
                     {"width", number(width)},
                     {"height", number(height)},
                     {"viewBox", "0 0 " + number(width) + " " + number(height)},
                     {"font-family", "DejaVu Sans, Liberation Sans, Arial, sans-serif"},
                     {"font-size", "12"}})
        .line();
    svg.element("title", {}, title);
    svg.leaf("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}}).line();
}

void appendHeading(Writer& svg, const Evolution& evolution, const std::string& title,
                   const std::string& subtitle) {
    appendHeading(svg, title, evolution.description, subtitle);
}

void appendHeading(Writer& svg, const std::string& title, const std::string& description,
                   const std::string& subtitle) {
    const Attributes small{{"font-size", "12"}, {"fill", "#444"}};
    appendText(svg, kLeft, 28, title, {{"font-size", "18"}, {"font-weight", "bold"}});
    double y = 50;
    // With a description the subtitle moves down by one step; without one it takes that place, so
    // no gap is left.
    if (!description.empty()) {
        appendText(svg, kLeft, y, description, Attributes{{"class", "description"}} + small);
        y += kDescriptionHeight;
    }
    appendText(svg, kLeft, y, subtitle, small);
}

// Must come last, after the open groups have been closed.
void endDocument(Writer& svg) {
    svg.close("svg").line();
}

}  // namespace lido::plot::svg
