/*
 * Runs a series of wave records over a shoreline with one of two numerical schemes and collects
 * the shoreline after each record in a Trajectory. The classic engine drives a file-based session
 * entirely in memory: it writes the coast and wave files as text, and an observer supplies the
 * next file and stores the result as each run ends. The face-centred engine calls its model
 * directly, record by record, and also gathers budgets, drift and exchange. In both, row 0 is the
 * initial shoreline and row r + 1 the state after record r, and a failure inside a record becomes
 * an EngineError carrying its zero-based index.
 */
#include "study/engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "driver/session.h"
#include "model/diagnostics.h"
#include "model/face_centred.h"
#include "model/model.h"
#include "model/scheme.h"
#include "runtime/io.h"

namespace lido::study {

void appendExact(std::string& out, float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value)).ptr;
    out.append(text, end);
}

namespace {

void appendInteger(std::string& out, std::size_t value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// lido's file names for the base name "s".
std::string waveName(std::size_t file) {
    // Numbers are padded to three digits, so file 7 is s_007_lido.out. The session size is capped
    // at 999 to stay within that width.
    char name[32];
    std::snprintf(name, sizeof name, "s_%03zu_lido.out", file);
    return name;
}

// The point count comes first, then one line per point with shore and limit; limit must be at
// least as long as shore.
std::string coastText(const std::vector<float>& shore, const std::vector<float>& limit) {
    std::string text;
    appendInteger(text, shore.size());
    text += '\n';
    for (std::size_t j = 0; j < shore.size(); ++j) {
        appendExact(text, shore[j]);
        text += ' ';
        appendExact(text, limit[j]);
        text += '\n';
    }
    return text;
}

}  // namespace

// Heights and angles are stored record after record, so a record's row starts at record * points,
// while one depth row serves all records. Points are numbered from 1 in the text. The time step
// and end time must come from recordSteps for the same record, since together they fix how many
// steps are run.
std::string waveFileText(const EngineInput& input, std::size_t record, const RecordSteps& steps) {
    std::string text;
    text.reserve(64 + input.points * 48);
    text += "1\n";
    appendInteger(text, input.points);
    text += '\n';
    appendExact(text, input.dx);
    text += "\n0\n0\n0\n";
    appendExact(text, steps.dt);
    text += '\n';
    appendExact(text, steps.endTime);
    text += '\n';
    const float* h = input.height.data() + record * input.points;
    const float* a = input.angle.data() + record * input.points;
    for (std::size_t j = 0; j < input.points; ++j) {
        appendInteger(text, j + 1);
        text += ' ';
        appendExact(text, h[j]);
        text += " 0 ";
        appendExact(text, input.depth[j]);
        text += ' ';
        appendExact(text, a[j]);
        text += '\n';
    }
    return text;
}

namespace {

// Feeds the session one wave-climate file ahead and keeps the shoreline after every run; the
// files a run has finished with are dropped, so the folder stays small however long the chain.
// The session only calls it; it lives on the stack of the engine's run, so no one destroys it
// through the base.
class ChainObserver final  // NOLINT(cppcoreguidelines-virtual-class-destructor)
    : public driver::SessionObserver {
  public:
    ChainObserver(io::MemoryFolder& folder, const EngineInput& input, std::size_t firstRecord,
                  std::size_t files, Trajectory& trajectory)
        : folder_(folder),
          input_(input),
          first_(firstRecord),
          files_(files),
          trajectory_(trajectory) {}

    // Files count from 1 within a session, so file f holds record first_ + f - 1: with first_ =
    // 999, file 1 is record index 999. A number past the last file is ignored, which lets
    // runFinished ask for the next one unconditionally. The sub-step count is stored here, before
    // that record has run.
    void addFile(std::size_t file) {
        if (file > files_) {
            return;
        }
        const RecordSteps steps = recordSteps(input_, first_ + file - 1);
        trajectory_.substeps.push_back(steps.steps);
        folder_.entries[waveName(file)].bytes = waveFileText(input_, first_ + file - 1, steps);
    }

    // The wave file is dropped as its run starts, which relies on the session having read it by
    // then.
    void runStarting(const driver::Session& session) override {
        folder_.entries.erase(waveName(static_cast<std::size_t>(session.file())));
    }

    void runFinished(const driver::Session& session) override {
        const auto& shore = session.model().coastline.shore;
        // The model's shore array starts its points at element 1, so element 0 is skipped and
        // exactly one row of input_.points values is appended.
        trajectory_.shore.insert(trajectory_.shore.end(), shore.begin() + 1,
                                 shore.begin() + 1 + static_cast<std::ptrdiff_t>(input_.points));
        // Erasing returns the following iterator, so the loop advances by either branch and never
        // steps from an erased entry.
        for (auto it = folder_.entries.begin(); it != folder_.entries.end();) {
            const std::string& name = it->first;
            it = name.size() > 4 && name.compare(name.size() - 4, 4, ".scr") == 0
                     ? folder_.entries.erase(it)
                     : std::next(it);
        }
        // The next file has to be in the folder before the session goes on to look for it.
        addFile(static_cast<std::size_t>(session.file()) + 1);
    }

  private:
    io::MemoryFolder& folder_;
    const EngineInput& input_;
    std::size_t first_, files_;
    Trajectory& trajectory_;
};

}  // namespace

// Splits one record into equal steps that the single-precision clock can count. For example, with
// no fixed count, dx = 10 and a worst 4·K/D of 5, the limit is 20; a stability of 0.5 and a total
// of 95 need 9.5, rounded up to 10 steps. Then dt is 9.5 and endTime 90.25, which lies between the
// last clock value, 85.5, and the next, 95.
RecordSteps recordSteps(const EngineInput& input, std::size_t record) {
    RecordSteps steps;
    // The transport coefficient scales the time instead of the wave forcing, so the model's hours
    // are the record's duration times the coefficient.
    const double total = input.coefficient * input.recordDuration;
    if (input.substeps > 0) {
        steps.steps = input.substeps;
    } else {
        // Stable while dt ≤ D·dx² / (4·K) with K = 4.2667·h^3.5 at the largest face height
        // over the smallest depth of the stretch.
        double worst = 0;
        const float* h = input.height.data() + record * input.points;
        // Here j is a point number: h[j - 1] belongs to point j and h[j] to point j + 1. The loop
        // therefore visits the faces between points of the stretch, and first must be at least 1.
        for (std::size_t j = input.first; j < input.last; ++j) {
            const double mean = (static_cast<double>(h[j - 1]) + static_cast<double>(h[j])) / 2;
            const double k = model::transportFactor(mean);
            const double depth = static_cast<double>(std::min(input.depth[j - 1], input.depth[j]));
            worst = std::max(worst, 4 * k / depth);
        }
        const double dx2 = static_cast<double>(input.dx) * static_cast<double>(input.dx);
        // Without waves worst stays 0 and the limit is infinite; needed is then 0 and the clamp
        // raises it to one step.
        const double limit = worst > 0 ? dx2 / worst : std::numeric_limits<double>::infinity();
        const double needed = std::ceil(total / (input.stability * limit));
        steps.steps = static_cast<int>(std::clamp(needed, 1.0, 1e6));
    }
    steps.dt = static_cast<float>(total / steps.steps);
    // The clock takes the values 0, dt, ..., (n − 1)·dt and stops above endTime.
    steps.endTime = static_cast<float>((steps.steps - 0.5) * static_cast<double>(steps.dt));
    const auto counted = model::stepCount(steps.dt, steps.endTime);
    // The negated comparison also rejects a NaN dt, which a plain dt <= 0 would let through.
    if (!(steps.dt > 0) || !counted || *counted != steps.steps) {
        // A record too long for the single-precision clock (waves years apart): the model
        // cannot run it, whatever the grid.
        char hours[32];
        const auto written = std::to_chars(hours, hours + sizeof hours, total);
        throw EngineError(record, "the classic scheme cannot step record " +
                                      std::to_string(record + 1) +
                                      ": no single-precision time "
                                      "step gives its " +
                                      std::to_string(steps.steps) + " steps of " +
                                      std::string(hours, written.ptr) + " model hours");
    }
    return steps;
}

// A size of 0 would keep the loop in run from advancing, and more than 999 would outgrow the
// three-digit file names.
ClassicEngine::ClassicEngine(std::size_t filesPerSession)
    : filesPerSession_(std::clamp<std::size_t>(filesPerSession, 1, 999)) {}

// Cuts the records into sessions of at most filesPerSession_ files, each starting from the
// shoreline the previous one ended with. With 2500 records and 999 files per session, the sessions
// take 999, 999 and 502.
Trajectory ClassicEngine::run(const EngineInput& input) const {
    if (input.first < static_cast<std::size_t>(model::kFirstActivePoint) ||
        input.last > static_cast<std::size_t>(model::kLastActivePoint) ||
        input.points <= input.last || input.points > static_cast<std::size_t>(model::kMaxPoints)) {
        throw std::invalid_argument(
            "the classic scheme moves only points 4 to 48: the grid's moving stretch (points " +
            std::to_string(input.first) + " to " + std::to_string(input.last) + " of " +
            std::to_string(input.points) +
            ") must lie within them, with a fixed point after it; choose site.stretch and "
            "site.points to fit, or another scheme");
    }
    Trajectory trajectory;
    trajectory.points = input.points;
    trajectory.records = input.records;
    trajectory.shore.reserve((input.records + 1) * input.points);
    trajectory.shore.insert(trajectory.shore.end(), input.initial.begin(), input.initial.end());
    std::vector<float> shore = input.initial;
    for (std::size_t first = 0; first < input.records; first += filesPerSession_) {
        const std::size_t files = std::min(filesPerSession_, input.records - first);
        io::MemoryFolder folder;
        folder.addFile("costa.inp", coastText(shore, input.limit));
        ChainObserver observer(folder, input, first, files, trajectory);
        // The first wave file must exist before the session runs; the observer adds the others,
        // one after each finished run.
        observer.addFile(1);
        io::MemoryStreams streams("s\n1\n" + std::to_string(files) + "\n");
        driver::Session session(folder, streams);
        session.setObserver(&observer);
        if (session.run() != 0) {
            // The number of completed runs is also the offset of the one that failed: first = 999
            // with 3 runs done gives index 1002, reported as record 1003.
            const std::size_t failed = first + static_cast<std::size_t>(session.runsDone());
            std::string report = streams.err;
            // Leading line breaks are removed and the others become spaces, so the report fits on
            // one line of the message.
            while (!report.empty() && (report.front() == '\r' || report.front() == '\n')) {
                report.erase(0, 1);
            }
            for (char& c : report) {
                c = c == '\r' || c == '\n' ? ' ' : c;
            }
            throw EngineError(failed, "the classic scheme failed at record " +
                                          std::to_string(failed + 1) + ": " + report);
        }
        // Row first + files is the last one this session appended; coastText writes it out exactly
        // for the next session.
        shore.assign(trajectory.row(first + files), trajectory.row(first + files) + input.points);
    }
    return trajectory;
}

// Steps one model through the records, keeping its state in double precision throughout. Unlike
// the classic engine, it passes the coefficient to the transport law and leaves the time unscaled.
Trajectory FaceCentredEngine::run(const EngineInput& input) const {
    model::FaceCentredOptions options = input.faceCentred;
    options.first = static_cast<std::int32_t>(input.first);
    options.last = static_cast<std::int32_t>(input.last);
    options.law.coefficient = input.coefficient;
    const std::size_t n = input.points;
    const bool energy = options.terms.crossShore.on;
    const bool seaLevel = options.terms.seaLevel.on;
    // Energy needs one value per point and record, the sea-level rate one per record. A forcing is
    // checked just when its term is on, as it is not read otherwise.
    if ((energy && input.energy.size() != input.records * n) ||
        (seaLevel && input.seaLevelRate.size() != input.records)) {
        throw std::invalid_argument(
            "the face-centred scheme: the shore terms' forcing does not "
            "cover every record");
    }
    // Spans by point number, element 0 unused.
    std::vector<double> shore(n + 1, 0), limit(n + 1, 0), height(n + 1, 0), angle(n + 1, 0),
        depth(n + 1, 0), energyRow(energy ? n + 1 : 0, 0);
    for (std::size_t j = 0; j < n; ++j) {
        shore[j + 1] = static_cast<double>(input.initial[j]);
        limit[j + 1] = static_cast<double>(input.limit[j]);
        depth[j + 1] = static_cast<double>(input.depth[j]);
    }
    // Options that do not fit the grid throw model::OptionError, naming the option.
    std::optional<model::FaceCentredModel> core;
    core.emplace(options, shore, limit);
    for (const std::size_t face : input.driftFaces) {
        // Face j lies between points j and j + 1, so the last valid one is n - 1.
        if (face < 1 || face >= n) {
            throw std::invalid_argument("the face-centred scheme: no face " + std::to_string(face) +
                                        " between points of the grid");
        }
    }
    for (const auto& [first, last] : input.reaches) {
        if (first < 1 || last > n || first > last) {
            throw std::invalid_argument("the face-centred scheme: the reach " +
                                        std::to_string(first) + " to " + std::to_string(last) +
                                        " lies outside the grid");
        }
    }
    Trajectory trajectory;
    trajectory.points = n;
    trajectory.records = input.records;
    trajectory.shore.reserve((input.records + 1) * n);
    trajectory.shore.insert(trajectory.shore.end(), input.initial.begin(), input.initial.end());
    trajectory.budgets.reserve(input.records);
    trajectory.drift.reserve(input.records * input.driftFaces.size());
    trajectory.exchange.reserve(input.records * input.reaches.size());
    for (std::size_t r = 0; r < input.records; ++r) {
        for (std::size_t j = 0; j < n; ++j) {
            height[j + 1] = static_cast<double>(input.height[r * n + j]);
            angle[j + 1] = static_cast<double>(input.angle[r * n + j]);
            if (energy) {
                energyRow[j + 1] = input.energy[r * n + j];
            }
        }
        try {
            // The order matters: the waves are set for this record, the drift is reset so that it
            // covers this record alone, and then the model advances. The start time is a product,
            // not a running sum, so rounding does not build up over records.
            core->setWaves({static_cast<double>(input.dx), height, angle, depth},
                           {energyRow, seaLevel ? input.seaLevelRate[r] : 0.0});
            core->resetDrift();
            const model::StepReport report =
                core->advance(static_cast<double>(r) * input.recordDuration, input.recordDuration);
            trajectory.substeps.push_back(static_cast<int>(report.subSteps));
            trajectory.budgets.push_back(report.budget);
        } catch (const RunTimeError& e) {
            throw EngineError(
                r, "the face-centred scheme failed at record " + std::to_string(r + 1) +
                       ": run-time error " + e.letter() + std::to_string(e.number()) + ": " +
                       std::string(e.message()) +
                       (e.place().point > 0 ? " at point " + std::to_string(e.place().point)
                                            : std::string()));
        }
        const auto state = core->shore();
        for (std::size_t j = 0; j < n; ++j) {
            // Narrowing to float affects the stored row, not the state the core carries into the
            // next record.
            trajectory.shore.push_back(static_cast<float>(state[j + 1]));
        }
        // The core numbers face j between points j - 1 and j.
        for (const std::size_t face : input.driftFaces) {
            // Input face 3, between points 3 and 4, is therefore the core's face 4.
            trajectory.drift.push_back(core->drift()[face + 1].net);
        }
        for (const auto& [first, last] : input.reaches) {
            double volume = 0;
            // Both ends count, so a reach from 3 to 5 sums three points. An empty exchange adds 0,
            // which keeps one value per reach and record.
            for (std::size_t j = first; j <= last; ++j) {
                volume += core->exchange().empty() ? 0.0 : core->exchange()[j];
            }
            trajectory.exchange.push_back(volume);
        }
    }
    return trajectory;
}

// These names must match the comparisons in makeEngine, whose error message lists them.
std::vector<std::string> schemeNames() {
    return {"classic", "face-centred"};
}

// The comparison is exact, including case. The session size matters to the classic scheme alone;
// an unknown name throws instead of falling back to a default.
std::unique_ptr<Engine> makeEngine(const std::string& scheme, std::size_t filesPerSession) {
    if (scheme == "classic") {
        return std::make_unique<ClassicEngine>(filesPerSession);
    }
    if (scheme == "face-centred") {
        return std::make_unique<FaceCentredEngine>();
    }
    std::string names;
    for (const std::string& name : schemeNames()) {
        names += (names.empty() ? "" : ", ") + name;
    }
    throw std::invalid_argument("unknown scheme \"" + scheme + "\" (this build has: " + names +
                                ")");
}

}  // namespace lido::study
