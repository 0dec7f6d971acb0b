// lido-plot's options for the map and the browser: georeferencing, the GIS layers, the DXF's
// exaggeration and the page.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "plot/georef.h"
#include "plot/gis.h"

namespace lido::plot {

struct MapOptions {
    // Set when --origin, --azimuth or --shore-side is given: the DXF is then in map coordinates.
    std::optional<Georeference> georeference;
    std::optional<int> epsg;
    GisFormat gisFormat{"GPKG", "gpkg"};
    bool gis = true;  // false with --gis-format none: no GIS layers
    double dxfExaggeration = 1;
    std::size_t pageMaxRuns = 100;

    // The transform of the GIS layers: the georeference, or the scripts' own coordinates.
    MapTransform gisTransform() const {
        return MapTransform(georeference.value_or(Georeference{}));
    }
    // How the DXF places its points: as the scripts do unless georeferenced or exaggerated.
    std::optional<MapTransform> dxfTransform() const;
};

// Takes the option `name` when it is one of these, reading its value through `value`; returns
// false for any other option. Throws OptionError for a bad value.
bool takeMapOption(const std::string& name, const std::function<std::string()>& value,
                   MapOptions& options);

}  // namespace lido::plot
