// The face-centred scheme's cost: per moving point and sub-step, against the classic time step
// (BM_TimeStep50 in model_bench.cpp, per point and step), from 50 to 10000 moving points, with
// and without the shore terms; and 10000 moving points over ten years of daily steps in process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include "model/face_centred.h"

namespace {

using lido::model::FaceCentredModel;
using lido::model::FaceCentredOptions;

// The classic benchmark's world on n moving points: a 25 m grid with a beach fill, a reach against
// a seawall (limit 2 mm behind the shore, so the limiter works there), waves from 0.15 rad with
// heights varying along the coast, a point term.
struct World {
    // With `terms`, the cross-shore term (E varying along the coast), sea-level rise and a trend.
    explicit World(int moving, bool terms = false) {
        const int points = moving + 2;
        const auto size = static_cast<std::size_t>(points) + 1;
        std::vector<double> shore(size), limit(size);
        height.resize(size);
        angle.assign(size, 0.15);
        depth.assign(size, 6.0);
        for (int j = 1; j <= points; ++j) {
            const auto k = static_cast<std::size_t>(j);
            shore[k] = 100.0 + 4.0 * std::sin(j / 7.0) + (j >= 12 && j <= 20 ? 15.0 : 0.0);
            limit[k] = (j >= 30 && j <= 40) ? shore[k] - 0.002 : shore[k] - 60.0;
            height[k] = 1.0 + 0.2 * std::cos(j / 9.0);
        }
        FaceCentredOptions options;
        energy.resize(size);
        if (terms) {
            options.terms.crossShore.on = true;
            options.terms.crossShore.a.value = -0.05;
            options.terms.crossShore.b.value = 1.0;
            options.terms.crossShore.accretion.value = -3e-6;  // per second: tau of days
            options.terms.crossShore.erosion.value = -9e-6;
            options.terms.seaLevel.on = true;
            options.terms.seaLevel.slope.value = 0.02;
            options.terms.trend.on = true;
            options.terms.trend.rate.value = 1e-8;
            for (int j = 1; j <= points; ++j) {
                const auto k = static_cast<std::size_t>(j);
                energy[k] = height[k] * height[k];
            }
        }
        model.emplace(options, shore, limit);
        model->setWaves({25, height, angle, depth}, {energy, 1e-10});
        model->setPointTerm(22, 0.2);
    }
    std::vector<double> height, angle, depth, energy;
    std::optional<FaceCentredModel> model;
};

void step(benchmark::State& state) {
    const int moving = static_cast<int>(state.range(0));
    World world(moving, state.range(1) != 0);
    double time = 0;
    for (auto _ : state) {
        // dt 30, as the classic benchmark's: one sub-step.
        const auto report = world.model->advance(time, 30);
        benchmark::DoNotOptimize(report);
        time += 30;
    }
    state.counters["ns_per_point_substep"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * moving,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// {moving points, shore terms on}: the terms against the step without them.
BENCHMARK(step)->Name("BM_FaceCentredStep")->Args({50, 0})->Args({10000, 0});
BENCHMARK(step)->Name("BM_FaceCentredStepTerms")->Args({50, 1})->Args({10000, 1});

// 10000 moving points at 25 m (250 km of coast) over ten years of daily steps (3650 steps of
// 86400 s) with the CERC law: waves of 0.6 to 1.6 m turning with the seasons from +0.2 to -0.2
// rad, new every day, over an active depth of 8 m; a groyne every 2 km and two fills.
void BM_FaceCentredTenYearsDaily(benchmark::State& state) {
    constexpr int kMoving = 10000;
    constexpr int kPoints = kMoving + 2;
    const auto size = static_cast<std::size_t>(kPoints) + 1;
    std::vector<double> shore(size), limit(size, 0.0), height(size), angle(size), depth(size, 8);
    std::vector<double> alongshore(size);  // the heights' variation along the coast
    for (int j = 1; j <= kPoints; ++j) {
        shore[static_cast<std::size_t>(j)] = 150 + 10 * std::sin(j / 40.0);
        alongshore[static_cast<std::size_t>(j)] = 0.1 * std::cos(j / 300.0);
    }
    FaceCentredOptions options;
    options.law = lido::model::TransportLaw::cerc();
    for (int face = 80; face < kPoints; face += 80) {
        lido::model::Structure groyne;
        groyne.face = face;
        groyne.length = 80;
        options.structures.push_back(groyne);
    }
    options.sources = {{"fill", 1000, 1040, 0.05, 0, 3.0e7, ""},
                       {"fill", 6000, 6040, 0.05, 1.5e8, 1.8e8, ""}};
    std::int64_t subSteps = 0;
    for (auto _ : state) {
        FaceCentredModel model(options, shore, limit);
        for (int day = 0; day < 3650; ++day) {
            const double season = std::sin(2 * M_PI * day / 365.25);
            for (int j = 1; j <= kPoints; ++j) {
                const auto k = static_cast<std::size_t>(j);
                height[k] = 1.1 + 0.5 * season + alongshore[k];
                angle[k] = 0.2 * season;
            }
            model.setWaves({25, height, angle, depth});
            subSteps += model.advance(day * 86400.0, 86400).subSteps;
        }
        benchmark::DoNotOptimize(model.shore().data());
    }
    state.counters["sub_steps"] =
        static_cast<double>(subSteps) / static_cast<double>(state.iterations());
    state.counters["ns_per_point_substep"] =
        benchmark::Counter(static_cast<double>(subSteps) * kMoving,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FaceCentredTenYearsDaily)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
