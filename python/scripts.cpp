#include "python/scripts.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#include "plot/coastline.h"
#include "plot/scripts.h"
#include "plot/session.h"

namespace lido::scenario {

namespace {

std::string readBytes(const std::filesystem::path& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ReadFailure(errno != 0 ? errno : EIO, path);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        throw ReadFailure(EIO, path);
    }
    return std::move(bytes).str();
}

}  // namespace

ScriptSet readScripts(const std::filesystem::path& folder, std::string_view base) {
    ScriptSet set;
    const std::filesystem::path coastPath = folder / "costa.inp";
    set.coast = plot::parseCoastline(readBytes(coastPath), coastPath.string());
    plot::ScriptListing listing = plot::findScripts(folder, base);
    set.unnumbered = std::move(listing.unnumbered);
    std::vector<plot::SessionScript> scripts;
    for (const plot::ScriptFile& script : listing.scripts) {
        scripts.push_back({script.year, script.file});
    }
    // The session as lido-plot draws it without a stated session: up to its first unfinished
    // script, each script read in session order.
    std::map<std::size_t, ScriptRun> read;
    const plot::SessionSelection selection =
        plot::selectSession(scripts, std::nullopt, [&](std::size_t i) {
            const std::filesystem::path path = folder / listing.scripts[i].path.filename();
            const std::string bytes = readBytes(path);
            if (plot::unfinishedScript(bytes, set.coast.shore.size())) {
                return plot::ScriptState::Unfinished;
            }
            ScriptRun run;
            run.year = scripts[i].year;
            run.file = scripts[i].file;
            run.name = path.filename().string();
            run.vertices = plot::parseScript(bytes, path.string(), set.coast.shore.size());
            read.emplace(i, std::move(run));
            return plot::ScriptState::Finished;
        });
    auto nameOf = [&](std::size_t i) { return listing.scripts[i].path.filename().string(); };
    for (std::size_t i : selection.drawn) {
        set.runs.push_back(std::move(read.at(i)));
    }
    if (selection.stop) {
        set.unfinished = nameOf(*selection.stop);
    }
    for (const auto* indices : {&selection.afterStop, &selection.outside}) {
        for (std::size_t i : *indices) {
            set.leftOut.push_back(nameOf(i));
        }
    }
    return set;
}

}  // namespace lido::scenario
