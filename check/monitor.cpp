// The steps of a run, taken once more on a copy of the records and measured.
#include "monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace lido::check {

namespace {

// Replays a run on a copy of its state and measures each step, leaving the caller's records as
// they were. watchSteps steps the session records, watchFaceCentredSteps steps a copy of the
// face-centred model, and sandAt repeats the first kind of replay with another time step, for its
// sand volumes. In both watch functions the wave angles are measured before a step, on the
// shoreline that step starts from, and its results are gathered after it. A RunTimeError ends a
// replay early, and the watch functions then set failed and keep what they had measured.
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kPi = 3.141592653589793;
// Short waves count as grown once they reach this size, in the unit of positions: a wave of
// three or four spacings and 0.01 high, the scripts' resolution, measures about 0.024.
constexpr double kGrowthFloor = 0.02;

// The end is cut to the coastline's point count, so that a stretch reaching past it does not read
// points the coastline lacks. Element 0 is the point activeFirst, an offset that callers add back.
std::vector<double> drawnStretch(const model::SessionRecords& records) {
    std::vector<double> shore;
    const std::int32_t last = std::min(records.window.activeLast, records.coastline.pointCount);
    for (std::int32_t j = records.window.activeFirst; j <= last; ++j) {
        shore.push_back(static_cast<double>(records.coastline.shore[static_cast<std::size_t>(j)]));
    }
    return shore;
}

// Watches the short waves step by step for growth that goes on: at least 1.7 times as large
// after each of four windows of k steps in a row (a steady factor, as an unstable eigenmode
// grows, where a developing shape slows down) and at the floor by the end; windows of 2, 4, 16,
// 64 and 256 steps.
class GrowthDetector {
  public:
    // Steps must come one by one from 1, because sizes are looked up by step number in a ring.
    // Once growth is found, the first finding stands.
    void take(std::int64_t step, double size, std::int32_t at) {
        history_[index(step)] = size;
        if (found_) {
            return;
        }
        // Shorter windows are tried first. With k = 2 the earliest hit is at step 9, comparing
        // steps 9, 7, 5, 3 and 1; four factors of 1.7 mean growth of at least 8.35 times.
        for (const std::int64_t k : {2, 4, 16, 64, 256}) {
            // Skips windows that would reach back before step 1, where nothing was recorded.
            if (step <= kWindows * k || size < kGrowthFloor) {
                continue;
            }
            bool growing = true;
            for (std::int64_t w = 0; w < kWindows && growing; ++w) {
                const double later = history_[index(step - w * k)];
                const double earlier = history_[index(step - (w + 1) * k)];
                // Without the test for earlier > 0, a flat shoreline would pass, as 0 is not less
                // than 1.7 times 0.
                growing = earlier > 0 && later >= kFactor * earlier;
            }
            if (growing) {
                found_ = Growth{.fromStep = step - kWindows * k,
                                .seenStep = step,
                                .from = history_[index(step - kWindows * k)],
                                .to = size,
                                .point = at};
                return;
            }
        }
    }
    const std::optional<Growth>& found() const { return found_; }

  private:
    static constexpr std::int64_t kWindows = 4;
    static constexpr double kFactor = 1.7;
    // The longest look back is 4 * 256 = 1024 steps, and the current step needs a place too, hence
    // 1025. With one place fewer, the newest size would overwrite the oldest one still compared.
    static constexpr std::int64_t kKept = kWindows * 256 + 1;
    static std::size_t index(std::int64_t step) { return static_cast<std::size_t>(step % kKept); }

    std::vector<double> history_ = std::vector<double>(static_cast<std::size_t>(kKept), 0.0);
    std::optional<Growth> found_;
};

// Before a step: the stability of every face, waves above 45 degrees, the drift at the low end.
void measureFaces(const model::SessionRecords& records, const std::vector<model::Face>& faces,
                  std::int64_t step, StepWatch& watch, std::vector<bool>& high) {
    const double dx = static_cast<double>(records.climate.dx);
    const double dt = static_cast<double>(records.climate.dt);
    for (const model::Face& face : faces) {
        // Written as a negation so that a height that is not a number is skipped as well.
        if (!(face.height > 0) || !std::isfinite(face.angle)) {
            continue;
        }
        if (std::isfinite(face.rate)) {
            watch.largestRate = std::max(watch.largestRate, std::fabs(face.rate));
        }
        if (std::fabs(face.angle) > kQuarterPi) {
            if (watch.highAngleStep == 0) {
                watch.highAngleStep = step;
            }
            high[static_cast<std::size_t>(face.point)] = true;
            if (std::fabs(face.angle) > watch.steepest) {
                watch.steepest = std::fabs(face.angle);
                watch.steepestPoint = face.point;
                watch.steepestStep = step;
            }
            // Past 45 degrees the cosine of twice the angle is no longer positive, so such a face
            // is recorded as steep and gives no stability number.
            continue;
        }
        if (!(face.depth > 0) || !(std::cos(2.0 * face.angle) > 0)) {
            continue;
        }
        const double r = model::stabilityNumber(face, dt, dx);
        if (!watch.largestR || r > *watch.largestR) {
            watch.largestR = r;
            watch.rStep = step;
            watch.rPoint = face.point;
            watch.rLargestStableDt = model::largestStableDt(face, dx);
            // A copy of all the faces at this step, since the list is updated in place before the
            // next one.
            watch.worstFaces = faces;
        }
    }
    // The first face counts as the low end only if it lies at activeFirst; the list may begin
    // elsewhere.
    if (!faces.empty() && faces.front().point == records.window.activeFirst &&
        std::isfinite(faces.front().rate)) {
        const double q = faces.front().rate;
        if (step == 1) {
            watch.lowDriftStart = q;
        }
        // The first step sets both bounds, so that the starting values of the fields do not enter
        // the range.
        watch.lowDriftLeast = step == 1 ? q : std::min(watch.lowDriftLeast, q);
        watch.lowDriftMost = step == 1 ? q : std::max(watch.lowDriftMost, q);
        // Holds a sum for now; watchSteps divides it by the number of steps.
        watch.lowDriftMean += q;
    }
    if (!faces.empty() && std::isfinite(faces.back().rate)) {
        watch.highDriftMean += faces.back().rate;
    }
}

// Adds up volumes moved regardless of direction, so gains and losses do not cancel. With dx 100
// and an active depth of 5, one point moving 2 forward and another 2 back give 1000 + 1000 = 2000.
double volumeBetween(const model::SessionRecords& records, const std::vector<double>& before) {
    const std::vector<double> after = drawnStretch(records);
    const double dx = static_cast<double>(records.climate.dx);
    double moved = 0;
    for (std::size_t k = 0; k < after.size() && k < before.size(); ++k) {
        const auto j = static_cast<std::size_t>(records.window.activeFirst) + k;
        moved += static_cast<double>(records.climate.activeDepth[j]) * std::fabs(dx) *
                 std::fabs(after[k] - before[k]);
    }
    return moved;
}

}  // namespace

StepWatch watchSteps(const model::SessionRecords& start) {
    StepWatch watch;
    auto records = std::make_unique<model::SessionRecords>(start);
    // Without a valid step count the loop does not run, and the watch reports no steps.
    const std::int64_t steps =
        model::stepCount(start.climate.dt, start.climate.endTime).value_or(0);
    const std::vector<double> before = drawnStretch(start);
    std::vector<model::Face> faces = model::stretchFaces(start);
    const double dx = static_cast<double>(start.climate.dx);
    for (const model::Face& face : faces) {
        if (face.factor > 0 && face.depth > 0) {
            // Taken once, from the faces as they stand at the start; the smallest value over the
            // faces is kept.
            watch.safeDt = std::min(watch.safeDt, model::safeDt(face, dx));
        }
    }
    GrowthDetector growth;
    std::vector<bool> high(static_cast<std::size_t>(model::kLastActivePoint) + 2, false);
    try {
        // Inside the try, so that a RunTimeError raised while preparing is reported as a failure
        // with no steps done.
        model::prepareRun(*records);
        for (std::int64_t step = 1; step <= steps; ++step) {
            model::updateFaces(*records, faces);
            measureFaces(*records, faces, step, watch, high);
            ++records->state.steps;
            model::runStep(*records);
            // Set after runStep returns, so a step that fails is not counted.
            watch.steps = step;
            watch.roundingVolume += model::stepRoundingVolume(*records);
            // The position found is an offset within the drawn stretch; activeFirst turns it into
            // a point number.
            const model::ShortWaves waves = model::shortWaves(drawnStretch(*records));
            growth.take(step, waves.size,
                        records->window.activeFirst + static_cast<std::int32_t>(waves.at));
        }
    } catch (const RunTimeError&) {
        watch.failed = true;
    }
    // A run that took no step would otherwise divide by zero.
    if (watch.steps > 0) {
        watch.lowDriftMean /= static_cast<double>(watch.steps);
        watch.highDriftMean /= static_cast<double>(watch.steps);
    }
    // Turns the marks into a list of point numbers, ascending and without repeats however many
    // steps marked a point.
    for (std::size_t j = 0; j < high.size(); ++j) {
        if (high[j]) {
            watch.highAngle.push_back(static_cast<std::int64_t>(j));
        }
    }
    watch.growth = growth.found();
    // Also measured after a failure, over the shoreline as far as the replay got.
    watch.volumeMoved = volumeBetween(*records, before);
    return watch;
}

StepWatch watchFaceCentredSteps(const model::SessionRecords& start,
                                const model::FaceCentredRuns& runs) {
    StepWatch watch;
    // Copied, so that advancing it leaves the session's model alone. runs must hold a state, as it
    // is read without a test.
    model::FaceCentredModel state = *runs.state();
    const model::Stretch stretch = state.stretch();
    const model::WaveClimate& climate = start.climate;
    // The waves as the session's run takes them: the stretch's points from the wave table.
    const auto size = static_cast<std::size_t>(state.pointCount()) + 1;
    std::vector<double> height(size, 0.0), angle(size, 0.0), depth(size, 0.0);
    for (std::int32_t i = std::max(stretch.first, 1); i <= stretch.last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        height[k] = static_cast<double>(climate.waveHeight[k]);
        angle[k] = static_cast<double>(climate.waveAngle[k]);
        depth[k] = static_cast<double>(climate.activeDepth[k]);
    }
    state.setPointTerm(start.window.sourceIndex, static_cast<double>(climate.pointTerm));
    const double dx = static_cast<double>(climate.dx);
    const double dt = static_cast<double>(climate.dt);
    // Time goes on from the end of the last run. If that began at 100 and lasted 50, this one
    // starts at 150, and with dt 10 its third step starts at 170.
    const double time =
        runs.runs().empty() ? 0.0 : runs.runs().back().startTime + runs.runs().back().duration;
    const std::int64_t steps = model::stepCount(climate.dt, climate.endTime).value_or(0);
    std::vector<bool> high(size + 1, false);
    // A structure's face carries the drift along the coast's orientation on either side of it,
    // not along the step of the shoreline at the structure itself.
    std::vector<bool> structure(size + 1, false);
    for (const model::Structure& s : runs.options().structures) {
        structure[static_cast<std::size_t>(s.face)] = true;
    }
    try {
        for (std::int64_t step = 1; step <= steps; ++step) {
            // Done within the try, so that a RunTimeError raised here also counts as a failed run.
            if (step == 1) {
                state.setWaves({dx, height, angle, depth});
            }
            // Before the step: the waves against every inner face's own shoreline.
            const std::span<const double> y = state.shore();
            // Face j lies between points j - 1 and j, so the loop starts one past the first point.
            for (std::int32_t j = stretch.first + 1; j <= stretch.last; ++j) {
                const auto k = static_cast<std::size_t>(j);
                if (structure[k]) {
                    continue;
                }
                const double theta = (angle[k - 1] + angle[k]) / 2.0;
                const double a = theta - std::atan((y[k] - y[k - 1]) / dx);
                // Takes off whole half turns, which brings the angle between -90 and 90 degrees:
                // 3.0 radians becomes about -0.14.
                const double relative = a - kPi * std::round(a / kPi);
                // With no wave height on either side there are no waves, and the angle means
                // nothing.
                if (height[k - 1] + height[k] > 0 && std::fabs(relative) > kQuarterPi) {
                    if (watch.highAngleStep == 0) {
                        watch.highAngleStep = step;
                    }
                    // The face is recorded under its lower point, j - 1, as is the steepest one.
                    high[k - 1] = true;
                    if (std::fabs(relative) > watch.steepest) {
                        watch.steepest = std::fabs(relative);
                        watch.steepestPoint = j - 1;
                        watch.steepestStep = step;
                    }
                }
            }
            const model::StepReport report =
                state.advance(time + static_cast<double>(step - 1) * dt, dt);
            watch.steps = step;
            watch.subSteps += report.subSteps;
            watch.largestSubSteps = std::max(watch.largestSubSteps, report.subSteps);
            // Strictly greater, so of equal numbers the earliest step is kept.
            if (report.stabilityNumber > watch.cutR) {
                watch.cutR = report.stabilityNumber;
                watch.cutStep = step;
                watch.cutPoint = report.worstPoint;
            }
            watch.budget += report.budget;
        }
    } catch (const RunTimeError&) {
        watch.failed = true;
    }
    for (std::size_t j = 0; j < high.size(); ++j) {
        if (high[j]) {
            watch.highAngle.push_back(static_cast<std::int64_t>(j));
        }
    }
    return watch;
}

// Repeats the run with the given time step and the same end time; the step count is worked out
// anew from both.
Sand sandAt(const model::SessionRecords& start, float dt) {
    auto records = std::make_unique<model::SessionRecords>(start);
    records->climate.dt = dt;
    const std::int64_t steps = model::stepCount(dt, start.climate.endTime).value_or(0);
    const std::vector<double> before = drawnStretch(start);
    Sand sand;
    try {
        model::prepareRun(*records);
        for (std::int64_t step = 1; step <= steps; ++step) {
            ++records->state.steps;
            model::runStep(*records);
            sand.rounding += model::stepRoundingVolume(*records);
        }
    } catch (const RunTimeError&) {
        // A partial sum would look like a small rounding loss, so a failed replay gives a value
        // that is not a number. The volume moved is still measured.
        sand.rounding = std::numeric_limits<double>::quiet_NaN();
    }
    sand.moved = volumeBetween(*records, before);
    return sand;
}

}  // namespace lido::check
