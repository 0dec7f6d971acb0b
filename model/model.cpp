// The one-line shoreline model.
//
// Every stored quantity is a single-precision real; every expression is evaluated in double
// precision and rounded to single (fp::store) only where its result is stored, in exactly the
// order written here. The exact results of the model and of the scripts depend on it.
#include "model/model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/checked.h"

namespace lido::model {

namespace {

using fp::real;
using fp::wide;

std::size_t at(std::int32_t index) {
    return static_cast<std::size_t>(index);
}

bool sameBits(real a, real b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

constexpr wide kNaN = std::numeric_limits<wide>::quiet_NaN();

// Working values of one step, one per point of the active stretch.
template <typename T>
using PerPoint = std::array<T, kLastActivePoint + 2>;

// Detection of a sweep that would never end. The sweep is a deterministic function of the current
// point and the face rates, so a state that repeats means it would repeat for ever, and every such
// cycle steps back somewhere. The states at held points that step back are compared with a
// checkpoint (Brent's method); a repeat makes that point accept its limit and advance instead.
// A cap on the passes of one step stops stepping back altogether, so that every step ends.
class CycleGuard {
  public:
    using Faces = std::array<real, kMaxPoints + 2>;

    CycleGuard(std::int32_t first, std::int32_t last, const Faces& flux)
        : first_(at(first)), count_(at(last) + 2 - at(first)), flux_(flux) {}

    void onPass() { ++passes_; }
    void onPasses(std::size_t count) { passes_ += static_cast<long>(count); }

    // A held point i is about to step back, its faces written: true when it must advance.
    bool mustAdvance(std::int32_t i) {
        if (passes_ > kPassCap) [[unlikely]] {
            return true;
        }
        const real* faces = flux_.data() + first_;
        if (haveCheckpoint_ && i == savedPoint_ &&
            std::memcmp(saved_.data(), faces, count_ * sizeof(real)) == 0) {
            // The search starts afresh from the state the resolution leads to.
            haveCheckpoint_ = false;
            period_ = 1;
            return true;
        }
        if (!haveCheckpoint_ || ++sinceCheckpoint_ == period_) {
            std::memcpy(saved_.data(), faces, count_ * sizeof(real));
            savedPoint_ = i;
            haveCheckpoint_ = true;
            sinceCheckpoint_ = 0;
            period_ *= 2;
        }
        return false;
    }

  private:
    static constexpr long kPassCap = 50'000'000;

    std::size_t first_;
    std::size_t count_;
    const Faces& flux_;
    long passes_ = 0;
    bool haveCheckpoint_ = false;
    std::int32_t savedPoint_ = 0;
    long sinceCheckpoint_ = 0;
    long period_ = 1;
    // The faces of the active stretch only: it never reaches beyond the fixed bounds.
    std::array<real, kLastActivePoint + 2> saved_;
};

}  // namespace

void resetClock(SessionRecords& records) {
    records.state.clock = 0;
}

std::optional<std::int64_t> stepCount(float dt, float endTime) {
    real clock = 0;
    std::int64_t steps = 0;
    while (!(clock > endTime)) {
        ++steps;
        const auto next = static_cast<real>(static_cast<wide>(clock) + static_cast<wide>(dt));
        if (std::isinf(next)) {
            return steps;
        }
        if (!(next > clock)) {
            return std::nullopt;
        }
        clock = next;
    }
    return steps;
}

void prepareRun(SessionRecords& records) {
    ModelState& state = records.state;
    const WaveClimate& climate = records.climate;
    state.steps = 0;
    for (std::int32_t i = records.window.activeFirst; i <= records.window.activeLast; ++i) {
        const std::size_t k = at(i);
        state.depthFailure[k].reset();
        try {
            state.inverseDepth[k] = fp::divide(1.0, static_cast<wide>(climate.activeDepth[k]));
        } catch (const RunTimeError& error) {
            state.inverseDepth[k] = kNaN;
            state.depthFailure[k] = error;
        }
        if (i == records.window.activeLast) {
            break;
        }
        const real h = fp::store((static_cast<wide>(climate.waveHeight[k + 1]) +
                                  static_cast<wide>(climate.waveHeight[k])) /
                                 2.0);
        state.heightFailure[k].reset();
        try {
            state.heightFactor[k] = fp::power(static_cast<wide>(h), kHeightExponent);
        } catch (const RunTimeError& error) {
            state.heightFactor[k] = kNaN;
            state.heightFailure[k] = error;
        }
    }
}

namespace {

// The rates one by one, with every check in the order of the formula: the arc tangent's, the
// sine's, the height factor's and the rate's own. A failure carries its point.
void computeTransportRatesChecked(SessionRecords& records) {
    ModelState& state = records.state;
    const wide dx = static_cast<wide>(records.climate.dx);
    const float* shore = records.coastline.shore.data();
    const float* angle = records.climate.waveAngle.data();
    std::int32_t i = records.window.activeFirst;
    try {
        for (; i < records.window.activeLast; ++i) {
            const std::size_t k = at(i);
            // The change of shore position across point i stays in double precision; the slope's
            // arc tangent is the shoreline's orientation.
            const wide d = static_cast<wide>(shore[k + 1]) - static_cast<wide>(shore[k - 1]);
            const real alpha =
                fp::store(static_cast<wide>(angle[k]) - fp::arcTangent(d / 2.0 / dx));
            // Left to right: the sine's failure comes before the power's.
            const wide s = fp::sine(2.0 * static_cast<wide>(alpha));
            if (state.heightFailure[k]) [[unlikely]] {
                throw *state.heightFailure[k];
            }
            state.flux[k + 1] = fp::store(s * kTransportFactor * state.heightFactor[k]);
        }
    } catch (RunTimeError& error) {
        error.place().point = i;
        throw;
    }
}

}  // namespace

// The same arithmetic in phases over the whole stretch: the slopes, then the arc tangents, then
// the sines, then the rates, so that the calls of one phase do not wait for each other. Anything
// the checks would refuse (a NaN, a sine argument of 2^63 or more, a failed height factor, which
// is NaN, a rate beyond the single range) leaves a value the last phase sees, and the rates are
// then done again one by one with every check in its place.
void computeTransportRates(SessionRecords& records) {
    const std::int32_t first = records.window.activeFirst;
    const std::int32_t last = records.window.activeLast;
    if (first >= last) {
        return;
    }
    ModelState& state = records.state;
    const wide dx = static_cast<wide>(records.climate.dx);
    const float* shore = records.coastline.shore.data();
    const float* angle = records.climate.waveAngle.data();
    PerPoint<wide> slope, turn;
    for (std::size_t k = at(first); k < at(last); ++k) {
        slope[k] = (static_cast<wide>(shore[k + 1]) - static_cast<wide>(shore[k - 1])) / 2.0 / dx;
    }
    for (std::size_t k = at(first); k < at(last); ++k) {
        slope[k] = std::atan(slope[k]);
    }
    for (std::size_t k = at(first); k < at(last); ++k) {
        // Twice the angle stored as single, relative to the shoreline's orientation.
        turn[k] =
            2.0 * static_cast<wide>(static_cast<real>(static_cast<wide>(angle[k]) - slope[k]));
    }
    bool plain = true;
    for (std::size_t k = at(first); k < at(last); ++k) {
        plain = plain && std::fabs(turn[k]) < fp::kTwoTo63;
        const real rate =
            static_cast<real>(std::sin(turn[k]) * kTransportFactor * state.heightFactor[k]);
        plain = plain && std::isfinite(rate);
        state.flux[k + 1] = rate;
    }
    if (!plain) [[unlikely]] {
        computeTransportRatesChecked(records);
    }
}

void updateShoreline(SessionRecords& records) {
    const RunWindow& window = records.window;
    if (window.activeFirst > window.activeLast) {
        return;
    }
    ModelState& state = records.state;
    Coastline& coastline = records.coastline;
    const WaveClimate& climate = records.climate;
    auto& flux = state.flux;
    const wide dx = static_cast<wide>(climate.dx);
    const wide dt = static_cast<wide>(climate.dt);
    const std::size_t first = at(window.activeFirst);
    const std::size_t last = at(window.activeLast);

    // Every point's candidate from the faces as the rates left them, in one pass. A point whose
    // faces no held point has rewritten takes its candidate as it is; a candidate that is not
    // finite (a balance or a position beyond the single range, a failed depth, which is NaN)
    // sends the point through the checked arithmetic below, which reports the failure.
    PerPoint<real> balance, candidate;
    for (std::size_t k = first; k <= last; ++k) {
        balance[k] = static_cast<real>(static_cast<wide>(flux[k + 1]) - static_cast<wide>(flux[k]));
    }
    if (window.sourceIndex >= window.activeFirst && window.sourceIndex <= window.activeLast) {
        const std::size_t k = at(window.sourceIndex);
        balance[k] = static_cast<real>(static_cast<wide>(flux[k + 1]) - static_cast<wide>(flux[k]) +
                                       static_cast<wide>(climate.pointTerm));
    }
    for (std::size_t k = first; k <= last; ++k) {
        candidate[k] =
            static_cast<real>(static_cast<wide>(state.shoreOld[k]) -
                              state.inverseDepth[k] * static_cast<wide>(balance[k]) * dt / dx);
    }
    // The points the sweep must look at (bit k - first for point k): those held at their limit
    // and those whose candidate is not finite. Any other point whose faces are as the rates left
    // them takes its candidate and advances, so the sweep passes over it in one go.
    std::uint64_t attention = 0;
    for (std::size_t k = first; k <= last; ++k) {
        const real y = candidate[k];
        if (coastline.limit[k] > y || !std::isfinite(y)) {
            attention |= std::uint64_t{1} << (k - first);
        }
    }
    // The faces a held point has rewritten in this sweep: bit f - first for face f.
    std::uint64_t rewritten = 0;

    CycleGuard guard(window.activeFirst, window.activeLast, flux);
    std::int32_t i = window.activeFirst;
    try {
        while (i <= window.activeLast) {
            const std::size_t k = at(i);
            // Points with faces k and k + 1 untouched and no attention bit are passed over.
            const std::uint64_t ahead = (attention | rewritten | (rewritten >> 1)) >> (k - first);
            if ((ahead & 1) == 0) {
                const std::size_t passed =
                    ahead == 0 ? last + 1 - k : static_cast<std::size_t>(std::countr_zero(ahead));
                std::copy_n(candidate.begin() + static_cast<std::ptrdiff_t>(k), passed,
                            coastline.shore.begin() + static_cast<std::ptrdiff_t>(k));
                guard.onPasses(passed);
                i += static_cast<std::int32_t>(passed);
                continue;
            }
            guard.onPass();
            const std::uint64_t faces = std::uint64_t{3} << (k - first);
            real y = candidate[k];
            if ((rewritten & faces) != 0 || !std::isfinite(y)) [[unlikely]] {
                const wide s = i == window.sourceIndex ? static_cast<wide>(climate.pointTerm) : 0.0;
                const real dq =
                    fp::store(static_cast<wide>(flux[k + 1]) - static_cast<wide>(flux[k]) + s);
                if (state.depthFailure[k]) [[unlikely]] {
                    throw *state.depthFailure[k];
                }
                y = fp::store(static_cast<wide>(state.shoreOld[k]) -
                              state.inverseDepth[k] * static_cast<wide>(dq) * dt / dx);
            }
            const real lim = coastline.limit[k];
            if (!(lim > y)) {
                coastline.shore[k] = y;
                ++i;
                continue;
            }
            // Held at the limit: cut back the face through which sediment leaves so that the
            // point gives away only its excess above the limit, c = depth * excess * dx / dt.
            const wide s = i == window.sourceIndex ? static_cast<wide>(climate.pointTerm) : 0.0;
            const wide depth = static_cast<wide>(climate.activeDepth[k]);
            const real e = fp::store(static_cast<wide>(state.shoreOld[k]) - static_cast<wide>(lim));
            coastline.shore[k] = lim;
            // At the point-term index the faces must also carry the point term, so that the
            // point's balance on its return (which counts the term once more) lands it on its
            // limit.
            const wide c = fp::divide(depth * static_cast<wide>(e) * dx, dt) - s;
            if (flux[k] >= 0) {
                flux[k + 1] = fp::store(c + static_cast<wide>(flux[k]));
                rewritten |= std::uint64_t{2} << (k - first);
                ++i;
                continue;
            }
            real left;
            real right = flux[k + 1];
            if (flux[k + 1] <= 0) {
                left = fp::store(static_cast<wide>(flux[k + 1]) - c);
            } else {
                left = fp::store(-c / 2.0);
                right = fp::store(c / 2.0);
            }
            // Rates that are already in place would send the sweep round the same loop again:
            // the point's candidate misses its limit by a rounding residue only. It stays at its
            // limit.
            const bool unchanged = sameBits(left, flux[k]) && sameBits(right, flux[k + 1]);
            flux[k] = left;
            flux[k + 1] = right;
            rewritten |= faces;
            if (unchanged || guard.mustAdvance(i)) {
                ++i;
            } else {
                --i;
            }
        }
    } catch (RunTimeError& error) {
        error.place().point = i;
        throw;
    }
}

void runStep(SessionRecords& records) {
    const std::int32_t first = records.window.activeFirst;
    const std::int32_t last = records.window.activeLast;
    if (first > last) {
        return;
    }
    // Only the active points' old positions are read; points beyond the coastline keep 0.
    const std::int32_t copyLast =
        last < records.coastline.pointCount ? last : records.coastline.pointCount;
    for (std::int32_t i = first; i <= copyLast; ++i) {
        records.state.shoreOld[at(i)] = records.coastline.shore[at(i)];
    }
    computeTransportRates(records);
    // No transport enters or leaves the active stretch through its ends.
    records.state.flux[at(first)] = 0;
    records.state.flux[at(last) + 1] = 0;
    updateShoreline(records);
}

bool runTimeLoop(SessionRecords& records, const std::atomic<bool>* stop) {
    prepareRun(records);
    ModelState& state = records.state;
    try {
        while (!(state.clock > records.climate.endTime)) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) [[unlikely]] {
                return false;
            }
            ++state.steps;
            runStep(records);
            state.clock =
                fp::store(static_cast<wide>(state.clock) + static_cast<wide>(records.climate.dt));
        }
        return true;
    } catch (RunTimeError& error) {
        error.place().step = state.steps;
        throw;
    }
}

}  // namespace lido::model
