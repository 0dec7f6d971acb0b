// One whole execution of the program, in-process: the dialogue, the coastline and one run per
// year and wave-climate file. A session owns everything such an execution keeps: its console
// writer and keyboard, the command-line names, its open script and the model's records. It reads
// and writes only through its folder and its streams, so sessions on different folders and
// streams share nothing and may run side by side in threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "model/face_centred.h"
#include "model/model.h"
#include "model/scheme.h"
#include "output/output.h"
#include "records/console.h"
#include "records/reader.h"
#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::driver {

class Session;

// What run() returns when a stop request ended the session: 128 plus the interrupt signal's
// number, as a shell reports an interrupted program.
inline constexpr int kStoppedStatus = 130;

// Where a session stands: what it was doing when it ended.
enum class Stage {
    Dialogue,     // banner and questions
    Coastline,    // reading costa.inp
    WaveClimate,  // reading the run's wave-climate file and deriving its window
    Script,       // creating the run's script and writing its header
    TimeLoop,     // the model's steps
    Vertices,     // the script's vertex lines and its close
    Progress,     // the progress line after the run
    Done,         // every run done
};

// The stage's name for reports and data: "dialogue", "coastline", "wave-climate", "script",
// "time-loop", "vertices", "progress", "done".
const char* stageName(Stage stage);

// What a tool may watch of a session while it runs. The session is consistent at every call.
class SessionObserver {
  public:
    // The three answers are in.
    virtual void answered(const Session& session) { (void)session; }
    // costa.inp is read.
    virtual void coastlineLoaded(const Session& session) { (void)session; }
    // The run's wave-climate file is read and its window derived; the shoreline is the one the
    // run starts from.
    virtual void runStarting(const Session& session) { (void)session; }
    // The run's script is written and closed.
    virtual void runFinished(const Session& session) { (void)session; }

  protected:
    ~SessionObserver() = default;
};

class Session {
  public:
    // `arguments`: the command-line arguments after the program's name, which stand in for
    // empty file names.
    Session(io::Folder& folder, io::Streams& streams, std::vector<std::string> arguments = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() = default;

    void setObserver(SessionObserver* observer) { observer_ = observer; }
    // Sees every read of the answers (source "CON") and of the input files.
    void setReadObserver(records::ReadObserver* observer) {
        io_.observer = observer;
        keyboard_.setObserver(observer);
    }

    // The scheme the runs move the shoreline with, chosen before run(). The classic scheme (the
    // default) is lido's own numerics, byte for byte. The face-centred scheme keeps its state in
    // double precision from run to run (faceCentred()) and writes it rounded to single precision
    // into the coastline before each script. Throws model::OptionError when the options' values
    // are wrong; run() throws it (after the dialogue, once costa.inp is read, having written
    // nothing) when they do not fit the coast: check them first with
    // model::checkOptions(options, pointCount) to report them before anything is written.
    void setScheme(const model::SchemeOptions& scheme);
    model::SchemeKind scheme() const {
        return faceCentred_ ? model::SchemeKind::FaceCentred : model::SchemeKind::Classic;
    }
    // The face-centred scheme's state and the facts of its runs (sub-steps, stability, budget);
    // null for the classic scheme.
    const model::FaceCentredRuns* faceCentred() const { return faceCentred_.get(); }

    // The whole program, once: returns the exit status, 0 or 1 after a run-time error report, or
    // kStoppedStatus after a stop request.
    int run();

    // Asks the session to end at the next point where it can end cleanly: before a run or between
    // two time steps. It then closes its script with what that holds, ends the console's pending
    // line, writes no report, and run() returns kStoppedStatus. Any thread may ask, and a signal
    // handler may.
    void requestStop() noexcept { stopRequested_.store(true, std::memory_order_relaxed); }
    // The session ended on a stop request.
    bool stopped() const { return stopped_; }

    // The answers, the model's records and where the session stands.
    const std::array<char, kBaseNameLength>& baseName() const { return baseName_; }
    std::int32_t years() const { return years_; }
    std::int32_t files() const { return files_; }
    const model::SessionRecords& model() const { return *model_; }
    Stage stage() const { return stage_; }
    // The current run (0 and 0 before the first).
    std::int32_t year() const { return year_; }
    std::int32_t file() const { return file_; }
    // The runs whose scripts were written.
    std::int64_t runsDone() const { return runsDone_; }
    // The error that ended the session, if one did.
    const std::optional<RunTimeError>& failure() const { return failure_; }

  private:
    void dialogue();
    void performRun(std::int32_t year, std::int32_t file);
    void enter(Stage stage) { stage_ = stage; }

    io::Streams& streams_;
    records::ConsoleWriter console_;
    records::InputSource keyboard_;
    records::FileNames names_;
    records::Io io_;
    SessionObserver* observer_ = nullptr;
    std::array<char, kBaseNameLength> baseName_{};  // 16 zero bytes until answered
    std::int32_t years_ = 0;
    std::int32_t files_ = 0;
    std::unique_ptr<model::SessionRecords> model_;
    std::unique_ptr<model::FaceCentredRuns> faceCentred_;
    output::DrawingScript script_;
    Stage stage_ = Stage::Dialogue;
    std::int32_t year_ = 0;
    std::int32_t file_ = 0;
    std::int64_t runsDone_ = 0;
    bool started_ = false;
    std::atomic<bool> stopRequested_{false};
    bool stopped_ = false;
    std::optional<RunTimeError> failure_;
};

}  // namespace lido::driver
