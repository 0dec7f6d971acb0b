// The validation cases: runs of the model library on the active stretch, points 4 to 48, side by
// side with the analytical solutions of the linearised equation, and the error measures.
#pragma once

#include <memory>
#include <vector>

#include "input/input.h"
#include "model/model.h"

namespace lido::validation {

// The model's records. Heap-allocated: the arrays hold 10000 points.
using Records = model::SessionRecords;

inline float shore(const Records& w, int j) {
    return w.coastline.shore[static_cast<std::size_t>(j)];
}

// 50 points and wave rows 1 to 50, so that the run window is the whole active stretch 4 to 48.
struct RunSetup {
    double dx = 10;
    float dt = 1;
    int steps = 1;  // the run's end time is steps - 1: clock values 0, 1, ... steps - 1
    float shore = 100;
    float height = 1;
    float depth = 5;
    float angle = 0;
    float pointTerm = 0;
    float pointTermPos = 0;
};

inline constexpr int kPoints = 50;
inline constexpr int kFirst = model::kFirstActivePoint;
inline constexpr int kLast = model::kLastActivePoint;

// The straight shoreline of the setup; limits 1000 below it, so that no point is ever held.
std::unique_ptr<Records> makeRecords(const RunSetup& setup);

// One active point after a run: model and solution as changes from the initial shoreline.
struct Sample {
    int point = 0;
    double position = 0;  // the case's coordinate of the point
    double model = 0;
    double exact = 0;
    double leading = 0;     // leading error term of the grid predicted for this point
    bool compared = false;  // inside the window where the comparison means something
};

struct GridRun {
    double dx = 0;
    double eps = 0;               // diffusivity of the linearised equation
    double t = 0;                 // model time: steps * dt
    double spread = 0;            // sqrt(eps t)
    double volume = 0;            // sum over the active points of D (y - y0) dx
    std::vector<Sample> samples;  // points 4 to 48
};

// Rectangular fill under normal waves (Pelnard-Considere 1956): width 2 m, length 80 m in whole
// cells centred on the face between points 26 and 27, which is position 0; h 1 m, D 5 m, dt 1,
// 940 steps, so that sqrt(eps t) = 40 m. Compared within 3 sqrt(eps t) of the fill's edges.
struct FillCase {
    static constexpr double kWidth = 2;
    static constexpr double kLength = 80;
    static constexpr int kSteps = 940;
    static constexpr double kCentre = 26.5;  // in point numbers
};
GridRun runFill(double dx);
// Fraction of the fill's volume the model keeps within the fill's cells.
double retainedFraction(const GridRun& run);

// Fillet against the closed face after point 48 under waves at 0.05 rad, h 1 m, D 5 m, dt 1,
// 3770 steps: sqrt(eps t) = 80 m. Position is u = (48.5 - j) dx. Point 4 is fed the drift that
// the straight shoreline carries (point term minus that rate), which stands for the straight
// beach updrift. Compared within 3 sqrt(eps t) of the barrier.
struct FilletCase {
    static constexpr float kAngle = 0.05f;
    static constexpr int kSteps = 3770;
};
GridRun runFillet(double dx);
// The same waves without the feed, for a shorter run (530 steps, sqrt(eps t) = 30 m): the low end
// erodes as the mirror image of the fillet, u = (j - 3.5) dx. Not compared; the zig-zag mode
// that the point at activeFirst excites is shown in the pictures.
GridRun runUnfedLowEnd(double dx);

// Rate across a face of the straight shoreline under the setup's waves, as the model computes it.
float straightDrift(const RunSetup& setup);

// Error measures over the compared points: model - exact.
struct ErrorNorms {
    double maxAbs = 0;
    double rms = 0;
    double maxResidual = 0;  // max |model - exact - leading|
    double maxLeading = 0;   // max |leading|
    int count = 0;
};
ErrorNorms pointErrors(const GridRun& run);
// The same of the 1-2-1 smoothed values (model, solution and leading term alike), at the compared
// points whose two neighbours are active.
ErrorNorms smoothedErrors(const GridRun& run);

}  // namespace lido::validation
