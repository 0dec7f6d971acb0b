// The sediment volume balance of a step without held points: over the active points,
//   sum D_i (y_i - y_i old) dx = -s dt   (sourceIndex in the active stretch; 0 otherwise),
// because the rates telescope and both end faces are 0. It holds up to the single-precision
// rounding of what the step stores, bounded per point by
//   D_i dx (ulp(y_i) / 2 + 2^-50 |y_i|)                   the stored position, its double sum
//   + dt (2^-24 |dq_i| + 2^-48 (|Q_i+1| + |Q_i| + |s_i|))  the stored balance, its double sum
// (ulp of the stored value; the 2^-48 and 2^-50 terms cover the few double-precision roundings of
// each expression with room to spare) plus 2^-46 of the sum of the terms for adding them up here.
// Near a shore of 100 m the position term dominates: about 1e-4 m^3 per point for D dx = 50 m^2.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cases.h"

namespace lido::validation {
namespace {

std::size_t at(int j) {
    return static_cast<std::size_t>(j);
}

struct StepBalance {
    double change = 0;    // sum of D (y - y old) dx
    double expected = 0;  // -s dt
    double bound = 0;
};

StepBalance step(Records& w) {
    std::array<float, kLast + 1> old{};
    for (int j = kFirst; j <= kLast; ++j) {
        old[at(j)] = shore(w, j);
    }
    model::runStep(w);

    const double dx = w.climate.dx;
    const double dt = w.climate.dt;
    const int source = w.window.sourceIndex;
    StepBalance b;
    double magnitude = 0;
    for (int j = kFirst; j <= kLast; ++j) {
        const float y = shore(w, j);
        EXPECT_GT(y, w.coastline.limit[at(j)]) << "point " << j << " was held";
        const double depth = w.climate.activeDepth[at(j)];
        const double term = depth * (static_cast<double>(y) - static_cast<double>(old[at(j)])) * dx;
        b.change += term;
        const double s = j == source ? static_cast<double>(w.climate.pointTerm) : 0.0;
        const double right = w.state.flux[at(j + 1)];
        const double left = w.state.flux[at(j)];
        const double dq = right - left + s;
        const double ulp = static_cast<double>(std::nextafter(std::abs(y), INFINITY) - std::abs(y));
        b.bound += depth * dx * (ulp / 2.0 + std::ldexp(std::abs(y), -50)) +
                   dt * (std::ldexp(std::abs(dq), -24) +
                         std::ldexp(std::abs(right) + std::abs(left) + std::abs(s), -48));
        magnitude += std::abs(term);
    }
    b.bound += std::ldexp(magnitude, -46);
    if (source >= kFirst && source <= kLast) {
        b.expected = -static_cast<double>(w.climate.pointTerm) * dt;
    }
    return b;
}

// Uneven shore, depth, height and angle, so that a rate or a depth taken from the wrong point
// breaks the balance.
void uneven(Records& w, float base) {
    for (int j = 1; j <= kPoints; ++j) {
        const double x = j;
        w.coastline.shore[at(j)] =
            base + static_cast<float>(3.0 * std::sin(0.7 * x) + 1.5 * std::sin(2.3 * x + 1.0));
        w.coastline.limit[at(j)] = base - 1000.0f;
        w.climate.activeDepth[at(j)] = static_cast<float>(5.0 + 2.0 * std::sin(1.3 * x));
        w.climate.waveHeight[at(j)] = static_cast<float>(1.0 + 0.4 * std::sin(0.9 * x + 0.5));
        w.climate.waveAngle[at(j)] = static_cast<float>(0.25 * std::sin(0.37 * x));
    }
}

TEST(VolumeBalance, EveryStepWithoutHeldPointsKeepsTheBalance) {
    struct Case {
        const char* name;
        RunSetup setup;
        int sourceIndex;
        std::function<void(Records&)> shape;
    };
    auto source = [](double dx, float term, int index, float dt = 2) {
        RunSetup s;
        s.dx = dx;
        s.dt = dt;
        s.pointTerm = term;
        s.pointTermPos = static_cast<float>(index * dx);  // sourceIndex = nint(pos / dx)
        return s;
    };
    auto near = [](float base) { return [base](Records& w) { uneven(w, base); }; };
    RunSetup fillet;
    fillet.dx = 10;
    fillet.dt = 4;
    fillet.angle = FilletCase::kAngle;
    fillet.pointTerm = -straightDrift(fillet);
    fillet.pointTermPos = static_cast<float>(kFirst * fillet.dx);
    const Case cases[] = {
        {"removing at an inner point", source(10, 0.8f, 20), 20, near(100)},
        {"adding at activeFirst", source(10, -1.5f, kFirst), kFirst, near(100)},
        {"removing at activeLast", source(25, 4.0f, kLast, 0.5f), kLast, near(100)},
        {"point term above the stretch", source(10, 2.0f, kLast + 1), kLast + 1, near(100)},
        {"point term below the stretch", source(10, 2.0f, kFirst - 2), kFirst - 2, near(100)},
        {"shore near 0: a tight bound", source(25, 0.3f, 30, 0.5f), 30, near(0)},
        {"the fill", RunSetup{}, 0,
         [](Records& w) {
             for (int j = 23; j <= 30; ++j) {
                 w.coastline.shore[at(j)] += 2.0f;
             }
         }},
        {"the fillet's feed", fillet, kFirst, [](Records&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeRecords(c.setup);
        c.shape(*w);
        ASSERT_EQ(w->window.sourceIndex, c.sourceIndex);
        model::prepareRun(*w);
        for (int n = 0; n < 20; ++n) {
            const StepBalance b = step(*w);
            EXPECT_LE(std::abs(b.change - b.expected), b.bound)
                << "step " << n << ": change " << b.change << ", expected " << b.expected;
            // The bound stays far below the term it checks, or it would check nothing.
            if (b.expected != 0) {
                EXPECT_LT(b.bound, 0.02 * std::abs(b.expected));
            }
        }
    }
}

}  // namespace
}  // namespace lido::validation
