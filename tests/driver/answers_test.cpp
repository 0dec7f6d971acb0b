// The answers on a tool's command line: the two forms, the folder, lido's arguments, the tool's
// own options, and every wrong command line as one sentence.
#include "driver/answers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.h"

namespace lido::driver {
namespace {

// A tool with a flag (--json, -j) and an option with a value (--law).
struct Tool {
    // These fields keep what the callback stored, and parse never resets them, so a Tool that is
    // used twice would carry over the options of its first command line.
    bool json = false;
    std::string law;
    AnswerArguments parse(const std::vector<std::string>& args) {
        // The callback is asked about an option of the tool's own. Returning true accepts it, and
        // returning false ends in the "unknown option" error that the wrong cases expect for
        // --frobnicate.
        return parseAnswerArguments(args, [this](CommandOption& option) {
            if (option.name() == "--json" || option.name() == "-j") {
                // Refuses a value attached to the flag: --json=yes must fail with "--json: takes
                // no value".
                option.noValue();
                json = true;
            } else if (option.key() == "law") {
                // The value is the text after "=" or else the next argument, which then no longer
                // counts as a name. "--law=" gives an empty value and is accepted, while a final
                // "--law" is an error.
                law = option.value();
            } else {
                return false;
            }
            return true;
        });
    }
};

// Options may stand between the names: "-", "--law", "cerc", "1", "-j", "2", "dir" leaves the
// names "-", "1", "2" and "dir", three answers and the folder. A lone "-" is a name, not an
// option. After "--" the words go to lidoArguments unread, so a --json there leaves the tool's
// flag false.
TEST(AnswerArguments, TheTwoFormsTheFolderAndLidosArguments) {
    struct Case {
        std::vector<std::string> args;
        // Set only in the --answers form; the form with three names leaves it empty and fills
        // lines instead.
        std::optional<std::string> file;
        std::vector<std::string> lines;
        std::string folder;
        std::vector<std::string> lidoArguments;
        bool json;
        std::string law;
    } const cases[] = {
        {{"--answers", "a.txt"}, "a.txt", {}, ".", {}, false, ""},
        {{"-a", "-", "there"}, "-", {}, "there", {}, false, ""},
        {{"--answers=a b", "--json", "f"}, "a b", {}, "f", {}, true, ""},
        {{"p", "1", "2"}, {}, {"p", "1", "2"}, ".", {}, false, ""},
        {{"-", "--law", "cerc", "1", "-j", "2", "dir"},
         {},
         {"-", "1", "2"},
         "dir",
         {},
         true,
         "cerc"},
        {{"--law=", "p", "1", "1", "--", "--json", "x"},
         {},
         {"p", "1", "1"},
         ".",
         {"--json", "x"},
         false,
         ""},
    };
    for (const Case& c : cases) {
        Tool tool;
        const AnswerArguments got = tool.parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_FALSE(got.help);
        EXPECT_EQ(got.file, c.file);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_EQ(got.folder, c.folder);
        EXPECT_EQ(got.lidoArguments, c.lidoArguments);
        EXPECT_EQ(tool.json, c.json);
        EXPECT_EQ(tool.law, c.law);
    }
    // --help stops every other check.
    EXPECT_TRUE(Tool().parse({"-h", "p"}).help);
}

TEST(AnswerArguments, WrongCommandLinesInOneSentence) {
    struct Case {
        // With --answers the file's own name is not counted, so "-a f . x" reports 2 names.
        // Control characters are shown as \x and two hex digits, which keeps the message on one
        // line.
        std::vector<std::string> args;
        const char* what;
    } const cases[] = {
        {{}, "give the answers: --answers FILE, or BASE YEARS FILES (0 names given)"},
        {{"p", "1", "1", ".", "x"},
         "give the answers: --answers FILE, or BASE YEARS FILES (5 names "
         "given)"},
        {{"-a", "f", ".", "x"}, "with --answers, give at most a folder (2 names given)"},
        {{"--answers"}, "--answers: needs the name of a file"},
        {{"-a", "f", "--answers=g"}, "--answers: given twice"},
        {{"--frobnicate", "p", "1", "1"}, "unknown option \"--frobnicate\""},
        {{"-x\x01", "p", "1", "1"}, "unknown option \"-x\\x01\""},
        {{"--json=yes", "p", "1", "1"}, "--json: takes no value"},
        {{"--help=me"}, "--help: takes no value"},
        {{"p", "1", "1", "--law"}, "--law: needs a value"},
        {{"p\nq", "1", "1"}, "the answer \"p\\x0aq\" holds a line end: give one answer line each"},
    };
    for (const Case& c : cases) {
        try {
            // A fresh Tool for each case; reaching the next line means that nothing was thrown.
            Tool().parse(c.args);
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const CommandLineError& error) {
            EXPECT_STREQ(error.what(), c.what);
        }
    }
}

TEST(AnswerArguments, TheAnswersBytes) {
    io::MemoryStreams streams("'p'\r\n2\r\n3\r\n");
    AnswerArguments lines;
    lines.lines = {"p", "2", "3"};
    // Each answer gets a line feed of its own and the streams stay unread, so the "-" form below
    // still finds the whole input and returns it unchanged, quotes and CR LF included.
    EXPECT_EQ(answerBytes(lines, streams), "p\n2\n3\n");
    AnswerArguments input;
    input.file = "-";
    EXPECT_EQ(answerBytes(input, streams), "'p'\r\n2\r\n3\r\n");

    testing::TempDir dir;
    dir.write("a.txt", "p\n1\n1\n");
    std::filesystem::create_directory(dir.path() / "folder");
    const std::string path = dir.path().string();
    // The limit is inclusive: the file holds exactly 6 bytes and is read with a limit of 6, but
    // refused with 5.
    EXPECT_EQ(readArgumentFile("answers", path + "/a.txt", nullptr, 6), "p\n1\n1\n");
    const struct {
        std::string path;
        std::size_t limit;
        std::string what;
    } wrong[] = {
        {path + "/a.txt", 5, "--structures: \"" + path + "/a.txt\" holds more than 5 bytes"},
        {path + "/none", 9, "--structures: cannot read \"" + path + "/none\": No such file"},
        {path + "/folder", 9, "--structures: \"" + path + "/folder\" is a folder, not a file"},
        {"-", 9, "--structures: cannot read \"-\": No such file"},  // no standard input given
    };
    for (const auto& w : wrong) {
        try {
            readArgumentFile("structures", w.path, nullptr, w.limit);
            ADD_FAILURE() << "read: " << w.path;
        } catch (const CommandLineError& error) {
            // Only the start of the message is compared, since the system's own wording may go on
            // after "No such file".
            EXPECT_EQ(std::string(error.what()).rfind(w.what, 0), 0U) << error.what();
        }
    }
}

}  // namespace
}  // namespace lido::driver
