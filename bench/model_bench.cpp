// The cost of the model's time step against the floor of its mathematics: one arc tangent and one
// sine per point and step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "input/input.h"
#include "model/model.h"

namespace {

using World = lido::model::Run;

// A 25 m grid with a beach fill, a reach against a seawall (limit close to the shore, so points
// are held there), waves from 0.15 rad with heights varying along the coast.
std::unique_ptr<World> realisticWorld(int points) {
    auto w = std::make_unique<World>();
    w->coastline.pointCount = points;
    for (int j = 1; j <= points; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const double x = j;
        float shore = static_cast<float>(100.0 + 4.0 * std::sin(x / 7.0));
        if (j >= 12 && j <= 20) {
            shore += 15.0f;  // the fill
        }
        w->coastline.shore[k] = shore;
        w->coastline.limit[k] = (j >= 30 && j <= 40) ? shore - 0.002f : shore - 60.0f;
    }
    for (int r = 1; r <= 50; ++r) {
        const auto k = static_cast<std::size_t>(r);
        w->climate.waveHeight[k] = static_cast<float>(1.0 + 0.2 * std::cos(r / 9.0));
        w->climate.activeDepth[k] = 6.0f;
        w->climate.waveAngle[k] = 0.15f;
    }
    w->climate.firstRow = 1;
    w->climate.rowCount = 50;
    w->climate.dx = 25;
    w->climate.dt = 30;
    w->climate.pointTerm = 0.2f;
    w->climate.pointTermPos = 25 * 22;
    w->window = lido::input::deriveRunWindow(w->climate, "bench");
    lido::model::prepareRun(*w);
    return w;
}

constexpr int kActivePoints = 45;  // points 4 to 48

void timeStep(benchmark::State& state, int points) {
    auto w = realisticWorld(points);
    for (auto _ : state) {
        lido::model::runStep(*w);
        benchmark::DoNotOptimize(w->coastline.shore.data());
    }
    state.counters["ns_per_point_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActivePoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TimeStep50(benchmark::State& state) {
    timeStep(state, 50);
}
void BM_TimeStep10000(benchmark::State& state) {
    timeStep(state, 10000);
}

// The floor: per point-step one arc tangent of a shoreline slope and one sine of twice an angle,
// on arguments of the same kind as the step's.
void BM_Floor(benchmark::State& state) {
    // The slopes and the wave angles relative to the shore of the realistic world's first step.
    auto w = realisticWorld(50);
    double slopes[kActivePoints];
    double angles[kActivePoints];
    for (int i = 0; i < kActivePoints; ++i) {
        const auto k = static_cast<std::size_t>(i + 4);
        const double d = static_cast<double>(w->coastline.shore[k + 1]) -
                         static_cast<double>(w->coastline.shore[k - 1]);
        slopes[i] = d / 2.0 / static_cast<double>(w->climate.dx);
        angles[i] = static_cast<double>(w->climate.waveAngle[k]) - std::atan(slopes[i]);
    }
    for (auto _ : state) {
        // Independent calls, as in the step: only the sums depend on each other.
        double sum = 0;
        for (int i = 0; i < kActivePoints; ++i) {
            double slope = slopes[i];
            double angle = angles[i];
            benchmark::DoNotOptimize(slope);
            benchmark::DoNotOptimize(angle);
            sum += std::atan(slope);
            sum += std::sin(2.0 * angle);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_point_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActivePoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Floor);
BENCHMARK(BM_TimeStep50);
BENCHMARK(BM_TimeStep10000);

}  // namespace
