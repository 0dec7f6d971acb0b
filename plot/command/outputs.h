// Writing lido-plot's outputs all or none, and only inside their folder: each is written under a
// temporary name of its own, created exclusively and never through a link, in the folder opened
// once, and renamed into place (replacing whatever entry holds its name, a link included) only
// when every output is complete.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace lido::plot {

class OutputSet {
  public:
    // Opens the folder (`shown`, "" for the current one). Throws InputError.
    explicit OutputSet(const std::filesystem::path& shown);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Writes the output `name` through `writer`. Throws InputError.
    void write(const std::string& name, const std::function<void(std::ostream&)>& writer);

    // Outputs that a library writes under names of its own (GDAL's, which may be several files
    // or a folder) go into a temporary folder made in the output folder, whose path `writer` is
    // given, and are moved out with the others. Throws InputError.
    void writeStaged(const std::string& name,
                     const std::function<void(const std::filesystem::path&)>& writer);

    // Renames every output into place. Returns a note for each final name that was a symbolic
    // link, which the output replaced (the link's target is left as it was). Throws InputError.
    std::vector<std::string> commit();

    // The path an output is reported by.
    std::filesystem::path shown(const std::string& name) const { return shown_ / name; }

  private:
    struct Pending {
        int from = -1;  // the folder the temporary is in (the output folder or the staging one)
        std::string temporary;
        std::string final;
        bool folder = false;  // a folder written by a library
    };

    void place(const Pending& output, std::vector<std::string>& notes);

    int folder_ = -1;
    std::filesystem::path shown_;
    std::vector<Pending> pending_;
    int staging_ = -1;
    std::string stagingName_;
};

}  // namespace lido::plot
