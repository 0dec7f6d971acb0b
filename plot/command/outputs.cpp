/*
 * Writes outputs into one folder under temporary names and renames them to their final names
 * afterwards. The constructor opens the folder once, and entries are then named relative to that
 * descriptor, so a later change of the folder's path does not redirect them. write() and
 * writeStaged() fill temporaries and queue them in pending_; commit() renames them in queue order
 * through place(). The destructor removes whatever is still queued, which is how temporaries go
 * after an exception. Call commit() last, once the outputs have been written.
 */
#include "outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <streambuf>

#include "plot/evolution.h"
#include "runtime/io.h"

namespace lido::plot {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& shown, int error) {
    throw InputError(shown.string(), 0, std::string("cannot write: ") + std::strerror(error));
}

// ".<name>.<8 hexadecimal digits>.partial": a name no other run of lido-plot picks at once.
std::string temporaryName(const std::string& name) {
    // Multiplying the counter by an odd constant gives a different value on each call until the
    // counter wraps, so a retry within one process gets a new suffix. The seed and the process id
    // set concurrent runs apart.
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    std::array<char, 16> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "%08x",
                  seed ^ (static_cast<unsigned>(::getpid()) << 12) ^ (counter++ * 2654435761U));
    return "." + name + "." + suffix.data() + ".partial";
}

// Makes a temporary of a name no entry has: `create` makes it exclusively (never through a
// link) and returns 0 or the errno value.
template <typename Create>
std::string createUnique(const std::string& name, const fs::path& shown, Create create) {
    // Only EEXIST is worth another name; other errors, such as a full disk, would come back with
    // each candidate and are reported at once.
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string candidate = temporaryName(name);
        const int error = create(candidate);
        if (error == 0) {
            return candidate;
        }
        if (error != EEXIST) {
            fail(shown, error);
        }
    }
    fail(shown, EEXIST);
}

// Removes an entry of a folder, a folder with everything in it, never following a link.
void removeEntry(int folder, const std::string& name) {
    // unlinkat without flags refuses a folder with EISDIR on Linux or EPERM under POSIX. Those two
    // errors lead on to the recursive part; success or another error ends here. A link is removed
    // itself, not its target.
    if (::unlinkat(folder, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) {
        return;
    }
    const int inner =
        ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) {
        return;
    }
    if (DIR* entries = ::fdopendir(inner)) {
        // The names are gathered before anything is deleted, because removing entries while
        // readdir is still going through the folder may change what it returns.
        std::vector<std::string> names;
        while (const struct dirent* entry = ::readdir(entries)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..") {
                names.push_back(child);
            }
        }
        // The stream stays open during the recursion, as its descriptor is what the children's
        // names are resolved against. It owns `inner`, so closedir closes both.
        for (const std::string& child : names) {
            removeEntry(::dirfd(entries), child);
        }
        ::closedir(entries);
    } else {
        ::close(inner);
    }
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// The names in a folder opened by its descriptor (which stays open).
std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> names;
    // Opening "." gives a descriptor with a read position of its own, which closedir can close
    // without touching the caller's.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return names;
    }
    if (DIR* entries = ::fdopendir(listing)) {
        while (const struct dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(entries);
    } else {
        ::close(listing);
    }
    // readdir gives no particular order; sorting makes the queue, and so the first error reported,
    // the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

enum class EntryKind { None, File, Folder, Link };

// Looks at the entry itself, so a link to a folder is a Link and not a Folder. A failed fstatat
// counts as None, and whatever is neither link nor folder counts as File.
EntryKind kindOf(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::None;
    }
    return S_ISLNK(status.st_mode)   ? EntryKind::Link
           : S_ISDIR(status.st_mode) ? EntryKind::Folder
                                     : EntryKind::File;
}

// An output stream into a file descriptor, in blocks; the first failure is kept.
class FileBuffer final : public std::streambuf {
  public:
    explicit FileBuffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    // Nothing is flushed on destruction: flush the stream before asking for error().
    ~FileBuffer() override = default;

    int error() const { return error_; }

  protected:
    // Called when the block is full: writes it out, then stores `c` at the start of the emptied
    // block. An eof argument asks just for the flush.
    int_type overflow(int_type c) override {
        if (!flush()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return flush() ? 0 : -1; }

  private:
    bool flush() {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        if (error_ == 0 && size > 0) {
            error_ = io::writeAll(fd_, pbase(), size);
        }
        // The block is emptied after a failure too, and the kept error stops further writes, so a
        // writer that ignores the stream's state runs on harmlessly to its end.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

    int fd_;
    int error_ = 0;
    std::array<char, 1 << 16> buffer_{};
};

}  // namespace

OutputSet::OutputSet(const fs::path& shown) : shown_(shown) {
    const std::string path = shown.empty() ? std::string(".") : shown.string();
    // O_PATH gives a descriptor that serves as the starting point of the *at calls and needs no
    // read permission on the folder.
    folder_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        const int error = errno;
        throw InputError(shown.string(), 0,
                         error == ENOENT || error == ENOTDIR
                             ? std::string("no such output folder")
                             : std::string("cannot write: ") + std::strerror(error));
    }
}

OutputSet::~OutputSet() {
    // Queued staged entries are reached through staging_, so this loop has to run before that
    // descriptor is closed.
    for (const Pending& output : pending_) {
        removeEntry(output.from, output.temporary);
    }
    if (staging_ >= 0) {
        ::close(staging_);
        removeEntry(folder_, stagingName_);
    }
    ::close(folder_);
}

void OutputSet::write(const std::string& name, const std::function<void(std::ostream&)>& writer) {
    // A file cannot be renamed onto a folder, so this is refused before anything is written. A
    // link to a folder passes, since place() replaces the link.
    if (kindOf(folder_, name) == EntryKind::Folder) {
        throw InputError(shown(name).string(), 0, "cannot write: it is a folder");
    }
    int fd = -1;
    const std::string temporary =
        createUnique(name, shown(name), [&](const std::string& candidate) {
            fd = ::openat(folder_, candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd < 0 ? errno : 0;
        });
    // Queued before the writer runs, so that the destructor finds the temporary if the writer
    // throws.
    pending_.push_back({folder_, temporary, name, false});
    FileBuffer buffer(fd);
    std::ostream out(&buffer);
    writer(out);
    out.flush();
    const int error = buffer.error();
    // Some file systems report a failed write as late as close. An earlier write error takes
    // precedence, as it has the exact cause.
    if (::close(fd) != 0 && error == 0) {
        throw InputError(shown(name).string(), 0, "cannot write (is the disk full?)");
    }
    if (error != 0) {
        fail(shown(name), error);
    }
}

void OutputSet::writeStaged(const std::string& name,
                            const std::function<void(const fs::path&)>& writer) {
    // The object keeps one staging name and one descriptor, so call this at most once per
    // OutputSet. Mode 0700 keeps other users out while the library writes.
    stagingName_ = createUnique(name, shown(name), [&](const std::string& candidate) {
        return ::mkdirat(folder_, candidate.c_str(), 0700) == 0 ? 0 : errno;
    });
    staging_ =
        ::openat(folder_, stagingName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging_ < 0) {
        fail(shown(name), errno);
    }
    // The library is given a path that reaches the folder through its descriptor, so that it
    // writes where the folder was opened whatever happens to the folder's path meanwhile.
    const fs::path through = fs::path("/proc/self/fd") / std::to_string(staging_);
    // Without a mounted /proc the ordinary path is used.
    writer(fs::exists(through) ? through : shown_ / stagingName_);
    for (const std::string& entry : entriesOf(staging_)) {
        const EntryKind kind = kindOf(staging_, entry);
        if (kindOf(folder_, entry) == EntryKind::Folder && kind != EntryKind::Folder) {
            throw InputError(shown(entry).string(), 0, "cannot write: it is a folder");
        }
        // Names within the staging folder are distinct, so a clash can come only from an output
        // queued earlier by write().
        for (const Pending& other : pending_) {
            if (other.final == entry) {
                throw InputError(shown(entry).string(), 0,
                                 "cannot write: another output has this name (a GIS format "
                                 "whose files end in the same extension?)");
            }
        }
        // A staged entry already has its final name, because the staging folder keeps it apart
        // from the entries of the output folder.
        pending_.push_back({staging_, entry, entry, kind == EntryKind::Folder});
    }
}

void OutputSet::place(const Pending& output, std::vector<std::string>& notes) {
    const EntryKind there = kindOf(folder_, output.final);
    if (there == EntryKind::Link) {
        notes.push_back(shown(output.final).string() +
                        ": was a symbolic link; replaced by the output (the link's target is "
                        "left as it was)");
        if (output.folder) {
            ::unlinkat(folder_, output.final.c_str(), 0);  // a folder cannot be renamed onto it
        }
    } else if (there == EntryKind::Folder && output.folder) {
        // A format written as a folder replaces the folder of an earlier run.
        const std::string old =
            createUnique(output.final, shown(output.final), [&](const std::string& candidate) {
                // rename cannot replace a folder that has entries, so the old one is first moved
                // aside. RENAME_NOREPLACE turns a taken name into EEXIST, which makes createUnique
                // try the next.
                return ::renameat2(folder_, output.final.c_str(), folder_, candidate.c_str(),
                                   RENAME_NOREPLACE) == 0
                           ? 0
                           : errno;
            });
        removeEntry(folder_, old);
    }
    if (::renameat(output.from, output.temporary.c_str(), folder_, output.final.c_str()) != 0) {
        fail(shown(output.final), errno);
    }
}

std::vector<std::string> OutputSet::commit() {
    std::vector<std::string> notes;
    while (!pending_.empty()) {
        // An output leaves the queue only after its rename; if place() throws, it and those behind
        // it are left for the destructor to remove.
        place(pending_.front(), notes);
        pending_.erase(pending_.begin());
    }
    return notes;
}

}  // namespace lido::plot
