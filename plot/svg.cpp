// The SVG picture: a plan view of the shorelines and, below it, their change from the initial
// shoreline, with axes at round numbers and a legend on the right.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "plot/numbers.h"
#include "plot/writers.h"

namespace lido::plot {

namespace {

// Page layout in pixels.
constexpr double kWidth = 1100;
constexpr double kLeft = 90;        // room for the y tick labels and the axis title
constexpr double kPlotWidth = 760;  // both panels
constexpr double kLegendLeft = kLeft + kPlotWidth + 30;
constexpr double kPlanTop = 70;
constexpr double kFittedPlanHeight = 400;
constexpr double kMinPlanHeight = 120;
constexpr double kMaxPlanHeight = 4000;
constexpr double kPanelGap = 80;  // x tick labels and axis title of the plan view
constexpr double kChangeHeight = 200;
constexpr double kBottom = 60;
constexpr std::size_t kLegendRunEntries = 12;  // more drawn runs get a colour bar instead
// Points closer than this to the simplified line are left out of it.
constexpr double kTolerance = 0.2;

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
    keep.front() = true;
    keep.back() = true;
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
        if (vertex == previous) {
            continue;
        }
        d += emitted == 0 ? (d.empty() ? "M" : " M") : " ";
        d += vertex;
        previous = vertex;
        ++emitted;
    }
    if (emitted == 1) {
        d += " h0";  // a lone point: a zero-length line that the round line cap shows as a dot
    }
}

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

void appendPath(std::string& svg, const std::string& cssClass, const std::string& d,
                const std::string& colour, const std::string& extra, const std::string& title) {
    if (d.empty()) {
        return;
    }
    svg += "<path class=\"" + cssClass + "\" stroke=\"" + colour + "\"" + extra + " d=\"" + d +
           "\"><title>" + escaped(title) + "</title></path>\n";
}

void appendText(std::string& svg, double x, double y, const std::string& text,
                const std::string& attributes = "") {
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\"" + attributes + ">" +
           escaped(text) + "</text>\n";
}

// Frame, grid, ticks and tick labels of a panel, and its y axis title.
void appendAxes(std::string& svg, const Panel& panel, const std::string& yTitle,
                const std::string& xTitle, double yTickTarget) {
    double bottom = panel.top + panel.height;
    double right = panel.left + panel.width;
    Ticks xTicks = roundTicks(panel.x.low, panel.x.high, 8);
    Ticks yTicks = roundTicks(panel.y.low, panel.y.high, static_cast<int>(yTickTarget));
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
    svg += "<rect x=\"" + number(panel.left) + "\" y=\"" + number(panel.top) + "\" width=\"" +
           number(panel.width) + "\" height=\"" + number(panel.height) + "\" fill=\"none\"/>\n";
    svg += "</g>\n<g class=\"labels\" fill=\"#222\">\n";
    for (double value : xTicks.values) {
        appendText(svg, panel.px(value), bottom + 18, formatTick(value, xTicks.decimals),
                   " text-anchor=\"middle\"");
    }
    for (double value : yTicks.values) {
        appendText(svg, panel.left - 8, panel.py(value) + 4, formatTick(value, yTicks.decimals),
                   " text-anchor=\"end\"");
    }
    appendText(svg, panel.left + panel.width / 2, bottom + 40, xTitle,
               " text-anchor=\"middle\" font-size=\"13\"");
    double titleX = panel.left - 64;
    double titleY = panel.top + panel.height / 2;
    appendText(svg, titleX, titleY, yTitle,
               " text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 " + number(titleX) +
                   " " + number(titleY) + ")\"");
    svg += "</g>\n";
}

void appendClip(std::string& svg, const std::string& id, const Panel& panel) {
    svg += "<clipPath id=\"" + id + "\"><rect x=\"" + number(panel.left) + "\" y=\"" +
           number(panel.top) + "\" width=\"" + number(panel.width) + "\" height=\"" +
           number(panel.height) + "\"/></clipPath>\n";
}

constexpr const char* kLimitColour = "#8c8c8c";
constexpr const char* kInitialColour = "#000000";
constexpr const char* kLimitStyle = " stroke-width=\"1.5\" stroke-dasharray=\"6 4\"";
constexpr const char* kInitialStyle = " stroke-width=\"1.8\"";
constexpr const char* kRunStyle = " stroke-width=\"1.2\"";

// The id of a run's path in a panel: "plan-run-3" for the third run.
std::string runId(const char* panel, std::size_t index) {
    return std::string(" id=\"") + panel + "-run-" + std::to_string(index + 1) + "\"";
}

void appendLegendLine(std::string& svg, double y, const std::string& colour,
                      const std::string& style, const std::string& label) {
    svg += "<path stroke=\"" + colour + "\"" + style + " d=\"M" + number(kLegendLeft) + "," +
           number(y) + " h28\"/>\n";
    appendText(svg, kLegendLeft + 36, y + 4, label);
}

void appendLegend(std::string& svg, const Evolution& evolution,
                  const std::vector<std::size_t>& drawn) {
    std::size_t runs = evolution.runs.size();
    double y = kPlanTop + 8;
    svg += "<g class=\"legend\" fill=\"#222\" stroke-linecap=\"round\">\n";
    appendLegendLine(svg, y, kLimitColour, kLimitStyle, "Limit line");
    y += 20;
    appendLegendLine(svg, y, kInitialColour, kInitialStyle, "Initial shoreline");
    y += 28;
    if (drawn.size() <= kLegendRunEntries) {
        for (std::size_t index : drawn) {
            appendLegendLine(svg, y, runColour(index, runs), kRunStyle,
                             runDescription(evolution.runs[index]));
            y += 20;
        }
    } else {
        // A colour bar from the first run (top) to the last (bottom).
        svg += "<defs><linearGradient id=\"run-colours\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
        for (int stop = 0; stop <= 8; ++stop) {
            double share = stop / 8.0;
            auto index =
                static_cast<std::size_t>(std::lround(share * static_cast<double>(runs - 1)));
            svg += "<stop offset=\"" + number(share) + "\" stop-color=\"" + runColour(index, runs) +
                   "\"/>";
        }
        svg += "</linearGradient></defs>\n";
        double barHeight = 160;
        svg += "<rect x=\"" + number(kLegendLeft + 6) + "\" y=\"" + number(y - 6) +
               "\" width=\"16\" height=\"" + number(barHeight) +
               "\" fill=\"url(#run-colours)\"/>\n";
        appendText(svg, kLegendLeft + 36, y + 4, runDescription(evolution.runs.front()));
        appendText(svg, kLegendLeft + 36, y + barHeight - 10,
                   runDescription(evolution.runs.back()));
        y += barHeight + 16;
    }
    std::vector<std::string> notes;
    if (drawn.size() < runs) {
        notes = {std::to_string(drawn.size()) + " of " + std::to_string(runs) + " runs drawn,",
                 "evenly spaced; the first and", "the last are always drawn.",
                 "The CSV and the DXF hold", "every run."};
    } else {
        notes = {std::to_string(runs) + (runs == 1 ? " run" : " runs") + ", all drawn."};
    }
    notes.push_back(std::to_string(evolution.distance.size()) + " coastline points.");
    bool gaps = std::any_of(drawn.begin(), drawn.end(), [&](std::size_t index) {
        const auto& shore = evolution.runs[index].vertices.shore;
        return std::find(shore.begin(), shore.end(), kUnknown) != shore.end();
    });
    if (gaps) {
        notes.insert(notes.end(), {"Gaps: points that a script", "shows as asterisks (lido's",
                                   "form of a negative value)."});
    }
    y += 6;
    for (const std::string& note : notes) {
        appendText(svg, kLegendLeft, y, note, " font-size=\"11\"");
        y += 15;
    }
    svg += "</g>\n";
}

}  // namespace

std::vector<std::size_t> runsToDraw(std::size_t runCount, std::size_t maxRuns) {
    std::vector<std::size_t> drawn;
    if (runCount <= maxRuns) {
        for (std::size_t i = 0; i < runCount; ++i) {
            drawn.push_back(i);
        }
        return drawn;
    }
    // Evenly spaced: i * (runCount - 1) / (maxRuns - 1), rounded to nearest, in exact integers.
    // Since runCount > maxRuns the steps are more than one apart and no run repeats.
    for (std::size_t i = 0; i < maxRuns; ++i) {
        drawn.push_back((2 * i * (runCount - 1) + (maxRuns - 1)) / (2 * (maxRuns - 1)));
    }
    return drawn;
}

std::string runColour(std::size_t index, std::size_t count) {
    // Stops of a perceptually even ramp (the viridis colours, without their palest yellows,
    // which vanish on white).
    static constexpr std::array<std::array<int, 3>, 9> kStops{{{68, 1, 84},
                                                               {72, 36, 117},
                                                               {64, 67, 135},
                                                               {52, 94, 141},
                                                               {41, 120, 142},
                                                               {32, 144, 140},
                                                               {34, 167, 132},
                                                               {68, 190, 112},
                                                               {121, 209, 81}}};
    double share = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0;
    double position = share * (kStops.size() - 1);
    auto lower = std::min(static_cast<std::size_t>(position), kStops.size() - 2);
    double within = position - static_cast<double>(lower);
    char text[8];
    int channels[3];
    for (std::size_t c = 0; c < 3; ++c) {
        channels[c] = static_cast<int>(
            std::lround(kStops[lower][c] * (1 - within) + kStops[lower + 1][c] * within));
    }
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
    return text;
}

std::string makeSvg(const Evolution& evolution, const PictureOptions& options,
                    PictureSummary* summary) {
    const Coastline& coast = evolution.coast;
    const std::size_t points = evolution.distance.size();

    Range distances, positions, changes;
    for (const Run& run : evolution.runs) {
        for (std::size_t j = 0; j < points; ++j) {
            if (run.vertices.distance[j] != kUnknown) {
                distances.add(toUnits(run.vertices.distance[j]));
            }
            if (run.vertices.shore[j] != kUnknown) {
                double shore = toUnits(run.vertices.shore[j]);
                positions.add(shore);
                changes.add(shore - static_cast<double>(coast.shore[j]));
            }
        }
    }
    for (std::size_t j = 0; j < points; ++j) {
        positions.add(static_cast<double>(coast.shore[j]));
        positions.add(static_cast<double>(coast.limit[j]));
    }
    changes.add(0);

    Panel plan;
    plan.top = kPlanTop;
    plan.x = distances.empty() || distances.span() == 0 ? distances.padded(0) : distances;
    plan.y = positions.padded(0.04);
    double horizontalScale = plan.width / plan.x.span();
    double exaggeration = options.exaggeration;
    if (exaggeration > 0) {
        double verticalScale = exaggeration * horizontalScale;
        plan.height = plan.y.span() * verticalScale;
        if (plan.height > kMaxPlanHeight) {
            double largest = kMaxPlanHeight / (plan.y.span() * horizontalScale);
            throw OptionError("an exaggeration of " + formatSignificant(exaggeration) +
                              " makes the plan view " + number(plan.height) +
                              " pixels tall; at most " + formatSignificant(largest) +
                              " fits these data in " + number(kMaxPlanHeight) + " pixels");
        }
        if (plan.height < kMinPlanHeight) {
            // Flat data at a small exaggeration: show more of the cross-shore axis.
            double centre = (plan.y.low + plan.y.high) / 2;
            double half = kMinPlanHeight / verticalScale / 2;
            plan.y.low = centre - half;
            plan.y.high = centre + half;
            plan.height = kMinPlanHeight;
        }
    } else {
        plan.height = kFittedPlanHeight;
        exaggeration = (plan.height / plan.y.span()) / horizontalScale;
    }

    Panel change;
    change.top = plan.top + plan.height + kPanelGap;
    change.height = kChangeHeight;
    change.x = plan.x;
    change.y = changes.padded(0.08);
    double height = change.top + change.height + kBottom;

    std::vector<std::size_t> drawn = runsToDraw(evolution.runs.size(), options.maxRuns);
    if (summary != nullptr) {
        summary->drawnRuns = drawn.size();
        summary->exaggeration = exaggeration;
        summary->drawn = drawn;
        for (auto [panel, geometry] :
             {std::pair{&plan, &summary->plan}, {&change, &summary->change}}) {
            *geometry = {panel->left,  panel->top,    panel->width, panel->height,
                         panel->x.low, panel->x.high, panel->y.low, panel->y.high};
        }
    }

    std::string unit = options.unit.empty() ? "" : " (" + options.unit + ")";
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + number(kWidth) +
           "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
           number(height) +
           "\" font-family=\"DejaVu Sans, Liberation Sans, Arial, sans-serif\" "
           "font-size=\"12\">\n";
    svg += "<title>" + escaped(evolution.base) + ": shoreline evolution</title>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<defs>\n";
    appendClip(svg, "plan-area", plan);
    appendClip(svg, "change-area", change);
    svg += "</defs>\n";
    appendText(svg, kLeft, 28, evolution.base + ": shoreline evolution",
               " font-size=\"18\" font-weight=\"bold\"");
    appendText(svg, kLeft, 50,
               "Plan view, cross-shore exaggeration " + formatSignificant(exaggeration) + "\u00d7" +
                   (options.exaggeration > 0 ? "" : " (fitted to the data)"),
               " font-size=\"12\" fill=\"#444\"");

    const std::string xTitle = "Alongshore distance" + unit;
    appendAxes(svg, plan, "Shore position" + unit, xTitle, plan.height / 60);
    appendAxes(svg, change, "Change from initial position" + unit, xTitle, 5);

    const std::vector<Hundredths>& distance = evolution.distance;
    svg +=
        "<g id=\"plan\" clip-path=\"url(#plan-area)\" fill=\"none\" stroke-linejoin=\"round\" "
        "stroke-linecap=\"round\">\n";
    appendPath(svg, "limit",
               pathData(plan, distance,
                        [&](std::size_t j, double& value) {
                            value = static_cast<double>(coast.limit[j]);
                            return true;
                        }),
               kLimitColour, kLimitStyle, "Limit line");
    appendPath(svg, "initial",
               pathData(plan, distance,
                        [&](std::size_t j, double& value) {
                            value = static_cast<double>(coast.shore[j]);
                            return true;
                        }),
               kInitialColour, kInitialStyle, "Initial shoreline");
    for (std::size_t index : drawn) {
        const Run& run = evolution.runs[index];
        appendPath(svg, "run",
                   pathData(plan, run.vertices.distance,
                            [&](std::size_t j, double& value) {
                                if (run.vertices.shore[j] == kUnknown) {
                                    return false;
                                }
                                value = toUnits(run.vertices.shore[j]);
                                return true;
                            }),
                   runColour(index, evolution.runs.size()), kRunStyle + runId("plan", index),
                   runDescription(run));
    }
    svg += "</g>\n";

    svg +=
        "<g id=\"change\" clip-path=\"url(#change-area)\" fill=\"none\" "
        "stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    svg += "<line class=\"zero\" x1=\"" + number(change.left) + "\" y1=\"" + number(change.py(0)) +
           "\" x2=\"" + number(change.left + change.width) + "\" y2=\"" + number(change.py(0)) +
           "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    for (std::size_t index : drawn) {
        const Run& run = evolution.runs[index];
        appendPath(svg, "change",
                   pathData(change, run.vertices.distance,
                            [&](std::size_t j, double& value) {
                                if (run.vertices.shore[j] == kUnknown) {
                                    return false;
                                }
                                value = toUnits(run.vertices.shore[j]) -
                                        static_cast<double>(coast.shore[j]);
                                return true;
                            }),
                   runColour(index, evolution.runs.size()), kRunStyle + runId("change", index),
                   runDescription(run));
    }
    svg += "</g>\n";
    appendText(svg, kLeft, change.top - 12,
               "Shoreline change from the initial position, run by run",
               " font-size=\"12\" fill=\"#444\"");
    appendLegend(svg, evolution, drawn);
    svg += "</svg>\n";
    return svg;
}

}  // namespace lido::plot
