#include "study/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lido::study {

namespace {

std::string sizeText(std::size_t bytes) {
    return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                               : std::to_string(bytes) + " bytes";
}

std::string kindProblem(mode_t mode) {
    return S_ISFIFO(mode)   ? "is a FIFO, not a file"
           : S_ISSOCK(mode) ? "is a socket, not a file"
                            : "is a device, not a file";
}

}  // namespace

std::string notAFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        return "";
    }
    return kindProblem(status.st_mode);
}

InputFile readInputFile(const std::string& path, std::size_t limit) {
    InputFile file;
    // Non-blocking, so that opening a FIFO does not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        file.error = std::strerror(errno);
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        file.error = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        file.error = "is a folder, not a file";
    } else if (!S_ISREG(status.st_mode)) {
        file.error = kindProblem(status.st_mode);
    } else if (static_cast<std::size_t>(status.st_size) > limit) {
        file.error = "holds " + std::to_string(status.st_size) + " bytes, more than the " +
                     sizeText(limit) + " such a file may hold";
    }
    if (!file.error.empty()) {
        ::close(fd);
        return file;
    }
    file.bytes.reserve(static_cast<std::size_t>(status.st_size));
    char block[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            file.error = std::strerror(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        file.bytes.append(block, static_cast<std::size_t>(got));
        if (file.bytes.size() > limit) {  // a file that grew while it was read
            file.error = "holds more than the " + sizeText(limit) + " such a file may hold";
            break;
        }
    }
    ::close(fd);
    if (!file.error.empty()) {
        file.bytes.clear();
    }
    return file;
}

}  // namespace lido::study
