// The lido-plot command: reads the coastline, the drawing scripts and the wave-climate files of
// a base name and writes the figures, the tables, the drawing, the GIS layers and the page.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lido::plot {

// Runs the command with its arguments (without the program name); reports go to `out`, warnings
// and errors to `err`, one line each. Returns the exit status (runtime/exit_status.h): success,
// a problem with an input or an output (1), or a wrong command line (64).
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The --help text.
const char* usageText();

}  // namespace lido::plot
