// The input form of the whole-session fuzz targets: the answers, then sections that each start at
// a line beginning with "%%". The rest of that line names a file of the folder and the lines up to
// the next section are its bytes; a name ending in "/" makes a folder, a name starting with "!" a
// read-only file, and a name starting with "@" is a list of lines for the target ("@args":
// lido's command-line arguments).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/io.h"

namespace lido::fuzz {

struct Section {
    enum class Kind { File, ReadOnlyFile, Folder };
    Kind kind;
    std::string name;
    std::string bytes;
};

struct Scenario {
    std::string answers;
    std::vector<Section> sections;
    std::vector<std::string> args;                            // lido's ("@args")
    std::map<std::string, std::vector<std::string>> options;  // the other "@" sections, by name
};

Scenario parseScenario(std::string_view input);

// True when the session's work is bounded: few runs, and no run of more than 10^4 steps.
bool admissible(const std::string& answers, const Scenario& scenario);

// The folder of the sections; the first section of a name wins.
io::MemoryFolder folderOf(const Scenario& scenario);

}  // namespace lido::fuzz
