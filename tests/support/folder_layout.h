// Folders laid out for the dry run's tests, links and hard links included, and read back entry
// by entry.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace lido::testing {

namespace fs = std::filesystem;

// One entry of a folder: a file, a folder, a symbolic link (to `text`) or a hard link (to the
// file `text`), laid out in that order.
struct Entry {
    enum class Kind { File, Folder, Link, HardLink };
    Kind kind;
    std::string name;
    std::string text;
};

inline Entry file(std::string name, std::string bytes) {
    return {Entry::Kind::File, std::move(name), std::move(bytes)};
}
inline Entry folder(std::string name) {
    return {Entry::Kind::Folder, std::move(name), {}};
}
inline Entry link(std::string name, std::string target) {
    return {Entry::Kind::Link, std::move(name), std::move(target)};
}
inline Entry hardLink(std::string name, std::string target) {
    return {Entry::Kind::HardLink, std::move(name), std::move(target)};
}

// Every entry under a folder by its path, links not followed: a file's bytes (a file of more than
// 1 MiB by its size and a hash of its bytes), a link's target and the bytes it reaches, a folder, a
// FIFO, a socket or a device as such (never opened).
inline std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().lexically_relative(root).string();
        const auto status = fs::symlink_status(it->path());
        if (fs::is_symlink(status)) {
            std::error_code error;
            const bool reaches = fs::is_regular_file(it->path(), error);
            entries[name] = "link to " + fs::read_symlink(it->path()).string() +
                            (reaches ? ": " + readFile(it->path()) : std::string());
        } else if (fs::is_directory(status)) {
            entries[name] = "folder";
        } else if (!fs::is_regular_file(status)) {
            entries[name] = fs::is_fifo(status) ? "fifo" : "special file";
        } else if (fs::file_size(it->path()) > (std::size_t{1} << 20)) {
            const std::string bytes = readFile(it->path());
            entries[name] = std::to_string(bytes.size()) + " bytes, hash " +
                            std::to_string(std::hash<std::string>{}(bytes));
        } else {
            entries[name] = readFile(it->path());
        }
    }
    return entries;
}

// The scenario's folder, "run", in a parent of its own, which also holds a file the links may
// reach.
inline fs::path layOut(const TempDir& parent, const std::vector<Entry>& entries) {
    parent.write("outside.txt", "a file outside the folder\n");
    fs::path dir = parent.path() / "run";
    fs::create_directory(dir);
    for (const Entry& entry : entries) {
        const fs::path path = dir / entry.name;
        switch (entry.kind) {
            case Entry::Kind::File:
                std::ofstream(path, std::ios::binary) << entry.text;
                break;
            case Entry::Kind::Folder:
                fs::create_directory(path);
                break;
            case Entry::Kind::Link:
                fs::create_symlink(entry.text, path);
                break;
            case Entry::Kind::HardLink:
                fs::create_hard_link(dir / entry.text, path);
                break;
        }
    }
    return dir;
}

}  // namespace lido::testing
