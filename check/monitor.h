// The steps of a run, watched (internal): the dry run takes every step of a run once more on a
// copy of the model's records, exactly as the session does, and measures the shoreline before
// and after each step.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "model/diagnostics.h"
#include "model/face_centred.h"
#include "model/model.h"

namespace lido::check {

// Short waves that grew for good: the step from which they grew, the step where the growth was
// seen, how much, and where.
struct Growth {
    std::int64_t fromStep = 0;
    std::int64_t seenStep = 0;
    double from = 0;  // the short waves' size at fromStep ...
    double to = 0;    // ... and at seenStep, in the unit of positions
    std::int32_t point = 0;
};

struct StepWatch {
    std::int64_t steps = 0;  // the steps taken, up to a failure
    bool failed = false;

    // The largest stability number of any face at any step, where, and the faces of that step.
    std::optional<double> largestR;
    std::int64_t rStep = 0;
    std::int32_t rPoint = 0;
    double rLargestStableDt = 0;  // the dt that makes r 1/2 there
    std::vector<model::Face> worstFaces;
    // The dt that keeps every face stable whatever the shoreline turns to.
    double safeDt = std::numeric_limits<double>::infinity();

    // Waves above 45 degrees to the shore: every point where they were, the first step, the
    // largest angle and where.
    std::vector<std::int64_t> highAngle;
    std::int64_t highAngleStep = 0;
    double steepest = 0;
    std::int32_t steepestPoint = 0;
    std::int64_t steepestStep = 0;

    std::optional<Growth> growth;

    // The drift across face activeFirst + 1, which drains or feeds the stretch's first point,
    // over the steps; and the largest rate of any face.
    double lowDriftStart = 0;  // at the first step
    double lowDriftLeast = 0;
    double lowDriftMost = 0;
    double lowDriftMean = 0;
    double highDriftMean = 0;  // across face activeLast, which does not excite the mode
    double largestRate = 0;

    // The volume the steps' rounding added (negative: lost), and the volume that moved: the sum
    // of D dx |y_end - y_start| over the drawn points of the stretch.
    double roundingVolume = 0;
    double volumeMoved = 0;

    // The face-centred scheme: the sub-steps, the most in one step, the largest stability number
    // of a step before it is cut (cos 2 alpha taken as 1), its step and point, and the budget.
    std::int64_t subSteps = 0;
    std::int64_t largestSubSteps = 0;
    double cutR = 0;
    std::int64_t cutStep = 0;
    std::int32_t cutPoint = 0;
    model::Budget budget;
};

// Every step of the run that the records start, as the session takes it.
StepWatch watchSteps(const model::SessionRecords& start);

// The same on the face-centred scheme: the run that the records' wave climate starts from the
// state the session's runs hold, each step taken as FaceCentredRuns takes it, on a copy.
StepWatch watchFaceCentredSteps(const model::SessionRecords& start,
                                const model::FaceCentredRuns& runs);

// The rounding volume and the volume moved of the same run at another dt, up to the same end
// time.
struct Sand {
    double rounding = 0;
    double moved = 0;
};
Sand sandAt(const model::SessionRecords& start, float dt);

}  // namespace lido::check
