// Which scripts of a folder belong to the lido session that lido-plot draws. lido runs year 1 to
// its number of years and, within each year, file 1 to its number of files, and stops at its
// first failure; a folder may also hold scripts of an earlier session of the same base name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/evolution.h"
#include "plot/scripts.h"
#include "runtime/io.h"

namespace lido::plot {

// The numbers of years and of files per year a session was asked for.
struct SessionShape {
    int years = 0;
    int files = 0;
};

// lido's three answers, read from a file as lido reads them from standard input.
struct Answers {
    std::string base;  // as lido keeps it: at most 16 characters, trailing blanks dropped
    SessionShape shape;
};

// Reads the answers with lido's free-form reader: a base name, the number of years and the number
// of files. Throws an InputError naming `displayName` and the line.
Answers parseAnswers(std::string_view bytes, const std::string& displayName);

// A numbered script of the folder, in year and file order.
struct SessionScript {
    int year = 0;
    int file = 0;
};

enum class ScriptState { Finished, Unfinished };

struct SessionSelection {
    // Indices into the scripts, each list in year and file order.
    std::vector<std::size_t> drawn;
    // The first unfinished script in session order: where the session stopped (interrupted or
    // failed). Left out.
    std::optional<std::size_t> stop;
    // Scripts after the stop: lido stops at its first unfinished run, so these are left from an
    // earlier session. Left out, and never read.
    std::vector<std::size_t> afterStop;
    // Scripts outside the stated session (or numbered 0, which lido never writes). Left out.
    std::vector<std::size_t> outside;
    // Without a stated session: the drawn scripts of a last year that has fewer files than the
    // years before it while no run stopped there, which lido never leaves behind by itself.
    std::vector<std::size_t> suspect;
    // Runs of the session, before the last drawn one, that have no script.
    std::vector<SessionScript> missing;
    // With a stated session that did not stop: its first run after the last drawn one, when the
    // last drawn one is not the session's last (lido stopped before creating its script).
    std::optional<SessionScript> notReached;
    // Files per year: the stated number, or else the largest file number drawn.
    int filesPerYear = 0;
};

// Chooses the session's scripts. `stateOf(i)` reads script i and says whether it is finished; it
// is called in year and file order, only for scripts of the session up to its stop.
SessionSelection selectSession(const std::vector<SessionScript>& scripts,
                               std::optional<SessionShape> stated,
                               const std::function<ScriptState(std::size_t)>& stateOf);

// What a folder holds of a session: costa.inp, the scripts of the base name, which of them
// belong to the session (SessionSelection's indices are into `scripts`) and the finished runs
// drawn, read in session order.
struct SessionFiles {
    InitialCoastline coast;
    ScriptListing listing;
    SessionSelection selection;
    std::vector<DrawnRun> drawn;  // one per selection.drawn, in its order
    // What the unfinished script at selection.stop holds.
    std::optional<UnfinishedScript> stopTrace;
};

// Reads costa.inp and the session's scripts from the folder; `shown` is the folder as messages
// and the runs' fileName name it. Throws FileError for a file that cannot be read, InputError
// for one that is malformed.
SessionFiles readSession(io::Folder& folder, std::string_view base,
                         std::optional<SessionShape> stated, const std::filesystem::path& shown);

// The bytes of a file of the folder; throws FileError (naming it as `shownName`) when it cannot
// be opened or read.
std::string readFile(io::Folder& folder, const std::string& name, const std::string& shownName);

// The position of a run in its session, from 1: (year - 1) * filesPerYear + file.
long long sessionRun(int year, int file, int filesPerYear);

}  // namespace lido::plot
