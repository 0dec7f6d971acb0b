/*
 * Runs lido-plot and outside programs for the tests, and builds and splits the texts they
 * exchange. The build passes the executable and the two data folders as macros, and compilation
 * stops when one is not defined. runPlot hands its result back whatever the exit status, so that
 * tests can expect failures, while runTool counts a non-zero status as a test failure.
 * expectWellFormedXml finds its program with findTool and runs it through runTool.
 */
#include "plot_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#ifndef LIDO_PLOT_EXECUTABLE
#error "LIDO_PLOT_EXECUTABLE must name the lido-plot executable"
#endif
#ifndef LIDO_PLOT_TEST_DATA
#error "LIDO_PLOT_TEST_DATA must name the folder of the lido-plot fixtures"
#endif
#ifndef LIDO_EXAMPLES
#error "LIDO_EXAMPLES must name the folder of the bundled examples"
#endif

namespace lido::plot::testing {

namespace fs = std::filesystem;

std::string plotExecutable() {
    return LIDO_PLOT_EXECUTABLE;
}

RunResult runPlot(const std::vector<std::string>& args, const fs::path& workDir) {
    RunOptions options;
    options.args = args;
    options.workDir = workDir;
    options.timeoutSeconds = 120;
    return lido::testing::runProgram(LIDO_PLOT_EXECUTABLE, options);
}

fs::path fixturePath(const std::string& name) {
    return fs::path(LIDO_PLOT_TEST_DATA) / name;
}

fs::path examplePath(const std::string& name) {
    return fs::path(LIDO_EXAMPLES) / name;
}

// Copies one level: copy_file throws for a subfolder, so a fixture must be a flat folder. Files of
// the same name are replaced.
void copyFixture(const std::string& name, const TempDir& dir) {
    for (const auto& entry : fs::directory_iterator(fixturePath(name))) {
        fs::copy_file(entry.path(), dir.path() / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
}

std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        fs::path candidate = fs::path(folder) / name;
        // An empty PATH entry, which a shell reads as the current folder, is skipped.
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return "";
}

RunResult runTool(const std::string& tool, const std::vector<std::string>& args,
                  const TempDir& dir) {
    RunOptions options;
    options.args = args;
    options.workDir = dir.path();
    options.timeoutSeconds = 120;
    RunResult result = lido::testing::runProgram(tool, options);
    // EXPECT_EQ, because gtest's ASSERT macros work only in functions that return void.
    EXPECT_EQ(result.exitStatus, 0) << tool << ": " << result.err;
    return result;
}

std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) {
        out.push_back(cell);
    }
    // getline gives "1" and "2" for "1,2," and stops there, so the empty last cell is added here.
    // An empty line gives no cells.
    if (!line.empty() && line.back() == ',') {
        out.emplace_back();
    }
    return out;
}

void expectWellFormedXml(const TempDir& dir, const std::string& name) {
    const std::string xmllint = findTool("xmllint");
    ASSERT_FALSE(xmllint.empty())
        << "xmllint is not installed: install the Debian package libxml2-utils (./run-tests.sh "
           "installs it)";
    runTool(xmllint, {"--noout", name}, dir);
}

std::string scriptBytes(const std::vector<std::string>& vertices) {
    std::string bytes = "osmode 0\r\n_pline\r\n";
    for (const std::string& v : vertices) {
        bytes += v + "\r\n";
    }
    // The closing empty line ends the polyline.
    return bytes + "\r\n";
}

std::string vertex(long shoreHundredths, long distanceHundredths) {
    char text[64];
    // 10210 becomes "102.10" and 5 becomes "0.05". Negative values do not fit: the remainder keeps
    // its sign, so -150 would give "-1.-50".
    std::snprintf(text, sizeof text, "%ld.%02ld,%ld.%02ld", shoreHundredths / 100,
                  shoreHundredths % 100, distanceHundredths / 100, distanceHundredths % 100);
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        result.push_back(line);
    }
    return result;
}

}  // namespace lido::plot::testing
