// The real folder and the real standard streams.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "descriptor.h"
#include "runtime/io.h"

namespace lido::io {

namespace {

// One read(), retried after interruptions; a descriptor left in non-blocking mode is waited on.
long readRetrying(int fd, char* bytes, std::size_t size) {
    // Only an interruption or a not-ready descriptor repeats the read. The sign of the result
    // tells the rest apart: positive is a byte count, 0 is the end, and a negative value is minus
    // the errno.
    while (true) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            struct pollfd wanted = {fd, POLLIN, 0};
            // The wait has no time limit. What poll reports is not examined, because the next read
            // finds out for itself whether there are bytes, an end or an error.
            while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {
            }
            continue;
        }
        return -errno;
    }
}

int flagsOf(Access access) {
    switch (access) {
        case Access::ReadWrite:
            return O_RDWR;
        case Access::ReadOnly:
            return O_RDONLY;
        case Access::WriteOnly:
            return O_WRONLY;
    }
    return O_RDONLY;
}

}  // namespace

// The path is opened once, and its kind and size are then taken from the descriptor, so the checks
// apply to the very file that is read even if the path is renamed meanwhile.
NamedFile readNamedFile(const std::string& path, std::size_t limit, FileKinds kinds) {
    using Problem = NamedFile::Problem;
    NamedFile file;
    // Clearing the bytes drops whatever was read before a failure. The size is left alone, so a
    // caller that wants it reported sets it first.
    auto refuse = [&](Problem problem, int error = 0) {
        file.bytes.clear();
        file.problem = problem;
        file.error = error;
        return file;
    };
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const Descriptor owned(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int fd = owned.get();
    if (fd < 0) {
        return refuse(Problem::Open, errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return refuse(Problem::Open, errno);
    }
    const mode_t mode = status.st_mode;
    if (S_ISDIR(mode)) {
        return refuse(Problem::Folder);
    }
    const bool stream = S_ISFIFO(mode) || S_ISCHR(mode);
    // A regular file passes with either kind. With Streams, FIFOs and character devices pass too,
    // while a socket or a block device is still refused.
    if (!S_ISREG(mode) && (kinds == FileKinds::Regular || !stream)) {
        return refuse(S_ISFIFO(mode)   ? Problem::Fifo
                      : S_ISSOCK(mode) ? Problem::Socket
                                       : Problem::Device);
    }
    // A file of exactly the limit is accepted: with a limit of 100, size 100 goes on and size 101
    // is refused before a byte is read.
    if (S_ISREG(mode) && static_cast<std::uint64_t>(status.st_size) > limit) {
        file.size = status.st_size;
        return refuse(Problem::TooLarge);
    }
    if (S_ISREG(mode)) {
        file.bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    // A FIFO's reads wait for its writer's bytes; with no writer at all the first read is its end.
    if (S_ISFIFO(mode)) {
        // Only O_NONBLOCK is removed; the other status flags are kept. A character device stays
        // non-blocking, and readRetrying waits for it with poll.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return refuse(Problem::Open, errno);
        }
    }
    char block[65536];
    while (true) {
        const long got = readRetrying(fd, block, sizeof block);
        if (got < 0) {
            return refuse(Problem::Read, static_cast<int>(-got));
        }
        if (got == 0) {
            // A FIFO that ends before its first byte had nothing writing to it (or a writer that
            // wrote nothing): refused, rather than taken for an empty file.
            return S_ISFIFO(mode) && file.bytes.empty() ? refuse(Problem::Fifo) : file;
        }
        file.bytes.append(block, static_cast<std::size_t>(got));
        // Checked after each block, so the text held never exceeds the limit by more than one
        // block. The size stays -1 here, unlike in the refusal before reading.
        if (file.bytes.size() > limit) {  // a stream without an end, or a file that grew
            return refuse(Problem::TooLarge);
        }
    }
}

WholeFile readWhole(Folder& folder, const std::string& name) {
    WholeFile whole;
    const Opened opened = folder.open(name, Access::ReadOnly, false);
    if (opened.handle < 0) {
        whole.error = opened.error;
        return whole;
    }
    char block[65536];
    long got = 0;
    while ((got = folder.read(opened.handle, block, sizeof block)) > 0) {
        whole.bytes.append(block, static_cast<std::size_t>(got));
    }
    // Closed before the outcome is examined, so the handle is released after a failed read as
    // well.
    folder.close(opened.handle);
    if (got < 0) {
        whole.bytes.clear();
        whole.error = static_cast<int>(-got);
    }
    return whole;
}

int writeAll(int fd, const char* bytes, std::size_t count) noexcept {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A write of zero bytes sets no errno; without this exit the loop could repeat forever.
        if (written == 0) {
            return EIO;
        }
        // After a partial write the rest is sent: if 4 of 10 bytes went out, the next call starts
        // at the fifth byte with 6 left.
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

RealFolder::RealFolder() : folder_(AT_FDCWD) {}

RealFolder::RealFolder(const std::string& path)
    : folder_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (folder_ < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
}

RealFolder::~RealFolder() {
    // AT_FDCWD is negative, so the current directory's folder has nothing to close.
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

Opened RealFolder::open(const std::string& name, Access access, bool create) {
    // There is no O_TRUNC: opening an existing file keeps its bytes, and cutting it is a separate
    // call to truncate.
    const int flags = flagsOf(access) | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::openat(folder_, name.c_str(), flags, 0666);
    if (fd < 0) {
        return {-1, errno};
    }
    return {fd, 0};
}

long RealFolder::read(int handle, char* bytes, std::size_t size) {
    return readRetrying(handle, bytes, size);
}

int RealFolder::write(int handle, const char* bytes, std::size_t size) {
    return writeAll(handle, bytes, size);
}

int RealFolder::truncate(int handle) {
    int result;
    do {
        result = ::ftruncate(handle, 0);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

bool RealFolder::isRegularFile(int handle) {
    struct stat status;
    // When fstat fails the answer is true; false needs the system to report another kind of file.
    return ::fstat(handle, &status) != 0 || S_ISREG(status.st_mode);
}

int RealFolder::close(int handle) {
    // On Linux an interrupted close has already released the descriptor, so it counts as success
    // and is not repeated: a second close could hit a descriptor opened since.
    return ::close(handle) != 0 && errno != EINTR ? errno : 0;
}

std::vector<std::string> RealFolder::list() {
    std::vector<std::string> names;
    // Opening "." again gives the listing its own descriptor and read position, so closedir leaves
    // folder_ open and each listing starts from the first entry.
    const int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    DIR* entries = ::fdopendir(fd);
    // fdopendir takes over the descriptor only when it succeeds; after a failure it must be closed
    // here.
    if (entries == nullptr) {
        ::close(fd);
        return names;
    }
    while (const struct dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

RealStreams::RealStreams(int input, int output, int error)
    : input_(input),
      output_(output),
      error_(error),
      inputTerminal_(::isatty(input) == 1),
      outputTerminal_(::isatty(output) == 1) {}

long RealStreams::readInput(char* bytes, std::size_t size) {
    return readRetrying(input_, bytes, size);
}

int RealStreams::writeOutput(const char* bytes, std::size_t size) {
    return writeAll(output_, bytes, size);
}

int RealStreams::writeError(const char* bytes, std::size_t size) {
    return writeAll(error_, bytes, size);
}

}  // namespace lido::io
