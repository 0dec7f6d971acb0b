// A study: a site's data in (transects, dated offshore waves, observed shorelines), the model
// run over a calendar on one of the schemes, and dated results, skill and calibration out. Its
// study file is YAML; every relative path in it is relative to the file.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "study/dates.h"
#include "study/engine.h"
#include "study/metrics.h"
#include "study/series.h"
#include "study/site.h"

namespace lido::study {

struct Range {
    double min = 0, max = 0;
    int steps = 1;
};

struct Period {
    enum class Kind { Record, Month, Year, Whole } kind = Kind::Year;
};

struct StudyConfig {
    std::string file;    // the study file, as given
    std::string folder;  // the folder relative paths are taken from
    std::string name;
    // The line of every key the file gives ("site", "calendar.start", ...), for errors found
    // after reading; lineOf gives the nearest given key's (0 when none is).
    std::map<std::string, std::size_t> lines;
    std::size_t lineOf(const std::string& key) const;

    // The site.
    std::vector<Transect> transects;
    std::string transectsFile;
    GridRequest grid;
    double activeDepth = 8;                  // D, m
    std::optional<double> limitValue;        // a shore position from the baseline, m
    std::vector<double> limitDistances;      // or distances along the transects
    std::vector<MapXY> limitLine;            // or a line in map coordinates
    std::optional<Time> initialObservation;  // the observation the model starts from
    std::vector<double> initialDistances;    // or distances along the transects
    std::vector<MapXY> initialLine;          // or a line in map coordinates

    // The waves.
    WaveSeries waves;
    std::string wavesFile;
    double waveDepth = 10;  // the depth the series is given at, m
    double gamma = 0.78;    // breaker index: breaking at H = γ·h

    // The calendar: the records whose time lies in [start, end].
    std::optional<Time> start, end;

    // The scheme.
    std::string scheme = "classic";
    double coefficient = 1;
    double angleOffset = 0;  // degrees, added to every point's angle
    int substeps = 0;
    double stability = 0.9;
    std::size_t filesPerSession = 999;

    // Observations.
    std::optional<Observations> observations;

    // Calibration.
    bool calibrate = false;
    std::optional<Time> calibrationStart, calibrationEnd;
    std::optional<Range> coefficientRange, offsetRange;
    bool equilibrium = false;                    // per-point offsets for no net drift
    std::optional<Time> equilibriumObservation;  // its planform; the initial one when empty
    std::string search = "grid+nelder-mead";     // grid | nelder-mead | grid+nelder-mead
    std::size_t threads = 0;                     // 0: one per core
    std::string executor = "threads";            // threads | dask (the Python face)
    int maxEvaluations = 60;                     // of the Nelder–Mead search

    // Outputs.
    std::string outputFolder = "results";
    bool shorelineCsv = true, shorelineNetcdf = true;
    bool transectsCsv = true, transectsNetcdf = true;
    bool gis = false;
    std::size_t gisEvery = 0;  // a layer per this many records; 0: at the observations' dates
    std::vector<std::size_t> driftFaces;  // face j lies between points j and j + 1
    std::vector<std::pair<std::size_t, std::size_t>> volumeReaches;
    Period period;
    bool figures = true;
};

// Reads the study file and everything it names. Throws StudyError (file, line, key).
StudyConfig loadStudyFile(const std::string& path);
// The same from text, with `folder` for the relative paths.
StudyConfig parseStudy(const std::string& text, const std::string& file, const std::string& folder);

// The parameters a scenario changes.
struct Parameters {
    double coefficient = 1;
    double angleOffset = 0;  // degrees
};

// A run's dated results.
struct RunResult {
    Parameters parameters;
    std::vector<Time> times;  // the start and the end of every record: records + 1
    Trajectory trajectory;
    std::vector<double> transects;  // [row * transects + k], distances along each transect
    std::size_t transectCount = 0;
    double seconds = 0;  // wall time of the run

    double transect(std::size_t row, std::size_t k) const {
        return transects[row * transectCount + k];
    }
};

// The model at the observations' dates and the skill there.
struct Score {
    std::vector<std::string> transects;
    std::vector<Time> times;       // the observations' dates within the window and the run
    std::vector<double> modelled;  // [time * transects + k]: the model interpolated in time
    std::vector<double> observed;
    std::vector<Skill> perTransect;
    Skill mean;
};

struct CalibrationPoint {
    Parameters parameters;
    double loss = 0;
    bool fromGrid = true;
};

struct Calibration {
    Parameters best;
    double bestLoss = 0;
    std::vector<CalibrationPoint> evaluated;  // the grid first, then the search's points
    std::size_t gridCoefficients = 0, gridOffsets = 0;
    double seconds = 0;
    std::size_t threads = 0;
};

// Runs scenarios: given the scenarios' parameters, returns their losses in order. The default
// runs them on a pool of threads in process; the Python face can give a Dask cluster.
using ScenarioMap = std::function<std::vector<double>(const std::vector<Parameters>&)>;

class Study {
  public:
    explicit Study(StudyConfig config);

    const StudyConfig& config() const { return config_; }
    const Site& site() const { return site_; }
    // The records of the calendar: the time each starts at.
    const std::vector<Time>& recordTimes() const { return recordTimes_; }
    // The forcing of every record at every point before the scenario's offsets: the breaking
    // height (m) and the model's angle (radians), [record * points + point].
    const std::vector<double>& breakingHeight() const { return height_; }
    const std::vector<double>& modelAngle() const { return angle_; }
    const std::vector<double>& initialShore() const { return initial_; }
    const std::vector<double>& limit() const { return limit_; }
    // The per-point angle offsets (radians) that hold the reference planform without net drift
    // under the calibration window's waves; zero unless the study asks for them.
    const std::vector<double>& equilibriumOffsets() const { return offsets_; }

    // Runs the whole calendar (or up to `until`) with these parameters.
    RunResult run(const Parameters& parameters, std::optional<Time> until = std::nullopt) const;
    RunResult run() const { return run(defaults()); }
    Parameters defaults() const { return {config_.coefficient, config_.angleOffset}; }

    // The skill against the observations whose dates lie in [from, to] (the whole run by
    // default). Throws StudyError when the study has no observations.
    Score score(const RunResult& result, std::optional<Time> from = std::nullopt,
                std::optional<Time> to = std::nullopt) const;

    // The loss of one scenario on the calibration window.
    double calibrationLoss(const Parameters& parameters) const;
    // The grid, then the Nelder–Mead search, as the study names them.
    Calibration calibrate(const ScenarioMap& map = {}) const;
    // The default scenario map: a pool of `threads` threads (0: one per core).
    std::vector<double> mapOnThreads(const std::vector<Parameters>& scenarios,
                                     std::size_t threads) const;

    const Engine& engine() const { return *engine_; }

  private:
    void computeEquilibrium();
    EngineInput engineInput(const Parameters& parameters, std::size_t records) const;

    StudyConfig config_;
    Site site_;
    std::unique_ptr<Engine> engine_;
    std::size_t firstRecord_ = 0;
    std::vector<Time> recordTimes_;
    std::vector<double> height_, angle_, initial_, limit_, offsets_;
};

// The cores this process may run on (its CPU affinity), at least 1.
std::size_t availableCores();

// The offshore waves interpolated to every point and transformed to breaking, for the records
// [first, first + count) of the series: heights and model angles, [record * points + point].
void transformSeries(const WaveSeries& waves, const Site& site, double depth, double gamma,
                     std::size_t first, std::size_t count, std::vector<double>& height,
                     std::vector<double>& angle);

}  // namespace lido::study
