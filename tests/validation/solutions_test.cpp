// The model against the analytical solutions of the linearised one-line equation, on three grid
// spacings with the same physical problem.
//
// Tolerances. The grid is first-order: the model minus the solution is dx * e1 + R, with the
// leading term dx * e1 derived in analytic.h and a remainder R of second order, that is of
// relative size dx / sqrt(eps t) against the leading term (the expansion parameter: sqrt(eps t)
// is the length over which the solution changes). With an order-one constant:
//   |model - exact|                 <= (1 + dx / sqrt(eps t)) * max |leading| + lin
//   |model - exact - leading|       <=      dx / sqrt(eps t)  * max |leading| + lin
// where lin bounds the linearisation: the model's rate is sin(2 (alpha0 - atan(slope))), the
// solutions that of the linearised equation, which differ by a fraction tan^2(alpha0) of the
// solution (0 for normal waves). The second bound needs the expansion to hold, dx <= sqrt(eps t)
// / 2; the first is checked on every grid. Both fail for a model whose diffusivity is off by
// more than a few per cent, and the second for one whose rate is centred other than in the model's
// stencil (its error would no longer follow the leading term).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analytic.h"
#include "cases.h"

namespace lido::validation {
namespace {

constexpr double kSpacings[] = {40, 20, 10};

struct Tolerances {
    double error;
    double remainder;
};

Tolerances tolerances(const GridRun& run, const ErrorNorms& e, double linearisation) {
    const double ratio = run.dx / run.spread;
    return {(1.0 + ratio) * e.maxLeading + linearisation, ratio * e.maxLeading + linearisation};
}

void expectWithin(const GridRun& run, const ErrorNorms& e, double linearisation) {
    const Tolerances tol = tolerances(run, e, linearisation);
    SCOPED_TRACE(::testing::Message() << "dx " << run.dx << ", dx / sqrt(eps t) "
                                      << run.dx / run.spread << ", " << e.count << " points");
    EXPECT_GT(e.count, 5);
    EXPECT_LE(e.maxAbs, tol.error);
    if (run.dx <= run.spread / 2.0) {
        EXPECT_LE(e.maxResidual, tol.remainder);
    }
}

TEST(Validation, RectangularFillSpreadsUnderNormalWaves) {
    // Compared as 1-2-1 smoothed values: the edges of the fill excite modes near the zig-zag,
    // which decay slowly and travel towards higher point numbers; smoothing removes them.
    double previous = INFINITY;
    for (double dx : kSpacings) {
        const GridRun run = runFill(dx);
        const ErrorNorms e = smoothedErrors(run);
        expectWithin(run, e, 0.0);
        EXPECT_LT(e.maxAbs, previous) << "dx " << dx;
        previous = e.maxAbs;
    }
}

TEST(Validation, FilletAgainstTheClosedEndUnderObliqueWaves) {
    // Point values: the fed updrift end stays straight, so nothing excites the zig-zag mode.
    double previous = INFINITY;
    for (double dx : kSpacings) {
        const GridRun run = runFillet(dx);
        const double tanAngle = std::tan(static_cast<double>(FilletCase::kAngle));
        const double atBarrier = barrierChange(0, tanAngle, run.eps, run.t);
        const ErrorNorms e = pointErrors(run);
        expectWithin(run, e, tanAngle * tanAngle * atBarrier);
        EXPECT_LT(e.maxAbs, previous) << "dx " << dx;
        previous = e.maxAbs;
    }
}

// The reference functions against their own defining properties, by quadrature and differences,
// so that a slip in a formula shows here and not as a puzzling validation failure.
TEST(Validation, ReferenceSolutionsKeepTheirInvariants) {
    const double eps = diffusivity(1, 5, 0);
    EXPECT_NEAR(eps, 2.0 * kTransportFactor / 5.0, 1e-15);
    const double t = 900;
    const double s = std::sqrt(eps * t);
    auto integrate = [](auto f, double a, double b) {  // Simpson's rule
        constexpr int kIntervals = 20000;
        const double h = (b - a) / kIntervals;
        double sum = f(a) + f(b);
        for (int k = 1; k < kIntervals; ++k) {
            sum += (k % 2 == 1 ? 4.0 : 2.0) * f(a + k * h);
        }
        return sum * h / 3.0;
    };

    // Fill: its volume stays Y L; M(t) is the share within the fill's reach.
    auto fill = [&](double x) { return fillChange(x, 2, 80, eps, t); };
    EXPECT_NEAR(integrate(fill, -40 - 12 * s, 40 + 12 * s), 2.0 * 80.0, 1e-9);
    EXPECT_NEAR(integrate(fill, -40, 40) / 160.0, fillRetainedFraction(80, eps, t), 1e-12);
    EXPECT_NEAR(fillChange(0, 2, 80, eps, 1e-6), 2.0, 1e-12);
    EXPECT_NEAR(fillChange(50, 2, 80, eps, 1e-6), 0.0, 1e-12);
    for (double x : {-70.0, -40.0, 0.0, 25.0, 60.0}) {
        const double h = 0.5;
        const double third =
            (fill(x + 2 * h) - 2 * fill(x + h) + 2 * fill(x - h) - fill(x - 2 * h)) /
            (2 * h * h * h);
        EXPECT_NEAR(fillThirdDerivative(x, 2, 80, eps, t), third, 1e-7) << "x " << x;
    }
    // Barrier: the shoreline meets it with slope tan(alpha0) and holds tan(alpha0) eps t.
    const double tanAngle = 0.1;
    auto fillet = [&](double u) { return barrierChange(u, tanAngle, eps, t); };
    EXPECT_NEAR((fillet(1e-3) - fillet(-1e-3)) / 2e-3, -tanAngle, 1e-9);
    EXPECT_NEAR(integrate(fillet, 0, 20 * s), tanAngle * eps * t, 1e-9);
    EXPECT_NEAR(fillet(0), 2.0 * tanAngle * s / std::sqrt(std::numbers::pi), 1e-12);
    // Leading error terms: the model keeps the volume exactly, so they carry none; at the
    // barrier the term is dx tan(alpha0) / 4.
    auto fillLead = [&](double x) { return fillLeadingError(x, 10, 2, 80, eps, t); };
    auto barrierLead = [&](double u) { return barrierLeadingError(u, 10, tanAngle, eps, t); };
    EXPECT_NEAR(integrate(fillLead, -40 - 12 * s, 40 + 12 * s), 0.0, 1e-9);
    EXPECT_NEAR(integrate(barrierLead, 0, 20 * s), 0.0, 1e-9);
    EXPECT_NEAR(barrierLead(0), 10 * tanAngle / 4.0, 1e-15);
}

}  // namespace
}  // namespace lido::validation
