// Runs the face-centred scheme's validation cases and writes what docs/validation.md shows of
// them: the tables of measured errors and orders (Markdown, on standard output) and, into the
// folder given as the argument, one CSV file per case and grid spacing (fc_<case>_dx<dx>.csv:
// point, position, model, exact, compared) and fc_convergence.csv.
//
//   lido_face_centred_report <folder>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "face_centred_cases.h"

namespace {

using namespace lido::validation;

// If the file cannot be opened, the message goes to standard error and the function returns
// normally, so main carries on with the next grid and its exit status is unaffected.
void writeSamples(const std::string& path, const GridRun& run) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::perror(path.c_str());
        return;
    }
    std::fprintf(file, "point,position,model,exact,compared\n");
    for (const Sample& s : run.samples) {
        // Samples not marked as compared are written too, with 0 in the last column, so a plot can
        // show the whole stretch.
        std::fprintf(file, "%d,%.6f,%.12g,%.12g,%d\n", s.point, s.position, s.model, s.exact,
                     s.compared ? 1 : 0);
    }
    std::fclose(file);
}

// The cast drops any fraction: 40.0 gives fc_fill_dx40.csv, while 12.5 and 12.9 would share one
// name, so spacings need distinct whole metres.
std::string csv(const std::string& folder, const std::string& name, double dx) {
    return folder + "/fc_" + name + "_dx" + std::to_string(static_cast<int>(dx)) + ".csv";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    // Opened before the first run so that a missing folder, which fopen does not create, ends the
    // program before any case is computed.
    std::FILE* table = std::fopen((folder + "/fc_convergence.csv").c_str(), "w");
    if (table == nullptr) {
        std::perror(folder.c_str());
        return 1;
    }
    std::fprintf(table, "case,dx,max_abs,rms\n");
    struct Case {
        const char* key;
        const char* name;
        // std::function lets plain functions and the groyne lambdas share one table; the lambdas
        // fix the bypass and keep only the GridRun of the result.
        std::function<GridRun(double)> run;
    };
    const Case cases[] = {
        {"fill", "fill, normal waves", fc::fill},
        {"barrier", "fillet at a closed end", fc::barrier},
        {"source", "point source", fc::pointSource},
        {"open", "fill beside an open end", fc::openEnd},
        {"groyne", "groyne, total barrier", [](double dx) { return fc::groyne(dx, 0).run; }},
        {"bypass", "groyne, bypass 0.4", [](double dx) { return fc::groyne(dx, 0.4).run; }},
    };
    std::printf(
        "| case | dx (m) | dx / sqrt(eps t) | points | max abs (m) | RMS (m) | order (max) "
        "| order (RMS) |\n|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        // Declared inside the case loop so that no order compares two different cases.
        ErrorNorms previous;
        // The spacings must go from coarse to fine, halving each time, because fc::order assumes
        // that ratio: an error falling from 0.04 to 0.01 between two grids is order 2.
        for (double dx : fc::kSpacings) {
            const GridRun run = c.run(dx);
            const ErrorNorms e = pointErrors(run);
            // The row is left open here; the branch below adds the two order cells, blank on the
            // coarsest grid, and ends the line.
            std::printf("| %s | %g | %.3f | %d | %.5f | %.5f |", c.name, dx, dx / run.spread,
                        e.count, e.maxAbs, e.rms);
            if (previous.count > 0) {
                std::printf(" %.2f | %.2f |\n", fc::order(previous.maxAbs, e.maxAbs),
                            fc::order(previous.rms, e.rms));
            } else {
                std::printf(" | |\n");
            }
            std::fprintf(table, "%s,%g,%.9g,%.9g\n", c.key, dx, e.maxAbs, e.rms);
            writeSamples(csv(folder, c.key, dx), run);
            previous = e;
        }
    }
    std::fclose(table);

    std::printf(
        "\nGroyne volumes (m3): passed, F K sin(2 alpha0) t, updrift gain, downdrift loss, "
        "(1 - F) K sin(2 alpha0) t\n");
    // The groyne runs are repeated because the table above kept only their samples, not their
    // volumes.
    for (double bypass : {0.0, 0.4}) {
        for (double dx : fc::kSpacings) {
            const fc::GroyneRun g = fc::groyne(dx, bypass);
            std::printf("bypass %.1f, dx %g: %.6f %.6f %.6f %.6f %.6f\n", bypass, dx, g.drifted,
                        g.passed, bypass * g.drifted, g.updriftGain, g.downdriftLoss);
        }
    }
    std::printf(
        "\nAgreement with the classic scheme (smooth bump, points 4 to 48):\n"
        "| dx (m) | max difference (m) | classic's leading term (m) | difference / dx |\n"
        "|---|---|---|---|\n");
    // For a first-order difference the last column stays nearly level as dx halves.
    for (double dx : fc::kSpacings) {
        const fc::Agreement a = fc::agreement(dx);
        std::printf("| %g | %.5f | %.5f | %.6f |\n", dx, a.difference, a.classicLeading,
                    a.difference / dx);
    }

    const fc::Sawtooth saw = fc::guideBeachYear();
    std::FILE* sawtooth = std::fopen((folder + "/fc_sawtooth.csv").c_str(), "w");
    if (sawtooth == nullptr) {
        std::perror(folder.c_str());
        return 1;
    }
    std::fprintf(sawtooth, "point,position,initial,limit,classic,face_centred\n");
    // Starts at 1 because element 0 is unused; point 1 lies at 0 m and point 101 at 2000 m. The
    // other three vectors must be at least as long as classic.
    for (std::size_t j = 1; j < saw.classic.size(); ++j) {
        std::fprintf(sawtooth, "%zu,%g,%.9g,%.9g,%.9g,%.9g\n", j, (j - 1) * 20.0, saw.initial[j],
                     saw.limit[j], saw.classic[j], saw.faceCentred[j]);
    }
    std::fclose(sawtooth);
    return 0;
}
