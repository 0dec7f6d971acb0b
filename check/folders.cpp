// The folders a check works on: a real folder read without writing, or a copy of one in memory.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "check/check.h"

namespace lido::check {

namespace {

class RealChecked final : public CheckedFolder {
  public:
    // Opened for searching only: lido runs in a folder it may search but not read.
    explicit RealChecked(const std::string& path) : overlay_(path) {}

    io::Folder& sessionFolder() override { return overlay_; }

    Kind kind(const std::string& name) override {
        struct stat status;
        if (name.empty() || ::fstatat(overlay_.descriptor(), name.c_str(), &status, 0) != 0) {
            return name.empty() || errno == ENOENT ? Kind::Missing : Kind::Unknown;
        }
        if (S_ISREG(status.st_mode)) {
            return Kind::File;
        }
        if (S_ISDIR(status.st_mode)) {
            return Kind::Folder;
        }
        if (S_ISFIFO(status.st_mode)) {
            return Kind::Fifo;
        }
        if (S_ISSOCK(status.st_mode)) {
            return Kind::Socket;
        }
        return Kind::Device;
    }

    std::optional<std::vector<std::string>> list() override {
        if (!overlay_.listable()) {
            return std::nullopt;
        }
        return overlay_.list();
    }

    const std::string* written(const std::string& name) override { return overlay_.written(name); }

  private:
    io::OverlayFolder overlay_;
};

class MemoryChecked final : public CheckedFolder {
  public:
    explicit MemoryChecked(const io::MemoryFolder& folder) : before_(folder), folder_(folder) {
        before_.openLimit = SIZE_MAX;
    }

    io::Folder& sessionFolder() override { return folder_; }

    // The folder's own lookup (an open of the folder as it was) decides whether a name exists,
    // so that names such as "./a" or "a//b" are found as the session finds them.
    Kind kind(const std::string& name) override {
        const io::Opened opened = before_.open(name, io::Access::ReadOnly, false);
        if (opened.handle < 0) {
            return opened.error == ENOENT ? Kind::Missing : Kind::Unknown;
        }
        const bool regular = before_.isRegularFile(opened.handle);
        before_.close(opened.handle);
        if (regular) {
            return Kind::File;
        }
        const auto entry = before_.entries.find(name);
        return entry != before_.entries.end() &&
                       entry->second.kind == io::MemoryFolder::Kind::FullDevice
                   ? Kind::Device
                   : Kind::Folder;
    }

    std::optional<std::vector<std::string>> list() override { return before_.list(); }

    // A file of the copy, which only the dry run writes.
    const std::string* written(const std::string& name) override {
        const auto found = folder_.entries.find(name);
        return found == folder_.entries.end() || found->second.kind != io::MemoryFolder::Kind::File
                   ? nullptr
                   : &found->second.bytes;
    }

  private:
    io::MemoryFolder before_;  // as it was, for looking names up
    io::MemoryFolder folder_;  // what the dry run reads and writes
};

}  // namespace

std::unique_ptr<CheckedFolder> realFolder(const std::string& path) {
    return std::make_unique<RealChecked>(path);
}

std::unique_ptr<CheckedFolder> memoryFolder(const io::MemoryFolder& folder) {
    return std::make_unique<MemoryChecked>(folder);
}

}  // namespace lido::check
