/*
 * Carries out one whole execution: run() asks for the answers, loads the coastline once, then
 * calls performRun for every year and file in turn. The runs share one set of model records, so
 * each starts from the shoreline the run before it left. The stage is set before the work it
 * names, which lets the error path in run() tell whether a failure belongs to a particular run. A
 * scheme must be chosen before run(), and run() accepts a single call per session.
 */
#include "driver/session.h"

#include <stdexcept>

#include "input/input.h"

namespace lido::driver {

namespace {

std::string_view view(const std::array<char, kNameLength>& text) {
    return {text.data(), text.size()};
}

}  // namespace

const char* stageName(Stage stage) {
    switch (stage) {
        case Stage::Dialogue:
            return "dialogue";
        case Stage::Coastline:
            return "coastline";
        case Stage::WaveClimate:
            return "wave-climate";
        case Stage::Script:
            return "script";
        case Stage::TimeLoop:
            return "time-loop";
        case Stage::Vertices:
            return "vertices";
        case Stage::Progress:
            return "progress";
        case Stage::Done:
            // Done leaves the switch for the shared return below, which also covers a value that
            // matches no enumerator.
            break;
    }
    return "done";
}

// Members are initialised in the order the class declares them: keyboard_ takes the address of
// console_, and io_ is built from console_, keyboard_ and names_, so those declarations must stay
// ahead of it. The keyboard's kind depends on the input alone, the console's flag on both input
// and output being terminals.
Session::Session(io::Folder& folder, io::Streams& streams, std::vector<std::string> arguments)
    : streams_(streams),
      console_(streams, streams.inputIsTerminal() && streams.outputIsTerminal()),
      keyboard_(
          streams,
          streams.inputIsTerminal() ? records::SourceKind::Terminal : records::SourceKind::File,
          "CON", &console_),
      names_(std::move(arguments)),
      io_{folder, console_, keyboard_, names_},
      model_(std::make_unique<model::SessionRecords>()) {}

void Session::dialogue() {
    console_.writeLine({"L.I.D.O."});
    console_.writeLine({"Programma per la determinazione dell'evoluzione"});
    console_.writeLine({"della linea di costa"});
    console_.writeLine({"(ver.4 del 29/12/2001)"});
    console_.writeLine({"Inserire un nome per i file"});
    records::read(keyboard_, {records::Destination::text(baseName_)});
    console_.writeLine({"Inserire il numero di anni per la simulazione"});
    records::read(keyboard_, {records::Destination::integer(years_)});
    console_.writeLine({"Inserire il numero di file da caricare"});
    records::read(keyboard_, {records::Destination::integer(files_)});
}

void Session::performRun(std::int32_t year, std::int32_t file) {
    year_ = year;
    file_ = file;
    model::SessionRecords& run = *model_;
    // Only the clock is reset here; the coastline is left as it stands.
    model::resetClock(run);
    const auto waveName = waveFileText(baseName_, file);
    const auto scriptName = scriptText(baseName_, year, file);

    enter(Stage::WaveClimate);
    // The wave climate is read before the script is opened, so a refused wave file ends the
    // session without creating that run's script.
    input::readWaveClimate(io_, view(waveName), run.climate, run.window);
    if (observer_ != nullptr) {
        observer_->runStarting(*this);
    }
    enter(Stage::Script);
    script_.open(io_, view(scriptName));
    enter(Stage::TimeLoop);
    if (faceCentred_) {
        faceCentred_->runTimeLoop(run);
    } else {
        model::runTimeLoop(run);
    }
    enter(Stage::Vertices);
    script_.finish(run.coastline, run.climate.dx);
    // Counted only once finish() has returned, so a run that fails earlier is left out, while one
    // whose progress line fails is included.
    ++runsDone_;
    if (observer_ != nullptr) {
        observer_->runFinished(*this);
    }
    enter(Stage::Progress);
    console_.writeLine({"Anno", year, "     file", file});
}

void Session::setScheme(const model::SchemeOptions& scheme) {
    if (started_) {
        throw std::logic_error("Session::setScheme: choose the scheme before run");
    }
    // A null pointer stands for the classic scheme; run() and performRun choose their path by
    // testing it.
    faceCentred_ = scheme.kind == model::SchemeKind::FaceCentred
                       ? std::make_unique<model::FaceCentredRuns>(scheme.faceCentred)
                       : nullptr;
}

int Session::run() {
    if (started_) {
        throw std::logic_error("Session::run: a session runs once");
    }
    started_ = true;
    try {
        enter(Stage::Dialogue);
        dialogue();
        if (observer_ != nullptr) {
            observer_->answered(*this);
        }
        enter(Stage::Coastline);
        input::loadCoastline(io_, model_->coastline);
        if (faceCentred_) {
            faceCentred_->start(model_->coastline);
        }
        if (observer_ != nullptr) {
            observer_->coastlineLoaded(*this);
        }
        // Each bound is taken once, when its loop starts. The counters are wider than the
        // bounds so that a bound of 2147483647 ends its loop instead of wrapping.
        const std::int64_t years = years_;
        // With 2 years and 3 files the order is year 1 with files 1 to 3, then year 2 with files 1
        // to 3. A bound of zero or less performs no run and still ends with status 0.
        for (std::int64_t year = 1; year <= years; ++year) {
            const std::int64_t files = files_;
            for (std::int64_t file = 1; file <= files; ++file) {
                performRun(static_cast<std::int32_t>(year), static_cast<std::int32_t>(file));
            }
        }
        console_.finishConsole();
        enter(Stage::Done);
        return 0;
    } catch (const model::OptionError&) {
        // Options that do not fit the coast: nothing was written but the dialogue.
        console_.finishConsoleAfterError();
        throw;
    } catch (RunTimeError& error) {
        // Before the first run year_ and file_ are still 0, so an error in these two stages is
        // left without a run.
        if (stage_ != Stage::Dialogue && stage_ != Stage::Coastline) {
            error.place().year = year_;
            error.place().file = file_;
        }
        // Stored after the place is completed, so that failure() names the same run as the report.
        failure_ = error;
        const std::string report = error.report();
        streams_.writeError(report.data(), report.size());
        script_.file().closeAfterError();
        console_.finishConsoleAfterError();
        return 1;
    }
}

}  // namespace lido::driver
