// The schemes a study runs on, behind one interface: the whole calendar's forcing in, the
// shoreline after every record out. The classic engine runs lido's own sessions in process,
// chained; other schemes implement the same interface.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lido::study {

// The model's unit of time is the hour: the rate 4.2667·h^3.5·sin 2α is in m³/h, multiplied by
// the study's transport coefficient.
inline constexpr double kSecondsPerModelUnit = 3600;

struct EngineInput {
    std::size_t points = 0;
    std::size_t first = 4, last = 48;  // the moving stretch, points from 1
    float dx = 0;
    std::vector<float> initial, limit, depth;  // per point: shore, limit, active depth D (m)
    std::size_t records = 0;
    // Per record and point, [record * points + point]: the breaking height (m) and the model's
    // angle (radians), single precision as the model takes them.
    std::vector<float> height, angle;
    double recordHours = 24;  // the length of one record in model units
    double coefficient = 1;   // multiplies every transport rate
    int substeps = 0;         // time steps per record; 0 chooses them from the stability limit
    double stability = 0.9;   // the fraction of the stability limit a chosen step may reach
};

// The shoreline at the start and after each record, [row * points + point], row 0 the start.
struct Trajectory {
    std::size_t points = 0;
    std::size_t records = 0;
    std::vector<float> shore;
    std::vector<int> substeps;  // the steps each record took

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
    // Throws std::invalid_argument for a grid the scheme cannot run, EngineError for a failure.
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
// precision, the stretch's ends closed, each record one interval of dt = recordHours cut into as
// many sub-steps as stability needs; the coefficient is the lido law's factor. The trajectory
// holds its state rounded to single precision.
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
