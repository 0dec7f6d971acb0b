// The check: the dry run of a whole session, watched by the inspector, and the report it makes.
#include "inspector.h"

#include <algorithm>
#include <cerrno>

namespace lido::check {

namespace {

// Decides where a finding made at the session's end goes: in the stages before the first run it
// joins the coast's findings, from the wave-climate stage on it joins the runs'.
bool inRun(driver::Stage stage) {
    return stage != driver::Stage::Dialogue && stage != driver::Stage::Coastline;
}

void append(std::vector<Finding>& list, std::vector<Finding> more) {
    for (Finding& finding : more) {
        list.push_back(std::move(finding));
    }
}

}  // namespace

// Notes the name before looking at its kind, so a refused or failed open still leaves it as the
// last input or script for the failure's message. Missing and unknown kinds go on to the folder
// below, whose own error then ends the session as it would end lido.
io::Opened GuardedFolder::open(const std::string& name, io::Access access, bool create) {
    // Until watch() has given the session, there is no stage to ask and an open counts as an
    // input's.
    const bool script = session_ != nullptr && session_->stage() == driver::Stage::Script;
    (script ? scriptName_ : inputName_) = name;
    const EntryKind kind = folder_.kind(name);
    // A device is refused as an input, since its bytes cannot be foreseen, but allowed as a
    // script: a script sent to a full device is opened below and fails there by itself. A FIFO or
    // socket is refused both ways, as another program holds its other end.
    if (kind == EntryKind::Fifo || kind == EntryKind::Socket ||
        (kind == EntryKind::Device && !script)) {
        // The first refusal is the one reported; a later one leaves it as it is.
        if (!stop_) {
            stop_ = Unforeseeable{name, kind, !script};
        }
        // The negative handle makes the open fail for the session, which ends on it. check() and
        // conclude() then look at stop() before the session's failure, to tell this refusal from
        // an error of lido's own.
        return {-1, EAGAIN};
    }
    return below().open(name, access, create);
}

// The listing is taken here, before the session runs, for the file findings drawn at the end. The
// line reader keeps a view of the answers, not a copy, so their bytes must outlive the inspector.
Inspector::Inspector(CheckedFolder& folder, GuardedFolder& guard, Report& report,
                     std::string_view answers, const std::vector<std::string>& lidoArguments)
    : folder_(folder),
      guard_(guard),
      report_(report),
      lidoArguments_(lidoArguments),
      listing_(folder.list()),
      lines_(folder.sessionFolder(), answers) {}

void Inspector::answered(const driver::Session& session) {
    reads_.endOfSource();
    report_.answered = true;
    // As names are composed with it: to its first zero byte (a null answer leaves only zeros).
    const std::string_view base = driver::trimmedBase(session.baseName());
    // A base of "ab" followed by zero bytes gives "ab"; without a zero byte, find returns npos and
    // the whole text is kept.
    report_.baseName = std::string(base.substr(0, base.find('\0')));
    report_.years = session.years();
    report_.files = session.files();
    // Before the dry run writes: the description the scheme came from, or the one an earlier
    // lido-run left for this base name, against the scripts in the folder.
    const SchemeChoice& scheme = report_.scheme;
    const std::string name =
        scheme.description ? scheme.descriptionName : output::schemeFileName(report_.baseName);
    // A description that was given is compared even if the folder holds none under that name;
    // otherwise the name must reach a regular file. The result waits in description_ until
    // conclude() can set it against the finished runs.
    if (scheme.description || folder_.kind(name) == EntryKind::File) {
        description_ = describedScripts(folder_, name, scheme.description);
    }
}

void Inspector::coastlineLoaded(const driver::Session& session) {
    reads_.endOfSource();
    // The state's stretch replaces the one in the options, so the report shows the points the
    // scheme really moves.
    if (const model::FaceCentredRuns* runs = session.faceCentred()) {
        report_.scheme.options.faceCentred.first = runs->state()->stretch().first;
        report_.scheme.options.faceCentred.last = runs->state()->stretch().last;
    }
    append(coastFindings_,
           valueFindings({reads_.seen("costa.inp"), "costa.inp", "costa.inp", costaReads(), {}},
                         lines_));
    if (auto finding =
            shoreBelowLimitFinding(session.model().coastline, reads_.seen("costa.inp"))) {
        coastFindings_.push_back(std::move(*finding));
    }
}

void Inspector::runStarting(const driver::Session& session) {
    reads_.endOfSource();
    const model::SessionRecords& model = session.model();
    const model::WaveClimate& climate = model.climate;
    const model::FaceCentredRuns* faceCentred = session.faceCentred();
    // The classic stretch is cut at the last coastline point, because the loop below reads the
    // shore at each of its points. The report keeps the uncut value: with activeLast 120 on a
    // coast of 100 points, startShore ends at point 100 while run.activeLast stays 120.
    const model::Stretch stretch =
        faceCentred != nullptr
            ? faceCentred->state()->stretch()
            : model::Stretch{model.window.activeFirst,
                             std::min(model.window.activeLast, model.coastline.pointCount)};
    watch_ = RunWatch{.place = {session.year(), session.file()}, .waveFile = guard_.inputName()};
    // When the step count has no value, steps becomes 0 and the measuring below is skipped;
    // stepFindings still runs, as a run without a step is one of its findings.
    ForeseenRun run{
        .year = session.year(),
        .file = session.file(),
        .waveFile = watch_.waveFile,
        .activeFirst = faceCentred != nullptr ? stretch.first : model.window.activeFirst,
        .activeLast = faceCentred != nullptr ? stretch.last : model.window.activeLast,
        .sourceIndex = model.window.sourceIndex,
        .dx = static_cast<double>(climate.dx),
        .dt = static_cast<double>(climate.dt),
        .endTime = static_cast<double>(climate.endTime),
        .steps = model::stepCount(climate.dt, climate.endTime).value_or(0),
        .modelTime = model::runDuration(climate.dt, climate.endTime),
    };
    const FileSeen* reads = reads_.seen(watch_.waveFile);
    // insert tells whether the name is new. A wave-climate file used again in a later year gets no
    // second set of findings, which matches the read log keeping just its first reading.
    if (filesReported_.insert(watch_.waveFile).second) {
        append(runFindings_, valueFindings({reads, watch_.waveFile, watch_.waveFile,
                                            waveReads(climate.firstRow), watch_.place},
                                           lines_));
        append(runFindings_, waveFileFindings(model, reads, watch_, faceCentred));
    }
    // The run is added to the report at the end of this method, so the list is empty here just for
    // the session's first run.
    if (faceCentred != nullptr && report_.runs.empty()) {
        if (auto finding = bypassedStructuresFinding(model, *faceCentred, watch_)) {
            runFindings_.push_back(std::move(*finding));
        }
    }
    // The shoreline the run starts from, over the drawn points of the stretch: the face-centred
    // scheme's own positions, or the coastline's.
    for (std::int32_t j = stretch.first; j <= stretch.last; ++j) {
        // Point numbers index the shore arrays directly, without a shift by one, while startShore
        // begins at the stretch: with a first point of 5, startShore[0] is point 5.
        const auto k = static_cast<std::size_t>(j);
        watch_.startShore.push_back(faceCentred != nullptr
                                        ? faceCentred->state()->shore()[k]
                                        : static_cast<double>(model.coastline.shore[k]));
    }
    if (run.steps > 0) {
        if (faceCentred != nullptr) {
            run.pointsWithoutRows = 0;
            // Rows cover firstRow to firstRow + rowCount - 1. With firstRow 3 and 4 rows, points 3
            // to 6 have one, so a stretch from 2 to 8 counts three without: 2, 7 and 8. The 64-bit
            // copy keeps the sum from overflowing.
            const std::int64_t firstRow = climate.firstRow;
            for (std::int32_t j = stretch.first; j <= stretch.last; ++j) {
                *run.pointsWithoutRows += j < firstRow || j >= firstRow + climate.rowCount ? 1 : 0;
            }
            measureFaceCentredSteps(model, *faceCentred, watch_, run);
        } else {
            measureSteps(model, watch_, run);
        }
    }
    // Must follow the measuring, since it reads the measures from run, and come before run is
    // moved into the report.
    append(runFindings_, stepFindings(model, reads, watch_, run, faceCentred != nullptr));
    report_.runs.push_back(std::move(run));
}

void Inspector::runFinished(const driver::Session& session) {
    ForeseenRun& run = currentRun();
    run.finished = true;
    run.script = guard_.scriptName();
    // The steps really taken replace the count foreseen at the start, and the model time follows
    // from them.
    run.steps = session.model().state.steps;
    run.modelTime = static_cast<double>(run.steps) * run.dt;
    // Null when the dry run left no file under that name, as when the script went to a device; the
    // odd-even measure then goes without the script's bytes and the asterisk search is skipped.
    const std::string* bytes = folder_.written(run.script);
    if (session.faceCentred() != nullptr) {
        if (auto seen =
                measureOddEven(session.model(), watch_, run, bytes, session.faceCentred())) {
            runFindings_.push_back(faceCentredOddEvenFinding(*seen));
        }
    } else if (auto seen = measureOddEven(session.model(), watch_, run, bytes, nullptr)) {
        // Drifts are gathered by the stretch's first point, because runs that share it share the
        // face where the drift is taken. try_emplace keeps the value of the first run of each
        // wave-climate file; later runs leave it unchanged.
        drifts_[seen->activeFirst].take(*seen);
        fileDrifts_.try_emplace(seen->waveFile, seen->lowDriftStart);
        // Its finding waits for the session's end, when every run of the file is known.
        oddEven_.emplace_back(runFindings_.size(), std::move(*seen));
    }
    if (bytes != nullptr) {
        if (auto finding = asteriskFinding(session.model(), watch_.place, run.script, *bytes)) {
            runFindings_.push_back(std::move(*finding));
        }
    }
}

// Needs a session that has failed, since it reads failure() without a test. It first completes the
// record of the run, then adds the findings on the values read so far, and last the failure
// itself.
void Inspector::concludeFailure(const driver::Session& session) {
    const driver::Stage stage = session.stage();
    // A run that failed before its start was seen: its wave-climate file.
    if (stage == driver::Stage::WaveClimate) {
        // A failure while lido asks for the file's name leaves it unknown.
        const bool asking = session.failure()->name() == "CON";
        // runStarting was not reached for this run, so watch_ still describes the run before it,
        // if there was one. Both the watch and the report's entry are made anew here, with the
        // measures left empty.
        watch_ = RunWatch{.place = {session.year(), session.file()},
                          .waveFile = asking ? std::string() : guard_.inputName()};
        report_.runs.push_back(ForeseenRun{
            .year = session.year(), .file = session.file(), .waveFile = watch_.waveFile});
    }
    if (!report_.runs.empty() &&
        (stage == driver::Stage::Script || stage == driver::Stage::TimeLoop ||
         stage == driver::Stage::Vertices)) {
        // The run stopped partway, so its foreseen step count gives way to the steps taken before
        // the failure; finished stays false.
        ForeseenRun& run = currentRun();
        run.script = guard_.scriptName();
        run.steps = session.model().state.steps;
        run.modelTime = static_cast<double>(run.steps) * run.dt;
    }
    // The values of an input that failed while it was read.
    if (stage == driver::Stage::Coastline) {
        // No repeat of coastlineLoaded's findings: that call comes once the coastline is read, and
        // here the reading itself failed.
        append(coastFindings_,
               valueFindings({reads_.seen("costa.inp"), "costa.inp", "costa.inp", costaReads(), {}},
                             lines_));
    } else if (stage == driver::Stage::WaveClimate && !watch_.waveFile.empty() &&
               filesReported_.insert(watch_.waveFile).second) {
        append(runFindings_,
               valueFindings({reads_.seen(watch_.waveFile), watch_.waveFile, watch_.waveFile,
                              waveReads(session.model().climate.firstRow), watch_.place},
                             lines_));
    }
    const FailureSeen seen{.reads = reads_,
                           .answersSource = report_.answersSource,
                           .lidoErr = report_.lidoErr,
                           .inputName = guard_.inputName(),
                           .scriptName = guard_.scriptName()};
    (inRun(stage) ? runFindings_ : coastFindings_).push_back(failureFinding(session, seen));
}

void Inspector::conclude(const driver::Session& session) {
    // The refusal is tested first, because the session also ends in an error after one, and that
    // error would otherwise be reported as lido's.
    if (const auto& stop = guard_.stop()) {
        (inRun(session.stage()) ? runFindings_ : coastFindings_)
            .push_back(stoppedFinding(session, *stop));
    } else if (session.failure()) {
        concludeFailure(session);
    }
    append(answerFindings_,
           valueFindings({reads_.seen("CON"), "CON", report_.answersSource, answerReads(), {}},
                         lines_));
    append(answerFindings_, answerFindings(session, report_, reads_, lidoArguments_));
    if (description_) {
        if (auto finding = descriptionFinding(*description_, report_, folder_)) {
            answerFindings_.push_back(std::move(*finding));
        }
    }
    append(fileFindings_, fileFindings(session, report_, folder_, listing_));
    // Waits for the end because the sources' windows are compared with the times of all the runs.
    if (session.faceCentred() != nullptr) {
        append(coastFindings_, sourceTimeFindings(session.faceCentred()->options(), report_.runs));
    }
    // Each odd-even finding goes back to the place noted when its run finished. Going from last to
    // first keeps the earlier places valid: with places 2 and 5, inserting at 2 first would shift
    // the second to 6. Two findings with the same place also keep their order.
    for (auto seen = oddEven_.rbegin(); seen != oddEven_.rend(); ++seen) {
        runFindings_.insert(runFindings_.begin() + static_cast<std::ptrdiff_t>(seen->first),
                            oddEvenFinding(seen->second, drifts_[seen->second.activeFirst],
                                           fileDrifts_[seen->second.waveFile]));
    }
    // This order puts what precedes the first run ahead of the runs' findings, as Report promises.
    for (auto* list : {&answerFindings_, &fileFindings_, &coastFindings_, &runFindings_}) {
        append(report_.findings, std::move(*list));
    }
}

// Stands in for conclude() when the options do not fit the coast, and writes straight into the
// report. The caller must have set lidoErr already, as the finding quotes it.
void Inspector::refused(const driver::Session& session, const model::OptionError& error) {
    append(report_.findings,
           valueFindings({reads_.seen("CON"), "CON", report_.answersSource, answerReads(), {}},
                         lines_));
    append(report_.findings, answerFindings(session, report_, reads_, lidoArguments_));
    report_.findings.push_back(schemeOptionsFinding(error, report_.lidoErr));
}

Report check(CheckedFolder& folder, std::string_view answers,
             const std::vector<std::string>& lidoArguments, std::string folderName,
             std::string answersSource, SchemeChoice scheme) {
    Report report;
    report.folder = std::move(folderName);
    report.answersSource = std::move(answersSource);
    report.scheme = std::move(scheme);
    GuardedFolder guard(folder);
    io::MemoryStreams streams{std::string(answers)};
    driver::Session session(guard, streams, lidoArguments);
    // Outside the try block, so an OptionError for values wrong in themselves reaches the caller;
    // the one caught below comes from running the session and becomes a finding.
    session.setScheme(report.scheme.options);
    // The session is built on the guard, and the guard needs the session's stage to tell scripts
    // from inputs, so the two are joined here, before anything is opened by run().
    guard.watch(session);
    Inspector inspector(folder, guard, report, answers, lidoArguments);
    session.setObserver(&inspector);
    session.setReadObserver(&inspector.readObserver());
    int status = 0;
    try {
        status = session.run();
    } catch (const model::OptionError& error) {
        // Options that do not fit the coast: lido-run says so in one line, holds back the
        // dialogue, and writes nothing.
        report.lidoStatus = kExitUsage;
        report.lidoErr = "lido-run: --" + error.option() + ": " + error.what() +
                         " (lido-run --help tells more)\n";
        report.stage = driver::stageName(session.stage());
        inspector.refused(session, error);
        return report;
    }
    report.lidoOut = streams.out;
    if (guard.stop()) {
        // The session ended on the check's own refusal: what lido does from there on cannot be
        // foreseen, and the report the session wrote for the refusal is not lido's.
        report.foreseen = false;
    } else {
        report.lidoStatus = status;
        report.lidoErr = streams.err;
    }
    report.stage = driver::stageName(session.stage());
    report.runsDone = session.runsDone();
    // Comes after the status, error text, stage and foreseen flag are set, because the inspector
    // works on this same report and its findings draw on them.
    inspector.conclude(session);
    return report;
}

}  // namespace lido::check
