// The lido-plot command: reads the coastline and the drawing scripts of a base name and writes
// the SVG picture, the CSV table and the DXF drawing.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lido::plot {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;  // an input missing or malformed, or an output failing
inline constexpr int kExitUsage = 2;     // a wrong command line

// Runs the command with its arguments (without the program name); reports go to `out`, warnings
// and errors to `err`, one line each. Returns the exit status.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The --help text.
const char* usageText();

}  // namespace lido::plot
