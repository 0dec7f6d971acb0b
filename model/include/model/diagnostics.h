// Measures of a shoreline and a run that tools report beside the model's results: the faces of
// the active stretch as the rate formula sees them and the explicit step's stability there, the
// odd-even (2 dx) mode that this model's stencil does not damp, and the model time a run covers.
#pragma once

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
// The faces activeFirst + 1 to activeLast, in order.
std::vector<Face> stretchFaces(const SessionRecords& records);

// The explicit step's stability number at a face, r = eps dt / dx^2 with eps = 2 K cos(2 angle) /
// D, the diffusion coefficient of the linearised one-line equation; and the dt that makes it 1/2.
// Both are for waves within 45 degrees of the shore (cos 2 angle > 0) and a positive depth.
double stabilityNumber(const Face& face, double dt, double dx);
double largestStableDt(const Face& face, double dx);

// The odd-even mode: a shoreline that alternates from point to point, y0 + a (-1)^i. The rate of
// face i + 1 takes the slope centred on point i, and a zig-zag has zero central slope everywhere,
// so it never decays; it grows where a point's own position does not enter the face it drains
// through (the first active point, points just downdrift of held points, the point term's point).
//
// Its amplitude at point i is measured from the second differences d = 2 y[i] - y[i-1] - y[i+1]
// of four points in a row: when their signs alternate, the smallest |d| / 4 (a pure zig-zag of
// amplitude a has |d| = 4 a everywhere). Smooth shorelines, steps and single spikes never give
// four alternating signs, so they measure 0.
struct OddEven {
    double amplitude = 0;    // the largest amplitude along the stretch, in the unit of positions
    std::size_t centre = 0;  // the index (into the positions given) where it is largest
};
OddEven oddEvenMode(std::span<const double> shore);

// The amplitude above which tools warn of the mode, in the unit of positions (metres in the
// examples): ten times the resolution of the scripts, which show hundredths.
inline constexpr double kOddEvenThreshold = 0.1;

// Shore positions truncated to hundredths, as the scripts show them, move the measured amplitude
// by less than this.
inline constexpr double kOddEvenScriptTolerance = 0.005;

// The model time a run covers: its number of steps (stepCount) times dt, for a clock that passes
// endTime; 0 for a run with no step.
double runDuration(float dt, float endTime);

}  // namespace lido::model
