// Reading what lido-plot draws: the session's runs, with a warning for each script it leaves
// out, and the wave-climate files that give their model times.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "options.h"
#include "plot/evolution.h"
#include "plot/session.h"
#include "runtime/io.h"

namespace lido::plot {

struct Loaded {
    Evolution evolution;
    std::optional<SessionShape> stated;
    std::string statedBy;  // "--runs 3 4" or the answers file
};

// Reads costa.inp and the session's finished scripts from the folder; warnings go to `err`.
// Throws InputError when there is nothing to draw.
Loaded loadEvolution(const Options& options, io::Folder& folder, std::ostream& err);

// Reads the wave-climate files that the drawn runs used, and gives the runs their times. Returns
// the line that the report prints about the times.
std::string loadWaveFiles(Evolution& evolution, const Options& options, io::Folder& folder,
                          std::ostream& err);

}  // namespace lido::plot
