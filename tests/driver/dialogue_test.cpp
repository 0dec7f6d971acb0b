// The console dialogue of the real program, byte for byte, with standard input from a file, a
// pipe and a pseudo-terminal.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "run_program.h"
#include "sessions.h"

namespace lido::testing {
namespace {

const std::string kBanner =
    "L.I.D.O.\r\nProgramma per la determinazione dell'evoluzione\r\ndella linea di costa\r\n"
    "(ver.4 del 29/12/2001)\r\n";
const std::string kQuestions =
    "Inserire un nome per i file\r\nInserire il numero di anni per la simulazione\r\n"
    "Inserire il numero di file da caricare";

struct Dialogue : ::testing::TestWithParam<InputMode> {
    TempDir dir;

    // Runs the program, and the same dialogue in process on a copy of the folder in memory,
    // which must give the program's bytes.
    RunResult run(const std::string& input, std::vector<std::string> args = {}) {
        io::MemoryFolder folder(filesOf(dir.path()));
        io::MemoryStreams streams(input);
        streams.terminal = terminal();
        driver::Session session(folder, streams, args);
        const int status = session.run();
        RunOptions options;
        options.input = input;
        options.mode = GetParam();
        options.workDir = dir.path();
        options.args = std::move(args);
        RunResult result = runLido(options);
        EXPECT_EQ(status, result.exitStatus);
        EXPECT_EQ(streams.out, result.out);
        EXPECT_EQ(streams.err, result.err);
        EXPECT_TRUE(folder.files() == filesOf(dir.path())) << "the files differ";
        return result;
    }
    bool terminal() const { return GetParam() == InputMode::Terminal; }
    // In a terminal the input ends with Ctrl-D at the start of a line.
    std::string endOfInput() const { return terminal() ? "\x04" : ""; }
};

TEST_P(Dialogue, NoRuns) {
    dir.write("costa.inp", "1\n1 1\n");
    RunResult result = run("prova\n0\n0\n");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + kQuestions + "\r\n");
    EXPECT_EQ(result.err, "");
}

TEST_P(Dialogue, ProgressLines) {
    dir.write("costa.inp", uniformCosta(2, 100, 95));
    dir.write("prova_001_lido.out", WaveFile().uniformRows(2, 1, 5, 0).text());
    dir.write("prova_002_lido.out", WaveFile().uniformRows(2, 1, 5, 0).text());
    RunResult result = run("prova\n2\n2\n");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + kQuestions +
                              "\r\nAnno          1     file          1"
                              "\r\nAnno          1     file          2"
                              "\r\nAnno          2     file          1"
                              "\r\nAnno          2     file          2\r\n");
    for (const char* name :
         {"prova_001_001.scr", "prova_001_002.scr", "prova_002_001.scr", "prova_002_002.scr"}) {
        EXPECT_TRUE(dir.exists(name)) << name;
    }
}

TEST_P(Dialogue, AnswersSpreadOverLines) {
    // An empty line does not complete a read; a second value on an answer line is discarded and
    // the next question waits for a new line; a null answer leaves years at 0.
    dir.write("costa.inp", "1\n1 1\n");
    RunResult result = run("\nprova 3\n5 3\n,\n");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, kBanner + kQuestions + "\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"costa.inp"});
}

TEST_P(Dialogue, MalformedAnswer) {
    RunResult result = run("prova\n3.5\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.substr(0, 37), "\r\nrun-time error F6101: READ(CON)\r\n- ");
    EXPECT_EQ(result.err.substr(result.err.size() - 2), "\r\n");
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3);
    // In a terminal the question's line end went out before the read and the line end is still
    // pending, so the output ends with an empty line.
    const std::string asked = kBanner +
                              "Inserire un nome per i file\r\n"
                              "Inserire il numero di anni per la simulazione\r\n";
    EXPECT_EQ(result.out, terminal() ? asked + "\r\n" : asked);
}

TEST_P(Dialogue, EndOfInputAtTheFirstQuestion) {
    RunResult result = run(terminal() ? "\x1a\n" : "");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.substr(0, 35), "\r\nrun-time error F6501: READ(CON)\r\n");
}

TEST(TerminalDialogue, CtrlZEndsTheInputWhereItWouldSuspend) {
    // On a user's terminal Ctrl-Z is the suspend key; the program turns it off while it runs so
    // that a typed Ctrl-Z ends the input, and puts it back at the end.
    for (const char* input : {"\x1a\n", "prova\n\x1a\n"}) {
        TempDir dir;
        RunOptions options;
        options.input = input;
        options.mode = InputMode::Terminal;
        options.suspendKey = true;
        options.typeAfter = "Inserire un nome per i file";  // typed once the question is there
        options.workDir = dir.path();
        options.timeoutSeconds = 10;
        RunResult result = runLido(options);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err.substr(0, 35), "\r\nrun-time error F6501: READ(CON)\r\n");
        EXPECT_EQ(result.suspendKeyAfter, 26);
    }
}

TEST_P(Dialogue, MissingCoastline) {
    RunResult result = run("prova\n1\n1\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.substr(0, 41), "\r\nrun-time error F6416: OPEN(costa.inp)\r\n");
    EXPECT_EQ(result.out, kBanner + kQuestions + "\r\n");
}

TEST_P(Dialogue, NullBaseNameTakesNamesFromTheCommandLineThenAsks) {
    dir.write("costa.inp", uniformCosta(1, 100, 95));
    dir.write("w1.out", WaveFile().uniformRows(1, 1, 5, 0).text());
    RunResult result = run("''\n1\n1\n  \nout.scr\n" + endOfInput(), {"w1.out"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // The wave file comes from the argument; the script name is asked for, twice, since the
    // first answer is blank.
    const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 50? ";
    EXPECT_EQ(result.out, kBanner + kQuestions + "\r\n" + prompt + prompt +
                              "Anno          1     file          1\r\n");
    EXPECT_EQ(dir.read("out.scr"), "osmode 0\r\n_pline\r\n100.00,0.00\r\n\r\n");
}

TEST_P(Dialogue, QuotedBaseNames) {
    dir.write("costa.inp", uniformCosta(1, 100, 95));
    dir.write("_001_lido.out", WaveFile().uniformRows(1, 1, 5, 0).text());
    dir.write("ab_001_lido.out", WaveFile().uniformRows(1, 1, 5, 0).text());
    RunResult blank = run("'   '\n1\n1\n");
    EXPECT_EQ(blank.exitStatus, 0) << blank.err;
    EXPECT_TRUE(dir.exists("_001_001.scr"));
    // Leading blanks stay in the composed text but not in the name handed to the system.
    RunResult leading = run("'  ab'\n1\n1\n");
    EXPECT_EQ(leading.exitStatus, 0) << leading.err;
    EXPECT_TRUE(dir.exists("ab_001_001.scr"));
}

TEST_P(Dialogue, LongBaseNameCutsTheScriptName) {
    dir.write("costa.inp", uniformCosta(1, 100, 95));
    dir.write("abcdefghijklmn_001_lido.o", WaveFile().uniformRows(1, 1, 5, 0).text());
    RunResult result = run("abcdefghijklmnopqrst\n1\n1\n");  // kept to 16 characters
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err.substr(0, 57),
              "\r\nrun-time error F6416: OPEN(abcdefghijklmnop_001_lido)\r\n");
    RunResult fourteen = run("abcdefghijklmn\n1\n1\n");
    EXPECT_EQ(fourteen.exitStatus, 0) << fourteen.err;
    EXPECT_TRUE(dir.exists("abcdefghijklmn_001_001.sc"));
}

INSTANTIATE_TEST_SUITE_P(InputModes, Dialogue,
                         ::testing::Values(InputMode::File, InputMode::Pipe, InputMode::Terminal),
                         [](const ::testing::TestParamInfo<InputMode>& info) {
                             switch (info.param) {
                                 case InputMode::File:
                                     return "File";
                                 case InputMode::Pipe:
                                     return "Pipe";
                                 default:
                                     return "Terminal";
                             }
                         });

}  // namespace
}  // namespace lido::testing
