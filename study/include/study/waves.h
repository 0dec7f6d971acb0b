// From offshore waves to the model's forcing: linear wave theory from the depth the series is
// given at to breaking, over depth contours parallel to the local shore, and the nautical
// direction turned into the model's angle.
#pragma once

#include <cstddef>
#include <vector>

namespace lido::study {

inline constexpr double kGravity = 9.80665;  // standard gravity, m/s^2
inline constexpr double kPi = 3.14159265358979323846;

// The dispersion relation ω² = g·k·tanh(k·h) solved for k h (ω = 2π/T) by Newton's method from
// an explicit first guess, to round-off. `depth` > 0, `period` > 0.
double dispersionKh(double period, double depth);

// Wave quantities of linear theory at one depth.
struct LinearWave {
    double kh = 0;        // k·h
    double length = 0;    // L = 2π/k, m
    double celerity = 0;  // c = ω/k, m/s
    double group = 0;     // cg = n·c, n = (1 + 2kh / sinh 2kh) / 2, m/s
};
LinearWave linearWave(double period, double depth);

// The wave at breaking: height Hb (m), depth hb (m) and angle θb between the wave's direction of
// travel and the shore normal (radians, the sign of the offshore angle).
struct Breaking {
    double height = 0;
    double depth = 0;
    double angle = 0;
    double kh = 0;                // k·h at breaking
    bool leavesShore = false;     // the waves travel away from the shore: no transport
    bool brokenOffshore = false;  // already H ≥ γh at the given depth: taken as they are
};

// A wave of height H0 and period T at depth h0 whose direction of travel makes the angle θ0
// (radians) with the shore normal, shoaled and refracted over straight parallel contours until
// H = γ·h: Snell's law sin θ / c = sin θ0 / c0, energy flux H²·cg·cos θ = H0²·cg0·cos θ0. The
// breaking depth is found by Newton's method on ln(γ²h²·cg·cos θ) in ln(kh), kept inside a bracket.
Breaking breakWave(double height, double period, double angle, double depth, double gamma);

// The offshore wave's linear quantities, computed once for every height and angle of that
// period at that depth.
struct Offshore {
    double period = 0, depth = 0, omega = 0, kh = 0, celerity = 0, group = 0;
};
Offshore offshoreWave(double period, double depth);
// `guess`: a k·h to start Newton's method from (a neighbouring point's breaking k·h); 0 for the
// shallow-water guess. The result is the same to a few units of the last place either way.
Breaking breakWave(const Offshore& offshore, double height, double angle, double gamma,
                   double guess = 0);

// An angle in degrees brought into [-180, 180).
double wrapDegrees(double degrees);

// The model's angle of waves coming from the nautical direction `from` (degrees clockwise from
// north) against a baseline whose seaward normal points to `normal` (degrees), with the point
// numbers growing to the left (looking seaward) or to the right; radians. Waves from the land
// side (|d| ≥ 90°) give no transport: the caller zeroes their height.
double modelAngle(double from, double normal, bool pointsGrowLeft);

// Offshore waves at one place and the breaking waves the model is given there.
struct PointForcing {
    double height = 0;  // Hb, m
    double angle = 0;   // the model's angle, radians
    double kh = 0;      // k·h at breaking (0 without transport)
};

// The whole transformation at one point for one record: the waves (Hs, Tp, nautical direction
// `from`) at depth h0, the local shore's seaward normal `localNormal` and the baseline's
// `baselineNormal` (degrees), the breaker index γ.
PointForcing transformRecord(double hs, double tp, double from, double h0, double gamma,
                             double localNormal, double baselineNormal, bool pointsGrowLeft);
PointForcing transformRecord(const Offshore& offshore, double hs, double from, double gamma,
                             double localNormal, double baselineNormal, bool pointsGrowLeft,
                             double guess = 0);

}  // namespace lido::study
