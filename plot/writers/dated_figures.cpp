// The figures of a dated study: time series with observations on a calendar axis, the Taylor
// diagram and the loss surface.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "legend.h"
#include "plot/dated.h"
#include "plot/numbers.h"
#include "plot/ticks.h"
#include "time_axis.h"

namespace lido::plot {

using namespace svg;

namespace {

// Builds SVG text for three kinds of figure, holding no state between calls. A public function
// first scans its data to settle the ranges and the mapping from data to page, in a Panel or a
// TaylorFrame, and only then writes, through one Writer that appends to the string it returns.
// Elements are painted in the order they are written, so the order of the drawing calls decides
// what covers what. The optional geometry argument receives the mapping the drawing used, and a
// null pointer skips it.
constexpr int kDateTarget = 6;  // date labels are wide: fewer ticks than numbers get
// Shared by the drawn lines and their legend entries, so that a change here keeps the two alike.
const Attributes kSeriesStyle{{"stroke-width", "1.6"}};
constexpr const char* kOptimumColour = "#d62728";
constexpr const char* kSearchedColour = "#e69f00";

// The braces fill PanelGeometry by position, so the order of these eight values has to follow the
// order of its fields.
void summarise(const Panel& panel, PanelGeometry* geometry) {
    if (geometry != nullptr) {
        *geometry = {panel.left,  panel.top,    panel.width, panel.height,
                     panel.x.low, panel.x.high, panel.y.low, panel.y.high};
    }
}

// An observation's marker: a dot ringed in white, so that it stands out on the model's line.
void appendObservation(Writer& svg, double x, double y, const std::string& colour,
                       const std::string& title) {
    svg.titled("circle",
               {{"class", "observation"},
                {"cx", number(x)},
                {"cy", number(y)},
                {"r", "4.5"},
                {"fill", colour},
                {"stroke", "#ffffff"},
                {"stroke-width", "1"}},
               title);
}

// The document's start, with the clip of its one panel, and its heading.
void startFigure(Writer& svg, double height, const std::string& title,
                 const std::string& description, const std::string& subtitle,
                 const std::string& clip, const Panel& panel) {
    // The clip's id has to be the one later given to openPanelGroup, since the group refers to the
    // clip by that name. The panel must already have its final place and size, because the clip is
    // written from it here.
    startDocument(svg, kWidth, height, title);
    svg.open("defs").line();
    appendClip(svg, clip, panel);
    svg.close("defs").line();
    appendHeading(svg, title, description, subtitle);
}

}  // namespace

std::string makeTimeSeriesSvg(const TimeSeriesFigure& figure, PanelGeometry* geometry) {
    Panel panel;
    panel.top = headingBottom(figure.description);
    panel.height = kTimePanelHeight;
    Range times, values;
    // Lines and observations share one pair of ranges, so both fit the same axes. A time counts
    // only when its value is finite: a series with missing values at its ends does not stretch the
    // date axis over them.
    for (const auto* group : {&figure.lines, &figure.observations}) {
        for (const DatedSeries& series : *group) {
            for (const DatedValue& v : series.values) {
                if (std::isfinite(v.value)) {
                    times.add(static_cast<double>(v.time));
                    values.add(v.value);
                }
            }
        }
    }
    if (times.empty()) {
        times.add(0);
    }
    // A single distinct time has a span of 0, which cannot be scaled to a width, so the axis is
    // widened by 86400 on both sides. With no data at all it runs from -86400 to 86400.
    panel.x = times.span() > 0 ? times : Range{times.low - 86400, times.high + 86400};
    if (values.empty()) {
        values.add(0);
    }
    panel.y = values.padded(0.08);
    const double height = panel.top + panel.height + kBottom + 20;

    std::string out;
    Writer svg(out);
    startFigure(svg, height, figure.title, figure.description, figure.subtitle, "series-area",
                panel);
    // The ends are rounded inwards, up at the low end and down at the high end, so that the whole
    // times handed to dateTicks never lie outside the panel. The axis takes the ticks by pointer,
    // as positions in the panel's own x units with ready-made labels.
    std::vector<AxisTick> ticks;
    for (const DateTick& tick :
         dateTicks(static_cast<DateTime>(std::ceil(panel.x.low)),
                   static_cast<DateTime>(std::floor(panel.x.high)), kDateTarget)) {
        ticks.push_back({static_cast<double>(tick.time), tick.label});
    }
    appendAxes(svg, panel, figure.yTitle, "Date (UTC)", 6, &ticks);

    openPanelGroup(svg, "series", "series-area");
    // Colours go by position in the list, here, for the observations and in the legend. Line k and
    // observation series k therefore share a colour, and reordering one list without the other
    // changes which of them look paired.
    for (std::size_t k = 0; k < figure.lines.size(); ++k) {
        const DatedSeries& series = figure.lines[k];
        DataLine line(panel);
        // A value that is not finite is passed on as an empty optional instead of being left out,
        // so that DataLine learns of the missing point at that time.
        for (const DatedValue& v : series.values) {
            line.add(static_cast<double>(v.time),
                     std::isfinite(v.value) ? std::optional<double>(v.value) : std::nullopt);
        }
        appendPath(svg, "model", line.finish(), paletteColour(k),
                   kSeriesStyle + Attributes{{"id", "line-" + std::to_string(k + 1)}}, series.name);
    }
    // The clipped group has to end here: the observations that follow would otherwise be children
    // of it, and a marker on the panel's edge would be cut.
    svg.close("g").line();
    // The observations above the lines, never clipped: the axis holds them all.
    svg.open("g", {{"id", "observations"}}).line();
    for (std::size_t k = 0; k < figure.observations.size(); ++k) {
        const DatedSeries& series = figure.observations[k];
        for (const DatedValue& v : series.values) {
            // The same test as in the range scan above, so every marker drawn has a time and a
            // value that the axes were built to hold.
            if (std::isfinite(v.value)) {
                appendObservation(
                    svg, panel.px(static_cast<double>(v.time)), panel.py(v.value), paletteColour(k),
                    series.name + ", " + formatDateTime(v.time) + ": " + formatRoundTrip(v.value));
            }
        }
    }
    svg.close("g").line();

    Legend legend(svg, panel.top);
    for (std::size_t k = 0; k < figure.lines.size(); ++k) {
        legend.line(paletteColour(k), kSeriesStyle, figure.lines[k].name);
    }
    for (std::size_t k = 0; k < figure.observations.size(); ++k) {
        legend.marker(paletteColour(k), MarkerShape::Circle, figure.observations[k].name);
    }
    legend.gap(6);
    for (const std::string& note : figure.notes) {
        legend.note(note);
    }
    // The legend writes to the same Writer as the rest, so it is finished before the document is
    // closed.
    legend.finish();
    endDocument(svg);
    summarise(panel, geometry);
    return out;
}

namespace {

// Where a Taylor diagram's points lie: the origin, the scale and the largest ratio drawn.
struct TaylorFrame {
    // Filled in by makeTaylorSvg before any drawing. The scale is radius / largestRatio, page
    // units for a ratio of 1, so a point with the largest ratio falls exactly on the outer arc.
    TaylorGeometry g;
    double radius = 420;
    bool negative = false;  // whether any correlation is negative (a half circle, not a quarter)

    double largest() const { return g.largestRatio; }
    Point at(double r, double s) const {
        // The correlation is the cosine of the angle from the horizontal, and the ratio is the
        // distance from the origin. With a scale of 280, r = 0.5 and s = 1 give 60 degrees: 140 to
        // the right of the origin and about 242.5 above it, subtracted because y grows downwards
        // on the page. The clamp matters for a correlation that rounding has left just above 1,
        // for which acos would return NaN.
        const double angle = std::acos(std::clamp(r, -1.0, 1.0));
        return Point{g.originX + s * g.scale * std::cos(angle),
                     g.originY - s * g.scale * std::sin(angle)};
    }
};

// The arcs of equal standard deviation ratio, the rays of equal correlation, the arcs of equal
// centred RMS difference and their labels.
void appendTaylorGrid(Writer& svg, const TaylorFrame& frame) {
    const TaylorGeometry& g = frame.g;
    const double radius = frame.radius;
    const double largest = frame.largest();
    const bool negative = frame.negative;
    auto at = [&](double r, double s) { return frame.at(r, s); };
    svg.open("defs").line();
    // A sector from the origin along the horizontal, then back over the top to r = 0, or to r = -1
    // for a half circle. It is needed because the RMS arcs are written as whole circles, which
    // would otherwise run below the base line and past the outer arc.
    svg.open("clipPath", {{"id", "taylor-area"}})
        .leaf("path", {{"d", "M" + number(g.originX) + "," + number(g.originY) + " L" +
                                 number(g.originX + radius) + "," + number(g.originY) + " A" +
                                 number(radius) + "," + number(radius) + " 0 0 0 " +
                                 number(at(negative ? -1 : 0, largest).x) + "," +
                                 number(at(negative ? -1 : 0, largest).y) + " Z"}})
        .close("clipPath")
        .line();
    svg.close("defs").line();
    // One set of round values serves the ratio arcs, the RMS arcs and the labels under the base
    // line, so the three stay in step.
    const Ticks ratios = roundTicks(0, largest, 6);
    svg.open("g", {{"class", "axes"}, {"fill", "none"}, {"stroke", "#bbbbbb"}}).line();
    // Arcs of equal standard deviation ratio, and the rays of equal correlation.
    for (double s : ratios.values) {
        // A ratio of 0 would be an arc of radius 0. The origin still gets its label further down.
        if (s <= 0) {
            continue;
        }
        // The arc starts on the horizontal and ends at r = 0 or r = -1. The sweep flag of 0 takes
        // it anticlockwise on the page, over the top, as in the clip path.
        const Point end = at(negative ? -1 : 0, s);
        svg.leaf("path", {{"d", "M" + number(g.originX + s * g.scale) + "," + number(g.originY) +
                                    " A" + number(s * g.scale) + "," + number(s * g.scale) +
                                    " 0 0 0 " + number(end.x) + "," + number(end.y)}})
            .line();
    }
    std::vector<double> correlations{0, 0.2, 0.4, 0.6, 0.8, 0.9, 0.95, 0.99, 1};
    // The list above already holds 0, so only the values below it are added. They mirror the
    // positive ones and would point left of the origin in a quarter circle.
    if (negative) {
        for (double r : {-0.2, -0.4, -0.6, -0.8, -0.9, -0.95, -0.99, -1.0}) {
            correlations.push_back(r);
        }
    }
    for (double r : correlations) {
        const Point end = at(r, largest);
        appendLine(svg, g.originX, g.originY, end.x, end.y, {{"stroke", "#dddddd"}});
    }
    // The centred RMS difference, in units of the observations' deviation, about (1, 0).
    svg.open("g", {{"class", "rms-arcs"}, {"stroke", "#88bb88"}, {"stroke-dasharray", "4 3"}})
        .line();
    for (double e : ratios.values) {
        if (e > 0 && e < largest) {
            // The observations lie at ratio 1 and correlation 1, one scale to the right of the
            // origin. By the law of cosines the squared distance from there to a point is 1 + s² -
            // 2sr, which is the squared centred RMS difference in units of the observed deviation.
            // For s = 1 and r = 0.5 the distance is 1, so that point lies on the circle for e = 1.
            svg.leaf("circle", {{"cx", number(g.originX + g.scale)},
                                {"cy", number(g.originY)},
                                {"r", number(e * g.scale)},
                                {"clip-path", "url(#taylor-area)"}})
                .line();
        }
    }
    svg.close("g").line();
    svg.close("g").line();
    svg.open("g", {{"class", "labels"}, {"fill", "#222222"}}).line();
    for (double s : ratios.values) {
        appendText(svg, g.originX + s * g.scale, g.originY + 18, formatTick(s, ratios.decimals),
                   {{"text-anchor", "middle"}});
    }
    for (double r : correlations) {
        // Just beyond the outer arc: with a radius of 420 the labels lie 436.8 from the origin.
        // Labels on the left half end at their position and the others start there, so that the
        // text runs away from the diagram.
        const Point label = at(r, largest * 1.04);
        appendText(svg, label.x, label.y + 4, formatSignificant(r),
                   {{"text-anchor", r < 0 ? "end" : "start"}, {"font-size", "11"}});
    }
    appendText(svg, g.originX + radius / 2, g.originY + 40,
               "Standard deviation ratio \u03c3 model / \u03c3 observed",
               {{"text-anchor", "middle"}, {"font-size", "13"}});
    // The function at takes a correlation, not an angle, so the direction of 45 degrees is given
    // as its cosine.
    const Point rayTitle = at(std::cos(std::numbers::pi / 4), largest * 1.1);
    appendText(svg, rayTitle.x, rayTitle.y, "Correlation", {{"font-size", "13"}});
    svg.close("g").line();
}

// A rectangle on the page, for keeping names apart.
struct Box {
    double left, top, right, bottom;
    // The comparisons are strict, so boxes that merely share an edge do not overlap.
    bool overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

// Each point's name beside its dot, at the first of eight places around it that covers no dot,
// not the observations' square and no name placed before (the upper right when none is free), so
// that the names of transects that score alike stay readable.
void appendTaylorNames(Writer& svg, const std::vector<Point>& dots, Point observed,
                       const std::vector<const TaylorPoint*>& shown) {
    // Estimates for the 11-unit font, not measurements: the width of a character, and the height
    // above and below the base line. kDot is half the side of the square kept free about a dot,
    // and also half of the observations' 12-unit square.
    constexpr double kCharWidth = 6.5, kAscent = 9, kDescent = 3, kDot = 6;
    struct Place {
        double dx, dy;
        const char* anchor;
    };
    // In order of preference, with the first also the fallback. The offsets run from the dot's
    // centre to the text's anchor on its base line, and a negative dy is upwards.
    static constexpr Place kPlaces[] = {{7, -7, "start"},   {7, 15, "start"}, {-7, -7, "end"},
                                        {-7, 15, "end"},    {9, 4, "start"},  {-9, 4, "end"},
                                        {0, -10, "middle"}, {0, 19, "middle"}};
    std::vector<Box> taken{
        {observed.x - kDot, observed.y - kDot, observed.x + kDot, observed.y + kDot}};
    // All dots are entered before the first name is placed, so that an early name also keeps clear
    // of the dots of later points.
    for (const Point& dot : dots) {
        taken.push_back({dot.x - kDot, dot.y - kDot, dot.x + kDot, dot.y + kDot});
    }
    for (std::size_t k = 0; k < shown.size(); ++k) {
        // size() counts bytes, so a name with characters outside ASCII is taken to be wider than
        // it has letters.
        const double width = kCharWidth * static_cast<double>(shown[k]->name.size());
        auto boxAt = [&](const Place& place) {
            const double x = dots[k].x + place.dx, y = dots[k].y + place.dy;
            // The anchor's first letter tells where the text lies about x: it starts there, ends
            // there or is centred. A name of 8 characters is taken as 52 wide, so for a dot at
            // (300, 200) the first place gives a box from 307 to 359 across and from 184 to 196
            // down.
            const double left = place.anchor[0] == 's'   ? x
                                : place.anchor[0] == 'e' ? x - width
                                                         : x - width / 2;
            return Box{left, y - kAscent, left + width, y + kDescent};
        };
        const Place* chosen = &kPlaces[0];
        for (const Place& place : kPlaces) {
            const Box box = boxAt(place);
            if (std::none_of(taken.begin(), taken.end(),
                             [&](const Box& other) { return box.overlaps(other); })) {
                chosen = &place;
                break;
            }
        }
        // Entered even when the fallback was used and overlaps something, so that later names
        // still try to avoid it.
        taken.push_back(boxAt(*chosen));
        appendText(
            svg, dots[k].x + chosen->dx, dots[k].y + chosen->dy, shown[k]->name,
            {{"class", "taylor-name"}, {"font-size", "11"}, {"text-anchor", chosen->anchor}});
    }
}

// The observations, each transect's point and the legend.
void appendTaylorPoints(Writer& svg, const TaylorFrame& frame,
                        const std::vector<const TaylorPoint*>& shown) {
    // The observations: a square, apart from the transects' dots.
    svg.titled("rect",
               {{"id", "observed"},
                {"x", number(frame.g.originX + frame.g.scale - 6)},
                {"y", number(frame.g.originY - 6)},
                {"width", "12"},
                {"height", "12"},
                {"fill", "#000000"}},
               "The observations: correlation 1, ratio 1");
    // Runs parallel to shown: appendTaylorNames reads dots[k] as the position of shown[k], so
    // every shown point must add exactly one entry, in order.
    std::vector<Point> dots;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const TaylorPoint& point = *shown[k];
        const Point p = frame.at(point.correlation, point.stdRatio);
        dots.push_back(p);
        svg.titled("circle",
                   {{"class", "taylor-point"},
                    {"cx", number(p.x)},
                    {"cy", number(p.y)},
                    {"r", "5"},
                    {"fill", paletteColour(k)},
                    {"stroke", "#ffffff"}},
                   point.name + ": r " + formatSignificant(point.correlation) + ", ratio " +
                       formatSignificant(point.stdRatio));
    }
    // Called after the loop because it needs all the dots, and because names written last are not
    // covered by a later dot.
    appendTaylorNames(svg, dots, {frame.g.originX + frame.g.scale, frame.g.originY}, shown);
    Legend legend(svg, kTop + 20);
    legend.swatch({{"fill", "#000000"}}, "Observations");
    for (std::size_t k = 0; k < shown.size(); ++k) {
        legend.marker(paletteColour(k), MarkerShape::Circle,
                      shown[k]->name + ": r " + formatSignificant(shown[k]->correlation) +
                          ", \u03c3 ratio " + formatSignificant(shown[k]->stdRatio));
    }
    legend.gap(6);
    legend.note(
        "Dashed arcs: the centred root-mean-square difference from the observations, in units "
        "of their standard deviation. The nearer a point lies to the observations', the better.");
    legend.finish();
}

}  // namespace

std::string makeTaylorSvg(const TaylorDiagram& diagram, TaylorGeometry* geometry) {
    // Pointers into diagram.points, not copies, so the diagram has to stay unchanged while the
    // figure is drawn. The index in this list, not in the diagram's, picks a point's colour.
    std::vector<const TaylorPoint*> shown;
    double largest = 1.5;
    bool negative = false;
    for (const TaylorPoint& point : diagram.points) {
        // A point without a finite correlation and ratio, or with a negative ratio, has no place
        // in the diagram. It is left out of the drawing and the legend and does not affect the
        // scale.
        if (std::isfinite(point.correlation) && std::isfinite(point.stdRatio) &&
            point.stdRatio >= 0) {
            shown.push_back(&point);
            // Rounds up to the next half: 2.3 gives ceil(4.6) / 2 = 2.5. The small addition lifts
            // a ratio that is exactly a half to the next one, so 1.5 gives 2 and the dot does not
            // sit on the outer arc.
            largest = std::max(largest, std::ceil(point.stdRatio * 2 + 1e-9) / 2);
            negative = negative || point.correlation < 0;
        }
    }
    // A finite but huge ratio can overflow to infinity when doubled, which would make the scale 0.
    // The cap keeps the scale at 0.00042 or more.
    largest = std::min(largest, 1e6);
    TaylorFrame frame;
    frame.negative = negative;
    // A reference into the frame, so the assignments below complete the frame that the drawing
    // functions receive.
    TaylorGeometry& g = frame.g;
    // A half circle reaches one radius to the left of the origin, so the origin moves right by
    // that much. A quarter circle starts at the left margin.
    g.originX = kLeft + (negative ? frame.radius : 0);
    g.originY = kTop + 20 + frame.radius;
    g.scale = frame.radius / largest;
    g.largestRatio = largest;
    const double width = std::max(kWidth, g.originX + frame.radius + 300);
    const double height = g.originY + kBottom + 20;

    std::string out;
    Writer svg(out);
    startDocument(svg, width, height, diagram.title);
    appendHeading(svg, diagram.title, "", diagram.subtitle);
    appendTaylorGrid(svg, frame);
    appendTaylorPoints(svg, frame, shown);
    endDocument(svg);
    if (geometry != nullptr) {
        *geometry = g;
    }
    return out;
}

namespace {

// The edges of the cells about grid values: halfway between neighbours, and as far beyond the
// ends as the nearest half step (or 5 % of the value, or 0.5, for a grid of one value).
std::vector<double> cellEdges(const std::vector<double>& values) {
    // Needs at least one value, which makeLossSvg checks before calling, and returns one edge more
    // than there are values. The values 1, 2, 4 give 0.5, 1.5, 3, 5, so cells on an uneven grid
    // differ in width and their values need not lie at the centre.
    std::vector<double> edges;
    if (values.size() == 1) {
        // The absolute value keeps the first edge below the second for a negative value too, and
        // the 0.5 keeps a single 0 from getting a cell without width. A single 20 gives 19 and 21.
        const double half = values[0] != 0 ? std::fabs(values[0]) * 0.05 : 0.5;
        return {values[0] - half, values[0] + half};
    }
    edges.push_back(values[0] - (values[1] - values[0]) / 2);
    for (std::size_t k = 1; k < values.size(); ++k) {
        edges.push_back((values[k - 1] + values[k]) / 2);
    }
    const std::size_t n = values.size();
    edges.push_back(values[n - 1] + (values[n - 1] - values[n - 2]) / 2);
    return edges;
}

// The colour of a loss: dark for the lowest of the surface, light for the highest, grey for a
// scenario that failed.
std::string lossShade(const Range& losses, double loss) {
    // Tested first, so the range is not read when no scenario succeeded and it is empty.
    if (!std::isfinite(loss)) {
        return "#bbbbbb";
    }
    // Surfaces whose losses are all equal have a span of 0 and take the darkest shade instead of
    // dividing by it. For losses from 2 to 6, a loss of 3 has the share 0.25 and becomes step 250
    // of the steps 0 to 1000.
    const double share = losses.span() > 0 ? (loss - losses.low) / losses.span() : 0;
    return runColour(static_cast<std::size_t>(std::lround(share * 1000)), 1001);
}

// The grid's cells, each shaded by its loss.
void appendLossCells(Writer& svg, const LossSurface& surface, const Panel& panel,
                     const std::vector<double>& xEdges, const std::vector<double>& yEdges,
                     const Range& losses) {
    auto shade = [&](double loss) { return lossShade(losses, loss); };
    openPanelGroup(svg, "cells", "loss-area");
    for (std::size_t iy = 0; iy < surface.y.size(); ++iy) {
        for (std::size_t ix = 0; ix < surface.x.size(); ++ix) {
            // The losses are stored row by row with x running fastest: with 5 x values, iy = 2 and
            // ix = 3 give index 13. A loss list shorter than the grid leaves the remaining cells
            // NaN, and they are drawn as failed.
            const std::size_t at = iy * surface.x.size() + ix;
            const double loss = at < surface.loss.size() ? surface.loss[at]
                                                         : std::numeric_limits<double>::quiet_NaN();
            const double left = panel.px(xEdges[ix]), right = panel.px(xEdges[ix + 1]);
            // The cell's upper y edge is the top of the rectangle because page y grows downwards.
            // With grid values in ascending order this keeps the width and the height positive.
            const double top = panel.py(yEdges[iy + 1]), bottom = panel.py(yEdges[iy]);
            svg.titled("rect",
                       {{"class", "cell"},
                        {"x", number(left)},
                        {"y", number(top)},
                        {"width", number(right - left)},
                        {"height", number(bottom - top)},
                        {"fill", shade(loss)},
                        {"stroke", "none"}},
                       surface.xName + " " + formatSignificant(surface.x[ix]) + ", " +
                           surface.yName + " " + formatSignificant(surface.y[iy]) + ": loss " +
                           (std::isfinite(loss) ? formatSignificant(loss) : "failed"));
        }
    }
    svg.close("g").line();
}

// The points the search tried and the optimum it found.
void appendLossSearch(Writer& svg, const LossSurface& surface, const Panel& panel) {
    svg.open("g", {{"id", "search"}}).line();
    for (const LossSurface::Point& p : surface.searched) {
        svg.titled("circle",
                   {{"class", "searched"},
                    {"cx", number(panel.px(p.x))},
                    {"cy", number(panel.py(p.y))},
                    {"r", "2.5"},
                    {"fill", kSearchedColour},
                    {"stroke", "none"}},
                   surface.xName + " " + formatSignificant(p.x) + ", " + surface.yName + " " +
                       formatSignificant(p.y) + ": loss " + formatSignificant(p.loss));
    }
    // A ring without a fill, so that the cell and any searched point beneath the optimum stay
    // visible.
    svg.titled("circle",
               {{"id", "optimum"},
                {"cx", number(panel.px(surface.optimum.x))},
                {"cy", number(panel.py(surface.optimum.y))},
                {"r", "7"},
                {"fill", "none"},
                {"stroke", kOptimumColour},
                {"stroke-width", "2.5"}},
               "Optimum: " + surface.xName + " " + formatSignificant(surface.optimum.x) + ", " +
                   surface.yName + " " + formatSignificant(surface.optimum.y) + ", loss " +
                   formatSignificant(surface.optimum.loss));
    svg.close("g").line();
}

}  // namespace

std::string makeLossSvg(const LossSurface& surface, PanelGeometry* geometry) {
    Panel panel;
    panel.top = headingBottom("");
    panel.height = 440;
    panel.width = 560;
    // An empty grid axis gets no edges, since cellEdges reads the first value. The cell loops then
    // do nothing, and the search and the optimum can still be drawn.
    const std::vector<double> xEdges =
        surface.x.empty() ? std::vector<double>{} : cellEdges(surface.x);
    const std::vector<double> yEdges =
        surface.y.empty() ? std::vector<double>{} : cellEdges(surface.y);
    Range x, y, losses;
    for (double e : xEdges) {
        x.add(e);
    }
    for (double e : yEdges) {
        y.add(e);
    }
    // The search may have gone beyond the grid, so its points and the optimum widen the panel as
    // well: their markers are drawn in a group that is not clipped.
    for (const LossSurface::Point& p : surface.searched) {
        x.add(p.x);
        y.add(p.y);
    }
    x.add(surface.optimum.x);
    y.add(surface.optimum.y);
    // Failed scenarios stay out of the range. An infinite loss in it would leave no usable span
    // for shading the others.
    for (double loss : surface.loss) {
        if (std::isfinite(loss)) {
            losses.add(loss);
        }
    }
    // A grid of even one value has two edges and so a span. A span of 0 is left for an axis
    // without grid values, where all the searched points coincide with the optimum or there are
    // none.
    panel.x = x.span() > 0 ? x : x.padded(0);
    panel.y = y.span() > 0 ? y : y.padded(0);
    const double height = panel.top + panel.height + kBottom + 20;
    auto shade = [&](double loss) { return lossShade(losses, loss); };

    std::string out;
    Writer svg(out);
    startFigure(svg, height, surface.title, "", surface.subtitle, "loss-area", panel);
    // The cells go first because they fill their area. The axes come over them, and the search and
    // the optimum over both.
    appendLossCells(svg, surface, panel, xEdges, yEdges, losses);
    appendAxes(svg, panel, surface.yName, surface.xName, 6);
    appendLossSearch(svg, surface, panel);

    Legend legend(svg, panel.top);
    // With no finite loss the swatch is asked for with NaN, which gives the grey of a failed
    // scenario, and the label shows a dash in place of a number.
    legend.swatch(
        {{"fill", shade(losses.empty() ? std::numeric_limits<double>::quiet_NaN() : losses.low)}},
        "Lowest loss " + (losses.empty() ? std::string("-") : formatSignificant(losses.low)));
    legend.swatch(
        {{"fill", shade(losses.empty() ? std::numeric_limits<double>::quiet_NaN() : losses.high)}},
        "Highest loss " + (losses.empty() ? std::string("-") : formatSignificant(losses.high)));
    if (!surface.searched.empty()) {
        legend.dot(kSearchedColour, "Points of the search");
    }
    legend.line(kOptimumColour, {{"stroke-width", "2.5"}},
                "Optimum, loss " + formatSignificant(surface.optimum.loss));
    legend.gap(6);
    legend.note("Cells shade from dark (low loss) to light (high); grey: a scenario that failed.");
    legend.finish();
    endDocument(svg);
    summarise(panel, geometry);
    return out;
}

}  // namespace lido::plot
