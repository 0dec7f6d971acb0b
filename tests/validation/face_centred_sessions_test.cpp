// Whole sessions on the face-centred scheme: no odd-even mode where the classic scheme grows
// one, a step a hundred times the classic limit that stays smooth, and the volume balance to
// round-off over a million sub-steps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "driver/session.h"
#include "face_centred_cases.h"
#include "fixtures.h"
#include "input/scheme_files.h"
#include "model/diagnostics.h"
#include "model/face_centred.h"
#include "run_program.h"
#include "runtime/io.h"

namespace lido::testing {
namespace {

constexpr double kC = 4.266666889190674;

struct Outcome {
    int status = -1;
    std::string err;
    std::vector<double> largestOddEven;  // after each run, over the whole coast
    std::vector<double> shore;           // the double state at the end (face-centred)
    std::vector<model::RunFacts> runs;
    std::vector<float> floats;  // the coastline's shore positions at the end
};

class Watch final : public driver::SessionObserver {
  public:
    explicit Watch(Outcome& outcome) : outcome_(outcome) {}
    virtual ~Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    void runFinished(const driver::Session& session) override {
        const model::Coastline& coast = session.model().coastline;
        std::vector<double> shore;
        if (const auto* runs = session.faceCentred()) {
            const auto state = runs->state()->shore();
            shore.assign(state.begin() + 1, state.end());
        } else {
            for (int j = 1; j <= coast.pointCount; ++j) {
                shore.push_back(static_cast<double>(coast.shore[static_cast<std::size_t>(j)]));
            }
        }
        outcome_.largestOddEven.push_back(model::oddEvenMode(shore).amplitude);
        outcome_.shore = shore;
    }

  private:
    Outcome& outcome_;
};

Outcome run(const std::map<std::string, std::string>& files, const std::string& answers,
            model::SchemeKind kind, const model::FaceCentredOptions& options = {}) {
    io::MemoryFolder folder(files);
    io::MemoryStreams streams(answers);
    driver::Session session(folder, streams);
    model::SchemeOptions scheme;
    scheme.kind = kind;
    scheme.faceCentred = options;
    session.setScheme(scheme);
    Outcome outcome;
    Watch watch(outcome);
    session.setObserver(&watch);
    outcome.status = session.run();
    outcome.err = streams.err;
    if (session.faceCentred() != nullptr) {
        outcome.runs = session.faceCentred()->runs();
    }
    const model::Coastline& coast = session.model().coastline;
    outcome.floats.assign(coast.shore.begin() + 1, coast.shore.begin() + 1 + coast.pointCount);
    return outcome;
}

double largest(const std::vector<double>& values) {
    double top = 0;
    for (double v : values) {
        top = std::max(top, v);
    }
    return top;
}

std::map<std::string, std::string> folderFiles(const std::string& path, const std::string& base) {
    std::map<std::string, std::string> files = {{"costa.inp", readFile(path + "/costa.inp")}};
    for (int f = 1; f <= 4; ++f) {
        const std::string name = base + "_00" + std::to_string(f) + "_lido.out";
        files[name] = readFile(path + "/" + name);
    }
    return files;
}

// A pocket beach between two headlands, 4 km at 25 m (161 points), the shore 100 m further
// seaward at the headlands than mid-bay; seasons of waves from alternate sides (winter 1.4 m at
// +0.12 rad, spring 0.8 m at -0.05, summer 0.6 m at -0.09, autumn 1.1 m at +0.07), 8 m of
// active depth, 91-day seasons of 6-hour steps.
std::map<std::string, std::string> pocketBeach() {
    constexpr int kPoints = 161;
    std::vector<std::pair<float, float>> points;
    for (int j = 1; j <= kPoints; ++j) {
        const double x = (j - 1) / double(kPoints - 1);
        points.emplace_back(static_cast<float>(200 - 100 * std::sin(M_PI * x)), 0.0f);
    }
    std::map<std::string, std::string> files = {{"costa.inp", costaFile(points)}};
    const float seasons[4][2] = {{1.4f, 0.12f}, {0.8f, -0.05f}, {0.6f, -0.09f}, {1.1f, 0.07f}};
    for (int s = 0; s < 4; ++s) {
        WaveFile wave;
        wave.dx = 25;
        wave.dt = 6;
        wave.endTime = 2184;
        wave.uniformRows(kPoints, seasons[s][0], 8, seasons[s][1]);
        files["bay_00" + std::to_string(s + 1) + "_lido.out"] = wave.text();
    }
    return files;
}

// The odd-even amplitude must stay below 1 cm after every run.
constexpr double kNoOddEven = 0.01;

TEST(FaceCentredSessions, NoOddEvenModeOnTheGuidesBeachWithItsSeawall) {
    const auto files = validation::fc::guideBeach(12, 8760);
    const Outcome classic = run(files, "beach\n1\n1\n", model::SchemeKind::Classic);
    ASSERT_EQ(classic.status, 0);
    EXPECT_GT(largest(classic.largestOddEven), 10);  // the classic scheme's sawtooth
    const Outcome fc = run(files, "beach\n1\n1\n", model::SchemeKind::FaceCentred);
    ASSERT_EQ(fc.status, 0) << fc.err;
    EXPECT_LT(largest(fc.largestOddEven), kNoOddEven);
    for (int j = 15; j <= 25; ++j) {
        EXPECT_GE(fc.shore[static_cast<std::size_t>(j - 1)], 198 - 1e-9) << "point " << j;
    }
}

TEST(FaceCentredSessions, NoOddEvenModeOnTheBundledExample) {
    const Outcome fc = run(folderFiles(LIDO_EXAMPLE_DIR, "spiaggia"), "spiaggia\n3\n4\n",
                           model::SchemeKind::FaceCentred);
    ASSERT_EQ(fc.status, 0) << fc.err;
    ASSERT_EQ(fc.largestOddEven.size(), 12U);
    EXPECT_LT(largest(fc.largestOddEven), kNoOddEven);
}

// The face-centred example: its groyne field, nourishment and seawall, on the CERC law.
TEST(FaceCentredSessions, NoOddEvenModeOnThePocketExample) {
    const std::string folder = LIDO_POCKET_EXAMPLE_DIR;
    model::FaceCentredOptions options;
    options.law = model::TransportLaw::cerc();
    options.structures = input::readStructures(readFile(folder + "/groynes.csv"), "groynes.csv");
    options.sources = input::readSources(readFile(folder + "/sources.csv"), "sources.csv");
    const Outcome fc =
        run(folderFiles(folder, "baia"), "baia\n3\n4\n", model::SchemeKind::FaceCentred, options);
    ASSERT_EQ(fc.status, 0) << fc.err;
    ASSERT_EQ(fc.largestOddEven.size(), 12U);
    EXPECT_LT(largest(fc.largestOddEven), kNoOddEven);
    EXPECT_EQ(fc.runs[0].largestSubSteps, 2);  // the winter's steps are cut in two
    EXPECT_NEAR(fc.runs[0].budget.added, options.sources[0].rate * 2592000, 1e-6);  // 100000 m3
    for (const model::RunFacts& r : fc.runs) {
        EXPECT_NEAR(r.budget.residual(), 0, 1e-6);
    }
}

TEST(FaceCentredSessions, NoOddEvenModeOnAPocketBeachUnderReversingWaves) {
    const Outcome fc = run(pocketBeach(), "bay\n5\n4\n", model::SchemeKind::FaceCentred);
    ASSERT_EQ(fc.status, 0) << fc.err;
    ASSERT_EQ(fc.largestOddEven.size(), 20U);
    EXPECT_LT(largest(fc.largestOddEven), kNoOddEven);
    // The waves did move the bay: the test is not passed by a shore that stays put.
    EXPECT_GT(std::fabs(fc.shore[20] - (200 - 100 * std::sin(M_PI * 20 / 160.0))), 1);
}

// A dt 101.3 times the classic limit D dx^2 / (4 K) (cos 2 alpha taken as 1), r = 50.65, is cut
// into 102 sub-steps a step, and ends within 1 % of the largest change of the same run at dt / 100.
TEST(FaceCentredSessions, AStepAHundredTimesTheLimitStaysSmooth) {
    const double k = kC * std::pow(1.5, 3.5);
    const double limit = 7.0 * 20 * 20 / (4 * k);
    const auto big = static_cast<float>(101.3 * limit);
    const auto small = static_cast<float>(static_cast<double>(big) / 100);
    const Outcome coarse = run(validation::fc::guideBeach(big, 2.5f * big), "beach\n1\n1\n",
                               model::SchemeKind::FaceCentred);
    const Outcome fine = run(validation::fc::guideBeach(small, 299.5f * small), "beach\n1\n1\n",
                             model::SchemeKind::FaceCentred);
    ASSERT_EQ(coarse.status, 0) << coarse.err;
    ASSERT_EQ(fine.status, 0) << fine.err;
    ASSERT_EQ(coarse.runs.size(), 1U);
    EXPECT_EQ(coarse.runs[0].steps, 3);
    EXPECT_EQ(coarse.runs[0].subSteps, 3 * 102);
    EXPECT_EQ(coarse.runs[0].largestSubSteps, 102);
    EXPECT_NEAR(coarse.runs[0].stabilityNumber, 50.65, 1e-4);
    EXPECT_EQ(fine.runs[0].steps, 300);
    double change = 0;
    double difference = 0;
    for (std::size_t j = 0; j < fine.shore.size(); ++j) {
        change = std::max(change, std::fabs(fine.shore[j] - 200));
        difference = std::max(difference, std::fabs(coarse.shore[j] - fine.shore[j]));
    }
    EXPECT_GT(change, 5);
    EXPECT_LE(difference, 0.01 * change);
    EXPECT_LT(largest(coarse.largestOddEven), kNoOddEven);
}

// Sand is conserved to round-off over 10^6 sub-steps with every term at once: a rate brought in
// at the low end, an open high end, a source, a sink that runs out of sand, a point term and a
// seawall. The bound: each sub-step rounds each point's position once, by at most half a unit
// in the last place of the largest position, times D dx.
TEST(FaceCentredSessions, VolumeBalanceToRoundOffOverAMillionSubSteps) {
    constexpr int kPoints = 12;
    std::vector<double> shore(kPoints + 1, 100), limit(kPoints + 1, 90);
    limit[5] = limit[6] = 100;  // a seawall with the shore on its toe
    model::FaceCentredOptions options;
    options.low = {model::EndKind::Rate, 0.3};
    options.high.kind = model::EndKind::Open;
    model::Source fill{"fill", 3, 4, 0.5, 0, 5e5, ""};
    model::Source mining{"mining", 9, 9, -0.4, 2e5, 1e6, ""};
    options.sources = {fill, mining};
    model::FaceCentredModel m(options, shore, limit);
    std::vector<double> height(kPoints + 1, 1), angle(kPoints + 1, 0.2), depth(kPoints + 1, 5);
    m.setWaves({10, height, angle, depth});
    m.setPointTerm(8, 0.1);
    model::Budget total;
    double gross = 0;
    double highest = 0;
    constexpr int kSteps = 1'000'000;
    for (int step = 0; step < kSteps; ++step) {
        const model::StepReport report = m.advance(step, 1);
        ASSERT_EQ(report.subSteps, 1);
        total += report.budget;
        gross += std::fabs(report.budget.lowEnd) + std::fabs(report.budget.highEnd) +
                 report.budget.added + report.budget.removed;
        for (int j = 1; j <= kPoints; ++j) {
            highest = std::max(highest, std::fabs(m.shore()[static_cast<std::size_t>(j)]));
        }
    }
    const double bound = kSteps * (kPoints - 2) * 5.0 * 10 * std::ldexp(highest, -53);
    EXPECT_LE(std::fabs(total.residual()), bound);
    EXPECT_GT(gross, 1e5);  // every term did move sand
    EXPECT_GT(total.removed, 0);
    EXPECT_LT(total.removed, 0.4 * 8e5 + 0.1 * kSteps);  // the sink ran out of sand
    RecordProperty("residual", std::to_string(total.residual()));
    RecordProperty("gross", std::to_string(gross));
}

}  // namespace
}  // namespace lido::testing
