/*
 * Reads a study's input files and turns each reason for refusing one into a short phrase without
 * the path, which the caller can add. readInputFile leaves the reading and the kind and size
 * checks to io::readNamedFile and translates its outcome, while notAFile asks stat directly and
 * reads nothing.
 */
#include "study/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/io.h"

namespace lido::study {

namespace {

// Whole mebibytes are shortened, other sizes stay exact: 67108864 gives "64 MiB", 1000 gives "1000
// bytes".
std::string sizeText(std::size_t bytes) {
    return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                               : std::to_string(bytes) + " bytes";
}

// The last branch takes whatever is neither a FIFO nor a socket, so regular files and folders must
// be ruled out before the call, as notAFile does.
std::string kindProblem(mode_t mode) {
    return S_ISFIFO(mode)   ? "is a FIFO, not a file"
           : S_ISSOCK(mode) ? "is a socket, not a file"
                            : "is a device, not a file";
}

}  // namespace

std::string notAFile(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        return "";
    }
    return kindProblem(status.st_mode);
}

// An empty regular file leaves both fields empty, so success shows in an empty error, not in the
// bytes.
InputFile readInputFile(const std::string& path, std::size_t limit) {
    using Problem = io::NamedFile::Problem;
    io::NamedFile read = io::readNamedFile(path, limit, io::FileKinds::Regular);
    InputFile file;
    switch (read.problem) {
        case Problem::None:
            file.bytes = std::move(read.bytes);
            break;
        case Problem::Open:
        case Problem::Read:
            file.error = std::strerror(read.error);
            break;
        case Problem::Folder:
            file.error = "is a folder, not a file";
            break;
        case Problem::Fifo:
            file.error = "is a FIFO, not a file";
            break;
        case Problem::Socket:
            file.error = "is a socket, not a file";
            break;
        case Problem::Device:
            file.error = "is a device, not a file";
            break;
        case Problem::TooLarge:
            // The regular file's size, or none when it grew past the limit while it was read.
            file.error = read.size >= 0
                             ? "holds " + std::to_string(read.size) + " bytes, more than the " +
                                   sizeText(limit) + " such a file may hold"
                             : "holds more than the " + sizeText(limit) + " such a file may hold";
            break;
    }
    return file;
}

}  // namespace lido::study
