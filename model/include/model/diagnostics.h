// Measures of a shoreline and a run that tools report beside the model's results: the odd-even
// (2 dx) mode that this model's stencil does not damp, and the model time a run covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lido::model {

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
