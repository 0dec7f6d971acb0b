// The site: survey transects in map coordinates, the baseline of the model's grid, and the
// mapping between model points and distances along each transect, both ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lido::study {

struct MapXY {
    double x = 0;  // easting
    double y = 0;  // northing
};

// A survey line from its landward to its seaward end; positions along it are distances from the
// landward end.
inline constexpr std::size_t kMaxIdBytes = 100;  // a figure's file name holds it
inline constexpr double kMaxCoordinate = 1e9;    // m: beyond any projected map's range

struct Transect {
    std::string id;
    MapXY land, sea;
    std::size_t line = 0;  // where the transect was read (a CSV line, a GIS feature number)
};

// Reads `ID, Land_x, Land_y, Sea_x, Sea_y` (header names in any case and order, other columns
// ignored). Throws StudyError with the file and line. However they are read, the transects must
// have IDs (at most kMaxIdBytes, no "/", each once), finite map coordinates within
// kMaxCoordinate of 0, and a length; buildSite checks that too.
std::vector<Transect> readTransects(std::string_view text, const std::string& file);
// A GIS layer of lines through GDAL: each feature's first and last vertex are the landward and
// seaward ends; the ID from the field `idField` (the feature number when empty).
std::vector<Transect> readTransectLayer(const std::string& path, const std::string& layer,
                                        const std::string& idField);

// The vertices of the first line of a GIS layer (an initial shoreline, a limit line).
std::vector<MapXY> readLineLayer(const std::string& path, const std::string& key);

// The EPSG code of the map's coordinate reference system, "EPSG:NNNN", checked as lido-plot's
// --crs is (a projected one, in the distances' unit); 0 and what is wrong when refused.
int mapCrsCode(const std::string& text, std::string& problem);

// The baseline as lido-plot's map options give it: map = origin + s·a + y·n, a = (sin θ, cos θ)
// for the azimuth θ (degrees clockwise from grid north) and n = a turned 90° clockwise (side
// right) or counter-clockwise (side left): the direction in which shore positions grow.
struct Baseline {
    MapXY origin;
    double azimuth = 0;
    bool sideLeft = false;

    MapXY along() const;
    MapXY across() const;
    // The nautical direction (degrees from north) the seaward normal points to.
    double normalAzimuth() const;
    // Looking seaward, the point numbers grow to the left when the side is right.
    bool pointsGrowLeft() const { return !sideLeft; }
    MapXY toMap(double s, double y) const;
    void fromMap(MapXY p, double& s, double& y) const;
};

// The model's grid: N points at spacing dx along the baseline, point j at s = (j − 1)·dx, and
// the stretch of points the scheme moves.
struct Grid {
    Baseline baseline;
    double dx = 0;
    std::size_t points = 0;
    std::size_t first = 4, last = 48;  // the moving stretch, points numbered from 1

    double distance(std::size_t point) const { return static_cast<double>(point - 1) * dx; }
};

struct GridRequest {
    std::size_t points = 51;
    std::size_t first = 4, last = 48;
    std::optional<double> dx;          // when empty, the transects span points first+1 to last−1
    std::optional<Baseline> baseline;  // when empty, fitted to the transects' landward ends
};

// A transect in the grid's coordinates: where its line meets the baseline (s0) and how far
// along and across the baseline one metre along the transect goes.
struct TransectFrame {
    double s0 = 0, y0 = 0;  // its landward end
    double ds = 0, dy = 0;  // unit direction, dy > 0 (seaward)
    double sCross = 0;      // where its line crosses the baseline
};

struct Site {
    Grid grid;
    std::vector<Transect> transects;
    std::vector<TransectFrame> frames;
    // The seaward normal's nautical azimuth at each point (degrees), from the transects'
    // directions interpolated along the baseline (the baseline's own normal without transects).
    std::vector<double> pointNormals;

    std::size_t transectIndex(const std::string& id) const;  // SIZE_MAX when unknown

    // Point positions (N values, shore positions from the baseline) to distances along each
    // transect from its landward end, where the shoreline's polyline meets the transect's line
    // (its most seaward crossing). NaN where they do not meet within the grid.
    std::vector<double> toTransects(const std::vector<double>& shore) const;
    // Distances along the transects (NaN for a gap) to shore positions at every point: the
    // transects' shore points linearly interpolated along the baseline, and extrapolated beyond
    // the outermost ones along the line through the last two. Throws std::invalid_argument when no
    // distance is given.
    std::vector<double> fromTransects(const std::vector<double>& distances) const;
    // A line in map coordinates (a shoreline, a seawall's toe) to shore positions at every
    // point: its vertices in the baseline's coordinates, interpolated along the baseline as
    // above. Throws std::invalid_argument for a line with fewer than two vertices.
    std::vector<double> fromMapLine(const std::vector<MapXY>& line) const;
};

// Builds the grid from the transects (or the given baseline) and checks that every transect
// crosses the baseline within the grid, seaward. `source` names the transects' file in errors.
Site buildSite(const std::vector<Transect>& transects, const GridRequest& request,
               const std::string& source);

}  // namespace lido::study
