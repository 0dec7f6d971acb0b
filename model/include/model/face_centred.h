// The face-centred scheme: the one-line equation D dy/dt = -dQ/dx on the stretch's points, in
// double precision, with face-centred rates, chosen ends, structures, sources and the limit
// line, and explicit steps cut into as many sub-steps as stability needs.
//
// Two ways in:
// - FaceCentredModel, the forcing-driven core: give it the waves of an interval (per point
//   breaking height, angle and active depth) and advance its shoreline by dt. It reports the
//   sub-steps it took, the stability number it met, the volume budget of the interval and the
//   drift across every face. A study drives it directly from dated wave series.
// - FaceCentredRuns, for a session (driver::Session::setScheme): each run takes the classic
//   clock's steps of the wave-climate file's dt, advances the double-precision state that carries
//   over from run to run, and writes the state rounded to single precision into the coastline,
//   from which the scripts are written as they are for the classic scheme.
//
// The step. For the inner face j (between points j - 1 and j), with h_j and theta_j the means of
// its two points' heights and angles:
//     Q_j = F_j * amplitude(h_j) * sin(2 (theta_j - atan((y_j - y_(j-1)) / dx)))
// (F_j = 1 except at a structure, where the face carries F times the drift that reaches it; see
// Structure). The end faces follow their EndCondition. Point i moves by
//     dy_i = -h (Q_(i+1) - Q_i - S_i) / (D_i dx)
// over a sub-step h, S_i being what the sources (and a wave-climate file's point term) add there.
// The limit line: a point gives away no more sand than it holds above its limit plus what it
// receives in the sub-step; the rates through which sand leaves it (and its sinks) are scaled
// down just enough, and a face's rate is the same for both its points, so sand is conserved
// exactly (to round-off) and no point ends below its limit.
//
// Stability. For whatever angle, |dQ_j / d slope| <= 2 amplitude(h_j) (cos 2(alpha) taken as 1), so
// the sub-step is stable when r_j = 2 amplitude(h_j) h / (D dx^2) <= 1/2 at every inner face, D
// the smaller depth of the face's two points (lido-check's stability number with cos 2 alpha = 1).
// A step of dt is cut into n = ceil(max r_j(dt) / (1/2)) equal sub-steps (at least 1), so no dt
// makes the explicit step blow up. A structure whose bypass follows from its length adds the
// bound of its bypass's own response to the shoreline.
//
// Failures are RunTimeErrors carrying the point (and, in a session, the run and the step): a
// negative height ("**: DOMAIN error"), a zero depth (divide by zero), a wave angle too large for
// the sine ("sin: TLOSS error"), a position or a rate beyond the double range, or, for the
// rounded shoreline, beyond the single range (overflow). A step that would need more than
// kMaxSubSteps sub-steps (dt more than half a million times the stability limit: wrong units) is
// refused as an overflow at the face where the bound is worst.
//
// The shore terms (scheme.h's ShoreTerms: the equilibrium cross-shore exchange, sea-level rise
// by the Bruun rule, a trend) add per-point rates of shore change X_i to the longshore change:
//     dy_i = -h (Q_(i+1) - Q_i - S_i) / (D_i dx) + h X_i,
// all from the shoreline at the sub-step's start, so the terms add as the equation says. They
// are exchanges with the profile, not alongshore transport: the budget counts each on its own
// (D dx times the shore change it makes), and the faces' drift never includes them. Where the
// terms together would take sand from a point, they leave it like a sink: scaled down with the
// point's other outflows when it would end below its limit (the cut shared among the terms that
// take sand, in proportion). The
// cross-shore term's own rate k_i = max(|C+|, |C-|) E_i^(1/2) |a_i| enters the stability bound:
// each sub-step keeps 2 max(r of the point's faces) + h k_i <= 1, the explicit update's
// condition for no overshoot (no point driven past its equilibrium, no mode amplified).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/model.h"
#include "model/scheme.h"

namespace lido::model {

inline constexpr double kStabilityLimit = 0.5;           // r of an explicit sub-step
inline constexpr std::int64_t kMaxSubSteps = 1'000'000;  // per step of dt

// The waves and the grid of one interval. Each span is indexed by point number (element 0
// unused) and covers at least the points of the stretch.
struct Waves {
    double dx = 0;
    std::span<const double> height;  // breaking wave height (the wave files' column 2), m
    std::span<const double> angle;   // wave angle against the baseline's normal, radians, positive
                                     // driving sand towards higher points (column 5)
    std::span<const double> depth;   // active depth (column 4)
};

// The shore terms' forcing of one interval: the wave energy E = H^2 at each point (m^2, indexed
// like Waves; required by the cross-shore term), and the sea level's rate of rise (position per
// unit time; the sea-level term's).
struct ShoreForcing {
    std::span<const double> energy;
    double seaLevelRate = 0;
};

// Volumes over an interval or a run (unit of positions cubed). In a balanced step
// stored = lowEnd + highEnd + added - removed + crossShore + seaLevel + trend, to round-off.
// The longshore transport moves sand between points and through the ends only; the last three
// are exchanges with the profile (D dx times the shore change each term made).
struct Budget {
    double lowEnd = 0;      // brought into the stretch through its low end face
    double highEnd = 0;     // brought into the stretch through its high end face
    double added = 0;       // by sources (and a negative point term)
    double removed = 0;     // by sinks (and a positive point term), as a positive volume
    double crossShore = 0;  // by the cross-shore term: positive brought up from the profile
    double seaLevel = 0;    // by the sea-level term: negative as the sea rises
    double trend = 0;       // by the trend
    double stored = 0;      // change of the volume held by the stretch: the sum of D dx dy
    double residual() const {
        return stored - (lowEnd + highEnd + added - removed + crossShore + seaLevel + trend);
    }
    Budget& operator+=(const Budget& other);
};

// Volume that crossed a face, positive towards higher points.
struct FaceDrift {
    double net = 0;
    double positive = 0;  // what crossed towards higher points
    double negative = 0;  // what crossed towards lower points, as a positive volume
};

// What one advance did.
struct StepReport {
    std::int64_t subSteps = 0;
    double stabilityNumber = 0;   // the largest r of the interval's dt before it was cut
    std::int32_t worstPoint = 0;  // the point of the face where r is largest
    // The cross-shore term's k dt over the interval before it was cut (each sub-step's is
    // k h), largest at exchangePoint; 0 without the term.
    double exchangeNumber = 0;
    std::int32_t exchangePoint = 0;
    Budget budget;
};

class FaceCentredModel {
  public:
    // The shoreline and the limit line, indexed by point number 1 to pointCount (element 0
    // unused; pointCount = shore.size() - 1). Throws OptionError when the options do not fit.
    FaceCentredModel(FaceCentredOptions options, std::span<const double> shore,
                     std::span<const double> limit);

    const FaceCentredOptions& options() const { return options_; }
    std::int32_t pointCount() const { return pointCount_; }
    Stretch stretch() const { return {first_, last_}; }

    // The waves of the intervals that follow (computed once: the faces' amplitudes and the
    // points' 1 / (D dx), and the shore terms' rates). Throws RunTimeError with the point that
    // fails, std::invalid_argument when the waves do not cover the stretch or the cross-shore
    // term is on without energies.
    void setWaves(const Waves& waves, const ShoreForcing& forcing = {});
    // A point sink of `rate` per unit time at `point` (a wave-climate file's point term: positive
    // removes); 0, or a point outside the stretch, for none.
    void setPointTerm(std::int32_t point, double rate);

    // Advances the shoreline from `time` by dt (> 0), the sources acting over the part of
    // [time, time + dt) within their windows. Throws RunTimeError with the point that fails.
    StepReport advance(double time, double dt);

    // The shoreline, by point number (element 0 unused); only the stretch moves.
    std::span<const double> shore() const { return shore_; }
    std::span<const double> limit() const { return limit_; }
    // Replaces the shoreline (same size); the limit line and the structures stay.
    void setShore(std::span<const double> shore);

    // The volume that crossed each face since the last resetDrift, by face number (element j is
    // face j; faces first to last + 1 carry drift).
    std::span<const FaceDrift> drift() const { return drift_; }
    // The volume the shore terms brought to each point since the last resetDrift (D dx times the
    // shore change they made; negative where they took sand), by point number.
    std::span<const double> exchange() const;
    // The cross-shore term's part of each point's shore change since the start (its y_c), by
    // point number; empty without the term.
    std::span<const double> crossShoreChange() const { return displacement_; }
    void resetDrift();

  private:
    struct StructureState {
        std::int32_t face = 0;
        std::optional<double> bypass;  // given; otherwise it follows from the tip
        double tip = 0;                // the tip's position
        double permeability = 0;
        double depth = 0;  // the face's active depth, D_LT
        // The points whose chord gives the coast's orientation at the structure.
        std::int32_t chordLow = 0;
        std::int32_t chordHigh = 0;
    };
    double reach(const StructureState& s) const;
    double structureFactor(const StructureState& s, std::int32_t updrift) const;
    double structureRate(const StructureState& s) const;
    double structureBound(const StructureState& s, std::int32_t& worst) const;
    bool addSources(double from, double h);
    void setTerms(const Waves& waves, const ShoreForcing& forcing);
    void limitOutflows(double h);

    FaceCentredOptions options_;
    std::int32_t pointCount_ = 0;
    std::int32_t first_ = 0;
    std::int32_t last_ = 0;
    std::vector<double> shore_;
    std::vector<double> limit_;
    std::vector<FaceDrift> drift_;
    std::vector<StructureState> structures_;
    bool wavesSet_ = false;
    double dx_ = 0;
    double rateBound_ = 0;  // the largest r per unit time of the waves, at worstPoint_
    std::int32_t worstPoint_ = 0;
    std::int32_t pointTermPoint_ = 0;
    double pointTermRate_ = 0;
    // By face number: the face's amplitude(h) and wave angle; by point number: D dx, 1 / (D dx).
    std::vector<double> amplitude_, angle_, depthDx_, inverseDepthDx_;
    // Working values of a sub-step: the rates by face, the sources and the new positions and
    // outflow scales by point.
    std::vector<double> rate_, source_, next_, scale_;
    // The shore terms, by point. Per interval: the cross-shore term's E - b, a, and C+ E^(1/2)
    // and C- E^(1/2); the sea-level and trend rates and their sum. Per sub-step: the cross-shore
    // rate (as the limiter scaled it). The state:
    // y_c, and the exchange since resetDrift (kept lazily: settleExchange).
    // The volumes of the constant rates per unit time, D dx summed over the stretch.
    bool terms_ = false;
    std::vector<double> energyLessB_, slopeA_, accretionK_, erosionK_, seaRate_, trendRate_;
    std::vector<double> cross_, fixed_, displacement_;
    void settleExchange() const;
    mutable std::vector<double> exchange_, displacementMark_;
    mutable double fixedTime_ = 0;  // advanced since the constant terms' rates were set
    double exchangeBound_ = 0;      // the largest k_i, at exchangePoint_
    std::int32_t exchangePoint_ = 0;
    double combinedBound_ = 0;  // the largest 2 max(r of the point's faces) + k_i per unit time
    std::int32_t combinedPoint_ = 0;
    double seaVolume_ = 0, trendVolume_ = 0;
    Budget shortfall_;  // what the limiter cut off the constant terms over an advance
};

// The facts of one run of a session on the face-centred scheme.
struct RunFacts {
    std::int64_t steps = 0;            // steps of dt: the classic clock's
    std::int64_t subSteps = 0;         // sub-steps over the run
    std::int64_t largestSubSteps = 0;  // the most in one step
    double stabilityNumber = 0;        // the largest r of a step of dt; each sub-step's is r / n
    std::int32_t worstPoint = 0;       // where it was met
    double startTime = 0;              // the session's time as the run starts (earlier runs'
                                       // steps times their dt)
    double duration = 0;               // steps times dt
    Budget budget;
    // Points of the stretch that the run's wave-climate file gives no row for: they take the
    // values the wave table holds (an earlier file's, or 0).
    std::int32_t pointsWithoutRows = 0;
    bool finished = false;  // the run's steps all done
};

// The face-centred scheme for a session.
class FaceCentredRuns {
  public:
    // Throws OptionError when the options' values are wrong.
    explicit FaceCentredRuns(FaceCentredOptions options);

    // After costa.inp: the double-precision state from the coastline. Throws OptionError when the
    // options do not fit the coast.
    void start(const Coastline& coastline);
    // One run: the waves of the run's file, stepCount(dt, endTime) steps of dt, each cut into
    // sub-steps, then the state rounded to single into the coastline's stretch. Throws
    // RunTimeError with the step and the point. With `stop`, looks at it before every step and
    // returns false, the run unfinished, once it is set; true when the run is complete.
    bool runTimeLoop(SessionRecords& records, const std::atomic<bool>* stop = nullptr);

    const FaceCentredOptions& options() const { return options_; }
    // The state; null before start.
    const FaceCentredModel* state() const { return model_ ? &*model_ : nullptr; }
    // The runs so far, the current one last.
    const std::vector<RunFacts>& runs() const { return runs_; }

  private:
    FaceCentredOptions options_;
    std::optional<FaceCentredModel> model_;
    std::vector<RunFacts> runs_;
    double time_ = 0;
    std::vector<double> height_, angle_, depth_;
};

}  // namespace lido::model
