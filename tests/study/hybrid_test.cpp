// The face-centred scheme's shore terms through a study: a synthetic study whose observations
// come from known parameters with noise, calibrated with and without the terms; the terms and
// the scheme's options in the study file.
#include <gtest/gtest.h>

#include <cmath>

#include "study/error.h"
#include "study/outputs.h"
#include "study/study.h"
#include "synthetic.h"

namespace {

using namespace lido::study;

// The truth (synthetic.h): CERC with K 0.02, a -0.08 m2/m, b 0.9 m2, C+ -0.25 and C- -0.75
// (m/day)/m3 (time constants of about 50 and 17 days), a trend of 0.8 m/yr and sea-level rise
// of 4.3 mm/yr over tan(beta) 0.02, two years of daily waves, observations every 5 days with
// noise of 1 m, calibrated on the first 16 months. The tolerances hold for other seeds too (7,
// 101, 555: a within 7 %, b within 0.07 m2, C+ within 20 %, C- within 14 %, the trend within
// 0.35 m/yr, each calibration's loss at or below the truth's); with this seed the errors are
// 0.4 %, 0.01 m2, 2 %, 4 % and 0.2 m/yr.
TEST(HybridCalibration, RecoversTheTermsParametersAndBeatsALongshoreOnlyStudy) {
    const synthetic::HybridTruth truth;
    const Study study(synthetic::hybridCalibration(truth));
    Parameters exact = study.defaults();
    exact.a = truth.a;
    exact.b = truth.b;
    exact.cPlus = truth.cPlus;
    exact.cMinus = truth.cMinus;
    exact.trend = truth.trend;
    const double truthLoss = study.calibrationLoss(exact);

    const Calibration c = study.calibrate();
    EXPECT_NEAR(c.best.a, truth.a, 0.1 * std::fabs(truth.a));
    EXPECT_NEAR(c.best.b, truth.b, 0.1);
    EXPECT_NEAR(c.best.cPlus, truth.cPlus, 0.25 * std::fabs(truth.cPlus));
    EXPECT_NEAR(c.best.cMinus, truth.cMinus, 0.2 * std::fabs(truth.cMinus));
    EXPECT_NEAR(c.best.trend, truth.trend, 0.4);
    EXPECT_LE(c.bestLoss, 1.01 * truthLoss);
    // The parameters the longshore law and the sea level take stay as the study gives them.
    EXPECT_EQ(c.best.coefficient, truth.k);
    EXPECT_EQ(c.best.slope, truth.slope);
    // Sensitivity: a, which sets the equilibrium's reach, is pinned tightest for its range; the
    // trend, which the equilibrium's relaxation hides within 16 months, loosest.
    ASSERT_EQ(c.sensitivity.size(), 5u);
    auto relative = [&](std::size_t id) -> double {
        for (const Sensitivity& s : c.sensitivity) {
            if (s.parameter == id) {
                return s.tolerance / (s.max - s.min);
            }
        }
        return NAN;
    };
    EXPECT_LT(relative(kCrossShoreA), 0.02);
    EXPECT_GT(relative(kTrend), relative(kCrossShoreA));
    for (const Sensitivity& s : c.sensitivity) {
        EXPECT_GE(s.lossBelow, c.bestLoss - 1e-3) << parameterName(s.parameter);
        EXPECT_GE(s.lossAbove, c.bestLoss - 1e-3) << parameterName(s.parameter);
    }

    // The calibrated model misses by the noise, in the window and in the 8 months after it.
    const Time end = *study.config().calibrationEnd;
    const RunResult run = study.run(c.best);
    const Score within = study.score(run, std::nullopt, end);
    const Score after = study.score(run, end + 1);
    EXPECT_NEAR(within.mean.rmse, truth.noise, 0.1);
    EXPECT_NEAR(after.mean.rmse, truth.noise, 0.2);

    // Without the terms (the longshore coefficient and the angle offset calibrated on the same
    // observations) the model cannot follow the beach's in-and-out movement: its loss is 1.5 in
    // the window and 1.7 after it (RMSE 9.7 and 7.0 m) against the hybrid's 0.15 and 0.23.
    StudyConfig bare = study.config();
    bare.terms = {};
    bare.ranges = {};
    bare.ranges[kCoefficient] = Range{0.005, 0.1, 5};
    bare.ranges[kAngleOffset] = Range{-4, 4, 5};
    const Study without(bare);
    const RunResult longshore = without.run(without.calibrate().best);
    const Score bareWithin = without.score(longshore, std::nullopt, end);
    const Score bareAfter = without.score(longshore, end + 1);
    EXPECT_GT(bareWithin.mean.loss, 5 * within.mean.loss);
    EXPECT_GT(bareAfter.mean.loss, 5 * after.mean.loss);
    EXPECT_GT(bareWithin.mean.rmse, 5 * truth.noise);
}

// The study's budget on the face-centred scheme: the scheme's own drift and budget, the terms
// as exchanges with the profile, sand conserved along the shore.
TEST(HybridStudy, BudgetNamesEachTerm) {
    synthetic::HybridTruth truth;
    truth.days = 120;
    StudyConfig config = synthetic::hybridConfig(truth);
    config.driftFaces = {10, 25};
    config.volumeReaches = {{2, 25}, {26, 50}};
    config.period.kind = Period::Kind::Whole;
    const Study study(config);
    const RunResult run = study.run();
    ASSERT_EQ(run.trajectory.budgets.size(), 120u);
    const std::vector<PeriodBudget> periods = budgets(study, run);
    ASSERT_EQ(periods.size(), 1u);
    const PeriodBudget& p = periods.front();
    const lido::model::Budget& b = p.stretch;
    EXPECT_NEAR(b.residual(), 0, 1e-9 * std::fabs(b.crossShore));
    EXPECT_EQ(b.lowEnd, 0);  // closed ends
    EXPECT_EQ(b.highEnd, 0);
    EXPECT_NE(b.crossShore, 0);
    // The sea rose (0.004 / 365.25 * 120 days... from the series) and took sand off every point.
    // The grid's spacing as the engines take it, in single precision.
    const auto dx = static_cast<double>(static_cast<float>(study.site().grid.dx));
    const double points = static_cast<double>(study.site().grid.last - study.site().grid.first + 1);
    const double rise =
        seaLevelAt(config.terms.seaYears, config.terms.seaLevels, run.times.back()) -
        seaLevelAt(config.terms.seaYears, config.terms.seaLevels, run.times.front());
    EXPECT_NEAR(b.seaLevel, -config.activeDepth * dx * points * rise / truth.slope,
                1e-9 * std::fabs(b.seaLevel));
    EXPECT_NEAR(b.trend, config.activeDepth * dx * points * truth.trend * 120 / 365.25,
                1e-9 * b.trend);
    // Each reach's change is the drift across its ends plus what the terms brought (the single-
    // precision shoreline of the outputs aside): the longshore transport moves sand, it makes
    // none.
    const double v1 = p.volume[0], v2 = p.volume[1];
    EXPECT_NEAR(v1, -p.net[1] + p.exchange[0], 1e-3 * std::fabs(p.net[1]) + 1);
    EXPECT_NEAR(v2, p.net[1] + p.exchange[1], 1e-3 * std::fabs(p.net[1]) + 1);
    EXPECT_NEAR(p.exchange[0] + p.exchange[1], b.crossShore + b.seaLevel + b.trend,
                1e-9 * std::fabs(b.crossShore));
}

// E is Hs² of the series at its depth, at every point; waves that travel away from the shore
// never reach it.
TEST(HybridStudy, EnergyOfTheWavesThatReachTheShore) {
    synthetic::HybridTruth truth;
    truth.days = 20;
    StudyConfig config = synthetic::hybridConfig(truth);
    for (std::size_t r = 10; r < 20; ++r) {
        config.waves.dir[r] = 10;  // from the land: the beach faces south
    }
    const Study study(config);
    const std::size_t n = study.site().grid.points;
    ASSERT_EQ(study.energy().size(), 20 * n);
    for (std::size_t r = 0; r < 20; ++r) {
        const double hs = config.waves.hs[r];
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_DOUBLE_EQ(study.energy()[r * n + j], r < 10 ? hs * hs : 0.0) << r << " " << j;
        }
    }
}

// The face-centred scheme's law and options through the study file; the classic scheme refuses
// them; a classic study run on the face-centred scheme keeps lido's law.
TEST(HybridStudy, SchemeOptionsFromTheStudyFile) {
    StudyConfig config = synthetic::syntheticConfig();
    config.scheme = "face-centred";
    config.coefficient.reset();
    {
        const Study cerc(config);
        EXPECT_EQ(cerc.law(), lido::model::LawKind::Cerc);  // the face-centred default
        EXPECT_EQ(cerc.defaults().coefficient, 0.39);
        EXPECT_EQ(cerc.secondsPerModelUnit(), 1);
    }
    StudyConfig classic = synthetic::syntheticConfig();
    switchScheme(classic, "face-centred");
    EXPECT_EQ(Study(classic).law(), lido::model::LawKind::Lido);
    EXPECT_EQ(Study(classic).secondsPerModelUnit(), 3600);

    // lido's law on both schemes, on a straight beach without the odd-even mode's source: the
    // face-centred scheme with closed ends holds the volume, and an open end lets sand out.
    config.law = lido::model::LawKind::Lido;
    config.coefficient = 40;
    const Study closed(config);
    config.faceCentred.high.kind = lido::model::EndKind::Open;
    const Study open(config);
    const RunResult a = closed.run(), b = open.run();
    double lost = 0;
    for (const auto& record : b.trajectory.budgets) {
        lost += record.highEnd;
    }
    double held = 0;
    for (const auto& record : a.trajectory.budgets) {
        held += record.stored;
    }
    EXPECT_NEAR(held, 0, 1e-6);
    EXPECT_NE(lost, 0);

    // Options that cannot be used, refused with their key.
    const struct {
        const char* name;
        void (*change)(StudyConfig&);
        const char* key;
        const char* needle;
    } refused[] = {
        {"the law on the classic scheme",
         [](StudyConfig& c) {
             c.scheme = "classic";
             c.law = lido::model::LawKind::Cerc;
             c.lines["scheme.law"] = 7;
         },
         "scheme.law", "the classic scheme takes lido's law"},
        {"porosity 1.5", [](StudyConfig& c) { c.faceCentred.law.porosity = 1.5; },
         "scheme.porosity", "porosity must lie within 0 to 1"},
        {"a above 0",
         [](StudyConfig& c) {
             c.terms.crossShore = true;
             c.terms.a.value = 0.01;
             c.terms.cPlus.value = c.terms.cMinus.value = -1;
         },
         "scheme.cross_shore", "a must be below 0"},
        {"a structure at an end face",
         [](StudyConfig& c) {
             lido::model::Structure groyne;
             groyne.face = 4;
             c.faceCentred.structures = {groyne};
         },
         "scheme.structures", "is not one of the moving stretch's inner faces 5 to 48"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        StudyConfig changed = synthetic::syntheticConfig();
        changed.scheme = "face-centred";
        c.change(changed);
        try {
            const Study accepted{changed};
            ADD_FAILURE() << "accepted " << accepted.config().name;
        } catch (const StudyError& e) {
            EXPECT_EQ(e.key(), c.key) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
}

}  // namespace
