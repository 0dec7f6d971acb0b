// CF NetCDF through Debian's netCDF library: the wave series in, the dated shorelines out. The
// output is made in memory (nc_create_mem) so that it is written like every other output.
#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "study/error.h"
#include "study/files.h"
#include "study/outputs.h"
#include "study/series.h"

namespace lido::study {

namespace {

void check(int status, const std::string& file, const std::string& what) {
    if (status != NC_NOERR) {
        throw StudyError(file, 0, what, nc_strerror(status));
    }
}

std::string textAttribute(int nc, int var, const char* name) {
    std::size_t length = 0;
    nc_type type = 0;
    if (nc_inq_att(nc, var, name, &type, &length) != NC_NOERR || type != NC_CHAR) {
        return "";
    }
    std::string value(length, '\0');
    if (nc_get_att_text(nc, var, name, value.data()) != NC_NOERR) {
        return "";
    }
    while (!value.empty() && value.back() == '\0') {
        value.pop_back();
    }
    return value;
}

// The variable with this standard_name, or with one of these names.
int findVariable(int nc, const char* standardName, std::initializer_list<const char*> names) {
    int count = 0;
    nc_inq_nvars(nc, &count);
    for (int v = 0; v < count; ++v) {
        if (textAttribute(nc, v, "standard_name") == standardName) {
            return v;
        }
    }
    for (const char* name : names) {
        int id = -1;
        if (nc_inq_varid(nc, name, &id) == NC_NOERR) {
            return id;
        }
    }
    return -1;
}

// Whether a classic-format header (CDF-1, CDF-2 or CDF-5) lies whole within the image: every
// count, name and attribute it gives fits in the bytes that follow it. The library allocates what
// a header says before it reads it, so a header of a few bytes could ask for gigabytes.
class ClassicHeader {
    // The sizes of the external types, by their number.
    static constexpr std::uint64_t kSizes[12] = {0, 1, 1, 2, 4, 4, 8, 1, 2, 4, 8, 8};
    static constexpr std::uint64_t kMostCount = 0x7fffffffffffffff;

  public:
    explicit ClassicHeader(std::string_view bytes) : bytes_(bytes) {}

    bool fits() {
        if (bytes_.size() < 4 || bytes_.substr(0, 3) != "CDF") {
            return true;  // not a classic file: the library tells what it is
        }
        const char version = bytes_[3];
        if (version != 1 && version != 2 && version != 5) {
            return true;
        }
        wide_ = version == 5;
        at_ = 4;
        std::uint64_t records = 0;
        if (!count(records)) {
            return false;
        }
        // The dimensions: a name and a length each.
        if (!list(0x0a, [&] {
                std::uint64_t length = 0;
                const bool read = name() && count(length);
                lengths_.push_back(length);
                // The library takes lengths as signed 64-bit counts.
                if (read && length > kMostCount && invalid_.empty()) {
                    invalid_ = "a dimension of " + std::to_string(length) +
                               " values, more than the format can count";
                }
                return read;
            })) {
            return false;
        }
        if (!attributes()) {
            return false;
        }
        // The variables: a name, dimension IDs, attributes, a type, a size and an offset.
        return list(0x0b, [&] {
            std::uint64_t rank = 0;
            std::uint32_t type = 0;
            std::uint64_t size = 0;
            if (!name() || !count(rank) || rank > (bytes_.size() - at_) / 4) {
                return false;
            }
            std::vector<std::uint64_t> ids;
            for (std::uint64_t k = 0; k < rank; ++k) {
                std::uint64_t id = 0;
                if (!count(id)) {
                    return false;
                }
                ids.push_back(id);
                // The record dimension (length 0) only as a variable's first.
                if (k > 0 && id < lengths_.size() && lengths_[id] == 0 && invalid_.empty()) {
                    invalid_ =
                        "a variable has the record dimension after its first, which the "
                        "format forbids";
                }
            }
            if (!(attributes() && word(type) && known(type) && count(size) &&
                  skip(1, version == 1 ? 4 : 8))) {
                return false;
            }
            // The library multiplies a variable's lengths and its type's size as a signed 64-bit
            // count, and divides by the product: it must not wrap.
            std::uint64_t bytes = kSizes[type];
            for (const std::uint64_t id : ids) {
                const std::uint64_t length = id < lengths_.size() ? lengths_[id] : 0;
                if (length == 0) {
                    continue;
                }
                if (length > kMostCount / bytes) {
                    if (invalid_.empty()) {
                        invalid_ = "a variable of more bytes than the format can count";
                    }
                    return false;
                }
                bytes *= length;
            }
            return true;
        });
    }

  private:
    bool word(std::uint32_t& value) {
        if (bytes_.size() - at_ < 4) {
            return false;
        }
        value = 0;
        for (int k = 0; k < 4; ++k) {
            value = value << 8 | static_cast<unsigned char>(bytes_[at_++]);
        }
        return true;
    }
    bool count(std::uint64_t& value) {
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        if (wide_ && !word(high)) {
            return false;
        }
        if (!word(low)) {
            return false;
        }
        value = std::uint64_t{high} << 32 | low;
        return true;
    }
    // `items` of `size` bytes, padded to 4, within the image.
    bool skip(std::uint64_t items, std::uint64_t size) {
        const std::uint64_t left = bytes_.size() - at_;
        if (size != 0 && items > left / size) {
            return false;
        }
        const std::uint64_t padded = (items * size + 3) / 4 * 4;
        if (padded > left) {
            return false;
        }
        at_ += static_cast<std::size_t>(padded);
        return true;
    }
    // The external types of the version: byte to double, and the unsigned and 64-bit ones of
    // CDF-5. The library sizes values by them, and divides by the size.
    bool known(std::uint32_t type) {
        if (type >= 1 && type <= (wide_ ? 11U : 6U)) {
            return true;
        }
        if (invalid_.empty()) {
            invalid_ = "a variable or an attribute of type " + std::to_string(type) +
                       ", which the format does not have";
        }
        return false;
    }
    bool name() {
        std::uint64_t length = 0;
        return count(length) && skip(length, 1);
    }
    // A list of the tag's items, or ABSENT (two zero words); each item takes at least 4 bytes.
    template <typename Item>
    bool list(std::uint32_t tag, Item item) {
        std::uint32_t found = 0;
        std::uint64_t items = 0;
        if (!word(found) || !count(items) || (found != tag && (found != 0 || items != 0)) ||
            items > (bytes_.size() - at_) / 4) {
            return false;
        }
        for (std::uint64_t k = 0; k < items; ++k) {
            if (!item()) {
                return false;
            }
        }
        return true;
    }
    bool attributes() {
        return list(0x0c, [&] {
            std::uint32_t type = 0;
            std::uint64_t values = 0;
            return name() && word(type) && known(type) && count(values) &&
                   skip(values, kSizes[type]);
        });
    }

  public:
    // What makes a header that fits invalid, or empty.
    const std::string& invalid() const { return invalid_; }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool wide_ = false;
    std::vector<std::uint64_t> lengths_;
    std::string invalid_;
};

// A NetCDF image opened in memory, with its shadow where the header needs room after the file's
// end: every value is read from both, and a difference tells a file shorter than its header says.
class WaveImage {
  public:
    WaveImage(std::string_view bytes, const std::string& path) : path_(path), image_(bytes) {
        int opened = nc_open_mem(path.c_str(), NC_NOWRITE, image_.size(), image_.data(), &nc_);
        // The classic format's header is read in whole blocks, which run past the end of a file
        // whose data after the header is short, and the memory layer refuses such a read. The
        // image is then given room after its end, twice: once of zeros, once of 0xff bytes. A
        // whole header opens in both; a value read that reaches into the room reads differently
        // in the two, and so tells a file shorter than its header says.
        if (opened > 0) {
            const std::size_t room = std::clamp<std::size_t>(bytes.size(), 64 << 10, 16 << 20);
            image_.append(room, '\0');
            shadowImage_ = std::string(bytes) + std::string(room, '\xff');
            opened = nc_open_mem(path.c_str(), NC_NOWRITE, image_.size(), image_.data(), &nc_);
            if (opened == NC_NOERR) {
                const int again = nc_open_mem(path.c_str(), NC_NOWRITE, shadowImage_.size(),
                                              shadowImage_.data(), &shadow_);
                if (again != NC_NOERR) {
                    nc_close(nc_);
                    shadow_ = -1;
                    opened = again > 0 ? again : 1;
                }
            } else if (opened < 0) {
                opened = 1;  // the header needs bytes beyond the file
            }
        }
        if (opened != NC_NOERR) {
            // A positive status is the memory layer's: a read past the end of the image.
            throw StudyError(
                path, 0, "",
                std::string("cannot be read as NetCDF: ") +
                    (opened > 0 ? "its header runs past the end of the file (cut short?)"
                                : nc_strerror(opened)));
        }
    }
    ~WaveImage() {
        nc_close(nc_);
        if (shadow_ >= 0) {
            nc_close(shadow_);
        }
    }
    WaveImage(const WaveImage&) = delete;
    WaveImage& operator=(const WaveImage&) = delete;

    int id() const { return nc_; }

    // A read that the header sends beyond the image: the file is shorter than it says.
    void read(int status, const std::string& what) const {
        if (status > 0 || status == NC_EIO) {
            throw beyond(what);
        }
        check(status, path_, what);
    }
    // A variable's values through `get(ncid, values)`, the same from the image with room.
    template <typename Values, typename Get>
    void readValues(Values& values, const std::string& what, Get get) const {
        read(get(nc_, values.data()), what);
        if (shadow_ >= 0) {
            auto again = values;
            if (get(shadow_, again.data()) != NC_NOERR ||
                std::memcmp(again.data(), values.data(), values.size() * sizeof values[0]) != 0) {
                throw beyond(what);
            }
        }
    }

  private:
    StudyError beyond(const std::string& what) const {
        return StudyError(path_, 0, what,
                          "the values lie beyond the end of the file: it is shorter than its "
                          "header says (cut short?)");
    }

    const std::string& path_;
    std::string image_;  // the library reads the image in place: a copy of its own
    std::string shadowImage_;
    int nc_ = -1;
    int shadow_ = -1;
};

// The three wave variables, their names and units as the reports give them.
constexpr const char* kWaveNames[3] = {"Hs", "Tp", "Dir"};
constexpr const char* kWaveUnits[3] = {"m", "s", "degree"};

// The wave series of a CF file: the time coordinate, the three wave variables over (time) or
// (time, transect), the transect IDs, each value checked as it is read.
class WaveReader {
  public:
    WaveReader(std::string_view bytes, const std::string& path)
        : path_(path), image_(bytes, path) {}

    WaveSeries read() {
        readTimes();
        findWaveVariables();
        if (locationDim_ >= 0) {
            readTransectIds();
        } else {
            series_.locations.emplace_back();
        }
        for (int k = 0; k < 3; ++k) {
            readWaveValues(k);
        }
        checkSpacing();
        return std::move(series_);
    }

  private:
    // The time coordinate, one dimension whose length is the number of records.
    void readTimes() {
        const int nc = image_.id();
        timeVar_ = findVariable(nc, "time", {"time"});
        if (timeVar_ < 0) {
            throw StudyError(path_, 0, "time", "no time coordinate");
        }
        int timeDims[NC_MAX_VAR_DIMS];
        int timeRank = 0;
        check(nc_inq_varndims(nc, timeVar_, &timeRank), path_, "time");
        if (timeRank != 1) {
            throw StudyError(path_, 0, "time", "the time coordinate must have one dimension");
        }
        check(nc_inq_vardimid(nc, timeVar_, timeDims), path_, "time");
        timeDim_ = timeDims[0];
        check(nc_inq_dimlen(nc, timeDim_, &records_), path_, "time");
        if (records_ == 0) {
            throw StudyError(path_, 0, "time", "no records: a header and no data");
        }
        if (records_ > kMaxSeriesValues) {
            throw StudyError(path_, 0, "time",
                             std::to_string(records_) + " records: more than the " +
                                 std::to_string(kMaxSeriesValues) + " a study can hold");
        }
        readTimeUnits();
        std::vector<double> offsets(records_);
        image_.readValues(offsets, "time", [&](int id, double* out) {
            return nc_get_var_double(id, timeVar_, out);
        });
        // Times within the years a date of the study's files can name.
        const auto first = static_cast<double>(daysFromCivil(0, 1, 1) * kSecondsPerDay);
        const auto last = static_cast<double>(daysFromCivil(10000, 1, 1) * kSecondsPerDay - 1);
        for (std::size_t k = 0; k < records_; ++k) {
            const double v = offsets[k];
            if (!std::isfinite(v)) {
                throw StudyError(
                    path_, 0, "time",
                    "record " + std::to_string(k + 1) + ": a time that is not a number");
            }
            const double seconds = static_cast<double>(origin_) + v * scale_;
            if (!(seconds >= first && seconds <= last)) {
                char number[32];
                const auto end = std::to_chars(number, number + sizeof number, v).ptr;
                throw StudyError(path_, 0, "time",
                                 "record " + std::to_string(k + 1) + ": " +
                                     std::string(number, end) + " " + units_ +
                                     " lies outside the years 0000 to 9999");
            }
            series_.times.push_back(origin_ + static_cast<Time>(std::llround(v * scale_)));
        }
    }

    // "days since 1940-01-01" and the like: the seconds a unit holds and the origin.
    void readTimeUnits() {
        units_ = textAttribute(image_.id(), timeVar_, "units");
        const auto since = units_.find(" since ");
        if (since != std::string::npos) {
            const std::string unit = units_.substr(0, since);
            scale_ = unit == "days" || unit == "day"         ? 86400
                     : unit == "hours" || unit == "hour"     ? 3600
                     : unit == "minutes" || unit == "minute" ? 60
                     : unit == "seconds" || unit == "second" ? 1
                                                             : 0;
        }
        std::string originText = since == std::string::npos ? "" : units_.substr(since + 7);
        for (const char* suffix : {" UTC", "+00:00", " +00:00", "+0000"}) {
            const std::string tail(suffix);
            if (originText.size() > tail.size() &&
                originText.compare(originText.size() - tail.size(), tail.size(), tail) == 0) {
                originText.resize(originText.size() - tail.size());
            }
        }
        const auto origin = parseTime(originText);
        if (scale_ == 0 || !origin) {
            throw StudyError(path_, 0, "time",
                             "units " + quoted(units_) +
                                 ": expected \"days since YYYY-MM-DD\" (or hours, "
                                 "minutes, seconds)");
        }
        origin_ = *origin;
    }

    // Hs, Tp and Dir by standard_name or name, in their units, all over (time) or all over
    // (time, transect), with one transect dimension.
    void findWaveVariables() {
        const int nc = image_.id();
        vars_[0] =
            findVariable(nc, "sea_surface_wave_significant_height", {"hs", "Hs", "swh", "hm0"});
        vars_[1] = findVariable(nc, "sea_surface_wave_period_at_variance_spectral_density_maximum",
                                {"tp", "Tp"});
        vars_[2] = findVariable(nc, "sea_surface_wave_from_direction", {"dir", "Dir", "dp", "mwd"});
        int ranks[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            const char* name = kWaveNames[k];
            if (vars_[k] < 0) {
                throw StudyError(path_, 0, name, "no such variable (by standard_name or name)");
            }
            const std::string u = textAttribute(nc, vars_[k], "units");
            const bool fits = k == 0   ? (u.empty() || u == "m")
                              : k == 1 ? (u.empty() || u == "s")
                                       : (u.empty() || u.rfind("degree", 0) == 0 || u == "deg");
            if (!fits) {
                throw StudyError(path_, 0, name,
                                 "a unit in the wrong variable: " + quoted(u) + " where " + name +
                                     " is in " + kWaveUnits[k]);
            }
            int rank = 0;
            int dims[NC_MAX_VAR_DIMS];
            check(nc_inq_varndims(nc, vars_[k], &rank), path_, name);
            if (rank < 1 || rank > 2) {
                throw StudyError(path_, 0, name, "expected dimensions (time) or (time, transect)");
            }
            check(nc_inq_vardimid(nc, vars_[k], dims), path_, name);
            if (dims[0] != timeDim_) {
                throw StudyError(path_, 0, name, "expected dimensions (time) or (time, transect)");
            }
            if (k > 0 && rank != ranks[0]) {
                throw StudyError(
                    path_, 0, name,
                    std::string("over ") + (rank == 1 ? "(time)" : "(time, transect)") +
                        " where Hs is over " + (ranks[0] == 1 ? "(time)" : "(time, transect)") +
                        ": give the three variables the same dimensions");
            }
            ranks[k] = rank;
            if (rank == 2) {
                if (locationDim_ >= 0 && locationDim_ != dims[1]) {
                    throw StudyError(path_, 0, name, "a different transect dimension");
                }
                locationDim_ = dims[1];
                check(nc_inq_dimlen(nc, dims[1], &locations_), path_, name);
            }
        }
        if (locations_ == 0 || locations_ > kMaxTransects) {
            throw StudyError(path_, 0, "transect",
                             std::to_string(locations_) + " transects: a site has 1 to " +
                                 std::to_string(kMaxTransects));
        }
        if (records_ * locations_ > kMaxSeriesValues) {
            throw StudyError(path_, 0, "",
                             std::to_string(records_) + " records at " +
                                 std::to_string(locations_) + " transects: more than the " +
                                 std::to_string(kMaxSeriesValues) + " values a study can hold");
        }
    }

    // The variable named as the transect dimension: characters (with a string length), strings
    // or integers.
    void readTransectIds() {
        const int nc = image_.id();
        char dimName[NC_MAX_NAME + 1];
        check(nc_inq_dimname(nc, locationDim_, dimName), path_, "transect");
        int idVar = -1;
        if (nc_inq_varid(nc, dimName, &idVar) != NC_NOERR) {
            throw StudyError(path_, 0, dimName, "no variable of transect IDs");
        }
        nc_type type = 0;
        int rank = 0;
        int dims[NC_MAX_VAR_DIMS];
        check(nc_inq_vartype(nc, idVar, &type), path_, dimName);
        check(nc_inq_varndims(nc, idVar, &rank), path_, dimName);
        if (rank >= 1 && rank <= 2) {
            check(nc_inq_vardimid(nc, idVar, dims), path_, dimName);
        }
        const bool chars = type == NC_CHAR && rank == 2;
        if (!(chars || rank == 1) || dims[0] != locationDim_) {
            throw StudyError(path_, 0, dimName,
                             "the transect IDs must be over the transect dimension alone (or it "
                             "and a string length, for characters)");
        }
        if (chars) {
            std::size_t width = 0;
            check(nc_inq_dimlen(nc, dims[1], &width), path_, dimName);
            if (width > 1000) {
                throw StudyError(path_, 0, dimName,
                                 "IDs of " + std::to_string(width) + " characters: 1000 at most");
            }
            std::vector<char> ids(locations_ * width);
            image_.readValues(ids, dimName,
                              [&](int id, char* out) { return nc_get_var_text(id, idVar, out); });
            for (std::size_t l = 0; l < locations_; ++l) {
                std::string id(ids.data() + l * width, width);
                id = id.substr(0, id.find('\0'));
                while (!id.empty() && id.back() == ' ') {
                    id.pop_back();
                }
                series_.locations.push_back(id);
            }
        } else if (type == NC_STRING) {
            std::vector<char*> ids(locations_);
            image_.read(nc_get_var_string(nc, idVar, ids.data()), dimName);
            for (char* id : ids) {
                series_.locations.emplace_back(id ? id : "");
            }
            nc_free_string(locations_, ids.data());
        } else {
            std::vector<long long> ids(locations_);
            image_.readValues(ids, dimName, [&](int id, long long* out) {
                return nc_get_var_longlong(id, idVar, out);
            });
            for (long long id : ids) {
                series_.locations.push_back(std::to_string(id));
            }
        }
    }

    // The k-th wave variable's values, complete and within their physical range.
    void readWaveValues(int k) {
        const int nc = image_.id();
        const int var = vars_[k];
        std::vector<double>* targets[3] = {&series_.hs, &series_.tp, &series_.dir};
        std::vector<double>& values = *targets[k];
        values.resize(records_ * locations_);
        image_.readValues(values, kWaveNames[k],
                          [&](int id, double* out) { return nc_get_var_double(id, var, out); });
        // A fill value of one number of the variable's own type (a longer one is not CF's).
        double fill = NC_FILL_DOUBLE;
        std::size_t fillLength = 0;
        if (nc_inq_attlen(nc, var, "_FillValue", &fillLength) == NC_NOERR && fillLength == 1) {
            nc_get_att_double(nc, var, "_FillValue", &fill);
        }
        const double limits[3][2] = {{0, 20}, {0, 40}, {0, 360}};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double v = values[i];
            const std::string record =
                "record " + std::to_string(i / locations_ + 1) +
                (locations_ > 1 ? ", transect " + series_.locations[i % locations_] : "");
            if (std::isnan(v) || v == fill) {
                throw StudyError(path_, 0, kWaveNames[k],
                                 record +
                                     ": a missing value (NaN or fill): the wave series must "
                                     "be complete");
            }
            if (v < limits[k][0] || v > limits[k][1]) {
                throw StudyError(path_, 0, kWaveNames[k],
                                 record + ": " + std::to_string(v) + " is outside " +
                                     std::to_string(limits[k][0]) + " to " +
                                     std::to_string(limits[k][1]) + " " + kWaveUnits[k]);
            }
        }
    }

    // The records in order, one interval apart.
    void checkSpacing() {
        for (std::size_t k = 1; k < series_.times.size(); ++k) {
            const Time step = series_.times[k] - series_.times[k - 1];
            if (step <= 0) {
                throw StudyError(path_, 0, "time",
                                 "record " + std::to_string(k + 1) +
                                     ": date out of order: " + formatTime(series_.times[k]) +
                                     " after " + formatTime(series_.times[k - 1]));
            }
            if (k == 1) {
                series_.interval = step;
            } else if (step != series_.interval) {
                throw StudyError(
                    path_, 0, "time",
                    "record " + std::to_string(k + 1) + ": a gap in the series between " +
                        formatTime(series_.times[k - 1]) + " and " + formatTime(series_.times[k]));
            }
        }
    }

    const std::string& path_;
    WaveImage image_;
    WaveSeries series_;
    int timeVar_ = -1;
    int timeDim_ = -1;
    std::size_t records_ = 0;
    std::string units_;
    double scale_ = 0;
    Time origin_ = 0;
    int vars_[3] = {-1, -1, -1};
    int locationDim_ = -1;
    std::size_t locations_ = 1;
};

}  // namespace

WaveSeries readNetcdfWaves(const std::string& path) {
    const InputFile file = readInputFile(path, kMaxDataFileBytes);
    if (!file.error.empty()) {
        throw StudyError(path, 0, "", "cannot read the NetCDF file: " + file.error);
    }
    return readNetcdfWavesFromMemory(file.bytes, path);
}

WaveSeries readNetcdfWavesFromMemory(std::string_view bytes, const std::string& path) {
    ClassicHeader header(bytes);
    const bool whole = header.fits();
    if (!header.invalid().empty()) {
        throw StudyError(path, 0, "", "cannot be read as NetCDF: " + header.invalid());
    }
    if (!whole) {
        throw StudyError(path, 0, "",
                         "cannot be read as NetCDF: its header runs past the end of the file (cut "
                         "short?)");
    }
    return WaveReader(bytes, path).read();
}

std::string shorelineNetcdf(const Study& study, const RunResult& result) {
    const Site& site = study.site();
    const std::size_t points = site.grid.points;
    const std::size_t times = result.times.size();
    const std::size_t transects = site.transects.size();
    std::size_t width = 1;
    for (const Transect& t : site.transects) {
        width = std::max(width, t.id.size());
    }
    const std::string name = "shoreline.nc";
    int nc = -1;
    check(nc_create_mem(name.c_str(), NC_64BIT_OFFSET, 1 << 16, &nc), name, "");
    int dTime = 0, dPoint = 0, dTransect = 0, dWidth = 0;
    check(nc_def_dim(nc, "time", times, &dTime), name, "time");
    check(nc_def_dim(nc, "point", points, &dPoint), name, "point");
    if (transects > 0) {
        check(nc_def_dim(nc, "transect", transects, &dTransect), name, "transect");
        check(nc_def_dim(nc, "id_length", width, &dWidth), name, "id_length");
    }
    auto text = [&](int var, const char* key, const std::string& value) {
        check(nc_put_att_text(nc, var, key, value.size(), value.c_str()), name, key);
    };
    text(NC_GLOBAL, "Conventions", "CF-1.8");
    text(NC_GLOBAL, "title", "shoreline positions of the study " + study.config().name);
    text(NC_GLOBAL, "scheme", study.engine().name());
    int vTime = 0, vPoint = 0, vDistance = 0, vShore = 0, vId = 0, vAlong = 0;
    check(nc_def_var(nc, "time", NC_DOUBLE, 1, &dTime, &vTime), name, "time");
    text(vTime, "standard_name", "time");
    text(vTime, "units", "days since 1970-01-01 00:00:00");
    text(vTime, "calendar", "proleptic_gregorian");
    check(nc_def_var(nc, "point", NC_INT, 1, &dPoint, &vPoint), name, "point");
    text(vPoint, "long_name", "model point number");
    check(nc_def_var(nc, "distance", NC_DOUBLE, 1, &dPoint, &vDistance), name, "distance");
    text(vDistance, "long_name", "distance along the baseline");
    text(vDistance, "units", "m");
    const int shoreDims[2] = {dTime, dPoint};
    check(nc_def_var(nc, "shore", NC_FLOAT, 2, shoreDims, &vShore), name, "shore");
    text(vShore, "long_name", "shore position from the baseline, seaward");
    text(vShore, "units", "m");
    text(vShore, "coordinates", "distance");
    if (transects > 0) {
        const int idDims[2] = {dTransect, dWidth};
        check(nc_def_var(nc, "transect", NC_CHAR, 2, idDims, &vId), name, "transect");
        text(vId, "cf_role", "timeseries_id");
        text(vId, "long_name", "transect ID");
        const int alongDims[2] = {dTime, dTransect};
        check(nc_def_var(nc, "shoreline_position", NC_DOUBLE, 2, alongDims, &vAlong), name,
              "shoreline_position");
        text(vAlong, "long_name", "shoreline position along the transect from its landward end");
        text(vAlong, "units", "m");
        const double fill = NC_FILL_DOUBLE;
        check(nc_put_att_double(nc, vAlong, "_FillValue", NC_DOUBLE, 1, &fill), name, "fill");
    }
    check(nc_enddef(nc), name, "");
    std::vector<double> days(times);
    for (std::size_t k = 0; k < times; ++k) {
        days[k] = static_cast<double>(result.times[k]) / 86400.0;
    }
    check(nc_put_var_double(nc, vTime, days.data()), name, "time");
    std::vector<int> numbers(points);
    std::vector<double> distances(points);
    for (std::size_t j = 0; j < points; ++j) {
        numbers[j] = static_cast<int>(j + 1);
        distances[j] = site.grid.distance(j + 1);
    }
    check(nc_put_var_int(nc, vPoint, numbers.data()), name, "point");
    check(nc_put_var_double(nc, vDistance, distances.data()), name, "distance");
    check(nc_put_var_float(nc, vShore, result.trajectory.shore.data()), name, "shore");
    if (transects > 0) {
        std::vector<char> ids(transects * width, '\0');
        for (std::size_t t = 0; t < transects; ++t) {
            std::memcpy(ids.data() + t * width, site.transects[t].id.data(),
                        site.transects[t].id.size());
        }
        check(nc_put_var_text(nc, vId, ids.data()), name, "transect");
        std::vector<double> along = result.transects;
        for (double& v : along) {
            v = std::isfinite(v) ? v : NC_FILL_DOUBLE;
        }
        if (!along.empty()) {
            check(nc_put_var_double(nc, vAlong, along.data()), name, "shoreline_position");
        }
    }
    NC_memio memory{};
    check(nc_close_memio(nc, &memory), name, "");
    std::string bytes(static_cast<const char*>(memory.memory), memory.size);
    std::free(memory.memory);
    return bytes;
}

}  // namespace lido::study
