// A synthetic study made in code: a straight beach facing south with oblique transects, daily
// waves with seasons and storms from a fixed seed, and observations drawn from a known run.
#pragma once

#include <cstddef>
#include <string>

#include "study/study.h"

namespace lido::study::synthetic {

struct SyntheticOptions {
    std::size_t transects = 5;
    std::size_t days = 730;
    double noise = 0.5;  // m, the observations' noise
    double coefficient = 1.6;
    double angleOffset = 2.0;  // degrees
    unsigned seed = 23;
};

// The study without observations (its initial shoreline from distances along the transects).
StudyConfig syntheticConfig(const SyntheticOptions& options = {});

// The same study with observations every 10 days from a run of the true parameters, with
// Gaussian noise, and a calibration over the first two thirds of the days.
StudyConfig syntheticCalibration(const SyntheticOptions& options = {});

// The hybrid study: the same beach on the face-centred scheme (CERC), with the equilibrium
// cross-shore term, sea-level rise and a trend.
struct HybridTruth {
    double k = 0.02;  // CERC's K
    double a = -0.08, b = 0.9, cPlus = -0.25, cMinus = -0.75;
    double trend = 0.8;   // m/yr
    double slope = 0.02;  // tan(beta)
    double noise = 1.0;   // m
    std::size_t days = 730;
    std::size_t every = 5;  // days between observations
    unsigned seed = 31;
};
// The study with the terms at `truth`, without observations.
StudyConfig hybridConfig(const HybridTruth& truth = {});
// Observations from a run of `truth` with noise, the terms' values in the config set away from
// the truth (a -0.04, b 1.2, C+ -0.5, C- -0.5, trend 0), and a calibration window of the first two
// thirds of the days with a, b, c_plus, c_minus and trend free.
StudyConfig hybridCalibration(const HybridTruth& truth = {});

// The wide CSV of one wave variable of a config's series ("hs", "tp" or "dir").
std::string wideCsv(const WaveSeries& waves, const std::string& variable);

}  // namespace lido::study::synthetic
