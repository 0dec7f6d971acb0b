// The face-centred scheme's core: its options, its stencil, ends, structures, sources, the limit
// line, the sub-steps and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/face_centred.h"
#include "model/scheme.h"
#include "runtime/errors.h"

namespace lido::model {
namespace {

constexpr double kC = 4.266666889190674;  // the lido law's factor
// The rate across a face of a straight shore under waves of 1 m at 0.1 rad: C sin 0.2.
constexpr double kQ0 = 0.8476558556009568;

// A straight coast of n points at y0 with its limit far below, and uniform waves.
struct Coast {
    int n = 20;
    double y0 = 100;
    double limit = 0;
    double height = 1;
    double angle = 0.1;
    double depth = 5;
    double dx = 10;
    std::vector<double> shore, limits, heights, angles, depths;

    explicit Coast(int points = 20, double angle0 = 0.1) : n(points), angle(angle0) { reset(); }
    void reset() {
        const auto size = static_cast<std::size_t>(n) + 1;
        shore.assign(size, y0);
        limits.assign(size, limit);
        heights.assign(size, height);
        angles.assign(size, angle);
        depths.assign(size, depth);
    }
    FaceCentredModel model(const FaceCentredOptions& options = {}) const {
        FaceCentredModel m(options, shore, limits);
        m.setWaves({dx, heights, angles, depths});
        return m;
    }
};

double at(const FaceCentredModel& m, int point) {
    return m.shore()[static_cast<std::size_t>(point)];
}

struct BadOption {
    const char* name;
    std::function<void(FaceCentredOptions&)> change;
    const char* option;
    const char* phrase;
};

TEST(FaceCentredOptions, RefusedWithTheOptionNamed) {
    Structure groyne;
    groyne.face = 10;
    Source fill;
    fill.first = 5;
    fill.last = 8;
    fill.rate = 1;
    const std::vector<BadOption> cases = {
        {"zero coefficient", [](auto& o) { o.law.coefficient = 0; }, "coefficient", "above 0"},
        {"negative coefficient", [](auto& o) { o.law = TransportLaw::cerc(-0.1); }, "coefficient",
         "above 0"},
        {"porosity 1", [](auto& o) { o.law = TransportLaw::cerc(), o.law.porosity = 1; },
         "porosity", "within 0 to 1"},
        {"light sand", [](auto& o) { o.law = TransportLaw::cerc(), o.law.sandDensity = 1000; },
         "sand-density", "above the water density"},
        {"profile shape 0", [](auto& o) { o.profileShape = 0; }, "profile-shape", "above 0"},
        {"stretch reversed", [](auto& o) { o.first = 12, o.last = 5; }, "stretch", "after"},
        {"stretch beyond the coast", [](auto& o) { o.last = 61; }, "stretch", "outside"},
        {"end rate not a number",
         [](auto& o) {
             o.high = {EndKind::Rate, NAN};
         },
         "high-end", "finite"},
        {"structure outside the coast",
         [&](auto& o) { o.structures = {groyne}, o.structures[0].face = 61; }, "structures",
         "face 61 lies outside the coast"},
        {"structure before the coast",
         [&](auto& o) { o.structures = {groyne}, o.structures[0].face = 1; }, "structures",
         "outside the coast"},
        {"structure at an end face", [&](auto& o) { o.first = 10, o.structures = {groyne}; },
         "structures", "is not one of the moving stretch's inner faces 11 to 59"},
        {"two structures at a face",
         [&](auto& o) {
             o.structures = {groyne, groyne};
         },
         "structures", "already holds"},
        {"bypass above 1", [&](auto& o) { o.structures = {groyne}, o.structures[0].bypass = 1.5; },
         "structures", "bypass must lie within 0 to 1"},
        {"bypass and length",
         [&](auto& o) {
             o.structures = {groyne}, o.structures[0].bypass = 0.5, o.structures[0].length = 40;
         },
         "structures", "not both"},
        {"negative permeability",
         [&](auto& o) { o.structures = {groyne}, o.structures[0].permeability = -0.1; },
         "structures", "permeability"},
        {"negative window",
         [&](auto& o) { o.sources = {fill}, o.sources[0].start = 10, o.sources[0].end = 5; },
         "sources", "ends (5) before it starts (10)"},
        {"source outside the coast", [&](auto& o) { o.sources = {fill}, o.sources[0].last = 70; },
         "sources", "reach outside the coast's points 1 to 60"},
        {"source outside the stretch", [&](auto& o) { o.first = 6, o.sources = {fill}; }, "sources",
         "reach outside the moving stretch 6 to 59"},
        {"source reversed", [&](auto& o) { o.sources = {fill}, o.sources[0].first = 9; }, "sources",
         "lies after its last"},
    };
    for (const BadOption& c : cases) {
        SCOPED_TRACE(c.name);
        FaceCentredOptions options;
        c.change(options);
        try {
            checkOptions(options, 60);
            ADD_FAILURE() << "accepted";
        } catch (const OptionError& error) {
            EXPECT_EQ(error.option(), c.option);
            EXPECT_NE(std::string(error.what()).find(c.phrase), std::string::npos) << error.what();
        }
    }
}

TEST(FaceCentredStretch, DefaultIsEveryPointButTheTwoEnds) {
    Coast coast(10);
    coast.shore[5] = 104;  // a bump that spreads to every moving point
    FaceCentredModel m = coast.model();
    EXPECT_EQ(m.stretch().first, 2);
    EXPECT_EQ(m.stretch().last, 9);
    for (int step = 0; step < 50; ++step) {
        m.advance(step, 1);
    }
    EXPECT_EQ(at(m, 1), 100);
    EXPECT_EQ(at(m, 10), 100);
    for (int j = 2; j <= 9; ++j) {
        EXPECT_NE(at(m, j), 100) << "point " << j;
    }
}

// Face 3 between points 2 and 3 takes the slope (y3 - y2) / dx and the mean of its two points'
// heights and angles; the classic stencil would take the slope centred on point 2.
TEST(FaceCentredRates, OneStepByHand) {
    Coast coast(4);
    coast.shore = {0, 100, 101, 103, 100};
    coast.heights = {0, 1, 1.2, 0.8, 1};
    coast.angles = {0, 0.1, 0.2, 0, -0.1};
    FaceCentredModel m = coast.model();
    const StepReport step = m.advance(0, 2);
    EXPECT_EQ(step.subSteps, 1);
    // Q3 = C * 1^3.5 * sin(2 (0.1 - atan 0.2)) = -0.8258629090135938; the ends are closed.
    EXPECT_DOUBLE_EQ(m.drift()[3].net, 2 * -0.8258629090135938);
    EXPECT_DOUBLE_EQ(at(m, 2), 101.03303451636054);
    EXPECT_DOUBLE_EQ(at(m, 3), 102.96696548363946);
    EXPECT_EQ(at(m, 1), 100);
    EXPECT_EQ(at(m, 4), 100);
}

// The 2 dx mode decays by 1 - 4 r per sub-step, as every mode of the diffusion equation's
// explicit step does; the classic stencil leaves it as it is.
TEST(FaceCentredRates, DampsTheAlternatingMode) {
    Coast coast(40, 0);
    for (int j = 1; j <= coast.n; ++j) {
        coast.shore[static_cast<std::size_t>(j)] = 100 + (j % 2 == 0 ? 0.001 : -0.001);
    }
    FaceCentredModel m = coast.model();
    // r = eps dt / dx^2 = 2 C dt / (D dx^2) = 0.2.
    const double dt = 0.2 * coast.depth * coast.dx * coast.dx / (2 * kC);
    const StepReport step = m.advance(0, dt);
    EXPECT_EQ(step.subSteps, 1);
    EXPECT_NEAR(step.stabilityNumber, 0.2, 1e-12);
    for (int j = 10; j <= 30; ++j) {
        const double amplitude = std::fabs(at(m, j) - 100);
        EXPECT_NEAR(amplitude, 0.2 * 0.001, 1e-9) << "point " << j;
    }
}

struct EndCase {
    const char* name;
    EndCondition low, high;
    double lowVolume, highVolume;  // brought in through each end in one step of 1
    bool moves;
};

TEST(FaceCentredEnds, EachEndOnItsOwn) {
    const std::vector<EndCase> cases = {
        {"closed", {}, {}, 0, 0, true},
        {"open", {EndKind::Open}, {EndKind::Open}, kQ0, -kQ0, false},
        {"a rate brought in", {EndKind::Rate, 0.5}, {}, 0.5, 0, true},
        {"a rate taken out", {}, {EndKind::Rate, -0.3}, 0, -0.3, true},
        {"open low, rate out high", {EndKind::Open}, {EndKind::Rate, -kQ0}, kQ0, -kQ0, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Coast coast;
        FaceCentredOptions options;
        options.low = c.low;
        options.high = c.high;
        FaceCentredModel m = coast.model(options);
        const StepReport step = m.advance(0, 1);
        EXPECT_NEAR(step.budget.lowEnd, c.lowVolume, 1e-14);
        EXPECT_NEAR(step.budget.highEnd, c.highVolume, 1e-14);
        EXPECT_NEAR(step.budget.stored, c.lowVolume + c.highVolume, 1e-11);
        EXPECT_NEAR(m.drift()[2].net, c.lowVolume, 1e-14);
        EXPECT_NEAR(m.drift()[20].net, -c.highVolume, 1e-14);
        double moved = 0;
        for (int j = 1; j <= coast.n; ++j) {
            moved = std::max(moved, std::fabs(at(m, j) - 100));
        }
        EXPECT_EQ(moved > 1e-12, c.moves) << moved;
    }
}

struct StructureCase {
    const char* name;
    std::optional<double> bypass, length;
    double permeability;
    double passed;  // the fraction F of the drift Q0 that crosses the face
};

// On a straight shore the drift that reaches a structure is Q0; it passes F Q0, F = bypass +
// permeability (1 - bypass), the bypass given or 1 - A d^(2/3) / D from the length d.
TEST(FaceCentredStructures, PassTheirFractionOfTheDrift) {
    const std::vector<StructureCase> cases = {
        {"total barrier", 0.0, {}, 0, 0},
        {"nothing given: a barrier", {}, {}, 0, 0},
        {"bypass 0.3", 0.3, {}, 0, 0.3},
        {"bypass 0.2, permeability 0.5", 0.2, {}, 0.5, 0.6},
        // 1 - 0.1 * 50^(2/3) / 5 = 0.7285582383405094
        {"length 50", {}, 50.0, 0, 0.7285582383405094},
        {"length 50, permeability 0.5",
         {},
         50.0,
         0.5,
         0.7285582383405094 + 0.5 * (1 - 0.7285582383405094)},
        // the tip beyond the depth of transport, (5 / 0.1)^1.5 = 353.6: no bypass
        {"length 400", {}, 400.0, 0, 0},
        {"jetty, permeability 1", 0.0, {}, 1, 1},
    };
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Coast coast;
        FaceCentredOptions options;
        Structure s;
        s.face = 10;
        s.bypass = c.bypass;
        s.length = c.length;
        s.permeability = c.permeability;
        options.structures = {s};
        FaceCentredModel m = coast.model(options);
        m.advance(0, 1);
        EXPECT_NEAR(m.drift()[10].net, c.passed * kQ0, 1e-14);
        EXPECT_NEAR(m.drift()[11].net, kQ0, 1e-14);
        EXPECT_EQ(at(m, 9) > 100, c.passed < 1);  // the updrift side gains what is held back
    }
}

TEST(FaceCentredSources, AddTheirRateOverTheirWindow) {
    Coast coast(20, 0);
    FaceCentredOptions options;
    Source fill;
    fill.first = 5;
    fill.last = 8;
    fill.rate = 2;
    fill.start = 0.25;
    fill.end = 0.75;
    Source later = fill;
    later.start = 3;
    later.end = HUGE_VAL;
    options.sources = {fill, later};
    FaceCentredModel m = coast.model(options);
    const StepReport first = m.advance(0, 1);
    EXPECT_NEAR(first.budget.added, 1.0, 1e-15);
    EXPECT_NEAR(first.budget.stored, 1.0, 1e-12);
    // Spread evenly: a quarter of the volume over each point's D dx = 50.
    EXPECT_NEAR(at(m, 6) - 100, 0.25 / 50, 1e-4);
    const StepReport second = m.advance(1, 1);
    EXPECT_EQ(second.budget.added, 0);
    const StepReport third = m.advance(2.5, 1);  // the second source from 3 on
    EXPECT_NEAR(third.budget.added, 1.0, 1e-15);
}

// A sink takes only the sand a point holds above its limit; a point term is a sink or source of
// one point.
TEST(FaceCentredSources, SinksTakeOnlyTheSandThereIs) {
    Coast coast(20, 0);
    coast.limit = 100;
    coast.height = 0;  // no drift: the sink alone
    coast.reset();
    coast.shore[7] = 100.01;  // 0.01 * D dx = 0.5 above its limit
    FaceCentredOptions options;
    Source mining;
    mining.first = mining.last = 7;
    mining.rate = -2;
    options.sources = {mining};
    FaceCentredModel m = coast.model(options);
    m.setPointTerm(12, 0.4);  // removes 0.4 a unit of time at point 12, which lies on its limit
    const StepReport step = m.advance(0, 1);
    EXPECT_NEAR(step.budget.removed, 0.5, 1e-12);
    EXPECT_NEAR(at(m, 7), 100, 1e-12);
    EXPECT_NEAR(at(m, 12), 100, 1e-12);
    EXPECT_NEAR(step.budget.residual(), 0, 1e-12);
}

// A seawall reach whose shore lies on its limit passes the drift that reaches it; erosion onto a
// wall stops at its toe. Sand is conserved and no point ends below its limit.
TEST(FaceCentredLimit, SeawallPassesTheDriftAndStopsErosion) {
    Coast coast(60, 0.15);
    for (int j = 20; j <= 30; ++j) {
        coast.limits[static_cast<std::size_t>(j)] = 100;  // the shore on the wall's toe
    }
    FaceCentredOptions options;
    options.low.kind = EndKind::Open;  // the drift of the straight beach comes in
    FaceCentredModel passing = coast.model(options);
    Budget passed;
    for (int step = 0; step < 100; ++step) {
        passed += passing.advance(step, 1).budget;
    }
    // Q0 of waves at 0.15 rad is C sin 0.3; it crosses the wall in full while the shore is
    // straight.
    EXPECT_NEAR(passing.drift()[31].net, 100 * kC * std::sin(0.3), 1e-9);
    EXPECT_NEAR(passed.residual(), 0, 1e-9);

    // Closed ends: the low end erodes onto a wall 0.5 m behind the shore at points 3 to 10.
    Coast eroding(60, 0.15);
    for (int j = 3; j <= 10; ++j) {
        eroding.limits[static_cast<std::size_t>(j)] = 99.5;
    }
    FaceCentredModel m = eroding.model();
    Budget total;
    for (int step = 0; step < 2000; ++step) {
        total += m.advance(step * 5.0, 5).budget;
    }
    for (int j = 1; j <= eroding.n; ++j) {
        EXPECT_GE(at(m, j), eroding.limits[static_cast<std::size_t>(j)] - 1e-9) << "point " << j;
    }
    for (int j = 3; j <= 10; ++j) {
        EXPECT_NEAR(at(m, j), 99.5, 1e-9) << "point " << j;
    }
    EXPECT_LT(at(m, 11), 99.5);  // beyond the wall the beach goes on eroding
    EXPECT_NEAR(total.residual(), 0, 1e-8);
    EXPECT_GT(m.drift()[11].positive, 0);
}

// A point that starts below its limit needs sand brought in: it gives none away, and lands on
// its limit once it has received enough.
TEST(FaceCentredLimit, APointBelowItsLimitOnlyReceives) {
    Coast coast(20, 0.1);
    coast.limits[8] = 100.02;
    FaceCentredModel m = coast.model();
    m.advance(0, 1);
    EXPECT_NEAR(m.drift()[9].net, 0, 1e-15);  // nothing leaves point 8 downdrift
    EXPECT_GT(at(m, 8), 100);
    EXPECT_LT(at(m, 8), 100.02);
}

TEST(FaceCentredSubSteps, AsManyAsStabilityNeeds) {
    Coast coast;
    FaceCentredModel m = coast.model();
    // r = 2 C dt / (D dx^2) = 7.3: 15 sub-steps of r 0.487.
    const double dt = 7.3 * coast.depth * coast.dx * coast.dx / (2 * kC);
    const StepReport step = m.advance(0, dt);
    EXPECT_EQ(step.subSteps, 15);
    EXPECT_NEAR(step.stabilityNumber, 7.3, 1e-12);
    // Beyond a million sub-steps the step is refused as an overflow, at the worst face's point.
    coast.depths[13] = 1e-8;
    FaceCentredModel shallow = coast.model();
    try {
        shallow.advance(0, 1);
        ADD_FAILURE() << "no failure";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.error(), Error::Overflow);
        EXPECT_EQ(error.place().point, 12);
    }
}

struct FailureCase {
    const char* name;
    std::function<void(Coast&)> change;
    Error error;
    int point;
};

TEST(FaceCentredFailures, ReportedWithTheirPoint) {
    const std::vector<FailureCase> cases = {
        {"zero depth", [](Coast& c) { c.depths[5] = 0; }, Error::DivideByZero, 5},
        // faces 7 and 8 use point 7's height; face 7 is met first, at point 6
        {"negative height", [](Coast& c) { c.heights[7] = -3; }, Error::PowerDomain, 6},
        {"angle beyond the sine", [](Coast& c) { c.angles[4] = 1e19; }, Error::SineTotalLoss, 3},
        {"height beyond the double range", [](Coast& c) { c.heights[9] = 1e300; },
         Error::PowerOverflow, 8},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Coast coast;
        c.change(coast);
        try {
            coast.model();
            ADD_FAILURE() << "no failure";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.error(), c.error);
            EXPECT_EQ(error.place().point, c.point);
        }
    }
}

}  // namespace
}  // namespace lido::model
