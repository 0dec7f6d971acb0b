// The schemes a study runs on, behind one interface: the whole calendar's forcing in, the
// shoreline after every record out. The classic engine runs lido's own sessions in process,
// chained; other schemes implement the same interface.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/face_centred.h"
#include "model/scheme.h"

namespace lido::study {

// The model's unit of time: the hour with lido's law (the classic scheme, and the face-centred
// scheme's `lido` law: the rate coefficient × 4.2667·h^3.5·sin 2α is in m³/h), the second with
// the CERC law (m³/s).
inline constexpr double kSecondsPerModelUnit = 3600;  // lido's law
inline constexpr double kSecondsPerCercUnit = 1;

struct EngineInput {
    std::size_t points = 0;
    std::size_t first = 4, last = 48;  // the moving stretch, points from 1
    float dx = 0;
    std::vector<float> initial, limit, depth;  // per point: shore, limit, active depth D (m)
    std::size_t records = 0;
    // Per record and point, [record * points + point]: the breaking height (m) and the model's
    // angle (radians), single precision as the model takes them.
    std::vector<float> height, angle;
    double recordDuration = 24;  // the length of one record in model units
    // The classic scheme: multiplies every transport rate. The face-centred scheme: its law's
    // coefficient (the lido law's factor, or K of the CERC law).
    double coefficient = 1;
    int substeps = 0;        // classic: steps per record; 0 chooses them from the stability limit
    double stability = 0.9;  // classic: the fraction of the stability limit a chosen step reaches

    // The face-centred scheme's options: its law (whose coefficient is `coefficient`), ends,
    // structures, sources and shore terms; the stretch is first..last.
    model::FaceCentredOptions faceCentred;
    // The shore terms' forcing: the wave energy E = Hs² at the series' depth per record and
    // point (m², [record * points + point]; for the cross-shore term) and the sea level's rate
    // of rise over each record (m per model unit; for the sea-level term).
    std::span<const double> energy;
    std::vector<double> seaLevelRate;
    // What the face-centred trajectory keeps of each record besides the shoreline: the net drift
    // across these faces (face f between points f and f + 1) and the shore terms' exchange over
    // these reaches of points.
    std::vector<std::size_t> driftFaces;
    std::vector<std::pair<std::size_t, std::size_t>> reaches;
};

// The shoreline at the start and after each record, [row * points + point], row 0 the start.
struct Trajectory {
    std::size_t points = 0;
    std::size_t records = 0;
    std::vector<float> shore;
    std::vector<int> substeps;  // the steps each record took

    // The face-centred scheme's own accounts, per record (empty for the classic scheme): the
    // stretch's volume budget (m³), the net drift across the input's driftFaces ([record *
    // faces + k], m³, positive towards higher points) and the volume the shore terms brought to
    // each of its reaches ([record * reaches + k], m³).
    std::vector<model::Budget> budgets;
    std::vector<double> drift;
    std::vector<double> exchange;

    const float* row(std::size_t k) const { return shore.data() + k * points; }
};

// A failure of the model itself (an overflow, a step that blew up) at one record.
class EngineError : public std::runtime_error {
  public:
    EngineError(std::size_t record, const std::string& message)
        : std::runtime_error(message), record_(record) {}
    std::size_t record() const { return record_; }

  private:
    std::size_t record_;
};

class Engine {
  public:
    virtual ~Engine() = default;
    virtual std::string name() const = 0;
    // Throws std::invalid_argument for a grid the scheme cannot run (model::OptionError, naming the
    // option, for the face-centred scheme's options), EngineError for a failure.
    virtual Trajectory run(const EngineInput& input) const = 0;
};

// lido's classic scheme: chained sessions of one year of at most `filesPerSession` wave-climate
// files each (one file per record), on folders in memory. Each session's costa.inp carries the
// previous session's single-precision shoreline written as the float's exact value, so a chain
// gives the same bits as one long session.
class ClassicEngine : public Engine {
  public:
    explicit ClassicEngine(std::size_t filesPerSession = 999);
    std::string name() const override { return "classic"; }
    Trajectory run(const EngineInput& input) const override;

  private:
    std::size_t filesPerSession_;
};

// The face-centred scheme: the whole calendar as one run of its forcing-driven core, in double
// precision, with the input's options (law, ends, structures, sources, shore terms), each record
// one interval of dt = recordDuration cut into as many sub-steps as stability needs. The
// trajectory holds its state rounded to single precision, and the core's budget and drift.
class FaceCentredEngine : public Engine {
  public:
    std::string name() const override { return "face-centred"; }
    Trajectory run(const EngineInput& input) const override;
};

// The time steps of one record: the number, dt and endTime in model units, checked against the
// model's own clock.
struct RecordSteps {
    int steps = 1;
    float dt = 0;
    float endTime = 0;
};
RecordSteps recordSteps(const EngineInput& input, std::size_t record);

// The wave-climate file of one record for lido's reader: header, then one row per point.
std::string waveFileText(const EngineInput& input, std::size_t record, const RecordSteps& steps);

// "classic" or "face-centred"; any other name is std::invalid_argument naming the schemes.
std::unique_ptr<Engine> makeEngine(const std::string& scheme, std::size_t filesPerSession = 999);
std::vector<std::string> schemeNames();

// A float as the shortest decimal text that reads back as its exact value in double precision,
// hence as the same float: what lido's reader takes bit for bit.
void appendExact(std::string& out, float value);

}  // namespace lido::study
