// The study's dated inputs read from text: wave series at 10 m (or any given depth) in the wide
// CSV (one file per variable, one column per transect), the long CSV (one row per time and
// location) and CF NetCDF, and observed shorelines in the wide CSV. Every reader checks what a
// model run cannot survive (a gap, a date out of order, a NaN, a value in the wrong unit) and
// throws StudyError naming the file, the line and the column.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "study/dates.h"

namespace lido::study {

// One CSV row: its fields and the line it began on (1 up).
struct CsvRow {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// The bounds on what a reader takes, so that no file can take the memory of a run before it is
// refused: fields on one line; transects (a wide file's columns, a transects file's rows), as
// many as the grid has points at most; values in one wave or observation file (records times
// locations, 76 years of hourly records at 50 transects); and a distance along a transect, m.
inline constexpr std::size_t kMaxCsvFields = 100000;
inline constexpr std::size_t kMaxTransects = 10000;
inline constexpr std::size_t kMaxSeriesValues = std::size_t{1} << 25;
inline constexpr double kMaxDistance = 1e7;

// Comma-separated fields, double quotes around a field that holds commas ("" inside is one
// quote), lines ending in LF or CR LF. Blank lines and lines starting with '#' are passed over.
// Throws StudyError on an unterminated quote, a zero byte or a line of more than kMaxCsvFields
// fields. forEachCsvRow hands each row to `take` in turn (the same row object, refilled), so
// that a long file is never held as rows.
void forEachCsvRow(std::string_view text, const std::string& file,
                   const std::function<void(const CsvRow&)>& take);
std::vector<CsvRow> parseCsv(std::string_view text, const std::string& file);

// Offshore waves: significant height (m), peak period (s) and nautical direction the waves come
// from (degrees clockwise from north), at every time for every location.
struct WaveSeries {
    std::vector<std::string> locations;  // transect IDs; one empty name: the same waves everywhere
    std::vector<Time> times;             // strictly increasing, one interval apart
    Time interval = 0;                   // seconds
    std::vector<double> hs, tp, dir;     // [time * locations.size() + location]

    std::size_t size() const { return times.size(); }
};

// The wide form: three files with a date column and one column per transect, named by the
// header; the three must hold the same dates and the same transects.
WaveSeries readWideWaves(std::string_view hsText, const std::string& hsFile,
                         std::string_view tpText, const std::string& tpFile,
                         std::string_view dirText, const std::string& dirFile);

// The long form: columns time (or date), Hs, Tp, Dir and optionally point or transect, any
// order, each header optionally carrying its unit ("Hs [m]", "Tp (s)", "Dir [deg]").
WaveSeries readLongWaves(std::string_view text, const std::string& file);

// CF NetCDF: a time coordinate with units "<unit> since <date>" (days, hours, minutes or
// seconds), variables named by their standard_name (sea_surface_wave_significant_height,
// sea_surface_wave_period_at_variance_spectral_density_maximum, sea_surface_wave_from_direction)
// or by the names hs, tp, dir; each over (time) or (time, transect) with a transect variable of
// IDs (strings or integers).
// The file is read whole (a regular file of at most kMaxDataFileBytes) and opened in memory, so
// that a file shorter than its header says is refused, not read as zeros.
WaveSeries readNetcdfWaves(const std::string& path);
WaveSeries readNetcdfWavesFromMemory(std::string_view bytes, const std::string& file);

// Observed shoreline positions: distance along each transect from its landward end (m), at
// any dates. A gap is empty or NaN; a distance beyond kMaxDistance is refused.
struct Observations {
    std::vector<std::string> transects;
    std::vector<Time> times;     // strictly increasing
    std::vector<double> values;  // [time * transects.size() + transect], NaN for a gap
    std::string file;

    double at(std::size_t time, std::size_t transect) const {
        return values[time * transects.size() + transect];
    }
};

Observations readObservations(std::string_view text, const std::string& file);

// A number of a data file: std::from_chars over the whole field, blanks around it allowed.
// Empty for a field that is empty or not a number; NaN for "nan" in any case.
bool parseNumber(std::string_view field, double& value);

}  // namespace lido::study
