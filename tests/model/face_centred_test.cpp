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

// The cross-shore term with global parameters (b 0).
CrossShoreTerm crossShore(double a, double accretion, double erosion, double b = 0) {
    CrossShoreTerm x;
    x.on = true;
    x.a.value = a;
    x.b.value = b;
    x.accretion.value = accretion;
    x.erosion.value = erosion;
    return x;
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
        {"cross-shore a of 0", [&](auto& o) { o.terms.crossShore = crossShore(0, -1, -1); },
         "cross-shore", "a must be below 0"},
        {"cross-shore C+ above 0",
         [&](auto& o) { o.terms.crossShore = crossShore(-0.01, 0.1, -1); }, "cross-shore",
         "C+ must be at most 0"},
        {"cross-shore C- above 0 at a point",
         [&](auto& o) {
             o.terms.crossShore = crossShore(-0.01, -1, -1);
             o.terms.crossShore.erosion.perPoint.assign(61, -1.0);
             o.terms.crossShore.erosion.perPoint[7] = 2;
         },
         "cross-shore",
         "C- must be at most 0 (with a < 0, a C above 0 would drive the shore away from its "
         "equilibrium), not 2 at point 7"},
        {"per-point values for another coast",
         [&](auto& o) {
             o.terms.crossShore = crossShore(-0.01, -1, -1);
             o.terms.crossShore.a.perPoint.assign(40, -0.01);
         },
         "cross-shore", "39 per-point values for a coast of 60 points"},
        {"flat profile",
         [&](auto& o) {
             o.terms.seaLevel.on = true;
             o.terms.seaLevel.slope.value = 0;
         },
         "sea-level", "tan(beta) must be above 0"},
        {"trend not a number",
         [&](auto& o) {
             o.terms.trend.on = true;
             o.terms.trend.rate.value = NAN;
         },
         "trend", "finite"},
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

// The shore terms: each against its analytical behaviour, alone and with the longshore change.
//
// Their coast: 20 points at 100 m over D = 5 m, dx 10; with no waves the longshore change is 0,
// so each term acts alone. E = 1 m^2 everywhere.
struct TermCoast {
    Coast coast{20, 0};
    std::vector<double> energy;
    explicit TermCoast(double height = 0) {
        coast.height = height;
        coast.reset();
        energy.assign(coast.shore.size(), 1.0);
    }
};

constexpr double kA = -0.02;  // m^2 per m

struct ApproachCase {
    const char* name;
    double equilibrium;         // y_c of E_eq = E, (E - b) / a: b = E - a y_c
    double accretion, erosion;  // C+ and C-
    double timeConstant;        // 1 / |C E^(1/2) a| of the side the shore starts on
};

// Under constant E the shore relaxes exponentially to (E - b) / a from its start with the time
// constant of the C that applies: C+ landward of the equilibrium (E < E_eq: accretion), C-
// seaward of it.
TEST(FaceCentredCrossShore, ApproachesEquilibriumWithItsTimeConstant) {
    const std::vector<ApproachCase> cases = {
        {"accreting, C+ = C-", 10, -0.4, -0.4, 125},
        {"eroding, C+ = C-", -10, -0.4, -0.4, 125},
        {"accreting, C+ four times C-", 10, -0.4, -0.1, 125},
        {"eroding, C+ four times C-", -10, -0.4, -0.1, 500},
    };
    for (const ApproachCase& c : cases) {
        SCOPED_TRACE(c.name);
        TermCoast t;
        FaceCentredOptions options;
        options.terms.crossShore = crossShore(kA, c.accretion, c.erosion, 1 - kA * c.equilibrium);
        FaceCentredModel m(options, t.coast.shore, t.coast.limits);
        m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {t.energy});
        // 1000 steps per time constant, one sub-step each: the explicit step's decay factor
        // (1 - k h)^n stays within 0.2 % of exp(-t / tau) up to t = 3 tau.
        const double h = c.timeConstant / 1000;
        const double k = 1 / c.timeConstant;
        for (int n = 1; n <= 3000; ++n) {
            const StepReport step = m.advance(n * h, h);
            ASSERT_EQ(step.subSteps, 1);
            if (n % 1000 == 0) {
                const double deviation = at(m, 10) - (100 + c.equilibrium);
                const double expected = -c.equilibrium * std::pow(1 - k * h, n);
                EXPECT_NEAR(deviation, expected, 1e-9 * std::fabs(expected));
                const double exact = -c.equilibrium * std::exp(-n * h / c.timeConstant);
                EXPECT_NEAR(deviation / exact, 1, 2e-3) << "t = " << n * h;
                EXPECT_NEAR(m.crossShoreChange()[10], at(m, 10) - 100, 1e-12);
            }
        }
        EXPECT_NEAR(at(m, 2), at(m, 10), 1e-12);  // every moving point alike
        EXPECT_NEAR(at(m, 19), at(m, 10), 1e-12);
        EXPECT_EQ(at(m, 1), 100);  // the stretch's ends do not move
    }
}

// The same distance from equilibrium on either side: erosion (E > E_eq) and accretion
// (E < E_eq) move the shore at rates in the ratio C- / C+, and the sign says which way.
TEST(FaceCentredCrossShore, AsymmetryBetweenAccretionAndErosion) {
    TermCoast t;
    // E_eq = a y_c + b = b at the start: 0.1 m^2 above E at even points, below it at odd ones.
    FaceCentredOptions options;
    options.terms.crossShore = crossShore(kA, -0.3, -0.05, 0);
    options.terms.crossShore.b.perPoint.resize(21);
    for (int j = 1; j <= 20; ++j) {
        options.terms.crossShore.b.perPoint[static_cast<std::size_t>(j)] = j % 2 == 0 ? 1.1 : 0.9;
    }
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {t.energy});
    const double h = 0.01;
    const StepReport step = m.advance(0, h);
    EXPECT_NEAR(at(m, 10) - 100, h * -0.3 * -0.1, 1e-13);  // accretes with C+
    EXPECT_NEAR(at(m, 11) - 100, h * -0.05 * 0.1, 1e-13);  // erodes with C-
    EXPECT_NEAR((at(m, 10) - 100) / (100 - at(m, 11)), 0.3 / 0.05, 1e-9);
    EXPECT_NEAR(step.exchangeNumber, h * 0.3 * 0.02, 1e-15);
    // Brought up from the profile: D dx times the shore change, nine points each way.
    EXPECT_NEAR(step.budget.crossShore, 50 * 9 * (h * 0.03 - h * 0.005), 1e-12);
    EXPECT_NEAR(step.budget.residual(), 0, 1e-10);  // the rounding of positions near 100
}

// A step far beyond the cross-shore term's own rate is cut so that no sub-step carries a point
// past its equilibrium: the shore approaches it from one side and the step never blows up.
TEST(FaceCentredCrossShore, StepsBeyondItsRateAreCut) {
    TermCoast t(1.0);  // with waves: the longshore bound stands beside it
    t.coast.shore[10] = 104;
    FaceCentredOptions options;
    options.terms.crossShore = crossShore(kA, -5, -5, 1 - kA * 10);  // k = 0.1, y_c to 10
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {t.energy});
    const StepReport step = m.advance(0, 500);
    EXPECT_NEAR(step.exchangeNumber, 50, 1e-12);
    // Each sub-step keeps 2 r + k h <= 1 (r of the lido law's faces: 2 C h / (D dx^2)).
    const double r = 2 * kC * 500 / (5 * 100.0);
    EXPECT_EQ(step.subSteps, static_cast<std::int64_t>(std::ceil(2 * r + 50)));
    for (int j = 2; j <= 19; ++j) {
        const double change = m.crossShoreChange()[static_cast<std::size_t>(j)];
        EXPECT_LE(change, 10 + 1e-9) << "point " << j;
        EXPECT_GT(change, 9.99) << "point " << j;
    }
}

// dy/dt = -(dS/dt) / tan(beta): a rise of S over the run retreats the shore by S / tan(beta),
// whatever the steps; the trend moves it by v t. Per-point values act at their own point.
struct ProfileCase {
    const char* name;
    bool seaLevel, trend;
    double slope, rate;  // tan(beta), and dS/dt or v
    double change;       // of every point over the run of 40
};

TEST(FaceCentredSeaLevelAndTrend, RetreatAndTrend) {
    const std::vector<ProfileCase> cases = {
        {"Bruun, tan beta 0.02", true, false, 0.02, 0.0005, -0.02 / 0.02},
        {"Bruun, tan beta 0.05", true, false, 0.05, 0.0005, -0.02 / 0.05},
        {"Bruun, a fall", true, false, 0.02, -0.0005, 0.02 / 0.02},
        {"trend seaward", false, true, 0, 0.01, 0.4},
        {"trend landward", false, true, 0, -0.025, -1.0},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TermCoast t(1.0);  // normal waves on a straight shore: no drift
        FaceCentredOptions options;
        options.terms.seaLevel.on = c.seaLevel;
        options.terms.seaLevel.slope.value = c.slope;
        options.terms.trend.on = c.trend;
        options.terms.trend.rate.value = c.rate;
        FaceCentredModel m(options, t.coast.shore, t.coast.limits);
        m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths},
                   {{}, c.seaLevel ? c.rate : 0});
        Budget budget;
        for (int n = 0; n < 8; ++n) {
            budget += m.advance(n * 5.0, 5).budget;
        }
        for (int j = 2; j <= 19; ++j) {
            EXPECT_NEAR(at(m, j) - 100, c.change, 1e-12) << "point " << j;
        }
        const double volume = 5 * 10 * 18 * c.change;  // D dx over the 18 moving points
        EXPECT_NEAR(c.seaLevel ? budget.seaLevel : budget.trend, volume, 1e-10);
        EXPECT_EQ(c.seaLevel ? budget.trend : budget.seaLevel, 0);
        EXPECT_NEAR(budget.stored, volume, 1e-10);
        EXPECT_EQ(budget.lowEnd + budget.highEnd, 0);
    }
    // Per point: twice the trend at point 7, a steeper profile at point 12.
    TermCoast t;
    FaceCentredOptions options;
    options.terms.trend = {true, {0.01, std::vector<double>(21, 0.01)}};
    options.terms.trend.rate.perPoint[7] = 0.02;
    options.terms.seaLevel = {true, {0.02, std::vector<double>(21, 0.02)}};
    options.terms.seaLevel.slope.perPoint[12] = 0.04;
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {{}, 0.001});
    m.advance(0, 10);
    EXPECT_NEAR(at(m, 7) - 100, 0.2 - 0.5, 1e-12);
    EXPECT_NEAR(at(m, 12) - 100, 0.1 - 0.25, 1e-12);
    EXPECT_NEAR(at(m, 5) - 100, 0.1 - 0.5, 1e-12);
}

// The terms add to the longshore change as the equation says: from one state, one sub-step of
// everything moves each point by the sum of what the longshore change and each term alone move
// it by; sand moved along the shore is conserved to round-off with every term on, and the
// budget names each term's exchange with the profile.
TEST(FaceCentredTerms, AddToTheLongshoreChangeAndKeepTheBudget) {
    TermCoast t(1.2);
    t.coast.angles.assign(t.coast.angles.size(), 0.12);
    for (int j = 1; j <= t.coast.n; ++j) {
        const auto k = static_cast<std::size_t>(j);
        t.coast.shore[k] = 100 + 6 * std::exp(-(j - 9.0) * (j - 9.0) / 8);
        t.energy[k] = 0.8 + 0.03 * j;
    }
    ShoreTerms all;
    all.crossShore = crossShore(kA, -0.3, -0.1, 1.1);
    all.seaLevel = {true, {0.03, {}}};
    all.trend = {true, {0.004, {}}};
    const double rise = 0.002;
    auto oneStep = [&](const ShoreTerms& terms) {
        FaceCentredOptions options;
        options.terms = terms;
        FaceCentredModel m(options, t.coast.shore, t.coast.limits);
        m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {t.energy, rise});
        EXPECT_EQ(m.advance(0, 0.5).subSteps, 1);
        std::vector<double> change(m.shore().begin(), m.shore().end());
        for (std::size_t k = 0; k < change.size(); ++k) {
            change[k] -= t.coast.shore[k];
        }
        return change;
    };
    ShoreTerms crossOnly, seaOnly, trendOnly;
    crossOnly.crossShore = all.crossShore;
    seaOnly.seaLevel = all.seaLevel;
    trendOnly.trend = all.trend;
    const std::vector<double> longshore = oneStep({});
    const std::vector<double> cross = oneStep(crossOnly);
    const std::vector<double> sea = oneStep(seaOnly);
    const std::vector<double> trend = oneStep(trendOnly);
    const std::vector<double> combined = oneStep(all);
    for (int j = 2; j <= 19; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const double sum = longshore[k] + (cross[k] - longshore[k]) + (sea[k] - longshore[k]) +
                           (trend[k] - longshore[k]);
        EXPECT_NEAR(combined[k], sum, 1e-13) << "point " << j;
        // Each term's own change is its rate times h, from the start state (y_c = 0).
        const double excess = t.energy[k] - 1.1;
        const double c = excess > 0 ? -0.1 : -0.3;
        EXPECT_NEAR(cross[k] - longshore[k], 0.5 * c * std::sqrt(t.energy[k]) * excess, 1e-13);
        EXPECT_NEAR(sea[k] - longshore[k], -0.5 * rise / 0.03, 1e-13);
        EXPECT_NEAR(trend[k] - longshore[k], 0.5 * 0.004, 1e-13);
    }

    // A long run with every term on: the longshore part conserves sand (the stored change less
    // the terms' exchanges is what the closed ends let in: nothing), and each exchange is
    // what its term made.
    FaceCentredOptions options;
    options.terms = all;
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {t.energy, rise});
    Budget budget;
    for (int n = 0; n < 400; ++n) {
        budget += m.advance(n * 3.0, 3).budget;
    }
    const double scale = std::fabs(budget.crossShore) + std::fabs(budget.seaLevel);
    EXPECT_GT(std::fabs(budget.crossShore), 100);  // the terms did move the shore
    EXPECT_NEAR(budget.stored - budget.crossShore - budget.seaLevel - budget.trend, 0,
                1e-12 * scale);
    EXPECT_NEAR(budget.residual(), 0, 1e-12 * scale);
    EXPECT_NEAR(budget.seaLevel, -5 * 10 * 18 * 1200 * rise / 0.03, 1e-9 * scale);
    EXPECT_NEAR(budget.trend, 5 * 10 * 18 * 1200 * 0.004, 1e-9 * scale);
    EXPECT_EQ(budget.lowEnd, 0);
    EXPECT_EQ(budget.highEnd, 0);
    double exchanged = 0;
    for (int j = 2; j <= 19; ++j) {
        exchanged += m.exchange()[static_cast<std::size_t>(j)];
    }
    EXPECT_NEAR(exchanged, budget.crossShore + budget.seaLevel + budget.trend, 1e-9 * scale);
}

// The equilibrium pulls back only the cross-shore term's own change: under constant waves the
// shore settles at its equilibrium plus the trend's and the sea level's change, which go on.
TEST(FaceCentredTerms, TheEquilibriumLeavesTheOtherTermsChange) {
    TermCoast t;
    FaceCentredOptions options;
    options.terms.crossShore = crossShore(kA, -0.5, -0.5, 1 - kA * 5);  // y_c to 5, tau 100
    options.terms.trend = {true, {0.002, {}}};
    options.terms.seaLevel = {true, {0.05, {}}};
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {t.energy, 1e-5});
    for (int n = 0; n < 2000; ++n) {
        m.advance(n * 1.0, 1);  // 20 time constants
    }
    // 5 (1 - e^-20) + (0.002 - 1e-5 / 0.05) 2000
    EXPECT_NEAR(at(m, 10) - 100, 5 * (1 - std::exp(-20.0)) + 0.0018 * 2000, 1e-6);
    EXPECT_NEAR(m.crossShoreChange()[10], 5, 1e-6);
}

// A term that would take a point below its limit takes only the sand above it, and the budget
// counts what it took.
TEST(FaceCentredTerms, StopAtTheLimitLine) {
    TermCoast t;
    t.coast.limits.assign(t.coast.limits.size(), 99.9);
    FaceCentredOptions options;
    options.terms.seaLevel = {true, {0.01, {}}};  // a rise of 0.01 retreats 1 m
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    m.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths}, {{}, 0.001});
    const StepReport step = m.advance(0, 10);
    for (int j = 2; j <= 19; ++j) {
        EXPECT_NEAR(at(m, j), 99.9, 1e-12) << "point " << j;
    }
    EXPECT_NEAR(step.budget.seaLevel, -5 * 10 * 18 * 0.1, 1e-9);
    EXPECT_NEAR(step.budget.residual(), 0, 1e-10);

    // Erosion by the cross-shore term and the sea level together, a trend giving some back: the
    // cut is shared between the two that take sand in proportion to their rates.
    options.terms.crossShore = crossShore(kA, -0.1, -0.1, 0.5);  // -0.05 m a unit of time
    options.terms.trend = {true, {0.02, {}}};
    FaceCentredModel both(options, t.coast.shore, t.coast.limits);
    both.setWaves({t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths},
                  {t.energy, 0.001});  // the sea level's -0.1 m a unit of time
    const Budget shared = both.advance(0, 10).budget;
    for (int j = 2; j <= 19; ++j) {
        EXPECT_NEAR(at(both, j), 99.9, 1e-12) << "point " << j;
    }
    // Of the 1.3 m the terms would take (0.5 + 1, less the trend's 0.2), 0.1 m is there.
    EXPECT_NEAR(shared.trend, 5 * 10 * 18 * 0.2, 1e-9);
    EXPECT_NEAR(shared.crossShore / shared.seaLevel, 0.5, 1e-12);
    EXPECT_NEAR(shared.crossShore + shared.seaLevel + shared.trend, -5 * 10 * 18 * 0.1, 1e-9);
    EXPECT_NEAR(both.crossShoreChange()[7] * 5 * 10 * 18, shared.crossShore, 1e-9);
    EXPECT_NEAR(shared.residual(), 0, 1e-10);
    double exchanged = 0;
    for (int j = 2; j <= 19; ++j) {
        exchanged += both.exchange()[static_cast<std::size_t>(j)];
    }
    EXPECT_NEAR(exchanged, -5 * 10 * 18 * 0.1, 1e-9);
}

TEST(FaceCentredTerms, RefusedForcing) {
    TermCoast t;
    FaceCentredOptions options;
    options.terms.crossShore = crossShore(kA, -0.3, -0.1, 1);
    FaceCentredModel m(options, t.coast.shore, t.coast.limits);
    const Waves waves{t.coast.dx, t.coast.heights, t.coast.angles, t.coast.depths};
    EXPECT_THROW(m.setWaves(waves), std::invalid_argument);  // no energy
    t.energy[6] = -1;
    try {
        m.setWaves(waves, {t.energy});
        ADD_FAILURE() << "no failure";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.error(), Error::PowerDomain);
        EXPECT_EQ(error.place().point, 6);
    }
    // A session's files give no energy or sea level: the terms are refused there.
    EXPECT_THROW(FaceCentredRuns{options}, OptionError);
}

}  // namespace
}  // namespace lido::model
