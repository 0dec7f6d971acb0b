/*
 * Runs the face-centred model on straight coasts with a fill, a barrier, a point source, an open
 * end or a groyne, and pairs each point with its analytical solution. A case builds a Setup, sets
 * the ends, sources or structures in its options, lets advance run it to the case's time, and
 * passes the result to collect with functions for coordinate, solution and compared range. Two
 * further runs set this model beside the classic one: agreement on a smooth bump, and
 * guideBeachYear through whole sessions on folders in memory. Arrays are indexed by point number
 * from 1, with entry 0 as filler.
 */
#include "face_centred_cases.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "analytic.h"
#include "driver/session.h"
#include "fixtures.h"
#include "runtime/io.h"

namespace lido::validation::fc {

namespace {

constexpr double kY0 = 100;
constexpr double kDepth = 5;
constexpr double kHeight = 1;

std::size_t at(int j) {
    return static_cast<std::size_t>(j);
}

// Point j lies at x = (j - 1) dx.
double position(int j, double dx) {
    return (j - 1) * dx;
}

// The share of the cell of width dx around x that [a, b] covers.
double cellShare(double x, double dx, double a, double b) {
    // The cell reaches dx / 2 to each side of the point. With dx = 10 and a = 40, the point at x =
    // 40 covers 35 to 45 and gets 0.5; a cell that only touches the interval gets 0.
    const double low = std::max(x - dx / 2, a);
    const double high = std::min(x + dx / 2, b);
    return high > low ? (high - low) / dx : 0.0;
}

struct Setup {
    double dx = 0;
    double angle = 0;
    int points = 0;
    model::FaceCentredOptions options;
    std::vector<double> shore;  // the initial shoreline, by point
};

// Point 1 lies at x = 0, so both ends count: 1700 m at dx = 10 gives 171 points. The length should
// be a multiple of dx, or rounding changes it.
Setup coast(double dx, double length, double angle) {
    Setup s;
    s.dx = dx;
    s.angle = angle;
    s.points = static_cast<int>(std::lround(length / dx)) + 1;
    s.shore.assign(at(s.points) + 1, kY0);
    return s;
}

// A point on the fill's edge is raised by half the width. The shares times dx add up to the fill's
// length, so its volume is the same on every grid as long as the coast contains it.
void addFill(Setup& s, double centre) {
    for (int j = 1; j <= s.points; ++j) {
        s.shore[at(j)] += kFillWidth * cellShare(position(j, s.dx), s.dx, centre - kFillLength / 2,
                                                 centre + kFillLength / 2);
    }
}

double epsOf(double angle) {
    return diffusivity(kHeight, kDepth, angle);
}

// The model after the case's time, every sub-step at the stability number kStepNumber.
model::FaceCentredModel advance(const Setup& s, double t) {
    const auto size = at(s.points) + 1;
    std::vector<double> limit(size, kY0 - 1000), height(size, kHeight), angle(size, s.angle),
        depth(size, kDepth);
    model::FaceCentredModel m(s.options, s.shore, limit);
    m.setWaves({s.dx, height, angle, depth});
    const double amplitude = kTransportFactor * std::pow(kHeight, 3.5);
    // Solves kStepNumber = eps dt / dx^2 for dt, with eps = 2 * amplitude / kDepth as at angle 0,
    // where it is largest. An oblique case therefore stays at or below that number. Halving dx
    // takes about four times as many steps.
    const double largest = kStepNumber * kDepth * s.dx * s.dx / (2 * amplitude);
    // Rounding up can only shorten the step, and dividing t by the count makes the last step end
    // at t, so no time offset enters the comparison.
    const auto steps = static_cast<int>(std::ceil(t / largest));
    const double dt = t / steps;
    for (int k = 0; k < steps; ++k) {
        // If the model divided a step itself, the run would no longer have the step that the error
        // is measured for, so it is stopped instead of compared.
        if (m.advance(k * dt, dt).subSteps != 1) {
            throw std::logic_error("a validation step was cut into sub-steps");
        }
    }
    return m;
}

// The samples of every point: position by `where`, the solution by `exact`, compared where
// `compared` says.
GridRun collect(const Setup& s, const model::FaceCentredModel& m, double eps, double t,
                const std::function<double(int)>& where, const std::function<double(double)>& exact,
                const std::function<bool(double)>& compared) {
    GridRun run;
    run.dx = s.dx;
    run.eps = eps;
    run.t = t;
    run.spread = std::sqrt(eps * t);
    for (int j = 1; j <= s.points; ++j) {
        Sample sample;
        sample.point = j;
        sample.position = where(j);
        // The sample is the change from the straight coast, so a fill counts in it from the start.
        // The volume below is taken from the initial shoreline instead and shows only what the run
        // gained or lost.
        sample.model = m.shore()[at(j)] - kY0;
        sample.exact = exact(sample.position);
        sample.compared = compared(sample.position);
        run.volume += kDepth * s.dx * (m.shore()[at(j)] - s.shore[at(j)]);
        run.samples.push_back(sample);
    }
    return run;
}

}  // namespace

GridRun fill(double dx) {
    Setup s = coast(dx, 1700, 0);
    const double centre = 800;  // the edges at points on every grid, as beside the open end
    addFill(s, centre);
    const double eps = epsOf(0);
    // Chosen so that sqrt(eps t) = kSpread whatever the angle; the compared ranges can then be
    // given in multiples of kSpread.
    const double t = kSpread * kSpread / eps;
    const model::FaceCentredModel m = advance(s, t);
    const double reach = kFillLength / 2 + 3 * kSpread;
    return collect(
        s, m, eps, t, [&](int j) { return position(j, dx) - centre; },
        [&](double x) { return fillChange(x, kFillWidth, kFillLength, eps, t); },
        [&](double x) { return std::fabs(x) <= reach; });
}

GridRun barrier(double dx) {
    Setup s = coast(dx, 1200, kAngle);
    // The open low end lets the drift come in, so the coast far from the barrier can stay straight
    // without a feed.
    s.options.low.kind = model::EndKind::Open;
    const double eps = epsOf(kAngle);
    const double t = kSpread * kSpread / eps;
    const model::FaceCentredModel m = advance(s, t);
    // The closed face after the stretch's last point, N - 1.
    const double wall = position(s.points, dx) - dx / 2;
    return collect(
        s, m, eps, t, [&](int j) { return wall - position(j, dx); },
        [&](double u) { return barrierChange(u, std::tan(kAngle), eps, t); },
        [&](double u) { return u > 0 && u <= 3 * kSpread; });
}

GridRun pointSource(double dx) {
    Setup s = coast(dx, 1600, 0);
    // Point 1 is at x = 0, hence the + 1: with dx = 10 the source is point 81, at 800 m.
    const int source = static_cast<int>(std::lround(800 / dx)) + 1;
    model::Source point;
    point.first = point.last = source;
    point.rate = kSourceRate;
    s.options.sources = {point};
    const double eps = epsOf(0);
    const double t = kSpread * kSpread / eps;
    const model::FaceCentredModel m = advance(s, t);
    // The samples within 40 m are left out because the solution has a kink at x = 0, where a grid
    // of finite cells cannot follow it.
    return collect(
        s, m, eps, t, [&](int j) { return position(j, dx) - position(source, dx); },
        [&](double x) { return pointSourceChange(x, kSourceRate, kDepth, eps, t); },
        [&](double x) { return std::fabs(x) >= 40 && std::fabs(x) <= 3 * kSpread; });
}

GridRun openEnd(double dx) {
    Setup s = coast(dx, 1200, 0);
    s.options.low.kind = model::EndKind::Open;
    const double end = position(2, dx);  // the stretch's first point holds its position
    const double distance = 240;
    addFill(s, end + distance);
    const double eps = epsOf(0);
    const double t = kSpread * kSpread / eps;
    const model::FaceCentredModel m = advance(s, t);
    return collect(
        s, m, eps, t, [&](int j) { return position(j, dx) - end; },
        [&](double x) {
            // Subtracts a mirror fill beyond the end. fillChange is even in x, so at x = 0 the two
            // terms cancel at every time, which is the condition of a held position.
            return fillChange(x - distance, kFillWidth, kFillLength, eps, t) -
                   fillChange(x + distance, kFillWidth, kFillLength, eps, t);
        },
        [&](double x) { return x >= 0 && x <= distance + kFillLength / 2 + 3 * kSpread; });
}

// Both ends are open, so only the structure disturbs the drift. Its face lies before the point of
// the same number: with dx = 10, face 101 is at 995 m, between points 100 and 101.
GroyneRun groyne(double dx, double bypass) {
    Setup s = coast(dx, 2000, kAngle);
    s.options.low.kind = model::EndKind::Open;
    s.options.high.kind = model::EndKind::Open;
    model::Structure structure;
    structure.face = static_cast<int>(std::lround(1000 / dx)) + 1;
    structure.bypass = bypass;
    s.options.structures = {structure};
    const double eps = epsOf(kAngle);
    const double t = kSpread * kSpread / eps;
    const model::FaceCentredModel m = advance(s, t);
    const double face = position(structure.face, dx) - dx / 2;
    const double tanAngle = std::tan(kAngle);
    GroyneRun result;
    result.run = collect(
        s, m, eps, t, [&](int j) { return face - position(j, dx); },
        [&](double u) {
            // Only the share 1 - bypass is held back, so bypass 1 leaves the coast straight and 0
            // gives the full fillet. Downdrift, where u is negative, the same shape is a loss.
            const double fillet = (1 - bypass) * barrierChange(std::fabs(u), tanAngle, eps, t);
            return u > 0 ? fillet : -fillet;
        },
        [&](double u) { return std::fabs(u) <= 3 * kSpread; });
    result.passed = m.drift()[at(structure.face)].net;
    // The volume that a straight shoreline carries across a face in time t; the factor h^3.5 can
    // be left out because kHeight is 1.
    result.drifted = kTransportFactor * std::sin(2 * kAngle) * t;
    for (int j = 1; j <= s.points; ++j) {
        // Losses are counted as positive on the downdrift side, so the two sums can be compared
        // directly.
        const double change = kDepth * dx * (m.shore()[at(j)] - kY0);
        (j < structure.face ? result.updriftGain : result.downdriftLoss) +=
            j < structure.face ? change : -change;
    }
    return result;
}

// Holds for a fine grid of half the coarse spacing, with both errors above 0: errors of 0.4 and
// 0.1 give order 2.
double order(double coarse, double fine) {
    return std::log2(coarse / fine);
}

Agreement agreement(double dx) {
    constexpr double kSigma = 40;
    constexpr double kAmplitude = 1;
    const double eps = epsOf(0);
    const double spread = 40;
    const double t = spread * spread / eps;
    const double centre = 26 * dx;  // the middle of points 4 to 48 (point 27)
    auto bump = [&](double x) {
        return kAmplitude * std::exp(-(x - centre) * (x - centre) / (2 * kSigma * kSigma));
    };

    // The classic model, on its records, with its own clock: steps of dt = 1 up to t.
    RunSetup setup;
    setup.dx = dx;
    setup.dt = 1;
    // The classic run takes whole steps of 1, so the time is rounded here. The other model later
    // runs to modelTime, the rounded value, so that both stop at the same time.
    setup.steps = static_cast<int>(std::lround(t));
    std::unique_ptr<Records> classic = makeRecords(setup);
    for (int j = 1; j <= kPoints; ++j) {
        classic->coastline.shore[at(j)] = static_cast<float>(kY0 + bump(position(j, dx)));
    }
    model::resetClock(*classic);
    model::runTimeLoop(*classic);

    // The face-centred one on the same stretch, from the same single-precision shoreline.
    Setup s = coast(dx, (kPoints - 1) * dx, 0);
    for (int j = 1; j <= kPoints; ++j) {
        // Passing through float gives both models identical starting positions; otherwise the
        // rounding of the classic records would show up as a difference between the schemes.
        s.shore[at(j)] = static_cast<double>(static_cast<float>(kY0 + bump(position(j, dx))));
    }
    s.options.first = kFirst;
    s.options.last = kLast;
    const double modelTime = static_cast<double>(setup.steps);
    const model::FaceCentredModel m = advance(s, modelTime);

    Agreement a;
    a.dx = dx;
    // A Gaussian stays one under diffusion while its variance grows by 2 eps t. From 1600 with eps
    // t near 1600 it reaches about 4800, and the peak falls to 40 / 69.3 = 0.58.
    const double sigmaT2 = kSigma * kSigma + 2 * eps * modelTime;
    for (int j = kFirst; j <= kLast; ++j) {
        const double difference =
            std::fabs(static_cast<double>(classic->coastline.shore[at(j)]) - m.shore()[at(j)]);
        a.difference = std::max(a.difference, difference);
        // y = A sigma / sigma_t exp(-x^2 / (2 sigma_t^2)): y_xxx = y (3 x / sigma_t^4 -
        // x^3 / sigma_t^6).
        const double x = position(j, dx) - centre;
        const double y =
            kAmplitude * kSigma / std::sqrt(sigmaT2) * std::exp(-x * x / (2 * sigmaT2));
        const double third =
            y * (3 * x / (sigmaT2 * sigmaT2) - x * x * x / (sigmaT2 * sigmaT2 * sigmaT2));
        // The size of the classic grid's leading error, dx / 2 * eps t * |y_xxx|, at its largest
        // over the stretch: the measure for judging the difference found between the models.
        a.classicLeading = std::max(a.classicLeading, dx * eps * modelTime / 2 * std::fabs(third));
    }
    return a;
}

std::map<std::string, std::string> guideBeach(float dt, float endTime) {
    std::vector<std::pair<float, float>> points;
    for (int j = 1; j <= 101; ++j) {
        // Points 15 to 25 get 198 beside the starting 200, a margin of only 2, against 100 at the
        // other points.
        points.emplace_back(200.0f, j >= 15 && j <= 25 ? 198.0f : 100.0f);
    }
    testing::WaveFile wave;
    wave.dx = 20;
    wave.dt = dt;
    wave.endTime = endTime;
    wave.uniformRows(101, 1.5f, 7, 0.15f);
    return {{"costa.inp", testing::costaFile(points)}, {"beach_001_lido.out", wave.text()}};
}

Sawtooth guideBeachYear() {
    Sawtooth result;
    for (const model::SchemeKind kind :
         {model::SchemeKind::Classic, model::SchemeKind::FaceCentred}) {
        // Each scheme gets a new folder, so the second session starts from the same input and sees
        // nothing the first one wrote.
        io::MemoryFolder folder(guideBeach(12, 8760));
        io::MemoryStreams streams("beach\n1\n1\n");
        driver::Session session(folder, streams);
        model::SchemeOptions scheme;
        scheme.kind = kind;
        session.setScheme(scheme);
        // A failed session throws with its error output, so no partly computed shoreline is
        // returned.
        if (session.run() != 0) {
            throw std::runtime_error("the guide's beach failed: " + streams.err);
        }
        const model::Coastline& coast = session.model().coastline;
        std::vector<double>& shore =
            kind == model::SchemeKind::Classic ? result.classic : result.faceCentred;
        // Entry 0 is a filler, so that indices are point numbers. Resetting initial and limit on
        // each pass keeps one copy of them instead of appending a second.
        shore.assign(1, 0.0);
        result.initial.assign(1, 0.0);
        result.limit.assign(1, 0.0);
        for (int j = 1; j <= coast.pointCount; ++j) {
            // The classic shoreline is read from the single-precision records, the face-centred
            // one in double precision from that model's own state, which is asked for only after a
            // run with that scheme.
            shore.push_back(kind == model::SchemeKind::Classic
                                ? static_cast<double>(coast.shore[at(j)])
                                : session.faceCentred()->state()->shore()[at(j)]);
            result.initial.push_back(200);
            result.limit.push_back(static_cast<double>(coast.limit[at(j)]));
        }
    }
    return result;
}

}  // namespace lido::validation::fc
