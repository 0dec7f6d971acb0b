// The GIS layers, written through GDAL: the runs' shorelines, the initial shoreline, the limit line
// and the transects' points, in map coordinates.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plot/calendar.h"
#include "plot/evolution.h"
#include "plot/facts.h"
#include "plot/georef.h"

namespace lido::plot {

// Layer names.
inline constexpr const char* kShorelinesLayer = "shorelines";
inline constexpr const char* kInitialLayer = "initial_shoreline";
inline constexpr const char* kLimitLayer = "limit_line";
inline constexpr const char* kTransectsLayer = "transects";

// A line in map coordinates, in parts: a point that a script shows as asterisks splits it, and a
// single known point between two unknown ones is left out, since it is not a line.
using MapLine = std::vector<std::vector<MapPoint>>;

struct RunFeature {
    std::size_t run = 0;  // its place in year and file order, from 1
    int year = 0;
    int file = 0;
    std::string name;  // "Y001_F002"
    RunFacts facts;
    std::optional<double> modelTime;  // at the run's end, in the model's own unit
    MapLine line;
};

// A run's shore position on a transect.
struct TransectFeature {
    double transect = 0;  // the transect's alongshore distance
    std::size_t run = 0;
    int year = 0;
    int file = 0;
    std::string name;
    double shore = 0;
    std::optional<double> change;  // from the initial shoreline
    std::optional<double> elapsed;
    std::optional<double> modelTime;
    MapPoint point;
};

struct GisLayers {
    std::vector<RunFeature> runs;
    MapLine initial;
    MapLine limit;
    std::vector<TransectFeature> transects;  // no transect layer when empty
    std::string timeUnit;
    // The date of model time 0 (--start-date): the features of the runs and of the transects
    // then carry their run's date, as an ISO date "date" and, where the format has a date/time
    // field (a date one else), as "date_time" in UTC.
    std::optional<Calendar> calendar;
};

// The layers of an evolution, placed on the map by the transform.
GisLayers mapLayers(const Evolution& evolution, const EvolutionFacts& facts,
                    const MapTransform& transform,
                    const std::optional<Calendar>& calendar = std::nullopt);

// A vector format that GDAL writes.
struct GisFormat {
    std::string driver;     // GDAL's name of it: "GPKG", "GeoJSON", "ESRI Shapefile"
    std::string extension;  // of the files written, without the dot
};

// The format of a GDAL driver name (as `ogrinfo --formats` lists them, in any case). Throws
// OptionError when GDAL has no such driver or does not write vector data with it.
GisFormat findGisFormat(const std::string& name);

// The EPSG code of "EPSG:NNNN". Throws OptionError for another form, a code that GDAL's
// database does not hold, and a coordinate reference system that is not projected (a
// geographic one, in degrees, a geocentric, a vertical or a local one), whose coordinates are not
// the map's eastings and northings in the distances' unit.
int parseCrs(const std::string& text);
// The same check without the option's name: the EPSG code, or what is wrong with the text
// ("needs an EPSG code such as EPSG:32633, not ...", "EPSG:4326 (WGS 84) has coordinates in
// degrees ...").
struct CrsCheck {
    int code = 0;         // 0 when refused
    std::string problem;  // empty when accepted
};
CrsCheck checkCrs(const std::string& text);

struct GisTarget {
    GisFormat format;
    std::optional<int> epsg;  // none: local coordinates, and no CRS in the files
};

// Writes the layers into `folder`: one file "<base>_shorelines.<extension>" holding every layer,
// or, for a format of one layer per file (GeoJSON, Shapefile), one file "<base>_<layer>.<ext>"
// per layer, with the format's side files (a Shapefile's .shx, .dbf, .prj, .cpg). Returns the
// names of the datasets written (not their side files), in the order of the layers. Throws
// InputError naming the file when GDAL fails.
std::vector<std::string> writeGis(const GisLayers& layers, const GisTarget& target,
                                  const std::filesystem::path& folder, const std::string& base);

}  // namespace lido::plot
