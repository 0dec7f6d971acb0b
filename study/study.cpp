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

std::size_t availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void transformSeries(const WaveSeries& waves, const Site& site, double depth, double gamma,
                     std::size_t first, std::size_t count, std::vector<double>& height,
                     std::vector<double>& angle) {
    const std::size_t points = site.grid.points;
    const std::size_t locations = waves.locations.size();
    // Each point's two neighbouring locations along the baseline and its weight between them.
    std::vector<std::size_t> lo(points, 0), hi(points, 0);
    std::vector<double> weight(points, 0);
    if (!(locations == 1 && waves.locations[0].empty())) {
        std::vector<std::pair<double, std::size_t>> along;
        for (std::size_t l = 0; l < locations; ++l) {
            const std::size_t k = site.transectIndex(waves.locations[l]);
            if (k == SIZE_MAX) {
                throw std::invalid_argument("wave location \"" + waves.locations[l] +
                                            "\" is not a transect of the site");
            }
            along.emplace_back(site.frames[k].sCross, l);
        }
        std::sort(along.begin(), along.end());
        for (std::size_t j = 0; j < points; ++j) {
            const double s = site.grid.distance(j + 1);
            if (s <= along.front().first) {
                lo[j] = hi[j] = along.front().second;
            } else if (s >= along.back().first) {
                lo[j] = hi[j] = along.back().second;
            } else {
                std::size_t m = 1;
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
    height.assign(count * points, 0);
    angle.assign(count * points, 0);
    // Records are independent: long series are shared among threads, each record computed the
    // same way whichever thread takes it.
    auto transform = [&](std::size_t begin, std::size_t end) {
        Offshore offshore;
        for (std::size_t r = begin; r < end; ++r) {
            const std::size_t row = (first + r) * locations;
            // Newton starts from the previous point's breaking k·h of the same record, so the
            // results do not depend on how the records are shared among threads.
            double guess = 0;
            for (std::size_t j = 0; j < points; ++j) {
                const std::size_t a = row + lo[j], b = row + hi[j];
                const double w = weight[j];
                const double hs = waves.hs[a] + w * (waves.hs[b] - waves.hs[a]);
                const double tp = waves.tp[a] + w * (waves.tp[b] - waves.tp[a]);
                const double dir = waves.dir[a] + w * wrapDegrees(waves.dir[b] - waves.dir[a]);
                if (tp != offshore.period) {
                    offshore = offshoreWave(tp, depth);  // points of one period share it
                }
                const PointForcing f = transformRecord(
                    offshore, hs, dir, gamma, site.pointNormals[j], baseNormal, left, guess);
                guess = f.kh;
                height[r * points + j] = f.height;
                angle[r * points + j] = f.angle;
            }
        }
    };
    const std::size_t threads = count * points < 20000 ? 1 : availableCores();
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(transform, count * t / threads, count * (t + 1) / threads);
    }
    transform(0, count / threads);
    for (std::thread& t : pool) {
        t.join();
    }
}

namespace {

std::size_t observationRow(const Observations& observations, Time time, const StudyConfig& config,
                           const std::string& key) {
    const auto it = std::find(observations.times.begin(), observations.times.end(), time);
    if (it == observations.times.end()) {
        throw StudyError(config.file, config.lineOf(key), key,
                         "no observation on " + formatTime(time) + " in " + observations.file);
    }
    return static_cast<std::size_t>(it - observations.times.begin());
}

std::vector<double> observedDistances(const Site& site, const Observations& observations,
                                      std::size_t row) {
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

Study::Study(StudyConfig config) : config_(std::move(config)) {
    const std::string& file = config_.file;
    site_ = buildSite(config_.transects, config_.grid, config_.transectsFile);
    try {
        engine_ = makeEngine(config_.scheme, config_.filesPerSession);
    } catch (const std::invalid_argument& e) {
        throw StudyError(file, config_.lineOf("scheme.name"), "scheme.name", e.what());
    }
    if (config_.observations) {
        for (const std::string& id : config_.observations->transects) {
            if (site_.transectIndex(id) == SIZE_MAX) {
                throw StudyError(config_.observations->file, 1, id,
                                 "not a transect of the site (" + config_.transectsFile + ")");
            }
        }
    }
    // The calendar's records.
    const WaveSeries& waves = config_.waves;
    const Time start = config_.start.value_or(waves.times.front());
    const Time end = config_.end.value_or(waves.times.back());
    if (start < waves.times.front() || start > waves.times.back()) {
        throw StudyError(file, config_.lineOf("calendar.start"), "calendar.start",
                         formatTime(start) + " lies outside the wave series (" +
                             formatTime(waves.times.front()) + " to " +
                             formatTime(waves.times.back()) + ", " + config_.wavesFile + ")");
    }
    if (end > waves.times.back()) {
        throw StudyError(file, config_.lineOf("calendar.end"), "calendar.end",
                         formatTime(end) + " lies beyond the wave series' last record, " +
                             formatTime(waves.times.back()) + " (" + config_.wavesFile + ")");
    }
    firstRecord_ = static_cast<std::size_t>(
        std::lower_bound(waves.times.begin(), waves.times.end(), start) - waves.times.begin());
    const std::size_t last = static_cast<std::size_t>(
        std::upper_bound(waves.times.begin(), waves.times.end(), end) - waves.times.begin());
    if (last <= firstRecord_) {
        throw StudyError(file, config_.lineOf("calendar.end"), "calendar.end",
                         "the calendar holds no record");
    }
    const std::size_t count = last - firstRecord_;
    recordTimes_.assign(waves.times.begin() + static_cast<std::ptrdiff_t>(firstRecord_),
                        waves.times.begin() + static_cast<std::ptrdiff_t>(last));
    try {
        transformSeries(waves, site_, config_.waveDepth, config_.gamma, firstRecord_, count,
                        height_, angle_);
    } catch (const std::invalid_argument& e) {
        throw StudyError(config_.wavesFile, 1, "", e.what());
    }
    // The initial shoreline and the limit line.
    try {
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
            limit_.assign(site_.grid.points, config_.limitValue.value_or(0.0));
        }
    } catch (const std::invalid_argument& e) {
        throw StudyError(file, config_.lineOf("site.initial"), "site.initial", e.what());
    }
    offsets_.assign(site_.grid.points, 0);
    if (config_.equilibrium) {
        computeEquilibrium();
    }
}

void Study::computeEquilibrium() {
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
    const Time from = config_.calibrationStart.value_or(recordTimes_.front());
    const Time to = config_.calibrationEnd.value_or(recordTimes_.back());
    const std::size_t points = site_.grid.points;
    const double dx = site_.grid.dx;
    // Face i+1 takes point i's angle against the slope at point i: with weights w = h̄^3.5,
    // Σ w sin 2(a + δ − φ) = S cos 2δ + C sin 2δ vanishes for δ = −atan2(S, C) / 2.
    for (std::size_t i = site_.grid.first; i < site_.grid.last; ++i) {
        const double phi = std::atan((planform[i] - planform[i - 2]) / (2 * dx));
        double s = 0, c = 0;
        for (std::size_t r = 0; r < recordTimes_.size(); ++r) {
            if (recordTimes_[r] < from || recordTimes_[r] > to) {
                continue;
            }
            const double h = (height_[r * points + i - 1] + height_[r * points + i]) / 2;
            const double w = std::pow(h, 3.5);
            const double a = angle_[r * points + i - 1] - phi;
            s += w * std::sin(2 * a);
            c += w * std::cos(2 * a);
        }
        offsets_[i - 1] = s == 0 && c == 0 ? 0 : -0.5 * std::atan2(s, c);
    }
}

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
    const double offset = parameters.angleOffset * kPi / 180;
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t j = 0; j < points; ++j) {
            const std::size_t k = r * points + j;
            input.height[k] = static_cast<float>(height_[k]);
            input.angle[k] = static_cast<float>(angle_[k] + offset + offsets_[j]);
        }
    }
    input.recordHours = static_cast<double>(config_.waves.interval) / kSecondsPerModelUnit;
    input.coefficient = parameters.coefficient;
    input.substeps = config_.substeps;
    input.stability = config_.stability;
    return input;
}

RunResult Study::run(const Parameters& parameters, std::optional<Time> until) const {
    const auto started = std::chrono::steady_clock::now();
    std::size_t records = recordTimes_.size();
    if (until) {
        records = static_cast<std::size_t>(
            std::lower_bound(recordTimes_.begin(), recordTimes_.end(), *until) -
            recordTimes_.begin());
        records = std::clamp<std::size_t>(records, 1, recordTimes_.size());
    }
    RunResult result;
    result.parameters = parameters;
    try {
        result.trajectory = engine_->run(engineInput(parameters, records));
    } catch (const std::invalid_argument& e) {
        throw StudyError(config_.file, config_.lineOf("site.stretch"), "site.stretch", e.what());
    }
    result.times.assign(recordTimes_.begin(),
                        recordTimes_.begin() + static_cast<std::ptrdiff_t>(records));
    result.times.push_back(result.times.back() + config_.waves.interval);
    result.transectCount = site_.transects.size();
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
        column[c] = site_.transectIndex(obs.transects[c]);
    }
    auto distancesAt = [&](std::size_t row) {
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
        const auto row = static_cast<std::size_t>(offset / interval);
        const double w = static_cast<double>(offset - static_cast<Time>(row) * interval) /
                         static_cast<double>(interval);
        const std::vector<double> a = distancesAt(row);
        const std::vector<double> b = w > 0 ? distancesAt(row + 1) : a;
        score.times.push_back(time);
        for (std::size_t c = 0; c < obs.transects.size(); ++c) {
            score.modelled.push_back(a[column[c]] + w * (b[column[c]] - a[column[c]]));
            score.observed.push_back(obs.at(t, c));
        }
    }
    const std::size_t n = obs.transects.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::vector<double> m, o;
        for (std::size_t t = 0; t < score.times.size(); ++t) {
            m.push_back(score.modelled[t * n + c]);
            o.push_back(score.observed[t * n + c]);
        }
        score.perTransect.push_back(computeSkill(m, o));
    }
    score.mean = averageSkill(score.perTransect);
    return score;
}

double Study::calibrationLoss(const Parameters& parameters) const {
    const std::optional<Time> end = config_.calibrationEnd;
    try {
        const RunResult result = run(parameters, end ? std::optional<Time>(*end + 1) : end);
        const double loss = score(result, config_.calibrationStart, end).mean.loss;
        return std::isfinite(loss) ? loss : std::numeric_limits<double>::infinity();
    } catch (const EngineError&) {
        return std::numeric_limits<double>::infinity();  // the scenario blew up
    }
}

std::vector<double> Study::mapOnThreads(const std::vector<Parameters>& scenarios,
                                        std::size_t threads) const {
    std::vector<double> losses(scenarios.size(), std::numeric_limits<double>::infinity());
    if (threads == 0) {
        threads = availableCores();
    }
    threads = std::min(threads, scenarios.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        for (std::size_t k = next++; k < scenarios.size(); k = next++) {
            try {
                losses[k] = calibrationLoss(scenarios[k]);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                failure = failure ? failure : std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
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
    if (range.steps <= 1) {
        values.push_back(0.5 * (range.min + range.max));
        return values;
    }
    for (int k = 0; k < range.steps; ++k) {
        values.push_back(range.min + (range.max - range.min) * k / (range.steps - 1));
    }
    return values;
}

}  // namespace

Calibration Study::calibrate(const ScenarioMap& given) const {
    const auto started = std::chrono::steady_clock::now();
    const std::string& file = config_.file;
    if (!config_.observations) {
        throw StudyError(file, config_.lineOf("calibration"), "calibration",
                         "a calibration needs observations");
    }
    if (!config_.coefficientRange && !config_.offsetRange) {
        throw StudyError(file, config_.lineOf("calibration.free"), "calibration.free",
                         "no free parameter: name coefficient or angle_offset");
    }
    Calibration calibration;
    calibration.threads = config_.threads == 0 ? availableCores() : config_.threads;
    const ScenarioMap map = given ? given : [&](const std::vector<Parameters>& scenarios) {
        return mapOnThreads(scenarios, config_.threads);
    };
    const Parameters defaults = this->defaults();
    calibration.best = defaults;
    calibration.bestLoss = std::numeric_limits<double>::infinity();
    auto consider = [&](const Parameters& p, double loss, bool fromGrid) {
        calibration.evaluated.push_back({p, loss, fromGrid});
        if (loss < calibration.bestLoss) {
            calibration.bestLoss = loss;
            calibration.best = p;
        }
    };
    const bool grid = config_.search.find("grid") != std::string::npos;
    const bool simplex = config_.search.find("nelder-mead") != std::string::npos;
    if (grid) {
        const std::vector<double> cs = config_.coefficientRange
                                           ? linspace(*config_.coefficientRange)
                                           : std::vector<double>{defaults.coefficient};
        const std::vector<double> os = config_.offsetRange
                                           ? linspace(*config_.offsetRange)
                                           : std::vector<double>{defaults.angleOffset};
        calibration.gridCoefficients = cs.size();
        calibration.gridOffsets = os.size();
        std::vector<Parameters> scenarios;
        for (double c : cs) {
            for (double o : os) {
                scenarios.push_back({c, o});
            }
        }
        const std::vector<double> losses = map(scenarios);
        for (std::size_t k = 0; k < scenarios.size(); ++k) {
            consider(scenarios[k], losses[k], true);
        }
    }
    if (simplex) {
        // Nelder–Mead over the free parameters, each scaled to its range and kept inside it.
        std::vector<const Range*> ranges;
        if (config_.coefficientRange) {
            ranges.push_back(&*config_.coefficientRange);
        }
        if (config_.offsetRange) {
            ranges.push_back(&*config_.offsetRange);
        }
        const std::size_t dims = ranges.size();
        auto toParameters = [&](const std::vector<double>& x) {
            Parameters p = calibration.best;
            std::size_t d = 0;
            if (config_.coefficientRange) {
                p.coefficient = std::clamp(x[d++], ranges[0]->min, ranges[0]->max);
            }
            if (config_.offsetRange) {
                p.angleOffset =
                    std::clamp(x[d], config_.offsetRange->min, config_.offsetRange->max);
            }
            return p;
        };
        std::vector<double> start;
        if (config_.coefficientRange) {
            start.push_back(calibration.best.coefficient);
        }
        if (config_.offsetRange) {
            start.push_back(calibration.best.angleOffset);
        }
        std::vector<std::vector<double>> vertex{start};
        for (std::size_t d = 0; d < dims; ++d) {
            std::vector<double> v = start;
            const Range& r = *ranges[d];
            const double step = (r.max - r.min) / std::max(2, r.steps - 1) / 2;
            v[d] = v[d] + step <= r.max ? v[d] + step : v[d] - step;
            vertex.push_back(v);
        }
        std::vector<Parameters> first;
        for (const auto& v : vertex) {
            first.push_back(toParameters(v));
        }
        std::vector<double> value = map(first);
        for (std::size_t k = 0; k < vertex.size(); ++k) {
            consider(first[k], value[k], false);
        }
        int evaluations = static_cast<int>(vertex.size());
        auto evaluate = [&](const std::vector<double>& x) {
            const Parameters p = toParameters(x);
            const double loss = map({p})[0];
            consider(p, loss, false);
            ++evaluations;
            return loss;
        };
        while (evaluations < config_.maxEvaluations) {
            std::vector<std::size_t> order(vertex.size());
            for (std::size_t k = 0; k < order.size(); ++k) {
                order[k] = k;
            }
            std::sort(order.begin(), order.end(),
                      [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });
            const std::size_t best = order.front(), worst = order.back();
            const std::size_t second = order[order.size() - 2];
            double size = 0;
            for (std::size_t k = 0; k < vertex.size(); ++k) {
                for (std::size_t d = 0; d < dims; ++d) {
                    const double span = ranges[d]->max - ranges[d]->min;
                    size = std::max(
                        size, std::fabs(vertex[k][d] - vertex[best][d]) / (span > 0 ? span : 1));
                }
            }
            if (size < 1e-4 ||
                (std::isfinite(value[worst]) && std::fabs(value[worst] - value[best]) < 1e-9)) {
                break;
            }
            std::vector<double> centre(dims, 0);
            for (std::size_t k : order) {
                if (k != worst) {
                    for (std::size_t d = 0; d < dims; ++d) {
                        centre[d] += vertex[k][d] / static_cast<double>(dims);
                    }
                }
            }
            auto along = [&](double t) {
                std::vector<double> x(dims);
                for (std::size_t d = 0; d < dims; ++d) {
                    x[d] = centre[d] + t * (vertex[worst][d] - centre[d]);
                }
                return x;
            };
            const std::vector<double> reflected = along(-1);
            const double fr = evaluate(reflected);
            if (fr < value[best]) {
                const std::vector<double> expanded = along(-2);
                const double fe = evaluate(expanded);
                vertex[worst] = fe < fr ? expanded : reflected;
                value[worst] = std::min(fe, fr);
            } else if (fr < value[second]) {
                vertex[worst] = reflected;
                value[worst] = fr;
            } else {
                const std::vector<double> contracted = fr < value[worst] ? along(-0.5) : along(0.5);
                const double fc = evaluate(contracted);
                if (fc < std::min(fr, value[worst])) {
                    vertex[worst] = contracted;
                    value[worst] = fc;
                } else {
                    for (std::size_t k : order) {
                        if (k == best) {
                            continue;
                        }
                        for (std::size_t d = 0; d < dims; ++d) {
                            vertex[k][d] = vertex[best][d] + 0.5 * (vertex[k][d] - vertex[best][d]);
                        }
                        value[k] = evaluate(vertex[k]);
                    }
                }
            }
        }
    }
    calibration.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return calibration;
}

}  // namespace lido::study
