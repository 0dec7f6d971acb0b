// The console line writer's layout, written into a pipe and read back byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "records/console.h"
#include "runtime/errors.h"

namespace lido::records {
namespace {

// A writer whose output goes into a pipe; `bytes()` returns everything written so far.
class Captured {
  public:
    explicit Captured(bool terminal) {
        EXPECT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
        streams_.emplace(0, fds_[1], 2);
        writer_.emplace(*streams_, terminal);
    }
    ~Captured() {
        close(fds_[0]);
        close(fds_[1]);
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    ConsoleWriter& writer() { return *writer_; }
    std::string bytes() {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            text_.append(buffer, static_cast<std::size_t>(got));
        }
        return text_;
    }

  private:
    int fds_[2];
    std::optional<io::RealStreams> streams_;
    std::optional<ConsoleWriter> writer_;
    std::string text_;
};

TEST(ConsoleLayout, Lines) {
    const std::string hundred(100, 'a');
    const std::string seventyNine(79, 'b');
    struct Case {
        const char* what;
        void (*write)(ConsoleWriter&, const std::string&, const std::string&);
        std::string bytes;
    } cases[] = {
        {"progress line",
         [](ConsoleWriter& w, const std::string&, const std::string&) {
             w.writeLine({"Anno", 12, "     file", 105});
         },
         "Anno         12     file        105"},
        {"two integers in a row take 11 and 12 columns",
         [](ConsoleWriter& w, const std::string&, const std::string&) {
             w.writeLine({1, 2});
         },
         "          1           2"},
        {"the most negative integer fills its 11 columns",
         [](ConsoleWriter& w, const std::string&, const std::string&) {
             w.writeLine({"x", -2147483647 - 1});
         },
         "x-2147483648"},
        {"100 characters make two lines",
         [](ConsoleWriter& w, const std::string& h, const std::string&) { w.writeLine({h}); },
         std::string(79, 'a') + "\r\n" + std::string(21, 'a')},
        {"79 characters make a line and an empty one",
         [](ConsoleWriter& w, const std::string&, const std::string& s) { w.writeLine({s}); },
         std::string(79, 'b') + "\r\n"},
        {"an empty item is an empty line",
         [](ConsoleWriter& w, const std::string&, const std::string&) { w.writeLine({""}); }, ""},
        {"an integer that does not fit moves without its first column",
         [](ConsoleWriter& w, const std::string&, const std::string&) {
             w.writeLine({std::string_view("........................................"
                                           "..............................."),
                          7, 8});
         },
         std::string(71, '.') + "\r\n         7           8"},
    };
    for (const Case& c : cases) {
        Captured out(false);
        c.write(out.writer(), hundred, seventyNine);
        EXPECT_EQ(out.bytes(), c.bytes) << c.what;
        out.writer().finishConsole();
        EXPECT_EQ(out.bytes(), c.bytes + "\r\n") << c.what;
    }
}

TEST(ConsoleLayout, IntegerAfterAWrapCountsItsMissingColumn) {
    // After a move the line has 79 - 11 = 68 free columns although the field shows only 10: a
    // 68-character text fills them, and the line ends there with an empty line after it.
    Captured out(false);
    out.writer().writeLine(
        {std::string_view(std::string(75, 'x')), 5, std::string_view(std::string(68, 'y'))});
    EXPECT_EQ(out.bytes(), std::string(75, 'x') + "\r\n         5" + std::string(68, 'y') + "\r\n");
}

TEST(ConsoleLineEnds, FileAndTerminal) {
    // Not a terminal dialogue: each line end goes out with the next line or at the end.
    Captured file(false);
    file.writer().writeLine({"question"});
    file.writer().beforeKeyboardRead();
    file.writer().afterKeyboardRead();
    EXPECT_EQ(file.bytes(), "question");
    file.writer().writeLine({"next"});
    file.writer().finishConsole();
    EXPECT_EQ(file.bytes(), "question\r\nnext\r\n");

    // A terminal dialogue: the line end goes out before the read; the typed line ends the line.
    Captured terminal(true);
    terminal.writer().writeLine({"question"});
    terminal.writer().beforeKeyboardRead();
    EXPECT_EQ(terminal.bytes(), "question\r\n");
    terminal.writer().afterKeyboardRead();
    terminal.writer().writeLine({"next"});
    terminal.writer().finishConsole();
    EXPECT_EQ(terminal.bytes(), "question\r\nnext\r\n");

    // A read that fails leaves the line end pending: the end writes one more.
    Captured failed(true);
    failed.writer().writeLine({"question"});
    failed.writer().beforeKeyboardRead();
    failed.writer().finishConsole();
    EXPECT_EQ(failed.bytes(), "question\r\n\r\n");
}

TEST(ConsoleWriteFailures, ReportedForTheConsole) {
    struct Case {
        const char* path;
        int number;
    } cases[] = {{"/dev/full", 6422}};
    for (const Case& c : cases) {
        int fd = open(c.path, O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        io::RealStreams streams(0, fd, 2);
        ConsoleWriter writer(streams, false);
        try {
            writer.writeLine({"x"});
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(error.report().substr(0, 38), "\r\nrun-time error F6422: WRITE(CON)\r\n- ");
        }
        close(fd);
    }
    // A descriptor open for reading only: access denied.
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    io::RealStreams readOnlyStreams(0, fd, 2);
    ConsoleWriter readOnly(readOnlyStreams, false);
    try {
        readOnly.writeLine({"x"});
        ADD_FAILURE() << "no error for a read-only descriptor";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 6421);
    }
    close(fd);
}

}  // namespace
}  // namespace lido::records
