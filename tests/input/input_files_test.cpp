// The coastline and wave-climate files as the program reads them, seen from outside: the scripts
// it writes and the run-time error reports it gives; and the readers alone on the files' bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "driver/driver.h"
#include "fixtures.h"
#include "hostile_cases.h"
#include "input/input.h"
#include "run_program.h"

namespace lido::testing {
namespace {

const std::string kHeader = "osmode 0\r\n_pline\r\n";

struct InputFiles : ::testing::Test {
    TempDir dir;
    std::string answers = "prova\n1\n1\n";

    RunResult run() { return runLidoIn(dir, answers); }
    void writeWave(const WaveFile& wave) { dir.write("prova_001_lido.out", wave.text()); }
};

TEST_F(InputFiles, PointLinesOfEveryShape) {
    // A point line that begins with a comma keeps the shore position 0; a third value is
    // ignored; a point may be split over two lines.
    dir.write("costa.inp", "4 99\n5.5 1\n,95\n7.25 1 8.5\n3\n\n2\n");
    writeWave(WaveFile().uniformRows(4, 1, 5, 0));
    RunResult result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read("prova_001_001.scr"),
              kHeader + "5.50,0.00\r\n0.00,10.00\r\n7.25,20.00\r\n3.00,30.00\r\n\r\n");
}

TEST_F(InputFiles, NoPoints) {
    dir.write("costa.inp", "0\nthis line is never read\n");
    writeWave(WaveFile().uniformRows(3, 1, 5, 0));
    RunResult result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read("prova_001_001.scr"), kHeader + "\r\n");
}

TEST_F(InputFiles, HeaderWithEmptyLinesAndExtraValues) {
    dir.write("costa.inp", uniformCosta(2, 100, 95));
    // Two values on the first header line: rowCount still comes from the next line.
    dir.write("prova_001_lido.out", "1 50\n\n2\n\n  \n20\n0\n0\n0\n1\n-1\n0 1 0 5 0\n0 1 0 5 0\n");
    RunResult result = run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read("prova_001_001.scr"), kHeader + "100.00,0.00\r\n100.00,20.00\r\n\r\n");
}

TEST_F(InputFiles, RowsOfAStretchAndTheRestIgnored) {
    dir.write("costa.inp", uniformCosta(3, 100, 95));
    WaveFile wave;
    wave.firstRow = 10;
    wave.uniformRows(5, 1, 5, 0.1f);
    dir.write("prova_001_lido.out", wave.text() + "anything after the rows is not read\n");
    RunResult result = run();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
}

// The battery's failures in costa.inp and the wave-climate files come from the readers alone, on
// the file's bytes: the same report and the same place, which is what a tool reading the files
// through them meets. (The program's own bytes for them: tests/hostile.)
TEST(InputReaders, RefuseTheBatterysFilesAsTheProgramDoes) {
    auto records = std::make_unique<model::SessionRecords>();
    int checked = 0;
    for (const hostile::Case& c : hostile::cases()) {
        if (!c.at || (c.at->stage != driver::Stage::Coastline &&
                      c.at->stage != driver::Stage::WaveClimate)) {
            continue;
        }
        SCOPED_TRACE(c.name);
        const bool coastline = c.at->stage == driver::Stage::Coastline;
        const std::string name =
            coastline ? "costa.inp" : driver::waveFileName("p", c.at->place.file);
        const auto entry = std::find_if(c.entries.begin(), c.entries.end(),
                                        [&](const hostile::Entry& e) { return e.name == name; });
        if (entry == c.entries.end()) {
            continue;  // a file the session could not open: no reader's refusal
        }
        records::InputSource source(entry->bytes, name);
        try {
            if (coastline) {
                input::readCoastline(source, records->coastline);
            } else {
                input::readWaveClimate(source, records->climate, records->window);
            }
            ADD_FAILURE() << "read without an error";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.report(), c.err);
            EXPECT_EQ(error.place().line, c.at->place.line);
            EXPECT_EQ(error.place().column, c.at->place.column);
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the battery has no failure of an input file";
}

TEST_F(InputFiles, MissingFiles) {
    RunResult noCoast = run();
    EXPECT_EQ(noCoast.exitStatus, 1);
    EXPECT_EQ(reportLine(noCoast), "run-time error F6416: OPEN(costa.inp)");

    dir.write("costa.inp", "1\n1 1\n");
    answers = "abcdefghijklm\n1\n1\n";
    RunResult cut = run();
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_EQ(reportLine(cut), "run-time error F6416: OPEN(abcdefghijklm_001_lido.ou)");
}

TEST_F(InputFiles, NoRunsOpenNoWaveFile) {
    // With no runs only costa.inp is read, and it must exist.
    dir.write("costa.inp", "1\n1 1\n");
    answers = "prova\n0\n5\n";
    RunResult result = run();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"costa.inp"});
}

TEST_F(InputFiles, EarlierScriptsStayWhenALaterFileFails) {
    dir.write("costa.inp", uniformCosta(2, 100, 95));
    writeWave(WaveFile().uniformRows(2, 1, 5, 0));
    dir.write("prova_002_lido.out", "1\n2\n10\n0\n0\n0\n1\n-1\n0 1 0 5 0\n");  // one row short
    answers = "prova\n1\n2\n";
    RunResult result = run();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(reportLine(result), "run-time error F6501: READ(prova_002_lido.out)");
    EXPECT_EQ(dir.read("prova_001_001.scr"), kHeader + "100.00,0.00\r\n100.00,10.00\r\n\r\n");
    EXPECT_FALSE(dir.exists("prova_001_002.scr"));
}

}  // namespace
}  // namespace lido::testing
