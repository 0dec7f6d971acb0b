/*
 * Reads the georeference options from text and turns an azimuth and a side into the two unit
 * vectors behind the map transform. Both number parsers go through parseFinite, and the
 * MapTransform constructor takes its vectors from sinCosDegrees. A parser that returns false may
 * already have changed its output, as parseMapPoint does when X is good and Y is not, so use the
 * output only after true.
 */
#include "plot/georef.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace lido::plot {

namespace {

bool parseFinite(std::string_view text, double& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // from_chars takes no leading "+"; a user may well write one.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12abc" fails on the end test; it
    // also reads "inf" and "nan", which isfinite turns away.
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           std::isfinite(value);
}

}  // namespace

void sinCosDegrees(double degrees, double& sine, double& cosine) {
    // The remainder after the nearest multiple of 90° lies in [-45°, 45°]; both subtractions are
    // exact, so a multiple of 90° leaves exactly 0 and the quadrant's signs and swap do the rest.
    double turn = std::fmod(degrees, 360.0);
    double quarter = std::nearbyint(turn / 90.0);
    double rest = (turn - quarter * 90.0) * (std::numbers::pi / 180.0);
    double s = std::sin(rest);
    double c = std::cos(rest);
    // The added 4 brings negative quarters into 0 to 3: -90° gives quarter -1, so case 3, with
    // rest 0 and hence sine -1, cosine 0.
    switch (((static_cast<int>(quarter) % 4) + 4) % 4) {
        case 0:
            sine = s;
            cosine = c;
            break;
        case 1:
            sine = c;
            cosine = -s;
            break;
        case 2:
            sine = -s;
            cosine = -c;
            break;
        default:
            sine = -c;
            cosine = s;
            break;
    }
    // No "-0" from a negated zero.
    sine += 0.0;
    cosine += 0.0;
}

MapTransform::MapTransform(const Georeference& georeference, double crossShoreFactor)
    : origin_(georeference.origin), factor_(crossShoreFactor) {
    double s = 0;
    double c = 0;
    sinCosDegrees(georeference.azimuth, s, c);
    along_ = {s, c};
    across_ = georeference.side == ShoreSide::Right ? MapPoint{c, -s} : MapPoint{-c, s};
    // Clears the -0 that negating a component leaves: azimuth 0, side right, gives (1, -0) before
    // this.
    across_.x += 0.0;
    across_.y += 0.0;
}

bool parseMapPoint(std::string_view text, MapPoint& point) {
    // Splits at the first comma; in "1,2,3" the second part is "2,3", which parseFinite rejects.
    std::size_t comma = text.find(',');
    return comma != std::string_view::npos && parseFinite(text.substr(0, comma), point.x) &&
           parseFinite(text.substr(comma + 1), point.y);
}

bool parseDegrees(std::string_view text, double& degrees) {
    return parseFinite(text, degrees);
}

bool parseShoreSide(std::string_view text, ShoreSide& side) {
    if (text == "left") {
        side = ShoreSide::Left;
        return true;
    }
    if (text == "right") {
        side = ShoreSide::Right;
        return true;
    }
    return false;
}

}  // namespace lido::plot
