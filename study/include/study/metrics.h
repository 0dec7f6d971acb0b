// Skill of a model against observed shorelines, as the community's blind benchmarks rank
// shoreline models.
#pragma once

#include <cstddef>
#include <vector>

namespace lido::study {

// Over the pairs (model m, observation o) where both are finite; standard deviations are the
// population ones (divided by n).
struct Skill {
    std::size_t count = 0;
    double rmse = 0;      // √(mean (m − o)²)
    double bias = 0;      // mean (m − o)
    double r = 0;         // Pearson correlation (NaN when either series is constant)
    double stdRatio = 0;  // σm / σo
    double rmseNorm = 0;  // RMSE / σo
    double loss = 0;      // L = √(RMSE_n² + (1 − r)² + (1 − σm/σo)²)
    double skill = 0;     // 1 − MSE / MSE of the observed mean = 1 − RMSE_n²
};

Skill computeSkill(const std::vector<double>& model, const std::vector<double>& observed);

// The mean of each metric over the transects that have two pairs or more (count: their pairs).
Skill averageSkill(const std::vector<Skill>& perTransect);

}  // namespace lido::study
