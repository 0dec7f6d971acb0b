#include "python/scripts.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "plot/coastline.h"
#include "plot/scripts.h"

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
    for (const plot::ScriptFile& script : listing.scripts) {
        const std::filesystem::path path = folder / script.path.filename();
        ScriptRun run;
        run.year = script.year;
        run.file = script.file;
        run.name = script.path.filename().string();
        run.vertices = plot::parseScript(readBytes(path), path.string(), set.coast.shore.size());
        set.runs.push_back(std::move(run));
    }
    return set;
}

}  // namespace lido::scenario
