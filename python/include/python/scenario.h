// One scenario run as a whole session with its answers given as values, and everything a tool
// wants back from it: the dialogue, the exit status, the exact shoreline after every run, the
// scripts and the error that ended it. The Python module is a thin layer over this; C++ tools
// use it directly.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/session.h"
#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::scenario {

// The three answers of the dialogue.
struct Answers {
    std::string base;  // the bytes of the base name; lido keeps the first 16
    std::int32_t years = 0;
    std::int32_t files = 0;
};

// Why lido could not be given this base name, or "" when it can: lido reads a line end inside a
// quoted value as nothing and drops the next line's first byte, so a base name holding CR or LF
// cannot be typed; an empty one is read as no answer, which leaves the name empty so that lido
// asks for every file name at the console; a zero byte cuts every file name made from it.
std::string baseNameProblem(std::string_view base);

// The bytes lido reads on standard input for the answers: the base name quoted with apostrophes
// (an apostrophe doubled), so that blanks, commas, slashes and asterisks stay in it, then the
// years and the files, one line each. Throws std::invalid_argument naming baseNameProblem.
std::string answerText(const Answers& answers);

// The file-system names lido gives a run's wave-climate file and script for this base name: the
// base fitted into 16 bytes, the name composed and cut to 25, and leading and trailing blanks
// dropped.
std::string waveFileName(std::string_view base, std::int32_t file);
std::string scriptName(std::string_view base, std::int32_t year, std::int32_t file);

// One run that wrote its script.
struct RunRecord {
    std::int32_t year = 0;
    std::int32_t file = 0;
    float dx = 0;  // the wave-climate file's header, as read
    float dt = 0;
    float endTime = 0;
    std::int64_t steps = 0;    // the time steps the run took
    double duration = 0;       // the model time it covers: model::runDuration(dt, endTime)
    std::vector<float> shore;  // points 1 to N after the run, exactly as the model holds them
};

struct Outcome {
    int exitStatus = -1;
    std::string out;  // standard output: the dialogue and the progress lines
    std::string err;  // standard error: the report of a run-time error
    // costa.inp as read: empty when the session ended before it was.
    bool coastlineLoaded = false;
    std::vector<float> initial;
    std::vector<float> limit;
    std::vector<RunRecord> runs;  // the runs whose scripts were written, in order
    // Every script the session opened, by file-system name, in the order first opened, with the
    // bytes the folder holds for it afterwards: the complete scripts, and what the run that
    // failed wrote of its own.
    std::vector<std::pair<std::string, std::string>> scripts;
    std::optional<RunTimeError> failure;
    driver::Stage stage = driver::Stage::Dialogue;
};

// A session on the folder, with the answers on standard input (not a terminal).
Outcome runSession(io::Folder& folder, const Answers& answers);

// A session on a folder in memory holding these files; nothing is written anywhere.
Outcome runInMemory(const std::map<std::string, std::string>& files, const Answers& answers);

// A session on a real folder: with `write`, exactly as lido run there; without, the folder is
// read as lido reads it and nothing in it changes (the scripts are kept in memory). Throws
// std::system_error when the folder cannot be opened.
Outcome runOnFolder(const std::string& path, const Answers& answers, bool write);

}  // namespace lido::scenario
