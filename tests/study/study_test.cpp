// The synthetic study end to end: calibration recovers the known parameters, the model is read
// at the observations' dates, the equilibrium offsets hold the planform, and the study file's
// errors name their key and line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "study/error.h"
#include "study/study.h"
#include "synthetic.h"

namespace {

using namespace lido::study;
using synthetic::SyntheticOptions;

TEST(Calibration, RecoversCoefficientAndOffset) {
    // Observations every 10 days from a run with coefficient 1.6 and offset 2°, noise 0.5 m.
    const Study study(synthetic::syntheticCalibration());
    const Calibration c = study.calibrate();
    EXPECT_EQ(c.gridCoefficients, 5u);
    EXPECT_EQ(c.gridOffsets, 5u);
    EXPECT_GT(c.evaluated.size(), 25u);  // the grid, then the simplex
    // The stated tolerance: the coefficient within 3 %, the offset within 0.3°.
    EXPECT_NEAR(c.best.coefficient, 1.6, 0.048);
    EXPECT_NEAR(c.best.angleOffset, 2.0, 0.3);
    EXPECT_LT(c.bestLoss, 0.3);
    // At the optimum, the misfit is the noise.
    const Score s = study.score(study.run(c.best));
    EXPECT_NEAR(s.mean.rmse, 0.5, 0.15);
    // The search never did worse than the grid's best.
    double gridBest = INFINITY;
    for (const CalibrationPoint& p : c.evaluated) {
        if (p.fromGrid) {
            gridBest = std::min(gridBest, p.loss);
        }
    }
    EXPECT_LE(c.bestLoss, gridBest);
}

TEST(Score, ModelInterpolatedInTimeAtTheObservationsDates) {
    SyntheticOptions options;
    options.days = 40;
    StudyConfig config = synthetic::syntheticConfig(options);
    Observations obs;
    obs.file = "obs.csv";
    obs.transects = {"T2", "T4"};
    const Time day = kSecondsPerDay;
    const Time t0 = config.waves.times.front();
    // At a record's start, halfway through a record, and after the run (left out).
    obs.times = {t0 + 3 * day, t0 + 10 * day + day / 2, t0 + 41 * day};
    obs.values = {1, 2, 3, 4, 5, 6};
    config.observations = obs;
    const Study study(config);
    const RunResult run = study.run();
    const Score score = study.score(run);
    ASSERT_EQ(score.times.size(), 2u);
    EXPECT_DOUBLE_EQ(score.modelled[0], run.transect(3, 1));
    EXPECT_DOUBLE_EQ(score.modelled[3], 0.5 * run.transect(10, 3) + 0.5 * run.transect(11, 3));
    EXPECT_EQ(score.observed[3], 4);
    // Every row carries its date: the start and one interval after each record.
    ASSERT_EQ(run.times.size(), 41u);
    EXPECT_EQ(run.times[40], t0 + 40 * day);
}

// The largest change of any point over a run.
double largestChange(const RunResult& r) {
    double most = 0;
    for (std::size_t j = 0; j < r.trajectory.points; ++j) {
        most =
            std::max(most, static_cast<double>(std::fabs(r.trajectory.row(r.trajectory.records)[j] -
                                                         r.trajectory.row(0)[j])));
    }
    return most;
}

TEST(Equilibrium, OffsetsHoldThePlanformWithoutNetDrift) {
    SyntheticOptions options;
    options.days = 365;
    StudyConfig config = synthetic::syntheticConfig(options);
    config.angleOffset = 0;
    const Study free(config);
    config.equilibrium = true;
    const Study held(config);
    // Σ w sin 2(a + δ − φ) over the window vanishes at every face of the stretch.
    const std::size_t n = held.site().grid.points;
    const std::vector<double>& y = held.initialShore();
    for (std::size_t i = held.site().grid.first; i < held.site().grid.last; ++i) {
        const double phi = std::atan((y[i] - y[i - 2]) / (2 * held.site().grid.dx));
        double sum = 0, scale = 0;
        for (std::size_t r = 0; r < held.recordTimes().size(); ++r) {
            const double h =
                (held.breakingHeight()[r * n + i - 1] + held.breakingHeight()[r * n + i]) / 2;
            const double w = std::pow(h, 3.5);
            sum += w * std::sin(2 * (held.modelAngle()[r * n + i - 1] +
                                     held.equilibriumOffsets()[i - 1] - phi));
            scale += w;
        }
        EXPECT_NEAR(sum / scale, 0, 1e-12) << i;
    }
    // Over the year the held beach moves far less than the free one.
    EXPECT_LT(largestChange(held.run()), 0.5 * largestChange(free.run()));
}

// On the face-centred scheme face j takes the mean of its two points' angles against its own
// slope, and the law's power of the height (2.5 for CERC): the offsets hold every face.
TEST(Equilibrium, EachSchemeByItsOwnFaceRule) {
    SyntheticOptions options;
    options.days = 365;
    for (const lido::model::LawKind law :
         {lido::model::LawKind::Lido, lido::model::LawKind::Cerc}) {
        SCOPED_TRACE(lido::model::lawName(law));
        StudyConfig config = synthetic::syntheticConfig(options);
        config.angleOffset = 0;
        config.scheme = "face-centred";
        config.law = law;
        config.coefficient = law == lido::model::LawKind::Cerc ? 0.05 : 1.6;
        const Study free(config);
        config.equilibrium = true;
        const Study held(config);
        const std::size_t n = held.site().grid.points;
        const double power = law == lido::model::LawKind::Cerc ? 2.5 : 3.5;
        const std::vector<double>& y = held.initialShore();
        const std::vector<double>& delta = held.equilibriumOffsets();
        for (std::size_t j = held.site().grid.first + 1; j <= held.site().grid.last; ++j) {
            const double phi = std::atan((y[j - 1] - y[j - 2]) / held.site().grid.dx);
            double sum = 0, scale = 0;
            for (std::size_t r = 0; r < held.recordTimes().size(); ++r) {
                const std::size_t k = r * n + j - 1;
                const double h = (held.breakingHeight()[k - 1] + held.breakingHeight()[k]) / 2;
                const double w = std::pow(h, power);
                const double angle = (held.modelAngle()[k - 1] + delta[j - 2] +
                                      held.modelAngle()[k] + delta[j - 1]) /
                                     2;
                sum += w * std::sin(2 * (angle - phi));
                scale += w;
            }
            EXPECT_NEAR(sum / scale, 0, 1e-12) << "face " << j;
        }
        EXPECT_LT(largestChange(held.run()), 0.2 * largestChange(free.run()));
    }
}

TEST(StudyFile, ErrorsNameTheKeyAndTheLine) {
    const struct {
        const char* text;
        std::size_t line;
        const char* key;
        const char* needle;
    } cases[] = {
        {"site:\n  transects: t.csv\n  colour: red\n", 3, "site.colour", "unknown key"},
        {"site:\n  points: 12.5\n", 2, "site.points", "whole number"},
        {"site:\n  baseline: {origin: [0, 0], azimuth: 90, side: up}\n  dx: 10\n", 2,
         "site.baseline.side", "left or right"},
        {"site:\n  baseline:\n    origin: [0, 0]\n  dx: 10\nwaves:\n  format: grib\n", 6,
         "waves.format", "expected wide, long or netcdf"},
        {"site:\n  baseline:\n    origin: [0, 0]\n  dx: 10\nwaves:\n  format: wide\n  hs: a.csv\n",
         6, "waves.tp", "three files"},
        {"site:\n  baseline:\n    origin: [0, 0]\n  dx: -3\n", 4, "site.dx", "positive"},
        {"site:\n  transects: missing.csv\n", 2, "site.transects", "cannot read"},
        {"site: [1, 2\n", 2, "", "not valid YAML"},
    };
    for (const auto& c : cases) {
        try {
            parseStudy(c.text, "study.yaml", "/nonexistent");
            ADD_FAILURE() << c.text;
        } catch (const StudyError& e) {
            EXPECT_EQ(e.file(), "study.yaml") << e.what();
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.key(), c.key) << e.what();
            EXPECT_NE(e.message().find(c.needle), std::string::npos) << e.what();
        }
    }
}

TEST(StudyFile, CalendarAndObservationsMustFit) {
    SyntheticOptions options;
    options.days = 20;
    StudyConfig config = synthetic::syntheticConfig(options);
    config.start = config.waves.times.front() - kSecondsPerDay;
    EXPECT_THROW(Study{config}, StudyError);
    config = synthetic::syntheticConfig(options);
    config.end = config.waves.times.back() + kSecondsPerDay;
    try {
        const Study accepted{config};
        ADD_FAILURE() << accepted.config().name;
    } catch (const StudyError& e) {
        EXPECT_EQ(e.key(), "calendar.end");
    }
    config = synthetic::syntheticConfig(options);
    Observations obs;
    obs.file = "obs.csv";
    obs.transects = {"T9"};
    obs.times = {config.waves.times.front()};
    obs.values = {1};
    config.observations = obs;
    try {
        const Study accepted{config};
        ADD_FAILURE() << accepted.config().name;
    } catch (const StudyError& e) {
        EXPECT_EQ(e.file(), "obs.csv");
        EXPECT_EQ(e.key(), "T9");
    }
    config = synthetic::syntheticConfig(options);
    config.grid.first = 3;
    try {
        Study(config).run();
        ADD_FAILURE();
    } catch (const StudyError& e) {
        EXPECT_NE(e.message().find("the classic scheme moves only points 4 to 48"),
                  std::string::npos);
    }
}

}  // namespace
