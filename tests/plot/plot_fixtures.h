// Shared helpers of the lido-plot program tests: running the tool, copying fixtures, finding the
// outside programs that check its outputs, and writing scripts as lido writes them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace lido::plot::testing {

using lido::testing::RunOptions;
using lido::testing::RunResult;
using lido::testing::TempDir;

// The lido-plot executable under test.
std::string plotExecutable();

// Runs lido-plot with the arguments in the folder.
RunResult runPlot(const std::vector<std::string>& args, const std::filesystem::path& workDir);

// Copies the files of tests/plot/data/<name> into the folder.
void copyFixture(const std::string& name, const TempDir& dir);

// The path of a fixture file.
std::filesystem::path fixturePath(const std::string& name);

// The folder of a bundled example (examples/<name>).
std::filesystem::path examplePath(const std::string& name);

// The full path of a program found in PATH, or "" when it is not installed.
std::string findTool(const std::string& name);

// Runs an outside program in the folder; fails the test when it does not succeed.
RunResult runTool(const std::string& tool, const std::vector<std::string>& args,
                  const TempDir& dir);

// Parses a file of the folder with xmllint (Debian's libxml2-utils); fails the test when the file
// is not well-formed XML or xmllint is not installed.
void expectWellFormedXml(const TempDir& dir, const std::string& name);

// A script as lido writes it, CR LF line ends, from the vertex lines' text.
std::string scriptBytes(const std::vector<std::string>& vertices);

// "<shore>,<distance>" for positions in hundredths, as lido writes non-negative values.
std::string vertex(long shoreHundredths, long distanceHundredths);

// Cells of a CSV line, split at commas (an empty last cell kept).
std::vector<std::string> cells(const std::string& line);

// Lines of a text, split at LF with a CR before it dropped.
std::vector<std::string> lines(const std::string& text);

}  // namespace lido::plot::testing
