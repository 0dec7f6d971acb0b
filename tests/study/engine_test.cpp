// The engines: the classic chain equals one session to the bit, the drift goes where the angle
// says on both schemes, and grids beyond the points the classic scheme moves are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "study/engine.h"
#include "study/waves.h"

namespace {

using namespace lido::study;

EngineInput straightBeach(std::size_t records, float angle) {
    EngineInput input;
    input.points = 51;
    input.dx = 25;
    input.initial.assign(51, 100);
    input.limit.assign(51, 0);
    input.depth.assign(51, 8);
    input.records = records;
    for (std::size_t r = 0; r < records; ++r) {
        for (std::size_t j = 0; j < 51; ++j) {
            input.height.push_back(1.0f + 0.3f * std::sin(static_cast<float>(r) * 0.7f) +
                                   0.01f * static_cast<float>(j));
            input.angle.push_back(angle * (1.0f + 0.5f * std::cos(static_cast<float>(r))));
        }
    }
    // A bump, so that the shoreline's own slopes matter too.
    for (std::size_t j = 20; j < 30; ++j) {
        input.initial[j] = 100 + 3.3f * static_cast<float>(j - 19);
    }
    return input;
}

TEST(ClassicEngine, AChainEqualsOneSessionToTheBit) {
    const EngineInput input = straightBeach(12, 0.15f);
    const Trajectory one = ClassicEngine(999).run(input);
    for (std::size_t perSession : {1u, 5u, 6u}) {
        const Trajectory chained = ClassicEngine(perSession).run(input);
        ASSERT_EQ(chained.shore.size(), one.shore.size());
        EXPECT_EQ(
            std::memcmp(chained.shore.data(), one.shore.data(), one.shore.size() * sizeof(float)),
            0)
            << perSession << " files per session";
    }
    // The shoreline did move, by more than the last bits.
    EXPECT_GT(std::fabs(one.row(12)[5] - one.row(0)[5]), 0.01f);
}

TEST(ClassicEngine, DriftFollowsTheAngle) {
    // A beach facing south with the points growing to the east: waves from 200° give a positive
    // angle and carry sand east, so the east end of the closed stretch gains and the west end
    // loses; waves from 160° do the opposite.
    const ClassicEngine classic;
    const FaceCentredEngine faceCentred;
    for (const Engine* engine :
         {static_cast<const Engine*>(&classic), static_cast<const Engine*>(&faceCentred)}) {
        for (double from : {200.0, 160.0}) {
            SCOPED_TRACE(engine->name());
            EngineInput input = straightBeach(30, 0);
            input.initial.assign(51, 100);
            const auto angle = static_cast<float>(modelAngle(from, 180, true));
            for (float& a : input.angle) {
                a = angle;
            }
            const Trajectory t = engine->run(input);
            double west = 0, east = 0;  // the change of the stretch's two halves
            for (std::size_t j = 4; j <= 48; ++j) {
                (j <= 26 ? west : east) += static_cast<double>(t.row(30)[j - 1] - 100);
            }
            EXPECT_NEAR(west + east, 0, 1e-3);  // the stretch's ends are closed
            if (from > 180) {
                EXPECT_LT(west, -1);
                EXPECT_GT(east, 1);
            } else {
                EXPECT_GT(west, 1);
                EXPECT_LT(east, -1);
            }
        }
    }
}

TEST(ClassicEngine, StepsAndRefusals) {
    EngineInput input = straightBeach(2, 0.1f);
    // The chosen steps stay within the stability limit and take exactly the record's hours.
    input.coefficient = 40;
    const RecordSteps steps = recordSteps(input, 0);
    EXPECT_GT(steps.steps, 1);
    EXPECT_NEAR(static_cast<double>(steps.dt) * steps.steps, 40 * 24, 1e-3);
    input.coefficient = 1;
    input.last = 50;
    EXPECT_THROW(ClassicEngine().run(input), std::invalid_argument);
    input.last = 48;
    input.points = 48;
    EXPECT_THROW(ClassicEngine().run(input), std::invalid_argument);
    EXPECT_THROW(makeEngine("no-such-scheme"), std::invalid_argument);
    EXPECT_EQ(makeEngine("face-centred")->name(), "face-centred");
    // The face-centred scheme moves any stretch with a fixed point on each side.
    EngineInput wide = straightBeach(3, 0.1f);
    wide.last = 50;
    EXPECT_EQ(FaceCentredEngine().run(wide).shore.size(), 4u * 51u);
    // Exact text: the float's value as a double, read back as the same float.
    for (float v : {0.1f, 1e-30f, 3.4028235e38f, -123.456f, 7.0f}) {
        std::string text;
        appendExact(text, v);
        EXPECT_EQ(static_cast<float>(std::strtod(text.c_str(), nullptr)), v) << text;
    }
}

}  // namespace
