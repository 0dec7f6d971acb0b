// What lido-plot reads back from a folder where lido ran: the coastline the session started from
// and the shoreline of every run, as lido's drawing scripts give it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/face_centred.h"
#include "output/scheme_file.h"
#include "plot/climate.h"

namespace lido::plot {

// Script numbers are kept in hundredths, which is exactly what a script shows ("123.45" is
// 12345), so the CSV and the DXF can repeat them digit for digit.
using Hundredths = std::int64_t;

// A coordinate the script shows as asterisks: lido writes a negative (or too large) value that
// way, so nothing is known about it except that it is not a number.
inline constexpr Hundredths kUnknown = std::numeric_limits<Hundredths>::min();

inline double toUnits(Hundredths value) {
    return static_cast<double>(value) / 100.0;
}

// The coastline the session started from, as "costa.inp" gives it: the initial shore position
// and the limit of each point.
struct InitialCoastline {
    std::vector<float> shore;
    std::vector<float> limit;
};

// The vertices of one drawing script, point by point.
struct ScriptVertices {
    std::vector<Hundredths> shore;
    std::vector<Hundredths> distance;
};

// One drawn run: its year and file number and the shoreline its script draws.
struct DrawnRun {
    int year = 0;
    int file = 0;
    std::string fileName;  // the script, as messages name it
    ScriptVertices vertices;
    // The model time since the start of the session when the run ended, in the unit of the wave
    // files' dt; known when the session's wave-climate files were read.
    std::optional<double> elapsed;
    // The run's facts on the face-centred scheme (sub-steps, stability, volume budget), from the
    // session's description when it matches the scripts.
    std::optional<model::RunFacts> schemeFacts;
};

struct Evolution {
    std::string base;
    // A line about how the session was computed, shown under the figures' titles; empty for
    // none.
    std::string description;
    InitialCoastline coast;
    std::vector<DrawnRun> runs;  // in year and file order; never empty
    // The alongshore distance of each point: the first run's (each run keeps its own as well).
    std::vector<Hundredths> distance;
    // The session's files per year (0 when unknown), and its wave-climate files by file number
    // from 1 (empty when they were not read).
    int filesPerYear = 0;
    std::vector<WaveFile> waveFiles;
    // The face-centred session's description (its scheme and options, its stretch resolved),
    // when the folder holds one that matches the scripts; none for lido's own scheme.
    std::optional<output::SchemeDescription> scheme;

    // The wave-climate file of a run, or null.
    const WaveFile* waveFile(const DrawnRun& run) const {
        auto index = static_cast<std::size_t>(run.file - 1);
        return run.file >= 1 && index < waveFiles.size() ? &waveFiles[index] : nullptr;
    }
};

// A bad input: the file, the line (0 when no line applies) and what is wrong, as one line.
class InputError : public std::runtime_error {
  public:
    InputError(const std::string& file, long line, const std::string& what)
        : std::runtime_error(file + (line > 0 ? ": line " + std::to_string(line) : "") + ": " +
                             what) {}
};

// A file that cannot be opened or read: the system's reason (an errno value) and the file's
// name in the folder, beside the message.
class FileError : public InputError {
  public:
    FileError(const std::string& shownName, std::string name, int error);
    int error() const { return error_; }
    const std::string& name() const { return name_; }

  private:
    std::string name_;
    int error_;
};

// "Y001_F002": the name of a run in the CSV header and in the SVG.
std::string runLabel(const DrawnRun& run);
// "year 1, file 2": the name of a run in the legend.
std::string runDescription(const DrawnRun& run);

}  // namespace lido::plot
