// Map coordinates of the scripts' points: where the baseline of alongshore distances lies on a
// map, and the transform from (alongshore distance, shore position) to map X and Y.
#pragma once

#include <string>
#include <string_view>

namespace lido::plot {

// The side, looking along the azimuth, towards which the shore position grows.
enum class ShoreSide { Left, Right };

struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

struct Georeference {
    MapPoint origin;     // map coordinates of distance 0, shore position 0
    double azimuth = 0;  // direction of increasing distance, degrees clockwise from grid north
    ShoreSide side = ShoreSide::Right;
};

// map = origin + distance * a + crossShoreFactor * shore * n, with a = (sin θ, cos θ) the
// alongshore unit vector and n = a turned 90° clockwise (side right: (cos θ, −sin θ)) or
// counter-clockwise (side left). The default georeference (origin 0,0, azimuth 0, side right)
// gives X = shore position and Y = distance, the scripts' own coordinates. A cross-shore factor
// other than 1 exaggerates the shore positions for viewing, about the baseline.
class MapTransform {
  public:
    explicit MapTransform(const Georeference& georeference = {}, double crossShoreFactor = 1);

    MapPoint operator()(double distance, double shore) const {
        double s = shore * factor_;
        return {(origin_.x + distance * along_.x) + s * across_.x,
                (origin_.y + distance * along_.y) + s * across_.y};
    }

    MapPoint alongshore() const { return along_; }
    MapPoint crossShore() const { return across_; }
    double crossShoreFactor() const { return factor_; }

  private:
    MapPoint origin_, along_, across_;
    double factor_;
};

// The sine and cosine of an angle in degrees, exact at multiples of 90° (sin 90° = 1 and
// cos 90° = 0, not 6.1e-17 as with π/2 in radians), so that a coast along a grid axis keeps its
// coordinates exact.
void sinCosDegrees(double degrees, double& sine, double& cosine);

// Option values: "X,Y" (two finite numbers), a finite number of degrees, "left" or "right".
// Each returns false for a text that is none of these.
bool parseMapPoint(std::string_view text, MapPoint& point);
bool parseDegrees(std::string_view text, double& degrees);
bool parseShoreSide(std::string_view text, ShoreSide& side);

}  // namespace lido::plot
