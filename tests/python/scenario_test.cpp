// The scenario layer under the Python module: a whole session with its answers as values, and what
// it keeps: the dialogue, the exact shorelines, the scripts, the error and what was done before it.
#include "python/scenario.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "driver/driver.h"
#include "fixtures.h"
#include "float_bits.h"
#include "model/diagnostics.h"
#include "output/scheme_file.h"
#include "plot/evolution.h"
#include "python/scripts.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;
using scenario::Answers;
using scenario::SessionOutcome;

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

std::map<std::string, std::string> scriptMap(const SessionOutcome& outcome) {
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

    const SessionOutcome memory = scenario::runInMemory(inputs, kExample);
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
        const scenario::CompletedRun& run = memory.runs[r];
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
    const SessionOutcome real = scenario::runOnFolder(written.path().string(), kExample, true);
    EXPECT_EQ(real.out, byProgram.out);
    EXPECT_TRUE(filesOf(written.path()) == filesOf(program.path()));
    EXPECT_TRUE(scriptMap(real) == scriptsOn(program.path()));

    // Without writing: nothing on disk changes, an older script included.
    TempDir readOnly;
    writeAll(readOnly, inputs);
    readOnly.write("spiaggia_001_001.scr", "an older script");
    const auto before = filesOf(readOnly.path());
    const SessionOutcome overlay = scenario::runOnFolder(readOnly.path().string(), kExample, false);
    EXPECT_TRUE(filesOf(readOnly.path()) == before);
    EXPECT_TRUE(scriptMap(overlay) == scriptsOn(program.path()));
    for (std::size_t r = 0; r < memory.runs.size(); ++r) {
        EXPECT_TRUE(overlay.runs[r].shore == memory.runs[r].shore) << r;
        EXPECT_TRUE(real.runs[r].shore == memory.runs[r].shore) << r;
    }
}

// The face-centred scheme: each run's double-precision state and facts, and the description
// written beside the scripts; options that do not fit the coast end the session before any
// script.
TEST(Scenarios, TheFaceCentredSchemeKeepsItsStateFactsAndDescription) {
    const auto inputs = inputsOf(LIDO_EXAMPLE_DIR);
    model::SchemeOptions scheme;
    scheme.kind = model::SchemeKind::FaceCentred;
    scheme.faceCentred.low.kind = model::EndKind::Open;
    TempDir dir;
    writeAll(dir, inputs);
    const SessionOutcome outcome =
        scenario::runOnFolder(dir.path().string(), kExample, true, nullptr, scheme);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.scheme, model::SchemeKind::FaceCentred);
    ASSERT_EQ(outcome.runs.size(), 12U);
    EXPECT_EQ(outcome.descriptionName, "spiaggia_scheme.json");
    EXPECT_EQ(outcome.descriptionError, 0);
    EXPECT_EQ(dir.read("spiaggia_scheme.json"), outcome.descriptionBytes);
    const output::SchemeDescription described = output::readSchemeJson(outcome.descriptionBytes);
    ASSERT_EQ(described.runs.size(), 12U);
    EXPECT_EQ(described.scheme.faceCentred.low.kind, model::EndKind::Open);
    for (std::size_t r = 0; r < outcome.runs.size(); ++r) {
        const scenario::CompletedRun& run = outcome.runs[r];
        ASSERT_EQ(run.state.size(), 60U);
        for (std::size_t j = 0; j < run.state.size(); ++j) {
            EXPECT_SAME_FLOAT(static_cast<float>(run.state[j]), run.shore[j]) << r;
        }
        ASSERT_TRUE(run.facts.has_value());
        EXPECT_EQ(run.facts->steps, run.steps);
        EXPECT_EQ(run.facts->subSteps, described.runs[r].facts.subSteps);
        EXPECT_EQ(run.facts->budget.stored, described.runs[r].facts.budget.stored);
        EXPECT_EQ(described.runs[r].scriptHash,
                  output::scriptHash(dir.read(driver::scriptName("spiaggia", run.year, run.file))));
    }

    // The classic scheme keeps none of it.
    const SessionOutcome classic = scenario::runInMemory(inputs, kExample);
    EXPECT_TRUE(classic.runs.front().state.empty());
    EXPECT_FALSE(classic.runs.front().facts.has_value());
    EXPECT_TRUE(classic.descriptionName.empty());

    scheme.faceCentred.last = 70;
    TempDir refused;
    writeAll(refused, inputs);
    EXPECT_THROW(scenario::runOnFolder(refused.path().string(), kExample, true, nullptr, scheme),
                 model::OptionError);
    EXPECT_TRUE(filesOf(refused.path()) == inputs);
}

// The shore positions after each run against the independent reference model, bit for bit.
TEST(Scenarios, ExactShorelinesOfTheReferenceCases) {
    for (const auto& entry : fs::directory_iterator(LIDO_REFERENCE_CASES)) {
        const fs::path& caseDir = entry.path();
        SCOPED_TRACE(caseDir.filename().string());
        const SessionOutcome outcome =
            scenario::runInMemory(inputsOf(caseDir), answersOf(readFile(caseDir / "answers.txt")));
        ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
        std::size_t compared = 0;
        for (const scenario::CompletedRun& run : outcome.runs) {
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
                EXPECT_SAME_FLOAT(
                    run.shore[j],
                    floatOfBits(static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16))))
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
        const SessionOutcome outcome = scenario::runInMemory(c.files, {"fill", 1, 2});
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
    const SessionOutcome noCoast = scenario::runInMemory({}, {"fill", 1, 2});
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
        const SessionOutcome outcome = scenario::runSession(folder, {"fill", 1, 1});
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
        virtual ~Capture() = default;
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
    // The longest value lido reads is 519 bytes; an apostrophe, doubled in the answer, counts once.
    const std::string longest = std::string(518, 'x') + "'";
    EXPECT_EQ(scenario::baseNameProblem(longest), "");
    const std::string refusals[] = {
        "", "a\nb", "a\rb", std::string("a\0b", 3), std::string(520, 'x'), longest + "'"};
    for (const std::string& refused : refusals) {
        EXPECT_THROW(scenario::answerText({refused, 1, 1}), std::invalid_argument)
            << refused.substr(0, 8);
    }
    EXPECT_NE(scenario::baseNameProblem(std::string(520, 'x')).find("F6505"), std::string::npos);
    // ... as lido itself, given them quoted.
    for (const auto& [base, exitStatus] : {std::pair{longest, 0}, {std::string(520, 'x'), 1}}) {
        io::MemoryFolder folder(std::map<std::string, std::string>{{"costa.inp", "0\n"}});
        std::string answer = "'";
        for (const char c : base) {
            answer += c == '\'' ? "''" : std::string(1, c);
        }
        io::MemoryStreams streams(answer + "'\n1\n0\n");
        driver::Session session(folder, streams);
        EXPECT_EQ(session.run(), exitStatus) << streams.err;
        if (exitStatus == 1) {
            ASSERT_TRUE(session.failure().has_value());
            EXPECT_EQ(errorCode(session.failure()->error()), "F6505");
        }
    }
}

// A stop from another thread ends the session at its next step or run, as the Python module's
// interrupts do; a stop asked for before the session starts ends it before its first run.
TEST(SessionStops, EndTheSessionCleanly) {
    auto files = fillScenario();
    WaveFile slow;
    slow.dt = 1;
    slow.endTime = 1e7f;  // ten million steps: far longer than the test
    files["fill_001_lido.out"] = slow.uniformRows(50, 1, 5, 0.1f).text();
    scenario::SessionStop stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request();
    });
    const SessionOutcome stopped = scenario::runInMemory(files, {"fill", 1, 1}, &stop);
    stopper.join();
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.exitStatus, driver::kStoppedStatus);
    EXPECT_FALSE(stopped.failure.has_value());
    EXPECT_EQ(stopped.err, "");
    EXPECT_TRUE(stopped.runs.empty());
    // The script holds what it had when the stop came: its header.
    ASSERT_EQ(stopped.scripts.size(), 1U);
    EXPECT_EQ(stopped.scripts[0].second.substr(0, 18), "osmode 0\r\n_pline\r\n");

    // Asked before, the stop ends every session given it, before a run.
    const SessionOutcome before = scenario::runInMemory(fillScenario(), {"fill", 1, 2}, &stop);
    EXPECT_TRUE(before.stopped);
    EXPECT_TRUE(before.scripts.empty());
    EXPECT_TRUE(before.coastlineLoaded);
    EXPECT_TRUE(stop.requested());
}

// The scripts read back with lido-plot's readers show the exact shorelines truncated to
// hundredths, as lido writes them.
TEST(ReadScripts, TheHundredthsOfTheExactShorelines) {
    const auto inputs = inputsOf(LIDO_EXAMPLE_DIR);
    TempDir dir;
    writeAll(dir, inputs);
    const SessionOutcome outcome = scenario::runOnFolder(dir.path().string(), kExample, true);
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
