// Measures of a shoreline and a run that tools report beside the model's results: the faces of
// the active stretch as the rate formula sees them and the explicit step's stability there, the
// stretch's own limit from its linearised update, the short waves that grow when a step is
// unstable, the sand a step's rounding loses, the odd-even (2 dx) mode that this model's stencil
// does not damp, and the model time a run covers.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/model.h"

namespace lido::model {

// One inner face of the run's active stretch, face point + 1, at the shoreline the records hold.
// Its rate takes the slope and the wave angle of `point`, and the mean height of `point` and
// point + 1, exactly as the model computes them (the mean stored as single precision).
struct Face {
    std::int32_t point = 0;
    double height = 0;  // the mean wave height h
    double factor = 0;  // K = kTransportFactor h^3.5, the rate at 45 degrees; 0 when h <= 0
    double slope = 0;   // the shoreline's slope at point, (y[point+1] - y[point-1]) / (2 dx)
    // The wave angle relative to the local shoreline, waveAngle - atan(slope), brought into
    // -pi/2 to pi/2: the rate depends on twice the angle, through its sine.
    double angle = 0;
    double rate = 0;   // sin(2 angle) K, positive towards higher points
    double depth = 0;  // the smaller active depth of the two points
};
// K = kTransportFactor h^3.5, a face's rate at 45 degrees for the mean wave height h; 0 when
// h <= 0.
double transportFactor(double height);

// The faces activeFirst + 1 to activeLast, in order.
std::vector<Face> stretchFaces(const SessionRecords& records);
// The same faces at the shoreline the records hold now: their slopes, angles and rates again,
// the heights, factors and depths of a run kept.
void updateFaces(const SessionRecords& records, std::vector<Face>& faces);

// The explicit step's stability number at a face, r = eps dt / dx^2: eps = 2 K cos(2 angle) /
// (D (1 + slope^2)) is the diffusion coefficient of the one-line equation linearised about the
// shoreline there. An endless straight coast amplifies short waves for r above 1/2.
// largestStableDt is the dt that makes r 1/2. Both are for waves within 45 degrees of the shore
// (cos 2 angle > 0) and a positive depth.
double stabilityNumber(const Face& face, double dt, double dx);
double largestStableDt(const Face& face, double dx);
// The dt that keeps r at most 1/2 at the face whatever the shoreline turns to: cos 2 angle = 1
// and no slope, D dx^2 / (4 K).
double safeDt(const Face& face, double dx);

// The linearised update of the stretch at the shoreline of `faces`: one step takes the points
// activeFirst to activeLast from y to y - dt A y. A is returned by rows, n x n for the n points;
// the points outside the stretch do not move and its end faces carry nothing.
std::vector<double> linearisedUpdate(std::span<const Face> faces, const WaveClimate& climate,
                                     const RunWindow& window);
// The stretch's own limit: the largest dt for which every eigenvalue of I - dt A lies within the
// unit circle, so that no disturbance grows for good (between the endless coast's r = 1/2 and
// it, short waves may amplify for a while). Infinity when no face limits the step, 0 when a
// disturbance grows whatever the step (waves above 45 degrees), NaN when the eigenvalues could
// not be computed.
double stretchStepLimit(std::span<const Face> faces, const WaveClimate& climate,
                        const RunWindow& window);

// The eigenvalues of a real n x n matrix given by rows: balanced, reduced to upper Hessenberg
// form and found by the shifted QR algorithm. Empty when an eigenvalue does not settle or an
// entry is not finite.
std::vector<std::complex<double>> eigenvalues(std::vector<double> matrix, std::size_t n);

// The short waves of a shoreline: the fourth difference of its 1-2-1 smoothed positions,
// (y[i-3] - 2 y[i-2] - y[i-1] + 4 y[i] - y[i+1] - 2 y[i+2] + y[i+3]) / 4, which is 0 on a cubic
// and on the odd-even mode, and largest for waves of three or four spacings, the length at which
// an unstable step grows. `size` is its largest magnitude along the stretch, at index `at`.
struct ShortWaves {
    double size = 0;
    std::size_t at = 0;
};
ShortWaves shortWaves(std::span<const double> shore);

// The volume a step's rounding added to the drawn points of the stretch (negative: lost), once
// the step is done: the stored positions against the old ones moved by the step's own rates in
// double precision, each point's change -(flux[j+1] - flux[j] + s) dt / (D dx) weighted by
// D dx. A change below half a unit in the last place of a position is lost whole.
double stepRoundingVolume(const SessionRecords& records);

// The odd-even mode: a shoreline that alternates from point to point, y0 + a (-1)^i. The rate of
// face i + 1 takes the slope centred on point i, and a zig-zag has zero central slope everywhere,
// so it never decays; it grows where a point's own position does not enter the face it drains
// through (the first active point, points just downdrift of held points, the point term's point).
//
// Its amplitude is measured by a least-squares fit of a cubic plus a (-1)^i to every window of
// seven points in a row. The fit gives the alternating part exactly on any cubic, as a third
// difference does:
//     a = (y0 - 3 y1 + 3 y2 - 2 y3 + 3 y4 - 3 y5 + y6) / 16,
// and leaves a misfit in two directions, e = (-1, 2, 1, -4, 1, 2, -1) and o = (-1, 4, -5, 0, 5,
// -4, 1), whose root mean square over the window is
//     rms = sqrt(((e.y)^2 / 28 + (o.y)^2 / 84) / 7).
// A window counts as much as the fit explains it: |a| - kOddEvenMisfitWeight rms, so that a zig-zag
// on a smooth shore (the misfit 0) gives its amplitude exactly, and shapes that only look like a
// piece of one to a few differences (steps, single spikes, points held beside free ones, the steps
// and fillets at a groyne, kinks) leave a misfit at least half the size of their alternating part
// and count 0. The amplitude is the largest of any window, and 0 for fewer than seven points; it
// is continuous in the positions, which keeps the script's measure within oddEvenScriptTolerance.
struct OddEven {
    double amplitude = 0;    // the largest amplitude along the stretch, in the unit of positions
    std::size_t centre = 0;  // the index (into the positions given) where it is largest
};
OddEven oddEvenMode(std::span<const double> shore);

// The points of the fit's window, and how much a window's misfit counts against its amplitude.
inline constexpr std::size_t kOddEvenWindow = 7;
inline constexpr double kOddEvenMisfitWeight = 2.0;

// The amplitude above which tools warn of the mode, in the unit of positions (metres in the
// examples): ten times the resolution of the scripts, which show hundredths.
inline constexpr double kOddEvenThreshold = 0.1;

// How far the mode measured on a script's positions can lie from the one measured on the model's,
// for shore positions of at most `largest` in magnitude. Measured over every single-precision
// position: a script shows 0 to 0.01 less than the position below 131072 (2^17), and from 0.019375
// less to 0.005 more from there on, where its hundredths are formed in single precision. Changes
// of every position within a spread of w move a by at most w / 2 (its weights sum to 0 and their
// magnitudes to 1) and the misfit's rms by at most sqrt(16 / 21) w / 2 (its largest over the
// corners of the box of changes), so the measure by (1 + kOddEvenMisfitWeight sqrt(16 / 21)) w / 2.
double oddEvenScriptTolerance(double largest);

// The model time a run covers: its number of steps (stepCount) times dt, for a clock that passes
// endTime; 0 for a run with no step.
double runDuration(float dt, float endTime);

}  // namespace lido::model
