// The step's findings: the explicit step's stability, waves above 45 degrees to the shore, and a
// run that takes no step.
#include <cmath>

#include "findings.h"
#include "words.h"

namespace lido::check {

namespace {

using words::number;

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kPi = 3.141592653589793;
constexpr double kStabilityLimit = 0.5;  // r = eps dt / dx^2 of the explicit step

std::optional<Finding> stabilityFinding(const model::SessionRecords& model, RunWatch& watch,
                                        ForeseenRun& run) {
    const double dx = static_cast<double>(model.climate.dx);
    const double dt = static_cast<double>(model.climate.dt);
    std::optional<double> worst, largestDt;
    std::int32_t worstPoint = 0;
    for (const model::Face& face : watch.startFaces) {
        if (!(face.height > 0) || !std::isfinite(face.angle) ||
            std::fabs(face.angle) > kQuarterPi) {
            continue;
        }
        if (!(face.depth > 0) || !(std::cos(2.0 * face.angle) > 0)) {
            continue;
        }
        const double limit = model::largestStableDt(face, dx);
        if (!largestDt || limit < *largestDt) {
            largestDt = limit;
            worst = model::stabilityNumber(face, dt, dx);
            worstPoint = face.point;
        }
    }
    run.stabilityNumber = worst;
    run.largestStableDt = largestDt;
    if (!worst) {
        return std::nullopt;
    }
    const bool stable = *worst <= kStabilityLimit;
    const std::string at = "at point " + std::to_string(worstPoint) +
                           " (x = " + number(distanceOf(worstPoint, dx)) + ")";
    return Finding{
        .severity = stable ? Severity::Note : Severity::Warning,
        .kind = "stability",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .point = worstPoint,
        .distance = distanceOf(worstPoint, dx),
        .message = stable ? "The step is stable: its stability number r = eps dt / dx^2 is at "
                            "most " +
                                number(*worst, 3) + ", " + at +
                                ", within the limit 0.5; the largest stable dt there is " +
                                number(*largestDt, 4) + " (the run's dt is " + number(dt) + ")."
                          : "The step is unstable: its stability number r = eps dt / dx^2 "
                            "reaches " +
                                number(*worst, 3) + " " + at +
                                ", above the limit 0.5, so the shoreline will oscillate from "
                                "point to point with a growing amplitude.",
        .remedy = stable ? "None needed; the limit grows with the square of dx and with the depth, "
                           "and falls as the waves grow."
                         : "Use a dt of at most " + number(*largestDt, 4) +
                               " (the largest stable dt; the run's is " + number(dt) +
                               "), or a larger dx.",
        .data = {{"stabilityNumber", *worst},
                 {"limit", kStabilityLimit},
                 {"largestStableDt", *largestDt},
                 {"dt", dt}},
    };
}

std::optional<Finding> highAngleFinding(const model::SessionRecords& model, RunWatch& watch) {
    double steepest = 0;
    watch.highAngle.clear();
    for (const model::Face& face : watch.startFaces) {
        if (face.height > 0 && std::isfinite(face.angle) && std::fabs(face.angle) > kQuarterPi) {
            watch.highAngle.push_back(face.point);
            steepest = std::max(steepest, std::fabs(face.angle));
        }
    }
    if (watch.highAngle.empty()) {
        return std::nullopt;
    }
    const double dx = static_cast<double>(model.climate.dx);
    const std::vector<std::int64_t>& points = watch.highAngle;
    return Finding{
        .severity = Severity::Warning,
        .kind = "high-angle",
        .year = watch.place.year,
        .file = watch.place.file,
        .source = watch.waveFile,
        .point = static_cast<std::int32_t>(points.front()),
        .distance = distanceOf(points.front(), dx),
        .message = "At " + pointsWord(points.size()) + " " + words::ranges(points) +
                   " the waves meet the shoreline at more than 45 degrees (up to " +
                   number(steepest * 180.0 / kPi, 3) +
                   "): there eps is negative, and the shoreline grows unstable whatever the step "
                   "(the high-angle instability).",
        .remedy =
            "Check the wave angles (radians, against the normal of the baseline) and the "
            "shoreline's orientation there; the one-line model does not hold for waves above "
            "45 degrees to the shore.",
        .data = {{"points", capped(points)}, {"largestAngle", steepest}},
    };
}

}  // namespace

std::vector<Finding> stepFindings(const model::SessionRecords& model, const FileSeen* reads,
                                  RunWatch& watch, ForeseenRun& run) {
    std::vector<Finding> found;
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
    if (auto finding = stabilityFinding(model, watch, run)) {
        found.push_back(std::move(*finding));
    }
    if (auto finding = highAngleFinding(model, watch)) {
        found.push_back(std::move(*finding));
    }
    return found;
}

}  // namespace lido::check
