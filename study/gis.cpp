// Transect layers in and shoreline layers by date out, through GDAL. The GeoPackage is made in
// GDAL's memory file system and handed back as bytes, written like every other output.
#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <mutex>

#include "study/error.h"
#include "study/files.h"
#include "study/outputs.h"
#include "study/series.h"
#include "study/site.h"

namespace lido::study {

namespace {

// Both readers and the writer call this before any other GDAL call. call_once makes concurrent
// first callers wait until registration is complete, and the network is switched off before the
// drivers exist.
void registerDrivers() {
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetConfigOption("PROJ_NETWORK", "OFF");
        OSRSetPROJEnableNetwork(FALSE);
        GDALAllRegister();
    });
}

// The map's coordinate reference system: the study's EPSG code, or else an undefined Cartesian
// one (the GeoPackage must name one, and its coordinates are not degrees).
OGRSpatialReferenceH mapCrs(const std::optional<int>& epsg) {
    // The caller owns the returned handle and must release it; on failure it is released here
    // before the throw.
    OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
    const bool made = epsg ? OSRImportFromEPSG(crs, *epsg) == OGRERR_NONE
                           : OSRSetLocalCS(crs, "Undefined Cartesian SRS") == OGRERR_NONE;
    if (!made) {
        OSRRelease(crs);
        throw StudyError("shorelines.gpkg", 0, "site.crs", "GDAL cannot make its reference system");
    }
    // Coordinates are handed over easting first. Without this, an EPSG code whose definition lists
    // northing first would have its axes read the other way round.
    OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
    return crs;
}

// A feature's UTC date and time field.
void setDateTime(OGRFeatureH feature, int field, Time time) {
    // Rounding down keeps the second of the day within 0 to 86399 for times before 1970 too: time
    // -1 gives day -1 and second 86399, that is 1969-12-31 23:59:59. Plain division would give day
    // 0 and second -1.
    const std::int64_t days = calendar::floorDiv(time, kSecondsPerDay);
    const std::int64_t second = time - days * kSecondsPerDay;
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    // Second 3725 of a day splits into 1 h, 2 min and 5 s. The closing 100 is GDAL's time zone
    // flag for UTC.
    OGR_F_SetFieldDateTimeEx(feature, field, static_cast<int>(year), month, day,
                             static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                             static_cast<float>(second % 60), 100);
}

}  // namespace

// Features are taken in reading order and counted from 1; that count serves as the line number in
// errors and as a fallback ID. A problem found inside the loop is only noted there and thrown
// after the dataset is closed, so no GDAL handle outlives the exception. Whether IDs are unique
// and coordinates finite is not checked here but left to buildSite.
std::vector<Transect> readTransectLayer(const std::string& path, const std::string& layerName,
                                        const std::string& idField) {
    registerDrivers();
    // This comes before GDALOpenEx because opening a FIFO can block until something writes to it.
    // Folders pass, since some vector formats are folders.
    if (const std::string problem = notAFile(path); !problem.empty()) {
        throw StudyError(path, 0, "site.transects.gis", problem);
    }
    GDALDatasetH data =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (data == nullptr) {
        throw StudyError(path, 0, "site.transects.gis", "GDAL cannot open it as a vector layer");
    }
    OGRLayerH layer = layerName.empty() ? GDALDatasetGetLayer(data, 0)
                                        : GDALDatasetGetLayerByName(data, layerName.c_str());
    if (layer == nullptr) {
        GDALClose(data);
        throw StudyError(path, 0, "site.transects.layer", "no layer " + quoted(layerName));
    }
    std::vector<Transect> transects;
    OGR_L_ResetReading(layer);
    std::size_t number = 0;
    std::string problem;
    for (OGRFeatureH feature = OGR_L_GetNextFeature(layer); feature != nullptr;
         feature = OGR_L_GetNextFeature(layer)) {
        ++number;
        // The check precedes any use of the feature, so at most kMaxTransects are stored however
        // long the layer is.
        if (number > kMaxTransects) {
            problem = "more than " + std::to_string(kMaxTransects) + " transects: a grid has " +
                      std::to_string(kMaxTransects) + " points at most";
            OGR_F_Destroy(feature);
            break;
        }
        Transect t;
        t.line = number;
        // The index is -1 when the layer has no field of that name, and the ID is then the
        // feature's count.
        const int field = OGR_F_GetFieldIndex(feature, idField.c_str());
        t.id = field >= 0 ? OGR_F_GetFieldAsString(feature, field) : std::to_string(number);
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        // wkbFlatten drops the Z and M variants, so a 3D line is accepted, while a multi-line is
        // refused even if it has a single part. The geometry belongs to the feature and must not
        // be destroyed separately.
        if (geometry == nullptr || wkbFlatten(OGR_G_GetGeometryType(geometry)) != wkbLineString ||
            OGR_G_GetPointCount(geometry) < 2) {
            problem = "feature " + std::to_string(number) + " is not a line of two points or more";
            OGR_F_Destroy(feature);
            break;
        }
        const int last = OGR_G_GetPointCount(geometry) - 1;
        t.land = {OGR_G_GetX(geometry, 0), OGR_G_GetY(geometry, 0)};
        t.sea = {OGR_G_GetX(geometry, last), OGR_G_GetY(geometry, last)};
        transects.push_back(t);
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    if (!problem.empty()) {
        // The loop stopped at the faulty feature, so number still points to it.
        throw StudyError(path, number, "site.transects.gis", problem);
    }
    if (transects.empty()) {
        throw StudyError(path, 0, "site.transects.gis", "the layer holds no transect");
    }
    return transects;
}

// Only the first feature of the first layer counts. `key` is the study file's key that errors are
// reported under, as several settings can name such a layer.
std::vector<MapXY> readLineLayer(const std::string& path, const std::string& key) {
    registerDrivers();
    if (const std::string problem = notAFile(path); !problem.empty()) {
        throw StudyError(path, 0, key, problem);
    }
    GDALDatasetH data =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (data == nullptr) {
        throw StudyError(path, 0, key, "GDAL cannot open it as a vector layer");
    }
    OGRLayerH layer = GDALDatasetGetLayer(data, 0);
    OGRFeatureH feature = layer ? OGR_L_GetNextFeature(layer) : nullptr;
    std::vector<MapXY> line;
    if (feature != nullptr) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry != nullptr && wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbLineString) {
            for (int k = 0; k < OGR_G_GetPointCount(geometry); ++k) {
                const MapXY p{OGR_G_GetX(geometry, k), OGR_G_GetY(geometry, k)};
                // The test is written as a negated "within range" because comparisons with NaN are
                // false: a NaN vertex fails it, whereas "greater than the limit" would let it
                // through.
                if (!(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate)) {
                    OGR_F_Destroy(feature);
                    GDALClose(data);
                    throw StudyError(path, 1, key,
                                     "vertex " + std::to_string(k + 1) +
                                         " is not a finite map coordinate (at most 1e9 m from 0)");
                }
                line.push_back(p);
            }
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(data);
    // A missing layer, a layer without features, another geometry type and a line of one vertex
    // all end here, since each leaves fewer than two points.
    if (line.size() < 2) {
        throw StudyError(path, 1, key,
                         "the layer's first feature is not a line of two points or more");
    }
    return line;
}

// Builds the GeoPackage under one fixed memory file name, so the lock is held from creation until
// the bytes are taken out. The steps depend on their order: fields before features, commit before
// close, and close before the buffer is read.
std::string gisLayers(const Study& study, const RunResult& result) {
    registerDrivers();
    static std::mutex lock;  // one memory file name at a time
    const std::lock_guard<std::mutex> guard(lock);
    const std::string name = "/vsimem/lido_study_shorelines.gpkg";
    GDALDriverH driver = GDALGetDriverByName("GPKG");
    if (driver == nullptr) {
        throw StudyError("shorelines.gpkg", 0, "outputs.gis", "GDAL has no GeoPackage driver");
    }
    GDALDatasetH data = GDALCreate(driver, name.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (data == nullptr) {
        throw StudyError("shorelines.gpkg", 0, "outputs.gis", "GDAL cannot create it");
    }
    OGRSpatialReferenceH crs = mapCrs(study.config().epsg);
    OGRLayerH layer = GDALDatasetCreateLayer(data, "shorelines", crs, wkbLineString, nullptr);
    // The layer keeps its own hold on the reference system, so this gives up only the reference
    // mapCrs returned.
    OSRRelease(crs);
    // The date as text, and as the format's date and time (UTC).
    for (const auto& [field, type] :
         {std::pair{"date", OFTString}, std::pair{"date_time", OFTDateTime}}) {
        // The order of creation fixes the indices used below: 0 is the text, 1 the date and time.
        // The layer copies the definition, which is therefore freed at once.
        OGRFieldDefnH definition = OGR_Fld_Create(field, type);
        OGR_L_CreateField(layer, definition, TRUE);
        OGR_Fld_Destroy(definition);
    }
    const Site& site = study.site();
    const Baseline& baseline = site.grid.baseline;
    // At the observations' dates (the nearest rows), or every n records.
    std::vector<std::size_t> rows;
    const StudyConfig& c = study.config();
    // A step count takes precedence over observation dates. With gisEvery 10 and 25 times, this
    // picks rows 0, 10 and 20, and the final row 24 is added below.
    if (c.gisEvery > 0) {
        for (std::size_t k = 0; k < result.times.size(); k += c.gisEvery) {
            rows.push_back(k);
        }
    } else if (c.observations) {
        const Time interval = c.waves.interval;
        for (Time t : c.observations->times) {
            // Dates outside the run are skipped, which also keeps the offset from going negative
            // and the index within the rows.
            if (t >= result.times.front() && t <= result.times.back()) {
                // Adding half an interval before dividing rounds to the nearest row: at 3600 s, an
                // offset of 5000 s gives 6800 / 3600 = 1, and 5400 s, exactly halfway, gives 2.
                rows.push_back(
                    static_cast<std::size_t>((t - result.times.front() + interval / 2) / interval));
            }
        }
    }
    // The final shoreline is included whatever was chosen, and is the only one when neither choice
    // applies. The emptiness test must come first, as back() needs an element.
    if (rows.empty() || rows.back() != result.times.size() - 1) {
        rows.push_back(result.times.size() - 1);
    }
    bool written = OGR_L_StartTransaction(layer) == OGRERR_NONE;
    for (std::size_t row : rows) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, formatTime(result.times[row]).c_str());
        setDateTime(feature, 1, result.times[row]);
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        const float* shore = result.trajectory.row(row);
        for (std::size_t j = 0; j < site.grid.points; ++j) {
            // Points are numbered from 1 and the array from 0: with dx 100, j = 3 is point 4 at
            // 300 m along the baseline.
            const MapXY p =
                baseline.toMap(site.grid.distance(j + 1), static_cast<double>(shore[j]));
            OGR_G_AddPoint_2D(line, p.x, p.y);
        }
        // The feature takes ownership of the line, so destroying the feature frees both.
        OGR_F_SetGeometryDirectly(feature, line);
        // The call stands before "&& written" so that it runs even after a failure, and an earlier
        // failure is still remembered. The commit below works the same way.
        written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE && written;
        OGR_F_Destroy(feature);
    }
    written = OGR_L_CommitTransaction(layer) == OGRERR_NONE && written;
    // Closing flushes what GDAL still holds, so the memory file is complete only after this.
    GDALClose(data);
    if (!written) {
        // The memory file would otherwise stay allocated for the life of the process.
        VSIUnlink(name.c_str());
        throw StudyError("shorelines.gpkg", 0, "outputs.gis", "GDAL could not write a shoreline");
    }
    vsi_l_offset size = 0;
    // TRUE detaches the buffer: the memory file is gone, its name is free for the next call, and
    // the bytes are ours to release with CPLFree once copied.
    GByte* bytes = VSIGetMemFileBuffer(name.c_str(), &size, TRUE);
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    CPLFree(bytes);
    return out;
}

}  // namespace lido::study
