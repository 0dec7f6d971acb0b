// The study layer's speed: the wave transformation, a long daily study on the classic scheme and
// on the face-centred one with and without the shore terms, a calibration of 100 scenarios on two
// threads, and the wave-file text the chain feeds lido.
#include <benchmark/benchmark.h>

#include "study/engine.h"
#include "study/study.h"
#include "synthetic.h"

namespace {

using namespace lido::study;

// 30000 daily records at 50 points: interpolation between transects and the transformation
// to breaking at every point.
void BM_TransformSeries(benchmark::State& state) {
    synthetic::SyntheticOptions options;
    options.days = 30000;
    StudyConfig config = synthetic::syntheticConfig(options);
    config.grid.points = 50;
    config.grid.last = 48;
    const Site site = buildSite(config.transects, config.grid, "transects");
    std::vector<double> height, angle;
    for (auto _ : state) {
        transformSeries(config.waves, site, 10, 0.78, 0, options.days, height, angle);
        benchmark::DoNotOptimize(height.data());
    }
    state.counters["records"] = static_cast<double>(options.days);
    state.counters["points"] = 50;
}
BENCHMARK(BM_TransformSeries)->Unit(benchmark::kMillisecond)->MinTime(2);

// Twenty years of daily records at 51 points through chained classic sessions (8 sessions).
void BM_StudyTwentyYears(benchmark::State& state) {
    synthetic::SyntheticOptions options;
    options.days = 7305;
    const Study study(synthetic::syntheticConfig(options));
    for (auto _ : state) {
        const RunResult result = study.run();
        benchmark::DoNotOptimize(result.trajectory.shore.data());
    }
    state.counters["records"] = static_cast<double>(options.days);
}
BENCHMARK(BM_StudyTwentyYears)->Unit(benchmark::kMillisecond)->MinTime(2);

// Twenty years of daily records at 51 points on the face-centred scheme (CERC), without and with
// the shore terms (the equilibrium cross-shore term, sea-level rise, a trend).
void faceCentredTwentyYears(benchmark::State& state) {
    synthetic::HybridTruth truth;
    truth.days = 7305;
    StudyConfig config = synthetic::hybridConfig(truth);
    config.terms.seaYears.clear();
    config.terms.seaLevels.clear();
    for (int year = 2000; year <= 2020; ++year) {
        config.terms.seaYears.push_back(year);
        config.terms.seaLevels.push_back(0.004 * (year - 2000));
    }
    if (state.range(0) == 0) {
        config.terms = {};
    }
    const Study study(config);
    for (auto _ : state) {
        const RunResult result = study.run();
        benchmark::DoNotOptimize(result.trajectory.shore.data());
    }
    state.counters["records"] = static_cast<double>(truth.days);
}
BENCHMARK(faceCentredTwentyYears)
    ->Name("BM_FaceCentredStudyTwentyYears")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// 100 scenarios (a 10 × 10 grid of coefficient and angle offset) on two threads, each run over
// the calibration window of fifteen years of a twenty-year daily study and scored.
void BM_Calibration100(benchmark::State& state) {
    synthetic::SyntheticOptions options;
    options.days = 7305;
    StudyConfig config = synthetic::syntheticCalibration(options);
    config.ranges[kCoefficient] = Range{0.8, 2.4, 10};
    config.ranges[kAngleOffset] = Range{-4, 4, 10};
    config.search = "grid";
    config.threads = 2;
    config.calibrationEnd = config.waves.times[5478];
    const Study study(config);
    for (auto _ : state) {
        const Calibration c = study.calibrate();
        benchmark::DoNotOptimize(c.bestLoss);
        state.counters["scenarios"] = static_cast<double>(c.evaluated.size());
    }
}
BENCHMARK(BM_Calibration100)->Unit(benchmark::kSecond)->Iterations(1);

// One 51-row wave-climate file of exact single-precision text.
void BM_WaveFileText(benchmark::State& state) {
    synthetic::SyntheticOptions options;
    options.days = 30;
    const Study study(synthetic::syntheticConfig(options));
    EngineInput input;
    input.points = 51;
    input.dx = 38.125f;
    input.depth.assign(51, 8);
    input.records = 30;
    for (double h : study.breakingHeight()) {
        input.height.push_back(static_cast<float>(h));
    }
    for (double a : study.modelAngle()) {
        input.angle.push_back(static_cast<float>(a));
    }
    const RecordSteps steps = recordSteps(input, 0);
    std::size_t record = 0;
    for (auto _ : state) {
        const std::string text = waveFileText(input, record, steps);
        benchmark::DoNotOptimize(text.data());
        record = (record + 1) % 30;
    }
}
BENCHMARK(BM_WaveFileText)->Unit(benchmark::kMicrosecond);

}  // namespace
