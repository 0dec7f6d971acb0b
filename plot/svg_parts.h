// The pieces the SVG figures are built of: value ranges, panels and their axes, text, and lines
// thinned to what a picture can show. Internal to lido-plot.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "plot/evolution.h"

namespace lido::plot::svg {

// Page layout shared by the figures, in pixels: the panels on the left, the legend on the right.
inline constexpr double kWidth = 1100;
inline constexpr double kLeft = 90;        // room for the y tick labels and the axis title
inline constexpr double kPlotWidth = 760;  // every panel
inline constexpr double kLegendLeft = kLeft + kPlotWidth + 30;
inline constexpr double kTop = 70;                  // below the title and the subtitle
inline constexpr double kPanelGap = 80;             // x tick labels and axis title of a panel
inline constexpr double kBottom = 60;               // below the last panel
inline constexpr std::size_t kNoteCharacters = 34;  // a legend note's line, in characters

// Points closer than this (in pixels) to the simplified line are left out of it.
inline constexpr double kTolerance = 0.2;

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
    // one unit on either side of its value.
    Range padded(double share) const {
        Range range = *this;
        if (range.empty()) {
            range.low = 0;
            range.high = 0;
        }
        double pad = range.span() * share;
        if (!(pad > 0)) {
            pad = 1;
        }
        range.low -= pad;
        range.high += pad;
        return range;
    }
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

// Text with the characters XML reserves escaped, and control bytes as "?".
std::string escaped(std::string_view text);
// A drawing coordinate rounded to one decimal.
std::string number(double value);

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
void appendPath(std::string& svg, const std::string& cssClass, const std::string& d,
                const std::string& colour, const std::string& extra, const std::string& title);
void appendText(std::string& svg, double x, double y, const std::string& text,
                const std::string& attributes = "");
// Frame, grid, ticks and tick labels of a panel, and its axis titles.
void appendAxes(std::string& svg, const Panel& panel, const std::string& yTitle,
                const std::string& xTitle, double yTickTarget);
void appendClip(std::string& svg, const std::string& id, const Panel& panel);

// The document's start (XML declaration, the svg element, its title and white background) and
// its end.
std::string documentStart(double width, double height, const std::string& title);
inline constexpr const char* kDocumentEnd = "</svg>\n";

}  // namespace lido::plot::svg
