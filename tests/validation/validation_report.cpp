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

// The arrays and loops in main have a fixed length of three, so a change in the number of spacings
// must be made there too.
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

// A finely sampled solution and its leading error term per unit dx, for the curves.
template <typename Exact, typename Leading>
void writeCurve(const std::string& path, double from, double to, Exact exact, Leading leading) {
    // As with writeSamples, a failed open is reported and this curve alone is left out.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fprintf(file, "position,exact,leading_per_dx\n");
    constexpr int kCount = 600;
    // Both ends are included, giving 601 rows. From -260 to 260 the step is 520 / 600, about 0.87
    // m, and k = 600 lands on 260.
    for (int k = 0; k <= kCount; ++k) {
        const double x = from + (to - from) * k / kCount;
        std::fprintf(file, "%.6f,%.9g,%.9g\n", x, exact(x), leading(x));
    }
    std::fclose(file);
}

// One line of the Markdown table and one of convergence.csv.
void row(std::FILE* table, const char* key, const char* name, const GridRun& run,
         const ErrorNorms& e) {
    // The same norms go to both outputs: four decimals under the readable name for the document,
    // nine significant digits under the key for later processing.
    std::printf("| %s | %g | %.3f | %d | %.4f | %.4f | %.4f | %.4f |\n", name, run.dx,
                run.dx / run.spread, e.count, e.maxAbs, e.rms, e.maxLeading, e.maxResidual);
    std::fprintf(table, "%s,%g,%.9g,%.9g,%.9g,%.9g\n", key, run.dx, e.maxAbs, e.rms, e.maxLeading,
                 e.maxResidual);
}

// These names lack the fc_ prefix of the face-centred report, so both reports can write into one
// folder without overwriting each other.
std::string csv(const std::string& folder, const char* name, double dx) {
    return folder + "/" + name + "_dx" + std::to_string(static_cast<int>(dx)) + ".csv";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    std::FILE* table = std::fopen((folder + "/convergence.csv").c_str(), "w");
    if (table == nullptr) {
        std::perror(folder.c_str());
        return 1;
    }
    std::fprintf(table, "case,dx,max_abs,rms,max_leading,max_residual\n");

    std::printf(
        "| case | dx (m) | dx / sqrt(eps t) | points | max abs (m) | RMS (m) |"
        " max leading term (m) | max after the leading term (m) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    // The runs are kept after their loops because the summaries below need their eps, t, spread
    // and volume.
    GridRun fill[3];
    GridRun fillet[3];
    for (int k = 0; k < 3; ++k) {
        fill[k] = runFill(kSpacings[k]);
        // One run is measured twice. The fill's sharp edges excite modes near the zig-zag, which
        // 1-2-1 smoothing removes, so the two rows show how much of the error they cause. The CSV
        // file holds the unsmoothed values.
        row(table, "fill_smoothed", "fill, 1-2-1 smoothed", fill[k], smoothedErrors(fill[k]));
        row(table, "fill_points", "fill, point values", fill[k], pointErrors(fill[k]));
        writeSamples(csv(folder, "fill", kSpacings[k]), fill[k]);
    }
    for (int k = 0; k < 3; ++k) {
        fillet[k] = runFillet(kSpacings[k]);
        row(table, "fillet_points", "fillet, point values", fillet[k], pointErrors(fillet[k]));
        writeSamples(csv(folder, "fillet", kSpacings[k]), fillet[k]);
    }
    std::fclose(table);

    const double width = FillCase::kWidth;
    const double length = FillCase::kLength;
    // All three grids solve the same physical problem, so the first grid's eps and t serve for the
    // exact solution as well.
    const double fillEps = fill[0].eps;
    const double fillT = fill[0].t;
    std::printf("\nfill: eps = %.9g m^2 per unit time, t = %g, sqrt(eps t) = %.4f m\n", fillEps,
                fillT, fill[0].spread);
    // The exact fraction comes first, then the model's on each grid, which should approach it as
    // dx shrinks.
    std::printf("retained fraction M(t) = %.5f; model:",
                fillRetainedFraction(length, fillEps, fillT));
    for (int k = 0; k < 3; ++k) {
        std::printf(" dx %g: %.5f", kSpacings[k], retainedFraction(fill[k]));
    }

    // Only the angle is set, to match the fillet case; the other members keep their defaults.
    RunSetup drift;
    drift.angle = FilletCase::kAngle;
    const double angle = static_cast<double>(FilletCase::kAngle);
    const double tanAngle = std::tan(angle);
    const double filletEps = fillet[0].eps;
    const double filletT = fillet[0].t;
    std::printf(
        "\nfillet: eps = %.9g m^2 per unit time, t = %g, sqrt(eps t) = %.4f m,"
        " drift of the straight beach %.9g m^3 per unit time\n",
        filletEps, filletT, fillet[0].spread, static_cast<double>(straightDrift(drift)));
    // Three estimates of the volume the fillet should hold, then the model's on each grid. The
    // factor 5.0 is the depth D and must match the case. With eps = 2 K cos(2 alpha0) / D, the
    // linear estimate is below K sin(2 alpha0) t by the fraction tan^2(alpha0).
    std::printf(
        "volume: fed -s t = %.4f, K sin(2 alpha0) t = %.4f, linear D tan(alpha0) eps t ="
        " %.4f; model:",
        static_cast<double>(straightDrift(drift)) * filletT,
        kTransportFactor * std::sin(2.0 * angle) * filletT, 5.0 * tanAngle * filletEps * filletT);
    for (int k = 0; k < 3; ++k) {
        std::printf(" dx %g: %.4f", kSpacings[k], fillet[k].volume);
    }
    std::printf("\n");

    // The leading error is proportional to dx, so passing 1 gives it per metre of spacing;
    // multiply the column by 40, 20 or 10 to get the curve for that grid.
    writeCurve(
        folder + "/fill_exact.csv", -260, 260,
        [&](double x) { return fillChange(x, width, length, fillEps, fillT); },
        [&](double x) { return fillLeadingError(x, 1, width, length, fillEps, fillT); });
    // The range starts at 0, the barrier itself, since u is the distance updrift of it.
    writeCurve(
        folder + "/fillet_exact.csv", 0, 450,
        [&](double u) { return barrierChange(u, tanAngle, filletEps, filletT); },
        [&](double u) { return barrierLeadingError(u, 1, tanAngle, filletEps, filletT); });
    // The low end without a feed erodes as the mirror image of the fillet, hence the minus signs
    // on both curves. It runs on the finest grid only and has no row in the table. The curves take
    // eps and t from this run but reuse the fillet's tanAngle, so both cases must share one wave
    // angle.
    const GridRun unfed = runUnfedLowEnd(10);
    writeSamples(csv(folder, "unfed", 10), unfed);
    writeCurve(
        folder + "/unfed_exact.csv", 0, 450,
        [&](double u) { return -barrierChange(u, tanAngle, unfed.eps, unfed.t); },
        [&](double u) { return -barrierLeadingError(u, 1, tanAngle, unfed.eps, unfed.t); });
    return 0;
}
