/*
 * Parses the answers that shape a session and gathers the coastline and the runs to draw from the
 * session's folder. readSession loads the coastline, lists the scripts and leaves the choice among
 * them to selectSession. That choice calls back into readSession, which reads a script only when
 * its turn comes, so nothing after the first unfinished script is opened. selectSession itself
 * touches no files and works on year and file numbers alone.
 */
#include "plot/session.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "driver/driver.h"
#include "plot/coastline.h"
#include "records/reader.h"
#include "runtime/errors.h"

namespace lido::plot {

Answers parseAnswers(std::string_view bytes, const std::string& displayName) {
    records::InputSource source(bytes, displayName);
    std::array<char, driver::kBaseNameLength> base{};
    std::int32_t years = 0;
    std::int32_t files = 0;
    // Names the answer being read, so that the handler below can say which one failed; it has to
    // change before each read.
    const char* reading = "the base name";
    try {
        records::read(source, {records::Destination::text(base)});
        reading = "the number of years";
        records::read(source, {records::Destination::integer(years)});
        reading = "the number of files";
        records::read(source, {records::Destination::integer(files)});
    } catch (const RunTimeError& error) {
        long line = source.lineNumber() > 0 ? static_cast<long>(source.lineNumber()) : 1;
        throw InputError(displayName, line,
                         std::string(reading) + ": " + std::string(error.message()) + " (" +
                             errorCode(error.error()) + ")");
    }
    Answers answers;
    answers.base = std::string(driver::trimmedBase(base));
    answers.shape = {years, files};
    return answers;
}

std::string readFile(io::Folder& folder, const std::string& name, const std::string& shownName) {
    io::WholeFile whole = io::readWhole(folder, name);
    if (whole.error != 0) {
        throw FileError(shownName, name, whole.error);
    }
    return std::move(whole.bytes);
}

SessionFiles readSession(io::Folder& folder, std::string_view base,
                         std::optional<SessionShape> stated, const std::filesystem::path& shown) {
    SessionFiles files;
    auto shownName = [&](const std::string& name) { return (shown / name).string(); };
    files.coast = parseCoastline(readFile(folder, "costa.inp", shownName("costa.inp")),
                                 shownName("costa.inp"));
    // Every script is checked and parsed against this count, so the coastline has to be read
    // first.
    const std::size_t points = files.coast.shore.size();
    files.listing = findScripts(folder, base);
    const std::vector<ScriptFile>& listed = files.listing.scripts;
    std::vector<SessionScript> scripts;
    scripts.reserve(listed.size());
    for (const ScriptFile& script : listed) {
        scripts.push_back({script.year, script.file});
    }
    // Parsed runs wait here under their index in listed until the selection is complete.
    std::map<std::size_t, DrawnRun> read;
    files.selection = selectSession(scripts, stated, [&](std::size_t i) {
        const std::string name = shownName(listed[i].name);
        const std::string bytes = readFile(folder, listed[i].name, name);
        if (std::optional<UnfinishedScript> trace = unfinishedScript(bytes, points)) {
            // Set at most once, because selectSession asks for no further states after an
            // unfinished script.
            files.stopTrace = trace;
            return ScriptState::Unfinished;
        }
        DrawnRun run;
        run.year = listed[i].year;
        run.file = listed[i].file;
        run.fileName = name;
        run.vertices = parseScript(bytes, name, points);
        read.emplace(i, std::move(run));
        return ScriptState::Finished;
    });
    for (std::size_t i : files.selection.drawn) {
        // The lookup cannot miss: an index enters drawn only after the callback has stored its
        // run.
        files.drawn.push_back(std::move(read.at(i)));
    }
    return files;
}

long long sessionRun(int year, int file, int filesPerYear) {
    // With 12 files a year, file 3 of year 2 is run (2 - 1) * 12 + 3 = 15. Widening comes before
    // the multiplication so that the product is not limited to int.
    return (static_cast<long long>(year) - 1) * filesPerYear + file;
}

SessionSelection selectSession(const std::vector<SessionScript>& scripts,
                               std::optional<SessionShape> stated,
                               const std::function<ScriptState(std::size_t)>& stateOf) {
    SessionSelection selection;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const SessionScript& script = scripts[i];
        bool inSession =
            script.year >= 1 && script.file >= 1 &&
            (!stated || (script.year <= stated->years && script.file <= stated->files));
        // The order of the tests matters: a script outside the session cannot become the stop, and
        // once there is a stop stateOf is not called again.
        if (!inSession) {
            selection.outside.push_back(i);
        } else if (selection.stop) {
            selection.afterStop.push_back(i);
        } else if (stateOf(i) == ScriptState::Unfinished) {
            selection.stop = i;
        } else {
            selection.drawn.push_back(i);
        }
    }
    int files = 0;
    for (std::size_t i : selection.drawn) {
        files = std::max(files, scripts[i].file);
    }
    selection.filesPerYear = stated ? stated->files : files;
    if (selection.drawn.empty()) {
        return selection;
    }

    // Walk the session's order up to the last drawn run.
    const SessionScript last = scripts[selection.drawn.back()];
    const int f = selection.filesPerYear;
    // Needs drawn in ascending order of year and file without repeats, as next moves on only at a
    // match. For (1,1), (1,3), (2,1) and no stated shape, f is 3 and (1,2) is missing.
    std::size_t next = 0;
    for (int year = 1; year <= last.year; ++year) {
        int lastFile = year == last.year ? last.file : f;
        for (int file = 1; file <= lastFile; ++file) {
            const SessionScript& present = scripts[selection.drawn[next]];
            if (present.year == year && present.file == file) {
                ++next;
            } else {
                selection.missing.push_back({year, file});
            }
        }
    }

    if (!selection.stop && stated && (last.year != stated->years || last.file != stated->files)) {
        // The run due after the last drawn one: with 3 files a year, (1,2) leads to (1,3), and
        // (1,3) to (2,1).
        selection.notReached = last.file < f ? SessionScript{last.year, last.file + 1}
                                             : SessionScript{last.year + 1, 1};
    }
    // In the example above the last year ends at file 1 of 3, so (2,1) becomes suspect.
    if (!selection.stop && !stated && last.file < f) {
        for (std::size_t i : selection.drawn) {
            if (scripts[i].year == last.year) {
                selection.suspect.push_back(i);
            }
        }
    }
    return selection;
}

}  // namespace lido::plot
