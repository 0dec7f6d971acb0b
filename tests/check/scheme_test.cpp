// lido-check on the face-centred scheme: each finding on a fixture, confirmed by lido-run itself
// on the same folder (the same exit status, console bytes and scripts, and the sub-steps,
// stability and volume budget its <base>_scheme.json gives); the classic scheme's own findings
// left out; the bundled examples; the scheme read from a description, against the folder's
// scripts; and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "check/check.h"
#include "check_fixtures.h"
#include "driver/session.h"
#include "input/scheme_files.h"
#include "model/diagnostics.h"
#include "output/scheme_file.h"
#include "report_access.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

using check::Finding;
using check::Report;
using check::Severity;

// Every entry of the folder and its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "folder" : readFile(entry.path());
    }
    return contents;
}

// lido-run in the folder with the scheme's options, the answers from a file outside it.
RunResult runLidoRun(const fs::path& folder, const std::string& answers,
                     const std::vector<std::string>& scheme) {
    TempDir elsewhere;
    elsewhere.write("answers.txt", answers);
    RunOptions options;
    options.args = scheme;
    options.args.insert(options.args.end(),
                        {"--answers", (elsewhere.path() / "answers.txt").string(), "."});
    options.workDir = folder;
    return runProgram(LIDO_RUN_EXECUTABLE, options);
}

RunResult runCheckProgram(const std::vector<std::string>& args, const fs::path& folder) {
    RunOptions options;
    options.args = args;
    options.workDir = folder;
    return runProgram(LIDO_CHECK_EXECUTABLE, options);
}

// What the check foresaw on the face-centred scheme, and what lido-run then did.
struct Outcome {
    Report report;
    std::map<std::string, std::string> predicted;  // the scripts the dry run wrote
    RunResult run;
    std::map<std::string, std::string> before, afterCheck, afterRun;
};

Outcome checkThenRun(const Fixture& fixture) {
    TempDir dir;
    lay(fixture, dir);
    Outcome outcome;
    outcome.before = snapshot(dir.path());
    const auto folder = check::realFolder(dir.path().string());
    outcome.report =
        check::check(*folder, fixture.answers, fixture.args, ".", "answers", schemeOf(fixture));
    for (const check::ForeseenRun& run : outcome.report.runs) {
        if (const std::string* bytes = folder->written(run.script)) {
            outcome.predicted[run.script] = *bytes;
        }
    }
    outcome.afterCheck = snapshot(dir.path());
    outcome.run = runLidoRun(dir.path(), fixture.answers, fixture.scheme);
    outcome.afterRun = snapshot(dir.path());
    return outcome;
}

struct Expected {
    const char* kind;
    Severity severity;
    std::int32_t point = 0;  // 0: not checked
};

struct Case {
    const char* fixture;
    int exitStatus;
    std::vector<Expected> findings;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.fixture;
}

constexpr Severity kNote = Severity::Note;
constexpr Severity kWarning = Severity::Warning;
constexpr Severity kError = Severity::Error;

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"fc-clean",
         0,
         {{"stretch", kNote, 2},
          {"frozen-points", kNote, 1},
          {"stability", kNote},
          {"mass-balance", kNote},
          {"odd-even", kNote}}},
        {"fc-seawall-beach", 0, {{"odd-even", kNote}, {"stability", kNote}}},
        {"fc-points-without-rows", 1, {{"points-without-rows", kWarning, 31}}},
        {"fc-zero-depth-points",
         2,
         {{"points-without-rows", kWarning, 31}, {"failure", kError, 31}}},
        {"fc-bypassed-structures", 1, {{"structure-bypassed", kWarning, 20}}},
        {"fc-source-outside-time", 1, {{"source-outside-time", kWarning, 20}}},
        {"fc-many-sub-steps", 1, {{"stability", kWarning, 2}}},
        {"fc-options-do-not-fit", 2, {{"scheme-options", kError}}},
        {"fc-sawtooth-in-costa", 1, {{"odd-even", kWarning}}},
        {"fc-high-angle", 1, {{"high-angle", kWarning}}},
        {"fc-stretch-chosen", 0, {{"stretch", kNote, 5}, {"frozen-points", kNote, 1}}},
    };
    return all;
}

struct FaceCentredFindings : ::testing::TestWithParam<Case> {};

TEST_P(FaceCentredFindings, PredictWhatLidoRunThenDoes) {
    const Case& c = GetParam();
    const Fixture& f = fixture(c.fixture);
    const Outcome outcome = checkThenRun(f);
    const Report& report = outcome.report;
    SCOPED_TRACE(check::textReport(report));
    EXPECT_EQ(report.exitStatus(), c.exitStatus);
    for (const Expected& expected : c.findings) {
        const Finding* finding = nullptr;
        for (const Finding& candidate : report.findings) {
            if (candidate.kind == expected.kind && candidate.severity == expected.severity) {
                finding = &candidate;
                break;
            }
        }
        if (finding == nullptr) {
            ADD_FAILURE() << "no " << expected.kind << " finding of that severity";
            continue;
        }
        if (expected.point != 0) {
            EXPECT_EQ(finding->point, expected.point) << expected.kind;
        }
    }
    // The classic scheme's own findings do not follow it here.
    for (const Finding& finding : report.findings) {
        for (const char* classic :
             {"precision", "growth", "rows-beyond-coastline", "empty-stretch"}) {
            EXPECT_NE(finding.kind, classic);
        }
        EXPECT_EQ(finding.message.find("4 to 48"), std::string::npos) << finding.message;
        EXPECT_EQ(finding.remedy.find("point term"), std::string::npos) << finding.remedy;
    }
    EXPECT_TRUE(outcome.afterCheck == outcome.before) << "the check changed the folder";

    // lido-run: the status, the console bytes and the scripts the check foresaw.
    EXPECT_EQ(outcome.run.exitStatus, report.lidoStatus);
    EXPECT_EQ(outcome.run.out, report.lidoOut);
    EXPECT_EQ(outcome.run.err, report.lidoErr);
    std::map<std::string, std::string> written;
    for (const auto& [name, bytes] : outcome.afterRun) {
        if (!outcome.before.contains(name) && name.ends_with(".scr")) {
            written[name] = bytes;
        }
    }
    EXPECT_TRUE(written == outcome.predicted) << "lido-run wrote other scripts than foreseen";
    const std::string description = output::schemeFileName(report.baseName);
    if (report.runsDone == 0) {
        EXPECT_FALSE(outcome.afterRun.contains(description));
        if (report.lidoStatus == kExitUsage) {
            EXPECT_TRUE(outcome.afterRun == outcome.before) << "lido-run wrote something";
        }
        return;
    }
    // ... and the runs' facts its description gives, as the check measured them.
    ASSERT_TRUE(outcome.afterRun.contains(description));
    const output::SchemeDescription d = output::readSchemeJson(outcome.afterRun.at(description));
    ASSERT_EQ(d.runs.size(), report.runs.size());
    for (std::size_t k = 0; k < d.runs.size(); ++k) {
        SCOPED_TRACE("run " + std::to_string(k + 1));
        const model::RunFacts& facts = d.runs[k].facts;
        const check::ForeseenRun& run = report.runs[k];
        EXPECT_EQ(run.activeFirst, d.scheme.faceCentred.first);
        EXPECT_EQ(run.activeLast, d.scheme.faceCentred.last);
        EXPECT_EQ(run.subSteps, facts.subSteps);
        EXPECT_EQ(run.largestSubSteps, facts.largestSubSteps);
        EXPECT_EQ(run.stabilityNumber, facts.stabilityNumber);
        EXPECT_EQ(run.pointsWithoutRows, facts.pointsWithoutRows);
        ASSERT_TRUE(run.budget.has_value());
        for (const auto& [got, expected] :
             std::vector<std::pair<double, double>>{{run.budget->lowEnd, facts.budget.lowEnd},
                                                    {run.budget->highEnd, facts.budget.highEnd},
                                                    {run.budget->added, facts.budget.added},
                                                    {run.budget->removed, facts.budget.removed},
                                                    {run.budget->stored, facts.budget.stored}}) {
            EXPECT_EQ(got, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, FaceCentredFindings, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.fixture;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The final shoreline of a face-centred session in process.
std::vector<double> finalShore(const std::map<std::string, std::string>& files,
                               const std::string& answers, const model::FaceCentredOptions& o) {
    io::MemoryFolder folder(files);
    io::MemoryStreams streams(answers);
    driver::Session session(folder, streams);
    session.setScheme({model::SchemeKind::FaceCentred, o});
    EXPECT_EQ(session.run(), 0) << streams.err;
    const auto shore = session.faceCentred()->state()->shore();
    return {shore.begin() + 1, shore.end()};
}

double largestGap(const std::vector<double>& a, const std::vector<double>& b) {
    double gap = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        gap = std::max(gap, std::fabs(a[k] - b[k]));
    }
    return gap;
}

// The structures the check calls bypassed hardly change the session: without them the shoreline
// ends within 5 % of what the same two as total barriers change it by.
TEST(FaceCentredAdvice, BypassedStructuresHardlyAct) {
    const Fixture& f = fixture("fc-bypassed-structures");
    const auto structures = input::readStructures(f.files.at("g.csv"), "g.csv");
    model::FaceCentredOptions given;
    given.structures = structures;
    model::FaceCentredOptions blocking;
    blocking.structures = {structures[2]};
    model::FaceCentredOptions barriers = given;
    barriers.structures[0].bypass = 0;
    barriers.structures[1].permeability = 0;
    const auto withThem = finalShore(f.files, f.answers, given);
    const auto without = finalShore(f.files, f.answers, blocking);
    const auto blocked = finalShore(f.files, f.answers, barriers);
    EXPECT_GT(largestGap(blocked, without), 0.01);
    EXPECT_LT(largestGap(withThem, without), 0.05 * largestGap(blocked, without));
}

// A source the check says never acts adds nothing, and the one it says acts for 6 of its 45
// adds its rate times 6, as the session's budget shows.
TEST(FaceCentredAdvice, SourcesOutsideTheSessionsTime) {
    const Fixture& f = fixture("fc-source-outside-time");
    const Outcome outcome = checkThenRun(f);
    ASSERT_EQ(outcome.report.runs.size(), 1U);
    ASSERT_TRUE(outcome.report.runs[0].budget.has_value());
    EXPECT_NEAR(outcome.report.runs[0].budget->added, 0.1 * 6, 1e-12);
    const Finding* river = nullptr;
    for (const Finding& finding : outcome.report.findings) {
        if (finding.kind == "source-outside-time" && finding.severity == kNote) {
            river = &finding;
        }
    }
    ASSERT_NE(river, nullptr);
    EXPECT_EQ(std::get<double>(*datum(*river, "acting")), 6);
}

// The zig-zag costa.inp starts from decays on the face-centred scheme and stays on the classic
// one, as both programs' scripts show.
TEST(FaceCentredAdvice, ASawtoothOfTheInitialShorelineDecays) {
    const Fixture& f = fixture("fc-sawtooth-in-costa");
    const Outcome fc = checkThenRun(f);
    const check::ForeseenRun& run = fc.report.runs.at(0);
    EXPECT_NEAR(*run.oddEvenAtStart, 0.5, 1e-6);
    EXPECT_LT(*run.oddEven, 0.3);
    EXPECT_GT(*run.oddEven, model::kOddEvenThreshold);
    EXPECT_NEAR(*run.oddEvenScript, *run.oddEven,
                std::get<double>(*datum(*findingOf(fc.report, "odd-even"), "scriptTolerance")));
    TempDir dir;
    lay(f, dir);
    const auto folder = check::realFolder(dir.path().string());
    const Report classic = check::check(*folder, f.answers, f.args);
    EXPECT_NEAR(*classic.runs.at(0).oddEven, 0.5, 0.01);
}

// The guide's seawall beach: the classic scheme's 26 m sawtooth is not there on the
// face-centred scheme, on lido-run's script either.
TEST(FaceCentredAdvice, NoSawtoothOnTheGuidesBeach) {
    const Outcome fc = checkThenRun(fixture("fc-seawall-beach"));
    const check::ForeseenRun& run = fc.report.runs.at(0);
    EXPECT_LT(*run.oddEven, 0.01);
    EXPECT_LT(*run.oddEvenScript, 0.01);
    TempDir dir;
    lay(fixture("sawtooth"), dir);
    const auto folder = check::realFolder(dir.path().string());
    EXPECT_GT(*check::check(*folder, "beach\n1\n1\n", {}).runs.at(0).oddEven, 20);
}

// The pocket example passes with its README's command, which accepts the waves above 45 degrees
// at the seawall's ends with the reason; without it, that kind alone warns.
TEST(PocketExample, PassesAsItsReadmeShows) {
    const std::string readme = readFile(std::string(LIDO_POCKET_EXAMPLE_DIR) + "/README.md");
    const std::size_t at = readme.find("\nlido-check ");
    ASSERT_NE(at, std::string::npos) << "the pocket example's README gives no lido-check command";
    const std::vector<std::string> args =
        shellWords(readme.substr(at + 12, readme.find('\n', at + 1) - at - 12));
    TempDir dir;
    for (const auto& entry : fs::directory_iterator(LIDO_POCKET_EXAMPLE_DIR)) {
        fs::copy(entry.path(), dir.path() / entry.path().filename());
    }
    const auto before = snapshot(dir.path());
    const RunResult result = runCheckProgram(args, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_TRUE(snapshot(dir.path()) == before);
    EXPECT_NE(result.out.find("Scheme: face-centred"), std::string::npos);
    std::vector<std::string> bare;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "--accept") {
            ++k;
        } else {
            bare.push_back(args[k]);
        }
    }
    const RunResult strict = runCheckProgram(bare, dir.path());
    EXPECT_EQ(strict.exitStatus, 1);
    EXPECT_NE(strict.out.find("  high-angle: "), std::string::npos) << strict.out;
    EXPECT_EQ(strict.out.find("warning [odd-even]"), std::string::npos);
    // lido-run then writes the scripts the check foresaw: the description of its first run, as
    // docs/lido-run.md shows it, and the stability the check reported.
    std::vector<std::string> runArgs;
    for (const std::string& arg : bare) {
        if (arg != "--json") {
            runArgs.push_back(arg);
        }
    }
    RunOptions options;
    options.args = runArgs;
    options.workDir = dir.path();
    ASSERT_EQ(runProgram(LIDO_RUN_EXECUTABLE, options).exitStatus, 0);
    const output::SchemeDescription d =
        output::readSchemeJson(readFile(dir.path() / "baia_scheme.json"));
    EXPECT_EQ(d.runs.at(0).facts.largestSubSteps, 2);
    EXPECT_NE(strict.out.find("up to 2 in one step, 728 in the run's 364 steps"),
              std::string::npos);
    // The numbers its README gives: 2 sub-steps a winter step at r 0.603, the nourishment's
    // 100000 m3 in the first run's budget, every budget closed below 1e-9, no odd-even mode.
    const auto folder = check::realFolder(dir.path().string());
    check::SchemeChoice scheme;
    scheme.options.kind = model::SchemeKind::FaceCentred;
    scheme.options.faceCentred.law = model::TransportLaw::cerc();
    scheme.options.faceCentred.structures =
        input::readStructures(readFile(dir.path() / "groynes.csv"), "groynes.csv");
    scheme.options.faceCentred.sources =
        input::readSources(readFile(dir.path() / "sources.csv"), "sources.csv");
    const Report report = check::check(*folder, "baia\n3\n4\n", {}, ".", "answers", scheme);
    ASSERT_EQ(report.runs.size(), 12U);
    EXPECT_EQ(report.runs[0].largestSubSteps, 2);
    EXPECT_NEAR(*report.runs[0].stabilityNumber, 0.603, 0.0005);
    EXPECT_NEAR(report.runs[0].budget->added, 100000, 0.01);
    for (const check::ForeseenRun& run : report.runs) {
        EXPECT_LT(std::fabs(run.budget->residual()), 1e-9);
        EXPECT_LT(*run.oddEven, 1e-4);
    }
    const Finding* steep = findingOf(report, "high-angle");
    ASSERT_NE(steep, nullptr);
    EXPECT_EQ(steep->point, 32);
    EXPECT_EQ(steep->year, 3);
    EXPECT_NEAR(*steep->measure, 58, 0.5);
}

// The bundled example on the face-centred scheme: notes only.
TEST(BundledExample, OnTheFaceCentredSchemeOnlyNotes) {
    const auto folder = check::realFolder(LIDO_EXAMPLE_DIR);
    check::SchemeChoice scheme;
    scheme.options.kind = model::SchemeKind::FaceCentred;
    const Report report = check::check(*folder, "spiaggia\n3\n4\n", {}, ".", "answers", scheme);
    EXPECT_EQ(report.exitStatus(), 0) << check::textReport(report);
    ASSERT_EQ(report.runs.size(), 12U);
    for (const check::ForeseenRun& run : report.runs) {
        EXPECT_LT(*run.oddEven, 0.01);
        EXPECT_EQ(run.activeFirst, 2);
        EXPECT_EQ(run.activeLast, 59);
    }
}

// The scheme taken from the description lido-run left: the same scripts again, a note; after an
// input changed, a warning; after lido overwrote the scripts, a warning that it no longer
// describes them; and on the classic scheme, a warning that the folder's scripts are another
// scheme's.
TEST(SchemeDescription, AgainstTheFoldersScripts) {
    const Fixture& f = fixture("fc-stretch-chosen");
    TempDir dir;
    lay(f, dir);
    dir.write("answers.txt", f.answers);
    ASSERT_EQ(runLidoRun(dir.path(), f.answers, f.scheme).exitStatus, 0);
    ASSERT_TRUE(dir.exists("p_scheme.json"));
    const std::vector<std::string> fromFile = {"--scheme-file", "p_scheme.json", "-a",
                                               "answers.txt"};
    auto descriptionSays = [&](const std::vector<std::string>& args) {
        const RunResult result = runCheckProgram(args, dir.path());
        const std::size_t at = result.out.find("[scheme-description]");
        return at == std::string::npos ? std::string()
                                       : result.out.substr(result.out.rfind('\n', at) + 1,
                                                           result.out.find("\n  What to do", at) -
                                                               result.out.rfind('\n', at) - 1);
    };
    const RunResult same = runCheckProgram(fromFile, dir.path());
    EXPECT_EQ(same.exitStatus, 0) << same.out;
    EXPECT_NE(same.out.find("with the options of \"p_scheme.json\": stretch 5 to 45, low end "
                            "open, high end at rate 0.2"),
              std::string::npos)
        << same.out;
    EXPECT_NE(descriptionSays(fromFile).find("note [scheme-description]"), std::string::npos);
    EXPECT_NE(descriptionSays(fromFile).find("writes them again byte for byte"), std::string::npos);

    const std::string classicSays = descriptionSays({"-a", "answers.txt"});
    EXPECT_NE(classicSays.find("warning [scheme-description]"), std::string::npos) << classicSays;
    EXPECT_NE(classicSays.find("this check ran the classic scheme"), std::string::npos);

    const std::string waves = dir.read("p_001_lido.out");
    std::string changed = waves;  // every row's height raised
    for (std::size_t row = changed.find("\n0 1 0 5 "); row != std::string::npos;
         row = changed.find("\n0 1 0 5 ", row + 1)) {
        changed.replace(row, 4, "\n0 1.2");
    }
    dir.write("p_001_lido.out", changed);
    EXPECT_NE(descriptionSays(fromFile).find("writes other bytes for 1 of them"), std::string::npos)
        << descriptionSays(fromFile);
    dir.write("p_001_lido.out", waves);

    ASSERT_EQ(runLidoIn(dir, f.answers).exitStatus, 0);  // lido, classic, over the scripts
    const std::string stale = descriptionSays(fromFile);
    EXPECT_NE(stale.find("warning [scheme-description]"), std::string::npos) << stale;
    EXPECT_NE(stale.find("does not describe the folder's scripts"), std::string::npos);
    EXPECT_NE(descriptionSays({"-a", "answers.txt"}).find("note [scheme-description]"),
              std::string::npos);
}

// Wrong command lines name the option, with status 64 and nothing checked.
TEST(SchemeCommandLine, WrongOnesNameTheOption) {
    TempDir dir;
    lay(fixture("fc-clean"), dir);
    dir.write("bad.json", "{\"format\": \"lido-scheme\"");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } const cases[] = {
        {{"--scheme", "face-centred", "--low-end", "opne"}, "--low-end: unknown end condition"},
        {{"--scheme", "face-centred", "--coefficient", "0"}, "--coefficient: the coefficient"},
        {{"--stretch", "2,5"}, "--stretch: is an option of the face-centred scheme"},
        {{"--scheme", "sideways"}, "--scheme: unknown scheme"},
        {{"--scheme-file", "bad.json", "--stretch", "2,5"}, "--scheme-file: give the scheme's"},
        {{"--scheme-file", "missing.json"}, "--scheme-file: cannot read"},
        {{"--scheme-file", "bad.json"}, "--scheme-file: bad.json: "},
        {{"--scheme", "face-centred", "--structures", "none.csv"}, "--structures: cannot read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"p", "1", "1"});
        const RunResult result = runCheckProgram(args, dir.path());
        EXPECT_EQ(result.exitStatus, 64) << c.says;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("lido-check: " + std::string(c.says)), std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

}  // namespace
}  // namespace lido::testing
