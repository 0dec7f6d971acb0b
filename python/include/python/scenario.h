// One scenario run as a whole session with its answers given as values, and everything a tool
// wants back from it: the dialogue, the exit status, the exact shoreline after every run, the
// scripts and the error that ended it. The Python module is a thin layer over this; C++ tools
// use it directly. The file-system names of a run's files are driver::waveFileName and
// driver::scriptName.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/session.h"
#include "model/face_centred.h"
#include "model/scheme.h"
#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::scenario {

// The three answers of the dialogue.
struct Answers {
    std::string base;  // the bytes of the base name; lido keeps the first 16
    std::int32_t years = 0;
    std::int32_t files = 0;
};

// Why lido could not be given this base name, or "" when it can. The quoted answer is read back
// with lido's own reader, which must give exactly the 16 bytes lido keeps of it: it refuses a
// value over 519 bytes, and reads a line end inside a quoted value as nothing and drops the next
// line's first byte, so a base name holding CR or LF cannot be typed. An empty one is read as no
// answer, which leaves the name empty so that lido asks for every file name at the console; a
// zero byte cuts every file name made from it.
std::string baseNameProblem(std::string_view base);

// The bytes lido reads on standard input for the answers: the base name quoted with apostrophes
// (an apostrophe doubled), so that blanks, commas, slashes and asterisks stay in it, then the
// years and the files, one line each. Throws std::invalid_argument naming baseNameProblem.
std::string answerText(const Answers& answers);

// A run whose script was written and closed.
struct CompletedRun {
    std::int32_t year = 0;
    std::int32_t file = 0;
    float dx = 0;  // the wave-climate file's header, as read
    float dt = 0;
    float endTime = 0;
    std::int64_t steps = 0;    // the time steps the run took
    double duration = 0;       // the model time it covers: model::runDuration(dt, endTime)
    std::vector<float> shore;  // points 1 to N after the run, exactly as the model holds them
                               // (the face-centred scheme: its state rounded to single, as the
                               // script shows it)
    // The face-centred scheme: its double-precision state, points 1 to N, after the run, and the
    // run's facts (sub-steps, stability number, budget). Empty and none for the classic scheme.
    std::vector<double> state;
    std::optional<model::RunFacts> facts;
};

struct SessionOutcome {
    int exitStatus = -1;
    std::string out;  // standard output: the dialogue and the progress lines
    std::string err;  // standard error: the report of a run-time error
    // costa.inp as read: empty when the session ended before it was.
    bool coastlineLoaded = false;
    std::vector<float> initial;
    std::vector<float> limit;
    std::vector<CompletedRun> runs;  // in the order run
    // Every script the session created, by file-system name, in the order first created, with
    // the bytes the folder holds for it afterwards: the complete scripts, and what the run that
    // failed or was stopped wrote of its own.
    std::vector<std::pair<std::string, std::string>> scripts;
    std::optional<RunTimeError> failure;
    bool stopped = false;  // a SessionStop ended it (exit status driver::kStoppedStatus)
    driver::Stage stage = driver::Stage::Dialogue;
    model::SchemeKind scheme = model::SchemeKind::Classic;
    // The face-centred scheme, after a session that ran at least one run: the name and the bytes
    // of <base>_scheme.json as written into the folder beside the scripts
    // (driver/description.h), and the reason (an errno value) when it could not be written, 0
    // otherwise. Both empty when there is no description.
    std::string descriptionName;
    std::string descriptionBytes;
    int descriptionError = 0;
};

// Stops sessions from another thread: request() asks every session attached to it, now or later,
// to end at its next clean point (driver::Session::requestStop). Any thread may call it, before,
// while or after the sessions run (not a signal handler: it takes a lock).
class SessionStop {
  public:
    SessionStop() = default;
    SessionStop(const SessionStop&) = delete;
    SessionStop& operator=(const SessionStop&) = delete;
    ~SessionStop() = default;

    void request();
    bool requested() const;

    // runSession attaches its session for as long as it runs.
    void attach(driver::Session& session);
    void detach(driver::Session& session);

  private:
    mutable std::mutex mutex_;
    std::vector<driver::Session*> sessions_;
    bool requested_ = false;
};

// A session on the folder, with the answers on standard input (not a terminal), on the scheme
// given (the classic one by default: exactly lido). A face-centred session that ran at least one
// run writes its description into the folder. Throws model::OptionError when the scheme's
// options are wrong, or do not fit the coast once costa.inp is read (no script is then written).
SessionOutcome runSession(io::Folder& folder, const Answers& answers, SessionStop* stop = nullptr,
                          const model::SchemeOptions& scheme = {});

// A session on a folder in memory holding these files; nothing is written anywhere.
SessionOutcome runInMemory(const std::map<std::string, std::string>& files, const Answers& answers,
                           SessionStop* stop = nullptr, const model::SchemeOptions& scheme = {});

// A session on a real folder: with `write`, exactly as lido run there; without, the folder is
// read as lido reads it and nothing in it changes (the scripts are kept in memory). Throws
// std::system_error when the folder cannot be opened.
SessionOutcome runOnFolder(const std::string& path, const Answers& answers, bool write,
                           SessionStop* stop = nullptr, const model::SchemeOptions& scheme = {});

}  // namespace lido::scenario
