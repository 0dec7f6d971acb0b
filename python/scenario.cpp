/*
 * Runs one session against a folder and gathers its results into a SessionOutcome. The answers
 * become the bytes of standard input, after the base name has been proved readable by lido's own
 * reader. While the session runs, an observer copies the numbers of each finished run and a folder
 * filter notes the names of the files it creates; their bytes are read back once the session is
 * gone. The in-memory and real-folder entry points differ just in the folder they pass to that
 * common path. A stop request from another thread reaches the session through a list guarded by a
 * mutex, which the session must leave before it is destroyed.
 */
#include "python/scenario.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_set>

#include "driver/description.h"
#include "driver/driver.h"
#include "model/diagnostics.h"
#include "output/scheme_file.h"
#include "records/reader.h"

namespace lido::scenario {

namespace {

// The first line of the answers: the base name quoted with apostrophes, an apostrophe doubled.
std::string quotedBase(std::string_view base) {
    // The base a'b becomes 'a''b' and a line end: the doubled apostrophe is read as one character,
    // where a single one would close the value.
    std::string text = "'";
    for (const char c : base) {
        text += c;
        if (c == '\'') {
            text += '\'';
        }
    }
    return text + "'\n";
}

// Forwards everything to the folder below and notes the regular files the session opens to
// create, which are its scripts, so that their bytes can be read back afterwards.
class CreatedFiles : public io::FolderFilter {
  public:
    using FolderFilter::FolderFilter;

    // The tests run in this order for a reason: the handle must be valid before it is asked about,
    // and the name enters seen_ only when the others have passed. A failed open therefore does not
    // keep a later successful one from being noted, and a script opened twice is listed once.
    io::Opened open(const std::string& name, io::Access access, bool create) override {
        const io::Opened opened = below().open(name, access, create);
        if (create && opened.handle >= 0 && below().isRegularFile(opened.handle) &&
            seen_.insert(name).second) {
            names.push_back(name);
        }
        return opened;
    }

    std::vector<std::string> names;  // in the order first created

  private:
    std::unordered_set<std::string> seen_;
};

// Copies what a tool keeps of each run as the session reaches it.
class RunCollector final : public driver::SessionObserver {
  public:
    explicit RunCollector(SessionOutcome& outcome) : outcome_(outcome) {}
    virtual ~RunCollector() = default;
    RunCollector(const RunCollector&) = delete;
    RunCollector& operator=(const RunCollector&) = delete;

    void coastlineLoaded(const driver::Session& session) override {
        const model::Coastline& coast = session.model().coastline;
        outcome_.coastlineLoaded = true;
        outcome_.initial = points(coast.shore, coast.pointCount);
        outcome_.limit = points(coast.limit, coast.pointCount);
    }
    void runStarting(const driver::Session& session) override {
        const model::WaveClimate& climate = session.model().climate;
        // Starting from an empty record drops what an unfinished run left behind and resets the
        // object that runFinished moved from.
        current_ = CompletedRun{};
        current_.year = session.year();
        current_.file = session.file();
        current_.dx = climate.dx;
        current_.dt = climate.dt;
        current_.endTime = climate.endTime;
    }
    // Completes the record begun in runStarting and hands it over. A run that does not get this
    // far leaves no entry in outcome_.runs.
    void runFinished(const driver::Session& session) override {
        const model::Coastline& coast = session.model().coastline;
        current_.steps = session.model().state.steps;
        current_.duration = model::runDuration(current_.dt, current_.endTime);
        current_.shore = points(coast.shore, coast.pointCount);
        if (const model::FaceCentredRuns* runs = session.faceCentred(); runs != nullptr) {
            const std::span<const double> state = runs->state()->shore();
            // Element 0 is skipped, as in points(), so state[0] is point 1 and lines up with
            // shore[0].
            current_.state.assign(state.begin() + 1, state.end());
            // The facts of this run must already be the last entry when the observer is called;
            // back() on an empty list is undefined.
            current_.facts = runs->runs().back();
        }
        outcome_.runs.push_back(std::move(current_));
    }

  private:
    // The model's arrays count points from 1 and leave element 0 out of use. A count of 3 copies
    // elements 1 to 3; the clamp makes a negative count give an empty vector and keeps a large one
    // inside the array.
    static std::vector<float> points(const std::array<float, model::kMaxPoints + 1>& values,
                                     std::int32_t count) {
        const auto n = static_cast<std::size_t>(std::clamp(count, 0, model::kMaxPoints));
        return std::vector<float>(values.begin() + 1, values.begin() + 1 + static_cast<long>(n));
    }

    SessionOutcome& outcome_;
    CompletedRun current_;
};

// Keeps a session attached to a SessionStop while it runs.
class StopAttachment {
  public:
    // The destructor detaches even when the session throws, so the stop object is not left with a
    // pointer to a destroyed session. A null stop makes both ends do nothing.
    StopAttachment(SessionStop* stop, driver::Session& session) : stop_(stop), session_(session) {
        if (stop_ != nullptr) {
            stop_->attach(session_);
        }
    }
    ~StopAttachment() {
        if (stop_ != nullptr) {
            stop_->detach(session_);
        }
    }
    StopAttachment(const StopAttachment&) = delete;
    StopAttachment& operator=(const StopAttachment&) = delete;

  private:
    SessionStop* stop_;
    driver::Session& session_;
};

}  // namespace

std::string baseNameProblem(std::string_view base) {
    if (base.empty()) {
        return "the base name is empty: lido reads an empty answer as none and then asks for "
               "every file name at the console";
    }
    if (base.find_first_of("\r\n") != std::string_view::npos) {
        return "the base name holds a line end, which lido cannot read back inside a name";
    }
    if (base.find('\0') != std::string_view::npos) {
        return "the base name holds a zero byte, which would cut every file name made from it";
    }
    // The remaining cases are settled by reading the quoted answer as the session would, instead
    // of repeating the reader's rules here.
    const std::string answer = quotedBase(base);
    records::InputSource source(answer, "CON");
    std::array<char, driver::kBaseNameLength> kept{};
    try {
        records::read(source, {records::Destination::text(kept)});
    } catch (const RunTimeError& error) {
        if (error.error() == Error::ValueTooLong) {
            return "the base name is " + std::to_string(base.size()) +
                   " bytes long, and lido reads no value longer than 519 (run-time error F6505)";
        }
        return "lido cannot read the base name back: run-time error " + errorCode(error.error());
    }
    // Only the kept length is compared, so a base of 20 bytes passes when its first 16 come back
    // unchanged.
    if (kept != driver::fittedBase(base)) {
        return "lido reads the base name back as another name";
    }
    return {};
}

std::string answerText(const Answers& answers) {
    if (const std::string problem = baseNameProblem(answers.base); !problem.empty()) {
        throw std::invalid_argument(problem);
    }
    // For base ab, 2 years and 3 files the text is 'ab', 2 and 3 on three lines. The two numbers
    // are written as given, without a range check.
    return quotedBase(answers.base) + std::to_string(answers.years) + "\n" +
           std::to_string(answers.files) + "\n";
}

void SessionStop::request() {
    // The lock is held while the sessions are told, so detach has to wait and no session can be
    // destroyed in the middle of the loop.
    const std::lock_guard lock(mutex_);
    // Nothing sets this back, so one SessionStop also ends the sessions attached after the
    // request.
    requested_ = true;
    for (driver::Session* session : sessions_) {
        session->requestStop();
    }
}

bool SessionStop::requested() const {
    const std::lock_guard lock(mutex_);
    return requested_;
}

void SessionStop::attach(driver::Session& session) {
    const std::lock_guard lock(mutex_);
    sessions_.push_back(&session);
    // Tested under the same lock as the insertion: a request made earlier is passed on here, and a
    // later one finds the session in the list.
    if (requested_) {
        session.requestStop();
    }
}

void SessionStop::detach(driver::Session& session) {
    const std::lock_guard lock(mutex_);
    std::erase(sessions_, &session);
}

SessionOutcome runSession(io::Folder& folder, const Answers& answers, SessionStop* stop,
                          const model::SchemeOptions& scheme) {
    CreatedFiles created(folder);
    // A base name that cannot be used throws here, before a session exists or the folder is
    // touched.
    io::MemoryStreams streams(answerText(answers));
    SessionOutcome outcome;
    RunCollector collector(outcome);
    {
        // The session opens its files through the filter and refers to the streams and the
        // collector, so those are declared outside this block and outlive it.
        driver::Session session(created, streams);
        if (scheme.kind != model::SchemeKind::Classic) {
            session.setScheme(scheme);
        }
        session.setObserver(&collector);
        // Declared after the session, so it is destroyed first and detaches while the session
        // still exists.
        const StopAttachment attached(stop, session);
        outcome.exitStatus = session.run();
        outcome.failure = session.failure();
        outcome.stopped = session.stopped();
        outcome.stage = session.stage();
        outcome.scheme = session.scheme();
        // Described as lido-run describes it, and written beside the scripts (not one of them).
        if (const auto description = driver::describeScheme(session, folder)) {
            // The description goes to the folder itself and not through the filter, which keeps
            // its name out of created.names.
            outcome.descriptionName = output::schemeFileName(description->base);
            outcome.descriptionBytes = output::schemeJson(*description);
            outcome.descriptionError = driver::writeSchemeDescription(folder, *description);
        }
    }
    outcome.out = std::move(streams.out);
    outcome.err = std::move(streams.err);
    for (const std::string& name : created.names) {
        // Reads what the folder holds now, so a script cut short by a failure comes back as far as
        // it was written. One that cannot be read is left out of the outcome.
        io::WholeFile file = io::readWhole(folder, name);
        if (file.error == 0) {
            outcome.scripts.emplace_back(name, std::move(file.bytes));
        }
    }
    return outcome;
}

SessionOutcome runInMemory(const std::map<std::string, std::string>& files, const Answers& answers,
                           SessionStop* stop, const model::SchemeOptions& scheme) {
    // The folder ends with this call, so the scripts reach the caller only as the copies in the
    // outcome.
    io::MemoryFolder folder(files);
    return runSession(folder, answers, stop, scheme);
}

SessionOutcome runOnFolder(const std::string& path, const Answers& answers, bool write,
                           SessionStop* stop, const model::SchemeOptions& scheme) {
    io::RealFolder folder(path);
    if (write) {
        return runSession(folder, answers, stop, scheme);
    }
    // runSession writes and reads back through the overlay, so the outcome holds the scripts
    // although the real folder has none of them.
    io::OverlayFolder overlay(folder);
    return runSession(overlay, answers, stop, scheme);
}

}  // namespace lido::scenario
