// The face-centred scheme's validation cases: runs of its core (model/face_centred.h) side by side
// with the analytical solutions of the linearised equation, on three grid spacings with the same
// physical problem, and the sessions on which the odd-even mode must not appear.
//
// Every case: a straight shoreline at y0 = 100 m, its limit 1000 m below, waves of h = 1 m over
// D = 5 m with the lido law (K = C h^3.5, eps = 2 K cos(2 alpha0) / D), sqrt(eps t) = 80 m, and a
// time step chosen on each grid so that every sub-step has the stability number 0.25: the
// explicit step's error in time then shrinks as dx^2, like its error in space. An initial fill
// is given as the cell averages of the rectangle over the points' cells.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cases.h"
#include "model/face_centred.h"

namespace lido::validation::fc {

inline constexpr double kSpacings[] = {40, 20, 10};
inline constexpr double kSpread = 80;        // sqrt(eps t), m
inline constexpr double kStepNumber = 0.25;  // r of every sub-step
inline constexpr double kFillWidth = 1;      // Y, m
inline constexpr double kFillLength = 160;   // L, m
inline constexpr double kAngle = 0.005;      // alpha0 of the oblique cases, rad
inline constexpr double kSourceRate = 0.1;   // of the point source, m3 per unit time

// A rectangular fill under normal waves, far from both ends (closed). Compared within
// 3 sqrt(eps t) of its edges.
GridRun fill(double dx);
// The fillet against the closed high end under oblique waves, the drift coming in through the
// open low end. Position u: the distance updrift of the barrier. Compared for u <= 3 sqrt(eps t).
GridRun barrier(double dx);
// A point source of kSourceRate at one point, normal waves. Compared for 40 m <= |x| <=
// 3 sqrt(eps t), the same points on every grid: at the source the solution has a kink.
GridRun pointSource(double dx);
// A fill 240 m from an open end (the end point holds its position: zero gradient of the rate),
// against the semi-infinite solution (the fill and its negative image). Position: the distance
// from the end point.
GridRun openEnd(double dx);

// A groyne at a face of a long straight beach with both ends open, under oblique waves; it passes
// the fraction `bypass` of the drift that reaches it, here that of the straight beach, K sin(2
// alpha0) (the ends hold their positions, so the chord between them stays level). Updrift (u > 0)
// the fillet is (1 - bypass) times the barrier's, downdrift (u < 0) the erosion its mirror.
// Compared for |u| <= 3 sqrt(eps t).
struct GroyneRun {
    GridRun run;
    double passed = 0;       // volume that crossed the groyne's face
    double drifted = 0;      // the straight beach's drift times t, K sin(2 alpha0) t
    double updriftGain = 0;  // volume gained updrift of the groyne
    double downdriftLoss = 0;
};
GroyneRun groyne(double dx, double bypass);

// The observed order of convergence between two grids, the second half the first's spacing.
double order(double coarse, double fine);

// The classic model and the face-centred one on the classic's stretch, points 4 to 48 with closed
// ends, from a smooth Gaussian bump (1 m, sigma 40 m) under normal waves, sqrt(eps t) = 40 m:
// the largest difference of their shorelines, and the classic's leading error term there,
// dx (eps t / 2) max |y_xxx|, which is first order.
struct Agreement {
    double dx = 0;
    double difference = 0;
    double classicLeading = 0;
};
Agreement agreement(double dx);

// The user guide's straight 2 km beach, costa.inp and beach_001_lido.out: 101 points at 20 m,
// shore 200, a seawall at points 15 to 25 whose toe lies 2 m behind the shore, waves of 1.5 m at
// 0.15 rad over an active depth of 7 m, one run of steps of dt up to endTime (answers
// "beach\n1\n1\n").
std::map<std::string, std::string> guideBeach(float dt, float endTime);

// The guide's beach after a year of 12-hour steps on each scheme, by point (element 0 unused).
struct Sawtooth {
    std::vector<double> initial, limit, classic, faceCentred;
};
Sawtooth guideBeachYear();

}  // namespace lido::validation::fc
