// Whole runs of the model through the real program, seen in the scripts it writes.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "run_program.h"

namespace lido::testing {
namespace {

// The two lines before the vertices in a script. The failure tests compare a whole script with
// this text, so a single vertex line after it makes them fail.
const std::string kHeader = "osmode 0\r\n_pline\r\n";

// GoogleTest builds a new fixture for each test, so each one starts with its own folder. The tests
// that loop over cases make a further TempDir per case, because the cases use the same file names.
struct Scenario : ::testing::Test {
    TempDir dir;

    RunResult run(const std::string& answers) { return runLidoIn(dir, answers); }
    // One vertex line of a script: the line of point j (1-based).
    static std::string vertex(const std::string& script, int j) {
        // Skips j + 1 line ends: the two header lines and the j - 1 vertices before point j. For
        // point 19 that is 20 lines. The script must hold at least j vertex lines.
        std::size_t start = 0;
        for (int line = 0; line < j + 1; ++line) {
            start = script.find("\r\n", start) + 2;
        }
        return script.substr(start, script.find("\r\n", start) - start);
    }
};

TEST_F(Scenario, WholeRunWithoutHeldPoints) {
    dir.write("costa.inp", uniformCosta(50, 100, 95));
    WaveFile wave;
    // The shore starts at 100, 5 ahead of its limit of 95, against 0.01 in HeldPoints. An end time
    // of 3 takes four steps, at 0, 1, 2 and 3.
    wave.endTime = 3;
    wave.uniformRows(50, 1, 5, 0.1f);
    dir.write("prova_001_lido.out", wave.text());
    RunResult result = run("prova\n1\n1\n");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read("prova_001_001.scr"), readFile(LIDO_MODEL_GOLDEN "/no_held_points.scr"));
}

// One pattern of wave angles and the vertices it must give. Only the listed points are compared,
// those around the places where the shore meets its limit.
struct HeldCase {
    const char* name;
    float (*angle)(int point);
    std::vector<std::pair<int, std::string>> lines;  // point, its vertex line
};

TEST_F(Scenario, HeldPoints) {
    // With a positive angle, points 4 and 5 at the low end reach the limit; with a negative one,
    // points 47 and 48 at the high end. In the last case the angle changes sign between points 19
    // and 20, and points 18 to 22 all end on 95.00.
    const HeldCase cases[] = {
        {"right face cut back",
         [](int) { return 0.1f; },
         {{3, "95.01,20.00"},
          {4, "95.00,30.00"},
          {5, "95.00,40.00"},
          {6, "95.01,50.00"},
          {47, "95.01,460.00"},
          {48, "95.02,470.00"}}},
        {"left face cut back",
         [](int) { return -0.1f; },
         {{4, "95.02,30.00"}, {46, "95.01,450.00"}, {47, "95.00,460.00"}, {48, "95.00,470.00"}}},
        {"both faces",
         [](int j) { return j <= 19 ? -0.1f : 0.1f; },
         {{17, "95.01,160.00"},
          {18, "95.00,170.00"},
          {19, "95.00,180.00"},
          {20, "95.00,190.00"},
          {21, "95.00,200.00"},
          {22, "95.00,210.00"},
          {23, "95.01,220.00"}}},
    };
    for (const HeldCase& c : cases) {
        TempDir scratch;
        // The shore starts only 0.01 ahead of the limit, so the single step of this run is enough
        // to bring points onto it.
        scratch.write("costa.inp", uniformCosta(50, 95.01f, 95));
        WaveFile wave;
        wave.endTime = 0;
        wave.uniformRows(50, 1, 5, 0);
        // Replaces the uniform angle of 0, held in column 4, with the case's own. Rows count from
        // 0 and points from 1, so point j is row j - 1.
        for (int j = 1; j <= 50; ++j) {
            wave.rows[static_cast<std::size_t>(j - 1)][4] = c.angle(j);
        }
        scratch.write("prova_001_lido.out", wave.text());
        RunResult result = runLidoIn(scratch, "prova\n1\n1\n");
        ASSERT_EQ(result.exitStatus, 0) << c.name << result.err;
        const std::string script = scratch.read("prova_001_001.scr");
        for (const auto& [point, line] : c.lines) {
            EXPECT_EQ(vertex(script, point), line) << c.name << ", point " << point;
        }
    }
}

// Each step adds exactly 1 to point 19 through a negative point term (no waves), so the script
// counts the steps.
TEST_F(Scenario, StepCounts) {
    // Steps are taken at time 0 and at each later time up to the end time: dt 0.25 up to 1 gives
    // 5, and an end time of -1 gives none. With dt 0.1 there are 10 and not 11, in line with
    // single precision, where adding 0.1f ten times gives slightly more than 1.
    struct Case {
        float dt;
        float endTime;
        const char* line;
    } cases[] = {{1, 3, "104.00,18.00"},    {0.25f, 1, "105.00,18.00"}, {0.2f, 1, "106.00,18.00"},
                 {0.1f, 1, "110.00,18.00"}, {0.01f, 1, "201.00,18.00"}, {1, -1, "100.00,18.00"}};
    for (const Case& c : cases) {
        TempDir scratch;
        scratch.write("costa.inp", uniformCosta(50, 100, 95));
        WaveFile wave;
        wave.dx = 1;
        wave.dt = c.dt;
        wave.endTime = c.endTime;
        // With dx and depth both 1, the shore moves by the term times dt, with the sign reversed.
        // For dt 0.25 the term is -4, and 4 * 0.25 = 1 per step. Point 19 lies 18 spacings from
        // the first point, hence the distance 18.00.
        wave.pointTerm = -1.0f / c.dt;
        wave.pointTermPos = 19;
        wave.uniformRows(50, 0, 1, 0);
        scratch.write("prova_001_lido.out", wave.text());
        RunResult result = runLidoIn(scratch, "prova\n1\n1\n");
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(vertex(scratch.read("prova_001_001.scr"), 19), c.line) << "dt " << c.dt;
    }
}

TEST_F(Scenario, ShorelineCarriesOverFromRunToRun) {
    // Four runs of one step each, over two years of two files, reach the shorelines of single
    // runs of one to four steps: each run starts where the previous one ended.
    WaveFile oneStep;
    // An end time of 0 still takes the step at time 0, so each run is exactly one step.
    oneStep.endTime = 0;
    oneStep.uniformRows(50, 1, 5, 0.1f);
    const std::string costa = uniformCosta(50, 100, 95);
    dir.write("costa.inp", costa);
    dir.write("prova_001_lido.out", oneStep.text());
    dir.write("prova_002_lido.out", oneStep.text());
    RunResult chained = run("prova\n2\n2\n");
    ASSERT_EQ(chained.exitStatus, 0) << chained.err;
    // In the order of the runs: both files of year 1, then both files of year 2. The script at
    // index steps - 1 therefore shows the shore after that many steps.
    const char* scripts[] = {"prova_001_001.scr", "prova_001_002.scr", "prova_002_001.scr",
                             "prova_002_002.scr"};
    for (int steps = 1; steps <= 4; ++steps) {
        TempDir single;
        single.write("costa.inp", costa);
        WaveFile wave = oneStep;
        wave.endTime = static_cast<float>(steps - 1);
        single.write("one_001_lido.out", wave.text());
        ASSERT_EQ(runLidoIn(single, "one\n1\n1\n").exitStatus, 0);
        EXPECT_EQ(dir.read(scripts[steps - 1]), single.read("one_001_001.scr")) << steps;
    }
    // Without this check the comparisons above would also pass if the shore never moved.
    EXPECT_NE(dir.read(scripts[0]), dir.read(scripts[3]));
}

TEST_F(Scenario, FloatingPointFailuresKeepTheScriptHeader) {
    // Each case spoils one value in one row of an otherwise valid wave file, so the error reported
    // can only come from that value. The last one, 1e19, lies above 2^63, which is about 9.22e18.
    struct Case {
        const char* what;
        int point;   // the row changed
        int column;  // 1: height, 3: depth, 4: angle
        float value;
        const char* report;
        const char* message;
    } cases[] = {
        {"zero active depth", 20, 3, 0, "run-time error M6103: MATH",
         "- floating-point error: divide by zero"},
        {"negative mean height", 20, 1, -5, "run-time error M6201: MATH", "- **: DOMAIN error"},
        {"rate too large", 20, 1, 1e12f, "run-time error M6104: MATH",
         "- floating-point error: overflow"},
        {"sine argument of 2^63", 20, 4, 1e19f, "run-time error M6205: MATH", "- sin: TLOSS error"},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        scratch.write("costa.inp", uniformCosta(50, 100, 95));
        WaveFile wave;
        wave.endTime = 2;
        wave.uniformRows(50, 1, 5, 0.1f);
        wave.rows[static_cast<std::size_t>(c.point - 1)][static_cast<std::size_t>(c.column)] =
            c.value;
        scratch.write("prova_001_lido.out", wave.text());
        RunResult result = runLidoIn(scratch, "prova\n1\n1\n");
        EXPECT_EQ(result.exitStatus, 1) << c.what;
        EXPECT_EQ(result.err, std::string("\r\n") + c.report + "\r\n" + c.message + "\r\n")
            << c.what;
        // The header is already written when the computation fails, and no vertex follows it.
        EXPECT_EQ(scratch.read("prova_001_001.scr"), kHeader) << c.what;
    }
}

TEST_F(Scenario, ShoreTooLargeForAnIntegerEndsTheScript) {
    // The three points come before point 4, the first one the model moves, so 1e19 reaches the
    // script as it was read. Point 1 keeps its line, while point 2 fails and leaves nothing of its
    // own.
    dir.write("costa.inp", "3\n5 0\n1e19 0\n7 0\n");
    dir.write("prova_001_lido.out", WaveFile().uniformRows(3, 1, 5, 0).text());
    RunResult result = run("prova\n1\n1\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(reportLine(result), "run-time error M6101: MATH");
    EXPECT_EQ(dir.read("prova_001_001.scr"), kHeader + "5.00,0.00\r\n");
}

}  // namespace
}  // namespace lido::testing
