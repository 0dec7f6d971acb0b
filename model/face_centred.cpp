// The face-centred scheme: face-centred rates, chosen ends, structures, sources, the limit line
// with sand conserved exactly, stable sub-steps, and the state in double precision.
#include "model/face_centred.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "runtime/checked.h"
#include "runtime/errors.h"

namespace lido::model {

namespace {

using fp::wide;

std::size_t at(std::int32_t index) {
    return static_cast<std::size_t>(index);
}

// The sine of 2 (theta - atan(slope)) fails for an argument of 2^63 or more; |atan| < pi / 2,
// so an angle below 2^61 keeps every argument below 2^63.
constexpr double kLargestAngle = 2305843009213693952.0;  // 2^61

// A bypass that follows from the length responds to the shoreline at the rate
// d^(-1/3); its bound takes d no smaller than this fraction of dx, so that a tip the shoreline
// just reaches does not ask for ever more sub-steps.
constexpr double kTipFloor = 1e-3;

// Runs f; a RunTimeError it throws carries the point.
template <typename F>
void atPoint(std::int32_t point, F&& f) {
    try {
        f();
    } catch (RunTimeError& error) {
        error.place().point = point;
        throw;
    }
}

[[noreturn]] void failAt(Error error, std::int32_t point) {
    RunTimeError failure(error);
    failure.place().point = point;
    throw failure;
}

// A position or a rate that left the double range: overflow, or invalid for a NaN.
[[noreturn]] void failNonFinite(double value, std::int32_t point) {
    failAt(std::isnan(value) ? Error::Invalid : Error::Overflow, point);
}

double overlap(double from, double to, double start, double end) {
    const double low = std::max(from, start);
    const double high = std::min(to, end);
    return high > low ? high - low : 0.0;
}

}  // namespace

Budget& Budget::operator+=(const Budget& other) {
    lowEnd += other.lowEnd;
    highEnd += other.highEnd;
    added += other.added;
    removed += other.removed;
    crossShore += other.crossShore;
    seaLevel += other.seaLevel;
    trend += other.trend;
    stored += other.stored;
    return *this;
}

FaceCentredModel::FaceCentredModel(FaceCentredOptions options, std::span<const double> shore,
                                   std::span<const double> limit)
    : options_(std::move(options)) {
    if (shore.empty() || shore.size() != limit.size() ||
        shore.size() > static_cast<std::size_t>(INT32_MAX - 2)) {
        throw std::invalid_argument(
            "FaceCentredModel: the shoreline and the limit line need one value per point, "
            "indexed from 1");
    }
    pointCount_ = static_cast<std::int32_t>(shore.size() - 1);
    checkOptions(options_, pointCount_);
    const Stretch stretch = stretchOf(options_, pointCount_);
    first_ = stretch.first;
    last_ = stretch.last;
    shore_.assign(shore.begin(), shore.end());
    limit_.assign(limit.begin(), limit.end());
    const std::size_t faces = at(pointCount_) + 2;
    for (auto* values :
         {&amplitude_, &angle_, &depthDx_, &inverseDepthDx_, &rate_, &source_, &next_, &scale_}) {
        values->assign(faces, 0.0);
    }
    drift_.assign(faces, FaceDrift{});
    terms_ = options_.terms.any();
    if (terms_) {
        for (auto* values : {&energyLessB_, &slopeA_, &accretionK_, &erosionK_, &seaRate_,
                             &trendRate_, &cross_, &fixed_, &exchange_}) {
            values->assign(faces, 0.0);
        }
        if (options_.terms.crossShore.on) {
            displacement_.assign(faces, 0.0);
            displacementMark_.assign(faces, 0.0);
        }
    }
    for (const Structure& given : options_.structures) {
        StructureState s;
        s.face = given.face;
        s.bypass = given.bypass;
        s.permeability = given.permeability;
        if (!given.bypass && !given.length) {
            s.bypass = 0.0;
        }
        if (given.length) {
            s.tip = (shore[at(given.face - 1)] + shore[at(given.face)]) / 2.0 + *given.length;
        }
        structures_.push_back(s);
    }
    std::sort(structures_.begin(), structures_.end(),
              [](const StructureState& a, const StructureState& b) { return a.face < b.face; });
    for (std::size_t k = 0; k < structures_.size(); ++k) {
        structures_[k].chordLow = k > 0 ? structures_[k - 1].face : first_;
        structures_[k].chordHigh = k + 1 < structures_.size() ? structures_[k + 1].face - 1 : last_;
    }
}

void FaceCentredModel::setShore(std::span<const double> shore) {
    if (shore.size() != shore_.size()) {
        throw std::invalid_argument("FaceCentredModel::setShore: one value per point, from 1");
    }
    shore_.assign(shore.begin(), shore.end());
}

void FaceCentredModel::resetDrift() {
    std::fill(drift_.begin(), drift_.end(), FaceDrift{});
    std::fill(exchange_.begin(), exchange_.end(), 0.0);
    displacementMark_.assign(displacement_.begin(), displacement_.end());
    fixedTime_ = 0;
}

// The exchange is kept lazily: what the constant terms made since the waves were set (their
// rates times the time advanced) and the cross-shore term's since the last mark (D dx times y_c's
// change) join the points' totals only when the waves change or the totals are read.
void FaceCentredModel::settleExchange() const {
    if (!terms_) {
        return;
    }
    const bool crossShore = options_.terms.crossShore.on;
    for (std::size_t k = at(first_), last = at(last_); k <= last; ++k) {
        exchange_[k] +=
            depthDx_[k] *
            (fixedTime_ * fixed_[k] + (crossShore ? displacement_[k] - displacementMark_[k] : 0.0));
    }
    if (crossShore) {
        displacementMark_.assign(displacement_.begin(), displacement_.end());
    }
    fixedTime_ = 0;
}

std::span<const double> FaceCentredModel::exchange() const {
    settleExchange();
    return exchange_;
}

void FaceCentredModel::setPointTerm(std::int32_t point, double rate) {
    const bool inside = point >= first_ && point <= last_;
    pointTermPoint_ = inside ? point : 0;
    pointTermRate_ = inside ? rate : 0.0;
}

void FaceCentredModel::setWaves(const Waves& waves, const ShoreForcing& forcing) {
    settleExchange();  // with the depths and rates it was made with
    if (first_ <= last_ && (waves.height.size() <= at(last_) || waves.angle.size() <= at(last_) ||
                            waves.depth.size() <= at(last_))) {
        throw std::invalid_argument("FaceCentredModel::setWaves: the waves must cover the stretch");
    }
    wavesSet_ = false;
    dx_ = waves.dx;
    rateBound_ = 0;
    worstPoint_ = first_;
    if (first_ > last_) {
        wavesSet_ = true;
        return;
    }
    const double scale = options_.law.scale();
    const double exponent = options_.law.exponent();
    // The faces first, in order, then the points: the order in which a step meets them.
    for (std::int32_t j = first_ + 1; j <= last_; ++j) {
        atPoint(j - 1, [&] {
            const std::size_t k = at(j);
            const double h = (waves.height[k - 1] + waves.height[k]) / 2.0;
            const double amplitude = scale * fp::power(h, exponent);
            if (!std::isfinite(amplitude)) {
                fp::failOverflow();
            }
            const double theta = (waves.angle[k - 1] + waves.angle[k]) / 2.0;
            if (std::isnan(theta)) {
                fp::failInvalid();
            }
            if (!(std::fabs(theta) < kLargestAngle)) {
                fail(Error::SineTotalLoss);
            }
            amplitude_[k] = amplitude;
            angle_[k] = theta;
        });
    }
    for (std::int32_t i = first_; i <= last_; ++i) {
        atPoint(i, [&] {
            const std::size_t k = at(i);
            const double depthDx = waves.depth[k] * dx_;
            if (!std::isfinite(depthDx)) {
                failNonFinite(depthDx, i);
            }
            depthDx_[k] = depthDx;
            inverseDepthDx_[k] = fp::divide(1.0, depthDx);
        });
    }
    // The stability bound per unit time: r = 2 amplitude dt / (D dx^2), D the face's smaller
    // depth, whatever the angle.
    const double dx2 = dx_ * dx_;
    for (std::int32_t j = first_ + 1; j <= last_; ++j) {
        const std::size_t k = at(j);
        const double depth = std::min(std::fabs(waves.depth[k - 1]), std::fabs(waves.depth[k]));
        const double bound = 2.0 * amplitude_[k] / (depth * dx2);
        if (bound > rateBound_) {
            rateBound_ = bound;
            worstPoint_ = j - 1;
        }
    }
    for (StructureState& s : structures_) {
        const std::size_t k = at(s.face);
        s.depth = (waves.depth[k - 1] + waves.depth[k]) / 2.0;
    }
    if (terms_) {
        setTerms(waves, forcing);
    }
    wavesSet_ = true;
}

// The shore terms' rates of the interval, and the stability bound with the cross-shore term's
// own rate: per point, 2 max(r of its two faces) + k per unit time.
void FaceCentredModel::setTerms(const Waves& waves, const ShoreForcing& forcing) {
    const ShoreTerms& terms = options_.terms;
    const CrossShoreTerm& x = terms.crossShore;
    if (x.on && forcing.energy.size() <= at(last_)) {
        throw std::invalid_argument(
            "FaceCentredModel::setWaves: the cross-shore term needs the energy of every point of "
            "the stretch");
    }
    const double dx2 = dx_ * dx_;
    auto faceBound = [&](std::int32_t j) {
        if (j <= first_ || j > last_) {
            return 0.0;  // an end face: its rate does not follow the slope
        }
        const std::size_t k = at(j);
        const double depth = std::min(std::fabs(waves.depth[k - 1]), std::fabs(waves.depth[k]));
        return 2.0 * amplitude_[k] / (depth * dx2);
    };
    exchangeBound_ = 0;
    exchangePoint_ = first_;
    combinedBound_ = 0;
    combinedPoint_ = first_;
    seaVolume_ = 0;
    trendVolume_ = 0;
    for (std::int32_t i = first_; i <= last_; ++i) {
        atPoint(i, [&] {
            const std::size_t k = at(i);
            double rate = 0;  // k_i
            if (x.on) {
                const double energy = forcing.energy[k];
                if (std::isnan(energy)) {
                    fp::failInvalid();
                }
                if (energy < 0) {
                    fail(Error::PowerDomain);  // E^(1/2) of a negative energy
                }
                const double root = std::sqrt(energy);
                const double a = x.a.at(i);
                energyLessB_[k] = energy - x.b.at(i);
                slopeA_[k] = a;
                accretionK_[k] = x.accretion.at(i) * root;
                erosionK_[k] = x.erosion.at(i) * root;
                rate = std::max(std::fabs(accretionK_[k]), std::fabs(erosionK_[k])) * std::fabs(a);
                if (!std::isfinite(energyLessB_[k]) || !std::isfinite(rate)) {
                    fp::failOverflow();
                }
            }
            seaRate_[k] =
                terms.seaLevel.on ? -forcing.seaLevelRate / terms.seaLevel.slope.at(i) : 0;
            trendRate_[k] = terms.trend.on ? terms.trend.rate.at(i) : 0;
            fixed_[k] = seaRate_[k] + trendRate_[k];
            if (!std::isfinite(fixed_[k])) {
                failNonFinite(fixed_[k], i);
            }
            seaVolume_ += depthDx_[k] * seaRate_[k];
            trendVolume_ += depthDx_[k] * trendRate_[k];
            if (rate > exchangeBound_) {
                exchangeBound_ = rate;
                exchangePoint_ = i;
            }
            const double combined = 2.0 * std::max(faceBound(i), faceBound(i + 1)) + rate;
            if (combined > combinedBound_) {
                combinedBound_ = combined;
                combinedPoint_ = i;
            }
        });
    }
    if (!x.on) {
        std::fill(cross_.begin(), cross_.end(), 0.0);
    }
}

// The drift that reaches a structure: the rate its face's waves drive along the coast on either
// side of it, whose orientation is the chord of the shoreline from the structure before it (or
// the stretch's first point) to the one after it (or the stretch's last point). It follows the
// shoreline as the compartments turn, but not the fillet at the structure itself, so a bypass
// fraction means the same on every grid.
double FaceCentredModel::reach(const StructureState& s) const {
    const double rise = shore_[at(s.chordHigh)] - shore_[at(s.chordLow)];
    const double slope = rise / (static_cast<double>(s.chordHigh - s.chordLow) * dx_);
    const std::size_t k = at(s.face);
    return amplitude_[k] * std::sin(2.0 * (angle_[k] - std::atan(slope)));
}

double FaceCentredModel::structureFactor(const StructureState& s, std::int32_t updrift) const {
    double bypass = 0;
    if (s.bypass) {
        bypass = *s.bypass;
    } else {
        // GENESIS: the depth at the tip from the equilibrium profile, A d^(2/3), against the
        // depth of active longshore transport; d from the shoreline on the side the drift comes
        // from.
        const double d = s.tip - shore_[at(updrift)];
        const double tipDepth = d > 0 ? options_.profileShape * std::cbrt(d * d) : 0.0;
        bypass = tipDepth < s.depth ? 1.0 - tipDepth / s.depth : 0.0;
    }
    return bypass + s.permeability * (1.0 - bypass);
}

double FaceCentredModel::structureRate(const StructureState& s) const {
    const double drift = reach(s);
    return structureFactor(s, drift >= 0 ? s.face - 1 : s.face) * drift;
}

double FaceCentredModel::structureBound(const StructureState& s, std::int32_t& worst) const {
    if (s.bypass) {
        return 0;
    }
    const double drift = reach(s);
    const std::int32_t updrift = drift >= 0 ? s.face - 1 : s.face;
    const double d = s.tip - shore_[at(updrift)];
    if (!(d > 0) || !(s.depth > 0) || !(options_.profileShape * std::cbrt(d * d) < s.depth)) {
        return 0;
    }
    const double floor = kTipFloor * std::fabs(dx_);
    const double slope = (1.0 - s.permeability) * (2.0 / 3.0) * options_.profileShape /
                         (s.depth * std::cbrt(std::max(d, floor)));
    // The explicit update of the updrift point is monotone while h times this is at most 1/2,
    // like a face's share of the diffusion.
    worst = updrift;
    return 2.0 * std::fabs(drift) * slope * std::fabs(inverseDepthDx_[at(updrift)]);
}

StepReport FaceCentredModel::advance(double time, double dt) {
    if (!wavesSet_) {
        throw std::logic_error("FaceCentredModel::advance: setWaves first");
    }
    if (!(dt > 0)) {
        throw std::invalid_argument("FaceCentredModel::advance: dt must be above 0");
    }
    StepReport report;
    if (first_ > last_) {
        return report;
    }
    // The bound on the current shoreline: the faces' and the structures' responses.
    double bound = rateBound_;
    std::int32_t worst = worstPoint_;
    for (const StructureState& s : structures_) {
        std::int32_t point = worst;
        const double b = structureBound(s, point);
        if (b > bound) {
            bound = b;
            worst = point;
        }
    }
    report.stabilityNumber = bound * dt;
    report.worstPoint = worst;
    double needed = report.stabilityNumber / kStabilityLimit;
    if (exchangeBound_ > 0) {
        // A structure's bound stands beside the largest exchange rate; every point keeps
        // 2 max(r of its faces) + k h <= 1.
        report.exchangeNumber = exchangeBound_ * dt;
        report.exchangePoint = exchangePoint_;
        const double longshore = bound > rateBound_ ? needed + report.exchangeNumber : needed;
        const double combined = combinedBound_ * dt;
        if (combined > longshore) {
            worst = combinedPoint_;
        }
        needed = std::max(longshore, combined);
    }
    if (!(needed <= static_cast<double>(kMaxSubSteps))) {
        failAt(Error::Overflow, worst);
    }
    const auto count = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(needed)));
    report.subSteps = count;
    const double h = dt / static_cast<double>(count);

    const std::size_t first = at(first_);
    const std::size_t last = at(last_);
    double* y = shore_.data();
    const double* lim = limit_.data();
    double* q = rate_.data();
    double* s = source_.data();
    double* next = next_.data();
    const double* inverse = inverseDepthDx_.data();
    const double* depthDx = depthDx_.data();
    const double dx = dx_;
    Budget& budget = report.budget;
    // The shore terms' values (empty without them).
    const bool crossShore = options_.terms.crossShore.on;
    const double* energyLessB = energyLessB_.data();
    const double* slopeA = slopeA_.data();
    const double* accretion = accretionK_.data();
    const double* erosion = erosionK_.data();
    const double* fixed = fixed_.data();
    double* cross = cross_.data();
    double* yc = displacement_.data();
    shortfall_ = Budget{};
    for (std::int64_t step = 0; step < count; ++step) {
        // The inner faces' rates, in phases so that the calls of one phase do not wait for each
        // other: the slopes, their arc tangents, then the rates.
        for (std::size_t k = first + 1; k <= last; ++k) {
            q[k] = (y[k] - y[k - 1]) / dx;
        }
        for (std::size_t k = first + 1; k <= last; ++k) {
            q[k] = std::atan(q[k]);
        }
        for (std::size_t k = first + 1; k <= last; ++k) {
            q[k] = amplitude_[k] * std::sin(2.0 * (angle_[k] - q[k]));
        }
        for (const StructureState& st : structures_) {
            q[at(st.face)] = structureRate(st);
        }
        const EndCondition& low = options_.low;
        const EndCondition& high = options_.high;
        q[first] = low.kind == EndKind::Rate                   ? low.rate
                   : low.kind == EndKind::Open && first < last ? q[first + 1]
                                                               : 0.0;
        q[last + 1] = high.kind == EndKind::Rate                   ? -high.rate
                      : high.kind == EndKind::Open && first < last ? q[last]
                                                                   : 0.0;
        const double from = time + static_cast<double>(step) * h;
        const bool sources = addSources(from, h);

        // Every point's new position; a point that would end below its limit, or a value that
        // left the double range, sends the step through the limiter, which also checks them.
        bool attention = false;
        if (!terms_) {
            for (std::size_t k = first; k <= last; ++k) {
                next[k] = y[k] - h * (q[k + 1] - q[k] - s[k]) * inverse[k];
                attention = attention || !(next[k] >= lim[k] && next[k] <= DBL_MAX);
            }
        } else if (crossShore) {
            // The cross-shore rate from y_c at the sub-step's start: C E^(1/2) (E - b - a y_c),
            // C- where the waves exceed the equilibrium energy, C+ below it.
            for (std::size_t k = first; k <= last; ++k) {
                const double excess = energyLessB[k] - slopeA[k] * yc[k];
                const double c = (excess > 0 ? erosion[k] : accretion[k]) * excess;
                cross[k] = c;
                next[k] = y[k] - h * (q[k + 1] - q[k] - s[k]) * inverse[k] + h * (c + fixed[k]);
                attention = attention || !(next[k] >= lim[k] && next[k] <= DBL_MAX);
            }
        } else {
            for (std::size_t k = first; k <= last; ++k) {
                next[k] = y[k] - h * (q[k + 1] - q[k] - s[k]) * inverse[k] + h * fixed[k];
                attention = attention || !(next[k] >= lim[k] && next[k] <= DBL_MAX);
            }
        }
        if (attention) [[unlikely]] {
            limitOutflows(h);
        }

        double stored = 0;
        if (terms_) {
            // The constant terms' volumes are known (less what the limiter cut, which it
            // counted); the cross-shore term's is summed here, and y_c moves with it.
            double crossVolume = 0;
            if (crossShore) {
                for (std::size_t k = first; k <= last; ++k) {
                    stored += depthDx[k] * (next[k] - y[k]);
                    y[k] = next[k];
                    crossVolume += depthDx[k] * cross[k];
                    yc[k] += h * cross[k];
                }
            } else {
                for (std::size_t k = first; k <= last; ++k) {
                    stored += depthDx[k] * (next[k] - y[k]);
                    y[k] = next[k];
                }
            }
            budget.crossShore += h * crossVolume;
            budget.seaLevel += h * seaVolume_;
            budget.trend += h * trendVolume_;
        } else {
            for (std::size_t k = first; k <= last; ++k) {
                stored += depthDx[k] * (next[k] - y[k]);
                y[k] = next[k];
            }
        }
        budget.stored += stored;
        budget.lowEnd += h * q[first];
        budget.highEnd -= h * q[last + 1];
        if (sources) {
            for (std::size_t k = first; k <= last; ++k) {
                if (s[k] > 0) {
                    budget.added += h * s[k];
                } else {
                    budget.removed -= h * s[k];
                }
            }
        }
        if (!std::isfinite(budget.stored + budget.added + budget.removed + budget.lowEnd +
                           budget.highEnd + budget.crossShore + budget.seaLevel + budget.trend))
            [[unlikely]] {
            // A volume beyond the double range, although the positions are not (a huge source):
            // an overflow at the first point whose volume is.
            std::int32_t point = first_;
            for (std::size_t k = first; k <= last; ++k) {
                if (!std::isfinite(depthDx[k] * y[k]) || !std::isfinite(h * s[k])) {
                    point = static_cast<std::int32_t>(k);
                    break;
                }
            }
            failAt(Error::Overflow, point);
        }
        if (sources) {
            std::fill(s + first, s + last + 1, 0.0);
        }
        FaceDrift* drift = drift_.data();
        for (std::size_t k = first; k <= last + 1; ++k) {
            const double v = h * q[k];
            drift[k].net += v;
            drift[k].positive += v > 0 ? v : 0.0;
            drift[k].negative += v < 0 ? -v : 0.0;
        }
    }
    if (terms_) {
        fixedTime_ += dt;  // the limiter took off what it cut
        budget.seaLevel += shortfall_.seaLevel;
        budget.trend += shortfall_.trend;
    }
    return report;
}

bool FaceCentredModel::addSources(double from, double h) {
    bool any = false;
    for (const Source& source : options_.sources) {
        const double part = overlap(from, from + h, source.start, source.end);
        if (part > 0 && source.rate != 0) {
            // The reach's volume of the sub-step, spread evenly over its points, as a rate.
            const double perPoint =
                source.rate * part / h / static_cast<double>(source.last - source.first + 1);
            for (std::int32_t i = source.first; i <= source.last; ++i) {
                source_[at(i)] += perPoint;
            }
            any = true;
        }
    }
    if (pointTermPoint_ != 0 && pointTermRate_ != 0) {
        source_[at(pointTermPoint_)] -= pointTermRate_;
        any = true;
    }
    return any;
}

// Scales the rates through which sand leaves a point, and its sinks, by the point's factor
// lambda = min(1, (what it holds above its limit + what it receives) / what would leave), so
// that it lands on its limit at the least. A point receives from the neighbour its faces' rates
// come from, whose own factor must be known first: sand moving towards higher points is taken
// left to right, sand moving towards lower points right to left. A face is never a receiving face
// of both its points, so the two passes settle every factor.
void FaceCentredModel::limitOutflows(double h) {
    const std::size_t first = at(first_);
    const std::size_t last = at(last_);
    double* q = rate_.data();
    double* s = source_.data();
    double* lambda = scale_.data();
    const double* y = shore_.data();
    const double* depthDx = depthDx_.data();
    const double* limit = limit_.data();
    double* cross = cross_.data();
    const double* fixed = fixed_.data();
    const bool terms = terms_;
    auto settle = [&](std::size_t k) {
        double in = 0;
        double out = 0;
        if (q[k] > 0) {
            in += q[k] * (k > first ? lambda[k - 1] : 1.0);
        } else {
            out -= q[k];
        }
        if (q[k + 1] < 0) {
            in -= q[k + 1] * (k < last ? lambda[k + 1] : 1.0);
        } else {
            out += q[k + 1];
        }
        if (s[k] > 0) {
            in += s[k];
        } else {
            out -= s[k];
        }
        if (terms) {
            // The terms' shore change as a volume: what they would take leaves like a sink.
            const double v = depthDx[k] * (cross[k] + fixed[k]);
            if (v > 0) {
                in += v;
            } else {
                out -= v;
            }
        }
        const double held = depthDx[k] * (y[k] - limit[k]) + h * in;
        const double leaving = h * out;
        lambda[k] = leaving > held ? (held > 0 ? held / leaving : 0.0) : 1.0;
    };
    for (std::size_t k = first; k <= last; ++k) {
        if (!(q[k + 1] < 0)) {
            settle(k);
        }
    }
    for (std::size_t k = last + 1; k-- > first;) {
        if (q[k + 1] < 0) {
            settle(k);
        }
    }
    for (std::size_t k = first; k <= last + 1; ++k) {
        if (q[k] > 0 && k > first) {
            q[k] *= lambda[k - 1];
        } else if (q[k] < 0 && k <= last) {
            q[k] *= lambda[k];
        }
    }
    for (std::size_t k = first; k <= last; ++k) {
        if (s[k] < 0) {
            s[k] *= lambda[k];
        }
        next_[k] = y[k] - h * (q[k + 1] - q[k] - s[k]) * inverseDepthDx_[k];
        if (terms) {
            const double x = cross[k] + fixed[k];
            next_[k] += h * (x < 0 ? x * lambda[k] : x);
            if (x < 0 && lambda[k] < 1) [[unlikely]] {
                // What the scale keeps back, shared among the terms that take sand in
                // proportion: the cross-shore rate as scaled for y_c and the budget, the constant
                // terms' shortfall counted here.
                const double c = std::min(cross[k], 0.0);
                const double sea = std::min(seaRate_[k], 0.0);
                const double trend = std::min(trendRate_[k], 0.0);
                const double share = (1 - lambda[k]) * x / (c + sea + trend);
                cross[k] -= share * c;
                const double volume = h * depthDx[k] * share;
                shortfall_.seaLevel -= volume * sea;
                shortfall_.trend -= volume * trend;
                exchange_[k] -= volume * (sea + trend);
            }
        }
        if (!(std::fabs(next_[k]) <= DBL_MAX)) {
            failNonFinite(next_[k], static_cast<std::int32_t>(k));
        }
    }
}

FaceCentredRuns::FaceCentredRuns(FaceCentredOptions options) : options_(std::move(options)) {
    checkOptions(options_);
    if (options_.terms.any()) {
        // A session's wave-climate files give neither the wave energy nor the sea level.
        throw OptionError("terms",
                          "the cross-shore, sea-level and trend terms need a study's dated "
                          "forcing; a session's wave-climate files do not give it");
    }
}

void FaceCentredRuns::start(const Coastline& coastline) {
    const std::size_t n = at(std::max(coastline.pointCount, 0));
    std::vector<double> shore(n + 1), limit(n + 1);
    for (std::size_t j = 1; j <= n; ++j) {
        shore[j] = static_cast<double>(coastline.shore[j]);
        limit[j] = static_cast<double>(coastline.limit[j]);
    }
    model_.emplace(options_, shore, limit);
    runs_.clear();
    time_ = 0;
}

bool FaceCentredRuns::runTimeLoop(SessionRecords& records, const std::atomic<bool>* stop) {
    if (!model_) {
        throw std::logic_error("FaceCentredRuns::runTimeLoop: start first");
    }
    FaceCentredModel& model = *model_;
    const WaveClimate& climate = records.climate;
    ModelState& state = records.state;
    const Stretch stretch = model.stretch();
    RunFacts& facts = runs_.emplace_back();
    facts.startTime = time_;
    const std::int64_t rowsFirst = climate.firstRow;
    const std::int64_t rowsLast = rowsFirst + climate.rowCount - 1;
    for (std::int32_t i = stretch.first; i <= stretch.last; ++i) {
        if (i < rowsFirst || i > rowsLast) {
            ++facts.pointsWithoutRows;
        }
    }
    const std::size_t size = at(model.pointCount()) + 1;
    height_.assign(size, 0.0);
    angle_.assign(size, 0.0);
    depth_.assign(size, 0.0);
    for (std::int32_t i = std::max(stretch.first, 1); i <= stretch.last; ++i) {
        const std::size_t k = at(i);
        height_[k] = static_cast<double>(climate.waveHeight[k]);
        angle_[k] = static_cast<double>(climate.waveAngle[k]);
        depth_[k] = static_cast<double>(climate.activeDepth[k]);
    }
    model.setPointTerm(records.window.sourceIndex, static_cast<double>(climate.pointTerm));
    const double dt = static_cast<double>(climate.dt);

    // The classic clock: the steps of dt while the clock, accumulated in single precision, does
    // not exceed endTime (the wave-climate file is refused when it would never pass it).
    state.steps = 0;
    bool wavesSet = false;
    try {
        while (!(state.clock > climate.endTime)) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) [[unlikely]] {
                return false;
            }
            ++state.steps;
            if (!wavesSet) {
                model.setWaves({static_cast<double>(climate.dx), height_, angle_, depth_});
                wavesSet = true;
            }
            const StepReport step =
                model.advance(time_ + static_cast<double>(state.steps - 1) * dt, dt);
            facts.steps = state.steps;
            facts.subSteps += step.subSteps;
            if (step.subSteps > facts.largestSubSteps) {
                facts.largestSubSteps = step.subSteps;
            }
            if (step.stabilityNumber > facts.stabilityNumber) {
                facts.stabilityNumber = step.stabilityNumber;
                facts.worstPoint = step.worstPoint;
            }
            facts.budget += step.budget;
            state.clock = fp::store(static_cast<wide>(state.clock) + static_cast<wide>(dt));
        }
        facts.duration = static_cast<double>(facts.steps) * dt;
        // The scripts show the state rounded to single precision.
        const std::span<const double> shore = model.shore();
        for (std::int32_t i = stretch.first; i <= stretch.last; ++i) {
            atPoint(i, [&] { records.coastline.shore[at(i)] = fp::store(shore[at(i)]); });
        }
    } catch (RunTimeError& error) {
        error.place().step = state.steps;
        throw;
    }
    time_ += facts.duration;
    facts.finished = true;
    return true;
}

}  // namespace lido::model
