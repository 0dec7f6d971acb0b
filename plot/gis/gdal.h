// Handles of GDAL's C API that close themselves, and the catching of its messages: what the GIS
// writer is built with. Internal to the GIS layers.
#pragma once

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/evolution.h"
#include "plot/gis.h"
#include "runtime/text.h"

namespace lido::plot::gdal {

namespace fs = std::filesystem;

inline void initialiseGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        CPLSetConfigOption("PROJ_NETWORK", "OFF");
        OSRSetPROJEnableNetwork(FALSE);
        GDALAllRegister();
    });
}

// Catches GDAL's messages while it lives (for this thread), keeping the last failure's text.
class GdalMessages {
  public:
    GdalMessages() {
        initialiseGdal();
        CPLPushErrorHandlerEx(&GdalMessages::handle, this);
        CPLErrorReset();
    }
    ~GdalMessages() { CPLPopErrorHandler(); }
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;

    bool failed() const { return failed_; }
    // The last failure's text, or `otherwise` when GDAL gave none.
    std::string failure(const std::string& otherwise) const {
        return message_.empty() ? otherwise : message_;
    }

  private:
    static void CPL_STDCALL handle(CPLErr level, CPLErrorNum, const char* message) {
        auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
        if (self != nullptr && level >= CE_Failure) {
            self->failed_ = true;
            self->message_ = message != nullptr ? message : "";
        }
    }

    bool failed_ = false;
    std::string message_;
};

// A CRS with map coordinates as X (east) and Y (north), whatever the axis order of its
// definition.
class SpatialReference {
  public:
    explicit SpatialReference(int epsg) : handle_(OSRNewSpatialReference(nullptr)) {
        valid_ = handle_ != nullptr && OSRImportFromEPSG(handle_, epsg) == OGRERR_NONE;
        if (valid_) {
            OSRSetAxisMappingStrategy(handle_, OAMS_TRADITIONAL_GIS_ORDER);
        }
    }
    ~SpatialReference() {
        if (handle_ != nullptr) {
            OSRDestroySpatialReference(handle_);
        }
    }
    SpatialReference(const SpatialReference&) = delete;
    SpatialReference& operator=(const SpatialReference&) = delete;

    // A GeoPackage names every layer's CRS; this is its entry for Cartesian coordinates of no
    // known CRS (srs_id -1), which GDAL gives to a local CRS of this name.
    static std::unique_ptr<SpatialReference> undefinedCartesian() {
        auto crs = std::unique_ptr<SpatialReference>(new SpatialReference());
        crs->valid_ = OSRSetLocalCS(crs->handle_, "Undefined Cartesian SRS") == OGRERR_NONE;
        return crs;
    }

    bool valid() const { return valid_; }
    OGRSpatialReferenceH get() const { return handle_; }

  private:
    SpatialReference() : handle_(OSRNewSpatialReference(nullptr)) {}

    OGRSpatialReferenceH handle_;
    bool valid_ = false;
};

// GDAL's options as a NULL-terminated list of "KEY=VALUE".
class OptionList {
  public:
    OptionList() = default;
    ~OptionList() { CSLDestroy(list_); }
    OptionList(const OptionList&) = delete;
    OptionList& operator=(const OptionList&) = delete;
    void set(const char* key, const char* value) { list_ = CSLSetNameValue(list_, key, value); }
    char** get() const { return list_; }

  private:
    char** list_ = nullptr;
};

inline bool hasOption(GDALDriverH driver, const char* list, const char* option) {
    const char* options = GDALGetMetadataItem(driver, list, nullptr);
    return options != nullptr && std::string_view(options).find("name=\"" + std::string(option) +
                                                                "\"") != std::string_view::npos;
}

struct Field {
    const char* name;
    OGRFieldType type;
    OGRFieldSubType subType = OFSTNone;
};

// One dataset being written, and the layers it holds.
class Dataset {
  public:
    Dataset(GDALDriverH driver, const fs::path& path, GdalMessages& messages)
        : path_(path), messages_(messages) {
        handle_ = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (handle_ == nullptr) {
            fail("cannot create it");
        }
        if (GDALDatasetTestCapability(handle_, ODsCTransactions)) {
            inTransaction_ = GDALDatasetStartTransaction(handle_, FALSE) == OGRERR_NONE;
        }
    }
    ~Dataset() {
        if (handle_ != nullptr) {
            GDALClose(handle_);
        }
    }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    bool canCreateLayer() const { return GDALDatasetTestCapability(handle_, ODsCCreateLayer); }

    OGRLayerH createLayer(const char* name, OGRwkbGeometryType type, const SpatialReference* crs,
                          const std::vector<Field>& fields, char** options) {
        OGRLayerH layer = GDALDatasetCreateLayer(
            handle_, name, crs != nullptr ? crs->get() : nullptr, type, options);
        if (layer == nullptr) {
            fail(std::string("cannot create the layer ") + name);
        }
        for (const Field& field : fields) {
            OGRFieldDefnH definition = OGR_Fld_Create(field.name, field.type);
            OGR_Fld_SetSubType(definition, field.subType);
            OGRErr error = OGR_L_CreateField(layer, definition, TRUE);
            OGR_Fld_Destroy(definition);
            if (error != OGRERR_NONE) {
                fail(std::string("cannot create the field ") + field.name);
            }
        }
        return layer;
    }

    void add(OGRLayerH layer, OGRFeatureH feature) {
        OGRErr error = OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
        if (error != OGRERR_NONE) {
            fail("cannot write a feature");
        }
    }

    // Completes the file; a failure while GDAL writes out what it holds is reported too.
    void close() {
        if (inTransaction_ && GDALDatasetCommitTransaction(handle_) != OGRERR_NONE) {
            fail("cannot complete it");
        }
        GDALClose(handle_);
        handle_ = nullptr;
        if (messages_.failed()) {
            fail("cannot complete it");
        }
    }

  private:
    [[noreturn]] void fail(const std::string& what) {
        throw InputError(path_.filename().string(), 0, "cannot write: " + messages_.failure(what));
    }

    fs::path path_;
    GdalMessages& messages_;
    GDALDatasetH handle_ = nullptr;
    bool inTransaction_ = false;
};

inline OGRGeometryH multiLine(const MapLine& line) {
    OGRGeometryH geometry = OGR_G_CreateGeometry(wkbMultiLineString);
    for (const std::vector<MapPoint>& part : line) {
        OGRGeometryH piece = OGR_G_CreateGeometry(wkbLineString);
        OGR_G_SetPointCount(piece, static_cast<int>(part.size()));
        for (std::size_t k = 0; k < part.size(); ++k) {
            OGR_G_SetPoint_2D(piece, static_cast<int>(k), part[k].x, part[k].y);
        }
        OGR_G_AddGeometryDirectly(geometry, piece);
    }
    return geometry;
}

inline void setOptionalReal(OGRFeatureH feature, int field, const std::optional<double>& value) {
    if (value) {
        OGR_F_SetFieldDouble(feature, field, *value);
    } else {
        OGR_F_SetFieldNull(feature, field);
    }
}

inline void setOptionalText(OGRFeatureH feature, int field, bool present, const std::string& text) {
    if (present && !text.empty()) {
        // GDAL's formats hold UTF-8: a unit given in other bytes is shown with U+FFFD.
        OGR_F_SetFieldString(feature, field, lido::text::validUtf8(text).c_str());
    } else {
        OGR_F_SetFieldNull(feature, field);
    }
}

}  // namespace lido::plot::gdal
