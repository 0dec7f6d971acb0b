// The one-line shoreline model.
//
// Every stored quantity is a single-precision real; every expression is evaluated in double
// precision and rounded to single (fp::store) only where its result is stored, in exactly the
// order written here. The exact results of the model and of the scripts depend on it.
#include "model/model.h"

#include <bit>
#include <cstring>

#include "runtime/checked.h"
#include "runtime/fatal.h"

namespace lido::model {

namespace {

using fp::real;
using fp::wide;

constexpr real kTransportCoeff = 0.033333335f;  // 1/30 rounded to single precision
constexpr real kTransportScale = 1.28f;         // scale factor
constexpr real kTransportDivisor = 0.01f;       // divisor
constexpr wide kHeightExponent = 3.5;           // the rate grows with the height to this power
// The three coefficients combined in double precision: 4.266666889190674.
constexpr wide kTransportFactor = static_cast<wide>(kTransportCoeff) *
                                  static_cast<wide>(kTransportScale) /
                                  static_cast<wide>(kTransportDivisor);

std::size_t at(std::int32_t index) {
    return static_cast<std::size_t>(index);
}

bool sameBits(real a, real b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Detection of a sweep that would never end. The sweep is a deterministic function of the current
// point and the face rates, so a state that repeats means it would repeat for ever, and every such
// cycle steps back somewhere. The states at held points that step back are compared with a
// checkpoint (Brent's method); a repeat makes that point accept its limit and advance instead.
// A cap on the passes of one step stops stepping back altogether, so that every step ends.
class CycleGuard {
  public:
    using Faces = std::array<real, input::kMaxPoints + 2>;

    CycleGuard(std::int32_t first, std::int32_t last, const Faces& flux)
        : first_(at(first)), count_(at(last) + 2 - at(first)), flux_(flux) {}

    void onPass() { ++passes_; }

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
    Faces saved_;  // written before it is read: no need to clear it every step
};

}  // namespace

void resetClock(ModelState& state) {
    state.clock = 0;
}

void prepareRun(ModelState& state, const input::WaveClimate& climate,
                const input::RunWindow& window) {
    for (std::int32_t i = window.activeFirst; i <= window.activeLast; ++i) {
        const std::size_t k = at(i);
        state.depthFailure[k] = 0;
        try {
            state.inverseDepth[k] = fp::divide(1.0, static_cast<wide>(climate.activeDepth[k]));
        } catch (const RunTimeError& error) {
            state.depthFailure[k] = error.number();
        }
        if (i == window.activeLast) {
            break;
        }
        const real h = fp::store((static_cast<wide>(climate.waveHeight[k + 1]) +
                                  static_cast<wide>(climate.waveHeight[k])) /
                                 2.0);
        state.heightFailure[k] = 0;
        try {
            state.heightFactor[k] = fp::power(static_cast<wide>(h), kHeightExponent);
        } catch (const RunTimeError& error) {
            state.heightFailure[k] = error.number();
        }
    }
}

namespace {

[[noreturn]] void failAgain(int number) {
    switch (number) {
        case 6103:
            fp::failDivideByZero();
        case 6101:
            fp::failInvalid();
        case 6201:
            failMath(6201, "**: DOMAIN error");
        case 6202:
            failMath(6202, "**: SING error");
        default:
            failMath(6203, "**: OVERFLOW error");
    }
}

}  // namespace

void computeTransportRates(ModelState& state, const input::Coastline& coastline,
                           const input::WaveClimate& climate, const input::RunWindow& window) {
    const wide dx = static_cast<wide>(climate.dx);
    const float* shore = coastline.shore.data();
    const float* angle = climate.waveAngle.data();
    for (std::int32_t i = window.activeFirst; i < window.activeLast; ++i) {
        const std::size_t k = at(i);
        // The change of shore position across point i stays in double precision; the slope's
        // arc tangent is the shoreline's orientation.
        const wide d = static_cast<wide>(shore[k + 1]) - static_cast<wide>(shore[k - 1]);
        const real alpha = fp::store(static_cast<wide>(angle[k]) - fp::arcTangent(d / 2.0 / dx));
        // Left to right: the sine's failure comes before the power's.
        const wide s = fp::sine(2.0 * static_cast<wide>(alpha));
        if (state.heightFailure[k] != 0) [[unlikely]] {
            failAgain(state.heightFailure[k]);
        }
        state.flux[k + 1] = fp::store(s * kTransportFactor * state.heightFactor[k]);
    }
}

void updateShoreline(ModelState& state, input::Coastline& coastline,
                     const input::WaveClimate& climate, const input::RunWindow& window) {
    if (window.activeFirst > window.activeLast) {
        return;
    }
    auto& flux = state.flux;
    const wide dx = static_cast<wide>(climate.dx);
    const wide dt = static_cast<wide>(climate.dt);
    CycleGuard guard(window.activeFirst, window.activeLast, flux);
    std::int32_t i = window.activeFirst;
    while (i <= window.activeLast) {
        guard.onPass();
        const std::size_t k = at(i);
        const bool atSource = i == window.sourceIndex;
        const wide s = atSource ? static_cast<wide>(climate.pointTerm) : 0.0;
        const real dq = fp::store(static_cast<wide>(flux[k + 1]) - static_cast<wide>(flux[k]) + s);
        const wide depth = static_cast<wide>(climate.activeDepth[k]);
        if (state.depthFailure[k] != 0) [[unlikely]] {
            failAgain(state.depthFailure[k]);
        }
        const real y = fp::store(static_cast<wide>(state.shoreOld[k]) -
                                 state.inverseDepth[k] * static_cast<wide>(dq) * dt / dx);
        const real lim = coastline.limit[k];
        if (!(lim > y)) {
            coastline.shore[k] = y;
            ++i;
            continue;
        }
        // Held at the limit: cut back the face through which sediment leaves so that the point
        // gives away only its excess above the limit, c = depth * excess * dx / dt per step.
        const real e = fp::store(static_cast<wide>(state.shoreOld[k]) - static_cast<wide>(lim));
        coastline.shore[k] = lim;
        // At the point-term index the faces must also carry the point term, so that the point's
        // balance on its return (which counts the term once more) lands it on its limit.
        const wide c = fp::divide(depth * static_cast<wide>(e) * dx, dt) - s;
        if (flux[k] >= 0) {
            flux[k + 1] = fp::store(c + static_cast<wide>(flux[k]));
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
        // Rates that are already in place would send the sweep round the same loop again: the
        // point's candidate misses its limit by a rounding residue only. It stays at its limit.
        const bool unchanged = sameBits(left, flux[k]) && sameBits(right, flux[k + 1]);
        flux[k] = left;
        flux[k + 1] = right;
        if (unchanged || guard.mustAdvance(i)) {
            ++i;
        } else {
            --i;
        }
    }
}

void runStep(ModelState& state, input::Coastline& coastline, const input::WaveClimate& climate,
             const input::RunWindow& window) {
    const std::int32_t first = window.activeFirst;
    const std::int32_t last = window.activeLast;
    if (first > last) {
        return;
    }
    // Only the active points' old positions are read; points beyond the coastline keep 0.
    const std::int32_t copyLast = last < coastline.pointCount ? last : coastline.pointCount;
    for (std::int32_t i = first; i <= copyLast; ++i) {
        state.shoreOld[at(i)] = coastline.shore[at(i)];
    }
    computeTransportRates(state, coastline, climate, window);
    // No transport enters or leaves the active stretch through its ends.
    state.flux[at(first)] = 0;
    state.flux[at(last) + 1] = 0;
    updateShoreline(state, coastline, climate, window);
}

void runTimeLoop(ModelState& state, input::Coastline& coastline, const input::WaveClimate& climate,
                 const input::RunWindow& window) {
    prepareRun(state, climate, window);
    while (!(state.clock > climate.endTime)) {
        runStep(state, coastline, climate, window);
        state.clock = fp::store(static_cast<wide>(state.clock) + static_cast<wide>(climate.dt));
    }
}

}  // namespace lido::model
