// lido-check's findings on a fixture for each kind, each confirmed by lido itself on the same
// folder: the same exit status, standard output and report, the same scripts byte for byte, the
// asterisks where the check said, and the odd-even mode measured on lido's own scripts.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "check/check.h"
#include "check_fixtures.h"
#include "fixtures.h"
#include "model/diagnostics.h"
#include "odd_even_fit.h"
#include "report_access.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

using check::Finding;
using check::Report;
using check::Severity;

constexpr Severity kNote = Severity::Note;
constexpr Severity kWarning = Severity::Warning;
constexpr Severity kError = Severity::Error;

// A finding that must be there: its kind and severity, and where given its place.
struct Expected {
    const char* kind;
    Severity severity;
    std::int64_t line = 0;   // 0: not checked
    std::int32_t point = 0;  // 0: not checked
    std::int32_t year = -1;  // the run's year, 0 before the first run; -1: not checked
};

struct Case {
    const char* fixture;
    int exitStatus;
    std::vector<Expected> findings;
};

const Finding* find(const Report& report, const Expected& expected) {
    return findingOf(report, expected.kind);
}

// Every entry of the folder and what it holds (a folder as such).
std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "folder" : readFile(entry.path());
    }
    return contents;
}

// The shore positions that a script's vertex lines show, from point `from` to point `to`; none
// when one of them holds asterisks.
std::optional<std::vector<double>> scriptShore(const std::string& bytes, int from, int to) {
    std::vector<double> shore;
    std::size_t start = 0;
    for (int line = 1; line <= to + 2; ++line) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        const std::string vertex = bytes.substr(start, end - start);
        start = end + 2;
        if (line >= from + 2) {
            if (vertex.find('*') != std::string::npos) {
                return std::nullopt;
            }
            shore.push_back(std::strtod(vertex.c_str(), nullptr));
        }
    }
    return shore;
}

// The points whose vertex lines hold asterisks.
std::vector<std::int64_t> asteriskPoints(const std::string& bytes) {
    std::vector<std::int64_t> points;
    std::size_t start = 0;
    for (std::int64_t line = 1; start < bytes.size(); ++line) {
        const std::size_t end = bytes.find("\r\n", start);
        if (line >= 3 && bytes.substr(start, end - start).find('*') != std::string::npos) {
            points.push_back(line - 2);
        }
        start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return points;
}

// What a check predicted, and what lido then did in the same folder.
struct Outcome {
    Report report;
    std::map<std::string, std::string> predicted;  // the scripts the dry run wrote
    RunResult lido;
    std::map<std::string, std::string> before, afterCheck, afterLido;
};

Outcome checkThenRun(const Fixture& fixture) {
    TempDir dir;
    lay(fixture, dir);
    Outcome outcome;
    outcome.before = snapshot(dir);
    const auto folder = check::realFolder(dir.path().string());
    outcome.report = check::check(*folder, fixture.answers, fixture.args);
    for (const check::ForeseenRun& run : outcome.report.runs) {
        if (const std::string* bytes = folder->written(run.script); bytes != nullptr) {
            outcome.predicted[run.script] = *bytes;
        }
    }
    outcome.afterCheck = snapshot(dir);
    RunOptions options;
    options.input = fixture.answers;
    options.args = fixture.args;
    options.workDir = dir.path();
    outcome.lido = runLido(options);
    outcome.afterLido = snapshot(dir);
    return outcome;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"clean",
         0,
         {{"stretch", kNote, 1},
          {"frozen-points", kNote, 0, 1},
          {"stability", kNote},
          {"odd-even", kNote}}},
        {"sawtooth",
         1,
         {{"odd-even", kWarning, 0, 0, 1},
          {"frozen-points", kWarning, 0, 1, 1},
          {"stability", kNote}}},
        {"unstable-step", 1, {{"stability", kWarning, 0, 0, 1}, {"growth", kWarning, 0, 0, 1}}},
        {"fillet-rough", 1, {{"stability", kWarning, 0, 0, 1}}},
        {"step-may-amplify", 1, {{"stability", kWarning, 0, 0, 1}}},
        {"small-steps", 1, {{"precision", kWarning, 0, 0, 1}}},
        {"fillet-safe", 1, {{"stability", kNote, 0, 0, 1}}},
        {"drift-towards-low-end", 1, {{"odd-even", kWarning, 0, 0, 1}}},
        {"zig-zag-on-a-parabola", 1, {{"odd-even", kWarning, 0, 0, 1}}},
        {"pocket-beach", 1, {{"odd-even", kWarning, 0, 0, 1}}},
        {"decimal-comma-header", 1, {{"decimal-comma", kWarning, 3, 0, 1}}},
        {"decimal-comma-last-column", 1, {{"decimal-comma", kWarning, 20, 0, 1}}},
        {"decimal-comma-whole-file", 1, {{"decimal-comma", kWarning, 9, 0, 1}}},
        {"high-angle", 1, {{"high-angle", kWarning, 0, 4, 1}}},
        {"decimal-comma", 1, {{"decimal-comma", kWarning, 12, 0, 1}}},
        {"degrees", 1, {{"angle-beyond-90", kWarning, 28, 20, 1}}},
        {"byte-order-mark",
         2,
         {{"non-ascii", kWarning, 1}, {"missing-input", kError}, {"failure", kError, 0, 0, 1}}},
        {"point-term-outside", 1, {{"point-term", kWarning, 5, 60, 1}}},
        {"point-term-inside", 1, {{"point-term", kNote, 5, 16, 1}}},
        {"zero-depth",
         2,
         {{"depth-not-positive", kWarning, 28, 20, 1}, {"failure", kError, 28, 20, 1}}},
        {"negative-height",
         2,
         {{"height-not-positive", kWarning, 28, 20, 1}, {"failure", kError, 27, 19, 1}}},
        {"missing-third-file", 2, {{"missing-input", kError}, {"failure", kError, 0, 0, 1}}},
        {"stale-scripts", 1, {{"stale-scripts", kWarning}, {"overwritten-scripts", kNote}}},
        {"asterisks", 1, {{"asterisks", kWarning, 9, 7, 1}}},
        {"shore-below-limit", 1, {{"shore-below-limit", kWarning, 11, 10}}},
        {"rows-beyond-coastline", 1, {{"rows-beyond-coastline", kWarning, 39, 31, 1}}},
        {"empty-stretch", 1, {{"empty-stretch", kWarning, 1, 0, 1}, {"frozen-points", kWarning}}},
        {"malformed-value", 2, {{"failure", kError, 3}}},
        {"no-steps", 1, {{"no-steps", kWarning, 8, 0, 1}}},
        {"names-cut", 1, {{"names-cut", kWarning, 1}}},
        {"no-runs", 1, {{"no-runs", kWarning, 2}}},
        {"numbers-as-asterisks", 1, {{"numbers-as-asterisks", kWarning, 2}, {"no-runs", kWarning}}},
        {"names-from-command-line", 1, {{"names-from-command-line", kWarning}}},
        {"costa-is-a-folder", 2, {{"input-not-a-file", kError}, {"failure", kError}}},
        {"answers-end-early", 2, {{"failure", kError, 3}}},
        {"answer-with-two-values", 1, {{"extra-values", kWarning, 2}}},
        {"unused-wave-file", 1, {{"unused-wave-files", kNote}}},
        {"zero-byte", 2, {{"non-ascii", kWarning, 5}, {"failure", kError, 5}}},
    };
    return all;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.fixture;
}

struct Findings : ::testing::TestWithParam<Case> {};

TEST_P(Findings, PredictWhatLidoThenDoes) {
    const Case& c = GetParam();
    const Outcome outcome = checkThenRun(fixture(c.fixture));
    const Report& report = outcome.report;
    std::string shown;
    for (const Finding& finding : report.findings) {
        shown += std::string(check::severityName(finding.severity)) + " " + finding.kind + " " +
                 finding.source + ":" + std::to_string(finding.line) + " point " +
                 std::to_string(finding.point) + ": " + finding.message + "\n";
    }
    SCOPED_TRACE(shown);
    EXPECT_EQ(report.exitStatus(), c.exitStatus);
    for (const Expected& expected : c.findings) {
        const Finding* finding = find(report, expected);
        if (finding == nullptr) {
            ADD_FAILURE() << "no " << expected.kind << " finding";
            continue;
        }
        EXPECT_EQ(finding->severity, expected.severity) << expected.kind;
        if (expected.line != 0) {
            EXPECT_EQ(finding->line, expected.line) << expected.kind;
        }
        if (expected.point != 0) {
            EXPECT_EQ(finding->point, expected.point) << expected.kind;
        }
        if (expected.year >= 0) {
            EXPECT_EQ(finding->year, expected.year) << expected.kind;
        }
    }
    for (const Finding& finding : report.findings) {
        EXPECT_FALSE(finding.message.empty() || finding.remedy.empty()) << finding.kind;
        EXPECT_EQ(finding.message.back(), '.') << finding.kind;
        EXPECT_EQ(finding.remedy.back(), '.') << finding.kind;
        // An error is a failure of lido, or what makes one certain.
        if (finding.severity == kError) {
            EXPECT_EQ(report.exitStatus(), kExitLidoFails);
        }
    }

    // Nothing in the folder changed.
    EXPECT_TRUE(outcome.afterCheck == outcome.before) << "the check changed the folder";

    // lido itself: the status, the dialogue and the report the check foresaw.
    ASSERT_TRUE(report.foreseen);
    EXPECT_EQ(outcome.lido.exitStatus, report.lidoStatus);
    EXPECT_EQ(outcome.lido.out, report.lidoOut);
    EXPECT_EQ(outcome.lido.err, report.lidoErr);
    // ... and exactly the scripts the dry run wrote, byte for byte.
    std::map<std::string, std::string> changed;
    for (const auto& [name, bytes] : outcome.afterLido) {
        const auto old = outcome.before.find(name);
        if (old == outcome.before.end() || old->second != bytes) {
            changed[name] = bytes;
        }
    }
    std::map<std::string, std::string> predictedChanges;
    for (const auto& [name, bytes] : outcome.predicted) {
        const auto old = outcome.before.find(name);
        if (old == outcome.before.end() || old->second != bytes) {
            predictedChanges[name] = bytes;
        }
    }
    EXPECT_TRUE(changed == predictedChanges) << "lido wrote other scripts than foreseen";
    if (report.lidoStatus == 0) {
        EXPECT_EQ(outcome.predicted.size(), report.runs.size());
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, Findings, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.fixture;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// The sawtooth of the user guide's beach: the amplitude the dry run measured is the one lido's
// own script shows, within the tolerance the finding states (the scripts' hundredths move the
// measure, a sixteenth of a fourth difference, by at most half their spread).
TEST(OddEven, MeasuredOnLidosScriptsWithinTheirResolution) {
    for (const char* name : {"sawtooth", "unstable-step", "clean"}) {
        SCOPED_TRACE(name);
        const Outcome outcome = checkThenRun(fixture(name));
        ASSERT_EQ(outcome.report.runs.size(), 1U);
        const check::ForeseenRun& run = outcome.report.runs.front();
        ASSERT_TRUE(run.oddEven.has_value());
        const auto lidoScript = outcome.afterLido.find(run.script);
        ASSERT_NE(lidoScript, outcome.afterLido.end());
        const auto shore = scriptShore(lidoScript->second, run.activeFirst, run.activeLast);
        ASSERT_TRUE(shore.has_value());
        const double measured = model::oddEvenMode(*shore).amplitude;
        const Finding* mode = find(outcome.report, {"odd-even", kNote});
        ASSERT_NE(mode, nullptr);
        const auto* tolerance = std::get_if<double>(datum(*mode, "scriptTolerance"));
        ASSERT_NE(tolerance, nullptr);
        // The alternating part moves by up to half the hundredths' spread of 0.01, its misfit
        // by up to sqrt(16 / 21) of that, counted twice.
        EXPECT_NEAR(*tolerance, 0.005 * (1 + 2 * std::sqrt(16.0 / 21)), 1e-8);
        EXPECT_NEAR(measured, *run.oddEven, *tolerance);
        EXPECT_NEAR(oddEvenReference(*shore).amplitude, measured, 1e-9);
        // The check's own measure on the script it foresaw is the measure on lido's.
        ASSERT_TRUE(run.oddEvenScript.has_value());
        EXPECT_EQ(*run.oddEvenScript, measured);
    }
    // The beach's sawtooth is the one of the user guide: about ±26 m at a 12-hour step, as the
    // mean of the half differences of neighbours about its centre reads too (the shore's slope
    // makes them alternate: 24.7, 27.5, ...).
    const Outcome beach = checkThenRun(fixture("sawtooth"));
    const check::ForeseenRun& run = beach.report.runs.front();
    EXPECT_GT(*run.oddEven, 25.0);
    EXPECT_LT(*run.oddEven, 27.0);
    const auto shore = scriptShore(beach.afterLido.at(run.script), run.activeFirst, run.activeLast);
    ASSERT_TRUE(shore.has_value());
    const auto centre =
        static_cast<std::size_t>(findingOf(beach.report, "odd-even")->point - run.activeFirst);
    double half = 0;
    for (std::size_t j = centre - 3; j < centre + 3; ++j) {
        half += std::fabs((*shore)[j + 1] - (*shore)[j]) / 2 / 6;
    }
    EXPECT_NEAR(half, *run.oddEven, 0.1);
}

// Shore positions above 131072 (2^17), where a script's hundredths are formed in single
// precision and lie from 0.019375 below to 0.005 above the position: the measures on the model
// and on the script then differ by more than the 0.005 of smaller positions, and by no more than
// the tolerance the finding states for them. A zig-zag between 131080.109375 (written 0.019375
// low) and 131090.125 (0.005 high) reaches the bound; sloping shores stay within it.
TEST(OddEvenTolerance, StatedAsMeasuredAbove131072) {
    auto measure = [](const std::vector<float>& shore) {
        std::vector<std::pair<float, float>> points;
        points.reserve(shore.size());
        for (const float y : shore) {
            points.emplace_back(y, 0.0f);
        }
        WaveFile wave;
        wave.uniformRows(static_cast<int>(shore.size()), 1, 5, 0);
        const io::MemoryFolder folder(std::map<std::string, std::string>{
            {"costa.inp", costaFile(points)}, {"p_001_lido.out", wave.text()}});
        const auto checked = check::memoryFolder(folder);
        const Report report = check::check(*checked, "p\n1\n1\n", {});
        const check::ForeseenRun& run = report.runs.at(0);
        const Finding* mode = find(report, {"odd-even", kWarning});
        EXPECT_TRUE(run.oddEven && run.oddEvenScript && mode != nullptr);
        const double tolerance = std::get<double>(*datum(*mode, "scriptTolerance"));
        const double gap = std::fabs(*run.oddEvenScript - *run.oddEven);
        EXPECT_LE(gap, tolerance);
        return gap;
    };
    std::vector<float> zigzag;
    for (int j = 1; j <= 50; ++j) {
        zigzag.push_back(j % 2 == 0 ? 131090.125f : 131080.109375f);
    }
    EXPECT_GT(measure(zigzag), 0.012);
    for (int k = 0; k < 20; ++k) {
        std::vector<float> sloping;
        for (int j = 1; j <= 50; ++j) {
            sloping.push_back(
                static_cast<float>(131100.0 + 0.37 * k + 1.3 * j + (j % 2 == 0 ? 0.3 : -0.3)));
        }
        measure(sloping);
    }
}

TEST(Asterisks, WhereLidoWritesThem) {
    const Outcome outcome = checkThenRun(fixture("asterisks"));
    const Finding* finding = find(outcome.report, {"asterisks", kWarning});
    ASSERT_NE(finding, nullptr);
    const auto* points = std::get_if<std::vector<std::int64_t>>(datum(*finding, "points"));
    ASSERT_NE(points, nullptr);
    const std::string& script = outcome.afterLido.at("p_001_001.scr");
    EXPECT_EQ(*points, asteriskPoints(script));
    EXPECT_EQ(*points, (std::vector<std::int64_t>{7}));
    EXPECT_NE(finding->message.find("\"****,60.00\""), std::string::npos) << finding->message;
}

// The first failure lido meets, with its place: the missing third file comes after two runs,
// and the check names every missing file at once.
TEST(Failures, WhereTheyHappen) {
    const Outcome late = checkThenRun(fixture("missing-third-file"));
    EXPECT_EQ(late.report.runsDone, 2);
    EXPECT_EQ(late.lido.err,
              "\r\nrun-time error F6416: OPEN(p_003_lido.out)\r\n- file not found: "
              "no such file or directory\r\n");
    const Finding* failure = find(late.report, {"failure", kError});
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->file, 3);
    EXPECT_EQ(failure->source, "p_003_lido.out");

    const Outcome depth = checkThenRun(fixture("zero-depth"));
    failure = find(depth.report, {"failure", kError});
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->step, 1);
    EXPECT_EQ(failure->source, "p_001_lido.out");
    EXPECT_EQ(failure->column, 7);  // "0 1 0 0 0.100000001": the depth
    EXPECT_NE(failure->message.find("M6103: MATH"), std::string::npos);

    const Outcome value = checkThenRun(fixture("malformed-value"));
    failure = find(value.report, {"failure", kError});
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->source, "costa.inp");
    EXPECT_EQ(failure->column, 5);
    EXPECT_EQ(value.report.stage, "coastline");
}

// The byte-order mark: the name lido composes is not the file's, which the check points out.
TEST(ByteOrderMark, TheFileIsThereUnderItsOwnName) {
    const Outcome outcome = checkThenRun(fixture("byte-order-mark"));
    const Finding* missing = find(outcome.report, {"missing-input", kError});
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->source, "\xEF\xBB\xBFp_001_lido.out");
    EXPECT_NE(missing->message.find("\"p_001_lido.out\" is there"), std::string::npos)
        << missing->message;
    const Finding* mark = find(outcome.report, {"non-ascii", kWarning});
    ASSERT_NE(mark, nullptr);
    EXPECT_NE(mark->message.find("byte-order mark"), std::string::npos);
}

// The decimal comma, wherever it stands, named with the value lido takes: in a row the values
// after it shift (the depth becomes 7 and the angle 0); in a header value (dx 12,5) lido takes 12;
// in a row's last column the angle becomes 0; and a file exported with commas is one finding with
// every line.
TEST(DecimalComma, NamedWithTheValueLidoTakes) {
    struct Case {
        const char* fixture;
        std::int64_t line;
        const char* says;
    } const cases[] = {
        {"decimal-comma", 12,
         "the read of row 4 takes \"7\", not \"7.0\", and the values after it shift: the read "
         "takes \"4\", \"1\", \"0\", \"7\" and \"0\", so its active depth is \"7\" and its wave "
         "angle \"0\""},
        {"decimal-comma-header", 3,
         "the read of dx takes \"12\", not \"12.5\", and leaves \"5\" unread"},
        {"decimal-comma-last-column", 20,
         "the read of row 12 takes \"0\", not \"0.1\", and leaves \"1\" unread"},
        {"decimal-comma-whole-file", 9, "; lines 10 to 58 have decimal commas too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Outcome outcome = checkThenRun(fixture(c.fixture));
        const Finding* finding = find(outcome.report, {"decimal-comma", kWarning});
        ASSERT_NE(finding, nullptr);
        EXPECT_EQ(finding->line, c.line);
        EXPECT_NE(finding->message.find(c.says), std::string::npos) << finding->message;
        EXPECT_EQ(find(outcome.report, {"extra-values", kWarning}), nullptr)
            << "the comma's rest is told once";
    }
}

}  // namespace
}  // namespace lido::testing

namespace lido::testing {
namespace {

// The largest stable dt against the user guide's table (D dx^2 / (4 K cos 2a0) for waves square
// to a straight shore), to the table's three or four digits, and its growth by 1 / cos 2a0.
TEST(Stability, TheUserGuidesTable) {
    struct Row {
        float height;
        float depth;
        float dx;
        double largestDt;  // as the guide gives it
    } const rows[] = {
        {0.5f, 5, 10, 331},  {1.0f, 5, 10, 29.3}, {1.5f, 5, 10, 7.09}, {2.0f, 5, 10, 2.59},
        {0.5f, 8, 25, 3315}, {1.0f, 8, 25, 293},  {1.5f, 8, 25, 70.9}, {2.0f, 8, 25, 25.9},
    };
    for (const Row& row : rows) {
        for (const float angle : {0.0f, 0.3f}) {
            SCOPED_TRACE(::testing::Message() << "h " << row.height << " D " << row.depth << " dx "
                                              << row.dx << " angle " << angle);
            WaveFile wave;
            wave.dx = row.dx;
            wave.endTime = 0;
            wave.uniformRows(50, row.height, row.depth, angle);
            const io::MemoryFolder folder(std::map<std::string, std::string>{
                {"costa.inp", uniformCosta(50, 100, 0)}, {"p_001_lido.out", wave.text()}});
            const auto checked = check::memoryFolder(folder);
            const Report report = check::check(*checked, "p\n1\n1\n", {});
            ASSERT_EQ(report.runs.size(), 1U);
            ASSERT_TRUE(report.runs[0].largestStableDt.has_value());
            const double expected = row.largestDt / std::cos(2.0 * static_cast<double>(angle));
            EXPECT_NEAR(*report.runs[0].largestStableDt, expected, 0.005 * expected);
            // r = dt / (2 dt_max) for the run's dt of 1.
            EXPECT_DOUBLE_EQ(*report.runs[0].stabilityNumber,
                             1.0 / (2.0 * *report.runs[0].largestStableDt));
        }
    }
}

}  // namespace
}  // namespace lido::testing

namespace lido::testing {
namespace {

// The report of a fixture, or of the clean fixture with a FIFO for its wave-climate file.
std::string reportOf(const std::string& name) {
    TempDir dir;
    const bool fifo = name == "fifo-wave-file";
    lay(fixture(fifo ? "clean" : name), dir);
    if (fifo) {
        std::filesystem::remove(dir.path() / "p_001_lido.out");
        if (::mkfifo((dir.path() / "p_001_lido.out").c_str(), 0644) != 0) {
            ADD_FAILURE() << "mkfifo failed";
        }
    }
    const Fixture& f = fixture(fifo ? "clean" : name);
    const auto folder = check::realFolder(dir.path().string());
    return check::textReport(check::check(*folder, f.answers, f.args, ".", "answers", schemeOf(f)));
}

// Each example of the user guide is what lido-check prints for the fixture it names, and every
// kind of finding that the fixtures bring about has its section in the guide.
TEST(UserGuide, ExamplesAreWhatTheCheckPrints) {
    const std::string guide = readFile(LIDO_USER_GUIDE);
    const std::string marker = "<!-- example: ";
    for (std::size_t at = guide.find(marker); at != std::string::npos;
         at = guide.find(marker, at + 1)) {
        const std::size_t nameEnd = guide.find(" -->", at);
        const std::string name = guide.substr(at + marker.size(), nameEnd - at - marker.size());
        const std::string fence = "```text\n";
        const std::size_t start = guide.find(fence, nameEnd) + fence.size();
        const std::string block = guide.substr(start, guide.find("```\n", start) - start);
        const std::string report = reportOf(name);
        EXPECT_NE(report.find("\n" + block), std::string::npos)
            << "the guide's example of " << name << ":\n"
            << block << "is not in its report:\n"
            << report;
    }
    for (const check::KindInfo& kind : check::findingKinds()) {
        EXPECT_NE(guide.find("\n#### " + std::string(kind.name) + "\n"), std::string::npos)
            << "the user guide has no section for " << kind.name;
    }
    for (const Fixture& f : fixtures()) {
        TempDir dir;
        lay(f, dir);
        const auto folder = check::realFolder(dir.path().string());
        for (const Finding& finding :
             check::check(*folder, f.answers, f.args, ".", "answers", schemeOf(f)).findings) {
            EXPECT_NE(guide.find("\n#### " + finding.kind + "\n"), std::string::npos)
                << "the user guide has no section for " << finding.kind;
        }
    }
}

}  // namespace
}  // namespace lido::testing

namespace lido::testing {
namespace {

// A number as the check's messages write it: at most `digits` significant digits.
std::string shortNumber(double value, int digits = 6) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Line `number` (from 1) of a text replaced.
std::string replacedLine(const std::string& text, int number, const std::string& line) {
    std::size_t start = 0;
    for (int k = 1; k < number; ++k) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(0, start) + line + text.substr(text.find('\n', start));
}

// The odd-even finding's remedy, taken as it says, confirmed by lido on its scripts: the term it
// suggests at the stretch's first point, of either sign (feeding the low end that the seawall
// beach's waves drain, letting out the drift that the other beach's waves bring), takes the mode
// under 0.05; half the step does not.
TEST(OddEven, TheSuggestedPointTermRemovesItAndASmallerStepDoesNot) {
    struct Case {
        const char* fixture;
        const char* waveFile;
        bool positive;  // the suggested term lets the drift out
    } const cases[] = {
        {"sawtooth", "beach_001_lido.out", false},
        {"drift-towards-low-end", "d_001_lido.out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Fixture beach = fixture(c.fixture);
        const Outcome before = checkThenRun(beach);
        const Finding* mode = find(before.report, {"odd-even", kWarning});
        ASSERT_NE(mode, nullptr);
        EXPECT_GT(*before.report.runs[0].oddEven, 5.0);
        const auto* term = std::get_if<double>(datum(*mode, "suggestedPointTerm"));
        ASSERT_NE(term, nullptr);
        EXPECT_EQ(*term > 0, c.positive);
        // pointTermPos (activeFirst + firstRow - 1) dx, as the remedy says.
        const double dx = before.report.runs[0].dx;
        const std::string position = shortNumber(4 * dx);
        EXPECT_NE(mode->remedy.find("pointTerm " + shortNumber(*term, 4) + " at pointTermPos " +
                                    position + ", point 4"),
                  std::string::npos)
            << mode->remedy;
        const std::string waves = beach.files.at(c.waveFile);
        beach.files[c.waveFile] =
            replacedLine(replacedLine(waves, 4, realText(static_cast<float>(*term))), 5, position);
        const Outcome fed = checkThenRun(beach);
        ASSERT_EQ(fed.report.runs.size(), 1U);
        const check::ForeseenRun& run = fed.report.runs[0];
        const auto shore =
            scriptShore(fed.afterLido.at(run.script), run.activeFirst, run.activeLast);
        ASSERT_TRUE(shore.has_value());
        EXPECT_LT(model::oddEvenMode(*shore).amplitude, 0.05);
        EXPECT_EQ(find(fed.report, {"point-term", kNote})->point, 4);

        beach.files[c.waveFile] = waves;
        const std::string dtLine = before.report.runs[0].dt == 12 ? "6" : "3";
        beach.files[c.waveFile] = replacedLine(waves, 7, dtLine);
        const Outcome halfStep = checkThenRun(beach);
        EXPECT_GT(*halfStep.report.runs[0].oddEven, 10 * model::kOddEvenThreshold);
    }
}

}  // namespace
}  // namespace lido::testing
