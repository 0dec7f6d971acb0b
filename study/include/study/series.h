// The study's dated inputs read from text: wave series at 10 m (or any given depth) in the wide
// CSV (one file per variable, one column per transect), the long CSV (one row per time and
// location) and CF NetCDF, and observed shorelines in the wide CSV. Every reader checks what a
// model run cannot survive (a gap, a date out of order, a NaN, a value in the wrong unit) and
// throws StudyError naming the file, the line and the column.
#pragma once

#include <cstddef>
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

// Comma-separated fields, double quotes around a field that holds commas ("" inside is one
// quote), lines ending in LF or CR LF. Blank lines and lines starting with '#' are passed over.
// Throws StudyError on an unterminated quote or a zero byte.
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
WaveSeries readNetcdfWaves(const std::string& path);

// Observed shoreline positions: distance along each transect from its landward end (m), at
// any dates. A gap is empty or NaN.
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
