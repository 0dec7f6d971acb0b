// A real folder whose writes stay in memory, kept by the file they reach, with every open
// answered as the kernel would answer it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "descriptor.h"
#include "runtime/io.h"

#include "byte_copy.h"

namespace lido::io {

namespace {

constexpr std::size_t kNameMax = 255;   // bytes of one name in a path
constexpr std::size_t kPathMax = 4095;  // bytes of a whole path
constexpr int kMaxLinks = 40;           // symbolic links one walk follows, as the kernel does

// Moves the walk into a folder of the current one: false, with errno, when it cannot.
bool enter(Descriptor& owned, int& current, const char* name) {
    const int next = ::openat(current, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
        return false;
    }
    owned.reset(next);
    current = next;
    return true;
}

int flagsOf(Access access) {
    return access == Access::ReadWrite ? O_RDWR : access == Access::ReadOnly ? O_RDONLY : O_WRONLY;
}

OverlayFolder::Key keyOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            std::string()};
}

}  // namespace

// What a path reaches: an entry of the folder tree, a file the session made, a file a creating
// open would make, or the reason the walk is refused.
struct OverlayFolder::Reached {
    enum class What { Refused, Real, Made, New };
    What what = What::Refused;
    int error = 0;
    Key key;
};

OverlayFolder::OverlayFolder(RealFolder& below) : folder_(below.descriptor()) {}

OverlayFolder::OverlayFolder(const std::string& path)
    : folder_(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), owned_(true) {
    if (folder_ < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
}

OverlayFolder::~OverlayFolder() {
    for (const auto& [handle, h] : handles_) {
        if (h.fd >= 0) {
            ::close(h.fd);
        }
    }
    if (owned_) {
        ::close(folder_);
    }
}

// The walk of open(2): every folder on the way looked up with search permission, symbolic links
// followed wherever they stand, a name ending in "/" a folder; with `create`, the checks of
// O_CREAT: a trailing "/" or a folder is EISDIR, and a missing last name is made when its folder
// grants write and search permission. Files the session made count as files.
OverlayFolder::Reached OverlayFolder::reach(const std::string& name, bool create) const {
    using What = Reached::What;
    auto refused = [](int error) { return Reached{What::Refused, error, {}}; };
    if (name.empty()) {
        return refused(ENOENT);
    }
    if (name.size() > kPathMax) {
        return refused(ENAMETOOLONG);
    }
    std::string path = name;
    std::size_t at = 0;
    int links = 0;
    Descriptor owned;
    int current = folder_;
    auto restart = [&](const std::string& from) {
        if (!from.empty() && from[0] == '/') {
            owned.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            current = owned.get();
        }
    };
    auto here = [&]() {
        struct stat status;
        if (::fstatat(current, "", &status, AT_EMPTY_PATH) != 0) {
            return refused(errno);
        }
        return create ? refused(EISDIR) : Reached{What::Real, 0, keyOf(status)};
    };
    restart(path);
    while (true) {
        at = path.find_first_not_of('/', at);
        if (at == std::string::npos) {
            return here();  // the path ends at a folder: "/", "sub/", "sub/."
        }
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        const bool last = path.find_first_not_of('/', end) == std::string::npos;
        const bool slash = last && end < path.size();
        at = end;
        if (part.size() > kNameMax) {
            return refused(ENAMETOOLONG);
        }
        if (::faccessat(current, ".", X_OK, AT_EACCESS) != 0) {
            return refused(errno);
        }
        if (part == "." || part == "..") {
            if (part == ".." && !enter(owned, current, "..")) {
                return refused(errno);
            }
            if (last) {
                return here();
            }
            continue;
        }
        if (create && slash) {
            return refused(EISDIR);
        }
        struct stat status;
        if (::fstatat(current, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT ? missing(current, part, last && !slash, create)
                                   : refused(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (++links > kMaxLinks) {
                return refused(ELOOP);
            }
            // The walk goes on along the link's target, then the rest of the path.
            std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
            const ssize_t length =
                ::readlinkat(current, part.c_str(), target.data(), target.size());
            if (length <= 0) {
                return refused(length == 0 ? ENOENT : errno);
            }
            target.resize(static_cast<std::size_t>(length));
            path = target + path.substr(at);
            at = 0;
            restart(path);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (last) {
                return create ? refused(EISDIR) : Reached{What::Real, 0, keyOf(status)};
            }
            if (!enter(owned, current, part.c_str())) {
                return refused(errno);
            }
            continue;
        }
        if (!last || slash) {
            return refused(ENOTDIR);
        }
        return Reached{What::Real, 0, keyOf(status)};
    }
}

// A name the folder `current` does not hold: a file the session made there, a file a creating
// open would make as the last name (`leaf`), or missing.
OverlayFolder::Reached OverlayFolder::missing(int current, const std::string& part, bool leaf,
                                              bool create) const {
    using What = Reached::What;
    struct stat folder;
    if (::fstatat(current, "", &folder, AT_EMPTY_PATH) != 0) {
        return {What::Refused, errno, {}};
    }
    Key key = keyOf(folder);
    key.name = part;
    if (written_.count(key) != 0) {
        return leaf ? Reached{What::Made, 0, key} : Reached{What::Refused, ENOTDIR, {}};
    }
    if (!leaf || !create) {
        return {What::Refused, ENOENT, {}};
    }
    if (::faccessat(current, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return {What::Refused, errno, {}};
    }
    return {What::New, 0, key};
}

// A handle on a file held in memory; a file a creating open makes starts empty.
Opened OverlayFolder::kept(const Key& key, Access access, const std::string& name) {
    written_.try_emplace(key, Kept{std::string(), name});
    const int handle = nextHandle_++;
    handles_[handle] =
        Handle{key, name, -1, access != Access::WriteOnly, access != Access::ReadOnly, 0};
    return {handle, 0};
}

Opened OverlayFolder::open(const std::string& name, Access access, bool create) {
    const bool making = create && access == Access::ReadWrite;
    if (making) {
        const Reached reached = reach(name, true);
        if (reached.what == Reached::What::Refused) {
            return {-1, reached.error};
        }
        if (reached.what != Reached::What::Real) {
            return kept(reached.key, access, name);
        }
        // An entry that exists is opened as it is: without O_CREAT the system answers the same.
    }
    const int fd = ::openat(folder_, name.c_str(), flagsOf(access) | O_CLOEXEC);
    if (fd < 0) {
        const int refusal = errno;
        if (!making && (refusal == ENOENT || refusal == ENOTDIR)) {
            // A file the session made, under this name or reached through another.
            const Reached reached = reach(name, false);
            if (reached.what == Reached::What::Made) {
                return kept(reached.key, access, name);
            }
            if (reached.error == ENOTDIR) {
                return {-1, ENOTDIR};
            }
        }
        return {-1, refusal};
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, error};
    }
    const Key key = keyOf(status);
    if (written_.count(key) != 0) {
        ::close(fd);
        return kept(key, access, name);
    }
    const int handle = nextHandle_++;
    handles_[handle] =
        Handle{key, name, fd, access != Access::WriteOnly, access != Access::ReadOnly, 0};
    return {handle, 0};
}

// Moves a real file into memory before the session changes it: its bytes, or none when it is
// about to be cut to zero length.
int OverlayFolder::takeOver(Handle& handle, bool keepBytes) {
    std::string bytes;
    if (keepBytes) {
        char block[65536];
        off_t offset = 0;
        while (true) {
            const ssize_t got = ::pread(handle.fd, block, sizeof block, offset);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            if (got == 0) {
                break;
            }
            bytes.append(block, static_cast<std::size_t>(got));
            offset += got;
        }
    }
    ::close(handle.fd);
    handle.fd = -1;
    written_[handle.key] = Kept{std::move(bytes), handle.name};
    return 0;
}

long OverlayFolder::read(int handle, char* bytes, std::size_t size) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.read) {
        return -EBADF;
    }
    Handle& h = found->second;
    if (const auto held = written_.find(h.key); held != written_.end()) {
        return copyOut(held->second.bytes, h.position, bytes, size);
    }
    while (true) {
        ssize_t got = ::pread(h.fd, bytes, size, static_cast<off_t>(h.position));
        if (got < 0 && errno == ESPIPE) {
            got = ::read(h.fd, bytes, size);  // a device or a pipe has no position
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -errno;
        }
        h.position += static_cast<std::size_t>(got);
        return static_cast<long>(got);
    }
}

int OverlayFolder::write(int handle, const char* bytes, std::size_t size) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.write) {
        return EBADF;
    }
    Handle& h = found->second;
    if (h.fd >= 0 && written_.count(h.key) == 0) {
        struct stat status;
        if (::fstat(h.fd, &status) == 0 && !S_ISREG(status.st_mode)) {
            // A device is never written; the full device refuses as it would.
            const bool full =
                S_ISCHR(status.st_mode) && major(status.st_rdev) == 1 && minor(status.st_rdev) == 7;
            return full ? ENOSPC : 0;
        }
        if (const int error = takeOver(h, true); error != 0) {
            return error;
        }
    }
    std::string& text = written_[h.key].bytes;
    if (text.size() < h.position + size) {
        text.resize(h.position + size);
    }
    std::memcpy(text.data() + h.position, bytes, size);
    h.position += size;
    return 0;
}

int OverlayFolder::truncate(int handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.write) {
        return EINVAL;
    }
    Handle& h = found->second;
    if (h.fd >= 0 && written_.count(h.key) == 0) {
        return takeOver(h, false);
    }
    written_[h.key].bytes.clear();
    return 0;
}

bool OverlayFolder::isRegularFile(int handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        return false;
    }
    struct stat status;
    return written_.count(found->second.key) != 0 ||
           (::fstat(found->second.fd, &status) == 0 && S_ISREG(status.st_mode));
}

int OverlayFolder::close(int handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        return EBADF;
    }
    if (found->second.fd >= 0) {
        ::close(found->second.fd);
    }
    handles_.erase(found);
    return 0;
}

const std::string* OverlayFolder::written(const std::string& name) {
    const Reached reached = reach(name, false);
    if (reached.what != Reached::What::Real && reached.what != Reached::What::Made) {
        return nullptr;
    }
    const auto found = written_.find(reached.key);
    return found == written_.end() ? nullptr : &found->second.bytes;
}

std::map<std::string, std::string> OverlayFolder::written() const {
    std::map<std::string, std::string> files;
    for (const auto& [key, kept] : written_) {
        files.emplace(kept.firstName, kept.bytes);
    }
    return files;
}

bool OverlayFolder::listable() {
    const Descriptor folder(::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0;
}

std::vector<std::string> OverlayFolder::list() {
    std::vector<std::string> names;
    const int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* entries = ::fdopendir(fd)) {
            while (const struct dirent* entry = ::readdir(entries)) {
                const std::string entryName = entry->d_name;
                if (entryName != "." && entryName != "..") {
                    names.push_back(entryName);
                }
            }
            ::closedir(entries);
        } else {
            ::close(fd);
        }
    }
    // The files the session made in the folder itself.
    struct stat folder;
    if (::fstatat(folder_, "", &folder, AT_EMPTY_PATH) == 0) {
        const Key self = keyOf(folder);
        for (const auto& [key, kept] : written_) {
            if (!key.name.empty() && key.device == self.device && key.inode == self.inode) {
                names.push_back(key.name);
            }
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace lido::io
