// Which scripts of a folder belong to the session: lido's order of runs, its stop at the first
// unfinished run, a stated session's bounds, and lido's answers read as lido reads them.
#include "plot/session.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

#include "plot/evolution.h"

namespace lido::plot {
namespace {

using YearFile = std::pair<int, int>;
using YearFiles = std::vector<YearFile>;

TEST(SessionSelection, FollowsLidosOrderAndItsStop) {
    struct Case {
        const char* what;
        YearFiles scripts;  // in year and file order
        // Empty when no session is stated; the bounds must then come from the scripts themselves.
        std::optional<SessionShape> stated;
        // The runs for which the callback below answers Unfinished. The table may name more than
        // one, as {2, 1} and {3, 2} in the third case, where the first in order becomes the stop
        // and the other is merely one of the scripts after it.
        std::set<YearFile> unfinished;
        YearFiles drawn;
        // The stop is in no list: it is neither drawn nor counted among the scripts after it.
        std::optional<YearFile> stop;
        // These sort out what is not plain. Runs behind the stop go to afterStop, finished or not.
        // Runs beyond the stated shape, or numbered 0, are outside. A last year with fewer files
        // than the others is drawn and also suspect. A gap between existing runs, such as {1, 2}
        // before {2, 1}, is missing.
        YearFiles afterStop, outside, suspect, missing;
        // The first run of a stated session for which the scripts run out: with {1, 1} and {1, 2}
        // present and 2 years of 2 files stated, it is {2, 1}. It stays empty when an unfinished
        // run already explains the end, as in the case stated as 3 by 2.
        std::optional<YearFile> notReached;
        int filesPerYear;
    };
    const Case cases[] = {
        {"complete",
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}},
         {},
         {},
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}},
         {},
         {},
         {},
         {},
         {},
         {},
         2},
        {"the last run interrupted",
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}},
         {},
         {{2, 2}},
         {{1, 1}, {1, 2}, {2, 1}},
         YearFile{2, 2},
         {},
         {},
         {},
         {},
         {},
         2},
        {"interrupted, an earlier session's scripts after it",
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}},
         {},
         {{2, 1}, {3, 2}},
         {{1, 1}, {1, 2}},
         YearFile{2, 1},
         {{2, 2}, {3, 1}, {3, 2}},
         {},
         {},
         {},
         {},
         2},
        {"a last year shorter than the others, no stop",
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}},
         {},
         {},
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}},
         {},
         {},
         {},
         {{3, 1}},
         {},
         {},
         2},
        {"a last year cut by a stop is no suspect",
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}},
         {},
         {{3, 2}},
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}},
         YearFile{3, 2},
         {},
         {},
         {},
         {},
         {},
         2},
        {"one year: its files are the session's",
         {{1, 1}, {1, 2}},
         {},
         {},
         {{1, 1}, {1, 2}},
         {},
         {},
         {},
         {},
         {},
         {},
         2},
        {"a stated session leaves the rest out",
         {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {3, 1}},
         SessionShape{2, 2},
         {},
         {{1, 1}, {1, 2}, {2, 1}, {2, 2}},
         {},
         {},
         {{1, 3}, {3, 1}},
         {},
         {},
         {},
         2},
        {"a stated session that stopped before a run",
         {{1, 1}, {1, 2}},
         SessionShape{2, 2},
         {},
         {{1, 1}, {1, 2}},
         {},
         {},
         {},
         {},
         {},
         YearFile{2, 1},
         2},
        {"a stated session stopped by an unfinished run",
         {{1, 1}, {1, 2}, {2, 1}},
         SessionShape{3, 2},
         {{2, 1}},
         {{1, 1}, {1, 2}},
         YearFile{2, 1},
         {},
         {},
         {},
         {},
         {},
         2},
        {"a run without a script",
         {{1, 1}, {2, 1}, {2, 2}},
         {},
         {},
         {{1, 1}, {2, 1}, {2, 2}},
         {},
         {},
         {},
         {},
         {{1, 2}},
         {},
         2},
        {"numbers lido never writes",
         {{0, 1}, {1, 0}, {1, 1}},
         {},
         {},
         {{1, 1}},
         {},
         {},
         {{0, 1}, {1, 0}},
         {},
         {},
         {},
         1},
        {"the first run unfinished",
         {{1, 1}, {1, 2}},
         SessionShape{1, 2},
         {{1, 1}},
         {},
         YearFile{1, 1},
         {{1, 2}},
         {},
         {},
         {},
         {},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SessionScript> scripts;
        for (auto [year, file] : c.scripts) {
            scripts.push_back({year, file});
        }
        std::vector<std::size_t> asked;
        // The callback gets an index into scripts, which was filled in the order of c.scripts, so
        // the same index finds the pair in the table. Recording the indices lets the end of the
        // loop check which scripts were asked about.
        SessionSelection s = selectSession(scripts, c.stated, [&](std::size_t i) {
            asked.push_back(i);
            return c.unfinished.count(c.scripts[i]) ? ScriptState::Unfinished
                                                    : ScriptState::Finished;
        });
        auto pairs = [&](const std::vector<std::size_t>& indices) {
            YearFiles list;
            for (std::size_t i : indices) {
                list.push_back(c.scripts[i]);
            }
            return list;
        };
        EXPECT_EQ(pairs(s.drawn), c.drawn);
        EXPECT_EQ(s.stop ? std::optional<YearFile>(c.scripts[*s.stop]) : std::nullopt, c.stop);
        EXPECT_EQ(pairs(s.afterStop), c.afterStop);
        EXPECT_EQ(pairs(s.outside), c.outside);
        EXPECT_EQ(pairs(s.suspect), c.suspect);
        YearFiles missing;
        for (const SessionScript& m : s.missing) {
            missing.emplace_back(m.year, m.file);
        }
        EXPECT_EQ(missing, c.missing);
        EXPECT_EQ(s.notReached
                      ? std::optional<YearFile>(YearFile{s.notReached->year, s.notReached->file})
                      : std::nullopt,
                  c.notReached);
        EXPECT_EQ(s.filesPerYear, c.filesPerYear);
        // Scripts outside the session or after its stop are never read.
        for (std::size_t i : asked) {
            // The stop itself may be among the asked, since its state has to be read to find that
            // lido stopped there. What follows it must not be: it may come from an earlier
            // session, and its state has no bearing on the selection.
            EXPECT_TRUE(std::find(s.afterStop.begin(), s.afterStop.end(), i) == s.afterStop.end());
            EXPECT_TRUE(std::find(s.outside.begin(), s.outside.end(), i) == s.outside.end());
        }
    }
}

TEST(SessionSelection, PositionInTheSession) {
    EXPECT_EQ(sessionRun(1, 1, 4), 1);
    // Runs are numbered from 1 through the session: the one full year before year 2 gives 4 runs,
    // and its third file makes 7.
    EXPECT_EQ(sessionRun(2, 3, 4), 7);
    EXPECT_EQ(sessionRun(999, 999, 999), 998LL * 999 + 999);
}

TEST(Answers, ReadAsLidoReadsThem) {
    struct Case {
        const char* bytes;
        const char* base;
        int years, files;
    };
    // Quotes let a base name hold a blank; without them it ends at the comma, so "prova, more"
    // gives "prova". Each answer starts on a new line, which is why the 7 after the 2 is dropped
    // and the number of files is taken from the next line, 5.
    const Case cases[] = {
        {"spiaggia\r\n3\r\n4\r\n", "spiaggia", 3, 4},
        {"'my beach'\n2\n1\n", "my beach", 2, 1},
        {"abcdefghijklmnopqrst\n1\n1\n", "abcdefghijklmnop", 1, 1},  // lido keeps 16 characters
        {"\n\nprova, more\n 2 7\n5\n", "prova", 2, 5},  // empty lines passed, extra values ignored
    };
    for (const Case& c : cases) {
        Answers answers = parseAnswers(c.bytes, "answers.txt");
        EXPECT_EQ(answers.base, c.base) << c.bytes;
        EXPECT_EQ(answers.shape.years, c.years) << c.bytes;
        EXPECT_EQ(answers.shape.files, c.files) << c.bytes;
    }
}

TEST(Answers, RefusalsNameTheLineAndLidosError) {
    struct Case {
        const char* bytes;
        const char* message;
        const char* code;
    };
    const Case cases[] = {
        {"prova\n3.0\n4\n", "answers.txt: line 2: the number of years: ", "(F6101)"},
        {"prova\n2\n", "answers.txt: line 2: the number of files: ", "(F6501)"},
        {"", "answers.txt: line 1: the base name: ", "(F6501)"},
    };
    for (const Case& c : cases) {
        try {
            parseAnswers(c.bytes, "answers.txt");
            ADD_FAILURE() << "accepted: " << c.bytes;
        } catch (const InputError& error) {
            std::string what = error.what();
            // Start and end are tested separately, which leaves the wording between the name of
            // the answer and lido's error code free to change.
            EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
            EXPECT_TRUE(what.ends_with(c.code)) << what;
        }
    }
}

}  // namespace
}  // namespace lido::plot
