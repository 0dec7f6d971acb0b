/*
 * Builds study configurations in code, with waves from a seeded generator, and turns them into
 * calibration problems with a known answer. The calibration builders run a study at the true
 * parameters, build the same configuration again with other starting values and attach noisy
 * samples of the run as observations. The same options give the same waves both times, so the
 * parameters and the noise are what differ. A separate writer turns a wave series into CSV text.
 */
#include "synthetic.h"

#include <charconv>
#include <cmath>
#include <random>

#include "study/waves.h"

namespace lido::study::synthetic {

// Needs at least two transects, since the spacing divides by transects - 1; the default five stand
// at x = 1000, 1400, 1800, 2200 and 2600.
StudyConfig syntheticConfig(const SyntheticOptions& options) {
    StudyConfig c;
    c.file = "synthetic.yaml";
    c.folder = ".";
    c.name = "synthetic";
    c.transectsFile = "transects.csv";
    for (std::size_t k = 0; k < options.transects; ++k) {
        const double x =
            1000.0 + 1600.0 * static_cast<double>(k) / static_cast<double>(options.transects - 1);
        const double skew = 0.2 * std::sin(1.3 * static_cast<double>(k));
        Transect t;
        t.id = "T" + std::to_string(k + 1);
        t.land = {x, 5000.0 + 4 * std::sin(static_cast<double>(k))};
        // The seaward end lies 300 from the land end, towards smaller y, turned by at most 0.2
        // rad.
        t.sea = {x + 300 * std::sin(skew), t.land.y - 300 * std::cos(skew)};
        t.line = k + 2;
        c.transects.push_back(t);
        c.initialDistances.push_back(110 + 10 * std::cos(static_cast<double>(k)));
    }
    std::mt19937 random(options.seed);
    std::normal_distribution<double> gauss(0, 1);
    c.waves.locations.emplace_back();
    c.waves.interval = kSecondsPerDay;
    for (std::size_t d = 0; d < options.days; ++d) {
        const double t = static_cast<double>(d);
        const double season = std::cos(2 * kPi * t / 365.25);
        // Negative draws are cut to 0, so about half the days have no storm. This draw comes
        // before the one for the direction: changing the order or number of draws changes the
        // series a seed gives.
        const double storm = std::max(0.0, 0.3 * gauss(random));
        c.waves.times.push_back(daysFromCivil(2000, 1, 1) * kSecondsPerDay +
                                static_cast<Time>(d) * kSecondsPerDay);
        c.waves.hs.push_back(0.9 + 0.3 * season + storm);
        c.waves.tp.push_back(7 + 1.5 * season + 2 * storm);
        c.waves.dir.push_back(188 + 14 * std::sin(2 * kPi * t / 365.25 + 0.5) + 5 * gauss(random));
    }
    c.wavesFile = "waves.csv";
    c.coefficient = options.coefficient;
    c.angleOffset = options.angleOffset;
    c.shorelineNetcdf = c.transectsNetcdf = false;
    c.figures = false;
    return c;
}

namespace {

// Observations of a run every `every` records along every transect, with Gaussian noise (none
// on the first, the initial shoreline), and a calibration window of the first two thirds.
void observe(StudyConfig& c, const RunResult& run, unsigned seed, double noise, std::size_t every) {
    // `every` must be at least 1, or the loop over the rows never advances, and the run needs at
    // least one record for the window's ends.
    Observations obs;
    obs.file = "observations.csv";
    for (const Transect& t : c.transects) {
        obs.transects.push_back(t.id);
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise);
    for (std::size_t row = 0; row < run.times.size(); row += every) {
        obs.times.push_back(run.times[row]);
        for (std::size_t k = 0; k < c.transects.size(); ++k) {
            // Values go in row by row, with the transects in order within a row. Row 0 draws
            // nothing, so the noise sequence starts at the second observed row.
            obs.values.push_back(run.transect(row, k) + (row == 0 ? 0 : gauss(random)));
        }
    }
    c.observations = obs;
    c.calibrate = true;
    c.calibrationStart = run.times.front();
    // With 730 records the window ends at index 1460 / 3 = 486.
    c.calibrationEnd = run.times[run.times.size() * 2 / 3];
}

}  // namespace

StudyConfig syntheticCalibration(const SyntheticOptions& options) {
    const Study truth(syntheticConfig(options));
    const RunResult run = truth.run();
    StudyConfig c = syntheticConfig(options);
    c.coefficient = 1;
    c.angleOffset = 0;
    // The noise has a seed of its own, so it does not repeat the draws behind the waves.
    observe(c, run, options.seed + 1, options.noise, 10);
    c.ranges[kCoefficient] = Range{0.8, 2.4, 5};
    c.ranges[kAngleOffset] = Range{-4, 4, 5};
    c.threads = 4;
    return c;
}

StudyConfig hybridConfig(const HybridTruth& truth) {
    SyntheticOptions options;
    options.days = truth.days;
    options.seed = truth.seed;
    StudyConfig c = syntheticConfig(options);
    c.name = "synthetic hybrid";
    c.scheme = "face-centred";
    c.law = model::LawKind::Cerc;
    c.coefficient = truth.k;
    c.angleOffset = 0;
    StudyTerms& t = c.terms;
    t.crossShore = true;
    t.a.value = truth.a;
    t.b.value = truth.b;
    t.cPlus.value = truth.cPlus;
    t.cMinus.value = truth.cMinus;
    t.seaLevel = true;
    // The default 730 days run from 1 January 2000 to 30 December 2001, inside these years.
    t.seaYears = {2000, 2001, 2002, 2003};
    t.seaLevels = {0, 0.004, 0.009, 0.013};  // m
    t.slope.value = truth.slope;
    t.trend = true;
    t.trendRate.value = truth.trend;
    return c;
}

StudyConfig hybridCalibration(const HybridTruth& truth) {
    const Study study(hybridConfig(truth));
    const RunResult run = study.run();
    StudyConfig c = hybridConfig(truth);
    // K, the slope and the sea levels stay at the truth; the five values changed here are the ones
    // given a range below.
    c.terms.a.value = -0.04;
    c.terms.b.value = 1.2;
    c.terms.cPlus.value = -0.5;
    c.terms.cMinus.value = -0.5;
    c.terms.trendRate.value = 0;
    observe(c, run, truth.seed + 1, truth.noise, truth.every);
    c.ranges[kCrossShoreA] = Range{-0.15, -0.02, 3};
    c.ranges[kCrossShoreB] = Range{0.5, 1.5, 3};
    c.ranges[kCrossShorePlus] = Range{-1.5, -0.05, 3};
    c.ranges[kCrossShoreMinus] = Range{-1.5, -0.05, 3};
    c.ranges[kTrend] = Range{-2, 2, 3};
    c.maxEvaluations = 400;
    c.threads = 4;
    return c;
}

std::string wideCsv(const WaveSeries& waves, const std::string& variable) {
    const std::vector<double>& values = variable == "hs"   ? waves.hs
                                        : variable == "tp" ? waves.tp
                                                           : waves.dir;
    std::string out = "date";
    for (const std::string& l : waves.locations) {
        out += "," + (l.empty() ? std::string("T1") : l);
    }
    out += "\n";
    const std::size_t n = waves.locations.size();
    for (std::size_t t = 0; t < waves.times.size(); ++t) {
        out += formatTime(waves.times[t]);
        for (std::size_t l = 0; l < n; ++l) {
            char text[32];
            out += ",";
            // The shortest text that reads back as the same double takes at most 24 characters, so
            // 32 are enough.
            out.append(text, std::to_chars(text, text + sizeof text, values[t * n + l]).ptr);
        }
        out += "\n";
    }
    return out;
}

}  // namespace lido::study::synthetic
