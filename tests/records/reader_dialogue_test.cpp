// The keyboard reader in a real process: standard input from a file, a pipe or a terminal, the
// console's pending line ends around each read, the name prompt and the reports of failures.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "permissions.h"
#include "run_program.h"

#ifndef READER_PROBE
#error "READER_PROBE must name the reader probe executable"
#endif

namespace {

using lido::testing::InputMode;
using lido::testing::RunOptions;
using lido::testing::RunResult;
using lido::testing::TempDir;

// The prompt ends without a line end, so the answer is typed on the same line, and repeated
// prompts follow each other directly in captured output.
const std::string kPrompt20 = "File name missing or blank - please enter file name\r\nUNIT 20? ";
const std::string kPrompt50 = "File name missing or blank - please enter file name\r\nUNIT 50? ";

// A report starts with a line end of its own, so it begins on a fresh line even if the console's
// last line is unfinished.
std::string report(const std::string& head, const std::string& description) {
    return "\r\nrun-time error " + head + "\r\n- " + description + "\r\n";
}

// The arguments list the probe's reads. Each prints a question Q1, Q2 and so on, then the result
// in braces: t16 reads a text shown in brackets and padded to 16 characters, i an integer. An
// underscore stands for a destination the read left unchanged.
RunResult probe(InputMode mode, std::vector<std::string> args, std::string input,
                const std::filesystem::path& workDir = {}) {
    RunOptions options;
    options.mode = mode;
    options.args = std::move(args);
    options.input = std::move(input);
    options.workDir = workDir;
    // Sets a limit on the run, since a reader that wrongly waits for more input would otherwise
    // hang the test.
    options.timeoutSeconds = 20;
    return lido::testing::runProgram(READER_PROBE, options);
}

const char* modeName(InputMode mode) {
    switch (mode) {
        case InputMode::File:
            return "file";
        case InputMode::Pipe:
            return "pipe";
        case InputMode::Terminal:
            return "terminal";
    }
    // Reached only for a value outside the enumeration; without it the function could end with no
    // return value.
    return "?";
}

// Files and pipes are expected to give the same console output, so tests whose expected text
// differs for a terminal loop over these two.
constexpr InputMode kStreams[] = {InputMode::File, InputMode::Pipe};
constexpr InputMode kAllModes[] = {InputMode::File, InputMode::Pipe, InputMode::Terminal};

// ---------------------------------------------------------------------------------------------
// The dialogue: where the question's line end goes
// ---------------------------------------------------------------------------------------------

TEST(KeyboardDialogue, TerminalGetsTheLineEndBeforeTheRead) {
    RunResult run = probe(InputMode::Terminal, {"t16", "i"}, "prova\n3\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    // The answer is typed (and echoed) on the line under the question, so nothing is pending
    // after it: the next question starts without a line end.
    EXPECT_EQ(run.out, "Q1\r\n{[prova           ]}Q2\r\n{3}");
}

TEST(KeyboardDialogue, RedirectedInputGetsTheLineEndWithTheNextLine) {
    for (InputMode mode : kStreams) {
        SCOPED_TRACE(modeName(mode));
        RunResult run = probe(mode, {"t16", "i"}, "prova\n3\n");
        EXPECT_EQ(run.exitStatus, 0);
        // The line end of Q2 has no following line to go out with, so it is written when the
        // program ends.
        EXPECT_EQ(run.out, "Q1{[prova           ]}\r\nQ2{3}\r\n");
    }
}

// Blank lines, with or without spaces, do not count as an answer: the integer read goes on until
// it finds the 5.
TEST(KeyboardDialogue, EmptyTypedLinesDoNotCompleteARead) {
    RunResult run = probe(InputMode::Terminal, {"i"}, "\n   \n5\n");
    EXPECT_EQ(run.exitStatus, 0);
    // One line end for the question, however many lines the read takes.
    EXPECT_EQ(run.out, "Q1\r\n{5}");
}

// Each read starts on a new line and the unused rest of the previous one is dropped. The 3 after
// "prova" therefore never reaches the second read, which takes 4.
TEST(KeyboardDialogue, TwoAnswersOnOneLine) {
    RunResult run = probe(InputMode::Terminal, {"t16", "i"}, "prova 3\n4\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Q1\r\n{[prova           ]}Q2\r\n{4}");
    for (InputMode mode : kStreams) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(probe(mode, {"t16", "i"}, "prova 3\n4\n").out,
                  "Q1{[prova           ]}\r\nQ2{4}\r\n");
    }
}

// A lone comma, a slash and an empty quoted text are each tried on another type of destination.
// All of them complete the read without storing anything, unlike a blank line, which makes the
// reader go on to the next.
TEST(KeyboardDialogue, NullAnswersLeaveTheDestinations) {
    RunResult run = probe(InputMode::Terminal, {"t4", "i", "r"}, ",\n/\n''\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Q1\r\n{_}Q2\r\n{_}Q3\r\n{_}");
    for (InputMode mode : kStreams) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(probe(mode, {"t4", "i", "r"}, ",\n/\n''\n").out, "Q1{_}\r\nQ2{_}\r\nQ3{_}\r\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Typed lines and failed reads
// ---------------------------------------------------------------------------------------------

TEST(TypedLineLimit, OneHundredThirtyCharactersAreRead) {
    // The longest line accepted; its line end is not counted.
    const std::string line(130, 'x');
    RunResult run = probe(InputMode::Terminal, {"t130"}, line + "\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Q1\r\n{[" + line + "]}");
}

// The read wants a single character, but the limit applies to the whole typed line, so it fails
// all the same. The second line end in the output is the one the failed read left pending.
TEST(TypedLineLimit, OneHundredThirtyOneCharactersFail) {
    RunResult run = probe(InputMode::Terminal, {"t1"}, std::string(131, 'x') + "\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6407: READ(CON)", "typed line longer than 130 characters"));
    EXPECT_EQ(run.out, "Q1\r\n\r\n");
}

TEST(TypedLineLimit, RedirectedInputHasNoLimit) {
    for (InputMode mode : kStreams) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(probe(mode, {"t1"}, std::string(131, 'x') + "\n").out, "Q1{[x]}\r\n");
        // The value comes first and ten million characters follow it on the same line. They must
        // be skipped up to the line end, so that the second read finds the 2.
        RunResult run = probe(mode, {"i", "i"}, "1 " + std::string(10'000'000, 'x') + "\n2\n");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.out, "Q1{1}\r\nQ2{2}\r\n");
    }
}

// The text before the Ctrl-Z does not save the read: a typed line that ends with this character
// counts as the end of input, not as the answer "prova".
TEST(EndOfInput, CtrlZAtTheEndOfATypedLine) {
    RunResult run = probe(InputMode::Terminal, {"t16"}, "prova\x1a\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6501: READ(CON)", "end of input before the read is complete"));
    EXPECT_EQ(run.out, "Q1\r\n\r\n");
}

TEST(EndOfInput, CtrlZIsAByteInRedirectedInput) {
    for (InputMode mode : kStreams) {
        SCOPED_TRACE(modeName(mode));
        EXPECT_EQ(probe(mode, {"t1"}, "\x1a\n").out, "Q1{[\x1a]}\r\n");
    }
}

TEST(EndOfInput, NoMoreInput) {
    for (InputMode mode : kAllModes) {
        SCOPED_TRACE(modeName(mode));
        // A terminal has no end of its own, so the byte 4, Ctrl-D, is typed at the start of a line
        // to signal it. A file or pipe simply runs out. In each mode the 7 answers the first read
        // and the second one fails.
        RunResult run = probe(mode, {"i", "i"}, mode == InputMode::Terminal ? "7\n\x04" : "7\n");
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, report("F6501: READ(CON)", "end of input before the read is complete"));
    }
}

TEST(FailedRead, TerminalEndsWithAnExtraLineEnd) {
    RunResult run = probe(InputMode::Terminal, {"i"}, "3.5\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6101: READ(CON)", "invalid character in an integer value"));
    // The question's line end went out before the read; the failed read leaves it pending, so
    // the exit writes another one.
    EXPECT_EQ(run.out, "Q1\r\n\r\n");
}

TEST(FailedRead, RedirectedInputEndsWithTheQuestionsLineEnd) {
    for (InputMode mode : kStreams) {
        SCOPED_TRACE(modeName(mode));
        // The 3 alone would be a valid integer, but the point after it makes the whole value
        // invalid instead of ending it.
        RunResult run = probe(mode, {"i"}, "3.5\n");
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, report("F6101: READ(CON)", "invalid character in an integer value"));
        // Nothing was written before the read here, so the exit writes one line end, where a
        // terminal shows two.
        EXPECT_EQ(run.out, "Q1\r\n");
    }
}

TEST(FailedRead, LinesUsedBeforeTheFailingOneAreConfirmed) {
    // The first typed line is used without error, so the line end is no longer pending when
    // the read fails on the second.
    RunResult run = probe(InputMode::Terminal, {"i,i"}, "1\nx\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6101: READ(CON)", "invalid character in an integer value"));
    EXPECT_EQ(run.out, "Q1\r\n");
}

// ---------------------------------------------------------------------------------------------
// Names for empty name texts
// ---------------------------------------------------------------------------------------------

TEST(NamePrompt, CommandLineNamesThenThePrompt) {
    for (InputMode mode : kAllModes) {
        SCOPED_TRACE(modeName(mode));
        // Names after "--" are used in order with outer blanks removed, and the blank one is
        // passed over without a prompt, so the second read gets b.inp. The third finds no name
        // left and prompts: an empty line, a blank line and then c.inp make three prompts.
        RunResult run = probe(mode, {"n20", "n20", "n20", "--", "  a.inp ", "   ", "b.inp"},
                              "\n   \n  c.inp  \n");
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "");
        // The same text is expected in each mode: the prompt starts on a new line even with
        // redirected input, and nothing is pending after the answer.
        EXPECT_EQ(run.out, "Q1{a.inp}\r\nQ2{b.inp}\r\nQ3\r\n" + kPrompt20 + kPrompt20 + kPrompt20 +
                               "{c.inp}");
    }
}

TEST(NamePrompt, EndOfInputAtThePrompt) {
    for (InputMode mode : kAllModes) {
        SCOPED_TRACE(modeName(mode));
        RunResult run = probe(mode, {"n50"}, mode == InputMode::Terminal ? "\x04" : "");
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, report("F6501: READ(CON)", "end of input before the read is complete"));
        // Unlike a failed read after a question, a failure at the prompt adds no line end, so the
        // output stops right after the prompt.
        EXPECT_EQ(run.out, "Q1\r\n" + kPrompt50);
    }
}

TEST(NamePrompt, TypedNameOpensTheFile) {
    TempDir dir;
    dir.write("costa.inp", "3\n");
    // The name between the colons is empty, so it is asked for; the typed name is then looked up
    // in the working directory, and the integer comes from that file.
    RunResult run = probe(InputMode::Terminal, {"f20::i"}, "costa.inp\n", dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "Q1\r\n" + kPrompt20 + "{3}");
}

// ---------------------------------------------------------------------------------------------
// Input files that cannot be opened or read
// ---------------------------------------------------------------------------------------------

TEST(OpenFailures, MissingFile) {
    TempDir dir;
    // The blanks around the name are removed before the open, as the name in the report shows.
    RunResult run = probe(InputMode::File, {"f15:  costa.inp  :i"}, "", dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              report("F6416: OPEN(costa.inp)", "file not found: no such file or directory"));
    EXPECT_EQ(run.out, "Q1\r\n");
    // The failed open must not leave a new empty file behind.
    EXPECT_FALSE(dir.exists("costa.inp"));
}

TEST(OpenFailures, DirectoryCannotBeRead) {
    TempDir dir;
    // A directory gets past the open and fails at the first read, so the report names READ and not
    // OPEN.
    std::filesystem::create_directory(dir.path() / "costa.inp");
    RunResult run = probe(InputMode::File, {"f15:costa.inp:i"}, "", dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6500: READ(costa.inp)", "the input cannot be read"));
}

// Runs the probe as an unprivileged user on a file with the given permissions.
RunResult probeUnprivileged(mode_t permissions) {
    TempDir dir;
    dir.write("costa.inp", "3\n");
    // Set after the contents are written, because these modes may no longer allow the file to be
    // opened.
    std::filesystem::permissions(dir.path() / "costa.inp",
                                 static_cast<std::filesystem::perms>(permissions));
    RunOptions options;
    options.args = {"f15:costa.inp:i"};
    options.workDir = dir.path();
    // A privileged user can open files whatever their permission bits say, so the refusals would
    // not occur without this.
    options.dropPrivileges = true;
    return lido::testing::runProgram(READER_PROBE, options);
}

TEST(OpenFailures, UnreadableFile) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    RunResult run = probeUnprivileged(0000);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6414: OPEN(costa.inp)",
                              "access denied: permission to open the file refused"));
}

TEST(OpenFailures, WriteOnlyFileOpensButCannotBeRead) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    // Mode 0222 allows writing and no reading. The open succeeds and the failure comes at the
    // read, with F6500 instead of the F6414 that a file with no permissions gives.
    RunResult run = probeUnprivileged(0222);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, report("F6500: READ(costa.inp)", "the input cannot be read"));
}

}  // namespace
