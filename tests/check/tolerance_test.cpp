// The odd-even tolerance between the model and its script, as measured: a script's shore position
// lies 0 to 0.01 below the position for positions below 131072 (2^17), and from 0.019375 below to
// 0.005 above from there on, where its hundredths are formed in single precision. Measured on the
// script lines of single-precision positions of every binade from 2^-8 to 2^23 (above, every
// position is a whole number, which the script shows as it is): a sample in every build, every
// position of them in the exhaustive build (LIDO_EVERY_POSITION).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "model/diagnostics.h"
#include "output/output.h"

namespace lido::testing {
namespace {

#ifdef LIDO_EVERY_POSITION
constexpr std::uint32_t kStride = 1;
#else
constexpr std::uint32_t kStride = 4093;  // a prime: the sample walks every last digit
#endif

struct Sink final : records::BlockSink {
    Sink() = default;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    virtual ~Sink() = default;
    int writeBlock(const char* bytes, std::size_t count) override {
        text.append(bytes, count);
        return 0;
    }
    std::string text;
};

struct Spread {
    double low = 0;
    double high = 0;
};

// The script's shore positions less the positions, over the binade [2^e, 2^(e+1)).
Spread spreadOfBinade(int e) {
    Spread spread;
    auto coast = std::make_unique<model::Coastline>();
    const std::uint32_t first = std::bit_cast<std::uint32_t>(std::ldexp(1.0f, e));
    const std::uint32_t end = std::bit_cast<std::uint32_t>(std::ldexp(1.0f, e + 1));
    for (std::uint32_t bits = first; bits < end;) {
        coast->pointCount = 0;
        for (; bits < end && coast->pointCount < model::kMaxPoints; bits += kStride) {
            coast->shore[static_cast<std::size_t>(++coast->pointCount)] =
                std::bit_cast<float>(bits);
        }
        Sink sink;
        output::DrawingScript script;
        script.openSink(sink, "tolerance");
        script.finish(*coast, 0.0f);
        std::size_t at = 0;
        for (std::int32_t line = 1; at < sink.text.size(); ++line) {
            const std::size_t lineEnd = sink.text.find("\r\n", at);
            const std::int32_t j = line - 2;
            if (j >= 1 && j <= coast->pointCount) {
                const double shown = std::strtod(sink.text.c_str() + at, nullptr);
                const double d =
                    shown - static_cast<double>(coast->shore[static_cast<std::size_t>(j)]);
                spread.low = std::min(spread.low, d);
                spread.high = std::max(spread.high, d);
            }
            at = lineEnd + 2;
        }
    }
    return spread;
}

struct Binade : ::testing::TestWithParam<int> {};

TEST_P(Binade, ScriptPositionsWithinTheStatedSpread) {
    const int e = GetParam();
    const Spread spread = spreadOfBinade(e);
    const bool large = std::ldexp(1.0, e) >= 131072.0;
    EXPECT_GE(spread.low, large ? -0.019375 - 1e-9 : -0.01 - 1e-9) << "2^" << e;
    EXPECT_LE(spread.high, large ? 0.005 + 1e-9 : 1e-9) << "2^" << e;
    // The tolerance stated for the odd-even measure is half the spread.
    const double tolerance = model::oddEvenScriptTolerance(std::ldexp(1.0, e));
    EXPECT_GE(tolerance, (spread.high - spread.low) / 2);
    if (e == 17) {
        // The wide spread is there, not an artefact of the bound.
        EXPECT_LT(spread.low, -0.019);
        EXPECT_GT(spread.high, 0.0049);
    }
}

std::string binadeName(const ::testing::TestParamInfo<int>& info) {
    return "TwoTo" + std::string(info.param < 0 ? "Minus" : "") +
           std::to_string(std::abs(info.param));
}

// The two builds name their tests apart, so that the sample runs with every test and every
// position only with the exhaustive ones.
#ifdef LIDO_EVERY_POSITION
INSTANTIATE_TEST_SUITE_P(EveryPosition, Binade, ::testing::Range(-8, 24), binadeName);
#else
INSTANTIATE_TEST_SUITE_P(Sampled, Binade, ::testing::Range(-8, 24), binadeName);
#endif

}  // namespace
}  // namespace lido::testing
