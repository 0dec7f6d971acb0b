/*
 * Checks what a user sees when a run ends in an error, and keeps the README in step with it. One
 * group of tests fixes the layout of the report and the choice of error for each system reason.
 * The other reads the README's table into a map from code to remedy and compares it with
 * errorTable() in both directions, so a change to either side has to be made in the other too.
 */
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace lido {
namespace {

TEST(Report, LayoutOfAnInputOutputError) {
    // The blanks around the file name are dropped in the report, and lines end in CR LF, including
    // the empty one that comes first.
    const RunTimeError error(Error::NotFound, IoAction::Open, "  costa.inp ");
    EXPECT_EQ(error.report(),
              "\r\nrun-time error F6416: OPEN(costa.inp)\r\n"
              "- file not found: no such file or directory\r\n");
    EXPECT_EQ(RunTimeError(Error::WriteDenied, IoAction::Close, "a.scr").report(),
              "\r\nrun-time error F6421: CLOSE(a.scr)\r\n"
              "- access denied: the file cannot be written\r\n");
}

TEST(Report, LayoutOfAnArithmeticError) {
    // An arithmetic error has no file or action to name, so MATH stands in their place and the
    // code starts with M.
    EXPECT_EQ(RunTimeError(Error::Invalid).report(),
              "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n");
    EXPECT_EQ(RunTimeError(Error::SineTotalLoss).report(),
              "\r\nrun-time error M6205: MATH\r\n- sin: TLOSS error\r\n");
}

TEST(Report, ThePlaceIsNeverShown) {
    RunTimeError error(Error::EndOfInput, IoAction::Read, "costa.inp");
    // The text is taken before the place is filled in, so the comparison shows that line, column
    // and step leave it alone.
    const std::string plain = error.report();
    error.place().line = 7;
    error.place().column = 3;
    error.place().step = 12;
    EXPECT_EQ(error.report(), plain);
}

TEST(SystemReasons, ChooseTheError) {
    struct Case {
        int reason;
        const char* open;
        const char* write;
    } cases[] = {
        {ENOENT, "F6416", "F6423"}, {ENOTDIR, "F6416", "F6423"}, {EACCES, "F6414", "F6421"},
        {EISDIR, "F6414", "F6423"}, {EEXIST, "F6415", "F6423"},  {ENAMETOOLONG, "F6412", "F6423"},
        {EMFILE, "F6417", "F6423"}, {ENOSPC, "F6410", "F6422"},  {EBADF, "F6410", "F6421"},
        {EPIPE, "F6410", "F6423"},
    };
    // One reason can give different errors for opening and writing: ENOSPC is F6410 on an open but
    // F6422 on a write.
    for (const Case& c : cases) {
        EXPECT_EQ(errorCode(openError(c.reason)), c.open) << c.reason;
        EXPECT_EQ(errorCode(writeError(c.reason)), c.write) << c.reason;
    }
}

// The README's table of run-time errors: "| F6416 | meaning | what to do |", by code.
std::map<std::string, std::string> readmeRemedies() {
    std::ifstream in(LIDO_README);
    EXPECT_TRUE(in) << LIDO_README;
    std::map<std::string, std::string> remedies;
    // Group 1 is the code, group 2 the meaning and group 3 the remedy. Both text cells need at
    // least one character that is not a blank, and neither may contain a vertical bar.
    const std::regex row(R"(^\| ([FM]\d{4}) \| ([^|]*[^ |][^|]*) \| ([^|]*[^ |][^|]*) \|$)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        // A line that starts like a row must match the whole pattern, so a damaged row fails the
        // test instead of being skipped.
        if (line.starts_with("| F") || line.starts_with("| M")) {
            EXPECT_TRUE(std::regex_match(line, match, row))
                << "a row without its meaning: " << line;
            // emplace refuses a key that is already there, which exposes a code given two rows.
            EXPECT_TRUE(remedies.emplace(match[1], match[3]).second)
                << "listed twice: " << match[1];
        }
    }
    return remedies;
}

std::set<std::string> readmeCodes() {
    std::set<std::string> codes;
    for (const auto& [code, remedy] : readmeRemedies()) {
        codes.insert(code);
    }
    return codes;
}

TEST(ErrorTable, TheReadmeListsEveryErrorTheProgramCanReportAndNoOther) {
    // Errors may share a code; the set folds them into one, as the README's single row does.
    std::set<std::string> reachable;
    for (const ErrorInfo& info : errorTable()) {
        if (info.reachable) {
            reachable.insert(errorCode(info.error));
        }
    }
    EXPECT_EQ(readmeCodes(), reachable);
}

// The README's "What to do" is the table's remedy, word for word; errors that share a code
// share it.
TEST(ErrorTable, TheReadmesRemediesAreTheTables) {
    const std::map<std::string, std::string> readme = readmeRemedies();
    for (const ErrorInfo& info : errorTable()) {
        // An entry without a row is passed over here, since the comparison of codes above already
        // catches a missing one.
        const auto row = readme.find(errorCode(info.error));
        if (row != readme.end()) {
            EXPECT_EQ(row->second, info.remedy) << errorCode(info.error);
        }
        EXPECT_FALSE(info.remedy.empty() || info.remedy.back() == '.') << errorCode(info.error);
    }
}

TEST(ErrorTable, EveryEntryHasItsLetterAndAMessage) {
    for (const ErrorInfo& info : errorTable()) {
        EXPECT_TRUE(info.letter == 'F' || info.letter == 'M');
        EXPECT_FALSE(info.message.empty());
        // The message is stored with its length, but what() returns a C string, so the byte just
        // past the end has to be the terminator.
        EXPECT_EQ(info.message.data()[info.message.size()], '\0') << "what() shows it";
    }
}

}  // namespace
}  // namespace lido
