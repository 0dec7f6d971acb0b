// The files a study reads, taken whole: only regular files (a FIFO, a device or a folder is
// refused at once, never waited on), of a bounded size, so that no input can hang the program or
// take all its memory before a reader has seen it.
#pragma once

#include <cstddef>
#include <string>

namespace lido::study {

inline constexpr std::size_t kMaxStudyFileBytes = std::size_t{64} << 20;  // the YAML study file
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{256} << 20;  // CSV and NetCDF data

// A file's bytes, or why it cannot be read (empty when it was read).
struct InputFile {
    std::string bytes;
    std::string error;  // "No such file or directory", "is a folder, not a file", ...
};

InputFile readInputFile(const std::string& path, std::size_t limit);

// For a path that a library opens itself (GDAL): why it is neither a regular file nor a folder
// ("is a FIFO, not a file", ...), or "" (also when it does not exist: the library says so).
std::string notAFile(const std::string& path);

}  // namespace lido::study
