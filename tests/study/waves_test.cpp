// The transformation to breaking, step by step, against hand-worked values and an independent
// computation in long double by bisection on the plain formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "study/waves.h"

namespace {

using namespace lido::study;

// k·h from x tanh x = ω²h/g by bisection in long double.
long double bisectKh(long double period, long double depth) {
    const long double omega = 2 * 3.141592653589793238462643383279L / period;
    const long double y = omega * omega * depth / 9.80665L;
    long double lo = 0, hi = y + 1;
    for (int k = 0; k < 200; ++k) {
        const long double mid = (lo + hi) / 2;
        (mid * std::tanh(mid) < y ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

struct Independent {
    long double height, depth, angle;
};

// Shoaling and refraction on the plain formulas, the breaking depth by bisection on depth.
Independent independentBreaking(long double h0, long double period, long double theta0,
                                long double depth0, long double gamma) {
    const long double omega = 2 * 3.141592653589793238462643383279L / period;
    auto wave = [&](long double h, long double& c, long double& cg) {
        const long double kh = bisectKh(period, h);
        c = omega * h / kh;
        cg = 0.5L * (1 + 2 * kh / std::sinh(2 * kh)) * c;
    };
    long double c0 = 0, cg0 = 0;
    wave(depth0, c0, cg0);
    auto heightAt = [&](long double h, long double& theta) {
        long double c = 0, cg = 0;
        wave(h, c, cg);
        theta = std::asin(std::sin(theta0) * c / c0);
        return h0 * std::sqrt(cg0 / cg) * std::sqrt(std::cos(theta0) / std::cos(theta));
    };
    long double lo = 1e-6L, hi = depth0, theta = 0;
    for (int k = 0; k < 100; ++k) {
        const long double mid = (lo + hi) / 2;
        (heightAt(mid, theta) > gamma * mid ? lo : hi) = mid;
    }
    const long double hb = (lo + hi) / 2;
    const long double height = heightAt(hb, theta);
    return {height, hb, theta};
}

TEST(Dispersion, DeepShallowAndIntermediate) {
    // Deep water: k = ω²/g, L0 = g T² / 2π = 156.0777 m for T = 10 s.
    const LinearWave deep = linearWave(10, 500);
    EXPECT_NEAR(deep.length, 9.80665 * 100 / (2 * kPi), 1e-9);
    EXPECT_NEAR(deep.group / deep.celerity, 0.5, 1e-12);
    // Shallow water: c → √(g h); at h = 0.5 m and T = 10 s, kh = 0.14235 and c is within 0.4 %.
    const LinearWave shallow = linearWave(10, 0.5);
    EXPECT_NEAR(shallow.kh, 0.142351, 2e-6);
    EXPECT_NEAR(shallow.celerity / std::sqrt(9.80665 * 0.5), 1, 4e-3);
    EXPECT_NEAR(shallow.group / shallow.celerity, 1, 7e-3);
    // Intermediate: h / L0 = 0.1 gives h / L = 0.1410 (the tables of linear theory).
    const double l0 = 9.80665 * 64 / (2 * kPi);
    EXPECT_NEAR(0.1 * l0 / linearWave(8, 0.1 * l0).length, 0.1410, 5e-5);
    // Round-off: against bisection in long double over a sweep of depths and periods.
    for (double t : {2.0, 6.0, 12.0, 20.0}) {
        for (double h : {0.01, 0.3, 4.0, 10.0, 60.0, 3000.0}) {
            const double kh = dispersionKh(t, h);
            EXPECT_NEAR(kh, static_cast<double>(bisectKh(t, h)), 4e-15 * kh) << t << " s, " << h;
        }
    }
}

TEST(Breaking, NormalIncidenceAndObliqueAgainstIndependent) {
    struct Case {
        double height, period, angleDeg, depth;
    };
    const Case cases[] = {
        {1.0, 8, 0, 10},   {2.0, 10, 30, 10}, {0.5, 12, -45, 10},
        {3.0, 14, 10, 20}, {0.05, 5, 60, 10}, {1.5, 9, -80, 10},
    };
    for (const Case& c : cases) {
        const Breaking b = breakWave(c.height, c.period, c.angleDeg * kPi / 180, c.depth, 0.78);
        const Independent ref =
            independentBreaking(c.height, c.period, c.angleDeg * kPi / 180, c.depth, 0.78L);
        EXPECT_NEAR(b.height, static_cast<double>(ref.height), 1e-9 * b.height) << c.height;
        EXPECT_NEAR(b.depth, static_cast<double>(ref.depth), 1e-9 * b.depth) << c.height;
        EXPECT_NEAR(b.angle, static_cast<double>(ref.angle), 1e-9) << c.height;
        EXPECT_NEAR(b.height, 0.78 * b.depth, 1e-12 * b.height);
        EXPECT_LT(std::fabs(b.angle), std::fabs(c.angleDeg * kPi / 180) + 1e-15);
    }
    // The hand-worked oblique case: H0 = 2 m, T = 10 s, θ0 = 30° at 10 m. At 10 m,
    // kh tanh kh = ω²h/g = 0.40257 gives kh = 0.68032 (L = 92.356 m, c = 9.2356 m/s,
    // n = 0.87358, cg = 8.0680 m/s). Breaking at hb = 3.0546 m, Hb = 0.78 hb = 2.3826 m, where
    // Snell gives θb = 16.871°.
    const LinearWave at10 = linearWave(10, 10);
    EXPECT_NEAR(at10.kh, 0.68032, 1e-5);
    EXPECT_NEAR(at10.length, 92.356, 1e-3);
    EXPECT_NEAR(at10.group, 8.0680, 1e-4);
    const Breaking oblique = breakWave(2, 10, 30 * kPi / 180, 10, 0.78);
    EXPECT_NEAR(oblique.depth, 3.0546, 1e-4);
    EXPECT_NEAR(oblique.height, 2.3826, 1e-4);
    EXPECT_NEAR(oblique.angle * 180 / kPi, 16.871, 1e-3);
    // The shallow-water limit of the energy flux (cg = √(g h) at breaking, deep water offshore:
    // Hb = (γ^½ g^½ T H0² / 4π)^(2/5)) for a long wave square to the shore, within 5 %.
    const Breaking square = breakWave(1, 12, 0, 200, 0.78);
    const double limit = std::pow(std::sqrt(0.78 * 9.80665) * 12 * 1.0 / (4 * kPi), 0.4);
    EXPECT_NEAR(square.height / limit, 1, 0.05);
}

TEST(Breaking, EdgeCases) {
    // Waves leaving the shore, a calm sea, and waves already breaking at the given depth.
    EXPECT_TRUE(breakWave(1, 8, 95 * kPi / 180, 10, 0.78).leavesShore);
    EXPECT_EQ(breakWave(0, 8, 0.2, 10, 0.78).height, 0);
    const Breaking broken = breakWave(9, 12, 0.1, 10, 0.78);
    EXPECT_TRUE(broken.brokenOffshore);
    EXPECT_EQ(broken.height, 9);
}

TEST(ModelAngle, TheGuidesRule) {
    // A beach facing south (normal 180°), points growing eastward (to the left looking south).
    struct Case {
        double from, normal;
        bool left;
        double expectedDeg;
    };
    const Case cases[] = {
        {200, 180, true, 20}, {150, 180, true, -30}, {200, 180, false, -20},
        {10, 350, true, 20},  {350, 10, true, -20},  {180, 180, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(modelAngle(c.from, c.normal, c.left) * 180 / kPi, c.expectedDeg, 1e-12)
            << c.from << " against " << c.normal;
    }
    // Through all steps: waves from land give nothing; an oblique wave keeps its side.
    EXPECT_EQ(transformRecord(1.2, 8, 10, 10, 0.78, 180, 180, true).height, 0);
    const PointForcing f = transformRecord(2, 10, 210, 10, 0.78, 180, 180, true);
    const Breaking b = breakWave(2, 10, 30 * kPi / 180, 10, 0.78);
    EXPECT_DOUBLE_EQ(f.height, b.height);
    EXPECT_NEAR(f.angle, b.angle, 1e-12);
    // A local normal turned 5° from the baseline's adds 5° to the model's angle, after refraction.
    const PointForcing turned = transformRecord(2, 10, 215, 10, 0.78, 185, 180, true);
    EXPECT_NEAR(turned.angle, b.angle + 5 * kPi / 180, 1e-12);
}

}  // namespace
