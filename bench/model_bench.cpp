// The cost of the model's time step against the floor of its mathematics: one arc tangent and one
// sine per point and step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/session.h"
#include "input/input.h"
#include "model/model.h"
#include "records/console.h"
#include "records/reader.h"
#include "runtime/io.h"

namespace {

using Records = lido::model::SessionRecords;

// A 25 m grid with a beach fill, a reach against a seawall (limit close to the shore, so points
// are held there), waves from 0.15 rad with heights varying along the coast.
std::unique_ptr<Records> realisticRecords(int points) {
    auto w = std::make_unique<Records>();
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
    auto w = realisticRecords(points);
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

// The slope at point k of the shoreline and the wave angle relative to it, as the rates take them.
void appendArguments(const Records& w, std::size_t k, std::vector<double>& slopes,
                     std::vector<double>& angles) {
    const double d = static_cast<double>(w.coastline.shore[k + 1]) -
                     static_cast<double>(w.coastline.shore[k - 1]);
    slopes.push_back(d / 2.0 / static_cast<double>(w.climate.dx));
    angles.push_back(static_cast<double>(w.climate.waveAngle[k]) - std::atan(slopes.back()));
}

// One arc tangent and one sine per pair of arguments, independent calls as in the step: only the
// sums depend on each other.
void floorLoop(benchmark::State& state, const std::vector<double>& slopes,
               const std::vector<double>& angles) {
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < slopes.size(); ++i) {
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
        benchmark::Counter(static_cast<double>(state.iterations() * slopes.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: per point-step one arc tangent of a shoreline slope and one sine of twice an angle,
// on arguments of the same kind as the step's.
void BM_Floor(benchmark::State& state) {
    // The slopes and the wave angles relative to the shore of the realistic world's first step.
    auto w = realisticRecords(50);
    std::vector<double> slopes, angles;
    for (int i = 0; i < kActivePoints; ++i) {
        appendArguments(*w, static_cast<std::size_t>(i + 4), slopes, angles);
    }
    floorLoop(state, slopes, angles);
}

// The long run of bench/run_long.sh, the same bytes: a 10000-point coastline with a seawall
// reach (points 30 to 38 held 5 cm above their limit), four wave-climate files of 50000 steps
// over points 4 to 48, waves turning from +0.12 to -0.12 rad from file to file.
std::map<std::string, std::string> longRunFiles() {
    std::map<std::string, std::string> files;
    std::string costa = "10000\n";
    char line[128];
    for (int j = 1; j <= 10000; ++j) {
        const double shore = 150 + 8 * std::sin(j / 9.0);
        std::snprintf(line, sizeof line, "%.3f %.3f\n", shore,
                      (j >= 30 && j <= 38) ? shore - 0.05 : 60.0);
        costa += line;
    }
    files["costa.inp"] = costa;
    for (int f = 1; f <= 4; ++f) {
        std::string wave = "1\n50\n25\n0.1\n550\n0\n2\n99998\n";
        for (int r = 1; r <= 50; ++r) {
            std::snprintf(line, sizeof line, "0 %.3f 0 6 %.3f\n", 1 + 0.2 * std::cos(r / 7.0),
                          0.12 * (f % 2 ? 1 : -1));
            wave += line;
        }
        files["long_00" + std::to_string(f) + "_lido.out"] = wave;
    }
    return files;
}

constexpr double kLongRunPointSteps = 4.0 * 50000 * 45;

// The whole program in process on the long run, scripts included.
void BM_LongRunSession(benchmark::State& state) {
    const auto files = longRunFiles();
    for (auto _ : state) {
        lido::io::MemoryFolder folder(files);
        lido::io::MemoryStreams streams("long\n1\n4\n");
        lido::driver::Session session(folder, streams);
        if (session.run() != 0) {
            state.SkipWithError("the long run failed");
        }
    }
    state.counters["ns_per_point_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLongRunPointSteps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The long run's records after reading its coastline and one wave-climate file.
struct LongRun {
    LongRun()
        : folder(longRunFiles()),
          console(streams, false),
          keyboard(streams, lido::records::SourceKind::File, "CON", &console) {
        lido::input::loadCoastline(io, model->coastline);
        initial = model->coastline;
    }
    void read(int file) {
        const std::string name = "long_00" + std::to_string(file) + "_lido.out";
        lido::input::readWaveClimate(io, name, model->climate, model->window);
    }
    lido::io::MemoryFolder folder;
    lido::io::MemoryStreams streams;
    lido::records::ConsoleWriter console;
    lido::records::InputSource keyboard;
    lido::records::FileNames names;
    lido::records::Io io{folder, console, keyboard, names};
    std::unique_ptr<Records> model = std::make_unique<Records>();
    lido::model::Coastline initial;
};

// The time loop of the long run alone: its four runs of 50000 steps.
void BM_LongRunTimeLoop(benchmark::State& state) {
    auto run = std::make_unique<LongRun>();
    for (auto _ : state) {
        run->model->coastline = run->initial;
        for (int file = 1; file <= 4; ++file) {
            state.PauseTiming();
            run->read(file);
            state.ResumeTiming();
            lido::model::resetClock(*run->model);
            lido::model::runTimeLoop(*run->model);
        }
        benchmark::DoNotOptimize(run->model->coastline.shore.data());
    }
    state.counters["ns_per_point_step"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLongRunPointSteps,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Its floor: one arc tangent and one sine per point-step, on the arguments the long run meets
// (its slopes and relative wave angles at every 500th step of each run).
void BM_LongRunFloor(benchmark::State& state) {
    auto run = std::make_unique<LongRun>();
    std::vector<double> slopes, angles;
    Records& w = *run->model;
    for (int file = 1; file <= 4; ++file) {
        run->read(file);
        lido::model::prepareRun(w);
        for (int step = 0; step < 50000; ++step) {
            if (step % 500 == 0) {
                for (std::size_t k = 4; k < 48; ++k) {
                    appendArguments(w, k, slopes, angles);
                }
            }
            lido::model::runStep(w);
        }
    }
    floorLoop(state, slopes, angles);
}

BENCHMARK(BM_Floor);
BENCHMARK(BM_TimeStep50);
BENCHMARK(BM_TimeStep10000);
BENCHMARK(BM_LongRunFloor);
BENCHMARK(BM_LongRunTimeLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongRunSession)->Unit(benchmark::kMillisecond);

}  // namespace
