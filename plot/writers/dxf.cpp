// The DXF drawing (AutoCAD R12, ASCII), in the coordinates the scripts draw: the shore position
// as the first coordinate (x) and the alongshore distance as the second (y); or in map
// coordinates.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "plot/dxf.h"
#include "plot/numbers.h"

namespace lido::plot {

namespace {

// One group: the code right-justified in three columns, then the value, each on its own line.
void group(std::string& out, int code, std::string_view value) {
    char text[4] = {' ', ' ', ' ', '\n'};
    for (int at = 2; at >= 0; --at) {
        text[at] = static_cast<char>('0' + code % 10);
        code /= 10;
        if (code == 0) {
            break;
        }
    }
    out.append(text, 4);
    out += value;
    out += '\n';
}

std::string yearLayer(int year) {
    char text[16];
    std::snprintf(text, sizeof text, "YEAR_%03d", year);
    return text;
}

// "_X10", "_X2_5": the cross-shore exaggeration in a layer name, which takes no ".".
std::string exaggerationSuffix(double factor) {
    if (factor == 1) {
        return "";
    }
    std::string text = "_X" + formatRoundTrip(factor);
    std::replace(text.begin(), text.end(), '.', '_');
    return text;
}

// The colour of year `index` of `count` in AutoCAD's colour index: from blue (170) through
// cyan, green and yellow to red (10), in the index's fully saturated hues.
int yearColour(std::size_t index, std::size_t count) {
    double share = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0;
    return 170 - 10 * static_cast<int>(std::lround(16 * share));
}

// Writes a line through the points whose coordinates are known, one POLYLINE per unbroken
// stretch (a POINT for a stretch of one).
class LineWriter {
  public:
    LineWriter(std::ostream& out, std::string layer) : out_(out), layer_(std::move(layer)) {
        // The groups of a vertex up to its coordinates; its elevation is left at 0.
        group(vertexHead_, 0, "VERTEX");
        group(vertexHead_, 8, layer_);
        vertexHead_ += " 10\n";
    }

    void vertex(std::string_view x, std::string_view y) {
        if (count_ == 0) {
            firstX_ = x;
            firstY_ = y;
        }
        body_ += vertexHead_;
        body_ += x;
        body_ += "\n 20\n";
        body_ += y;
        body_ += '\n';
        ++count_;
        // A long stretch goes out in pieces rather than as one string of all its vertices.
        if (count_ > 1 && body_.size() > kPieceSize) {
            startPolyline();
            out_ << body_;
            body_.clear();
        }
    }

    void gap() {
        if (count_ == 1) {
            std::string point;
            group(point, 0, "POINT");
            group(point, 8, layer_);
            group(point, 10, firstX_);
            group(point, 20, firstY_);
            group(point, 30, "0.0");
            out_ << point;
        } else if (count_ > 1) {
            startPolyline();
            std::string tail;
            group(tail, 0, "SEQEND");
            group(tail, 8, layer_);
            out_ << body_ << tail;
        }
        body_.clear();
        count_ = 0;
        started_ = false;
    }

  private:
    static constexpr std::size_t kPieceSize = 1 << 16;

    void startPolyline() {
        if (started_) {
            return;
        }
        std::string head;
        group(head, 0, "POLYLINE");
        group(head, 8, layer_);
        group(head, 66, "1");
        group(head, 10, "0.0");
        group(head, 20, "0.0");
        group(head, 30, "0.0");
        group(head, 70, "0");
        out_ << head;
        started_ = true;
    }

    std::ostream& out_;
    std::string layer_;
    std::string vertexHead_, body_, firstX_, firstY_;
    std::size_t count_ = 0;
    bool started_ = false;
};

// The text of each vertex: the scripts' and costa.inp's own digits, or map coordinates.
class Placement {
  public:
    explicit Placement(const std::optional<MapTransform>& transform) : transform_(transform) {}

    MapPoint place(double distance, double shore) const {
        return transform_ ? (*transform_)(distance, shore) : MapPoint{shore, distance};
    }
    void coast(float shore, Hundredths distance, std::string& x, std::string& y) const {
        if (transform_) {
            mapped(toUnits(distance), static_cast<double>(shore), x, y);
        } else {
            x = formatFloat(shore);
            y = formatHundredths(distance);
        }
    }
    void run(Hundredths shore, Hundredths distance, std::string& x, std::string& y) const {
        if (transform_) {
            mapped(toUnits(distance), toUnits(shore), x, y);
        } else {
            x.clear();
            y.clear();
            appendHundredths(x, shore);
            appendHundredths(y, distance);
        }
    }

  private:
    void mapped(double distance, double shore, std::string& x, std::string& y) const {
        MapPoint point = (*transform_)(distance, shore);
        x = formatRoundTrip(point.x);
        y = formatRoundTrip(point.y);
    }

    const std::optional<MapTransform>& transform_;
};

// A line of the coastline file (limit or initial) at the first run's distances.
void writeCoastLine(std::ostream& out, const std::string& layer, const std::vector<float>& shore,
                    const std::vector<Hundredths>& distance, const Placement& placement) {
    LineWriter line(out, layer);
    std::string x, y;
    for (std::size_t j = 0; j < distance.size(); ++j) {
        if (distance[j] == kUnknown) {
            line.gap();
        } else {
            placement.coast(shore[j], distance[j], x, y);
            line.vertex(x, y);
        }
    }
    line.gap();
}

// The drawing's extents, so that a CAD program opens it zoomed on the coast.
struct Extents {
    double lowX = std::numeric_limits<double>::infinity();
    double lowY = std::numeric_limits<double>::infinity();
    double highX = -std::numeric_limits<double>::infinity();
    double highY = -std::numeric_limits<double>::infinity();

    void add(MapPoint point) {
        lowX = std::min(lowX, point.x);
        highX = std::max(highX, point.x);
        lowY = std::min(lowY, point.y);
        highY = std::max(highY, point.y);
    }
};

Extents extentsOf(const Evolution& evolution, const Placement& placement) {
    Extents extents;
    for (const DrawnRun& run : evolution.runs) {
        for (std::size_t j = 0; j < run.vertices.shore.size(); ++j) {
            if (run.vertices.shore[j] != kUnknown && run.vertices.distance[j] != kUnknown) {
                extents.add(placement.place(toUnits(run.vertices.distance[j]),
                                            toUnits(run.vertices.shore[j])));
            }
        }
    }
    for (std::size_t j = 0; j < evolution.distance.size(); ++j) {
        if (evolution.distance[j] != kUnknown) {
            const double distance = toUnits(evolution.distance[j]);
            extents.add(placement.place(distance, static_cast<double>(evolution.coast.shore[j])));
            extents.add(placement.place(distance, static_cast<double>(evolution.coast.limit[j])));
        }
    }
    if (extents.lowX > extents.highX) {
        extents = {0, 0, 0, 0};
    }
    return extents;
}

// The colour of each year's layer.
std::map<int, int> yearColours(const Evolution& evolution) {
    std::map<int, int> colours;
    for (const DrawnRun& run : evolution.runs) {
        colours.emplace(run.year, 0);
    }
    std::size_t index = 0;
    for (auto& [year, colour] : colours) {
        colour = yearColour(index++, colours.size());
    }
    return colours;
}

std::string coordinate(double value) {
    char text[400];  // %.2f of the largest double takes 312 characters
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The header section (the version and the extents) and the tables (the line type and the
// layers), up to the start of the entities.
std::string head(const Extents& extents, const std::map<int, int>& colours,
                 const std::string& suffix) {
    std::string out;
    group(out, 0, "SECTION");
    group(out, 2, "HEADER");
    group(out, 9, "$ACADVER");
    group(out, 1, "AC1009");
    group(out, 9, "$EXTMIN");
    group(out, 10, coordinate(extents.lowX));
    group(out, 20, coordinate(extents.lowY));
    group(out, 30, "0.0");
    group(out, 9, "$EXTMAX");
    group(out, 10, coordinate(extents.highX));
    group(out, 20, coordinate(extents.highY));
    group(out, 30, "0.0");
    group(out, 0, "ENDSEC");

    group(out, 0, "SECTION");
    group(out, 2, "TABLES");
    group(out, 0, "TABLE");
    group(out, 2, "LTYPE");
    group(out, 70, "1");
    group(out, 0, "LTYPE");
    group(out, 2, "CONTINUOUS");
    group(out, 70, "0");
    group(out, 3, "Solid line");
    group(out, 72, "65");
    group(out, 73, "0");
    group(out, 40, "0.0");
    group(out, 0, "ENDTAB");
    group(out, 0, "TABLE");
    group(out, 2, "LAYER");
    group(out, 70, std::to_string(3 + colours.size()));
    auto layer = [&](const std::string& name, int colour) {
        group(out, 0, "LAYER");
        group(out, 2, name);
        group(out, 70, "0");
        group(out, 62, std::to_string(colour));
        group(out, 6, "CONTINUOUS");
    };
    layer("0", 7);
    layer("LIMIT" + suffix, 8);
    layer("INITIAL" + suffix, 7);
    for (const auto& [year, colour] : colours) {
        layer(yearLayer(year) + suffix, colour);
    }
    group(out, 0, "ENDTAB");
    group(out, 0, "ENDSEC");
    group(out, 0, "SECTION");
    group(out, 2, "ENTITIES");
    return out;
}

}  // namespace

void writeDxf(const Evolution& evolution, std::ostream& out, const DxfView& view) {
    const Placement placement(view.transform);
    const std::string suffix =
        view.transform ? exaggerationSuffix(view.transform->crossShoreFactor()) : "";
    out << head(extentsOf(evolution, placement), yearColours(evolution), suffix);
    writeCoastLine(out, "LIMIT" + suffix, evolution.coast.limit, evolution.distance, placement);
    writeCoastLine(out, "INITIAL" + suffix, evolution.coast.shore, evolution.distance, placement);
    std::string x, y;
    for (const DrawnRun& run : evolution.runs) {
        LineWriter line(out, yearLayer(run.year) + suffix);
        for (std::size_t j = 0; j < run.vertices.shore.size(); ++j) {
            if (run.vertices.shore[j] == kUnknown || run.vertices.distance[j] == kUnknown) {
                line.gap();
                continue;
            }
            placement.run(run.vertices.shore[j], run.vertices.distance[j], x, y);
            line.vertex(x, y);
        }
        line.gap();
    }
    std::string tail;
    group(tail, 0, "ENDSEC");
    group(tail, 0, "EOF");
    out << tail;
}

}  // namespace lido::plot
