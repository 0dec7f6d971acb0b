// Observed shorelines for lido-plot's transects: a CSV of dated shore positions, one column per
// alongshore distance.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/calendar.h"

namespace lido::plot {

struct ObservationTable {
    std::vector<double> distances;  // of the columns after the date, in the unit of positions
    std::vector<DateTime> dates;    // of the rows
    std::vector<double> values;     // [row * distances.size() + column]; NaN for a gap
};

// Reads the table: "#" lines and blank lines skipped, a header line whose first cell names the
// date column and whose others are alongshore distances, then one row per date (YYYY-MM-DD or
// YYYY-MM-DDTHH:MM, UTC) with a shore position per distance (empty or NaN for none). Lines end
// in LF or CR LF. Throws InputError naming `shown` and the line.
ObservationTable readObservationTable(std::string_view bytes, const std::string& shown);

}  // namespace lido::plot
