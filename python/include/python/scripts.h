// Reading the drawing scripts of a base name back, with lido-plot's readers, so that a tool gets
// exactly the numbers lido-plot draws: the coastline of costa.inp and, for every script in year
// and file order, the hundredths each vertex shows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plot/evolution.h"

namespace lido::scenario {

struct ScriptRun {
    int year = 0;
    int file = 0;
    std::string name;  // the script's file name
    plot::ScriptVertices vertices;
};

struct ScriptSet {
    plot::Coastline coast;
    std::vector<ScriptRun> runs;          // in year, then file order
    std::vector<std::string> unnumbered;  // scripts whose year or file number lido wrote "***"
};

// Reads costa.inp and every "<base>_YYY_FFF.scr" of the folder. Throws std::system_error when a
// file cannot be read, plot::InputError when one is malformed.
ScriptSet readScripts(const std::filesystem::path& folder, std::string_view base);

}  // namespace lido::scenario
