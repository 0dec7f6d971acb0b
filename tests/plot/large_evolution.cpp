/*
 * Builds a coast file and its run scripts by formula, so that plotting can be tested on large
 * inputs without running the model. Each run is computed from the initial shoreline, not from the
 * run before it. The noise starts from a fixed seed, so the same arguments give the same files.
 */
#include "large_evolution.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace lido::plot::testing {

namespace {

// Hundredths as a script shows them.
void appendHundredths(std::string& out, long value) {
    // The value must not be negative, or the remainder would carry a sign of its own; 5 gives 0.05
    // and 42057 gives 420.57.
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", value / 100, value % 100);
    out += text;
}

}  // namespace

std::string writeLargeEvolution(const std::filesystem::path& folder, const std::string& base,
                                int points, int years, int files) {
    const double kPi = 3.14159265358979323846;
    std::string coast = std::to_string(points) + "\r\n";
    std::vector<double> initial(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j) {
        double along = static_cast<double>(j) / points;
        initial[static_cast<std::size_t>(j)] = 500 + 80 * std::cos(2 * kPi * along);
        char line[64];
        std::snprintf(line, sizeof line, "%.2f %.2f\r\n", initial[static_cast<std::size_t>(j)],
                      380 + 40 * std::cos(2 * kPi * along));
        coast += line;
    }
    std::ofstream(folder / "costa.inp", std::ios::binary) << coast;

    std::uint32_t noise = 12345;
    std::string last;
    const int runs = years * files;
    for (int year = 1; year <= years; ++year) {
        for (int file = 1; file <= files; ++file) {
            int run = (year - 1) * files + file;
            // Grows with the square root of the run's share of the session: of 150 runs, run 6
            // gets 30 * sqrt(0.04) = 6 and the last gets 30.
            double growth = 30 * std::sqrt(static_cast<double>(run) / runs);
            std::string script = "osmode 0\r\n_pline\r\n";
            for (int j = 0; j < points; ++j) {
                double along = static_cast<double>(j) / points;
                // Unsigned arithmetic wraps at 32 bits; the top byte, 0 to 255, then becomes 0 to
                // 0.2.
                noise = noise * 1664525u + 1013904223u;
                double wiggle = static_cast<double>(noise >> 24) / 255.0 * 0.2;
                double shore = initial[static_cast<std::size_t>(j)] +
                               growth * std::sin(2 * kPi * along) + wiggle;
                // The cast cuts instead of rounding: 500.129 is written as 500.12.
                long hundredths = static_cast<long>(shore * 100);
                // Emptied for each vertex, so the last one written is what remains after the
                // loops.
                last.clear();
                appendHundredths(last, hundredths);
                script += last;
                script += ',';
                appendHundredths(script, 1000L * j);
                script += "\r\n";
            }
            script += "\r\n";
            char name[64];
            std::snprintf(name, sizeof name, "_%03d_%03d.scr", year, file);
            std::ofstream(folder / (base + name), std::ios::binary) << script;
        }
    }
    return last;
}

}  // namespace lido::plot::testing
