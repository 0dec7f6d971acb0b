/*
 * Turns the map and page options into a MapOptions, one option per call. takeMapOption matches the
 * name first and asks for the value after a match, so an unknown name returns false with no
 * argument consumed. The three georeferencing options share one optional Georeference, which the
 * first of them creates. dxfTransform later reads that state, with the exaggeration, to decide
 * whether the DXF needs a transform at all.
 */
#include "map_options.h"

#include <charconv>
#include <cmath>

#include "plot/figures.h"

namespace lido::plot {

namespace {

// The whole text must parse, so "10x" is refused, and isfinite turns away "inf" and "nan", which
// from_chars accepts.
double positive(const std::string& option, const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        throw OptionError(option + " needs a positive number, not \"" + text + "\"");
    }
    return value;
}

}  // namespace

std::optional<MapTransform> MapOptions::dxfTransform() const {
    // 1 is the default factor and leaves positions as they are. A factor of 10 alone still gives a
    // transform, built on a default Georeference.
    if (!georeference && dxfExaggeration == 1) {
        return std::nullopt;
    }
    return MapTransform(georeference.value_or(Georeference{}), dxfExaggeration);
}

bool takeMapOption(const std::string& name, const std::function<std::string()>& value,
                   MapOptions& options) {
    // Creates the georeference on first use, after the text has parsed. With --azimuth alone, the
    // origin and side keep their defaults.
    auto georeference = [&]() -> Georeference& {
        if (!options.georeference) {
            options.georeference.emplace();
        }
        return *options.georeference;
    };
    if (name == "--origin") {
        std::string text = value();
        MapPoint origin;
        if (!parseMapPoint(text, origin)) {
            throw OptionError(name + " needs two numbers X,Y such as 512000,4580000, not \"" +
                              text + "\"");
        }
        georeference().origin = origin;
    } else if (name == "--azimuth") {
        std::string text = value();
        double degrees = 0;
        if (!parseDegrees(text, degrees)) {
            throw OptionError(name + " needs a number of degrees, not \"" + text + "\"");
        }
        georeference().azimuth = degrees;
    } else if (name == "--shore-side") {
        std::string text = value();
        ShoreSide side = ShoreSide::Right;
        if (!parseShoreSide(text, side)) {
            throw OptionError(name + " is left or right, not \"" + text + "\"");
        }
        georeference().side = side;
    } else if (name == "--crs") {
        options.epsg = parseCrs(value());
    } else if (name == "--gis-format") {
        std::string text = value();
        // "none" leaves gisFormat as it was; a later --gis-format with a real name turns the
        // layers on again.
        options.gis = text != "none";
        if (options.gis) {
            options.gisFormat = findGisFormat(text);
        }
    } else if (name == "--dxf-exaggeration") {
        options.dxfExaggeration = positive(name, value());
    } else if (name == "--page-max-runs") {
        std::string text = value();
        // from_chars takes no minus sign for an unsigned type, so "-3" fails to parse instead of
        // wrapping to a huge count.
        std::size_t count = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
        if (error != std::errc() || end != text.data() + text.size() || count < 2) {
            throw OptionError(name + " needs a whole number of at least 2, not \"" + text + "\"");
        }
        options.pageMaxRuns = count;
    } else {
        return false;
    }
    return true;
}

}  // namespace lido::plot
