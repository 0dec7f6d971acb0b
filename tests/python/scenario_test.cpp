// The scenario layer under the Python module: a whole session with its answers as values, and what
// it keeps: the dialogue, the exact shorelines, the scripts, the error and what was done before it.
#include "python/scenario.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "fixtures.h"
#include "model/diagnostics.h"
#include "plot/evolution.h"
#include "python/scripts.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;
using scenario::Answers;
using scenario::Outcome;

std::map<std::string, std::string> inputsOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "costa.inp" || name.ends_with("_lido.out")) {
            files[name] = readFile(entry.path());
        }
    }
    return files;
}

// Three answers from an answers.txt of one value per line.
Answers answersOf(const std::string& text) {
    std::istringstream lines(text);
    Answers answers;
    lines >> answers.base >> answers.years >> answers.files;
    return answers;
}

const Answers kExample{"spiaggia", 3, 4};

std::map<std::string, std::string> scriptMap(const Outcome& outcome) {
    return {outcome.scripts.begin(), outcome.scripts.end()};
}

std::map<std::string, std::string> scriptsOn(const fs::path& folder) {
    std::map<std::string, std::string> scripts;
    for (const auto& [name, bytes] : filesOf(folder)) {
        if (name.ends_with(".scr")) {
            scripts[name] = bytes;
        }
    }
    return scripts;
}

void writeAll(const TempDir& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        dir.write(name, bytes);
    }
}

TEST(Scenarios, TheBundledExampleAsTheProgramRunsIt) {
    const auto inputs = inputsOf(LIDO_EXAMPLE_DIR);
    TempDir program;
    writeAll(program, inputs);
    const RunResult byProgram =
        runLidoIn(program, readFile(fs::path(LIDO_EXAMPLE_DIR) / "answers.txt"));
    ASSERT_EQ(byProgram.exitStatus, 0) << byProgram.err;

    const Outcome memory = scenario::runInMemory(inputs, kExample);
    EXPECT_EQ(memory.exitStatus, 0);
    EXPECT_EQ(memory.out, byProgram.out);
    EXPECT_EQ(memory.err, "");
    EXPECT_FALSE(memory.failure.has_value());
    EXPECT_EQ(memory.stage, driver::Stage::Done);
    EXPECT_TRUE(scriptMap(memory) == scriptsOn(program.path()));
    ASSERT_EQ(memory.runs.size(), 12U);
    ASSERT_EQ(memory.scripts.size(), 12U);
    EXPECT_EQ(memory.scripts[5].first, "spiaggia_002_002.scr");  // in the order written
    for (std::size_t r = 0; r < memory.runs.size(); ++r) {
        const scenario::RunRecord& run = memory.runs[r];
        EXPECT_EQ(run.year, static_cast<int>(r / 4 + 1));
        EXPECT_EQ(run.file, static_cast<int>(r % 4 + 1));
        EXPECT_EQ(run.shore.size(), 60U);
        EXPECT_EQ(run.dx, 25.0f);
        EXPECT_EQ(run.steps, 365);  // the clock 0, 6, ..., 2184
        EXPECT_EQ(run.duration, 365 * 6.0);
    }
    ASSERT_EQ(memory.initial.size(), 60U);
    EXPECT_EQ(memory.initial[24], 220.0f);  // the fill's crest at 600 m
    EXPECT_EQ(memory.limit[10], 198.0f);    // the seawall's toe at 250 m

    // On a real folder, writing: the same files as the program's, and the scripts read back.
    TempDir written;
    writeAll(written, inputs);
    const Outcome real = scenario::runOnFolder(written.path().string(), kExample, true);
    EXPECT_EQ(real.out, byProgram.out);
    EXPECT_TRUE(filesOf(written.path()) == filesOf(program.path()));
    EXPECT_TRUE(scriptMap(real) == scriptsOn(program.path()));

    // Without writing: nothing on disk changes, an older script included.
    TempDir readOnly;
    writeAll(readOnly, inputs);
    readOnly.write("spiaggia_001_001.scr", "an older script");
    const auto before = filesOf(readOnly.path());
    const Outcome overlay = scenario::runOnFolder(readOnly.path().string(), kExample, false);
    EXPECT_TRUE(filesOf(readOnly.path()) == before);
    EXPECT_TRUE(scriptMap(overlay) == scriptsOn(program.path()));
    for (std::size_t r = 0; r < memory.runs.size(); ++r) {
        EXPECT_TRUE(overlay.runs[r].shore == memory.runs[r].shore) << r;
        EXPECT_TRUE(real.runs[r].shore == memory.runs[r].shore) << r;
    }
}

// The shore positions after each run against the independent reference model, bit for bit.
TEST(Scenarios, ExactShorelinesOfTheReferenceCases) {
    for (const auto& entry : fs::directory_iterator(LIDO_REFERENCE_CASES)) {
        const fs::path caseDir = entry.path();
        SCOPED_TRACE(caseDir.filename().string());
        const Outcome outcome =
            scenario::runInMemory(inputsOf(caseDir), answersOf(readFile(caseDir / "answers.txt")));
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
        std::size_t compared = 0;
        for (const scenario::RunRecord& run : outcome.runs) {
            char name[40];
            std::snprintf(name, sizeof name, "ref_%03d_%03d.shore.expected", run.year, run.file);
            if (!fs::exists(caseDir / name)) {
                continue;
            }
            std::istringstream expected(readFile(caseDir / name));
            std::string bits;
            std::size_t j = 0;
            for (; expected >> bits; ++j) {
                ASSERT_LT(j, run.shore.size()) << name;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(run.shore[j]), std::stoul(bits, nullptr, 16))
                    << name << " point " << j + 1;
            }
            EXPECT_EQ(j, run.shore.size()) << name;
            ++compared;
        }
        EXPECT_GT(compared, 0U);
    }
}

TEST(Scenarios, AFailedSessionKeepsWhatItDidBeforeItsError) {
    auto missing = fillScenario();
    auto blowsUp = fillScenario();
    WaveFile negative;
    negative.endTime = 2;
    negative.uniformRows(50, 1, 5, 0.1f).rows[19][1] = -3;
    blowsUp["fill_002_lido.out"] = negative.text();
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* code;
        driver::Stage stage;
        std::size_t scripts;  // the first run's, and the failed run's once it was created
    } cases[] = {
        {"the second wave file missing", missing, "F6416", driver::Stage::WaveClimate, 1},
        {"a negative height in the second", blowsUp, "M6201", driver::Stage::TimeLoop, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir program;
        writeAll(program, c.files);
        const RunResult byProgram = runLidoIn(program, "fill\n1\n2\n");
        const Outcome outcome = scenario::runInMemory(c.files, {"fill", 1, 2});
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_EQ(outcome.err, byProgram.err);
        EXPECT_EQ(outcome.out, byProgram.out);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(errorCode(outcome.failure->error()), c.code);
        EXPECT_EQ(outcome.failure->report(), outcome.err);
        EXPECT_EQ(outcome.stage, c.stage);
        ASSERT_EQ(outcome.runs.size(), 1U);
        EXPECT_EQ(outcome.runs[0].file, 1);
        EXPECT_EQ(outcome.scripts.size(), c.scripts);
        EXPECT_TRUE(scriptMap(outcome) == scriptsOn(program.path()));
    }
    const Outcome noCoast = scenario::runInMemory({}, {"fill", 1, 2});
    EXPECT_EQ(errorCode(noCoast.failure->error()), "F6416");
    EXPECT_FALSE(noCoast.coastlineLoaded);
    EXPECT_TRUE(noCoast.initial.empty() && noCoast.runs.empty() && noCoast.scripts.empty());
}

// Only what the session wrote counts as its scripts: an existing script it may not write, or a
// device in a script's place, is not one.
TEST(Scenarios, ScriptsAreTheFilesTheSessionCreated) {
    struct Case {
        const char* what;
        io::MemoryFolder::Kind kind;
        bool writable;
        const char* code;
    } cases[] = {
        {"a read-only script", io::MemoryFolder::Kind::File, false, "F6421"},
        {"a full device", io::MemoryFolder::Kind::FullDevice, true, "F6422"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::MemoryFolder folder(fillScenario());
        io::MemoryFolder::Entry entry;
        entry.kind = c.kind;
        entry.bytes = "old bytes";
        entry.writable = c.writable;
        folder.entries["fill_001_001.scr"] = entry;
        const Outcome outcome = scenario::runSession(folder, {"fill", 1, 1});
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(errorCode(outcome.failure->error()), c.code);
        EXPECT_TRUE(outcome.scripts.empty());
    }
}

// The base name, quoted as the answer, reads back as exactly the name lido keeps.
TEST(AnswerText, BaseNamesReadBackAsGiven) {
    struct Case {
        const char* base;
        const char* kept;  // the 16 bytes lido stores
    } cases[] = {
        {"spiaggia", "spiaggia        "},   {"my beach", "my beach        "},
        {"it's", "it's            "},       {"''", "''              "},
        {"a,b/c", "a,b/c           "},      {"ab*cd", "ab*cd           "},
        {"(x y)", "(x y)           "},      {"\"q\"", "\"q\"             "},
        {"tab\there", "tab\there        "}, {"  lead", "  lead          "},
        {"   ", "                "},        {"a name longer than sixteen", "a name longer th"},
    };
    struct Capture : driver::SessionObserver {
        void answered(const driver::Session& session) override {
            kept.assign(session.baseName().begin(), session.baseName().end());
            years = session.years();
            files = session.files();
        }
        std::string kept;
        int years = 0, files = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        io::MemoryFolder folder(std::map<std::string, std::string>{{"costa.inp", "0\n"}});
        io::MemoryStreams streams(scenario::answerText({c.base, -3, 0}));
        driver::Session session(folder, streams);
        Capture capture;
        session.setObserver(&capture);
        EXPECT_EQ(session.run(), 0) << streams.err;
        EXPECT_EQ(capture.kept, c.kept);
        EXPECT_EQ(capture.years, -3);
    }
    for (const char* refused : {"", "a\nb", "a\rb"}) {
        EXPECT_THROW(scenario::answerText({refused, 1, 1}), std::invalid_argument) << refused;
    }
    EXPECT_THROW(scenario::answerText({std::string("a\0b", 3), 1, 1}), std::invalid_argument);
}

TEST(AnswerText, NamesAsLidoComposesThem) {
    EXPECT_EQ(scenario::waveFileName("prova", 3), "prova_003_lido.out");
    EXPECT_EQ(scenario::scriptName("prova", 2, 3), "prova_002_003.scr");
    EXPECT_EQ(scenario::waveFileName("abcdefghijklm", 1), "abcdefghijklm_001_lido.ou");
    EXPECT_EQ(scenario::scriptName("abcdefghijklmn", 1, 1), "abcdefghijklmn_001_001.sc");
    EXPECT_EQ(scenario::scriptName("a name longer than sixteen", 1, 1),
              "a name longer th_001_001.");
    EXPECT_EQ(scenario::waveFileName("  lead", 1), "lead_001_lido.out");
    EXPECT_EQ(scenario::waveFileName("   ", 1), "_001_lido.out");
    EXPECT_EQ(scenario::scriptName("p", 1, 1000), "p_001_***.scr");
}

// The scripts read back with lido-plot's readers show the exact shorelines truncated to
// hundredths, as lido writes them.
TEST(ReadScripts, TheHundredthsOfTheExactShorelines) {
    const auto inputs = inputsOf(LIDO_EXAMPLE_DIR);
    TempDir dir;
    writeAll(dir, inputs);
    const Outcome outcome = scenario::runOnFolder(dir.path().string(), kExample, true);
    ASSERT_EQ(outcome.exitStatus, 0);
    const scenario::ScriptSet set = scenario::readScripts(dir.path(), "spiaggia");
    ASSERT_EQ(set.runs.size(), outcome.runs.size());
    EXPECT_TRUE(set.coast.shore == outcome.initial);
    for (std::size_t r = 0; r < set.runs.size(); ++r) {
        EXPECT_EQ(set.runs[r].year, outcome.runs[r].year);
        EXPECT_EQ(set.runs[r].file, outcome.runs[r].file);
        for (std::size_t j = 0; j < outcome.runs[r].shore.size(); ++j) {
            const double y = static_cast<double>(outcome.runs[r].shore[j]);
            EXPECT_EQ(set.runs[r].vertices.shore[j], static_cast<plot::Hundredths>(y * 100))
                << r << " " << j;
            EXPECT_EQ(set.runs[r].vertices.distance[j], static_cast<plot::Hundredths>(j * 2500));
        }
    }

    TempDir empty;
    try {
        scenario::readScripts(empty.path(), "spiaggia");
        ADD_FAILURE() << "no costa.inp, no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
    // A script holding only its header ends the session there, as in lido-plot: the scripts
    // after it are of an earlier session.
    dir.write("spiaggia_001_002.scr", "osmode 0\r\n_pline\r\n");
    const scenario::ScriptSet stopped = scenario::readScripts(dir.path(), "spiaggia");
    ASSERT_EQ(stopped.runs.size(), 1U);
    EXPECT_EQ(stopped.unfinished, "spiaggia_001_002.scr");
    EXPECT_EQ(stopped.leftOut.size(), 10U);
    dir.write("spiaggia_001_002.scr", "osmode 1\r\n_pline\r\n\r\n");
    EXPECT_THROW(scenario::readScripts(dir.path(), "spiaggia"), plot::InputError);
}

}  // namespace
}  // namespace lido::testing
