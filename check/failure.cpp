// The failure lido ends with, told with its report, its place and its remedy from the error
// table; and the dry run's own stop where lido would read or write what another program does.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "findings.h"
#include "runtime/errors.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;

// Turns the error that ended a session into one Finding. failureFinding takes the error and the
// stage from the session, then lets mathWhere or ioWhere fill in source, line, column, step and
// point and return the clause the message appends. These helpers write into the finding, so they
// have to run before the step and point are read back for the place text. stoppedFinding stands
// apart: it describes the entry at which the dry run halted and does not look at the session's
// failure.
const char* actionName(IoAction action) {
    switch (action) {
        case IoAction::Open:
            return "OPEN";
        case IoAction::Read:
            return "READ";
        case IoAction::Write:
            return "WRITE";
        case IoAction::Close:
            // Close leaves the switch for the return after it, so a value outside the enumeration
            // is also told as CLOSE.
            break;
    }
    return "CLOSE";
}

// Where an input or output error happened: the file, its line and column; the answers read in a
// run are a name lido asks for. Returns what the message adds.
std::string ioWhere(const RunTimeError& error, driver::Stage stage, const FailureSeen& seen,
                    Finding& finding) {
    // "CON" is no file to open, so the finding names the source of the answers instead; line and
    // column then refer to that.
    finding.source = error.name() == "CON" ? seen.answersSource : error.name();
    finding.line = error.place().line;
    finding.column = error.place().column;
    if (error.name() == "CON" && stage == driver::Stage::WaveClimate) {
        return ", while lido asks for the name of the run's wave-climate file (\"UNIT 20? \")";
    }
    if (error.name() == "CON" && stage == driver::Stage::Script) {
        return ", while lido asks for the name of the run's script (\"UNIT 50? \")";
    }
    return {};
}

// Where an arithmetic error happened: the run, the step and the point, and the row of the wave
// file whose value it met when that can be told. Returns what the message adds.
std::string mathWhere(const driver::Session& session, const FailureSeen& seen, Finding& finding) {
    const RunTimeError& error = *session.failure();
    const ErrorPlace& place = error.place();
    const driver::Stage stage = session.stage();
    // 0 stands for "no step": failureFinding leaves the step out of the text unless it is above 0.
    finding.step = place.step > 0 ? place.step : 0;
    finding.point = place.point;
    const model::SessionRecords& model = session.model();
    const model::WaveClimate& climate = model.climate;
    const double dx = static_cast<double>(climate.dx);
    // An infinite or NaN dx would give a meaningless distance, so the field keeps its default
    // then, as it does without a point.
    if (place.point > 0 && std::isfinite(dx)) {
        finding.distance = distanceOf(place.point, dx);
    }
    const FileSeen* reads = seen.reads.seen(seen.inputName);
    const std::int64_t row = place.point;
    // The record that holds the row: with firstRow 5, point 5 is record 8 and point 7 is record
    // 10. The maximum with 0 comes before the cast, since a negative result would turn into a huge
    // unsigned index.
    const auto rowRead =
        static_cast<std::size_t>(std::max<std::int64_t>(0, 8 + row - climate.firstRow));
    if (stage == driver::Stage::WaveClimate) {
        finding.source = seen.inputName;
        std::tie(finding.line, finding.column) = placeOf(reads, 2);
        return std::string(", while ") + (session.faceCentred() != nullptr ? "lido-run" : "lido") +
               " derives the run window from dx = " + number(static_cast<double>(climate.dx));
    }
    if (stage == driver::Stage::Vertices) {
        finding.source = seen.scriptName;
        return ", while lido writes the vertex of point " + std::to_string(place.point) +
               " into the script";
    }
    // The wave table is indexed by point below, so nothing may pass here without a positive one.
    // The step and point already set stay in the finding.
    if (stage != driver::Stage::TimeLoop || row <= 0) {
        return {};
    }
    const auto k = static_cast<std::size_t>(row);
    finding.source = seen.inputName;
    // A division by zero whose active depth is not 0 has another cause; it falls through to the
    // plain row place at the end.
    if (error.error() == Error::DivideByZero && climate.activeDepth[k] == 0.0F) {
        // With firstRow 3 and rowCount 10 the file covers points 3 to 12, so 13 has no row and the
        // finding gets no line or column. The sum is widened to 64 bits so that it cannot
        // overflow.
        if (row < climate.firstRow || row >= std::int64_t{climate.firstRow} + climate.rowCount) {
            // A point of the face-centred stretch that the file gives no row for.
            return ", where the file gives point " + std::to_string(row) +
                   " no row and the wave table holds an active depth of 0 for it";
        }
        std::tie(finding.line, finding.column) = placeOf(reads, rowRead, 3, 5);
        return ", where row " + std::to_string(row) + " gives an active depth of 0";
    }
    // The message quotes two neighbouring heights, while the place is that of the first row.
    if (error.error() == Error::PowerDomain) {
        std::tie(finding.line, finding.column) = placeOf(reads, rowRead, 1, 5);
        return ", where rows " + std::to_string(row) + " and " + std::to_string(row + 1) +
               " give the wave heights " + number(static_cast<double>(climate.waveHeight[k])) +
               " and " + number(static_cast<double>(climate.waveHeight[k + 1]));
    }
    if (error.error() == Error::SineTotalLoss) {
        std::tie(finding.line, finding.column) = placeOf(reads, rowRead, 4, 5);
        return ", where row " + std::to_string(row) + " gives the wave angle " +
               number(static_cast<double>(climate.waveAngle[k]));
    }
    // Other arithmetic errors in the time loop get the place of the row but no added words, as no
    // single value can be blamed.
    std::tie(finding.line, finding.column) = placeOf(reads, rowRead);
    return {};
}

// The error's remedy from the table, as a sentence: the names between backquotes as they are.
std::string remedySentence(Error error) {
    std::string remedy;
    for (const char c : errorInfo(error).remedy) {
        if (c != '`') {
            remedy.push_back(c);
        }
    }
    return words::sentence(remedy) + ".";
}

// The dialogue and the coastline belong to no run, so year and file mean nothing there. A stage
// added to the enumeration counts as part of a run unless it is excluded here.
bool inRun(driver::Stage stage) {
    return stage != driver::Stage::Dialogue && stage != driver::Stage::Coastline;
}

}  // namespace

Finding failureFinding(const driver::Session& session, const FailureSeen& seen) {
    // The failure is dereferenced unchecked: call this for a session that has failed.
    const RunTimeError& error = *session.failure();
    const ErrorPlace& place = error.place();
    const driver::Stage stage = session.stage();
    Finding finding{.severity = Severity::Error, .kind = "failure"};
    if (inRun(stage)) {
        finding.year = place.year;
        finding.file = place.file;
    }
    // The head is the code followed by ": MATH", or by the action and the name, as in ":
    // OPEN(costa.inp)".
    const std::string head = errorCode(error.error()) +
                             (error.isMath() ? std::string(": MATH")
                                             : std::string(": ") + actionName(error.action()) +
                                                   "(" + error.name() + ")");
    const std::string where =
        error.isMath() ? mathWhere(session, seen, finding) : ioWhere(error, stage, seen, finding);
    std::string placeText;
    if (inRun(stage)) {
        placeText = " in the run of year " + std::to_string(place.year) + ", file " +
                    std::to_string(place.file);
        // For an input or output error ioWhere sets neither step nor point, so the text ends at
        // the file unless their defaults say otherwise.
        if (finding.step > 0) {
            placeText += ", step " + std::to_string(finding.step);
        }
        if (finding.point > 0) {
            placeText += ", point " + std::to_string(finding.point);
        }
    }
    // Counts the scripts completed before the failure: 0 gives "before it completes any script", 1
    // "after writing 1 script", 3 "after writing 3 scripts". The script being written is told of
    // separately, in the time loop and vertex stages, because it is left cut short.
    const std::int64_t done = session.runsDone();
    finding.message =
        "Run as it is, " + std::string(session.faceCentred() != nullptr ? "lido-run" : "lido") +
        " ends with exit status 1 and the report \"run-time error " + head + " - " +
        std::string(error.message()) + "\"" + placeText + where +
        (done == 0
             ? std::string(", before it completes any script")
             : ", after writing " + std::to_string(done) + (done == 1 ? " script" : " scripts")) +
        (stage == driver::Stage::TimeLoop || stage == driver::Stage::Vertices
             ? "; the script of this run keeps only the lines written before"
             : "") +
        ".";
    finding.remedy = remedySentence(error.error());
    finding.data = {{"code", errorCode(error.error())},
                    {"report", seen.lidoErr},
                    {"stage", std::string(driver::stageName(stage))}};
    return finding;
}

Finding stoppedFinding(const driver::Session& session, const Unforeseeable& stop) {
    // Outside a run the year and file are given as 0. Inside one they come from the session
    // itself, as there is no error place to take them from.
    const bool run = inRun(session.stage());
    return Finding{
        .severity = Severity::Error,
        .kind = "dry-run-stopped",
        .year = run ? session.year() : 0,
        .file = run ? session.file() : 0,
        .source = stop.name,
        .message = "The check stops at " + words::quoted(stop.name) + ", " +
                   entryKindName(stop.kind) + ": lido would " +
                   (stop.input ? "read its input from it" : "write its script into it") +
                   ", waiting for or taking whatever another program does there, so what "
                   "follows cannot be foreseen.",
        .remedy = "Put a regular file there.",
    };
}

}  // namespace lido::check
