// lido-plot's command line: the options, read into values, and the usage text.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "map_options.h"
#include "plot/figures.h"
#include "plot/session.h"

namespace lido::plot {

// A wrong command line, said in one line.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    std::string base;
    std::filesystem::path folder;
    std::optional<std::filesystem::path> output;
    PictureOptions picture;
    bool timeUnitGiven = false;  // -t was given
    std::vector<double> transects;
    std::optional<SessionShape> runs;
    std::optional<std::filesystem::path> answers;
    std::optional<std::filesystem::path> observations;
    std::set<std::string> formats{"svg"};
    MapOptions map;
};

// Reads the arguments (without the program's name). Throws UsageError.
Options parseArguments(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace lido::plot
