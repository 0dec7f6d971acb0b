// The step's findings, from every step of the run: the explicit step's stability, short waves
// that grow, waves above 45 degrees to the shore, sand that rounding loses, and a run that
// takes no step.
#include <cmath>
#include <limits>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;

constexpr double kPi = 3.141592653589793;
constexpr double kEndlessLimit = 0.5;  // r = eps dt / dx^2 of an endless straight coast
// Rounding loses sand that matters above this volume, or this share of the volume moved.
constexpr double kLostVolume = 1.0;
// A share of 0.01 is one per cent: 0.6 m3 lost out of 50 m3 moved is 1.2 % and passes it, though
// it stays under the absolute volume above.
constexpr double kLostShare = 0.01;

// The x in the text comes from distanceOf with the same dx as each finding's distance field, so
// the words and the data name the same place.
std::string pointAt(std::int32_t point, double dx) {
    return "point " + std::to_string(point) + " (x = " + number(distanceOf(point, dx)) + ")";
}

// "stable", "may-amplify" or "grows": within 1/2, within the stretch's own limit, above it.
std::string verdictOf(const ForeseenRun& run) {
    // Exactly 0.5 still counts as stable, and so does a run without a stability number.
    if (!run.stabilityNumber || *run.stabilityNumber <= kEndlessLimit) {
        return "stable";
    }
    // "grows" needs a known stretch limit, so a missing one gives "may-amplify". With r = 0.55, a
    // limit of 0.6 gives "may-amplify" and a limit of 0.52 gives "grows"; r equal to the limit is
    // still "may-amplify".
    return run.stretchLimit && *run.stabilityNumber > *run.stretchLimit ? "grows" : "may-amplify";
}

// Reports the stability number even when all is well, as a note. It dereferences largestStableDt
// without a test, so whoever sets stabilityNumber for this path must set both, as measureSteps
// does. measureFaceCentredSteps does not set largestStableDt, and stepFindings does not call this
// function for such runs.
std::optional<Finding> stabilityFinding(const RunWatch& watch, const ForeseenRun& run) {
    if (!run.stabilityNumber) {
        return std::nullopt;
    }
    const StepWatch& steps = watch.steps;
    const double r = *run.stabilityNumber;
    const std::string verdict = verdictOf(run);
    const std::string where =
        "at step " + std::to_string(steps.rStep) + ", " + pointAt(steps.rPoint, run.dx);
    // Stays empty when no safe dt is known; the messages below test for that before they join it
    // on. cos 2 alpha is at most 1, so a dt that holds at 1 holds for any angle a face may turn
    // to.
    const std::string safe =
        run.safeDt
            ? "a dt of at most " + number(*run.safeDt, 4) +
                  " keeps every face stable whatever the shoreline turns to (cos 2 alpha = 1)"
            : std::string();
    // The wording for a limit of 0 can only end up in the "grows" message, because any r that gets
    // past 0.5 is also above 0.
    const std::string limit =
        !run.stretchLimit ? "this stretch's own limit, which could not be computed"
        : *run.stretchLimit > 0
            ? "this stretch's own limit of " + number(*run.stretchLimit, 3) +
                  " (from the eigenvalues of its linearised update, closed at both ends)"
            : "this stretch's own limit, 0 at that step (waves above 45 degrees to the shore make "
              "its linearised update grow whatever the step)";
    // The fields shared by all three verdicts are filled here; message and remedy follow in the
    // branches below, and each branch must set both.
    Finding finding{
        .severity = verdict == "stable" ? Severity::Note : Severity::Warning,
        .kind = "stability",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .step = steps.rStep,
        .point = steps.rPoint,
        .distance = distanceOf(steps.rPoint, run.dx),
        .measure = r,
        .data = {{"stabilityNumber", r},
                 {"limit", kEndlessLimit},
                 {"largestStableDt", *run.largestStableDt},
                 {"dt", run.dt},
                 {"verdict", verdict}},
    };
    // The optional values join the data only when known, so a missing key means "not known" and is
    // never written as 0.
    if (run.stretchLimit) {
        finding.data.push_back({"stretchLimit", *run.stretchLimit});
    }
    if (run.safeDt) {
        finding.data.push_back({"safeDt", *run.safeDt});
    }
    const std::string rText =
        "its stability number r = eps dt / dx^2, measured on the shoreline "
        "before every step, ";
    if (verdict == "stable") {
        finding.message = "The step is stable over the whole run: " + rText + "is at most " +
                          number(r, 3) + ", " + where + ", within the 0.5 of an endless coast" +
                          (safe.empty() ? "" : "; " + safe) + " (the run's dt is " +
                          number(run.dt) + ").";
        finding.remedy =
            "None needed; the limit grows with the square of dx and with the depth, and falls as "
            "the waves grow.";
    } else if (verdict == "may-amplify") {
        finding.message = "The step may amplify short waves: " + rText + "reaches " + number(r, 3) +
                          " " + where + ", above the 0.5 of an endless coast but within " + limit +
                          ", so a disturbance may grow for a while but dies away.";
        finding.remedy = words::sentence(safe.empty() ? "use a smaller dt" : safe) +
                         "; the run's is " + number(run.dt) + ".";
    } else {
        finding.message = "The step is unstable: " + rText + "reaches " + number(r, 3) + " " +
                          where + ", above " + limit +
                          ", so short waves of three or four spacings grow from step to step.";
        // safeDt comes first because it holds for any shoreline angle; largestStableDt is the
        // fallback, present whenever r is.
        finding.remedy = "Use a dt of at most " +
                         (run.safeDt ? number(*run.safeDt, 4) +
                                           ", which keeps every face stable whatever the "
                                           "shoreline turns to"
                                     : number(*run.largestStableDt, 4)) +
                         ", or a larger dx; the run's is " + number(run.dt) + ".";
    }
    return finding;
}

// Works from the growth seen in the dry run and not from r, so it can appear next to any verdict
// of stabilityFinding.
std::optional<Finding> growthFinding(const RunWatch& watch, const ForeseenRun& run) {
    if (!watch.steps.growth) {
        return std::nullopt;
    }
    const Growth& growth = *watch.steps.growth;
    // The mean factor per step is the root of the whole rise: from 0.01 to 0.08 over 3 steps is a
    // ratio of 8, so 8^(1/3) = 2 a step. This needs a from above 0 and a seenStep later than
    // fromStep.
    const double factor = std::pow(growth.to / growth.from,
                                   1.0 / static_cast<double>(growth.seenStep - growth.fromStep));
    // The finding is placed at the step where the growth starts; the step where it was seen
    // appears in the message and the data.
    return Finding{
        .severity = Severity::Warning,
        .kind = "growth",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .step = growth.fromStep,
        .point = growth.point,
        .distance = distanceOf(growth.point, run.dx),
        .message =
            "Short waves grow in the dry run: their size (the fourth difference of the "
            "1-2-1 smoothed shoreline) rises from " +
            number(growth.from, 3) + " at step " + std::to_string(growth.fromStep) + " to " +
            number(growth.to, 3) + " at step " + std::to_string(growth.seenStep) +
            ", by a factor of " + number(factor, 4) + " a step, largest at " +
            pointAt(growth.point, run.dx) + ": the step is unstable there.",
        .remedy = "Use a dt of at most " +
                  (run.safeDt ? number(*run.safeDt, 4) +
                                    ", which keeps every face stable whatever the shoreline "
                                    "turns to"
                              : std::string("the stable one")) +
                  ", or a larger dx; the run's is " + number(run.dt) + ".",
        .measure = factor,
        .data = {{"fromStep", growth.fromStep},
                 {"seenStep", growth.seenStep},
                 {"from", growth.from},
                 {"to", growth.to},
                 {"factorPerStep", factor}},
    };
}

// One finding covers all the points concerned, placed at the steepest one. The steepest step and
// the first step with a high angle may differ, so both are reported; the first is left out of the
// text when it is step 1, since the angle then holds from the start.
std::optional<Finding> highAngleFinding(const RunWatch& watch, const ForeseenRun& run) {
    const StepWatch& steps = watch.steps;
    if (steps.highAngle.empty()) {
        return std::nullopt;
    }
    const std::vector<std::int64_t>& points = steps.highAngle;
    // The angle is held in radians: 0.9 becomes about 51.6 degrees. The message and measure use
    // degrees, while largestAngle in the data stays in radians.
    const double degrees = steps.steepest * 180.0 / kPi;
    return Finding{
        .severity = Severity::Warning,
        .kind = "high-angle",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .step = steps.steepestStep,
        .point = steps.steepestPoint,
        .distance = distanceOf(steps.steepestPoint, run.dx),
        .message =
            "At " + pointsWord(points.size()) + " " + words::ranges(points) +
            " the waves meet the shoreline at more than 45 degrees" +
            (steps.highAngleStep > 1 ? ", from step " + std::to_string(steps.highAngleStep) + " on"
                                     : std::string()) +
            " (up to " + number(degrees, 3) + ", at step " + std::to_string(steps.steepestStep) +
            ", " + pointAt(steps.steepestPoint, run.dx) +
            "): there eps is negative, and the shoreline grows unstable whatever the step "
            "(the high-angle instability).",
        .remedy =
            "Check the wave angles (radians, against the normal of the baseline) and the "
            "shoreline's orientation there; the one-line model does not hold for waves above "
            "45 degrees to the shore.",
        .measure = degrees,
        .data = {{"points", capped(points)},
                 {"largestAngle", steps.steepest},
                 {"firstStep", steps.highAngleStep}},
    };
}

// The smallest dt, doubling from the run's own, at which the same run's rounding stays within
// what matters; none up to the safe dt.
struct Sound {
    // The step that passed, with the sand measured at it, kept together so that the remedy can
    // quote the loss without running the model again.
    double dt = 0;
    Sand sand;
};
// Above 1 m3 the loss matters whatever else holds; a smaller one must exceed both one per cent of
// the sand moved and the floor. A loss of 0.3 out of 20 moved is 1.5 %, so it matters with a floor
// of 0.2 but not with 0.5. The sign is ignored, so gained sand counts too. A NaN rounding fails
// both tests and gives false, which callers have to catch themselves.
bool matters(const Sand& sand, double floor) {
    return std::fabs(sand.rounding) > kLostVolume ||
           (std::fabs(sand.rounding) > kLostShare * sand.moved && std::fabs(sand.rounding) > floor);
}
// Tries rising steps and returns the first that passes, which is therefore the smallest of those
// tried. From a dt of 0.1 with a ceiling of 1 it tries 0.2, 0.4 and 0.8, then gives up. Each try
// measures the sand afresh from the same start records.
std::optional<Sound> soundStep(const model::SessionRecords& start, double floor, double ceiling) {
    // Doubling a float can overflow to infinity, which would satisfy an infinite ceiling for ever;
    // the finite test ends the loop there.
    for (float dt = start.climate.dt * 2.0F;
         std::isfinite(dt) && static_cast<double>(dt) <= ceiling; dt *= 2.0F) {
        const Sand sand = sandAt(start, dt);
        // The NaN test is needed because matters() answers false for NaN, and a try without a
        // usable result would otherwise pass as sound.
        if (!std::isnan(sand.rounding) && !matters(sand, floor)) {
            return Sound{static_cast<double>(dt), sand};
        }
    }
    return std::nullopt;
}

// Judges the totals already tallied in the watch first, and starts the search for a better dt,
// which measures the sand again for each try, only when the loss matters.
std::optional<Finding> precisionFinding(const model::SessionRecords& start, const RunWatch& watch,
                                        const ForeseenRun& run) {
    const StepWatch& steps = watch.steps;
    // Starting from infinity lets the first active cell set the depth. The shallowest cell gives
    // the lowest floor and so the strictest test: a depth of 2 with a dx of 10 gives 0.01 * 20 =
    // 0.2 m3. Once the floor reaches 1 m3, only the absolute volume in matters() decides.
    double depth = std::numeric_limits<double>::infinity();
    // Both ends belong to the active range, hence the <=.
    for (std::int32_t j = run.activeFirst; j <= run.activeLast; ++j) {
        depth = std::min(
            depth, static_cast<double>(start.climate.activeDepth[static_cast<std::size_t>(j)]));
    }
    // The volume of a hundredth, the scripts' resolution, over one cell.
    const double floor = 0.01 * std::fabs(depth * run.dx);
    // The run's own totals take the same form as the result of sandAt, so one test judges both
    // this run and the trial steps.
    const Sand sand{steps.roundingVolume, steps.volumeMoved};
    if (steps.failed || !matters(sand, floor)) {
        return std::nullopt;
    }
    // A negative rounding is sand lost, so the sign is turned: -2.5 becomes a loss of 2.5. The
    // data keeps this sign, with gains negative, while measure holds the size alone.
    const double lost = -sand.rounding;
    // The safe dt can be infinite, so a million times the run's dt also caps the search. That
    // leaves at most 19 doublings, as 2^19 is 524288 and 2^20 is already above a million.
    const std::optional<Sound> sound =
        soundStep(start, floor, std::min(steps.safeDt, 1e6 * run.dt));
    const std::string amount = number(std::fabs(lost), 3) + " m3";
    // When no step was sound, soundDt is still present in the data but holds NaN, and the remedy
    // turns to dx and the baseline instead of a dt.
    return Finding{
        .severity = Severity::Warning,
        .kind = "precision",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .message = "Rounding " + std::string(lost > 0 ? "loses " : "adds ") + amount +
                   " of sand in this run (" + number(100.0 * std::fabs(lost) / sand.moved, 3) +
                   " % of the " + number(sand.moved, 6) +
                   " m3 that moves): its steps change the positions by so little that single "
                   "precision drops part of each change, a change below half a unit in the last "
                   "place of a position whole, as the dry run finds by tallying the same steps in "
                   "double precision.",
        .remedy = sound ? "Use a larger dt: the same run at dt " + number(sound->dt, 4) + " " +
                              (sound->sand.rounding < 0 ? "loses " : "adds ") +
                              number(std::fabs(sound->sand.rounding), 3) +
                              " m3, measured the same way; the loss grows as dt shrinks."
                        : "No dt up to the stable one keeps the loss below 1 m3: use a larger dx, "
                          "or shore positions nearer 0 (measured from a baseline closer to the "
                          "shore), whose last places are finer.",
        .measure = std::fabs(lost),
        .data = {{"lost", lost},
                 {"moved", sand.moved},
                 {"soundDt", sound ? sound->dt : std::numeric_limits<double>::quiet_NaN()}},
    };
}

}  // namespace

// Makes the dry run of the explicit step and copies what it shows into run. It has to come before
// stepFindings, which reads both watch.steps and the values set here.
void measureSteps(const model::SessionRecords& model, RunWatch& watch, ForeseenRun& run) {
    watch.steps = watchSteps(model);
    const StepWatch& steps = watch.steps;
    run.stabilityNumber = steps.largestR;
    run.stabilityStep = steps.rStep;
    // The number and its largest stable dt are set as a pair, which stabilityFinding relies on.
    if (steps.largestR) {
        run.largestStableDt = steps.rLargestStableDt;
        // verdictOf looks at the stretch limit only for r above 0.5, so starting at 0.4 covers
        // every case that needs it and spares calmer runs the computation.
        if (*steps.largestR > 0.4) {
            // The step's own stability: faces whose waves meet the shore above 45 degrees, which
            // grow whatever the step (the high-angle finding tells them), are left out.
            std::vector<model::Face> faces = steps.worstFaces;
            // The faces are a copy, so the watch keeps the real factors. A factor of 0 takes a
            // face out of play while the others keep their places in the row. The negated test
            // also catches exactly 45 degrees and NaN: an angle of 0.9 has cos 1.8 below 0 and is
            // zeroed, 0.7 has cos 1.4 = 0.17 and stays.
            for (model::Face& face : faces) {
                if (!(std::cos(2.0 * face.angle) > 0)) {
                    face.factor = 0;
                }
            }
            const double limit = model::stretchStepLimit(faces, model.climate, model.window);
            if (std::isfinite(limit)) {
                // The limit comes back as a dt, and r grows in proportion to dt, so this turns it
                // into the scale of r. With r = 0.6 at a dt of 0.1 and a limit of 0.09, the
                // stretch limit is 0.54, and verdictOf says "grows".
                run.stretchLimit = *steps.largestR * limit / run.dt;
            }
        }
    }
    // An infinite value means no bound was found; leaving safeDt unset makes the messages drop it
    // or use their fallback.
    if (std::isfinite(steps.safeDt)) {
        run.safeDt = steps.safeDt;
    }
    // Totals of a failed run, or of one without steps, are not passed on.
    if (!steps.failed && steps.steps > 0) {
        run.roundingVolume = steps.roundingVolume;
        run.volumeMoved = steps.volumeMoved;
    }
}

// The counterpart of measureSteps for face-centred runs. It sets no stretch limit and no largest
// stable dt, so its results suit faceCentredStepFindings and not stabilityFinding.
void measureFaceCentredSteps(const model::SessionRecords& model, const model::FaceCentredRuns& runs,
                             RunWatch& watch, ForeseenRun& run) {
    watch.steps = watchFaceCentredSteps(model, runs);
    const StepWatch& steps = watch.steps;
    run.subSteps = steps.subSteps;
    run.largestSubSteps = steps.largestSubSteps;
    if (steps.steps > 0) {
        run.stabilityNumber = steps.cutR;
        run.stabilityStep = steps.cutStep;
        // r is proportional to dt, so scaling dt by the limit over r brings r to the limit: an r
        // of twice the limit halves dt. An r of 0 would divide by zero and sets no bound, so
        // safeDt stays unset.
        if (steps.cutR > 0) {
            run.safeDt = run.dt * model::kStabilityLimit / steps.cutR;
        }
    }
    if (!steps.failed && steps.steps > 0) {
        run.budget = steps.budget;
    }
}

// Gathers the findings in a fixed order, after one of the two measuring functions has filled watch
// and run; faceCentred must match the one that was used.
std::vector<Finding> stepFindings(const model::SessionRecords& model, const FileSeen* reads,
                                  const RunWatch& watch, const ForeseenRun& run, bool faceCentred) {
    std::vector<Finding> found;
    // Without a step there is nothing to judge, so this finding is returned alone.
    if (run.steps == 0) {
        const auto [line, column] = placeOf(reads, 7);
        found.push_back({
            .severity = Severity::Warning,
            .kind = "no-steps",
            .year = watch.place.year,
            .file = watch.place.file,
            .source = watch.waveFile,
            .line = line,
            .column = column,
            .message = "The run takes no step: endTime " + number(run.endTime) +
                       " is below 0, so its script shows the shoreline as it was.",
            .remedy = "Give the run's end time: the clock runs 0, dt, 2 dt ... while it does not "
                      "exceed endTime.",
        });
        return found;
    }
    if (faceCentred) {
        found = faceCentredStepFindings(watch, run);
        if (auto finding = highAngleFinding(watch, run)) {
            // The high-angle finding goes second, behind the first face-centred one. With an empty
            // list the offset must be 0, since begin() + 1 would lie past the end.
            found.insert(found.begin() + (found.empty() ? 0 : 1), std::move(*finding));
        }
        return found;
    }
    // The braces evaluate all four calls from left to right before the loop starts, and that order
    // is the order of the findings. Elements of such a list are const, so the loop takes each by
    // value and moves out of its own copy.
    for (auto finding : {stabilityFinding(watch, run), growthFinding(watch, run),
                         highAngleFinding(watch, run), precisionFinding(model, watch, run)}) {
        if (finding) {
            found.push_back(std::move(*finding));
        }
    }
    return found;
}

}  // namespace lido::check
