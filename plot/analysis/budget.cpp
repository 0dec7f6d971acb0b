// The sand budget of each run.
#include "plot/budget.h"

#include <cmath>
#include <cstdint>

#include "plot/session.h"

namespace lido::plot {

std::string RunBudget::note() const {
    std::string text;
    auto add = [&](const char* part) {
        text += text.empty() ? "" : "; ";
        text += part;
    };
    if (pointTermHeld) {
        add("the point term's point is held on its limit");
    }
    if (beyondCoast) {
        add("the stretch reaches past the last point of costa.inp");
    }
    if (startedBelowLimit) {
        add("points began the run below their limit");
    }
    if (text.empty() && held > 0) {
        add("points held on their limit");
    }
    return text;
}

namespace {

// The spread of a truncation to hundredths: uniform on [0, 0.01), so of variance 0.01^2 / 12.
constexpr double kTruncationVariance = 0.01 * 0.01 / 12;
// A sum of independent uniform offsets is sub-Gaussian with its own variance: it strays by more
// than sqrt(2 ln(2 / p)) standard deviations with a probability below p, here one in a million.
const double kDeviations = std::sqrt(2 * std::log(2 / 1e-6));

// Where a run starts: the script of the run before it, or the initial shoreline, whose exact
// positions are known as well as the hundredths a script would show.
struct RunStart {
    const std::vector<Hundredths>* shown = nullptr;
    const std::vector<float>* exact = nullptr;  // for the initial shoreline only
};

RunStart startOf(const Evolution& evolution, std::size_t k,
                 const std::vector<Hundredths>& initial) {
    const DrawnRun& run = evolution.runs[k];
    const long long position = sessionRun(run.year, run.file, evolution.filesPerYear);
    if (position == 1) {
        return {&initial, &evolution.coast.shore};
    }
    if (k > 0 && sessionRun(evolution.runs[k - 1].year, evolution.runs[k - 1].file,
                            evolution.filesPerYear) == position - 1) {
        return {&evolution.runs[k - 1].vertices.shore, nullptr};
    }
    return {};
}

// Adds point j of the stretch to the budget: its volume change, what its truncation may hide,
// and the points held on their limit. False when a position is not known.
bool tallyPoint(RunBudget& budget, std::size_t j, const RunStart& start, const DrawnRun& run,
                const WaveFile& wave, const std::vector<Hundredths>& limit, double& variance) {
    const Hundredths from = (*start.shown)[j];
    const Hundredths to = run.vertices.shore[j];
    if (from == kUnknown || to == kUnknown) {
        return false;
    }
    // The depth of point j + 1 among the file's rows from activeFirst.
    if (static_cast<std::int64_t>(j) + 1 < wave.activeFirst ||
        j + 1 - static_cast<std::size_t>(wave.activeFirst) >= wave.depth.size()) {
        return false;
    }
    const auto weight =
        static_cast<double>(wave.depth[j + 1 - static_cast<std::size_t>(wave.activeFirst)]) *
        static_cast<double>(wave.dx);
    budget.volumeChange += weight * (static_cast<double>(to - from) / 100.0);
    budget.bound += weight * 0.01;
    if (start.exact != nullptr && to != from) {
        // Exact at the start, truncated at the end: the end lies 0.005 above its script on
        // average, the start exactly its own offset above.
        const double offset = static_cast<double>((*start.exact)[j]) - toUnits(from);
        budget.truncationShift += weight * (0.005 - offset);
        variance += weight * weight * kTruncationVariance;
    } else {
        // Both ends truncated (or, from the initial shoreline, a point whose script did not
        // change, taken as not moved): no shift on average.
        variance += 2 * weight * weight * kTruncationVariance;
    }
    if (limit[j] != kUnknown) {
        budget.startedBelowLimit = budget.startedBelowLimit || from < limit[j];
        if (to == limit[j]) {
            ++budget.held;
            budget.pointTermHeld =
                budget.pointTermHeld || j + 1 == static_cast<std::size_t>(wave.sourceIndex);
        }
    }
    return true;
}

RunBudget budgetOfRun(const Evolution& evolution, std::size_t k,
                      const std::vector<Hundredths>& limit,
                      const std::vector<Hundredths>& initial) {
    const DrawnRun& run = evolution.runs[k];
    RunBudget budget;
    budget.stretch = movingStretch(evolution, run);
    const WaveFile* wave = evolution.waveFile(run);
    const RunStart start = startOf(evolution, k, initial);
    // The face-centred scheme's budget is its description's, not the files' stretch and point
    // terms against the scripts.
    if (wave == nullptr || start.shown == nullptr || evolution.scheme) {
        return budget;
    }
    budget.beyondCoast = wave->activeFirst <= wave->activeLast &&
                         wave->activeLast > static_cast<long>(evolution.coast.shore.size());
    const Stretch& stretch = budget.stretch;
    double variance = 0;
    for (std::size_t j = stretch.first; j <= stretch.last && !stretch.empty(); ++j) {
        if (!tallyPoint(budget, j, start, run, *wave, limit, variance)) {
            RunBudget unknown;
            unknown.stretch = stretch;
            return unknown;
        }
    }
    budget.known = true;
    if (wave->sourceIndex >= wave->activeFirst && wave->sourceIndex <= wave->activeLast) {
        budget.pointTerms = -static_cast<double>(wave->pointTerm) * wave->duration;
    }
    budget.difference = budget.volumeChange - budget.pointTerms;
    budget.imbalance = budget.difference + budget.truncationShift;
    budget.imbalanceBound = kDeviations * std::sqrt(variance);
    return budget;
}

}  // namespace

std::vector<RunBudget> sandBudget(const Evolution& evolution) {
    const std::vector<Hundredths> limit = limitAsScripts(evolution);
    const std::vector<Hundredths> initial = initialAsScripts(evolution);
    std::vector<RunBudget> budgets;
    budgets.reserve(evolution.runs.size());
    for (std::size_t k = 0; k < evolution.runs.size(); ++k) {
        budgets.push_back(budgetOfRun(evolution, k, limit, initial));
    }
    return budgets;
}

}  // namespace lido::plot
