// Folders that show each kind of finding of lido-check: small scenarios built from the user
// guide, each with the answers lido is given.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "check/check.h"
#include "run_program.h"

namespace lido::testing {

struct Fixture {
    std::string name;
    std::map<std::string, std::string> files;
    std::vector<std::string> folders = {};  // entries that are folders
    std::string answers = "p\n1\n1\n";
    std::vector<std::string> args = {};  // lido's command-line arguments
    // The scheme, as lido-run and lido-check take it on their command lines ("--scheme",
    // "face-centred", ...); none: the classic scheme, as lido runs it. Its tables are files of
    // the fixture, named relative to its folder.
    std::vector<std::string> scheme = {};
};

// Every fixture, by name.
const std::vector<Fixture>& fixtures();
const Fixture& fixture(const std::string& name);

// Writes the fixture's files and folders into the folder.
void lay(const Fixture& fixture, const TempDir& dir);

// A command line as a shell splits it: words, and text between double quotes as one.
std::vector<std::string> shellWords(const std::string& line);

// The fixture's scheme for the check in process, its tables read from the fixture's files.
check::SchemeChoice schemeOf(const Fixture& fixture);

}  // namespace lido::testing
