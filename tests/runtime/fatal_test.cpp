/*
 * Checks the report text of errors built from a bare number and message, and the list of open
 * files that are closed once an error has occurred.
 */
#include "runtime/fatal.h"

#include <gtest/gtest.h>

namespace lido {
namespace {

TEST(Report, LayoutOfAnInputOutputError) {
    RunTimeError error = RunTimeError::io(6416, IoAction::Open, "  costa.inp ", "no such file");
    EXPECT_EQ(error.report(), "\r\nrun-time error F6416: OPEN(costa.inp)\r\n- no such file\r\n");
    EXPECT_EQ(RunTimeError::io(6421, IoAction::Close, "a.scr", "m").report(),
              "\r\nrun-time error F6421: CLOSE(a.scr)\r\n- m\r\n");
}

TEST(Report, LayoutOfAnArithmeticError) {
    EXPECT_EQ(RunTimeError::math(6101, "floating-point error: invalid").report(),
              "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n");
}

// Counts its closings, so a file closed twice or not at all shows up.
struct CountingFile : OpenFile {
    int closes = 0;
    void closeAfterError() noexcept override { ++closes; }
};

TEST(OpenFiles, ClosedOnceAfterError) {
    CountingFile first, second, gone;
    registerOpenFile(&first);
    registerOpenFile(&gone);
    registerOpenFile(&second);
    unregisterOpenFile(&gone);
    closeOpenFilesAfterError();
    // The second call must find nothing left to close: each count stays at 1.
    closeOpenFilesAfterError();
    EXPECT_EQ(first.closes, 1);
    EXPECT_EQ(second.closes, 1);
    EXPECT_EQ(gone.closes, 0);
}

}  // namespace
}  // namespace lido
