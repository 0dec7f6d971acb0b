// Folders and streams in memory.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/io.h"

#include "byte_copy.h"

namespace lido::io {

namespace {

constexpr std::size_t kNameMax = 255;   // bytes of one name in a path
constexpr std::size_t kPathMax = 4095;  // bytes of a whole path

bool reads(Access access) {
    return access != Access::WriteOnly;
}
bool writes(Access access) {
    return access != Access::ReadOnly;
}

// Writes bytes into `text` at `position`, growing it.
void copyIn(std::string& text, std::size_t& position, const char* bytes, std::size_t size) {
    // Growing first keeps the copy inside the string. With 3 bytes held, position 5 and size 2,
    // the text grows to 7, and bytes 3 and 4 become zero, since resize fills with zeros.
    if (text.size() < position + size) {
        text.resize(position + size);
    }
    std::memcpy(text.data() + position, bytes, size);
    position += size;
}

}  // namespace

MemoryFolder::MemoryFolder(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        addFile(name, bytes);
    }
}

// Replaces an entry already under that name, with its permissions back at their defaults. Handles
// hold names, not entries, so one opened before sees the new bytes.
void MemoryFolder::addFile(const std::string& name, std::string bytes) {
    Entry entry;
    entry.bytes = std::move(bytes);
    entries[name] = std::move(entry);
}

void MemoryFolder::addFolder(const std::string& name) {
    Entry entry;
    entry.kind = Kind::Folder;
    entries[name] = std::move(entry);
}

std::map<std::string, std::string> MemoryFolder::files() const {
    std::map<std::string, std::string> contents;
    for (const auto& [name, entry] : entries) {
        if (entry.kind == Kind::File) {
            contents[name] = entry.bytes;
        }
    }
    return contents;
}

// Counts the bytes of regular files alone; write() sets this sum against the capacity.
std::size_t MemoryFolder::used() const {
    std::size_t total = 0;
    for (const auto& [name, entry] : entries) {
        if (entry.kind == Kind::File) {
            total += entry.bytes.size();
        }
    }
    return total;
}

// The entry's key for a path, walking it as the system does: every folder on the way must
// exist. Returns 0 or the reason the walk fails; the key may name nothing yet.
int MemoryFolder::lookUp(const std::string& name, std::string& key) const {
    if (name.empty()) {
        return ENOENT;
    }
    if (name.size() > kPathMax) {
        return ENAMETOOLONG;
    }
    if (!name.empty() && name[0] == '/') {
        // Nothing outside the folder exists, unless a test put it there under its full name.
        key = name;
        // An absolute name has to match a key exactly, with no "." or ".." worked out. As a
        // missing one fails here, open() can create files under relative names only.
        return entries.count(name) != 0 ? 0 : ENOENT;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound includes name.size() so that "sub/" yields a last empty part. That makes "sub" a
    // part on the way, so it must exist and be a folder.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        const bool last = end == name.size();
        start = end + 1;
        if (part.size() > kNameMax) {
            return ENAMETOOLONG;
        }
        if (part.empty() || part == ".") {
            if (last) {
                break;
            }
            continue;
        }
        if (part == "..") {
            // Climbing above the top finds nothing, since the tree has no parent.
            if (parts.empty()) {
                return ENOENT;
            }
            parts.pop_back();
        } else {
            parts.push_back(part);
        }
        // Each folder is checked as it is reached, so "none/../a" fails with ENOENT although the
        // joined key would be "a". After a ".." the walk may be back at the top, which has no
        // entry to check.
        if (!last && !parts.empty()) {
            std::string folder;
            for (const std::string& p : parts) {
                folder += (folder.empty() ? "" : "/") + p;
            }
            const auto found = entries.find(folder);
            if (found == entries.end()) {
                return ENOENT;
            }
            if (found->second.kind != Kind::Folder) {
                return ENOTDIR;
            }
        }
    }
    // The key is joined from the parts left over, so "./sub/../a" and "a" reach the same entry. A
    // path such as "." gives an empty key, which stands for the folder itself.
    key.clear();
    for (const std::string& p : parts) {
        key += (key.empty() ? "" : "/") + p;
    }
    return 0;
}

Opened MemoryFolder::open(const std::string& name, Access access, bool create) {
    // The system takes a descriptor before it looks at the name.
    if (handles_.size() >= openLimit) {
        return {-1, EMFILE};
    }
    std::string key;
    if (const int error = lookUp(name, key); error != 0) {
        return {-1, error};
    }
    const auto found = entries.find(key);
    // A folder can be opened for reading alone; the handle is valid, but read() on it answers
    // EISDIR.
    if (key.empty() || (found != entries.end() && found->second.kind == Kind::Folder)) {
        if (writes(access)) {
            return {-1, EISDIR};
        }
    } else if (found != entries.end()) {
        const Entry& entry = found->second;
        if ((reads(access) && !entry.readable) || (writes(access) && !entry.writable)) {
            return {-1, EACCES};
        }
    } else {
        // A missing file is made only when the caller asks for it and opens for both reading and
        // writing.
        if (!create || access != Access::ReadWrite) {
            return {-1, ENOENT};
        }
        const std::size_t slash = key.rfind('/');
        const bool parentWritable =
            slash == std::string::npos ? writable : entries.at(key.substr(0, slash)).writable;
        if (!parentWritable) {
            return {-1, EACCES};
        }
        entries[key] = Entry{};
    }
    // Numbers count up and are not reused after a close, so a stale handle gets EBADF instead of
    // another file.
    const int handle = nextHandle_++;
    handles_[handle] = Handle{key, reads(access), writes(access)};
    return {handle, 0};
}

// Errors come back negated, because results from zero up are byte counts; write() has no count to
// give and returns its error positive.
long MemoryFolder::read(int handle, char* bytes, std::size_t size) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.read) {
        return -EBADF;
    }
    Handle& h = found->second;
    const auto entry = entries.find(h.name);
    if (h.name.empty() || entry == entries.end() || entry->second.kind == Kind::Folder) {
        return -EISDIR;
    }
    if (entry->second.kind == Kind::FullDevice) {
        std::memset(bytes, 0, size);
        return static_cast<long>(size);
    }
    return copyOut(entry->second.bytes, h.position, bytes, size);
}

// With capacity 10, one file of 8 bytes, position 6 and 5 bytes to write, 2 overwrite old bytes
// and 2 fill the room left. So 4 are stored, the position becomes 10 and the answer is ENOSPC.
int MemoryFolder::write(int handle, const char* bytes, std::size_t size) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.write) {
        return EBADF;
    }
    Handle& h = found->second;
    Entry& entry = entries.at(h.name);
    if (entry.kind == Kind::FullDevice) {
        return ENOSPC;
    }
    // What fits is written; the rest is refused as by a full disk.
    const std::size_t overwritten =
        h.position < entry.bytes.size() ? std::min(size, entry.bytes.size() - h.position) : 0;
    // The inner min keeps the subtraction from wrapping when the files already hold more than the
    // capacity.
    const std::size_t room = capacity - std::min(capacity, used());
    const std::size_t count = std::min(size, overwritten + room);
    copyIn(entry.bytes, h.position, bytes, count);
    return count < size ? ENOSPC : 0;
}

// The handle's position stays where it was, so a later write past the new end leaves zero bytes
// before it.
int MemoryFolder::truncate(int handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.write) {
        return EINVAL;
    }
    entries.at(found->second.name).bytes.clear();
    return 0;
}

bool MemoryFolder::isRegularFile(int handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) {
        return false;
    }
    const auto entry = entries.find(found->second.name);
    return entry != entries.end() && entry->second.kind == Kind::File;
}

int MemoryFolder::close(int handle) {
    return handles_.erase(handle) == 1 ? 0 : EBADF;
}

std::vector<std::string> MemoryFolder::list() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) {
        // A slash marks an entry deeper down or one under an absolute name, and neither belongs in
        // the top listing.
        if (name.find('/') == std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

long MemoryStreams::readInput(char* bytes, std::size_t size) {
    // The inner min gives zero bytes left, not a wrapped count, if the position lies past the end
    // of the input.
    std::size_t count = std::min(size, input.size() - std::min(position_, input.size()));
    if (terminal) {
        // One typed line per read. Ctrl-D sends the line typed so far without a line end; at
        // the start of a line it reads as the end of the input.
        const std::size_t end = input.find_first_of("\n\x04", position_);
        // For "ab", Ctrl-D, "cd" and a large buffer, the first read gives "ab" and steps over the
        // Ctrl-D. A line that exactly fills the buffer also takes its Ctrl-D along; otherwise the
        // next read would return 0 and look like the end of input.
        if (end != std::string::npos && input[end] == '\x04' && end - position_ <= count) {
            count = end - position_;
            std::memcpy(bytes, input.data() + position_, count);
            position_ = end + 1;
            return static_cast<long>(count);
        }
        if (end != std::string::npos) {
            // The line end is part of the line, hence the 1. A longer line is handed out in
            // pieces, and the cut at count keeps a Ctrl-D beyond the buffer for a later read.
            count = std::min(count, end + 1 - position_);
        }
    }
    std::memcpy(bytes, input.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
}

int MemoryStreams::writeOutput(const char* bytes, std::size_t size) {
    // While an error is set, the write fails whole and nothing is appended.
    if (outputError != 0) {
        return outputError;
    }
    out.append(bytes, size);
    return 0;
}

int MemoryStreams::writeError(const char* bytes, std::size_t size) {
    err.append(bytes, size);
    return 0;
}

}  // namespace lido::io
