/*
 * Scores modelled against observed positions in two stages: one pass finds the means over the
 * pairs where both values are finite, a second sums deviations from them, and the resulting
 * per-transect skills are then averaged. NaN marks a score that cannot be formed, and the
 * averaging leaves such transects out.
 */
#include "study/metrics.h"

#include <cmath>

namespace lido::study {

// Pairs go by index, and entries beyond the shorter vector are ignored.
Skill computeSkill(const std::vector<double>& model, const std::vector<double>& observed) {
    Skill skill;
    double sumM = 0, sumO = 0;
    for (std::size_t k = 0; k < model.size() && k < observed.size(); ++k) {
        if (std::isfinite(model[k]) && std::isfinite(observed[k])) {
            ++skill.count;
            sumM += model[k];
            sumO += observed[k];
        }
    }
    if (skill.count == 0) {
        skill.rmse = skill.bias = skill.r = skill.stdRatio = skill.rmseNorm = skill.loss =
            skill.skill = std::nan("");
        return skill;
    }
    const double n = static_cast<double>(skill.count);
    const double meanM = sumM / n, meanO = sumO / n;
    double se = 0, smm = 0, soo = 0, smo = 0;
    // The filter must match the first pass exactly, or the sums would not belong to n and the
    // means.
    for (std::size_t k = 0; k < model.size() && k < observed.size(); ++k) {
        if (std::isfinite(model[k]) && std::isfinite(observed[k])) {
            const double dm = model[k] - meanM, d0 = observed[k] - meanO;
            se += (model[k] - observed[k]) * (model[k] - observed[k]);
            smm += dm * dm;
            soo += d0 * d0;
            smo += dm * d0;
        }
    }
    skill.rmse = std::sqrt(se / n);
    skill.bias = meanM - meanO;
    const double sigmaM = std::sqrt(smm / n), sigmaO = std::sqrt(soo / n);
    // A constant series has no correlation; the NaN carries into the loss.
    skill.r = smm > 0 && soo > 0 ? smo / std::sqrt(smm * soo) : std::nan("");
    skill.stdRatio = sigmaM / sigmaO;
    skill.rmseNorm = skill.rmse / sigmaO;
    // Distance from a perfect match (0, 1, 1). Observed 0, 2 against modelled 1, 3 gives rmseNorm
    // 1, r 1 and stdRatio 1, so loss 1 and skill 0.
    skill.loss = std::sqrt(skill.rmseNorm * skill.rmseNorm + (1 - skill.r) * (1 - skill.r) +
                           (1 - skill.stdRatio) * (1 - skill.stdRatio));
    skill.skill = 1 - skill.rmseNorm * skill.rmseNorm;
    return skill;
}

Skill averageSkill(const std::vector<Skill>& perTransect) {
    Skill mean;
    std::size_t used = 0;
    for (const Skill& s : perTransect) {
        if (s.count < 2 || !std::isfinite(s.loss)) {
            continue;
        }
        ++used;
        // The count is a total and stays undivided below, while the scores weigh each used
        // transect equally, however many pairs it has.
        mean.count += s.count;
        mean.rmse += s.rmse;
        mean.bias += s.bias;
        mean.r += s.r;
        mean.stdRatio += s.stdRatio;
        mean.rmseNorm += s.rmseNorm;
        mean.loss += s.loss;
        mean.skill += s.skill;
    }
    if (used == 0) {
        Skill none;
        none.rmse = none.bias = none.r = none.stdRatio = none.rmseNorm = none.loss = none.skill =
            std::nan("");
        return none;
    }
    const double u = static_cast<double>(used);
    mean.rmse /= u;
    mean.bias /= u;
    mean.r /= u;
    mean.stdRatio /= u;
    mean.rmseNorm /= u;
    mean.loss /= u;
    mean.skill /= u;
    return mean;
}

}  // namespace lido::study
