// Runs the validation cases and writes what docs/validation.md shows: the table of measured errors
// (Markdown, on standard output) and, into the folder given as the argument, one CSV file per case
// and grid spacing with the model, the solution and the predicted leading error at every active
// point, and a finely sampled solution for the curves of the pictures.
//
//   lido_validation_report <folder>
#include <cmath>
#include <cstdio>
#include <string>

#include "analytic.h"
#include "cases.h"

namespace {

using namespace lido::validation;

constexpr double kSpacings[] = {40, 20, 10};

void writeSamples(const std::string& path, const GridRun& run) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fprintf(file, "point,position,model,exact,leading,compared\n");
    for (const Sample& s : run.samples) {
        std::fprintf(file, "%d,%.6f,%.9g,%.9g,%.9g,%d\n", s.point, s.position, s.model, s.exact,
                     s.leading, s.compared ? 1 : 0);
    }
    std::fclose(file);
}

template <typename F>
void writeCurve(const std::string& path, double from, double to, F f) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fprintf(file, "position,exact\n");
    constexpr int kCount = 600;
    for (int k = 0; k <= kCount; ++k) {
        const double x = from + (to - from) * k / kCount;
        std::fprintf(file, "%.6f,%.9g\n", x, f(x));
    }
    std::fclose(file);
}

void row(const char* name, const GridRun& run, const ErrorNorms& e) {
    std::printf("| %s | %g | %.3f | %d | %.4f | %.4f | %.4f | %.4f |\n", name, run.dx,
                run.dx / run.spread, e.count, e.maxAbs, e.rms, e.maxLeading, e.maxResidual);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";

    std::printf(
        "| case | dx (m) | dx / sqrt(eps t) | points | max abs (m) | RMS (m) |"
        " max leading term (m) | max after the leading term (m) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    double fillEps = 0;
    double fillT = 0;
    double retained[3] = {};
    for (int k = 0; k < 3; ++k) {
        const GridRun run = runFill(kSpacings[k]);
        row("fill, 1-2-1 smoothed", run, smoothedErrors(run));
        row("fill, point values", run, pointErrors(run));
        writeSamples(folder + "/fill_dx" + std::to_string(static_cast<int>(run.dx)) + ".csv", run);
        fillEps = run.eps;
        fillT = run.t;
        retained[k] = retainedFraction(run);
    }
    double filletEps = 0;
    double filletT = 0;
    double volumes[3] = {};
    for (int k = 0; k < 3; ++k) {
        const GridRun run = runFillet(kSpacings[k]);
        row("fillet, point values", run, pointErrors(run));
        writeSamples(folder + "/fillet_dx" + std::to_string(static_cast<int>(run.dx)) + ".csv",
                     run);
        filletEps = run.eps;
        filletT = run.t;
        volumes[k] = run.volume;
    }

    const double tanAngle = std::tan(static_cast<double>(FilletCase::kAngle));
    std::printf("\nfill: eps = %.9g m^2, t = %g, sqrt(eps t) = %.4f m\n", fillEps, fillT,
                std::sqrt(fillEps * fillT));
    std::printf("retained fraction M(t) = %.5f; model:", fillRetainedFraction(80, fillEps, fillT));
    for (int k = 0; k < 3; ++k) {
        std::printf(" dx %g: %.5f", kSpacings[k], retained[k]);
    }
    RunSetup drift;
    drift.angle = FilletCase::kAngle;
    const double q0 = static_cast<double>(straightDrift(drift));
    std::printf("\nfillet: eps = %.9g m^2, t = %g, sqrt(eps t) = %.4f m, drift %.9g m^3\n",
                filletEps, filletT, std::sqrt(filletEps * filletT), q0);
    std::printf(
        "accreted volume: K sin(2 alpha0) t = %.6f, linear D tan(alpha0) eps t = %.6f;"
        " model:",
        kTransportFactor * std::sin(2.0 * static_cast<double>(FilletCase::kAngle)) * filletT,
        5.0 * tanAngle * filletEps * filletT);
    for (int k = 0; k < 3; ++k) {
        std::printf(" dx %g: %.6f", kSpacings[k], volumes[k]);
    }
    std::printf("\n");

    writeCurve(folder + "/fill_exact.csv", -260, 260,
               [&](double x) { return fillChange(x, 2, 80, fillEps, fillT); });
    writeCurve(folder + "/fillet_exact.csv", 0, 450,
               [&](double u) { return barrierChange(u, tanAngle, filletEps, filletT); });
    const GridRun unfed = runUnfedLowEnd(10);
    writeSamples(folder + "/unfed_dx10.csv", unfed);
    writeCurve(folder + "/unfed_exact.csv", 0, 450,
               [&](double u) { return -barrierChange(u, tanAngle, unfed.eps, unfed.t); });
    return 0;
}
