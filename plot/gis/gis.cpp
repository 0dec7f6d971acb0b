// The GIS layers through GDAL's C API. GDAL and PROJ are told never to reach the network (PROJ
// could otherwise fetch transformation grids), and GDAL's messages are caught rather than printed,
// so that a failure is reported as one line naming the file.
#include "plot/gis.h"

#include "gdal.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>

#include "plot/figures.h"
#include "runtime/text.h"

namespace lido::plot {

namespace fs = std::filesystem;
using namespace gdal;

namespace {

// Turns samples along the coast into a line of one or more parts, breaking it wherever a sample
// has no position. With five samples of which the third is unknown, the result is two parts of two
// points. shoreAt fills in the shore for index j, or returns false where there is none. Empty
// input, or input without two known neighbours, gives a line with no parts.
MapLine lineOf(const std::vector<Hundredths>& distance, const MapTransform& transform,
               const std::function<bool(std::size_t, double&)>& shoreAt) {
    MapLine line;
    std::vector<MapPoint> part;
    // Ends the current part. One with fewer than two points is dropped, since a single vertex
    // makes no line: a known sample between two gaps leaves no trace in the layer.
    auto close = [&] {
        if (part.size() >= 2) {
            line.push_back(std::move(part));
        }
        // A moved-from vector has an unspecified content, so it must be cleared before it collects
        // the next part. This also discards a part that was too short.
        part.clear();
    };
    for (std::size_t j = 0; j < distance.size(); ++j) {
        double shore = 0;
        // The distance is tested first, so shoreAt is not called for a sample whose distance is
        // unknown, and shore is read only after shoreAt has returned true.
        if (distance[j] == kUnknown || !shoreAt(j, shore)) {
            close();
            continue;
        }
        part.push_back(transform(toUnits(distance[j]), shore));
    }
    // The last part has no gap after it to end it; without this call a line with no gaps would
    // come out empty.
    close();
    return line;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for bytes outside ASCII.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Gathers what the layers will hold, without touching GDAL: one line per run, the initial
// shoreline, the limit line, and a point for each transect and run that has a position there.
// writeGis later turns the result into files.
GisLayers mapLayers(const Evolution& evolution, const EvolutionFacts& facts,
                    const MapTransform& transform, const std::optional<Calendar>& calendar) {
    GisLayers layers;
    layers.timeUnit = facts.timeUnit;
    layers.calendar = calendar;
    for (std::size_t r = 0; r < evolution.runs.size(); ++r) {
        const DrawnRun& run = evolution.runs[r];
        RunFeature feature;
        // Runs are numbered from 1 by their place in evolution.runs. The transect points below use
        // the same number, so that the two layers can be joined on "run".
        feature.run = r + 1;
        feature.year = run.year;
        feature.file = run.file;
        feature.name = runLabel(run);
        feature.facts = facts.run(r);
        feature.modelTime = run.elapsed;
        // The index j comes from vertices.distance but also reads vertices.shore, so the two must
        // run in parallel. A vertex with an unknown shore breaks the line just as an unknown
        // distance does.
        feature.line = lineOf(run.vertices.distance, transform, [&](std::size_t j, double& shore) {
            if (run.vertices.shore[j] == kUnknown) {
                return false;
            }
            shore = toUnits(run.vertices.shore[j]);
            return true;
        });
        layers.runs.push_back(std::move(feature));
    }
    // The coast's arrays are indexed by evolution.distance and need an entry for each of its known
    // elements. Their values are cast directly, without the toUnits that a run's vertices need,
    // and the callback returns true throughout, so only an unknown distance breaks these two
    // lines.
    layers.initial = lineOf(evolution.distance, transform, [&](std::size_t j, double& shore) {
        shore = static_cast<double>(evolution.coast.shore[j]);
        return true;
    });
    layers.limit = lineOf(evolution.distance, transform, [&](std::size_t j, double& shore) {
        shore = static_cast<double>(evolution.coast.limit[j]);
        return true;
    });
    for (const TransectSeries& transect : facts.transects) {
        // Entry r of transect.shore belongs to run r. The loop ends at the shorter of the two
        // lists, and a run without a position on this transect gives no point at all rather than
        // one with a null shore.
        for (std::size_t r = 0; r < evolution.runs.size() && r < transect.shore.size(); ++r) {
            if (!transect.shore[r]) {
                continue;
            }
            const DrawnRun& run = evolution.runs[r];
            TransectFeature feature;
            feature.transect = transect.distance;
            feature.run = r + 1;
            feature.year = run.year;
            feature.file = run.file;
            feature.name = runLabel(run);
            feature.shore = *transect.shore[r];
            // The change is signed, position minus initial position: 112.5 against an initial 120
            // gives -7.5. Without an initial position it is left unset, and writeTransects writes
            // a null.
            if (transect.initial) {
                feature.change = feature.shore - *transect.initial;
            }
            // Two times are kept: elapsed goes into the attribute of that name beside the time
            // unit, while modelTime is what DateFields converts to a date.
            feature.elapsed = facts.run(r).elapsed;
            feature.modelTime = run.elapsed;
            feature.point = transform(transect.distance, feature.shore);
            layers.transects.push_back(std::move(feature));
        }
    }
    return layers;
}

// Resolves the name given by the user to a driver that can create vector files, and picks the
// extension for them. An unknown name and a driver without the needed abilities give different
// errors.
GisFormat findGisFormat(const std::string& name) {
    // Must come before the lookup: its constructor registers GDAL's drivers, and without them no
    // name would be found.
    GdalMessages messages;
    GDALDriverH driver = GDALGetDriverByName(name.c_str());
    if (driver == nullptr) {
        throw OptionError("--gis-format: GDAL has no format \"" + name +
                          "\" (ogrinfo --formats lists them; for example GPKG, GeoJSON, \"ESRI "
                          "Shapefile\")");
    }
    // GDAL looks names up regardless of case, so the driver's own spelling is kept: "gpkg" becomes
    // "GPKG", which is what GisWriter compares with.
    std::string driverName = GDALGetDriverShortName(driver);
    // Creation is required as well as vector support because Dataset starts from GDALCreate, which
    // a driver that can only read or copy does not offer.
    if (GDALGetMetadataItem(driver, GDAL_DCAP_VECTOR, nullptr) == nullptr ||
        GDALGetMetadataItem(driver, GDAL_DCAP_CREATE, nullptr) == nullptr) {
        throw OptionError("--gis-format: GDAL cannot write vector layers in the format " +
                          driverName);
    }
    GisFormat format;
    format.driver = driverName;
    // The driver's usual extension; a GeoJSON file says what it holds by its name.
    if (const char* extension = GDALGetMetadataItem(driver, GDAL_DMD_EXTENSION, nullptr)) {
        format.extension = extension;
    } else if (const char* list = GDALGetMetadataItem(driver, GDAL_DMD_EXTENSIONS, nullptr)) {
        std::string extensions = list;
        // The list is separated by spaces. From "json geojson" this takes "json", which the next
        // test replaces with "geojson"; a list of one entry has no space and is taken whole.
        format.extension = extensions.substr(0, extensions.find(' '));
        if (extensions.find("geojson") != std::string::npos) {
            format.extension = "geojson";
        }
    }
    // The extension may still be empty here, when the driver names none; GisWriter::pathOf then
    // adds no dot either.
    format.extension = lowered(format.extension);
    return format;
}

// Checks the text in stages: its form, then GDAL's database, then the kind of CRS. It returns the
// code with an empty problem, or code 0 with the reason, and does not throw for a bad text, which
// leaves the choice of error to the caller. "epsg:32633" passes the first stage with code 32633.
CrsCheck checkCrs(const std::string& text) {
    std::string prefix = lowered(text.substr(0, 5));
    int code = 0;
    // The offset is capped at the text's length, so that a text shorter than the prefix gives an
    // empty range of digits and not a pointer past its end.
    const char* digits = text.data() + std::min<std::size_t>(5, text.size());
    auto [end, error] = std::from_chars(digits, text.data() + text.size(), code);
    // from_chars stops at the first character that is no digit, so the end is compared too:
    // "EPSG:32633x" is refused. It also accepts a minus sign, which the test for a positive code
    // catches, and reports a number too large for an int as an error.
    if (prefix != "epsg:" || error != std::errc() || end != text.data() + text.size() ||
        code <= 0) {
        return {0, "needs an EPSG code such as EPSG:32633, not \"" + text + "\""};
    }
    // Declared before the CRS so that GDAL is set up, with PROJ's network access off, before the
    // database is searched, and so that the message for an unknown code is caught.
    GdalMessages messages;
    SpatialReference crs(code);
    if (!crs.valid()) {
        return {0, text + ": GDAL's database has no such coordinate reference system"};
    }
    const char* name = OSRGetName(crs.get());
    const std::string named = text + " (" + (name != nullptr ? name : "unnamed") + ")";
    // Degrees and Earth-centred axes are tested ahead of the general test below merely to give a
    // more precise reason; neither kind is projected.
    if (OSRIsGeographic(crs.get()) || OSRIsGeocentric(crs.get())) {
        return {0, named +
                       " has coordinates in degrees or on the Earth's axes; give a projected one "
                       "in the distances' unit, such as a UTM zone"};
    }
    // A vertical CRS (heights), a local or an engineering one: not map coordinates.
    if (!OSRIsProjected(crs.get())) {
        return {0, named +
                       " is not a projected coordinate reference system; give a projected one in "
                       "the distances' unit, such as a UTM zone"};
    }
    return {code, {}};
}

// The throwing form of checkCrs. Code 0 can stand for failure because checkCrs accepts positive
// codes only.
int parseCrs(const std::string& text) {
    const CrsCheck check = checkCrs(text);
    if (check.code == 0) {
        throw OptionError("--crs " + check.problem);
    }
    return check.code;
}

namespace {

// The datasets being written and the layers they hold: every layer in the first dataset when the
// format holds several (a Shapefile "dataset" would take more layers too, but as files named
// after them alone), otherwise a dataset per layer.
class GisWriter {
  public:
    // Finds the driver and settles what the layers share: their CRS, their creation options and
    // whether one dataset may hold several. No file is created yet; that happens in layer(). The
    // target is held by reference and must outlive the writer.
    GisWriter(const GisTarget& target, const fs::path& folder, const std::string& base)
        : target_(target), folder_(folder), base_(base) {
        driver_ = GDALGetDriverByName(target.format.driver.c_str());
        if (driver_ == nullptr) {
            throw OptionError("--gis-format: GDAL has no format \"" + target.format.driver + "\"");
        }
        // Without a CRS the files name none (a GeoPackage, which must, says it is undefined).
        if (target.epsg) {
            crs_ = std::make_unique<SpatialReference>(*target.epsg);
        } else if (target.format.driver == "GPKG") {
            crs_ = SpatialReference::undefinedCartesian();
        }
        // No dataset exists at this point, so the error names the base of the file names instead
        // of a file.
        if (crs_ && !crs_->valid()) {
            throw InputError(base, 0, "cannot write: " + messages_.failure("no such CRS"));
        }
        // Text formats write every digit that reads back as the same double.
        if (hasOption(driver_, GDAL_DS_LAYER_CREATIONOPTIONLIST, "SIGNIFICANT_FIGURES")) {
            layerOptions_.set("SIGNIFICANT_FIGURES", "17");
        }
        if (target.format.driver == "ESRI Shapefile") {
            layerOptions_.set("ENCODING", "UTF-8");  // names a .cpg file, as GIS programs expect
        }
        multipleLayers_ =
            GDALGetMetadataItem(driver_, GDAL_DCAP_MULTIPLE_VECTOR_LAYERS, nullptr) != nullptr;
    }

    // The format's field for a date and time: OFTDateTime, else OFTDate, else OFTMaxType (none).
    OGRFieldType dateTimeType() const {
        const char* types = GDALGetMetadataItem(driver_, GDAL_DMD_CREATIONFIELDDATATYPES, nullptr);
        // Padding with spaces makes the search match whole words: " Date " is not found inside "
        // DateTime ". A driver that lists no types gives an empty list and so no date field.
        std::string list = types == nullptr ? "" : " " + std::string(types) + " ";
        return list.find(" DateTime ") != std::string::npos ? OFTDateTime
               : list.find(" Date ") != std::string::npos   ? OFTDate
                                                            : OFTMaxType;
    }

    // Creates a layer, opening a new dataset first if there is none yet or the first cannot take
    // another layer. A shared dataset is therefore named after the layer written first. The
    // Dataset pointer stays valid when later layers are added, because the vector holds
    // unique_ptrs and its growth does not move the datasets.
    std::pair<Dataset*, OGRLayerH> layer(const char* name, OGRwkbGeometryType type,
                                         const std::vector<Field>& fields) {
        if (datasets_.empty() || !multipleLayers_ || !datasets_.front()->canCreateLayer()) {
            const fs::path path = pathOf(name);
            datasets_.push_back(std::make_unique<Dataset>(driver_, path, messages_));
            names_.push_back(path.filename().string());
        }
        Dataset& dataset = *datasets_.back();
        return {&dataset, dataset.createLayer(name, type, crs_.get(), fields, layerOptions_.get())};
    }

    // Completes every dataset; returns their names. A format that keeps its layers in memory
    // writes nothing, which must not pass for success.
    std::vector<std::string> finish() {
        // All datasets are closed before any file is looked for, since a driver may write its file
        // only on closing. close() also commits the transaction and throws if GDAL reported a
        // failure.
        for (auto& dataset : datasets_) {
            dataset->close();
        }
        for (const std::string& name : names_) {
            if (!fs::exists(folder_ / name)) {
                throw InputError(
                    name, 0,
                    "cannot write: GDAL's " + target_.format.driver + " format wrote no file");
            }
        }
        return names_;
    }

  private:
    // With base "coast", layer "a" and extension "gpkg" this gives "coast_a.gpkg" in the folder.
    fs::path pathOf(const char* layer) const {
        std::string name = base_ + "_" + layer;
        if (!target_.format.extension.empty()) {
            name += "." + target_.format.extension;
        }
        return folder_ / name;
    }

    // Declared first, so it is constructed before the constructor's body looks up the driver and
    // destroyed last. The datasets refer to it, and closing them in their destructors can still
    // raise messages.
    GdalMessages messages_;
    const GisTarget& target_;
    fs::path folder_;
    std::string base_;
    GDALDriverH driver_ = nullptr;
    std::unique_ptr<SpatialReference> crs_;
    OptionList layerOptions_;
    bool multipleLayers_ = false;
    std::vector<std::unique_ptr<Dataset>> datasets_;
    std::vector<std::string> names_;
};

// The dated fields of a layer's features, after its own: "date" (YYYY-MM-DD) and, where the
// format has one, "date_time" (a date/time, or else a date, field in UTC).
class DateFields {
  public:
    // Must run after the layer's own fields are listed and before the layer is created from them.
    // first_ is the count before anything is added, hence the index of "date": 7 for the runs,
    // with "date_time" at 8, and 9 and 10 for the transects.
    DateFields(const GisWriter& writer, const GisLayers& layers, std::vector<Field>& fields)
        : calendar_(layers.calendar),
          first_(static_cast<int>(fields.size())),
          type_(writer.dateTimeType()) {
        if (calendar_) {
            fields.push_back({"date", OFTString});
            if (type_ != OFTMaxType) {
                fields.push_back({"date_time", type_});
            }
        }
    }

    // The date at a model time.
    void set(OGRFeatureH feature, const std::optional<double>& elapsed) const {
        // Without a calendar the constructor added no fields, so first_ is not a field of the
        // layer and must not be used.
        if (!calendar_) {
            return;
        }
        if (!elapsed) {
            OGR_F_SetFieldNull(feature, first_);
            if (type_ != OFTMaxType) {
                OGR_F_SetFieldNull(feature, first_ + 1);
            }
            return;
        }
        // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]".
        const std::string text = formatDateTime(calendar_->at(*elapsed));
        OGR_F_SetFieldString(feature, first_, text.substr(0, 10).c_str());
        if (type_ != OFTMaxType) {
            // Reads a number at a fixed place in the text, or 0 where the text is too short.
            // "2020-03-01 06:30" has 16 characters, so the seconds, at 17, become 0; a date alone
            // gives midnight.
            const auto number = [&](std::size_t at, std::size_t length) {
                return at + length <= text.size() ? std::stoi(text.substr(at, length)) : 0;
            };
            const bool withTime = type_ == OFTDateTime;
            // The last argument, 100, is GDAL's flag for UTC. A format with dates but no times
            // gets zeros for the time.
            OGR_F_SetFieldDateTimeEx(feature, first_ + 1, number(0, 4), number(5, 2), number(8, 2),
                                     withTime ? number(11, 2) : 0, withTime ? number(14, 2) : 0,
                                     withTime ? static_cast<float>(number(17, 2)) : 0.0F, 100);
        }
    }

  private:
    std::optional<Calendar> calendar_;
    int first_;
    OGRFieldType type_;
};

// Writes one feature per run. The numbers passed to the setters are positions in this list, so a
// field inserted or moved here needs the same change below.
void writeRuns(GisWriter& writer, const GisLayers& layers) {
    std::vector<Field> fields = {{"run", OFTInteger},
                                 {"year", OFTInteger},
                                 {"file", OFTInteger},
                                 {"name", OFTString},
                                 {"elapsed", OFTReal},
                                 {"time_unit", OFTString},
                                 {"odd_even", OFTInteger, OFSTBoolean}};
    const DateFields dates(writer, layers, fields);
    auto [data, layer] = writer.layer(kShorelinesLayer, wkbMultiLineString, fields);
    for (const RunFeature& run : layers.runs) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, static_cast<int>(run.run));
        OGR_F_SetFieldInteger(feature, 1, run.year);
        OGR_F_SetFieldInteger(feature, 2, run.file);
        OGR_F_SetFieldString(feature, 3, run.name.c_str());
        // The elapsed time and its unit are null together, so no unit stands beside a missing
        // number.
        setOptionalReal(feature, 4, run.facts.elapsed);
        setOptionalText(feature, 5, run.facts.elapsed.has_value(), layers.timeUnit);
        // Three states are kept apart: 1, 0 and null for a run where the fact is not known.
        if (run.facts.oddEven) {
            OGR_F_SetFieldInteger(feature, 6, *run.facts.oddEven ? 1 : 0);
        } else {
            OGR_F_SetFieldNull(feature, 6);
        }
        dates.set(feature, run.modelTime);
        // The feature takes ownership of the geometry, and data->add destroys the feature whether
        // or not the write succeeds, so neither is freed here.
        OGR_F_SetGeometryDirectly(feature, multiLine(run.line));
        data->add(layer, feature);
    }
}

void writeCoastLines(GisWriter& writer, const GisLayers& layers) {
    const std::vector<Field> fields = {{"name", OFTString}};
    // The tuples hold pointers to the lines, which avoids copying the geometry into the list.
    for (const auto& [layerName, line, title] :
         {std::tuple{kInitialLayer, &layers.initial, "Initial shoreline"},
          std::tuple{kLimitLayer, &layers.limit, "Limit line"}}) {
        auto [data, layer] = writer.layer(layerName, wkbMultiLineString, fields);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldString(feature, 0, title);
        OGR_F_SetGeometryDirectly(feature, multiLine(*line));
        data->add(layer, feature);
    }
}

// Writes one point per transect and run. With no transects the layer is not created at all, so the
// output has no empty layer or file for it.
void writeTransects(GisWriter& writer, const GisLayers& layers) {
    if (layers.transects.empty()) {
        return;
    }
    std::vector<Field> fields = {
        {"transect", OFTReal}, {"run", OFTInteger},  {"year", OFTInteger},
        {"file", OFTInteger},  {"name", OFTString},  {"shore", OFTReal},
        {"change", OFTReal},   {"elapsed", OFTReal}, {"time_unit", OFTString}};
    // Comes before writer.layer, which creates the layer's fields from the list that this extends.
    const DateFields dates(writer, layers, fields);
    auto [data, layer] = writer.layer(kTransectsLayer, wkbPoint, fields);
    for (const TransectFeature& point : layers.transects) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldDouble(feature, 0, point.transect);
        OGR_F_SetFieldInteger(feature, 1, static_cast<int>(point.run));
        OGR_F_SetFieldInteger(feature, 2, point.year);
        OGR_F_SetFieldInteger(feature, 3, point.file);
        OGR_F_SetFieldString(feature, 4, point.name.c_str());
        OGR_F_SetFieldDouble(feature, 5, point.shore);
        setOptionalReal(feature, 6, point.change);
        setOptionalReal(feature, 7, point.elapsed);
        setOptionalText(feature, 8, point.elapsed.has_value(), layers.timeUnit);
        dates.set(feature, point.modelTime);
        OGRGeometryH geometry = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(geometry, 0, point.point.x, point.point.y);
        OGR_F_SetGeometryDirectly(feature, geometry);
        data->add(layer, feature);
    }
}

}  // namespace

// Writes all layers and returns the names of the files. The runs come first, so a dataset shared
// by all layers carries the shorelines layer's name. finish() has to be last: it commits and
// closes the datasets, and reports failures that appear only then.
std::vector<std::string> writeGis(const GisLayers& layers, const GisTarget& target,
                                  const fs::path& folder, const std::string& base) {
    GisWriter writer(target, folder, base);
    writeRuns(writer, layers);
    writeCoastLines(writer, layers);
    writeTransects(writer, layers);
    return writer.finish();
}

}  // namespace lido::plot
