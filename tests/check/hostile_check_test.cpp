// The hostile battery through lido-check: on every folder of the battery (10 MB lines, zero
// bytes, boundary values, 10001 points, a folder named costa.inp, a full disk, a read-only
// folder) the check, under ulimit -v 2000000 and a time limit, ends with a clear report that
// foresees what the battery says lido does, never a signal, and leaves every entry of the folder
// as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hostile_cases.h"
#include "permissions.h"
#include "run_program.h"

namespace lido::testing {
namespace {

using hostile::Case;

// The report lines as the readable report shows them: without the CR LF, indented.
std::string shownReport(const std::string& err) {
    std::string shown;
    std::size_t start = 2;  // after the empty line
    while (start < err.size()) {
        const std::size_t end = err.find("\r\n", start);
        shown += "    " + err.substr(start, end - start) + "\n";
        start = end + 2;
    }
    return shown;
}

struct Hostile : ::testing::TestWithParam<Case> {};

TEST_P(Hostile, ForeseenAndNothingChanges) {
    const Case& c = GetParam();
    if (c.readOnlyFolder) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    TempDir dir;
    hostile::populate(dir, c);
    const auto before = hostile::snapshot(dir.path());
    const RunResult result = hostile::runAnswersTool(LIDO_CHECK_EXECUTABLE, {}, c, dir.path());
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("lido-check: ", 0), 0U);
    if (c.err.empty()) {
        EXPECT_TRUE(result.exitStatus == 0 || result.exitStatus == 1) << result.exitStatus;
        const std::string done =
            std::to_string(c.runsDone) + (c.runsDone == 1 ? " script" : " scripts");
        EXPECT_NE(result.out.find("Foreseen: lido ends normally, with exit status 0, after "
                                  "writing " +
                                  done + ".\n"),
                  std::string::npos)
            << result.out.substr(0, 2000);
    } else {
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.out.find("Foreseen: lido ends with exit status 1 "), std::string::npos);
        EXPECT_NE(result.out.find(", reporting:\n" + shownReport(c.err) + "Found: "),
                  std::string::npos)
            << result.out.substr(0, 2000);
    }
    EXPECT_TRUE(hostile::snapshot(dir.path()) == before) << "the check changed the folder";
}

// Every case but the one that lowers the limit of open files of lido's process after it started:
// the check reads the folder, and that limit is not in it.
std::vector<Case> folderCases() {
    std::vector<Case> all = hostile::cases();
    std::erase_if(all, [](const Case& c) { return c.fileLimitAfterStart >= 0; });
    return all;
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, Hostile, ::testing::ValuesIn(folderCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace lido::testing
