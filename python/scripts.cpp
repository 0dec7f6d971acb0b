#include "python/scripts.h"

#include <memory>

#include "plot/session.h"
#include "runtime/io.h"

namespace lido::scenario {

ScriptSet readScripts(const std::filesystem::path& folder, std::string_view base) {
    // A folder that cannot be opened is told as its costa.inp, the first file read from it.
    std::unique_ptr<io::RealFolder> real;
    try {
        real =
            std::make_unique<io::RealFolder>(folder.empty() ? std::string(".") : folder.string());
    } catch (const std::system_error& error) {
        throw ReadFailure(error.code().value(), folder / "costa.inp");
    }
    // The session as lido-plot draws it without a stated session: up to its first unfinished
    // script, each script read in session order.
    plot::SessionFiles files;
    try {
        files = plot::readSession(*real, base, std::nullopt, folder);
    } catch (const plot::FileError& error) {
        throw ReadFailure(error.error(), folder / error.name());
    }
    ScriptSet set;
    set.coast = std::move(files.coast);
    set.unnumbered = std::move(files.listing.unnumbered);
    const std::vector<plot::ScriptFile>& listed = files.listing.scripts;
    for (std::size_t k = 0; k < files.drawn.size(); ++k) {
        const plot::ScriptFile& script = listed[files.selection.drawn[k]];
        set.runs.push_back(
            {script.year, script.file, script.name, std::move(files.drawn[k].vertices)});
    }
    if (files.selection.stop) {
        set.unfinished = listed[*files.selection.stop].name;
    }
    for (const auto* indices : {&files.selection.afterStop, &files.selection.outside}) {
        for (std::size_t i : *indices) {
            set.leftOut.push_back(listed[i].name);
        }
    }
    return set;
}

}  // namespace lido::scenario
