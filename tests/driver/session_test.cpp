// Whole sessions in process: on a folder in memory, on a real folder, and on a real folder read
// without writing, side by side in threads, and where their errors happened.
#include "driver/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "hostile_cases.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> bundledExample() {
    std::map<std::string, std::string> files = filesOf(LIDO_EXAMPLE_DIR);
    files.erase("README.md");
    files.erase("make_example.py");
    return files;
}

std::string answersOf(const std::map<std::string, std::string>& files) {
    return files.at("answers.txt");
}

// Two runs of a fill spreading under oblique waves; the second file is missing, so the session
// ends with F6416 after its first script.
std::map<std::string, std::string> failingScenario() {
    auto files = fillScenario();
    files["answers.txt"] = "fill\n1\n2\n";
    return files;
}

void writeAll(const TempDir& dir, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) {
        dir.write(name, bytes);
    }
}

TEST(Sessions, TwoAtOnceInTwoThreadsEachGetTheirOwnBytes) {
    const auto example = bundledExample();
    const auto failing = failingScenario();
    const SessionResult exampleAlone = runSession(example, answersOf(example));
    const SessionResult failingAlone = runSession(failing, answersOf(failing));
    ASSERT_EQ(exampleAlone.exitStatus, 0) << exampleAlone.err;
    ASSERT_EQ(failingAlone.exitStatus, 1);
    ASSERT_NE(failingAlone.err.find("F6416: OPEN(fill_002_lido.out)"), std::string::npos);

    // The program itself on the same folders.
    for (const auto* scenario : {&example, &failing}) {
        TempDir dir;
        writeAll(dir, *scenario);
        const RunResult program = runLidoIn(dir, answersOf(*scenario));
        const SessionResult& alone = scenario == &example ? exampleAlone : failingAlone;
        EXPECT_EQ(program.out, alone.out);
        EXPECT_EQ(program.err, alone.err);
        EXPECT_TRUE(filesOf(dir.path()) == alone.files);
    }

    std::vector<SessionResult> exampleRuns(4), failingRuns(4);
    std::thread first([&] {
        for (SessionResult& result : exampleRuns) {
            result = runSession(example, answersOf(example));
        }
    });
    std::thread second([&] {
        for (SessionResult& result : failingRuns) {
            result = runSession(failing, answersOf(failing));
        }
    });
    first.join();
    second.join();
    for (const SessionResult& result : exampleRuns) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out, exampleAlone.out);
        EXPECT_TRUE(result.files == exampleAlone.files);
    }
    for (const SessionResult& result : failingRuns) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err, failingAlone.err);
        EXPECT_TRUE(result.files == failingAlone.files);
    }
}

TEST(Sessions, OnARealFolderAsTheProgram) {
    const auto example = bundledExample();
    TempDir program, session;
    writeAll(program, example);
    writeAll(session, example);
    const RunResult byProgram = runLidoIn(program, answersOf(example));
    io::RealFolder folder(session.path().string());
    io::MemoryStreams streams(answersOf(example));
    driver::Session inProcess(folder, streams);
    EXPECT_EQ(inProcess.run(), byProgram.exitStatus);
    EXPECT_EQ(streams.out, byProgram.out);
    EXPECT_EQ(streams.err, byProgram.err);
    EXPECT_TRUE(filesOf(session.path()) == filesOf(program.path()));
}

// A session reads a real folder, keeps its writes in memory and changes nothing on disk; what it
// would have written is what the program writes.
TEST(Sessions, OnARealFolderWithoutWriting) {
    auto example = bundledExample();
    example["spiaggia_001_001.scr"] = "an older script";
    example["spiaggia_009_001.scr"] = "a stale one";
    TempDir program, readOnly;
    writeAll(program, example);
    writeAll(readOnly, example);
    const RunResult byProgram = runLidoIn(program, answersOf(example));
    const auto before = filesOf(readOnly.path());
    io::RealFolder below(readOnly.path().string());
    io::OverlayFolder overlay(below);
    io::MemoryStreams streams(answersOf(example));
    driver::Session inProcess(overlay, streams);
    EXPECT_EQ(inProcess.run(), byProgram.exitStatus);
    EXPECT_EQ(streams.out, byProgram.out);
    EXPECT_TRUE(filesOf(readOnly.path()) == before);
    auto wouldBe = before;
    for (const auto& [name, bytes] : overlay.written()) {
        wouldBe[name] = bytes;
    }
    EXPECT_TRUE(wouldBe == filesOf(program.path()));
    EXPECT_EQ(overlay.written().size(), 12U);
}

TEST(Sessions, RunOnce) {
    io::MemoryFolder folder(std::map<std::string, std::string>{{"costa.inp", "0\n"}});
    io::MemoryStreams streams("p\n0\n0\n");
    driver::Session session(folder, streams);
    EXPECT_EQ(session.run(), 0);
    EXPECT_EQ(session.stage(), driver::Stage::Done);
    EXPECT_THROW(session.run(), std::logic_error);
}

// What a tool sees while the session runs.
struct Journal : driver::SessionObserver {
    virtual ~Journal() = default;
    void answered(const driver::Session& s) override {
        events.push_back("answered " + std::to_string(s.years()) + " " + std::to_string(s.files()));
    }
    void coastlineLoaded(const driver::Session& s) override {
        events.push_back("coastline " + std::to_string(s.model().coastline.pointCount));
    }
    void runStarting(const driver::Session& s) override {
        events.push_back("start " + std::to_string(s.year()) + "," + std::to_string(s.file()) +
                         " steps " + std::to_string(s.model().state.steps) + " window " +
                         std::to_string(s.model().window.activeFirst) + "-" +
                         std::to_string(s.model().window.activeLast));
    }
    void runFinished(const driver::Session& s) override {
        events.push_back("done " + std::to_string(s.runsDone()) + " steps " +
                         std::to_string(s.model().state.steps));
    }
    std::vector<std::string> events;
};

TEST(Sessions, WhatAnObserverSees) {
    Journal journal;
    const auto failing = failingScenario();
    const SessionResult result = runSession(failing, answersOf(failing), {}, &journal);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"answered 1 2", "coastline 60",
                                        "start 1,1 steps 0 window 4-48", "done 1 steps 21"}));
}

// A stop request ends the session cleanly where it stands: before the next run, or between two
// steps of the current one, with the script closed on what it holds and no report.
struct StopAt : driver::SessionObserver {
    virtual ~StopAt() = default;
    explicit StopAt(driver::Session& s) : session(s) {}
    void runStarting(const driver::Session& s) override {
        if (s.year() == 1 && s.file() == 2) {
            session.requestStop();
        }
    }
    driver::Session& session;
};

TEST(Sessions, AStopRequestEndsTheSessionCleanly) {
    auto files = fillScenario();
    files["fill_002_lido.out"] = files.at("fill_001_lido.out");
    io::MemoryFolder folder(files);
    io::MemoryStreams streams("fill\n1\n3\n");
    driver::Session session(folder, streams);
    StopAt stop(session);
    session.setObserver(&stop);
    EXPECT_EQ(session.run(), driver::kStoppedStatus);
    EXPECT_TRUE(session.stopped());
    EXPECT_FALSE(session.failure());
    EXPECT_EQ(session.runsDone(), 1);
    EXPECT_EQ(session.stage(), driver::Stage::TimeLoop);
    EXPECT_EQ(session.model().state.steps, 0);
    EXPECT_EQ(streams.err, "");
    // The second run's script holds its header, as the stop left it; no third run was tried.
    EXPECT_EQ(folder.files().at("fill_001_002.scr"), "osmode 0\r\n_pline\r\n");
    EXPECT_EQ(folder.files().count("fill_001_003.scr"), 0U);
    EXPECT_EQ(streams.out.substr(streams.out.size() - 2), "\r\n");

    // From another thread, in a run that would take far longer than the test, on either scheme.
    auto endless = fillScenario();
    WaveFile slow;
    slow.endTime = 1e7f;
    endless["fill_001_lido.out"] = slow.uniformRows(50, 1, 5, 0.1f).text();
    for (const model::SchemeKind kind :
         {model::SchemeKind::Classic, model::SchemeKind::FaceCentred}) {
        io::MemoryFolder longFolder(endless);
        io::MemoryStreams longStreams("fill\n1\n1\n");
        driver::Session longSession(longFolder, longStreams);
        model::SchemeOptions scheme;
        scheme.kind = kind;
        scheme.faceCentred.last = 50;  // the points the wave-climate file has rows for
        longSession.setScheme(scheme);
        struct Started : driver::SessionObserver {
            virtual ~Started() = default;
            void runStarting(const driver::Session&) override { started = true; }
            std::atomic<bool> started{false};
        } started;
        longSession.setObserver(&started);
        std::thread stopper([&] {
            while (!started.started) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            longSession.requestStop();
        });
        EXPECT_EQ(longSession.run(), driver::kStoppedStatus)
            << longStreams.err << model::schemeName(kind);
        stopper.join();
        // The request came once the run had started, so the time loop saw it.
        EXPECT_EQ(longSession.stage(), driver::Stage::TimeLoop) << model::schemeName(kind);
        EXPECT_LT(longSession.model().state.steps, 10000001);
        EXPECT_EQ(longSession.runsDone(), 0);
    }
}

// A read observer sees the answers (as "CON") and the input files, each value where it stands.
struct ReadJournal : records::ReadObserver {
    virtual ~ReadJournal() = default;
    void valueRead(const records::InputSource& source, std::int64_t line, std::int64_t column,
                   std::string_view text) override {
        events.push_back(source.displayName() + " " + std::to_string(line) + ":" +
                         std::to_string(column) + " " + std::string(text));
    }
    void restDiscarded(const records::InputSource& source, std::int64_t line, std::int64_t column,
                       std::string_view rest) override {
        events.push_back(source.displayName() + " rest " + std::to_string(line) + ":" +
                         std::to_string(column) + " " + std::string(rest));
    }
    std::vector<std::string> events;
};

TEST(Sessions, WhatAReadObserverSees) {
    io::MemoryFolder folder(std::map<std::string, std::string>{
        {"costa.inp", "1 point\n100 95\n"}, {"p_001_lido.out", "1\n0\n10\n0\n0\n0\n1\n-1\n"}});
    io::MemoryStreams streams("p 3\n\n1\n1\n");
    driver::Session session(folder, streams);
    ReadJournal journal;
    session.setReadObserver(&journal);
    ASSERT_EQ(session.run(), 0) << streams.err;
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{
                  "CON 1:1 p", "CON rest 1:3 3", "CON 3:1 1", "CON 4:1 1", "costa.inp 1:1 1",
                  "costa.inp rest 1:3 point", "costa.inp 2:1 100", "costa.inp 2:5 95",
                  "p_001_lido.out 1:1 1", "p_001_lido.out 2:1 0", "p_001_lido.out 3:1 10",
                  "p_001_lido.out 4:1 0", "p_001_lido.out 5:1 0", "p_001_lido.out 6:1 0",
                  "p_001_lido.out 7:1 1", "p_001_lido.out 8:1 -1"}));
}

// Where each failure of the battery happened, which the report never shows: the stage the session
// ended in and the error's place; the error is the one reported.
TEST(Sessions, ErrorsCarryTheirPlace) {
    int checked = 0;
    for (const hostile::Case& c : hostile::cases()) {
        if (!c.at) {
            continue;
        }
        SCOPED_TRACE(c.name);
        io::MemoryFolder folder = hostile::inMemory(c);
        io::MemoryStreams streams(c.answers);
        driver::Session session(folder, streams, c.args);
        ASSERT_EQ(session.run(), 1);
        ASSERT_TRUE(session.failure().has_value());
        const RunTimeError& error = *session.failure();
        EXPECT_EQ(streams.err, error.report());
        EXPECT_EQ(streams.err, c.err);
        EXPECT_EQ(session.stage(), c.at->stage) << driver::stageName(session.stage());
        const ErrorPlace& place = error.place();
        const ErrorPlace& want = c.at->place;
        EXPECT_EQ(place.line, want.line);
        EXPECT_EQ(place.column, want.column);
        EXPECT_EQ(place.year, want.year);
        EXPECT_EQ(place.file, want.file);
        EXPECT_EQ(place.step, want.step);
        EXPECT_EQ(place.point, want.point);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the battery has no failure case with its place";
}

// Every run-time error the README lists has its case in the battery, but for those it says why
// not.
TEST(Sessions, TheBatteryHasACaseOfEveryError) {
    std::set<std::string> given;
    for (const hostile::Case& c : hostile::cases()) {
        if (const std::size_t code = c.err.find("run-time error "); code != std::string::npos) {
            given.insert(c.err.substr(code + 15, 5));
        }
    }
    for (const ErrorInfo& info : errorTable()) {
        const std::string code = errorCode(info.error);
        if (info.reachable) {
            EXPECT_NE(given.count(code) + hostile::codesLeftOut().count(code), 0U)
                << code << " has no case";
        }
    }
    for (const auto& [code, why] : hostile::codesLeftOut()) {
        EXPECT_EQ(given.count(code), 0U) << code << " is left out, yet has a case";
    }
}

}  // namespace
}  // namespace lido::testing
