// lido-check's advice, taken as it says and confirmed by the session itself: the stability it
// calls safe against the small-step run, the sand that rounding loses against the session's own
// volume, the odd-even measure on a curved shore, the remedy it refuses where the drift
// reverses, and a long session's report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "check/check.h"
#include "check_fixtures.h"
#include "fixtures.h"
#include "odd_even_fit.h"
#include "report_access.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

using check::Finding;
using check::Report;
using check::Severity;

constexpr double kTransport = 4.266666889190674;

// The shoreline after each run, as the session holds it.
class Shores final : public driver::SessionObserver {
  public:
    Shores() = default;
    Shores(const Shores&) = delete;
    Shores& operator=(const Shores&) = delete;
    virtual ~Shores() = default;

    void coastlineLoaded(const driver::Session& session) override {
        initial = points(session.model().coastline);
    }
    void runFinished(const driver::Session& session) override {
        after.push_back(points(session.model().coastline));
    }
    static std::vector<double> points(const model::Coastline& coast) {
        std::vector<double> y;
        for (std::int32_t j = 1; j <= coast.pointCount; ++j) {
            y.push_back(static_cast<double>(coast.shore[static_cast<std::size_t>(j)]));
        }
        return y;
    }

    std::vector<double> initial;
    std::vector<std::vector<double>> after;
};

std::vector<double> lastShore(const std::map<std::string, std::string>& files,
                              const std::string& answers) {
    Shores shores;
    const SessionResult result = runSession(files, answers, {}, &shores);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return shores.after.empty() ? std::vector<double>{} : shores.after.back();
}

double largestGap(const std::vector<double>& a, const std::vector<double>& b) {
    double gap = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        gap = std::max(gap, std::fabs(a[k] - b[k]));
    }
    return a.size() == b.size() ? gap : INFINITY;
}

Report checkFiles(const std::map<std::string, std::string>& files, const std::string& answers) {
    const io::MemoryFolder folder(files);
    const auto checked = check::memoryFolder(folder);
    return check::check(*checked, answers, {});
}

const Finding* find(const Report& report, const std::string& kind) {
    return findingOf(report, kind);
}

// A beach of 50 points whose fillet builds against the closed high end: waves of `height` at
// `angle` over `depth`, `dx` apart, the low end fed with the straight shore's drift, run for
// `time` at `dt`.
std::map<std::string, std::string> filletBeach(double dx, double depth, double height, double angle,
                                               double dt, double time) {
    WaveFile wave;
    wave.dx = static_cast<float>(dx);
    wave.dt = static_cast<float>(dt);
    wave.endTime = static_cast<float>(time - dt / 2);
    wave.pointTerm = static_cast<float>(-std::sin(2 * angle) * kTransport * std::pow(height, 3.5));
    wave.pointTermPos = static_cast<float>(4 * dx);
    wave.uniformRows(50, static_cast<float>(height), static_cast<float>(depth),
                     static_cast<float>(angle));
    return {{"costa.inp", uniformCosta(50, 100, 0)}, {"f_001_lido.out", wave.text()}};
}

// The fillet of the check's old bound: at 1.0 times D dx^2 / (4 K cos 2 a0), taken from the
// straight shore at the start, the session's result is rough, and the check no longer calls the
// step stable; at the dt it calls safe whatever the shoreline turns to (cos 2 alpha = 1) the
// result stays with the small-step run, and the check calls it stable.
TEST(Stability, TheFilletIsNotStableAtTheOldBoundAndTheSafeDtKeepsItSmooth) {
    const double old = 5.0 * 400 / (4 * kTransport * std::cos(1.2));  // 323.4
    const double time = 50 * old;
    const std::vector<double> small =
        lastShore(filletBeach(20, 5, 1, 0.6, old / 100, time), "f\n1\n1\n");
    struct Case {
        double dt;
        const char* verdict;
        bool smooth;
    } const cases[] = {{old, "grows", false}, {117.0, "stable", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        const auto files = filletBeach(20, 5, 1, 0.6, c.dt, time);
        const Report report = checkFiles(files, "f\n1\n1\n");
        const Finding* stability = find(report, "stability");
        ASSERT_NE(stability, nullptr);
        EXPECT_EQ(std::get<std::string>(*datum(*stability, "verdict")), c.verdict)
            << stability->message;
        ASSERT_TRUE(report.runs.at(0).safeDt);
        EXPECT_NEAR(*report.runs.at(0).safeDt, 5.0 * 400 / (4 * kTransport), 0.01);
        const double gap = largestGap(lastShore(files, "f\n1\n1\n"), small);
        if (c.smooth) {
            EXPECT_LT(gap, 0.5);
        } else {
            EXPECT_GT(gap, 5.0);
        }
    }
}

// Just above the endless coast's 1/2, within the stretch's own limit: the guide's beach at
// dt = 50 h (r = 0.62) is told that short waves may amplify for a while, not that they grow, and
// its result stays within 0.2 m of the run at dt = 1 h.
TEST(Stability, MayAmplifyIsNotGrows) {
    Fixture beach = fixture("step-may-amplify");
    const Report report = checkFiles(beach.files, beach.answers);
    const Finding* stability = find(report, "stability");
    ASSERT_NE(stability, nullptr);
    EXPECT_EQ(std::get<std::string>(*datum(*stability, "verdict")), "may-amplify");
    EXPECT_EQ(find(report, "growth"), nullptr);
    const std::vector<double> at50 = lastShore(beach.files, beach.answers);
    std::string& waves = beach.files.at("beach_001_lido.out");
    std::size_t at = 0;
    for (int line = 1; line < 7; ++line) {
        at = waves.find('\n', at) + 1;
    }
    waves.replace(at, waves.find('\n', at) - at, "1");
    EXPECT_LT(largestGap(at50, lastShore(beach.files, beach.answers)), 0.2);
}

// The bisection, for three beaches of different dx, depth, height and angle: the dt at which
// the session's result departs from the small-step run's (by more than 1 m) is at or above the
// dt the check calls safe.
TEST(Stability, TheSafeDtHoldsByBisection) {
    struct Beach {
        double dx, depth, height, angle;
    } const beaches[] = {{20, 5, 1.0, 0.6}, {25, 8, 1.2, 0.3}, {10, 3, 0.8, 0.45}};
    for (const Beach& b : beaches) {
        SCOPED_TRACE(::testing::Message() << "dx " << b.dx << " D " << b.depth << " h " << b.height
                                          << " angle " << b.angle);
        const double safe = b.depth * b.dx * b.dx / (4 * kTransport * std::pow(b.height, 3.5));
        const double time = 150 * safe;
        const std::vector<double> small =
            lastShore(filletBeach(b.dx, b.depth, b.height, b.angle, safe / 20, time), "f\n1\n1\n");
        auto departs = [&](double dt) {
            return largestGap(lastShore(filletBeach(b.dx, b.depth, b.height, b.angle, dt, time),
                                        "f\n1\n1\n"),
                              small) > 1.0;
        };
        const Report report =
            checkFiles(filletBeach(b.dx, b.depth, b.height, b.angle, safe, time), "f\n1\n1\n");
        ASSERT_TRUE(report.runs.at(0).safeDt);
        EXPECT_NEAR(*report.runs.at(0).safeDt, safe, 1e-6 * safe);
        EXPECT_FALSE(departs(safe));
        double low = safe;
        double high = 2 * safe;
        while (!departs(high) && high < 64 * safe) {
            low = high;
            high *= 2;
        }
        ASSERT_TRUE(departs(high));
        for (int k = 0; k < 10; ++k) {
            const double middle = (low + high) / 2;
            (departs(middle) ? high : low) = middle;
        }
        EXPECT_GE(high, safe);
        std::printf("dx %g D %g h %g angle %g: safe dt %.4g, departs at %.4g (%.3f times)\n", b.dx,
                    b.depth, b.height, b.angle, safe, high, high / safe);
    }
}

std::map<std::string, std::string> exampleSeason(const std::string& dt, const std::string& end) {
    std::map<std::string, std::string> files;
    files["costa.inp"] = readFile(std::string(LIDO_EXAMPLE_DIR) + "/costa.inp");
    std::string waves = readFile(std::string(LIDO_EXAMPLE_DIR) + "/spiaggia_001_lido.out");
    std::size_t at = 0;
    for (int line = 1; line < 7; ++line) {
        at = waves.find('\n', at) + 1;
    }
    const std::size_t rows = waves.find('\n', waves.find('\n', at) + 1) + 1;
    files["spiaggia_001_lido.out"] =
        waves.substr(0, at) + dt + "\n" + end + "\n" + waves.substr(rows);
    return files;
}

// The example's first season over the same 2190 h: at its own dt of 6 h rounding loses 0.19 m3
// and the check is silent; at 0.06 h it loses 31 m3, which the session's own volume shows, and
// the check warns with a dt that loses less.
TEST(Precision, SmallStepsLoseSandAndTheCheckSaysHowMuch) {
    struct Case {
        const char* dt;
        const char* end;
        double lost;  // m3
        bool warns;
    } const cases[] = {{"6.0", "2184.0", 0.19, false}, {"0.06", "2189.94", 31.1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        const auto files = exampleSeason(c.dt, c.end);
        const Report report = checkFiles(files, "spiaggia\n1\n1\n");
        ASSERT_TRUE(report.runs.at(0).roundingVolume);
        EXPECT_NEAR(-*report.runs.at(0).roundingVolume, c.lost, 0.05 * c.lost);
        // The session's own volume change over the moving points, which should be 0.
        Shores shores;
        runSession(files, "spiaggia\n1\n1\n", {}, &shores);
        double change = 0;
        for (std::size_t k = 3; k < 48; ++k) {
            change += 8.0 * 25.0 * (shores.after.at(0)[k] - shores.initial[k]);
        }
        EXPECT_NEAR(change, *report.runs.at(0).roundingVolume, 1e-3);
        const Finding* precision = find(report, "precision");
        EXPECT_EQ(precision != nullptr, c.warns);
        if (precision != nullptr) {
            EXPECT_EQ(precision->severity, Severity::Warning);
            const double sound = std::get<double>(*datum(*precision, "soundDt"));
            EXPECT_GT(sound, 0.06);
            // The dt it names loses less than 1 m3 in the same run.
            const std::string dt = std::to_string(sound);
            const Report there =
                checkFiles(exampleSeason(dt, std::to_string(2190 - sound)), "spiaggia\n1\n1\n");
            EXPECT_LT(std::fabs(*there.runs.at(0).roundingVolume), 1.0);
            EXPECT_EQ(find(there, "precision"), nullptr);
        }
    }
}

// A zig-zag of 0.2 on a parabola whose second difference is 1.25: measured within 10 %.
TEST(OddEven, MeasuredExactlyOnACurvedShore) {
    const Fixture& f = fixture("zig-zag-on-a-parabola");
    const Report report = checkFiles(f.files, f.answers);
    ASSERT_TRUE(report.runs.at(0).oddEven);
    EXPECT_NEAR(*report.runs.at(0).oddEven, 0.2, 0.02);
    ASSERT_TRUE(report.runs.at(0).oddEvenScript);
    EXPECT_NEAR(*report.runs.at(0).oddEvenScript, 0.2, 0.02);
}

// A pocket beach whose drift reverses from season to season: no point term can feed its closed
// low end, and the check suggests none; it suggests the smoothed read-out and the face-centred
// scheme. The remedy it gives a beach whose drift keeps its sign is the term.
TEST(OddEven, NoPointTermWhereTheDriftReverses) {
    for (const char* name : {"pocket-beach", "drift-towards-low-end"}) {
        SCOPED_TRACE(name);
        const bool pocket = std::string(name) == "pocket-beach";
        const Fixture& f = fixture(name);
        const Report report = checkFiles(f.files, f.answers);
        int warnings = 0;
        for (const Finding& finding : report.findings) {
            if (finding.kind != "odd-even" || finding.severity != Severity::Warning) {
                continue;
            }
            ++warnings;
            const double term = std::get<double>(*datum(finding, "suggestedPointTerm"));
            EXPECT_EQ(std::isnan(term), pocket) << finding.remedy;
            EXPECT_EQ(finding.remedy.find("pointTerm ") == std::string::npos, pocket);
            EXPECT_EQ(finding.remedy.find("lido-run --scheme face-centred") != std::string::npos,
                      pocket);
        }
        EXPECT_EQ(warnings, pocket ? 4 : 1);
    }
}

// A session of 999 daily runs: its readable report fits on a few screens, with its summary, and
// the report run by run still has every finding.
TEST(Report, ALongSessionFitsOnAFewScreens) {
    WaveFile wave;
    wave.dt = 1;
    wave.endTime = 23;
    wave.uniformRows(50, 1, 5, 0.1f);
    const Report report = checkFiles(
        {{"costa.inp", uniformCosta(50, 100, 95)}, {"p_001_lido.out", wave.text()}}, "p\n999\n1\n");
    ASSERT_EQ(report.runs.size(), 999U);
    auto lines = [](const std::string& text) {
        return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    };
    const std::string compact = check::textReport(report);
    const std::string each = check::textReport(report, true);
    std::printf("999 runs: %ld lines, %ld run by run\n", lines(compact), lines(each));
    EXPECT_LT(lines(compact), 100);
    EXPECT_GT(lines(each), 999 * 4);
    EXPECT_NE(compact.find("\nSummary by kind:\n  "), std::string::npos);
    EXPECT_NE(compact.find("stability: 999 notes in 999 runs (years 1 to 999)"), std::string::npos)
        << compact;
    EXPECT_NE(compact.find("years 1 to 999"), std::string::npos) << compact;
}

// Every number examples/beach/README.md gives is one the check finds on the example.
TEST(BundledExample, EveryClaimOfItsReadmeIsTheChecks) {
    const auto folder = check::realFolder(LIDO_EXAMPLE_DIR);
    const Report report = check::check(*folder, "spiaggia\n3\n4\n", {});
    ASSERT_EQ(report.runs.size(), 12U);
    EXPECT_EQ(report.exitStatus(), 1);  // without the kinds its check accepts
    std::set<std::string> warned;
    for (const Finding& finding : report.findings) {
        if (finding.severity != Severity::Note) {
            warned.insert(finding.kind);
        }
    }
    EXPECT_EQ(warned, (std::set<std::string>{"odd-even", "frozen-points"}));
    // Stability: the safe dt of each season, and r below 0.0194 at every step.
    const double safe[] = {154.8, 423.6, 1751, 293};
    double least = 0, most = 0;
    for (const check::ForeseenRun& run : report.runs) {
        EXPECT_NEAR(*run.safeDt, safe[run.file - 1], 0.05);
        EXPECT_LT(*run.stabilityNumber, 0.0194);
        EXPECT_LT(std::fabs(*run.roundingVolume), 1.0);
        EXPECT_EQ(run.steps, 365);
        EXPECT_EQ(run.modelTime, 2190);
    }
    EXPECT_NEAR(*report.runs[0].roundingVolume, -0.19, 0.005);
    // The odd-even mode: 0.17 after the first winter, 2.0 after three years, at points 7 and 8,
    // between the stretch's low end and the seawall; the drift across face 5 both ways, so no
    // point term; the held points.
    std::vector<const Finding*> modes;
    for (const Finding& finding : report.findings) {
        if (finding.kind == "odd-even") {
            modes.push_back(&finding);
            least = std::min(least, std::get<double>(*datum(finding, "lowEndDriftLeast")));
            most = std::max(most, std::get<double>(*datum(finding, "lowEndDriftMost")));
            EXPECT_TRUE(std::isnan(std::get<double>(*datum(finding, "suggestedPointTerm"))));
            EXPECT_GE(finding.point, 7);
            EXPECT_LE(finding.point, 8);
        }
    }
    ASSERT_EQ(modes.size(), 12U);
    EXPECT_NEAR(least, -0.056, 0.0005);
    EXPECT_NEAR(most, 0.154, 0.0005);
    EXPECT_NEAR(*modes.front()->measure, 0.17, 0.005);
    EXPECT_NEAR(*modes.back()->measure, 1.96, 0.005);
    // The same amplitudes worked out the long way on the session's own shorelines, points 4 to
    // 48; and as a person reads the largest, year 3 file 1's: half the difference of neighbours
    // from point 4 to point 9 ranges about it (1.82 to 2.32).
    std::map<std::string, std::string> files = filesOf(LIDO_EXAMPLE_DIR);
    Shores shores;
    ASSERT_EQ(runSession(files, "spiaggia\n3\n4\n", {}, &shores).exitStatus, 0);
    ASSERT_EQ(shores.after.size(), 12U);
    for (std::size_t k = 0; k < 12; ++k) {
        const std::vector<double>& y = shores.after[k];
        const OddEvenReference reference =
            oddEvenReference(std::vector<double>(y.begin() + 3, y.begin() + 48));
        EXPECT_NEAR(*modes[k]->measure, reference.amplitude, 1e-9) << "run " << k + 1;
        EXPECT_EQ(modes[k]->point, static_cast<std::int32_t>(reference.centre) + 4);
    }
    const std::vector<double>& third = shores.after[8];
    double smallest = 1e9, largest = 0;
    for (std::size_t j = 3; j < 8; ++j) {
        smallest = std::min(smallest, std::fabs(third[j + 1] - third[j]) / 2);
        largest = std::max(largest, std::fabs(third[j + 1] - third[j]) / 2);
    }
    EXPECT_GT(*modes[8]->measure, smallest);
    EXPECT_LT(*modes[8]->measure, largest);
    using Points = std::vector<std::int64_t>;
    EXPECT_EQ(std::get<Points>(*datum(*modes[3], "heldPoints")), Points{});
    EXPECT_EQ(std::get<Points>(*datum(*modes[4], "heldPoints")), Points{10});
    EXPECT_EQ(std::get<Points>(*datum(*modes[8], "heldPoints")), (Points{10, 11, 12, 13}));
    // The headlands' points, which the files give rows for and which never move.
    const Finding* frozen = find(report, "frozen-points");
    ASSERT_NE(frozen, nullptr);
    Points rock{1, 2, 3};
    for (std::int64_t j = 49; j <= 60; ++j) {
        rock.push_back(j);
    }
    EXPECT_EQ(std::get<Points>(*datum(*frozen, "withRows")), rock);
    const Finding* end = find(report, "end-time");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::get<std::int64_t>(*datum(*end, "steps")), 365);
}

}  // namespace
}  // namespace lido::testing
