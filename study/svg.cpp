// The study's figures as small SVG documents: a Taylor diagram, each transect's time series
// with its observations, and the calibration's loss surface.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "study/outputs.h"
#include "study/waves.h"

namespace lido::study {

namespace {

std::string num(double value) {
    char text[32];
    const double rounded = std::round(value * 100) / 100;
    const auto end = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded).ptr;
    return std::string(text, end);
}

std::string escaped(const std::string& text) {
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
                out += static_cast<unsigned char>(c) < 32 ? '?' : c;
        }
    }
    return out;
}

std::string header(double width, double height, const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "width=\"" +
           num(width) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " +
           num(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n<title>" +
           escaped(title) + "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
}

std::string label(double x, double y, const std::string& text, const char* anchor = "middle") {
    return "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\">" +
           escaped(text) + "</text>\n";
}

// Round steps for an axis over [low, high].
std::vector<double> ticks(double low, double high) {
    std::vector<double> out;
    if (!(high > low)) {
        return {low};
    }
    const double raw = (high - low) / 5;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    const double step = raw / power < 2 ? 2 * power : raw / power < 5 ? 5 * power : 10 * power;
    for (double v = std::ceil(low / step) * step; v <= high + 1e-9 * step; v += step) {
        out.push_back(v);
    }
    return out;
}

// The plot's frame with its ticks below and to the left, and the x axis' title.
template <typename X, typename Y>
std::string frame(double width, double height, double left, double right, double top, double bottom,
                  const std::vector<double>& xTicks, const std::vector<double>& yTicks, X px, Y py,
                  const std::string& xTitle) {
    std::string out = "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" +
                      num(width - left - right) + "\" height=\"" + num(height - top - bottom) +
                      "\" fill=\"none\" stroke=\"black\"/>\n";
    for (double t : xTicks) {
        out += label(px(t), height - bottom + 18, num(t));
    }
    for (double t : yTicks) {
        out += label(left - 6, py(t) + 4, num(t), "end");
    }
    return out + label(width / 2, height - 12, xTitle);
}

}  // namespace

std::string taylorSvg(const Score& score) {
    const double size = 480, cx = 60, cy = 420, radius = 340;
    double largest = 1.5;
    for (const Skill& s : score.perTransect) {
        if (std::isfinite(s.stdRatio)) {
            largest = std::max(largest, std::ceil(s.stdRatio * 2) / 2);
        }
    }
    const double scale = radius / largest;
    std::string out = header(size + 40, size, "Taylor diagram");
    out += label(size / 2, 24, "Taylor diagram: standard deviation ratio and correlation");
    // Arcs of equal standard deviation ratio and the correlation rays.
    for (double s = 0.5; s <= largest + 1e-9; s += 0.5) {
        out += "<path d=\"M " + num(cx + s * scale) + " " + num(cy) + " A " + num(s * scale) + " " +
               num(s * scale) + " 0 0 0 " + num(cx) + " " + num(cy - s * scale) +
               "\" fill=\"none\" stroke=\"#bbb\"/>\n";
        out += label(cx + s * scale, cy + 16, num(s));
    }
    for (double r : {0.0, 0.2, 0.4, 0.6, 0.8, 0.9, 0.95, 0.99}) {
        const double a = std::acos(r);
        const double x = cx + radius * std::cos(a), y = cy - radius * std::sin(a);
        out += "<line x1=\"" + num(cx) + "\" y1=\"" + num(cy) + "\" x2=\"" + num(x) + "\" y2=\"" +
               num(y) + "\" stroke=\"#ddd\"/>\n";
        out += label(cx + (radius + 14) * std::cos(a), cy - (radius + 14) * std::sin(a), num(r));
    }
    // The centred RMS difference arcs around the observations' point (1, 0).
    for (double e = 0.5; e <= largest; e += 0.5) {
        out += "<circle cx=\"" + num(cx + scale) + "\" cy=\"" + num(cy) + "\" r=\"" +
               num(e * scale) + "\" fill=\"none\" stroke=\"#9c9\" stroke-dasharray=\"4 3\"/>\n";
    }
    out += "<circle id=\"observed\" cx=\"" + num(cx + scale) + "\" cy=\"" + num(cy) +
           "\" r=\"5\" fill=\"black\"/>\n";
    for (std::size_t k = 0; k < score.perTransect.size(); ++k) {
        const Skill& s = score.perTransect[k];
        if (!std::isfinite(s.r) || !std::isfinite(s.stdRatio)) {
            continue;
        }
        const double a = std::acos(std::clamp(s.r, -1.0, 1.0));
        const double x = cx + s.stdRatio * scale * std::cos(a);
        const double y = cy - s.stdRatio * scale * std::sin(a);
        out += "<circle class=\"transect\" cx=\"" + num(x) + "\" cy=\"" + num(y) +
               "\" r=\"4\" fill=\"#c33\"><title>" + escaped(score.transects[k]) +
               "</title></circle>\n";
        out += label(x + 6, y - 6, score.transects[k], "start");
    }
    return out + "</svg>\n";
}

std::string timeSeriesSvg(const Study& study, const RunResult& result, const Score* score,
                          std::size_t transect) {
    const double width = 720, height = 360, left = 70, right = 20, top = 40, bottom = 50;
    const std::string& id = study.site().transects[transect].id;
    std::vector<std::pair<double, double>> model, observed;
    for (std::size_t k = 0; k < result.times.size(); ++k) {
        const double v = result.transect(k, transect);
        if (std::isfinite(v)) {
            model.emplace_back(decimalYear(result.times[k]), v);
        }
    }
    const StudyConfig& c = study.config();
    if (c.observations) {
        const std::size_t column = static_cast<std::size_t>(
            std::find(c.observations->transects.begin(), c.observations->transects.end(), id) -
            c.observations->transects.begin());
        if (column < c.observations->transects.size()) {
            for (std::size_t t = 0; t < c.observations->times.size(); ++t) {
                const double v = c.observations->at(t, column);
                if (std::isfinite(v)) {
                    observed.emplace_back(decimalYear(c.observations->times[t]), v);
                }
            }
        }
    }
    (void)score;
    double x0 = decimalYear(result.times.front()), x1 = decimalYear(result.times.back());
    double y0 = std::numeric_limits<double>::infinity(), y1 = -y0;
    for (const auto* set : {&model, &observed}) {
        for (const auto& [x, y] : *set) {
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (!(y1 > y0)) {
        y0 = (std::isfinite(y0) ? y0 : 0) - 1;
        y1 = y0 + 2;
    }
    const double pad = 0.05 * (y1 - y0);
    y0 -= pad;
    y1 += pad;
    if (!(x1 > x0)) {
        x1 = x0 + 1;
    }
    auto px = [&](double x) { return left + (x - x0) / (x1 - x0) * (width - left - right); };
    auto py = [&](double y) { return top + (y1 - y) / (y1 - y0) * (height - top - bottom); };
    std::string out = header(width, height, "Transect " + id);
    out +=
        label(width / 2, 22, "Transect " + id + ": shoreline position (m from the landward end)");
    out += frame(width, height, left, right, top, bottom, ticks(x0, x1), ticks(y0, y1), px, py,
                 "year");
    std::string path;
    for (const auto& [x, y] : model) {
        path += (path.empty() ? "M " : " L ") + num(px(x)) + " " + num(py(y));
    }
    out += "<path id=\"model\" d=\"" + path + "\" fill=\"none\" stroke=\"#2060c0\"/>\n";
    for (const auto& [x, y] : observed) {
        out += "<circle class=\"observation\" cx=\"" + num(px(x)) + "\" cy=\"" + num(py(y)) +
               "\" r=\"2.5\" fill=\"#c33\"/>\n";
    }
    return out + "</svg>\n";
}

std::string lossSvg(const Calibration& calibration) {
    const double width = 560, height = 440, left = 70, right = 30, top = 40, bottom = 50;
    double c0 = std::numeric_limits<double>::infinity(), c1 = -c0, o0 = c0, o1 = -c0;
    double l0 = c0, l1 = -c0;
    for (const CalibrationPoint& p : calibration.evaluated) {
        c0 = std::min(c0, p.parameters.coefficient);
        c1 = std::max(c1, p.parameters.coefficient);
        o0 = std::min(o0, p.parameters.angleOffset);
        o1 = std::max(o1, p.parameters.angleOffset);
        if (std::isfinite(p.loss)) {
            l0 = std::min(l0, p.loss);
            l1 = std::max(l1, p.loss);
        }
    }
    if (!(c1 > c0)) {
        c0 -= 0.5;
        c1 += 0.5;
    }
    if (!(o1 > o0)) {
        o0 -= 0.5;
        o1 += 0.5;
    }
    // The frame holds whole cells: the grid's range and half a cell around it.
    const double halfC =
        calibration.gridCoefficients > 1
            ? 0.5 * (c1 - c0) / static_cast<double>(calibration.gridCoefficients - 1)
            : 0.05 * (c1 - c0);
    const double halfO = calibration.gridOffsets > 1
                             ? 0.5 * (o1 - o0) / static_cast<double>(calibration.gridOffsets - 1)
                             : 0.05 * (o1 - o0);
    const double ticksC0 = c0, ticksC1 = c1, ticksO0 = o0, ticksO1 = o1;
    c0 -= halfC;
    c1 += halfC;
    o0 -= halfO;
    o1 += halfO;
    auto px = [&](double c) { return left + (c - c0) / (c1 - c0) * (width - left - right); };
    auto py = [&](double o) { return top + (o1 - o) / (o1 - o0) * (height - top - bottom); };
    std::string out = header(width, height, "Calibration loss");
    out += label(width / 2, 22, "Loss L over the free parameters (dark: low)");
    const double cw = px(c0 + 2 * halfC) - px(c0);
    const double ch = py(o0) - py(o0 + 2 * halfO);
    for (const CalibrationPoint& p : calibration.evaluated) {
        const double t = std::isfinite(p.loss) && l1 > l0 ? (p.loss - l0) / (l1 - l0) : 1;
        const int shade = static_cast<int>(40 + 200 * std::sqrt(t));
        const std::string colour =
            "rgb(" + std::to_string(shade) + "," + std::to_string(shade) + ",255)";
        if (p.fromGrid) {
            out += "<rect class=\"grid\" x=\"" + num(px(p.parameters.coefficient) - cw / 2) +
                   "\" y=\"" + num(py(p.parameters.angleOffset) - ch / 2) + "\" width=\"" +
                   num(cw) + "\" height=\"" + num(ch) + "\" fill=\"" + colour + "\"><title>" +
                   num(p.loss) + "</title></rect>\n";
        } else {
            out += "<circle class=\"search\" cx=\"" + num(px(p.parameters.coefficient)) +
                   "\" cy=\"" + num(py(p.parameters.angleOffset)) + "\" r=\"2\" fill=\"#e80\"/>\n";
        }
    }
    out += "<circle id=\"best\" cx=\"" + num(px(calibration.best.coefficient)) + "\" cy=\"" +
           num(py(calibration.best.angleOffset)) +
           "\" r=\"6\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"/>\n";
    out += frame(width, height, left, right, top, bottom, ticks(ticksC0, ticksC1),
                 ticks(ticksO0, ticksO1), px, py, "transport coefficient");
    out += "<text x=\"16\" y=\"" + num(height / 2) + "\" transform=\"rotate(-90 16 " +
           num(height / 2) + ")\" text-anchor=\"middle\">angle offset (degrees)</text>\n";
    return out + "</svg>\n";
}

}  // namespace lido::study
