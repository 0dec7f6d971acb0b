// Folders that show each kind of finding of lido-check: small scenarios built from the user
// guide, each with the answers lido is given.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace lido::testing {

struct Fixture {
    std::string name;
    std::map<std::string, std::string> files;
    std::vector<std::string> folders = {};  // entries that are folders
    std::string answers = "p\n1\n1\n";
    std::vector<std::string> args = {};  // lido's command-line arguments
};

// Every fixture, by name.
const std::vector<Fixture>& fixtures();
const Fixture& fixture(const std::string& name);

// Writes the fixture's files and folders into the folder.
void lay(const Fixture& fixture, const TempDir& dir);

}  // namespace lido::testing
