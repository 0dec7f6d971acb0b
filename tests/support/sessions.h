// Whole sessions in process, on folders in memory, for comparing with the real program.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/session.h"
#include "runtime/io.h"

namespace lido::testing {

struct SessionResult {
    std::string out;
    std::string err;
    int exitStatus = -1;
    std::map<std::string, std::string> files;  // every file of the folder afterwards
};

// Runs a whole session on the folder with the answers on standard input (not a terminal).
SessionResult runSession(io::MemoryFolder& folder, const std::string& answers,
                         const std::vector<std::string>& args = {},
                         driver::SessionObserver* observer = nullptr);
SessionResult runSession(const std::map<std::string, std::string>& files,
                         const std::string& answers, const std::vector<std::string>& args = {},
                         driver::SessionObserver* observer = nullptr);

// The regular files of a real folder and their bytes, by name.
std::map<std::string, std::string> filesOf(const std::filesystem::path& folder);

}  // namespace lido::testing
