// A study: a site's data in (transects, dated offshore waves, observed shorelines), the model
// run over a calendar on one of the schemes, and dated results, skill and calibration out. Its
// study file is YAML; every relative path in it is relative to the file.
#pragma once

#include <array>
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

// The parameters a scenario can change, by number: the transport coefficient, the global angle
// offset (degrees) and the shore terms' global values in the study file's units.
enum ParameterId : std::size_t {
    kCoefficient,
    kAngleOffset,
    kCrossShoreA,      // a, m² per m
    kCrossShoreB,      // b, m²
    kCrossShorePlus,   // C+, (m/day) per m³
    kCrossShoreMinus,  // C−, (m/day) per m³
    kTrend,            // v, m/yr
    kProfileSlope,     // tan β of the sea-level term
    kParameterCount
};
// "coefficient", "angle_offset", "a", "b", "c_plus", "c_minus", "trend", "slope": their keys in
// the study file's calibration.free and in the outputs.
const char* parameterName(std::size_t id);
const char* parameterUnit(std::size_t id);  // "1", "deg", "m2/m", ...

// A shore term's parameter in the study file: one value for the whole beach, or one per transect
// ({file: CSV} of ID, value), linearly interpolated along the baseline between the transects and
// held beyond the outermost.
struct TermValue {
    double value = 0;
    std::vector<double> perTransect;  // by the site's transects; NaN where the file gives none
    std::string file;
    bool perPoint() const { return !perTransect.empty(); }
};

// The face-centred scheme's shore terms as the study file gives them (docs/study.md).
struct StudyTerms {
    bool crossShore = false;
    TermValue a, b, cPlus, cMinus;  // E_eq = a y_c + b, y_c the term's own change since the start
    bool seaLevel = false;
    std::vector<double> seaYears, seaLevels;  // annual values (m), each at the middle of its year
    std::string seaLevelFile;
    TermValue slope;  // tan β
    bool trend = false;
    TermValue trendRate;  // m/yr
    bool any() const { return crossShore || seaLevel || trend; }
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
    std::optional<int> epsg;                 // the map's coordinate reference system

    // The waves.
    WaveSeries waves;
    std::string wavesFile;
    double waveDepth = 10;  // the depth the series is given at, m
    double gamma = 0.78;    // breaker index: breaking at H = γ·h

    // The calendar: the records whose time lies in [start, end].
    std::optional<Time> start, end;

    // The scheme.
    std::string scheme = "classic";
    std::optional<double> coefficient;  // the law's default when not given: 1, or 0.39 for cerc
    double angleOffset = 0;             // degrees, added to every point's angle
    int substeps = 0;
    double stability = 0.9;
    std::size_t filesPerSession = 999;
    // The face-centred scheme: its law (`cerc` unless the file says `lido`), whose breaker index
    // is waves.gamma unless given; its ends, structures, sources and profile shape (the stretch
    // is site.stretch); its shore terms.
    std::optional<model::LawKind> law;
    std::optional<double> breakerIndex;
    model::FaceCentredOptions faceCentred;
    std::string structuresFile, sourcesFile;
    StudyTerms terms;

    // Observations.
    std::optional<Observations> observations;

    // Calibration.
    bool calibrate = false;
    std::optional<Time> calibrationStart, calibrationEnd;
    std::array<std::optional<Range>, kParameterCount> ranges;  // the free parameters
    bool equilibrium = false;                                  // per-point offsets for no net drift
    std::optional<Time> equilibriumObservation;  // its planform; the initial one when empty
    std::string search = "grid+nelder-mead";     // grid | nelder-mead | grid+nelder-mead
    std::size_t threads = 0;                     // 0: one per core
    std::string executor = "threads";            // threads | dask (the Python face)
    std::string scheduler;    // a Dask scheduler's address; empty: a local cluster
    int maxEvaluations = 60;  // of the Nelder–Mead search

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

// Changes the scheme a study runs on after its file was read (lido-study --scheme, the Python
// face). A study written for the classic scheme keeps lido's law on the face-centred one, so that
// its coefficient means what it meant and the two schemes are compared on the same physics.
void switchScheme(StudyConfig& config, const std::string& scheme);

// Reads the study file and everything it names. Throws StudyError (file, line, key).
// `overrides`, YAML (or JSON) text of a mapping, is laid over the file's keys first: a mapping
// key by key, anything else replaced (the Python face's options).
StudyConfig loadStudyFile(const std::string& path, const std::string& overrides = "");
// The same from text, with `folder` for the relative paths.
StudyConfig parseStudy(const std::string& text, const std::string& file, const std::string& folder,
                       const std::string& overrides = "");

// The parameters a scenario changes (the shore terms' only where the study gives them one value
// for the whole beach).
struct Parameters {
    double coefficient = 1;
    double angleOffset = 0;  // degrees
    double a = 0, b = 0, cPlus = 0, cMinus = 0, trend = 0, slope = 0;

    double get(std::size_t id) const;
    void set(std::size_t id, double value);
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

// How the loss answers each free parameter at the optimum: its value moved by `step` (2 % of
// its range) below and above, within the range.
struct Sensitivity {
    std::size_t parameter = 0;
    double value = 0, step = 0;
    double min = 0, max = 0;              // its range
    double lossBelow = 0, lossAbove = 0;  // NaN on a side outside the range
    double slope = 0;                     // dL/dp, central where both sides exist
    double curvature = 0;                 // d²L/dp², NaN without both sides
    // The change of the parameter that raises the loss by 1 % (from the curvature): how well the
    // observations pin it. Infinite where the loss does not curve upwards.
    double tolerance = 0;
};

struct Calibration {
    Parameters best;
    double bestLoss = 0;
    std::vector<CalibrationPoint> evaluated;  // the grid first, then the search's points
    std::vector<std::size_t> free;            // the free parameters' ids, in id order
    std::vector<std::size_t> gridShape;       // the grid's values of each free parameter
    std::size_t gridCoefficients = 0, gridOffsets = 0;
    std::vector<Sensitivity> sensitivity;  // per free parameter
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
    // under the calibration window's waves, by the face rule of the study's scheme; zero unless
    // the study asks for them.
    const std::vector<double>& equilibriumOffsets() const { return offsets_; }
    // The wave energy Hs² at the series' depth at every point, [record * points + point] (m²),
    // and the sea level's rise over every record (m); empty without their terms.
    const std::vector<double>& energy() const { return energy_; }
    const std::vector<double>& seaLevelRise() const { return seaRise_; }

    // Runs the whole calendar (or up to `until`) with these parameters.
    RunResult run(const Parameters& parameters, std::optional<Time> until = std::nullopt) const;
    RunResult run() const { return run(defaults()); }
    Parameters defaults() const;
    // The face-centred scheme's law (the classic scheme's is lido's), and the seconds in one
    // unit of the model's time.
    model::LawKind law() const;
    double secondsPerModelUnit() const;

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
    void chooseScheme();
    void checkObservedTransects() const;
    void prepareCalendar();
    void prepareShorelines();
    void checkSchemeOptions() const;
    void computeEquilibrium();
    void prepareTerms();
    std::vector<Sensitivity> sensitivity(const Calibration& calibration,
                                         const ScenarioMap& map) const;
    model::PointValues pointValues(const TermValue& value, double global, double scale) const;
    EngineInput engineInput(const Parameters& parameters, std::size_t records) const;

    StudyConfig config_;
    Site site_;
    std::unique_ptr<Engine> engine_;
    std::size_t firstRecord_ = 0;
    std::vector<Time> recordTimes_;
    std::vector<double> height_, angle_, initial_, limit_, offsets_, energy_, seaRise_;
};

// The cores this process may run on (its CPU affinity), at least 1.
std::size_t availableCores();

// The offshore waves interpolated to every point and transformed to breaking, for the records
// [first, first + count) of the series: heights and model angles, [record * points + point].
// With `offshoreHeight`, also the offshore heights Hs interpolated to every point, the same way
// (0 where the waves travel away from the shore and never reach it).
void transformSeries(const WaveSeries& waves, const Site& site, double depth, double gamma,
                     std::size_t first, std::size_t count, std::vector<double>& height,
                     std::vector<double>& angle, std::vector<double>* offshoreHeight = nullptr);

// The sea level of a series of annual values (each at the middle of its year) at a time:
// linear between them, and along the nearest segment in the half years before the first and
// after the last. Throws std::invalid_argument beyond them.
double seaLevelAt(const std::vector<double>& years, const std::vector<double>& levels, Time time);

}  // namespace lido::study
