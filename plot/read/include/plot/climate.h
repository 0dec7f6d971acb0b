// The session's wave-climate files, read with lido's own reader: each run's time step and end
// time (so its model time), its active stretch, its depths and spacing, and its point term.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/io.h"

namespace lido::plot {

struct WaveFile {
    int file = 0;
    std::string name;  // as lido opens it
    float dx = 0;
    float pointTerm = 0;
    float dt = 0;
    float endTime = 0;
    double duration = 0;  // the model time a run of this file covers: its steps times dt
    // The run window, as lido derives it (activeLast is not cut to the coastline's points).
    std::int32_t activeFirst = 0;
    std::int32_t activeLast = 0;
    std::int32_t sourceIndex = 0;
    // The active depth of points activeFirst to activeLast (empty when the stretch is).
    std::vector<float> depth;
};

// A wave-climate file that is missing or that lido would refuse: the file's name and what is
// wrong, with lido's error number.
class WaveFileError : public std::runtime_error {
  public:
    WaveFileError(const std::string& name, const std::string& reason)
        : std::runtime_error(name + ": " + reason), name_(name), reason_(reason) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

  private:
    std::string name_;
    std::string reason_;
};

// Reads files 1 to `count` of the base name in the folder, each as lido opens and reads it (the
// name composed as lido composes it), without writing anything. Throws WaveFileError for the
// first one that cannot be read.
std::vector<WaveFile> readWaveFiles(io::Folder& folder, std::string_view base, int count);

// Whether any of files 1 to `count` of the base name is in the folder, readable or not.
bool anyWaveFile(io::Folder& folder, std::string_view base, int count);

// The name lido gives wave-climate file `file` of the base name, as the file system is given it;
// empty when lido would take it from its command line.
std::string waveFileName(std::string_view base, int file);

}  // namespace lido::plot
