/*
 * Builds the message of a failed open from its errno value, and words a run's year and file number
 * as a padded label or a plain description.
 */
#include "plot/evolution.h"

#include <cstdio>
#include <cstring>

namespace lido::plot {

FileError::FileError(const std::string& shownName, std::string name, int error)
    : InputError(shownName, 0, std::string("cannot open: ") + std::strerror(error)),
      name_(std::move(name)),
      error_(error) {}

std::string runLabel(const DrawnRun& run) {
    char text[32];
    std::snprintf(text, sizeof text, "Y%03d_F%03d", run.year, run.file);
    return text;
}

std::string runDescription(const DrawnRun& run) {
    return "year " + std::to_string(run.year) + ", file " + std::to_string(run.file);
}

}  // namespace lido::plot
