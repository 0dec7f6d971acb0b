// The face-centred scheme against the analytical solutions: second-order convergence on three
// grid spacings, the groyne's split of the drift, and agreement with the classic scheme within
// the classic's own first-order error.
//
// Tolerances. A second-order scheme's error is c (dx / sqrt(eps t))^2 times the solution's size,
// c of order one or less; each grid must hold
//     max |model - exact| <= (dx / sqrt(eps t))^2 * max |exact|,
// and the observed order between successive grids must be at least 1.8. A first-order stencil
// (the classic one) fails the order; a transport coefficient off by a few per cent leaves an
// error that does not shrink, and fails both.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "face_centred_cases.h"

namespace lido::validation {
namespace {

struct Converging {
    const char* name;
    std::function<GridRun(double)> run;
};

TEST(FaceCentredValidation, SecondOrderOnThreeGridSpacings) {
    const Converging cases[] = {
        {"fill under normal waves", fc::fill},
        {"fillet at a closed end", fc::barrier},
        {"point source", fc::pointSource},
        {"fill beside an open end", fc::openEnd},
        {"groyne, total barrier", [](double dx) { return fc::groyne(dx, 0).run; }},
        {"groyne, bypass 0.4", [](double dx) { return fc::groyne(dx, 0.4).run; }},
    };
    for (const Converging& c : cases) {
        SCOPED_TRACE(c.name);
        double previous = 0;
        for (double dx : fc::kSpacings) {
            const GridRun run = c.run(dx);
            const ErrorNorms e = pointErrors(run);
            double size = 0;
            for (const Sample& s : run.samples) {
                size = std::max(size, s.compared ? std::fabs(s.exact) : 0.0);
            }
            const double ratio = dx / run.spread;
            SCOPED_TRACE(::testing::Message() << "dx " << dx << ", " << e.count << " points");
            EXPECT_GT(e.count, 5);
            EXPECT_LE(e.maxAbs, ratio * ratio * size);
            if (previous > 0) {
                EXPECT_GE(fc::order(previous, e.maxAbs), 1.8);
            }
            previous = e.maxAbs;
        }
    }
}

// A groyne passes exactly its fraction of the drift that reaches it, K sin(2 alpha0) on the
// straight beach; the rest builds the fillet updrift, and the beach downdrift loses as much.
TEST(FaceCentredValidation, GroyneSplitsTheDriftAsItsBypassSays) {
    for (double bypass : {0.0, 0.4, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "bypass " << bypass);
        for (double dx : fc::kSpacings) {
            const fc::GroyneRun g = fc::groyne(dx, bypass);
            EXPECT_NEAR(g.passed, bypass * g.drifted, 1e-9 * g.drifted);
            EXPECT_NEAR(g.updriftGain, (1 - bypass) * g.drifted, 1e-6 * g.drifted);
            EXPECT_NEAR(g.downdriftLoss, (1 - bypass) * g.drifted, 1e-6 * g.drifted);
        }
    }
}

// On a smooth case the two schemes differ by the classic's first-order error: its leading term
// dx (eps t / 2) max |y_xxx|, within the classic validation's allowance (1 + dx / sqrt(eps t)).
TEST(FaceCentredValidation, AgreesWithTheClassicSchemeWithinItsFirstOrderError) {
    double previous = INFINITY;
    for (double dx : fc::kSpacings) {
        SCOPED_TRACE(::testing::Message() << "dx " << dx);
        const fc::Agreement a = fc::agreement(dx);
        EXPECT_LE(a.difference, (1 + dx / 40) * a.classicLeading);
        EXPECT_LT(a.difference, previous);
        previous = a.difference;
    }
}

}  // namespace
}  // namespace lido::validation
