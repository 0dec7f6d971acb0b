// The pieces the figures are built of: value ranges, panels and their axes, headings, and lines
// thinned to what a picture can show. Internal to the writers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "plot/evolution.h"
#include "plot/layout.h"
#include "plot/svg.h"

namespace lido::plot::svg {

using namespace layout;

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool empty() const { return low > high; }
    double span() const { return high - low; }
    // Widens the range by a share of its span on each side; an empty or zero range becomes
    // one unit on either side of its value (or more, where one unit is below the resolution of
    // so large a value).
    Range padded(double share) const;
};

struct Panel {
    double left = kLeft;
    double top = 0;
    double width = kPlotWidth;
    double height = 0;
    Range x, y;
    double px(double value) const { return left + (value - x.low) / x.span() * width; }
    double py(double value) const { return top + (y.high - value) / y.span() * height; }
};

struct Point {
    double x, y;
};

// Appends one unbroken stretch of a line to a path, thinned: per pixel column the first, lowest,
// highest and last point, then every point within kTolerance of the line through its neighbours
// left out.
void appendStretch(std::string& d, const std::vector<Point>& points);

// Builds a path from the values of each point, breaking it where a value is not known.
template <typename ValueAt>
std::string pathData(const Panel& panel, const std::vector<Hundredths>& distance, ValueAt valueAt) {
    std::string d;
    std::vector<Point> stretch;
    for (std::size_t j = 0; j <= distance.size(); ++j) {
        double value = 0;
        if (j < distance.size() && distance[j] != kUnknown && valueAt(j, value)) {
            stretch.push_back({panel.px(toUnits(distance[j])), panel.py(value)});
        } else if (!stretch.empty()) {
            appendStretch(d, stretch);
            stretch.clear();
        }
    }
    return d;
}

// A path of a class and colour with further attributes and a title; nothing for an empty path.
void appendPath(Writer& svg, const std::string& cssClass, const std::string& d,
                const std::string& colour, const Attributes& extra, const std::string& title);
void appendText(Writer& svg, double x, double y, std::string_view text,
                const Attributes& extra = {});
// A straight line from (x1, y1) to (x2, y2).
void appendLine(Writer& svg, double x1, double y1, double x2, double y2,
                const Attributes& extra = {});
// A tick placed by the caller: its value on the axis and its label (a date, say).
struct AxisTick {
    double value = 0;
    std::string label;
};
// Frame, grid, ticks and tick labels of a panel, and its axis titles; the x ticks at round
// numbers, or those given.
void appendAxes(Writer& svg, const Panel& panel, const std::string& yTitle,
                const std::string& xTitle, double yTickTarget,
                const std::vector<AxisTick>* xTicks = nullptr);
// The line of the value 0 across a panel, black, of the width given.
void appendZeroLine(Writer& svg, const Panel& panel, const std::string& width);
void appendClip(Writer& svg, const std::string& id, const Panel& panel);
// "<g id=... clip-path=... fill="none" ...>": the group of a panel's lines, drawn within it.
void openPanelGroup(Writer& svg, const std::string& id, const std::string& clip);

// Where a figure's first panel and its legend start: below the title, the session's description
// line when there is one, and the subtitle.
double figureTop(const Evolution& evolution);

// The document's start (XML declaration, the svg element, its title and white background), and
// the heading: the title, the session's description line when there is one and the subtitle.
void startDocument(Writer& svg, double width, double height, const std::string& title);
void appendHeading(Writer& svg, const Evolution& evolution, const std::string& title,
                   const std::string& subtitle);
void appendHeading(Writer& svg, const std::string& title, const std::string& description,
                   const std::string& subtitle);
// The top of the first panel below such a heading.
double headingBottom(const std::string& description);

// Colours that stay apart for readers with any common colour vision (Okabe and Ito), then two
// more of Tol's, repeated past the tenth.
std::string paletteColour(std::size_t index);
void endDocument(Writer& svg);

}  // namespace lido::plot::svg
