// The CSV table of every run, and the names of runs.
#include <cstdio>

#include "plot/numbers.h"
#include "plot/writers.h"

namespace lido::plot {

// Pads to three digits, so year 7 and file 12 give "Y007_F012"; larger numbers simply take more
// room.
std::string runLabel(const Run& run) {
    char text[32];
    std::snprintf(text, sizeof text, "Y%03d_F%03d", run.year, run.file);
    return text;
}

std::string runDescription(const Run& run) {
    return "year " + std::to_string(run.year) + ", file " + std::to_string(run.file);
}

// Row j takes entry j of every column, so the limit, the shore and each run's shore must be at
// least as long as distance. An unknown value leaves its field empty but keeps its comma, or the
// later columns would shift left. The header follows the order of evolution.runs, as the rows do.
void writeCsv(const Evolution& evolution, std::ostream& out) {
    std::string line = "distance,limit,initial";
    for (const Run& run : evolution.runs) {
        line += ',';
        line += runLabel(run);
    }
    line += "\r\n";
    out << line;
    for (std::size_t j = 0; j < evolution.distance.size(); ++j) {
        line.clear();
        if (evolution.distance[j] != kUnknown) {
            appendHundredths(line, evolution.distance[j]);
        }
        line += ',';
        line += formatFloat(evolution.coast.limit[j]);
        line += ',';
        line += formatFloat(evolution.coast.shore[j]);
        for (const Run& run : evolution.runs) {
            line += ',';
            if (run.vertices.shore[j] != kUnknown) {
                appendHundredths(line, run.vertices.shore[j]);
            }
        }
        line += "\r\n";
        out << line;
    }
}

}  // namespace lido::plot
