/*
 * Builds model records in memory, runs the model's time loop on them and pairs each active point
 * with its analytical value. A case fills a RunSetup, makes and shapes the records, runs them, and
 * has collect take the changes from the initial straight shoreline. It then adds position,
 * solution and, where it compares, the leading error to the samples. The two error functions
 * reduce such a run to norms over the samples marked as compared.
 */
#include "cases.h"

#include <cmath>

#include "analytic.h"

namespace lido::validation {

namespace {

std::size_t at(int j) {
    return static_cast<std::size_t>(j);
}

// The clock is reset first, so that each run counts its steps from the start of the model time.
void run(Records& w) {
    model::resetClock(w);
    model::runTimeLoop(w);
}

// The samples of points 4 to 48 after a run from the straight shoreline `shore`.
GridRun collect(const Records& w, const RunSetup& setup, double eps) {
    GridRun result;
    result.dx = setup.dx;
    result.eps = eps;
    // The model time counts steps, not the last clock value: with dt = 1, 940 steps end at clock
    // 939 but cover a time of 940.
    result.t = setup.steps * static_cast<double>(setup.dt);
    result.spread = std::sqrt(eps * result.t);
    for (int j = kFirst; j <= kLast; ++j) {
        Sample s;
        s.point = j;
        s.model = static_cast<double>(shore(w, j)) - static_cast<double>(setup.shore);
        result.volume += static_cast<double>(setup.depth) * s.model * setup.dx;
        result.samples.push_back(s);
    }
    return result;
}

// Until finish is called, rms holds the plain sum of squares, so a norm must not be read before
// that.
void accumulate(ErrorNorms& norms, double error, double leading) {
    norms.maxAbs = std::max(norms.maxAbs, std::abs(error));
    norms.rms += error * error;
    norms.maxResidual = std::max(norms.maxResidual, std::abs(error - leading));
    norms.maxLeading = std::max(norms.maxLeading, std::abs(leading));
    ++norms.count;
}

// With no compared point the rms is 0 instead of a division by zero; count tells such a result
// from a perfect match.
void finish(ErrorNorms& norms) {
    norms.rms = norms.count > 0 ? std::sqrt(norms.rms / norms.count) : 0;
}

RunSetup filletSetup(double dx, int steps) {
    RunSetup setup;
    setup.dx = dx;
    setup.angle = FilletCase::kAngle;
    setup.steps = steps;
    return setup;
}

}  // namespace

// Index 0 of the arrays stays unused, as points count from 1. The window is derived last because
// it is computed from the climate values set above it.
std::unique_ptr<Records> makeRecords(const RunSetup& setup) {
    auto w = std::make_unique<Records>();
    w->coastline.pointCount = kPoints;
    for (int j = 1; j <= kPoints; ++j) {
        w->coastline.shore[at(j)] = setup.shore;
        w->coastline.limit[at(j)] = setup.shore - 1000.0f;
        w->climate.waveHeight[at(j)] = setup.height;
        w->climate.activeDepth[at(j)] = setup.depth;
        w->climate.waveAngle[at(j)] = setup.angle;
    }
    w->climate.firstRow = 1;
    w->climate.rowCount = kPoints;
    w->climate.dx = static_cast<float>(setup.dx);
    w->climate.dt = setup.dt;
    w->climate.endTime = static_cast<float>(setup.steps - 1);
    w->climate.pointTerm = setup.pointTerm;
    w->climate.pointTermPos = setup.pointTermPos;
    w->window = input::deriveRunWindow(w->climate, "validation");
    return w;
}

float straightDrift(const RunSetup& setup) {
    auto w = makeRecords(setup);
    model::prepareRun(*w);
    model::computeTransportRates(*w);
    // The face between points 4 and 5 is the first inner one. The face before point 4 is closed
    // and has rate 0, so it would not show the drift.
    return w->state.flux[at(kFirst + 1)];
}

GridRun runFill(double dx) {
    RunSetup setup;
    setup.dx = dx;
    setup.steps = FillCase::kSteps;
    auto w = makeRecords(setup);
    // For dx = 10 this is 4, and |j - 26.5| < 4 picks points 23 to 30: eight cells, 80 m. The
    // length must be an even number of cells for the edges to fall on faces.
    const double halfCells = FillCase::kLength / dx / 2.0;
    for (int j = kFirst; j <= kLast; ++j) {
        if (std::abs(j - FillCase::kCentre) < halfCells) {
            w->coastline.shore[at(j)] += static_cast<float>(FillCase::kWidth);
        }
    }
    run(*w);
    const double eps = diffusivity(setup.height, setup.depth, setup.angle);
    GridRun result = collect(*w, setup, eps);
    const double reach = FillCase::kLength / 2.0 + 3.0 * result.spread;
    for (Sample& s : result.samples) {
        s.position = (s.point - FillCase::kCentre) * dx;
        s.exact = fillChange(s.position, FillCase::kWidth, FillCase::kLength, eps, result.t);
        s.leading =
            fillLeadingError(s.position, dx, FillCase::kWidth, FillCase::kLength, eps, result.t);
        s.compared = std::abs(s.position) <= reach;
    }
    return result;
}

// Uses the same strict bound as the initial fill, so exactly the cells that were raised are
// summed. The samples need their positions set first.
double retainedFraction(const GridRun& run) {
    double inside = 0;
    for (const Sample& s : run.samples) {
        if (std::abs(s.position) < FillCase::kLength / 2.0) {
            inside += s.model * run.dx;
        }
    }
    return inside / (FillCase::kWidth * FillCase::kLength);
}

GridRun runFillet(double dx) {
    RunSetup setup = filletSetup(dx, FilletCase::kSteps);
    // The feed at point 4 is the drift the straight beach brings: point term = -drift, so that
    // the balance of point 4 stays 0 while the shoreline there is straight.
    setup.pointTerm = -straightDrift(setup);
    setup.pointTermPos = static_cast<float>(kFirst * dx);  // sourceIndex = nint(pos / dx)
    auto w = makeRecords(setup);
    run(*w);
    const double eps = diffusivity(setup.height, setup.depth, setup.angle);
    const double tanAngle = std::tan(static_cast<double>(setup.angle));
    GridRun result = collect(*w, setup, eps);
    for (Sample& s : result.samples) {
        // Point 48 lies half a cell from the closed face: u = 5 for dx = 10.
        s.position = (kLast + 0.5 - s.point) * dx;
        s.exact = barrierChange(s.position, tanAngle, eps, result.t);
        s.leading = barrierLeadingError(s.position, dx, tanAngle, eps, result.t);
        s.compared = s.position <= 3.0 * result.spread;
    }
    return result;
}

GridRun runUnfedLowEnd(double dx) {
    const RunSetup setup = filletSetup(dx, 530);
    auto w = makeRecords(setup);
    run(*w);
    const double eps = diffusivity(setup.height, setup.depth, setup.angle);
    const double tanAngle = std::tan(static_cast<double>(setup.angle));
    GridRun result = collect(*w, setup, eps);
    for (Sample& s : result.samples) {
        s.position = (s.point - (kFirst - 0.5)) * dx;
        // The minus sign turns the fillet into the equal loss at the low end. The samples keep
        // compared = false, so the error functions would count none of them.
        s.exact = -barrierChange(s.position, tanAngle, eps, result.t);
    }
    return result;
}

ErrorNorms pointErrors(const GridRun& run) {
    ErrorNorms norms;
    for (const Sample& s : run.samples) {
        if (s.compared) {
            accumulate(norms, s.model - s.exact, s.leading);
        }
    }
    finish(norms);
    return norms;
}

ErrorNorms smoothedErrors(const GridRun& run) {
    ErrorNorms norms;
    const auto& v = run.samples;
    // Weights 1-2-1 remove a point-to-point zig-zag: values -a, a, -a give (-a + 2a - a) / 4 = 0.
    // Model, solution and leading term are smoothed alike, so the smoothing itself does not enter
    // as an error.
    auto smooth = [&](std::size_t k, double Sample::*field) {
        return (v[k - 1].*field + 2.0 * v[k].*field + v[k + 1].*field) / 4.0;
    };
    // Starting at 1 and testing k + 1 keeps both neighbours in range, and also holds for an empty
    // run, where size() - 1 would wrap around.
    for (std::size_t k = 1; k + 1 < v.size(); ++k) {
        if (v[k].compared) {
            accumulate(norms, smooth(k, &Sample::model) - smooth(k, &Sample::exact),
                       smooth(k, &Sample::leading));
        }
    }
    finish(norms);
    return norms;
}

}  // namespace lido::validation
