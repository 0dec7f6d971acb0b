// lido-run's command line and its face-centred sessions, through the real program: wrong options
// end with one line naming the option, status 64 and nothing written; a face-centred session
// writes its scripts and describes itself in <base>_scheme.json.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hostile_cases.h"
#include "output/scheme_file.h"
#include "run_program.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

// The bundled example (60 points, 3 years of 4 files) in a scratch folder.
void copyExample(const TempDir& dir) {
    // The copy is flat, by file name only, and copy_file throws if an entry is a folder or the
    // name already exists in dir, so dir must not yet hold any of these names.
    for (const auto& file : fs::directory_iterator(LIDO_EXAMPLE_DIR)) {
        fs::copy_file(file.path(), dir.path() / file.path().filename());
    }
}

// The program runs with dir as its working folder, so file names in args, such as "groynes.csv",
// are relative to dir and whatever the session writes lands there, where the tests look for it.
RunResult lidoRun(const TempDir& dir, std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    options.workDir = dir.path();
    return runProgram(LIDO_RUN_EXECUTABLE, options);
}

// One wrong command line of the table below. Rows may leave out the last member, which then stays
// true; it is false where a row gives its own answers, or where giving none is the mistake.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;  // written into the folder first
    // Only a prefix is compared, so a row may stop early: "porosity 1" checks no more than the
    // option's name.
    const char* line;                          // the start of the one line on standard error
    bool answers = true;                       // "--answers answers.txt" added to args
};

TEST(CommandLine, WrongOptionsSayWhichAndWriteNothing) {
    const std::string fc = "--scheme=face-centred";
    // The place in a message counts every physical line of the table, comments included: neg.csv
    // opens with a comment and a header, so its fill is at neg.csv:3, while the groyne of far.csv,
    // with a header alone before it, is at far.csv:2.
    const std::vector<BadLine> cases = {
        {"unknown end condition",
         {fc, "--low-end", "opne"},
         {},
         "lido-run: --low-end: unknown end condition \"opne\" (closed, open, or rate:VALUE)"},
        {"end rate not a number",
         {fc, "--high-end", "rate:lots"},
         {},
         "lido-run: --high-end: \"lots\" is not a number"},
        {"structure outside the coast",
         {fc, "--structures", "far.csv"},
         {{"far.csv", "kind,face\ngroyne,70\n"}},
         "lido-run: --structures: groyne 1 (far.csv:2): face 70 lies outside the coast, whose "
         "faces between points run from 2 to 60"},
        {"source with a negative window",
         {fc, "--sources", "neg.csv"},
         {{"neg.csv", "# a fill\nname,first,last,rate,start,end\nfill,20,30,0.1,100,50\n"}},
         "lido-run: --sources: source 1 (neg.csv:3) \"fill\": its window ends (50) before it "
         "starts (100)"},
        {"zero coefficient",
         {fc, "--coefficient", "0"},
         {},
         "lido-run: --coefficient: the coefficient must be above 0, not 0"},
        {"negative CERC coefficient",
         {fc, "--law", "cerc", "--coefficient=-0.39"},
         {},
         "lido-run: --coefficient: the coefficient must be above 0, not -0.39"},
        {"coefficient not a number",
         {fc, "--coefficient", "nan"},
         {},
         "lido-run: --coefficient: \"nan\" is not a number"},
        {"porosity 1", {fc, "--law", "cerc", "--porosity", "1"}, {}, "lido-run: --porosity: "},
        {"a CERC option with the lido law",
         {fc, "--gravity", "9.8"},
         {},
         "lido-run: --gravity: is an option of the CERC law (give --law cerc)"},
        {"a face-centred option with the classic scheme",
         {"--stretch", "5,50"},
         {},
         "lido-run: --stretch: is an option of the face-centred scheme"},
        {"unknown scheme",
         {"--scheme", "implicit"},
         {},
         "lido-run: --scheme: unknown scheme \"implicit\" (classic or face-centred)"},
        {"unknown law", {fc, "--law", "bijker"}, {}, "lido-run: --law: unknown law \"bijker\""},
        {"stretch without a comma",
         {fc, "--stretch", "5"},
         {},
         "lido-run: --stretch: \"5\" is not"},
        {"stretch beyond the coast",
         {fc, "--stretch", "5,70"},
         {},
         "lido-run: --stretch: the stretch 5 to 70 reaches outside the coast's points 1 to 60"},
        {"source outside the stretch",
         {fc, "--stretch", "10,50", "--sources", "s.csv"},
         {{"s.csv", "first,last,rate\n5,12,1\n"}},
         "lido-run: --sources: source 1 (s.csv:2): its points 5 to 12 reach outside the moving "
         "stretch 10 to 50"},
        {"structures file missing",
         {fc, "--structures", "none.csv"},
         {},
         "lido-run: --structures: cannot read \"none.csv\": No such file or directory"},
        {"a row with a field too many",
         {fc, "--structures", "bad.csv"},
         {{"bad.csv", "kind,face\r\ngroyne,12,3\r\n"}},
         "lido-run: --structures: bad.csv:2: the line has 3 fields, the header 2"},
        {"an unknown column",
         {fc, "--sources", "c.csv"},
         {{"c.csv", "first,rate,volume\n"}},
         "lido-run: --sources: c.csv:1: unknown column \"volume\""},
        {"an option twice",
         {fc, "--coefficient", "1", "--coefficient", "2"},
         {},
         "lido-run: --coefficient: given twice"},
        {"unknown option", {"--frobnicate"}, {}, "lido-run: unknown option \"--frobnicate\""},
        {"an option without its value",
         {fc, "--answers", "answers.txt", "--law"},
         {},
         "lido-run: --law: needs a value",
         false},
        {"no answers",
         {fc},
         {},
         "lido-run: give the answers: --answers FILE, or BASE YEARS FILES",
         false},
        {"a folder that does not exist",
         {fc, "spiaggia", "1", "1", "nowhere"},
         {},
         "lido-run: cannot run in the folder \"nowhere\"",
         false},
    };
    for (const BadLine& c : cases) {
        // The expectations below don't stop the loop, so a failure needs the row's name to tell
        // which case it belongs to.
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyExample(dir);
        for (const auto& [name, bytes] : c.files) {
            dir.write(name, bytes);
        }
        // Taken after the case's own files are written and before the program starts, so that any
        // difference at the end is the program's doing.
        const auto before = hostile::snapshot(dir.path());
        std::vector<std::string> args = c.args;
        // The answers go last, after the option under test. The row whose "--law" lacks a value
        // therefore adds them itself, before "--law": appended here, "--answers" would follow
        // "--law" and could be taken for its value.
        if (c.answers) {
            args.insert(args.end(), {"--answers", "answers.txt"});
        }
        const RunResult result = lidoRun(dir, args);
        EXPECT_EQ(result.exitStatus, 64);
        EXPECT_EQ(result.out, "");
        // With position 0, rfind tests only the start of the text: it gives 0 if the line begins
        // with c.line and npos otherwise.
        EXPECT_EQ(result.err.rfind(c.line, 0), 0U) << result.err;
        EXPECT_TRUE(result.err.ends_with(" (lido-run --help tells more)\n")) << result.err;
        // Together with the ending checked above, a single newline means that the message is one
        // complete line with nothing before or after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
        EXPECT_TRUE(hostile::snapshot(dir.path()) == before) << "the folder changed";
    }
}

// The folder is left empty on purpose: help has to work without answers or wave files, and must
// leave no file behind.
TEST(CommandLine, HelpShowsTheUsage) {
    TempDir dir;
    const RunResult result = lidoRun(dir, {"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind("Usage: lido-run [options] --answers FILE", 0), 0U);
    EXPECT_TRUE(dir.entries().empty());
}

// The example on the face-centred scheme, with a groyne, a fill and an open end: the scripts of
// every run, and the description, whose hashes name exactly those scripts.
TEST(FaceCentredSession, WritesTheScriptsAndDescribesThem) {
    TempDir dir;
    copyExample(dir);
    // The groyne and the fill both lie inside the default stretch, points 2 to 59, which the
    // description is expected to state since no --stretch is given.
    dir.write("groynes.csv", "kind,face,length\ngroyne,30,40\n");
    // The window 0 to 2190 ends exactly where the second run starts, so the whole fill falls into
    // the first run and none into the later ones.
    dir.write("fill.csv", "name,first,last,rate,start,end\nfill,35,40,2,0,2190\n");
    // A fourth plain argument would be the folder to run in; after "--" the word is not taken for
    // one, and the session still runs in dir.
    const RunResult result = lidoRun(
        dir, {"--scheme", "face-centred", "--high-end", "open", "--structures", "groynes.csv",
              "--sources", "fill.csv", "spiaggia", "1", "4", "--", "ignored"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.ends_with("Anno          1     file          4\r\n"));
    const output::SchemeDescription d = output::readSchemeJson(dir.read("spiaggia_scheme.json"));
    EXPECT_EQ(d.scheme.kind, model::SchemeKind::FaceCentred);
    EXPECT_EQ(d.base, "spiaggia");
    EXPECT_EQ(d.pointCount, 60);
    EXPECT_EQ(d.scheme.faceCentred.first, 2);
    EXPECT_EQ(d.scheme.faceCentred.last, 59);
    EXPECT_EQ(d.scheme.faceCentred.high.kind, model::EndKind::Open);
    ASSERT_EQ(d.scheme.faceCentred.structures.size(), 1U);
    EXPECT_EQ(d.scheme.faceCentred.structures[0].length, 40.0);
    // One year of 4 files makes 4 runs. This has to stop the test on failure, because runs[0] and
    // runs[1] are indexed below.
    ASSERT_EQ(d.runs.size(), 4U);
    for (const output::SchemeRun& run : d.runs) {
        SCOPED_TRACE(run.script);
        const std::string script = dir.read(run.script);
        // Size and hash are worked out again from the script on disk, which ties each entry to the
        // very bytes of the file it names.
        EXPECT_EQ(run.scriptSize, script.size());
        EXPECT_EQ(run.scriptHash, output::scriptHash(script));
        EXPECT_EQ(run.facts.steps, 365);
        EXPECT_TRUE(run.facts.finished);
        const model::Budget& b = run.facts.budget;
        // The tolerance grows with the stored volume but never falls below 1e-6: for 4380 stored
        // it is about 0.0044, and for nothing stored it is 1e-6.
        EXPECT_NEAR(b.residual(), 0, 1e-6 * (1 + std::fabs(b.stored)));
        EXPECT_TRUE(script.starts_with("osmode 0\r\n_pline\r\n"));
    }
    EXPECT_EQ(d.runs[1].year, 1);
    EXPECT_EQ(d.runs[1].file, 2);
    // Time runs on from one file to the next instead of starting again at 0, which is what lets a
    // source's window span or end between runs.
    EXPECT_EQ(d.runs[1].facts.startTime, 2190);
    // The rate is for the fill as a whole, not for each of its six points: 2 over 2190 gives 4380.
    EXPECT_NEAR(d.runs[0].facts.budget.added, 2 * 2190, 1e-9);
    EXPECT_EQ(d.runs[1].facts.budget.added, 0);
    // The first number in a script's name is the year, and only one year was asked for, though the
    // example has wave files for three.
    EXPECT_FALSE(dir.exists("spiaggia_002_001.scr"));

    // The classic scheme leaves the folder as lido does: no description.
    TempDir classic;
    copyExample(classic);
    ASSERT_EQ(lidoRun(classic, {"spiaggia", "1", "1"}).exitStatus, 0);
    EXPECT_FALSE(classic.exists("spiaggia_scheme.json"));
}

// A folder standing at the description's name makes only that last write fail. The status is then
// 74, unlike the 64 of a wrong command line, and the script already written stays.
TEST(FaceCentredSession, ADescriptionThatCannotBeWrittenIsSaid) {
    TempDir dir;
    copyExample(dir);
    fs::create_directory(dir.path() / "spiaggia_scheme.json");
    const RunResult result = lidoRun(dir, {"--scheme", "face-centred", "spiaggia", "1", "1"});
    EXPECT_EQ(result.exitStatus, 74);
    EXPECT_EQ(result.err, "lido-run: cannot write spiaggia_scheme.json: Is a directory\n");
    EXPECT_TRUE(dir.exists("spiaggia_001_001.scr"));
}

// A run-time error in a face-centred run is lido's report, with its exit status; the runs
// before it are described.
TEST(FaceCentredSession, ARunTimeErrorIsReportedAsLidoReportsIt) {
    TempDir dir;
    copyExample(dir);
    std::string waves = dir.read("spiaggia_002_lido.out");
    // The leading newline ties the match to the start of a row, so a 30 in another column or the
    // end of a number like 130 doesn't count.
    const std::size_t row = waves.find("\n30 ");
    ASSERT_NE(row, std::string::npos);
    const std::size_t depth = waves.find(" 8.0 ", row);
    // Five characters replace five, so the rest of the row keeps its columns. The row must hold "
    // 8.0 ": if find returned npos, replace would throw.
    waves.replace(depth, 5, " 0.0 ");  // point 30 has no active depth
    dir.write("spiaggia_002_lido.out", waves);
    // In a wave file's name the number is the file, not the year: the first run reads the
    // untouched 001 and the second the altered 002, so the error comes after one good run.
    const RunResult result = lidoRun(dir, {"--scheme", "face-centred", "spiaggia", "1", "2"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, hostile::report("M6103: MATH", "floating-point error: divide by zero"));
    const output::SchemeDescription d = output::readSchemeJson(dir.read("spiaggia_scheme.json"));
    // The failed run has an entry too, marked as not finished and without a script hash, so a
    // reader must check for the hash before using it.
    ASSERT_EQ(d.runs.size(), 2U);
    EXPECT_TRUE(d.runs[0].facts.finished);
    EXPECT_FALSE(d.runs[1].facts.finished);
    EXPECT_FALSE(d.runs[1].scriptHash.has_value());
}

}  // namespace
}  // namespace lido::testing
