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

// The wide CSV of one wave variable of a config's series ("hs", "tp" or "dir").
std::string wideCsv(const WaveSeries& waves, const std::string& variable);

}  // namespace lido::study::synthetic
