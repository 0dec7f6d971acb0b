// The CSV tables (the shorelines, the transects and the sand budget), and the names of runs.
#include <cstdio>

#include "plot/figures.h"
#include "plot/numbers.h"
#include "plot/tables.h"

namespace lido::plot {

namespace {

// " (4380 h)": a run's elapsed time for a column header, when it is known.
std::string timeSuffix(const DrawnRun& run, const std::string& timeUnit,
                       const std::optional<Calendar>& calendar) {
    if (!run.elapsed) {
        return "";
    }
    return " (" + formatTimeValue(*run.elapsed) + (timeUnit.empty() ? "" : " " + timeUnit) +
           (calendar ? ", " + formatDateTime(calendar->at(*run.elapsed)) : "") + ")";
}

// ",2021-06-30 18:00": a run's date for a table's date column, when there is one.
std::string dateCell(const DrawnRun& run, const std::optional<Calendar>& calendar) {
    if (!calendar) {
        // Without a calendar there is no date column, so not even a comma is returned. With one, a
        // run without a time still returns its comma, which keeps the later cells in their
        // columns.
        return "";
    }
    return "," + (run.elapsed ? formatDateTime(calendar->at(*run.elapsed)) : std::string());
}

// "elapsed" with the unit "h" becomes "elapsed (h)"; an empty unit leaves the name alone.
std::string unitHeader(const std::string& name, const std::string& unit) {
    return unit.empty() ? name : name + " (" + unit + ")";
}

std::string volumeText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    // Small negative values such as -0.001 round to "-0.00", and the sign is dropped so that they
    // read as zero.
    return out == "-0.00" ? "0.00" : out;
}

}  // namespace

// Writes one row per point of the coast and one column per run, after the distance, the limit and
// the initial shoreline. The limit, the initial shoreline and each run's shore are indexed by the
// distance's positions, so they must be at least as long.
void writeCsv(const Evolution& evolution, std::ostream& out, const std::string& timeUnit,
              const std::optional<Calendar>& calendar) {
    std::string line = "distance,limit,initial";
    for (const DrawnRun& run : evolution.runs) {
        line += ',';
        line += runLabel(run) + timeSuffix(run, timeUnit, calendar);
    }
    line += "\r\n";
    out << line;
    for (std::size_t j = 0; j < evolution.distance.size(); ++j) {
        line.clear();
        // An unknown distance leaves the cell empty instead of printing the marker value; the
        // shore positions below are treated the same way.
        if (evolution.distance[j] != kUnknown) {
            appendHundredths(line, evolution.distance[j]);
        }
        line += ',';
        line += formatFloat(evolution.coast.limit[j]);
        line += ',';
        line += formatFloat(evolution.coast.shore[j]);
        for (const DrawnRun& run : evolution.runs) {
            line += ',';
            if (run.vertices.shore[j] != kUnknown) {
                appendHundredths(line, run.vertices.shore[j]);
            }
        }
        line += "\r\n";
        out << line;
    }
}

// The layout is turned compared with writeCsv: rows are runs and columns are transects. There must
// be at least one run, because the first is read without a check, and each transect's point must
// be a valid index into the coast.
void writeTransectCsv(const Evolution& evolution, const std::vector<Transect>& transects,
                      std::ostream& out, const std::string& timeUnit, const std::string& unit,
                      const std::optional<Calendar>& calendar) {
    // The first run decides whether the table has a time column. A later run without a time gets
    // an empty cell, so its transect values stay in place.
    const bool timed = evolution.runs.front().elapsed.has_value();
    // Dates are worked out from elapsed times, so a calendar alone is not enough for a date
    // column.
    const bool dated = timed && calendar;
    std::string line = "run";
    if (timed) {
        line += "," + unitHeader("elapsed", timeUnit);
    }
    if (dated) {
        line += ",date (UTC)";
    }
    for (const Transect& t : transects) {
        // Points are stored counting from 0 and shown counting from 1: index 0 is headed "(point
        // 1)".
        line += ",x=" + shortNumber(evolution.distance[t.point]) +
                (unit.empty() ? "" : " " + unit) + " (point " + std::to_string(t.point + 1) + ")";
    }
    out << line << "\r\n";
    // The initial shoreline comes before the runs as time 0, dated with the calendar's start.
    line = "initial";
    if (timed) {
        line += ",0";
    }
    if (dated) {
        line += "," + formatDateTime(calendar->start);
    }
    for (const Transect& t : transects) {
        line += "," + formatFloat(evolution.coast.shore[t.point]);
    }
    out << line << "\r\n";
    for (const DrawnRun& run : evolution.runs) {
        line = runLabel(run);
        if (timed) {
            line += "," + (run.elapsed ? formatTimeValue(*run.elapsed) : std::string());
        }
        if (dated) {
            line += dateCell(run, calendar);
        }
        for (const Transect& t : transects) {
            line += ',';
            if (run.vertices.shore[t.point] != kUnknown) {
                appendHundredths(line, run.vertices.shore[t.point]);
            }
        }
        out << line << "\r\n";
    }
}

// Writes one row per budget. The two lists are matched by position, budgets[r] belonging to
// evolution.runs[r], so there must be at least as many runs as budgets.
void writeBudgetCsv(const Evolution& evolution, const std::vector<RunBudget>& budgets,
                    std::ostream& out, const std::string& timeUnit, const std::string& unit,
                    const std::optional<Calendar>& calendar) {
    const std::string volume = unit.empty() ? "" : unit + "3";
    // The elapsed column is always present here, unlike in the transect table; just the date
    // depends on the calendar. The rows below build their commas by hand, so a column added here
    // needs a cell in both the known and the unknown branch.
    out << "run," << unitHeader("elapsed", timeUnit) << (calendar ? ",date (UTC)" : "")
        << ",first point,last point," << unitHeader("volume change", volume) << ','
        << unitHeader("point terms", volume) << ',' << unitHeader("difference", volume) << ','
        << unitHeader("truncation bound", volume) << ',' << unitHeader("truncation shift", volume)
        << ',' << unitHeader("model imbalance", volume) << ','
        << unitHeader("imbalance bound", volume) << ",held points,budget,note\r\n";
    for (std::size_t r = 0; r < budgets.size(); ++r) {
        const DrawnRun& run = evolution.runs[r];
        const RunBudget& budget = budgets[r];
        std::string line = runLabel(run) + ",";
        if (run.elapsed) {
            line += formatTimeValue(*run.elapsed);
        }
        // The closing comma opens the first-point cell, which is why the next branch starts
        // without one.
        line += dateCell(run, calendar) + ',';
        if (!budget.stretch.empty()) {
            // Shown counting from 1, with both ends included as stored: first 4 and last 9 are
            // written "5,10".
            line += std::to_string(budget.stretch.first + 1) + "," +
                    std::to_string(budget.stretch.last + 1);
        } else {
            // One comma separates two empty cells, first and last point.
            line += ",";
        }
        if (budget.known) {
            line += "," + volumeText(budget.volumeChange) + "," + volumeText(budget.pointTerms) +
                    "," + volumeText(budget.difference) + "," + volumeText(budget.bound) + "," +
                    volumeText(budget.truncationShift) + "," + volumeText(budget.imbalance) + "," +
                    volumeText(budget.imbalanceBound) + "," + std::to_string(budget.held) + "," +
                    (budget.closes() ? "closes" : "differs") + "," + budget.note();
        } else {
            // The empty cells stand for the seven volumes and the held count, so that "unknown"
            // lands in the budget column; the last comma leaves the note empty.
            line += ",,,,,,,,,unknown,";
        }
        out << line << "\r\n";
    }
}

}  // namespace lido::plot
