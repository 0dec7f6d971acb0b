// The cost of a script's vertex lines against the plainest correct number formatting of the same
// two values with two decimals.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <memory>

#include "model/model.h"
#include "output/output.h"
#include "records/fields.h"

namespace {

constexpr int kPoints = 10000;

// Discards the blocks: the benchmark measures formatting and buffering, not the disk.
struct NullSink : lido::records::BlockSink {
    int writeBlock(const char* bytes, std::size_t count) override {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(count);
        return 0;
    }
};

std::unique_ptr<lido::model::Coastline> coast() {
    auto c = std::make_unique<lido::model::Coastline>();
    c->pointCount = kPoints;
    for (int j = 1; j <= kPoints; ++j) {
        c->shore[static_cast<std::size_t>(j)] =
            static_cast<float>(150.0 + 40.0 * std::sin(j / 300.0) + 0.37 * std::cos(j * 1.7));
    }
    return c;
}

constexpr float kDx = 25.0f;

void BM_VertexLines(benchmark::State& state) {
    auto c = coast();
    NullSink sink;
    for (auto _ : state) {
        lido::output::DrawingScript script;
        script.openSink(sink, "bench.scr");
        script.finish(*c, kDx);
    }
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: std::to_chars of the shore position and of the distance, fixed with two decimals,
// joined by a comma, into a buffer that is reused like the block buffer.
void BM_ToCharsFloor(benchmark::State& state) {
    auto c = coast();
    char buffer[1024];
    for (auto _ : state) {
        std::size_t used = 0;
        for (int j = 1; j <= kPoints; ++j) {
            if (used > sizeof buffer - 64) {
                benchmark::DoNotOptimize(buffer);
                used = 0;
            }
            const float y = c->shore[static_cast<std::size_t>(j)];
            const float x = static_cast<float>(j - 1) * kDx;
            char* out = buffer + used;
            out = std::to_chars(out, buffer + sizeof buffer, y, std::chars_format::fixed, 2).ptr;
            *out++ = ',';
            out = std::to_chars(out, buffer + sizeof buffer, x, std::chars_format::fixed, 2).ptr;
            *out++ = '\r';
            *out++ = '\n';
            used = static_cast<std::size_t>(out - buffer);
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPoints,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ToCharsFloor);
BENCHMARK(BM_VertexLines);

}  // namespace
