// Reading the drawing scripts of a base name back, with lido-plot's readers and its rule for which
// scripts belong to the session, so that a tool gets exactly the numbers lido-plot draws: the
// coastline of costa.inp and, for every run of the session in year and file order, the
// hundredths each vertex shows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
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
    plot::InitialCoastline coast;
    std::vector<ScriptRun> runs;          // the session's finished runs, in year, then file order
    std::vector<std::string> unnumbered;  // scripts whose year or file number lido wrote "***"
    // The script of the run where the session stopped (empty, or cut short: an interrupted or
    // failed run), when there is one; left out.
    std::string unfinished;
    // Scripts that lido-plot leaves out as not of the session: those after the unfinished one
    // and those numbered 0.
    std::vector<std::string> leftOut;
};

// A file that could not be read: the system's reason and the file's path.
class ReadFailure : public std::system_error {
  public:
    ReadFailure(int error, const std::filesystem::path& path)
        : std::system_error(error, std::generic_category(), path.string()), path_(path) {}
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Reads costa.inp and the "<base>_YYY_FFF.scr" of the folder's session. Throws ReadFailure when a
// file or the folder cannot be read, plot::InputError when one is malformed.
ScriptSet readScripts(const std::filesystem::path& folder, std::string_view base);

}  // namespace lido::scenario
