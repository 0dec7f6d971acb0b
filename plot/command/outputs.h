// Writing lido-plot's outputs all or none: each is written under a temporary name beside its
// final one and renamed only when every output is complete.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "plot/evolution.h"

namespace lido::plot {

class OutputSet {
  public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet() {
        for (const auto& [temporary, final] : files_) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        if (!staging_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(staging_, ignored);
        }
    }

    // Outputs that a library writes under names of its own (GDAL's, which may be several files
    // or a folder) go into a temporary folder beside the outputs and are moved out with the
    // others.
    void writeStaged(const std::filesystem::path& folder, const std::string& name,
                     const std::function<void(const std::filesystem::path&)>& writer) {
        staging_ =
            (folder.empty() ? std::filesystem::path(".") : folder) / ("." + name + ".partial");
        std::error_code error;
        std::filesystem::remove_all(staging_, error);
        if (!std::filesystem::create_directory(staging_, error)) {
            throw InputError((folder / name).string(), 0, "cannot write: " + error.message());
        }
        writer(staging_);
        for (const auto& entry : std::filesystem::directory_iterator(staging_)) {
            std::filesystem::path final = folder / entry.path().filename();
            if (std::filesystem::is_directory(final) && !entry.is_directory()) {
                throw InputError(final.string(), 0, "cannot write: it is a folder");
            }
            for (const auto& [temporary, other] : files_) {
                if (other == final) {
                    throw InputError(final.string(), 0,
                                     "cannot write: another output has this name (a GIS format "
                                     "whose files end in the same extension?)");
                }
            }
            files_.emplace_back(entry.path(), final);
        }
    }

    void write(const std::filesystem::path& path,
               const std::function<void(std::ostream&)>& writer) {
        if (std::filesystem::is_directory(path)) {
            throw InputError(path.string(), 0, "cannot write: it is a folder");
        }
        std::filesystem::path temporary = path;
        temporary.replace_filename("." + path.filename().string() + ".partial");
        files_.emplace_back(temporary, path);
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            int error = errno;
            throw InputError(path.string(), 0,
                             std::string("cannot write: ") + std::strerror(error));
        }
        writer(out);
        out.close();
        if (!out) {
            throw InputError(path.string(), 0, "cannot write (is the disk full?)");
        }
    }

    void commit() {
        for (const auto& [temporary, final] : files_) {
            std::error_code error;
            // A format written as a folder replaces the folder of an earlier run.
            if (std::filesystem::is_directory(temporary) && std::filesystem::is_directory(final)) {
                std::filesystem::remove_all(final, error);
            }
            std::filesystem::rename(temporary, final, error);
            if (error) {
                throw InputError(final.string(), 0, "cannot write: " + error.message());
            }
        }
        files_.clear();
    }

  private:
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files_;
    std::filesystem::path staging_;
};

}  // namespace lido::plot
