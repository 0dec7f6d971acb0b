/*
 * Runs a shoreline model over a wave series and fits its parameters to observed positions. The
 * Study constructor does the work that is shared by all scenarios: site, scheme, calendar and
 * breaking waves, shorelines, angle offsets and shore terms. run() then builds an engine input
 * from these stored arrays for one set of Parameters, score() compares the outcome with the
 * observations, and calibrationLoss() joins the two into one number. calibrate() lets a Search ask
 * for such losses in batches, which mapOnThreads shares among threads unless the caller brings its
 * own evaluator.
 */
#include "study/study.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "study/error.h"
#include "study/waves.h"

namespace lido::study {

namespace {

constexpr double kDaysPerYear = 365.25;  // a Julian year: the trend's m/yr
constexpr int kSearchRounds = 8;         // starts of the Nelder–Mead simplex at most

}  // namespace

// Cores this process may use. The affinity mask is asked first, as it can be narrower than the
// machine when the process is pinned; hardware_concurrency is the fallback and may return 0 for
// unknown, so the result is at least 1.
std::size_t availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Fills height and angle with the breaking waves of count records starting at record first, one
// row of grid points per record: point j of record r sits at r * points + j. offshoreHeight may be
// null when it is not wanted.
void transformSeries(const WaveSeries& waves, const Site& site, double depth, double gamma,
                     std::size_t first, std::size_t count, std::vector<double>& height,
                     std::vector<double>& angle, std::vector<double>* offshoreHeight) {
    const std::size_t points = site.grid.points;
    const std::size_t locations = waves.locations.size();
    // Each point's two neighbouring locations along the baseline and its weight between them.
    std::vector<std::size_t> lo(points, 0), hi(points, 0);
    std::vector<double> weight(points, 0);
    // A single location without a name stands for the whole coast: lo, hi and weight stay 0, so
    // its values reach the points unchanged.
    if (!(locations == 1 && waves.locations[0].empty())) {
        std::vector<std::pair<double, std::size_t>> along;
        for (std::size_t l = 0; l < locations; ++l) {
            const std::size_t k = site.transectIndex(waves.locations[l]);
            // Thrown on the calling thread, before a worker starts, so that the caller can catch
            // it.
            if (k == SIZE_MAX) {
                throw std::invalid_argument("wave location \"" + waves.locations[l] +
                                            "\" is not a transect of the site");
            }
            along.emplace_back(site.frames[k].sCross, l);
        }
        std::sort(along.begin(), along.end());
        for (std::size_t j = 0; j < points; ++j) {
            const double s = site.grid.distance(j + 1);
            // Beyond the outermost locations the nearest one is used alone; lo and hi are equal,
            // so the weight has no effect. With a single named location one of these two branches
            // takes each point.
            if (s <= along.front().first) {
                lo[j] = hi[j] = along.front().second;
            } else if (s >= along.back().first) {
                lo[j] = hi[j] = along.back().second;
            } else {
                std::size_t m = 1;
                // Ends in time because s lies below the last location here. Locations at 100 m and
                // 300 m give a point at s = 150 the weight 50 / 200 = 0.25.
                while (along[m].first < s) {
                    ++m;
                }
                lo[j] = along[m - 1].second;
                hi[j] = along[m].second;
                weight[j] = (s - along[m - 1].first) / (along[m].first - along[m - 1].first);
            }
        }
    }
    const double baseNormal = site.grid.baseline.normalAzimuth();
    const bool left = site.grid.baseline.pointsGrowLeft();
    // Sized before the threads start. Each then writes its own rows in place, so no lock is
    // needed.
    height.assign(count * points, 0);
    angle.assign(count * points, 0);
    if (offshoreHeight != nullptr) {
        offshoreHeight->assign(count * points, 0);
    }
    // Records are independent: long series are shared among threads, each record computed the
    // same way whichever thread takes it.
    auto transform = [&](std::size_t begin, std::size_t end) {
        Offshore offshore;
        for (std::size_t r = begin; r < end; ++r) {
            // Input rows count from the start of the whole series, output rows from record first.
            const std::size_t row = (first + r) * locations;
            // Newton starts from the previous point's breaking k·h of the same record, so the
            // results do not depend on how the records are shared among threads.
            double guess = 0;
            for (std::size_t j = 0; j < points; ++j) {
                const std::size_t a = row + lo[j], b = row + hi[j];
                const double w = weight[j];
                const double hs = waves.hs[a] + w * (waves.hs[b] - waves.hs[a]);
                const double tp = waves.tp[a] + w * (waves.tp[b] - waves.tp[a]);
                // The turn between the two directions is wrapped before it is weighted, so 350 and
                // 10 meet at 350 + 0.5 * 20 = 360 and not at 180.
                const double dir = waves.dir[a] + w * wrapDegrees(waves.dir[b] - waves.dir[a]);
                // offshoreWave takes period and depth alone, and depth is fixed for the call, so
                // an unchanged period needs no new solution.
                if (tp != offshore.period) {
                    offshore = offshoreWave(tp, depth);  // points of one period share it
                }
                const PointForcing f = transformRecord(
                    offshore, hs, dir, gamma, site.pointNormals[j], baseNormal, left, guess);
                guess = f.kh;
                height[r * points + j] = f.height;
                angle[r * points + j] = f.angle;
                if (offshoreHeight != nullptr) {
                    // Waves travelling away from the shore never reach it.
                    (*offshoreHeight)[r * points + j] = f.height > 0 ? hs : 0.0;
                }
            }
        }
    };
    // With 100 points, for instance, threads are started from 200 records on.
    const std::size_t threads = count * points < 20000 ? 1 : availableCores();
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        // The integer bounds meet without gap or overlap: 10 records on 4 threads split into 0 to
        // 2, 2 to 5, 5 to 7 and 7 to 10, ends excluded, with the first share left to the calling
        // thread.
        pool.emplace_back(transform, count * t / threads, count * (t + 1) / threads);
    }
    transform(0, count / threads);
    for (std::thread& t : pool) {
        t.join();
    }
}

// Linear between the middles of the years. years must ascend and hold at least two entries, since
// a pair is needed. With 0 mm for 2001 and 4 mm for 2002, the start of 2002 lies halfway between
// the middles and gives 2 mm.
double seaLevelAt(const std::vector<double>& years, const std::vector<double>& levels, Time time) {
    // Each annual value holds at the middle of its year.
    auto yearStart = [](double year) {
        return static_cast<double>(daysFromCivil(static_cast<std::int64_t>(year), 1, 1) *
                                   kSecondsPerDay);
    };
    auto middle = [&](double year) { return 0.5 * (yearStart(year) + yearStart(year + 1)); };
    const double t = static_cast<double>(time);
    // The span allowed reaches half a year beyond the outer middles, and there the nearest pair is
    // extended: in the example above the end of 2002 gives 6 mm.
    if (t < yearStart(years.front()) || t > yearStart(years.back() + 1)) {
        throw std::invalid_argument(formatTime(time) +
                                    " lies outside the years of the sea-level series (" +
                                    std::to_string(static_cast<long long>(years.front())) + " to " +
                                    std::to_string(static_cast<long long>(years.back())) + ")");
    }
    std::size_t k = 1;
    // Stops at the last pair at the latest, so years[k] exists.
    while (k + 1 < years.size() && t > middle(years[k])) {
        ++k;
    }
    const double t0 = middle(years[k - 1]), t1 = middle(years[k]);
    return levels[k - 1] + (levels[k] - levels[k - 1]) * (t - t0) / (t1 - t0);
}

// Indexed by parameter id, so the strings must stay in the order of the ids; an id without a
// string would give a null pointer. An unknown id gives an empty text, where Parameters::get
// throws.
const char* parameterName(std::size_t id) {
    static const char* const names[kParameterCount] = {
        "coefficient", "angle_offset", "a", "b", "c_plus", "c_minus", "trend", "slope"};
    return id < kParameterCount ? names[id] : "";
}

// Same order as in parameterName; a unit of 1 marks a plain number.
const char* parameterUnit(std::size_t id) {
    static const char* const units[kParameterCount] = {"1",       "deg",     "m2/m", "m2",
                                                       "m-2 d-1", "m-2 d-1", "m/yr", "1"};
    return id < kParameterCount ? units[id] : "";
}

// Lets the search and the sensitivity handle parameters by id. set() must map the same ids to the
// same fields, or a value would be read from one parameter and written to another.
double Parameters::get(std::size_t id) const {
    switch (id) {
        case kCoefficient:
            return coefficient;
        case kAngleOffset:
            return angleOffset;
        case kCrossShoreA:
            return a;
        case kCrossShoreB:
            return b;
        case kCrossShorePlus:
            return cPlus;
        case kCrossShoreMinus:
            return cMinus;
        case kTrend:
            return trend;
        case kProfileSlope:
            return slope;
        default:
            throw std::out_of_range("no parameter " + std::to_string(id));
    }
}

// Stores the value as given. Ranges are the callers' business: Search clamps to them and
// sensitivity() drops what lies outside.
void Parameters::set(std::size_t id, double value) {
    switch (id) {
        case kCoefficient:
            coefficient = value;
            return;
        case kAngleOffset:
            angleOffset = value;
            return;
        case kCrossShoreA:
            a = value;
            return;
        case kCrossShoreB:
            b = value;
            return;
        case kCrossShorePlus:
            cPlus = value;
            return;
        case kCrossShoreMinus:
            cMinus = value;
            return;
        case kTrend:
            trend = value;
            return;
        case kProfileSlope:
            slope = value;
            return;
        default:
            throw std::out_of_range("no parameter " + std::to_string(id));
    }
}

namespace {

// The study file's key of a model::OptionError's option.
std::string optionKey(const std::string& option) {
    if (option == "cross-shore" || option == "sea-level") {
        return "scheme." + std::string(option == "cross-shore" ? "cross_shore" : "sea_level");
    }
    // The stretch is set under site, so the general rule below would name the wrong section.
    if (option == "stretch") {
        return "site.stretch";
    }
    // The model writes options with hyphens, the study file with underscores: low-end becomes
    // scheme.low_end.
    std::string key = "scheme." + option;
    std::replace(key.begin(), key.end(), '-', '_');
    return key;
}

std::size_t observationRow(const Observations& observations, Time time, const StudyConfig& config,
                           const std::string& key) {
    // The time must match an observation exactly; the nearest one is not taken. The error points
    // at the key in the study file that asked for it.
    const auto it = std::find(observations.times.begin(), observations.times.end(), time);
    if (it == observations.times.end()) {
        throw StudyError(config.file, config.lineOf(key), key,
                         "no observation on " + formatTime(time) + " in " + observations.file);
    }
    return static_cast<std::size_t>(it - observations.times.begin());
}

std::vector<double> observedDistances(const Site& site, const Observations& observations,
                                      std::size_t row) {
    // Puts one row of observations into the site's transect order, which fromTransects expects.
    // Transects without a column stay NaN and are skipped there.
    std::vector<double> distances(site.transects.size(), std::nan(""));
    for (std::size_t c = 0; c < observations.transects.size(); ++c) {
        const std::size_t k = site.transectIndex(observations.transects[c]);
        if (k != SIZE_MAX) {
            distances[k] = observations.at(row, c);
        }
    }
    return distances;
}

}  // namespace

// The order of the steps is binding. Scheme and waves need site_; computeEquilibrium needs the
// transformed waves, the initial shoreline and offsets_ already sized; checkSchemeOptions builds
// an engine input and so needs what the others have stored.
Study::Study(StudyConfig config) : config_(std::move(config)) {
    site_ = buildSite(config_.transects, config_.grid, config_.transectsFile);
    chooseScheme();
    checkObservedTransects();
    prepareCalendar();
    prepareShorelines();
    offsets_.assign(site_.grid.points, 0);
    if (config_.equilibrium) {
        computeEquilibrium();
    }
    prepareTerms();
    checkSchemeOptions();
}

// The engine of the study's scheme; the classic scheme refuses the face-centred scheme's keys,
// and the face-centred one takes the law and the site's stretch.
void Study::chooseScheme() {
    const std::string& file = config_.file;
    try {
        engine_ = makeEngine(config_.scheme, config_.filesPerSession);
    } catch (const std::invalid_argument& e) {
        throw StudyError(file, config_.lineOf("scheme.name"), "scheme.name", e.what());
    }
    if (config_.scheme == "classic") {
        // The classic scheme is lido's own: its law, closed ends, no structures, sources or terms.
        for (const char* key :
             {"scheme.law", "scheme.breaker_index", "scheme.water_density", "scheme.sand_density",
              "scheme.porosity", "scheme.low_end", "scheme.high_end", "scheme.structures",
              "scheme.sources", "scheme.profile_shape", "scheme.cross_shore", "scheme.sea_level",
              "scheme.trend"}) {
            // What counts is that the key has a line in the study file, so it is refused even with
            // a value that would change nothing.
            if (config_.lines.count(key) != 0) {
                throw StudyError(file, config_.lineOf(key), key,
                                 "the classic scheme takes lido's law with closed ends and none "
                                 "of the face-centred scheme's options; run it with scheme.name "
                                 "face-centred");
            }
        }
    } else {
        // Written into config_, from which engineInput copies the options for each run.
        model::FaceCentredOptions& fc = config_.faceCentred;
        fc.law.kind = law();
        fc.law.coefficient = defaults().coefficient;
        // Without a breaker index of its own the law takes the gamma that the wave transformation
        // uses.
        fc.law.breakerIndex = config_.breakerIndex.value_or(config_.gamma);
        fc.first = static_cast<std::int32_t>(site_.grid.first);
        fc.last = static_cast<std::int32_t>(site_.grid.last);
    }
}

// Every observed transect is one of the site's.
void Study::checkObservedTransects() const {
    if (config_.observations) {
        // score() uses the result of transectIndex as a column without testing it again, so an
        // unknown ID has to be refused here.
        for (const std::string& id : config_.observations->transects) {
            if (site_.transectIndex(id) == SIZE_MAX) {
                throw StudyError(config_.observations->file, 1, id,
                                 "not a transect of the site (" + config_.transectsFile + ")");
            }
        }
    }
}

// The calendar's records: from its start to its end, within the wave series, and the waves
// transformed to breaking at every point for each of them.
void Study::prepareCalendar() {
    const std::string& file = config_.file;
    const WaveSeries& waves = config_.waves;
    const Time start = config_.start.value_or(waves.times.front());
    const Time end = config_.end.value_or(waves.times.back());
    if (start < waves.times.front() || start > waves.times.back()) {
        throw StudyError(file, config_.lineOf("calendar.start"), "calendar.start",
                         formatTime(start) + " lies outside the wave series (" +
                             formatTime(waves.times.front()) + " to " +
                             formatTime(waves.times.back()) + ", " + config_.wavesFile + ")");
    }
    // An end before the start passes this test; it leaves no record and is refused further down.
    if (end > waves.times.back()) {
        throw StudyError(file, config_.lineOf("calendar.end"), "calendar.end",
                         formatTime(end) + " lies beyond the wave series' last record, " +
                             formatTime(waves.times.back()) + " (" + config_.wavesFile + ")");
    }
    // First record at or after start; the upper bound then gives the first one after end, so both
    // dates are included. With records at 0, 3, 6 and 9 h, a calendar from 2 to 6 h takes those at
    // 3 and 6 h.
    firstRecord_ = static_cast<std::size_t>(
        std::lower_bound(waves.times.begin(), waves.times.end(), start) - waves.times.begin());
    const std::size_t last = static_cast<std::size_t>(
        std::upper_bound(waves.times.begin(), waves.times.end(), end) - waves.times.begin());
    // Has to come before the subtraction, which would wrap round in unsigned arithmetic if end lay
    // before start. A calendar that falls between two records is caught as well.
    if (last <= firstRecord_) {
        throw StudyError(file, config_.lineOf("calendar.end"), "calendar.end",
                         "the calendar holds no record");
    }
    const std::size_t count = last - firstRecord_;
    recordTimes_.assign(waves.times.begin() + static_cast<std::ptrdiff_t>(firstRecord_),
                        waves.times.begin() + static_cast<std::ptrdiff_t>(last));
    try {
        // energy_ receives plain offshore heights here and is squared in prepareTerms. Without the
        // cross-shore term it stays empty.
        transformSeries(waves, site_, config_.waveDepth, config_.gamma, firstRecord_, count,
                        height_, angle_, config_.terms.crossShore ? &energy_ : nullptr);
    } catch (const std::invalid_argument& e) {
        throw StudyError(config_.wavesFile, 1, "", e.what());
    }
}

// The initial shoreline (an observation's, a file's distances or a map line) and the limit line.
void Study::prepareShorelines() {
    const std::string& file = config_.file;
    try {
        // The first source given wins, in the order observation, distances along the transects,
        // map line.
        if (config_.initialObservation) {
            if (!config_.observations) {
                throw StudyError(file, config_.lineOf("site.initial"), "site.initial",
                                 "the study has no observations");
            }
            const std::size_t row =
                observationRow(*config_.observations, *config_.initialObservation, config_,
                               "site.initial.observation");
            initial_ = site_.fromTransects(observedDistances(site_, *config_.observations, row));
        } else if (!config_.initialDistances.empty()) {
            initial_ = site_.fromTransects(config_.initialDistances);
        } else if (!config_.initialLine.empty()) {
            initial_ = site_.fromMapLine(config_.initialLine);
        } else {
            throw StudyError(file, config_.lineOf("site.initial"), "site.initial",
                             "no initial shoreline: give an observation's date or a file");
        }
        if (!config_.limitDistances.empty()) {
            limit_ = site_.fromTransects(config_.limitDistances);
        } else if (!config_.limitLine.empty()) {
            limit_ = site_.fromMapLine(config_.limitLine);
        } else {
            // One value for the whole coast, measured across the baseline like initial_; without
            // it the limit is the baseline itself.
            limit_.assign(site_.grid.points, config_.limitValue.value_or(0.0));
        }
    } catch (const std::invalid_argument& e) {
        throw StudyError(file, config_.lineOf("site.initial"), "site.initial", e.what());
    }
}

// The face-centred scheme's options and the terms' values, checked as a run would take them.
void Study::checkSchemeOptions() const {
    // Nothing to check for the classic scheme: chooseScheme has refused the keys of these options.
    if (config_.scheme == "classic") {
        return;
    }
    try {
        // An input of 0 records carries options and term values with empty wave arrays, so a bad
        // option shows when the study is built and not in its first run.
        model::checkOptions(engineInput(defaults(), 0).faceCentred,
                            static_cast<std::int32_t>(site_.grid.points));
    } catch (const model::OptionError& e) {
        const std::string key = optionKey(e.option());
        throw StudyError(config_.file, config_.lineOf(key), key, e.what());
    }
}

// The classic scheme has a fixed law; the other one takes the study's choice, or Cerc without one.
model::LawKind Study::law() const {
    return config_.scheme == "classic" ? model::LawKind::Lido
                                       : config_.law.value_or(model::LawKind::Cerc);
}

// The model's unit of time depends on the law. engineInput converts durations and rates with this
// one value, and they must stay on the same unit to match.
double Study::secondsPerModelUnit() const {
    return law() == model::LawKind::Cerc ? kSecondsPerCercUnit : kSecondsPerModelUnit;
}

Parameters Study::defaults() const {
    Parameters p;
    // The fallback depends on the law, so a study that changes its law without naming a
    // coefficient changes this number too.
    p.coefficient = config_.coefficient.value_or(law() == model::LawKind::Cerc ? 0.39 : 1.0);
    p.angleOffset = config_.angleOffset;
    const StudyTerms& t = config_.terms;
    p.a = t.a.value;
    p.b = t.b.value;
    p.cPlus = t.cPlus.value;
    p.cMinus = t.cMinus.value;
    p.trend = t.trendRate.value;
    p.slope = t.slope.value;
    return p;
}

// The forcing of the shore terms: E = Hs² at every point and record, and the sea level's rise
// over every record.
void Study::prepareTerms() {
    const StudyTerms& terms = config_.terms;
    // Squares the stored heights in place, so the method must run once: a second pass would give
    // fourth powers and append the sea-level rises again.
    for (double& e : energy_) {
        e *= e;
    }
    if (terms.seaLevel) {
        const Time interval = config_.waves.interval;
        const std::string key = "scheme.sea_level.file";
        try {
            double before = seaLevelAt(terms.seaYears, terms.seaLevels, recordTimes_.front());
            // The level at a record's end is reused as the next one's start, which takes the
            // records to lie one interval apart. The last step reaches an interval past the last
            // record, so the series has to cover that as well.
            for (const Time start : recordTimes_) {
                const double after = seaLevelAt(terms.seaYears, terms.seaLevels, start + interval);
                seaRise_.push_back(after - before);
                before = after;
            }
        } catch (const std::invalid_argument& e) {
            throw StudyError(terms.seaLevelFile, 0, key,
                             std::string(e.what()) + ": the series must cover the calendar");
        }
    }
}

// A term's values for the model, by point number, times `scale` (the study's units to the
// model's): the transects' values interpolated along the baseline, or the global value.
model::PointValues Study::pointValues(const TermValue& value, double global, double scale) const {
    model::PointValues values;
    // Set in either case. Where the term has values by transect, perPoint is filled from those,
    // and the global value passed in does not alter them.
    values.value = global * scale;
    if (!value.perPoint()) {
        return values;
    }
    std::vector<std::pair<double, double>> along;  // (s of the transect, value)
    for (std::size_t k = 0; k < value.perTransect.size() && k < site_.frames.size(); ++k) {
        // Transects without a value are left out, and the points near them are interpolated
        // between the neighbours that have one.
        if (!std::isnan(value.perTransect[k])) {
            along.emplace_back(site_.frames[k].sCross, value.perTransect[k]);
        }
    }
    std::sort(along.begin(), along.end());
    const std::size_t points = site_.grid.points;
    // Entries are addressed by point number from 1, so there is one more than points, and entry 0
    // stays 0.
    values.perPoint.assign(points + 1, 0);
    for (std::size_t j = 1; j <= points; ++j) {
        const double s = site_.grid.distance(j);
        // Held constant beyond the outermost transects, unlike shorelines, which interpolateAlong
        // extends along a slope.
        double v = along.front().second;
        if (s >= along.back().first) {
            v = along.back().second;
        } else if (s > along.front().first) {
            std::size_t m = 1;
            while (along[m].first < s) {
                ++m;
            }
            const auto& [s0, v0] = along[m - 1];
            const auto& [s1, v1] = along[m];
            // Transects at 100 and 300 m with values 2 and 4 give 2 + 2 * 50 / 200 = 2.5 at s =
            // 150, before scale is applied.
            v = v0 + (v1 - v0) * (s - s0) / (s1 - s0);
        }
        values.perPoint[j] = v * scale;
    }
    return values;
}

// Finds, point by point, the constant turn of the wave angle for which the weighted sum below
// vanishes over the period when the coast has the chosen planform. The turns go into offsets_ in
// radians, and engineInput adds them to each record's angle. Points outside the stretch keep 0.
void Study::computeEquilibrium() {
    // The initial shoreline serves as planform unless an observation is named for it.
    std::vector<double> planform = initial_;
    if (config_.equilibriumObservation) {
        if (!config_.observations) {
            throw StudyError(config_.file, config_.lineOf("calibration.equilibrium"),
                             "calibration.equilibrium", "the study has no observations");
        }
        const std::size_t row =
            observationRow(*config_.observations, *config_.equilibriumObservation, config_,
                           "calibration.equilibrium.planform");
        try {
            planform = site_.fromTransects(observedDistances(site_, *config_.observations, row));
        } catch (const std::invalid_argument& e) {
            throw StudyError(config_.file, config_.lineOf("calibration.equilibrium.planform"),
                             "calibration.equilibrium.planform",
                             std::string(e.what()) + " on " +
                                 formatTime(*config_.equilibriumObservation) + " in " +
                                 config_.observations->file);
        }
    }
    // Both ends of the period are included, and without dates it is the whole calendar.
    const Time from = config_.calibrationStart.value_or(recordTimes_.front());
    const Time to = config_.calibrationEnd.value_or(recordTimes_.back());
    const std::size_t points = site_.grid.points;
    const double dx = site_.grid.dx;
    // With weights w = h̄^p (the law's power of the face's height), Σ w sin 2(a + δ − φ) =
    // S cos 2δ + C sin 2δ vanishes for δ = −atan2(S, C) / 2, a and φ the face's angle and
    // orientation.
    if (config_.scheme != "classic") {
        // Face j (between points j − 1 and j) takes the mean of its two points' angles against
        // its own slope: its offset Δj is the mean of theirs, δ(j−1) + δj = 2Δj along the
        // stretch. Of those exact solutions, the one of least Σδ² (the alternation that the
        // faces do not see taken out).
        const double power = law() == model::LawKind::Cerc ? 2.5 : model::kHeightExponent;
        const std::size_t first = site_.grid.first, last = site_.grid.last;
        std::vector<double> particular(points + 1, 0);  // by point number
        // Starts with 0 for the point first and follows the faces from there. Face turns of 0.1
        // and 0.3 give 0, then 2 * 0.1 - 0 = 0.2, then 2 * 0.3 - 0.2 = 0.4, and the means of
        // neighbours are 0.1 and 0.3 again.
        for (std::size_t j = first + 1; j <= last; ++j) {
            // Points count from 1 and planform from 0, so these are points j and j - 1.
            const double phi = std::atan((planform[j - 1] - planform[j - 2]) / dx);
            double s = 0, c = 0;
            for (std::size_t r = 0; r < recordTimes_.size(); ++r) {
                if (recordTimes_[r] < from || recordTimes_[r] > to) {
                    continue;
                }
                const std::size_t k = r * points + j - 1;  // point j
                const double h = (height_[k - 1] + height_[k]) / 2;
                // High waves dominate: with the power 2.5 a 2 m wave weighs about 5.7 times as
                // much as a 1 m wave. A record without height at both points adds nothing.
                const double w = std::pow(h, power);
                const double a = (angle_[k - 1] + angle_[k]) / 2 - phi;
                s += w * std::sin(2 * a);
                c += w * std::cos(2 * a);
            }
            // Without waves in the period there is no direction to correct, and the face stays
            // unturned. A single record with a = 0.1 gives -0.1. Of the zeros a quarter turn
            // apart, atan2 picks one where the sum grows with the angle.
            const double face = s == 0 && c == 0 ? 0 : -0.5 * std::atan2(s, c);
            particular[j] = 2 * face - particular[j - 1];
        }
        double alternating = 0;  // Σ (−1)^j p_j
        for (std::size_t j = first; j <= last; ++j) {
            alternating += (j % 2 == 0 ? 1 : -1) * particular[j];
        }
        // An amount added with alternating signs cancels in the mean of two neighbours, so it can
        // be chosen freely, and this mean gives the least squares. For 0, 0.2 and 0.4 at points 2
        // to 4, shift = (0 - 0.2 + 0.4) / 3 = 0.067, and the offsets become -0.067, 0.267 and
        // 0.333.
        const double shift = alternating / static_cast<double>(last - first + 1);
        for (std::size_t j = first; j <= last; ++j) {
            offsets_[j - 1] = particular[j] - (j % 2 == 0 ? 1 : -1) * shift;
        }
        return;
    }
    // Classic: face i+1 takes point i's angle against the slope centred on point i.
    for (std::size_t i = site_.grid.first; i < site_.grid.last; ++i) {
        // Positions of 10 and 30 m at the two neighbours with dx = 100 m give a slope of 20 / 200
        // = 0.1.
        const double phi = std::atan((planform[i] - planform[i - 2]) / (2 * dx));
        double s = 0, c = 0;
        for (std::size_t r = 0; r < recordTimes_.size(); ++r) {
            if (recordTimes_[r] < from || recordTimes_[r] > to) {
                continue;
            }
            // The height is the mean of points i and i + 1, while the angle below is that of point
            // i alone.
            const double h = (height_[r * points + i - 1] + height_[r * points + i]) / 2;
            const double w = std::pow(h, 3.5);
            const double a = angle_[r * points + i - 1] - phi;
            s += w * std::sin(2 * a);
            c += w * std::cos(2 * a);
        }
        offsets_[i - 1] = s == 0 && c == 0 ? 0 : -0.5 * std::atan2(s, c);
    }
}

// Assembles the engine's input for the first records of the calendar. It reads the stored arrays
// without changing them, so scenarios can be prepared on several threads at once.
EngineInput Study::engineInput(const Parameters& parameters, std::size_t records) const {
    EngineInput input;
    const std::size_t points = site_.grid.points;
    input.points = points;
    input.first = site_.grid.first;
    input.last = site_.grid.last;
    input.dx = static_cast<float>(site_.grid.dx);
    input.initial.resize(points);
    input.limit.resize(points);
    input.depth.assign(points, static_cast<float>(config_.activeDepth));
    for (std::size_t j = 0; j < points; ++j) {
        input.initial[j] = static_cast<float>(initial_[j]);
        input.limit[j] = static_cast<float>(limit_[j]);
    }
    input.records = records;
    input.height.resize(records * points);
    input.angle.resize(records * points);
    // The parameter is in degrees, the stored angles and offsets_ in radians.
    const double offset = parameters.angleOffset * kPi / 180;
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t j = 0; j < points; ++j) {
            const std::size_t k = r * points + j;
            input.height[k] = static_cast<float>(height_[k]);
            // Two turns are added: the scenario's, equal along the coast, and the point's own from
            // computeEquilibrium, which is 0 when equilibrium is off.
            input.angle[k] = static_cast<float>(angle_[k] + offset + offsets_[j]);
        }
    }
    const double unit = secondsPerModelUnit();
    input.recordDuration = static_cast<double>(config_.waves.interval) / unit;
    input.coefficient = parameters.coefficient;
    input.substeps = config_.substeps;
    input.stability = config_.stability;
    if (config_.scheme == "classic") {
        return input;
    }
    // A copy, so the term values written into it below belong to this scenario alone.
    input.faceCentred = config_.faceCentred;
    input.driftFaces = config_.driftFaces;
    input.reaches = config_.volumeReaches;
    const StudyTerms& terms = config_.terms;
    model::ShoreTerms& model = input.faceCentred.terms;
    if (terms.crossShore) {
        // C in (m/day)/m³ to the model's unit. The model's y in E_eq is the cross-shore term's
        // own change since the calendar's start, so b is the energy the initial shoreline is in
        // equilibrium with.
        const double perDay = unit / static_cast<double>(kSecondsPerDay);
        model.crossShore.on = true;
        model.crossShore.a = pointValues(terms.a, parameters.a, 1);
        model.crossShore.b = pointValues(terms.b, parameters.b, 1);
        model.crossShore.accretion = pointValues(terms.cPlus, parameters.cPlus, perDay);
        model.crossShore.erosion = pointValues(terms.cMinus, parameters.cMinus, perDay);
        // A view into energy_, not a copy, so the input must not outlive the study. It covers the
        // same records as height and angle.
        input.energy = std::span<const double>(energy_).first(records * points);
    }
    if (terms.seaLevel) {
        model.seaLevel.on = true;
        model.seaLevel.slope = pointValues(terms.slope, parameters.slope, 1);
        input.seaLevelRate.resize(records);
        for (std::size_t r = 0; r < records; ++r) {
            // Rise over the record divided by its length in model units, so that rate times
            // duration gives the rise back.
            input.seaLevelRate[r] = seaRise_[r] / input.recordDuration;
        }
    }
    if (terms.trend) {
        model.trend.on = true;
        // The factor turns metres per year into metres per model unit, as the share of a year that
        // one unit lasts.
        model.trend.rate = pointValues(terms.trendRate, parameters.trend,
                                       unit / (kDaysPerYear * static_cast<double>(kSecondsPerDay)));
    }
    return input;
}

// Runs one scenario over the calendar, or over the records that start before until. mapOnThreads
// calls this from several threads on the same study, so the engine's run has to bear simultaneous
// calls.
RunResult Study::run(const Parameters& parameters, std::optional<Time> until) const {
    const auto started = std::chrono::steady_clock::now();
    std::size_t records = recordTimes_.size();
    if (until) {
        // With records at 0, 3 and 6 h, until = 6 h keeps the first two, and the last state is the
        // one at 6 h. At least one record is run, even if until lies before the calendar.
        records = static_cast<std::size_t>(
            std::lower_bound(recordTimes_.begin(), recordTimes_.end(), *until) -
            recordTimes_.begin());
        records = std::clamp<std::size_t>(records, 1, recordTimes_.size());
    }
    RunResult result;
    result.parameters = parameters;
    try {
        result.trajectory = engine_->run(engineInput(parameters, records));
    } catch (const model::OptionError& e) {
        // A scenario's parameter outside its bounds.
        const std::string key = optionKey(e.option());
        throw StudyError(config_.file, config_.lineOf(key), key, e.what());
    } catch (const std::invalid_argument& e) {
        throw StudyError(config_.file, config_.lineOf("site.stretch"), "site.stretch", e.what());
    }
    result.times.assign(recordTimes_.begin(),
                        recordTimes_.begin() + static_cast<std::ptrdiff_t>(records));
    // One time more than there are records: row k of the trajectory is the shoreline at the start
    // of record k, and the last row is the one at the end of the last record.
    result.times.push_back(result.times.back() + config_.waves.interval);
    result.transectCount = site_.transects.size();
    // A run over the whole calendar stores its distances along the transects for each row, one row
    // after the other. A run with until leaves the table empty, and score() converts the rows it
    // needs.
    if (!until) {
        const std::size_t points = site_.grid.points;
        std::vector<double> row(points);
        for (std::size_t k = 0; k <= records; ++k) {
            const float* shore = result.trajectory.row(k);
            for (std::size_t j = 0; j < points; ++j) {
                row[j] = static_cast<double>(shore[j]);
            }
            const std::vector<double> d = site_.toTransects(row);
            result.transects.insert(result.transects.end(), d.begin(), d.end());
        }
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

// Compares modelled with observed positions at the observation times between from and to, both
// included and cut to the span of the run. Observations outside are passed over without an error.
Score Study::score(const RunResult& result, std::optional<Time> from,
                   std::optional<Time> to) const {
    if (!config_.observations) {
        throw StudyError(config_.file, config_.lineOf("observations"), "observations",
                         "the study has no observations");
    }
    const Observations& obs = *config_.observations;
    Score score;
    score.transects = obs.transects;
    const Time first = std::max(result.times.front(), from.value_or(result.times.front()));
    const Time last = std::min(result.times.back(), to.value_or(result.times.back()));
    const Time interval = config_.waves.interval;
    const std::size_t points = site_.grid.points;
    std::vector<std::size_t> column(obs.transects.size());
    for (std::size_t c = 0; c < obs.transects.size(); ++c) {
        // SIZE_MAX cannot turn up here, because checkObservedTransects has compared these IDs with
        // the site's.
        column[c] = site_.transectIndex(obs.transects[c]);
    }
    auto distancesAt = [&](std::size_t row) {
        // The stored table is used where run() has filled it; otherwise the row is converted from
        // the trajectory in the same way.
        if (!result.transects.empty()) {
            return std::vector<double>(
                result.transects.begin() + static_cast<std::ptrdiff_t>(row * result.transectCount),
                result.transects.begin() +
                    static_cast<std::ptrdiff_t>((row + 1) * result.transectCount));
        }
        std::vector<double> shore(points);
        for (std::size_t j = 0; j < points; ++j) {
            shore[j] = static_cast<double>(result.trajectory.row(row)[j]);
        }
        return site_.toTransects(shore);
    };
    for (std::size_t t = 0; t < obs.times.size(); ++t) {
        const Time time = obs.times[t];
        if (time < first || time > last) {
            continue;
        }
        // Linear in time between the rows around the date.
        const Time offset = time - result.times.front();
        // Rows are one interval apart, so the integer division finds the row before the date. With
        // 3 h and an offset of 7 h, row = 2 and w = 1 / 3, between the states at 6 and 9 h.
        const auto row = static_cast<std::size_t>(offset / interval);
        const double w = static_cast<double>(offset - static_cast<Time>(row) * interval) /
                         static_cast<double>(interval);
        const std::vector<double> a = distancesAt(row);
        // At w = 0 the next row is not read; for a date at the very end of the run it would not
        // exist.
        const std::vector<double> b = w > 0 ? distancesAt(row + 1) : a;
        score.times.push_back(time);
        for (std::size_t c = 0; c < obs.transects.size(); ++c) {
            // A transect that the modelled shoreline misses in either row gives NaN here.
            score.modelled.push_back(a[column[c]] + w * (b[column[c]] - a[column[c]]));
            score.observed.push_back(obs.at(t, c));
        }
    }
    const std::size_t n = obs.transects.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::vector<double> m, o;
        for (std::size_t t = 0; t < score.times.size(); ++t) {
            // Both lists hold one row of n transects per time, so stepping by n picks out the
            // course of transect c.
            m.push_back(score.modelled[t * n + c]);
            o.push_back(score.observed[t * n + c]);
        }
        score.perTransect.push_back(computeSkill(m, o));
    }
    score.mean = averageSkill(score.perTransect);
    return score;
}

// The number that a calibration minimises. A scenario that fails in the engine or has no finite
// loss counts as infinitely bad and so ranks last; a NaN would upset the order by which the
// simplex sorts its vertices. Other exceptions go on to the caller.
double Study::calibrationLoss(const Parameters& parameters) const {
    const std::optional<Time> end = config_.calibrationEnd;
    try {
        // run() takes records that start before until, so the added second brings in a record that
        // starts at the end date itself.
        const RunResult result = run(parameters, end ? std::optional<Time>(*end + 1) : end);
        const double loss = score(result, config_.calibrationStart, end).mean.loss;
        return std::isfinite(loss) ? loss : std::numeric_limits<double>::infinity();
    } catch (const EngineError&) {
        return std::numeric_limits<double>::infinity();  // the scenario blew up
    }
}

// Returns the losses in the order of the scenarios, whichever thread computed which. Zero threads
// means one for each available core.
std::vector<double> Study::mapOnThreads(const std::vector<Parameters>& scenarios,
                                        std::size_t threads) const {
    std::vector<double> losses(scenarios.size(), std::numeric_limits<double>::infinity());
    if (threads == 0) {
        threads = availableCores();
    }
    // For an empty list this gives 0: no thread is started and work() returns at once.
    threads = std::min(threads, scenarios.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        // The atomic counter hands out each index once, so threads write to different elements of
        // losses and need no lock for it.
        for (std::size_t k = next++; k < scenarios.size(); k = next++) {
            try {
                losses[k] = calibrationLoss(scenarios[k]);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                // The first exception is kept, and the workers carry on with the remaining
                // scenarios. It has to be carried over to the calling thread, because one that
                // left a thread's function would end the program.
                failure = failure ? failure : std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    // Joined before rethrowing, as destroying a joinable std::thread calls std::terminate.
    for (std::thread& t : pool) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return losses;
}

namespace {

std::vector<double> linspace(const Range& range) {
    std::vector<double> values;
    // A single step has no spacing, and steps - 1 would divide by 0, so the middle stands for the
    // range.
    if (range.steps <= 1) {
        values.push_back(0.5 * (range.min + range.max));
        return values;
    }
    // Both bounds are included: five steps from 0 to 1 give 0, 0.25, 0.5, 0.75 and 1.
    for (int k = 0; k < range.steps; ++k) {
        values.push_back(range.min + (range.max - range.min) * k / (range.steps - 1));
    }
    return values;
}

}  // namespace

namespace {

// A calibration's search over the free parameters: every scenario it evaluates is kept, and the
// best so far.
class Search {
  public:
    // Keeps references, so the configuration, map, defaults and Calibration must outlive the
    // search. The list of free parameters must be complete beforehand, since dims is taken from it
    // once.
    Search(const StudyConfig& studyConfig, const ScenarioMap& scenarioMap,
           const Parameters& defaultParameters, Calibration& result)
        : config(studyConfig),
          map(scenarioMap),
          defaults(defaultParameters),
          calibration(result),
          free(result.free),
          dims(result.free.size()) {}

    // Every combination of the free parameters' values, the last parameter varying fastest.
    void grid() {
        // Every combination of the free parameters' values, the last parameter varying fastest.
        std::vector<std::vector<double>> values;
        // A double, so that a long product cannot overflow before the limit is tested. Exactly 1e6
        // scenarios still pass.
        double scenarios = 1;
        for (std::size_t d = 0; d < dims; ++d) {
            values.push_back(linspace(range(d)));
            calibration.gridShape.push_back(values.back().size());
            scenarios *= static_cast<double>(values.back().size());
        }
        if (scenarios > 1e6) {
            throw StudyError(file, config.lineOf("calibration.free"), "calibration.free",
                             "the grid holds " + std::to_string(static_cast<long long>(scenarios)) +
                                 " scenarios: give the free parameters fewer steps");
        }
        // calibrate() fills free in ascending order of the ids, so a free coefficient has its
        // values in front. The angle offset's place depends on what else is free and is looked up.
        calibration.gridCoefficients = config.ranges[kCoefficient] ? values.front().size() : 1;
        calibration.gridOffsets =
            config.ranges[kAngleOffset]
                ? values[static_cast<std::size_t>(
                             std::find(free.begin(), free.end(), kAngleOffset) - free.begin())]
                      .size()
                : 1;
        std::vector<Parameters> points;
        std::vector<std::size_t> index(dims, 0);
        // Counts like an odometer from the last index. Sizes 2 and 3 give (0,0), (0,1), (0,2),
        // (1,0), (1,1) and (1,2); when the first index wraps as well, d reaches 0 and the loop
        // ends.
        for (;;) {
            Parameters p = defaults;
            for (std::size_t d = 0; d < dims; ++d) {
                p.set(free[d], values[d][index[d]]);
            }
            points.push_back(p);
            std::size_t d = dims;
            while (d > 0 && ++index[d - 1] == values[d - 1].size()) {
                index[--d] = 0;
            }
            if (d == 0) {
                break;
            }
        }
        // One batch for the whole grid lets the map share it among threads. Losses are considered
        // in grid order afterwards, so a tie does not depend on which thread was faster.
        const std::vector<double> losses = map(points);
        for (std::size_t k = 0; k < points.size(); ++k) {
            consider(points[k], losses[k], true);
        }
    }

    // Nelder–Mead over the free parameters, from the best point so far with a simplex of half a
    // grid step, each parameter evaluated within its range (the vertices themselves are not moved
    // into the ranges, which would flatten the simplex against a bound). When a simplex has
    // shrunk, it starts again from the best point; it stops when a new start improves on
    // nothing, or at max_evaluations.
    void simplex() {
        for (int round = 0; round < kSearchRounds && evaluations < config.maxEvaluations; ++round) {
            const double before = calibration.bestLoss;
            simplexRound();
            if (!(calibration.bestLoss < before - 1e-9 * std::fabs(before))) {
                break;  // the new start found nothing better
            }
        }
    }

  private:
    const StudyConfig& config;
    const ScenarioMap& map;
    const Parameters& defaults;
    Calibration& calibration;
    const std::vector<std::size_t>& free;
    const std::size_t dims;
    const std::string& file = config.file;
    // Counts the simplex's evaluations alone; the grid's scenarios do not use up maxEvaluations.
    int evaluations = 0;

    // Dereferences the range without a test, which holds because free lists just the parameters
    // that have one.
    const Range& range(std::size_t d) const { return *config.ranges[free[d]]; }

    // The comparison is strict, so the earlier of two equal losses stays, and neither infinity nor
    // NaN can become the best.
    void consider(const Parameters& p, double loss, bool fromGrid) {
        calibration.evaluated.push_back({p, loss, fromGrid});
        if (loss < calibration.bestLoss) {
            calibration.bestLoss = loss;
            calibration.best = p;
        }
    }

    // A point of the search: each free parameter kept inside its range.
    Parameters toParameters(const std::vector<double>& x) const {
        // Supplies the parameters that are not free; the free ones are overwritten below.
        Parameters p = calibration.best;
        for (std::size_t d = 0; d < dims; ++d) {
            // A vertex at 1.2 in a range from 0 to 1 is evaluated and recorded at 1, while the
            // vertex itself stays at 1.2.
            p.set(free[d], std::clamp(x[d], range(d).min, range(d).max));
        }
        return p;
    }

    // A batch of one, since the simplex needs this loss to decide which point to try next.
    double evaluate(const std::vector<double>& x) {
        const Parameters p = toParameters(x);
        const double loss = map({p})[0];
        consider(p, loss, false);
        ++evaluations;
        return loss;
    }

    // Shrinks the simplex towards its best vertex, the other vertices evaluated as one batch.
    void shrink(std::vector<std::vector<double>>& vertex, std::vector<double>& value,
                const std::vector<std::size_t>& order, std::size_t best) {
        std::vector<Parameters> shrunk;
        for (std::size_t k : order) {
            if (k == best) {
                continue;
            }
            for (std::size_t d = 0; d < dims; ++d) {
                // Half way to the best vertex: 0.6 with the best at 0.2 becomes 0.4. The best one
                // stays, and its loss remains valid.
                vertex[k][d] = vertex[best][d] + 0.5 * (vertex[k][d] - vertex[best][d]);
            }
            shrunk.push_back(toParameters(vertex[k]));
        }
        const std::vector<double> losses = map(shrunk);
        std::size_t n = 0;
        // Same order and same omission as in the loop above, so losses[n] belongs to the n-th
        // shrunk vertex.
        for (std::size_t k : order) {
            if (k != best) {
                value[k] = losses[n];
                consider(shrunk[n], losses[n], false);
                ++n;
                ++evaluations;
            }
        }
    }

    // The simplex's size: the largest distance of a vertex from the best, in shares of the ranges.
    double spread(const std::vector<std::vector<double>>& vertex, std::size_t best) const {
        double size = 0;
        for (const std::vector<double>& v : vertex) {
            for (std::size_t d = 0; d < dims; ++d) {
                const double span = range(d).max - range(d).min;
                // Shares make parameters of different units comparable: 0.1 apart in a range from
                // 0 to 2 counts as 0.05. A range of zero width is divided by 1 to avoid 0 / 0.
                size = std::max(size, std::fabs(v[d] - vertex[best][d]) / (span > 0 ? span : 1));
            }
        }
        return size;
    }

    // One simplex from the best point so far, until it has shrunk or the evaluations run out.
    void simplexRound() {
        // After a grid search this is the grid's best point; if nothing has been evaluated yet, it
        // is the study's defaults.
        std::vector<double> start;
        for (std::size_t d = 0; d < dims; ++d) {
            start.push_back(calibration.best.get(free[d]));
        }
        std::vector<std::vector<double>> vertex{start};
        for (std::size_t d = 0; d < dims; ++d) {
            std::vector<double> v = start;
            const Range& r = range(d);
            // Five steps from 0 to 1 give 1 / 4 / 2 = 0.125. With three steps or fewer the divisor
            // is held at 2, which gives a quarter of the range.
            const double step = (r.max - r.min) / std::max(2, r.steps - 1) / 2;
            // Steps downwards where the upper bound would be passed; otherwise clamping could
            // evaluate this vertex at the starting point again. From 1 with a step of 0.125 it
            // goes to 0.875.
            v[d] = v[d] + step <= r.max ? v[d] + step : v[d] - step;
            vertex.push_back(v);
        }
        std::vector<Parameters> first;
        first.reserve(vertex.size());
        for (const auto& v : vertex) {
            first.push_back(toParameters(v));
        }
        // One batch for the dims + 1 vertices. The starting point is among them, so its loss is
        // computed and counted again.
        std::vector<double> value = map(first);
        for (std::size_t k = 0; k < vertex.size(); ++k) {
            consider(first[k], value[k], false);
        }
        evaluations += static_cast<int>(vertex.size());
        // Tested once per step, so a step that shrinks the simplex can carry the count past the
        // limit.
        while (evaluations < config.maxEvaluations) {
            std::vector<std::size_t> order(vertex.size());
            for (std::size_t k = 0; k < order.size(); ++k) {
                order[k] = k;
            }
            std::sort(order.begin(), order.end(),
                      [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });
            const std::size_t best = order.front(), worst = order.back();
            // The second worst vertex. A reflected point that did not beat it would be the worst
            // again in the next step. With one free parameter there are two vertices, and this is
            // the best.
            const std::size_t second = order[order.size() - 2];
            const double size = spread(vertex, best);
            // Ends the round when no vertex is further than 1e-4 of a range from the best, or when
            // the best and worst losses differ by less than 1e-9.
            if (size < 1e-4 ||
                (std::isfinite(value[worst]) && std::fabs(value[worst] - value[best]) < 1e-9)) {
                break;
            }
            std::vector<double> centre(dims, 0);
            for (std::size_t k : order) {
                if (k != worst) {
                    for (std::size_t d = 0; d < dims; ++d) {
                        // dims vertices remain without the worst, so this adds up to their mean.
                        centre[d] += vertex[k][d] / static_cast<double>(dims);
                    }
                }
            }
            // Points on the line through the worst vertex (t = 1) and the centre (t = 0). With the
            // centre at 0.2 and the worst at 0.6, t = -1 gives -0.2, -2 gives -0.6, -0.5 gives 0
            // and 0.5 gives 0.4.
            auto along = [&](double t) {
                std::vector<double> x(dims);
                for (std::size_t d = 0; d < dims; ++d) {
                    x[d] = centre[d] + t * (vertex[worst][d] - centre[d]);
                }
                return x;
            };
            const std::vector<double> reflected = along(-1);
            const double fr = evaluate(reflected);
            // A new best loss: the same direction is tried twice as far, and the better of the two
            // points replaces the worst vertex.
            if (fr < value[best]) {
                const std::vector<double> expanded = along(-2);
                const double fe = evaluate(expanded);
                vertex[worst] = fe < fr ? expanded : reflected;
                value[worst] = std::min(fe, fr);
            } else if (fr < value[second]) {
                vertex[worst] = reflected;
                value[worst] = fr;
            } else {
                // Contracts on the reflected side if the reflected point beat the worst vertex,
                // otherwise on the worst vertex's own side.
                const std::vector<double> contracted = fr < value[worst] ? along(-0.5) : along(0.5);
                const double fc = evaluate(contracted);
                // The contracted point must beat both the reflected and the worst one. If not, the
                // whole simplex shrinks; the reflected point does not join it, though evaluate()
                // has recorded it.
                if (fc < std::min(fr, value[worst])) {
                    vertex[worst] = contracted;
                    value[worst] = fc;
                } else {
                    shrink(vertex, value, order, best);
                }
            }
        }
    }
};

}  // namespace

// Searches the free parameters for the lowest loss. An evaluator passed as given replaces the
// threads here and must return one loss per scenario in the same order.
Calibration Study::calibrate(const ScenarioMap& given) const {
    const auto started = std::chrono::steady_clock::now();
    const std::string& file = config_.file;
    if (!config_.observations) {
        throw StudyError(file, config_.lineOf("calibration"), "calibration",
                         "a calibration needs observations");
    }
    Calibration calibration;
    for (std::size_t id = 0; id < kParameterCount; ++id) {
        if (config_.ranges[id]) {
            calibration.free.push_back(id);
        }
    }
    if (calibration.free.empty()) {
        throw StudyError(file, config_.lineOf("calibration.free"), "calibration.free",
                         "no free parameter: name coefficient, angle_offset or a shore term's "
                         "parameter");
    }
    // Recorded for the result. mapOnThreads receives the configured number and resolves 0 in the
    // same way.
    calibration.threads = config_.threads == 0 ? availableCores() : config_.threads;
    const ScenarioMap map = given ? given : [&](const std::vector<Parameters>& scenarios) {
        return mapOnThreads(scenarios, config_.threads);
    };
    const Parameters defaults = this->defaults();
    // The best stays at the defaults, with an infinite loss, if no scenario gives a finite one.
    calibration.best = defaults;
    calibration.bestLoss = std::numeric_limits<double>::infinity();
    Search search(config_, map, defaults, calibration);
    // The setting may hold both words. The grid then comes first, so that the simplex starts from
    // its best point.
    if (config_.search.find("grid") != std::string::npos) {
        search.grid();
    }
    if (config_.search.find("nelder-mead") != std::string::npos) {
        search.simplex();
    }
    // Has to follow the search, as it measures around the best point found.
    calibration.sensitivity = sensitivity(calibration, map);
    calibration.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return calibration;
}

std::vector<Sensitivity> Study::sensitivity(const Calibration& calibration,
                                            const ScenarioMap& map) const {
    // Each free parameter moved by 2 % of its range either side of the optimum (one side where
    // the optimum lies on its bound), all in one batch.
    std::vector<Sensitivity> result;
    std::vector<Parameters> scenarios;
    for (const std::size_t id : calibration.free) {
        const Range& r = *config_.ranges[id];
        Sensitivity s;
        s.parameter = id;
        s.value = calibration.best.get(id);
        // A range from 0.2 to 0.8 gives a step of 0.012.
        s.step = 0.02 * (r.max - r.min);
        s.min = r.min;
        s.max = r.max;
        result.push_back(s);
        // Below first, then above, so scenario k belongs to parameter k / 2, and the losses of
        // parameter d sit at 2 * d and 2 * d + 1.
        for (const double side : {-1.0, 1.0}) {
            Parameters p = calibration.best;
            p.set(id, s.value + side * s.step);
            scenarios.push_back(p);
        }
    }
    // NaN stands for a side that was not evaluated. A scenario that blew up has infinity instead
    // and still counts as evaluated.
    std::vector<double> losses(scenarios.size(), std::nan(""));
    std::vector<Parameters> inside;
    std::vector<std::size_t> where;
    for (std::size_t k = 0; k < scenarios.size(); ++k) {
        const Range& r = *config_.ranges[calibration.free[k / 2]];
        const double v = scenarios[k].get(calibration.free[k / 2]);
        // Moves that leave the range are dropped rather than clamped, as a shorter move would no
        // longer fit the step by which the differences are divided.
        if (result[k / 2].step > 0 && v >= r.min && v <= r.max) {
            inside.push_back(scenarios[k]);
            where.push_back(k);
        }
    }
    // A map passed in by the caller is thus not asked for an empty batch.
    const std::vector<double> computed = inside.empty() ? std::vector<double>{} : map(inside);
    for (std::size_t k = 0; k < where.size(); ++k) {
        losses[where[k]] = computed[k];
    }
    const double loss = calibration.bestLoss;
    for (std::size_t d = 0; d < result.size(); ++d) {
        Sensitivity& s = result[d];
        s.lossBelow = losses[2 * d];
        s.lossAbove = losses[2 * d + 1];
        const bool below = !std::isnan(s.lossBelow), above = !std::isnan(s.lossAbove);
        s.curvature = std::nan("");
        s.tolerance = std::numeric_limits<double>::infinity();
        if (below && above) {
            // Differences over both sides. With a loss of 0.5 at the optimum, 0.52 below, 0.53
            // above and a step of 0.1, the slope is 0.05 and the curvature (0.53 - 1 + 0.52) /
            // 0.01 = 5.
            s.slope = (s.lossAbove - s.lossBelow) / (2 * s.step);
            s.curvature = (s.lossAbove - 2 * loss + s.lossBelow) / (s.step * s.step);
            if (s.curvature > 0 && std::isfinite(s.curvature)) {
                // The move that raises the loss by 1 % on a parabola: half the curvature times its
                // square equals 0.01 * loss. In the example that is sqrt(0.01 / 5) = 0.045.
                // Without upward curvature the tolerance stays infinite.
                s.tolerance = std::sqrt(2 * 0.01 * loss / s.curvature);
            }
        } else if (below || above) {
            // Difference towards the side that was evaluated, arranged so that a positive slope
            // means a loss rising with the parameter in both cases.
            s.slope = above ? (s.lossAbove - loss) / s.step : (loss - s.lossBelow) / s.step;
            // On its bound: the step that raises the loss by 1 % at that slope.
            if (s.slope != 0 && std::isfinite(s.slope)) {
                // A loss of 0.5 and a slope of 0.2 give 0.005 / 0.2 = 0.025.
                s.tolerance = 0.01 * loss / std::fabs(s.slope);
            }
        } else {
            // Neither side was evaluated, as for a range of zero width, so there is no slope and
            // the tolerance stays infinite.
            s.slope = std::nan("");
        }
    }
    return result;
}

}  // namespace lido::study
