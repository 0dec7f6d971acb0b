// The free-form reader over bytes in memory, typed lines on a pseudo-terminal and files.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "reader_slots.h"
#include "real_io.h"
#include "records/reader.h"
#include "run_program.h"

namespace {

using lido::RunTimeError;
using lido::records::Destination;
using lido::records::InputFile;
using lido::records::InputSource;
using lido::records::SourceKind;

using lido::testing::floatBits;
using lido::testing::kUnsetInteger;
using lido::testing::kUnsetReal;
using lido::testing::Slot;
using lido::testing::slotsFor;

// Performs one read per layout and shows the destinations of each, " | " between reads. A
// run-time error shows as " F<number>" after the destinations of the read that failed.
std::string performReads(InputSource& source, const std::vector<std::string_view>& layouts) {
    std::string shown;
    for (std::size_t r = 0; r < layouts.size(); ++r) {
        // Fresh slots for every read, so a destination that shows as "_" was left alone by this
        // read and not by an earlier one. The source is shared, so each read starts where the one
        // before stopped.
        std::vector<Slot> slots = slotsFor(layouts[r]);
        const std::vector<Destination> destinations = lido::testing::destinationsOf(slots);
        std::string failure;
        // Only run-time errors become part of the shown text. The slots are shown after the catch,
        // so values stored before the failure stay visible: "2*1.5" into "r i" shows "1.5 _
        // F6101".
        try {
            lido::records::read(source, destinations);
        } catch (const RunTimeError& error) {
            failure = " F" + std::to_string(error.number());
        }
        if (r > 0) {
            shown += " | ";
        }
        shown += lido::testing::shown(slots);
        // A failure ends the whole sequence. Layouts after it are not tried, and the failure
        // number is the last thing in the text.
        if (!failure.empty()) {
            return shown + failure;
        }
    }
    return shown;
}

// All layouts run over one source, so the unused rest of a line and the end of input carry over
// from one read to the next.
std::string performReads(std::string_view bytes, const std::vector<std::string_view>& layouts) {
    InputSource source(bytes, "memory");
    return performReads(source, layouts);
}

// One input with one layout per read. The input is an owning string because some cases build
// theirs by concatenation; `expected` uses the format of performReads.
struct ReadCase {
    std::string input;
    std::vector<std::string_view> reads;
    std::string expected;
};

// The checks are non-fatal, so one wrong case does not hide the others. The trace is cut to 60
// characters because some inputs are over 500 long.
void checkCases(const std::vector<ReadCase>& cases) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "input \"" << c.input.substr(0, 60) << "\"");
        EXPECT_EQ(performReads(c.input, c.reads), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Separators, null values, slashes and repeat counts
// ---------------------------------------------------------------------------------------------

TEST(NullValues, CommasBlanksAndLineEnds) {
    // A comma belongs to the value before it; a comma with no value before it stands for a null
    // value. So "1.0,," gives 1 and one null, while ",2.0" gives a null and then 2. An empty
    // quoted text is null too, even for an integer. In the last case two commas supply two nulls,
    // and the third destination runs into the end of input.
    checkCases({
        {"1.0,,\n", {"r r"}, "1 _"},
        {",2.0\n", {"r r"}, "_ 2"},
        {"1.0 , 2.0\n", {"r r"}, "1 2"},
        {"1\t,\t2\n", {"i i"}, "1 2"},
        {"  ,  ,5\n", {"i i i"}, "_ _ 5"},
        {"1 ,, 2\n", {"i i i"}, "1 _ 2"},
        {"1, ,2\n", {"i i i"}, "1 _ 2"},
        {",\n", {"i"}, "_"},
        {",\n", {"t4"}, "_"},
        {"''\n", {"t4"}, "_"},
        {"''\n", {"i"}, "_"},
        {"'' 5\n", {"i i"}, "_ 5"},
        // A line end passed over between values keeps the comma state as it was.
        {"1.0,\n,2.0\n", {"r r r"}, "1 _ 2"},
        {"1.0\n,2.0\n", {"r r"}, "1 2"},
        {"1.0,\n2.0\n", {"r r"}, "1 2"},
        {",,\n", {"i i i"}, "_ _ _ F6501"},
    });
}

// After a slash the remaining destinations keep their contents and the rest of the line is
// dropped, so the next read starts on the following line: "1/2" into two integers leaves the
// second unset, and the next read takes the 3. Within quotes or parentheses a slash is an ordinary
// character.
TEST(Slash, EndsTheReadAndTheLine) {
    checkCases({
        {"1 2/\nnext\n", {"r r r r r", "t4"}, "1 2 _ _ _ | [next]"},
        {"/\n", {"i"}, "_"},
        {"1/2\n3\n", {"i i", "i"}, "1 _ | 3"},
        {"1 / 2\n3\n", {"i i", "i"}, "1 _ | 3"},
        {"1,/\n", {"i i"}, "1 _"},
        {"/5\n6\n", {"i", "i"}, "_ | 6"},
        {"a/b\n", {"t3 t3"}, "[a  ] _"},
        {"'a/b'/x\n", {"t3 t3"}, "[a/b] _"},
        {"(a/b)\n", {"t3"}, "[a/b]"},
        // The copies of a repeat count are given out before the slash ends the read.
        {"3*1/\n9\n", {"i i i i i", "i"}, "1 1 1 _ _ | 9"},
        {"2*/9\n8\n", {"i i i", "i"}, "_ _ _ | 8"},
    });
}

// A count with nothing after the star gives that many nulls, and the separator that follows closes
// them without adding another: "2*,3" is two nulls and then 3. Likewise the first comma of "2*1 ,,
// 4" closes the repeated 1 and the second makes the null. The count is read as an integer with its
// sign and base, so "16#3*9" gives three nines.
TEST(RepeatCounts, CopiesAndNulls) {
    checkCases({
        {"5*0.5\n", {"r r r r r"}, "0.5 0.5 0.5 0.5 0.5"},
        {"2*,3\n4 5\n", {"r r r r r"}, "_ _ 3 4 5"},
        {"2* 3\n", {"i i i"}, "_ _ 3"},
        {"3*\n9\n", {"i i i i"}, "_ _ _ 9"},
        {"2*1,3\n", {"i i i"}, "1 1 3"},
        {"2*1 ,, 4\n", {"i i i i"}, "1 1 _ 4"},
        {"+2*7\n", {"i i"}, "7 7"},
        {"16#3*9 4\n", {"i i i i"}, "9 9 9 4"},
        {"2*'ab'\n", {"t2 t2"}, "[ab] [ab]"},
        {"2*(a b)\n", {"t3 t3"}, "[ab ] [ab ]"},
        {"2*''\n", {"i i"}, "_ _"},
        // Each copy is converted for its own destination.
        {"2*3\n", {"t1 i"}, "[3] 3"},
        {"2*1.5\n", {"r i"}, "1.5 _ F6101"},
        // Copies beyond the last destination are dropped, the rest of the line with them.
        {"3*7\n8\n", {"i i", "i"}, "7 7 | 8"},
        {"2147483647*1 5\n2\n", {"i i i", "i"}, "1 1 1 | 2"},
    });
}

// What stands before the star is converted as an integer whatever the destination, so "ab*cd"
// fails even for a text. The count must also be positive, and an empty one is refused like zero. A
// second star is an error while copies are due: "2*3*4" fails before anything is stored.
TEST(RepeatCounts, Refused) {
    checkCases({
        {"ab*cd\n", {"t4"}, "_ F6101"},
        {"1.5*2\n", {"i"}, "_ F6101"},
        {"*5\n", {"i"}, "_ F6502"},
        {"0*5\n", {"i"}, "_ F6502"},
        {"-3*5\n", {"i"}, "_ F6502"},
        {"99999999999*1\n", {"i"}, "_ F6100"},
        {"2*3*4\n", {"i i"}, "_ _ F6503"},
        {"2**4\n", {"i i"}, "_ _ F6503"},
        {"2*'5'\n", {"i"}, "_ F6504"},
    });
}

// ---------------------------------------------------------------------------------------------
// Quoted, parenthesised and text values
// ---------------------------------------------------------------------------------------------

TEST(QuotedValues, Contents) {
    // A quote opens a quoted value only as its first character, so "pro'va" is plain text. Inside,
    // a doubled quote of the same kind gives one quote, and the other kind needs no doubling. The
    // character dropped after a line end may itself be a quote: in "'ab\n'c'" the second quote
    // goes and the third closes the value. An empty line inside has nothing to drop, so
    // "'abc\n\nxdef'" loses just the x.
    checkCases({
        {"'my name'\n", {"t16"}, "[my name         ]"},
        {"'it''s'\n", {"t8"}, "[it's    ]"},
        {"\"say 'hi', \"\"ok\"\"/\"\n", {"t20"}, "[say 'hi', \"ok\"/     ]"},
        {"'  x'\n", {"t4"}, "[  x ]"},
        {"   'x'\n", {"t3"}, "[x  ]"},
        {"pro'va\n", {"t8"}, "[pro'va  ]"},
        {"'ab'", {"t2"}, "[ab]"},
        // A line end inside adds nothing and drops the first character of the next line.
        {"'abc\ndef'\n", {"t8"}, "[abcef   ]"},
        {"'ab\n'c'\n", {"t4"}, "[abc ]"},
        {"'abc\n\nxdef'\n", {"t8"}, "[abcdef  ]"},
        {"'abc", {"t4"}, "_ F6501"},
        {"'abc\n", {"t4"}, "_ F6501"},
        {"'5'\n", {"i"}, "_ F6504"},
        {"'5'\n", {"r"}, "_ F6504"},
    });
}

// The character right after the closing quote is used up as a separator, whatever it is: in
// "'ab'cd" the c is lost and the next value is "d". A comma, slash or line end there keeps its
// usual meaning. After a line end the value can still take its comma from the next line, so
// "'ab'\n,x" holds no null.
TEST(QuotedValues, CharacterAfterTheClosingQuote) {
    checkCases({
        {"'ab'cd\n", {"t2 t2"}, "[ab] [d ]"},
        {"'ab',,x\n", {"t2 t2 t2"}, "[ab] _ [x ]"},
        {"'ab'/\n5\n", {"t2 i", "i"}, "[ab] _ | 5"},
        {"'ab'\n,x\n", {"t2 t2"}, "[ab] [x ]"},
        {"'a'\nb\n", {"t1", "t1"}, "[a] | [b]"},
        {"'a'\r\nb\r\n", {"t1", "t1"}, "[a] | [b]"},
    });
}

// Blanks and tabs inside the parentheses are dropped and quotes are plain characters. Unlike an
// empty quoted text, "()" is a value and fills the destination with blanks. As with quotes, the
// character after the closing parenthesis is lost, and the opening one counts only at the start of
// a value.
TEST(ParenthesisedValues, Contents) {
    checkCases({
        {"( a , b )\n", {"t8"}, "[a,b     ]"},
        {"(a\tb)\n", {"t2"}, "[ab]"},
        {"(a'b)\n", {"t3"}, "[a'b]"},
        {"a(b)\n", {"t4"}, "[a(b)]"},
        {"()\n", {"t3"}, "[   ]"},
        // A line end inside adds nothing and drops nothing.
        {"(a\nb)\n", {"t4"}, "[ab  ]"},
        {"(ab)cd\n", {"t2 t2"}, "[ab] [d ]"},
        {"(a)/x\n", {"t1 t1"}, "[a] _"},
        {"(a)\nb\n", {"t1", "t1"}, "[a] | [b]"},
        {"(ab", {"t2"}, "_ F6501"},
        {"(5)\n", {"r"}, "_ F6504"},
        {"(5)\n", {"i"}, "_ F6504"},
    });
}

// A text longer than its destination is cut without an error, a shorter one is padded with blanks.
// In memory the byte 0x1A is an ordinary character; the typed-line tests below show where it
// differs.
TEST(TextValues, CutAndPadded) {
    checkCases({
        {"prova\n", {"t16"}, "[prova           ]"},
        {"abcdefghijklmnopqrst\n", {"t16"}, "[abcdefghijklmnop]"},
        {"\x1a\n", {"t1"}, "[\x1a]"},
    });
}

// The limit applies to the characters kept. Quotes, a repeat count and blanks dropped inside
// parentheses are not counted: `spaced` has 601 characters between its parentheses but keeps 301.
// The last real is exactly 519 long, 2 + 516 + 1, and is accepted.
TEST(ValueLength, At519Characters) {
    const std::string limit(519, 'a');
    const std::string over(520, 'a');
    const std::string spaced = "(" + std::string(300, 'b') + std::string(300, ' ') + "b)\n";
    checkCases({
        {limit + "\n", {"t519"}, "[" + limit + "]"},
        {over + "\n", {"t519"}, "_ F6505"},
        {"'" + limit + "'\n", {"t519"}, "[" + limit + "]"},
        {"'" + over + "'\n", {"t519"}, "_ F6505"},
        {"(" + over + ")\n", {"t519"}, "_ F6505"},
        {spaced, {"t301"}, "[" + std::string(301, 'b') + "]"},
        {"2*" + limit + "\n", {"t519 t1"}, "[" + limit + "] [a]"},
        {over + "\n", {"r"}, "_ F6505"},
        {"1." + std::string(516, '0') + "1\n", {"r"}, "1"},
    });
}

// ---------------------------------------------------------------------------------------------
// Lines: where each read starts, line ends, long lines, block boundaries
// ---------------------------------------------------------------------------------------------

TEST(LineEnds, WhereTheNextReadStarts) {
    // A read skips blank lines to find its first value and drops what is left of its last line
    // when it is done. A read without destinations still uses up a line, so an empty layout over
    // "1\n2\n" leaves 2 for the next read. A last line without a line end is complete.
    checkCases({
        {"1.5\n2.5\nnext\n", {"r r", "t4"}, "1.5 2.5 | [next]"},
        {"3 4\n5\n", {"i", "i"}, "3 | 5"},
        {"3,4\n5\n", {"i", "i"}, "3 | 5"},
        {"\n\n7\n8\n", {"i", "i"}, "7 | 8"},
        {" \t \n\t\n7\n", {"i"}, "7"},
        {"prova 3\n4\n", {"t16", "i"}, "[prova           ] | 4"},
        {"1\n2\n", {"", "i"}, " | 2"},
        {"7", {"i", "i"}, "7 | _ F6501"},
        {"5 6", {"i i"}, "5 6"},
        {"", {"i"}, "_ F6501"},
        {"\xEF\xBB\xBF"
         "7\n",
         {"i"},
         "_ F6101"},
    });
}

// A carriage return ends the line's contents, and everything up to the line feed is dropped with
// it. "12\r34\n5" therefore gives 12 and 5, and the 34 is not seen. This holds inside a read as
// well as between two reads.
TEST(LineEnds, CarriageReturns) {
    checkCases({
        {"1.5\r\n2.5\r\nnext\r\n", {"r r", "t4"}, "1.5 2.5 | [next]"},
        {"12\r34\n5\n", {"i i"}, "12 5"},
        {"12\r34\r\n5", {"i", "i"}, "12 | 5"},
        {"1\r", {"i", "i"}, "1 | _ F6501"},
        {"\r\n\r\n7\r\n", {"i"}, "7"},
    });
}

TEST(LineEnds, AcrossBlockBoundaries) {
    // Files are read in blocks of 1024 bytes: put each line end on and around a boundary.
    for (std::size_t blanks = 1016; blanks <= 1030; ++blanks) {
        SCOPED_TRACE(blanks);
        const std::string pad(blanks, ' ');
        // The 7 is at offset `blanks`, with the carriage return and line feed after it. With 1022
        // blanks the carriage return is byte 1023, the last of a 1024-byte block, and the line
        // feed opens the next one; splitting the pair must not make an extra line.
        EXPECT_EQ(performReads(pad + "7\r\n8\n", {"i", "i"}), "7 | 8");
        EXPECT_EQ(performReads(pad + "7\rjunk 9\n8\n", {"i", "i"}), "7 | 8");
        // Here the line end is at offset `blanks` + 3. With 1020 blanks it is the last byte of a
        // block, so the character to be dropped, the c, is the first byte of the next.
        EXPECT_EQ(performReads(pad + "'ab\ncd'\n", {"t3"}), "[abd]");
        // The x is never asked for, so this moves the discarding of an unused rest over the
        // boundary.
        EXPECT_EQ(performReads("1 " + pad + "x\n5\n", {"i", "i"}), "1 | 5");
    }
}

TEST(LineEnds, TenMegabyteLines) {
    // The 519-character limit concerns values. Neither the blanks between two values nor a
    // discarded rest may count towards it, even at this length.
    const std::string wide(10'000'000, ' ');
    EXPECT_EQ(performReads("1" + wide + "2\n3\n", {"i i", "i"}), "1 2 | 3");
    EXPECT_EQ(performReads("1 " + std::string(10'000'000, 'x') + "\n5\n", {"i", "i"}), "1 | 5");
    EXPECT_EQ(performReads("1\r" + std::string(10'000'000, 'x') + "\n5", {"i", "i"}), "1 | 5");
}

TEST(LineNumbers, LineOfTheLastValue) {
    InputSource source("\n\n7\n\n1,\n'a\nb' 4\n", "memory");
    // Zero means that no value has been read yet; lines are counted from 1.
    EXPECT_EQ(source.lineNumber(), 0u);
    std::int32_t value = 0;
    lido::records::read(source, {Destination::integer(value)});
    // The two empty lines skipped before the 7 are counted.
    EXPECT_EQ(source.lineNumber(), 3u);
    std::int32_t a = 0;
    std::int32_t b = 0;
    // The line end inside the quotes adds nothing and takes the b with it, so the value is "a" and
    // fits.
    std::array<char, 2> text{};
    // The quoted value starts on line 6 and ends on line 7.
    lido::records::read(source, {Destination::integer(a), Destination::text(text)});
    EXPECT_EQ(source.lineNumber(), 6u);
    try {
        lido::records::read(source, {Destination::integer(b)});
        FAIL() << "the read after the last line succeeded";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 6501);
    }
}

// What a tool is shown of each read: where it starts, the text and place of every value stored,
// and an unused rest of a line that holds more than blanks.
struct Journal : lido::records::ReadObserver {
    virtual ~Journal() = default;
    // A bare marker, so the journal shows which values and rests belong to which read.
    void readStarting(const InputSource&) override { events.push_back("read"); }
    // The text is copied into the event, so the journal keeps no view after the call returns. The
    // event has the form "name line:column [text]".
    void valueRead(const InputSource& source, std::int64_t line, std::int64_t column,
                   std::string_view text) override {
        events.push_back(source.displayName() + " " + std::to_string(line) + ":" +
                         std::to_string(column) + " [" + std::string(text) + "]");
    }
    // Rests are recorded without the source name, which sets them apart from values in the
    // journal.
    void restDiscarded(const InputSource&, std::int64_t line, std::int64_t column,
                       std::string_view rest) override {
        events.push_back("rest " + std::to_string(line) + ":" + std::to_string(column) + " [" +
                         std::string(rest) + "]");
    }
    std::vector<std::string> events;
};

TEST(ReadObserver, ReadsValuesAndUnusedRests) {
    // A decimal comma makes two values of one; a repeat count shows its value once and a null
    // value not at all; a rest of blanks is not shown; what follows a slash is a rest.
    InputSource source("1 2 3\n\n  7,5 0.15\n2*4 ,, \n9/ x\n'a b' c\n", "m");
    Journal journal;
    // Set before the first read, so the journal begins with that read's start.
    source.setObserver(&journal);
    std::int32_t i = 0;
    float a = 0, b = 0, c = 0;
    std::array<char, 4> text{};
    // Takes the 1 and the blank after it as its separator; the rest "2 3" therefore starts in
    // column 3.
    lido::records::read(source, {Destination::integer(i)});
    // The line "  7,5 0.15" fills both destinations from what was meant as one number, 7 from
    // column 3 and 5 from column 5, and leaves 0.15 as the rest from column 7.
    lido::records::read(source, {Destination::real(a), Destination::real(b)});
    // The line "2*4 ,, " gives 4, 4 and a null, but one event. Its text is "4" while its column is
    // 1, where the repeat count starts.
    lido::records::read(source, {Destination::real(a), Destination::real(b), Destination::real(c)});
    // The slash leaves the second destination unchanged. The rest starts straight after the slash
    // and keeps its leading blank.
    lido::records::read(source, {Destination::integer(i), Destination::integer(i)});
    // The column is that of the opening quote, while the text is shown without its quotes.
    lido::records::read(source, {Destination::text(text)});
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"read", "m 1:1 [1]", "rest 1:3 [2 3]", "read", "m 3:3 [7]",
                                        "m 3:5 [5]", "rest 3:7 [0.15]", "read", "m 4:1 [4]", "read",
                                        "m 5:1 [9]", "rest 5:3 [ x]", "read", "m 6:1 [a b]",
                                        "rest 6:7 [c]"}));
}

// ---------------------------------------------------------------------------------------------
// Number values
// ---------------------------------------------------------------------------------------------

struct IntegerCase {
    // Written on a line of its own, so nothing but the value decides the outcome.
    std::string_view text;
    std::int32_t value;  // when `error` is 0
    // The number of the run-time error expected, or 0 when the value must be accepted.
    int error;
};

void checkIntegers(const std::vector<IntegerCase>& cases) {
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = std::string(c.text) + "\n";
        InputSource source(line, "memory");
        // Starts from a marker value, so a failed conversion that stored something anyway is
        // noticed in the catch below.
        std::int32_t value = kUnsetInteger;
        try {
            lido::records::read(source, {Destination::integer(value)});
            // Reached only when the read succeeded, so a case that expects an error fails here.
            // The opposite mistake, an error where a value was expected, fails on the number in
            // the catch.
            EXPECT_EQ(c.error, 0) << "read " << value;
            EXPECT_EQ(value, c.value);
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.number(), c.error);
            EXPECT_EQ(value, kUnsetInteger);
        }
    }
}

// Decimal magnitudes stop at 2147483647. The most negative integer is accepted when written
// "-2147483648", but not with a leading zero or an explicit base 10. A sign without digits reads
// as 0.
TEST(IntegerValues, DecimalRange) {
    checkIntegers({
        {"2147483647", 2147483647, 0},
        {"2147483648", 0, 6100},
        {"-2147483648", INT32_MIN, 0},
        {"-2147483647", -2147483647, 0},
        {"-02147483648", 0, 6100},
        {"+2147483648", 0, 6100},
        {"-2147483649", 0, 6100},
        {"10#2147483647", 2147483647, 0},
        {"10#2147483648", 0, 6100},
        {"-10#2147483648", 0, 6100},
        {"99999999999999999999999999", 0, 6100},
        {"007", 7, 0},
        {"-0", 0, 0},
        {"+15", 15, 0},
        {"-", 0, 0},
        {"+", 0, 0},
    });
}

// A missing or zero base before the # means 16, so "#10" is 16. In these bases other than 10 the
// digits may fill all 32 bits and are taken as a bit pattern: 16#FFFFFFFF is -1. A minus sign
// negates that pattern, so -16#FFFFFFFF is 1 and -16#80000000 stays the most negative integer. A
// pattern that needs a 33rd bit is out of range. Letters count from 10 in either case: 36#zz is 35
// * 36 + 35 = 1295.
TEST(IntegerValues, BaseForms) {
    checkIntegers({
        {"16#1F", 31, 0},
        {"16#1f", 31, 0},
        {"#10", 16, 0},
        {"0#FF", 255, 0},
        {"2#101", 5, 0},
        {"36#zz", 1295, 0},
        {"16#", 0, 0},
        {"-16#", 0, 0},
        {"16#FFFFFFFF", -1, 0},
        {"16#80000000", INT32_MIN, 0},
        {"-16#80000000", INT32_MIN, 0},
        {"-16#FFFFFFFF", 1, 0},
        {"-16#1", -1, 0},
        {"2#11111111111111111111111111111111", -1, 0},
        {"16#100000000", 0, 6100},
        {"16#FFFFFFFFFFFFFFFFFFFFFFFF", 0, 6100},
        {"37#1", 0, 6303},
        {"1#1", 0, 6303},
        {"99999999999#1", 0, 6303},
        {"16#1#2", 0, 6302},
        {"##", 0, 6302},
    });
}

// A digit must be valid in its base, and the base itself is decimal, so "1A#5" fails on the A. In
// "37#5#" the base is judged at the first #, before the second one is met, so the error is 6303
// and not 6302.
TEST(IntegerValues, InvalidCharacters) {
    checkIntegers({
        {"3.0", 0, 6101},
        {"1e5", 0, 6101},
        {"16#1G", 0, 6101},
        {"2#102", 0, 6101},
        {"1A#5", 0, 6101},
        {"-+5", 0, 6101},
        {"5-", 0, 6101},
        {"\x1a", 0, 6101},
        {"\xEF\xBB\xBF"
         "7",
         0, 6101},
        // Scanned left to right: the first fault decides.
        {"3.0#", 0, 6101},
        {"37#5#", 0, 6303},
    });
}

struct RealCase {
    std::string_view text;
    float value;  // when `error` is 0; compared by bit pattern
    // The number of the run-time error expected, or 0 when the value must be accepted.
    int error;
};

// Runs each text as a read of its own over a fresh source. As with the integers, a failed read
// must leave the marker value in place.
void checkReals(const std::vector<RealCase>& cases) {
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string line = std::string(c.text) + "\n";
        InputSource source(line, "memory");
        float value = kUnsetReal;
        try {
            lido::records::read(source, {Destination::real(value)});
            EXPECT_EQ(c.error, 0) << "read " << value;
            // Bit patterns tell -0.0 from 0.0, which compare equal as numbers; the cases "-0" and
            // "-1e-46" depend on it.
            EXPECT_EQ(floatBits(value), floatBits(c.value))
                << std::hexfloat << value << " (" << std::defaultfloat << value << ") instead of "
                << std::hexfloat << c.value;
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.number(), c.error);
            EXPECT_EQ(floatBits(value), floatBits(kUnsetReal));
        }
    }
}

// The exponent may follow an E or a D in either case, or a bare sign: "1.5+2" is 1.5 times 10 to
// the 2nd, not a sum. A zero mantissa stays zero however large the exponent, so the last case is
// no overflow.
TEST(RealValues, ExponentForms) {
    checkReals({
        {"1.5D2", 150.0f, 0},
        {"1.5d2", 150.0f, 0},
        {"1.5E2", 150.0f, 0},
        {"1.5e+2", 150.0f, 0},
        {"1.5+2", 150.0f, 0},
        {"1.5-3", 0.0015f, 0},
        {"-1.5e-2", -0.015f, 0},
        {"+.5", 0.5f, 0},
        {"5.", 5.0f, 0},
        {"5", 5.0f, 0},
        {"0.1", 0x1.99999ap-4f, 0},
        {"-0", -0.0f, 0},
        {"0.0", 0.0f, 0},
        {"0e999999999999", 0.0f, 0},
    });
}

// The mantissa needs a digit and so does an exponent once it is begun. A sign alone is therefore
// an error here, although the integer reader takes it as 0. Forms that strtod would accept, such
// as "inf", "nan" and "0x1p3", are refused.
TEST(RealValues, Syntax) {
    checkReals({
        {"1.5Q2", 0, 6103},
        {"1e", 0, 6103},
        {"2.0E+", 0, 6103},
        {".", 0, 6103},
        {"-", 0, 6103},
        {"+", 0, 6103},
        {"inf", 0, 6103},
        {"nan", 0, 6103},
        {"1.2.3", 0, 6103},
        {"1e5x", 0, 6103},
        {"0x1p3", 0, 6103},
        {"1.5e2.0", 0, 6103},
        {"e5", 0, 6103},
        {"1+", 0, 6103},
        {"1d", 0, 6103},
        {"--1", 0, 6103},
        {"1e++2", 0, 6103},
        {"1.5D+2-", 0, 6103},
    });
}

// There are two upper limits: 1e309 does not fit a double and gives 6102, while 3.4028235e38 fits
// a double and gives 6104, although its nearest single is FLT_MAX. Values too small for a single
// are no error and become zero with their sign kept.
TEST(RealValues, RangeEnds) {
    checkReals({
        {"1e309", 0, 6102},
        {"-1e309", 0, 6102},
        {"1e999999999999999", 0, 6102},
        {"1.7976931348623157e308", 0, 6104},
        {"3.4028235e38", 0, 6104},
        {"3.402823466e38", FLT_MAX, 0},
        // Up to the largest single plus one double step (3.402823466385289E38) is accepted.
        {"3.402823466385289164e38", FLT_MAX, 0},
        {"-3.402823466385289164e38", -FLT_MAX, 0},
        {"3.402823466385289165e38", 0, 6104},
        {"1.4e-45", 0x1p-149f, 0},
        {"1e-46", 0.0f, 0},
        {"-1e-46", -0.0f, 0},
        {"1e-400", 0.0f, 0},
        {"-1e-400", -0.0f, 0},
        {"2.2250738585072014e-308", 0.0f, 0},
    });
}

// The expected values come from rounding twice, first the whole text to a double and then that
// double to a single. Converting straight to a single would give another result for some of these
// texts.
TEST(RealValues, RoundingIsExactWhateverTheDigits) {
    checkReals({
        // Halfway between two singles: ties to even.
        {"1.000000059604644775390625", 1.0f, 0},
        {"1.000000178813934326171875", 0x1.000004p0f, 0},
        // 1 + 2^-24 + 2^-53 is halfway between two doubles and rounds to 1 + 2^-24, which then
        // ties to 1; one more digit rounds up twice. Cutting the digits would lose both.
        {"1.00000005960464488641292746251565404236316680908203125", 1.0f, 0},
        {"1.000000059604644886412927462515654042363166809082031251", 0x1.000002p0f, 0},
        // Half the smallest subnormal single ties to zero. A little more first rounds to that
        // same double, so it ties to zero as well; one double step more gives the subnormal.
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
         "319094181060791015625E-46",
         0.0f, 0},
        {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743"
         "3190941810607910156251E-46",
         0.0f, 0},
        {"7.00649232162408691037246738173500744241732315441363900634838359974073868870845670485"
         "7899450656468206142455781428404239241647388780620531179010868072509765625E-46",
         0x1p-149f, 0},
    });
}

// Decimal texts in every form the syntax allows, against the C library's strtod.
TEST(RealValues, MatchStrtodOnRandomDecimals) {
    // A fixed seed makes a failing case repeatable with the same standard library; the
    // distributions may give other numbers in another one.
    constexpr unsigned kSeed = 20240611;
    std::mt19937 random(kSeed);
    auto pick = [&](int low, int high) {
        // Both ends are included, so pick(0, 3) == 0 is true in one case out of four.
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        std::string plain;  // the same value in strtod's syntax
        if (pick(0, 3) == 0) {
            text += pick(0, 1) ? '-' : '+';
        }
        const int whole = pick(0, 30);
        // Guarantees at least one digit, since a mantissa without any is a syntax error and not a
        // value to compare.
        const int fraction = whole == 0 ? pick(1, 30) : pick(0, 30);
        for (int i = 0; i < whole; ++i) {
            text += static_cast<char>('0' + pick(0, 9));
        }
        // The point is needed before a fraction and optional after whole digits, so forms such as
        // "12." turn up too.
        if (fraction > 0 || pick(0, 1)) {
            text += '.';
        }
        for (int i = 0; i < fraction; ++i) {
            text += static_cast<char>('0' + pick(0, 9));
        }
        // Up to here both syntaxes agree; only the exponent is written differently below.
        plain = text;
        // 0 is no exponent, 1 an exponent letter, and 2 or 3 a bare sign, which so comes up twice
        // as often as a letter.
        const int style = pick(0, 3);
        if (style > 0) {
            // Most exponents stay near the range of a single. One in ten is drawn from a wider
            // range, so that overflow of a double and underflow occur as well.
            const int exponent = pick(0, 9) == 0 ? pick(-400, 400) : pick(-70, 45);
            // Digits and sign are kept apart because the bare-sign form needs its "+" written out,
            // which std::to_string would leave off.
            const std::string digits = std::to_string(std::abs(exponent));
            const char sign = exponent < 0 ? '-' : '+';
            if (style == 1) {
                text += std::string("EeDd").at(static_cast<std::size_t>(pick(0, 3)));
                // After a letter a plus may be omitted but a minus may not. For 1.5 and exponent 2
                // the text may be "1.5D2" or "1.5D+2", while `plain` is "1.5e+2".
                if (exponent < 0 || pick(0, 1)) {
                    text += sign;
                }
            } else {
                text += sign;  // sign and digits straight after the mantissa
            }
            text += digits;
            plain += std::string("e") + sign + digits;
        }
        // On overflow strtod returns an infinity, which is how the range error of a double is
        // recognised below.
        const double wide = std::strtod(plain.c_str(), nullptr);
        RealCase expected{text, 0.0f, 0};
        if (std::isinf(wide)) {
            expected.error = 6102;
        } else if (std::fabs(wide) > 3.402823466385289E38) {
            expected.error = 6104;
        } else {
            // The cast is the second rounding. Doubles between FLT_MAX and the limit above come
            // down to FLT_MAX, and very small ones become zero with their sign.
            expected.value = static_cast<float>(wide);
        }
        SCOPED_TRACE(testing::Message() << "seed " << kSeed << ", case " << n);
        checkReals({expected});
        // Stops at the first failing case, because one fault in the conversion could otherwise
        // repeat over thousands of them.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The report of a failed read
// ---------------------------------------------------------------------------------------------

TEST(ErrorReports, NumberNameAndDescription) {
    struct Case {
        std::string input;
        std::string_view layout;
        // Without the introduction and the final line end, which are the same for all cases and
        // are added in the comparison.
        std::string_view report;
    };
    const std::vector<Case> cases = {
        {"2147483648\n", "i", "F6100: READ(costa.inp)\r\n- integer value out of range"},
        {"3.0\n", "i", "F6101: READ(costa.inp)\r\n- invalid character in an integer value"},
        {"1e400\n", "r",
         "F6102: READ(costa.inp)\r\n- real value beyond the double-precision range"},
        {"1.5Q2\n", "r", "F6103: READ(costa.inp)\r\n- invalid real value"},
        {"1e39\n", "r", "F6104: READ(costa.inp)\r\n- real value beyond the single-precision range"},
        {"16#1#1\n", "i", "F6302: READ(costa.inp)\r\n- second # in an integer value"},
        {"37#1\n", "i", "F6303: READ(costa.inp)\r\n- integer base outside 2 to 36"},
        {"1\n", "i i", "F6501: READ(costa.inp)\r\n- end of input before the read is complete"},
        {"0*1\n", "i", "F6502: READ(costa.inp)\r\n- the repeat count must be a positive integer"},
        {"2*3*4\n", "i i",
         "F6503: READ(costa.inp)\r\n- repeat count given while copies of another are still due"},
        {"'1'\n", "i", "F6504: READ(costa.inp)\r\n- quoted or parenthesised value for a number"},
        {std::string(520, 'x'), "t1",
         "F6505: READ(costa.inp)\r\n- value longer than 519 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 20));
        // The name given to the source is the one that appears in parentheses in the report.
        InputSource source(c.input, "costa.inp");
        std::vector<Slot> slots = slotsFor(c.layout);
        const std::vector<Destination> destinations = lido::testing::destinationsOf(slots);
        try {
            lido::records::read(source, destinations);
            // Non-fatal, so the remaining reports are still compared; FAIL would leave the test
            // here.
            ADD_FAILURE() << "the read succeeded";
        } catch (const RunTimeError& error) {
            EXPECT_EQ(error.report(), "\r\nrun-time error " + std::string(c.report) + "\r\n");
        }
    }
}

TEST(ErrorReports, UnreadableDescriptor) {
    // A closed standard input reads with EBADF.
    lido::io::RealStreams streams(-1, 1, 2);
    InputSource source(streams, SourceKind::File, "CON");
    // The failure comes from the read and not from setting up the streams or the source, both of
    // which stand outside the try.
    std::int32_t value = 0;
    try {
        lido::records::read(source, {Destination::integer(value)});
        FAIL() << "the read succeeded";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.report(),
                  "\r\nrun-time error F6500: READ(CON)\r\n- the input cannot be read\r\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Typed lines: a terminal delivers one line per request
// ---------------------------------------------------------------------------------------------

// A pseudo-terminal in canonical mode without CR translation, so a typed CR reaches the reader;
// Ctrl-D ends the input. Everything is typed before the reads begin and the input always ends
// with Ctrl-D at a line start, so a read that wants more fails instead of waiting.
class TypedLines : public testing::Test {
  protected:
    void SetUp() override {
        struct termios mode;
        // Starts with all flags off: no echo, no translation of carriage returns, and no signals,
        // so a typed 0x1A arrives as a byte and does not suspend the test.
        std::memset(&mode, 0, sizeof mode);
        mode.c_cflag = CS8 | CREAD | CLOCAL;
        // Canonical mode makes the terminal hand over whole lines and gives Ctrl-D its meaning.
        mode.c_lflag = ICANON;
        // Switches off the editing characters, so typed bytes are not taken as erase or kill. The
        // end-of-file character has to be set after this loop, which would otherwise clear it.
        for (auto& c : mode.c_cc) {
            c = _POSIX_VDISABLE;
        }
        mode.c_cc[VEOF] = 4;
        mode.c_cc[VMIN] = 1;
        // A fatal failure here keeps the test body from running without a terminal.
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, &mode, nullptr), 0);
    }
    void TearDown() override {
        close(master_);
        close(slave_);
    }
    std::string typeAndRead(std::string_view typed, const std::vector<std::string_view>& reads) {
        // At a line start this byte yields an empty read, the end of input. After an unfinished
        // line it would just send that line, which is why the test for that case types a Ctrl-D of
        // its own first.
        std::string bytes = std::string(typed) + "\x04";
        // A short write would leave out the closing Ctrl-D and could make a later read wait, so
        // the full count is checked. The check is non-fatal because the function returns a value.
        EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        lido::io::RealStreams streams(slave_, 1, 2);
        // The Terminal kind brings in the line-length limit and the Ctrl-Z rule; sources in memory
        // accept longer lines and take 0x1A as text.
        InputSource source(streams, SourceKind::Terminal, "CON");
        return performReads(source, reads);
    }

    int master_ = -1;
    int slave_ = -1;
};

// The longest line accepted; its line end is not counted.
TEST_F(TypedLines, LineOf130Characters) {
    const std::string line(130, 'a');
    EXPECT_EQ(typeAndRead(line + "\n", {"t130"}), "[" + line + "]");
}

TEST_F(TypedLines, LineOf130CharactersEndedByCarriageReturnAndLineFeed) {
    const std::string line(130, 'a');
    EXPECT_EQ(typeAndRead(line + "\r\n", {"t130"}), "[" + line + "]");
}

// One character too many is refused although the read wants a single character.
TEST_F(TypedLines, LineOf131Characters) {
    EXPECT_EQ(typeAndRead(std::string(131, 'a') + "\n", {"t1"}), "_ F6407");
}

TEST_F(TypedLines, LineOf131CharactersWithCarriageReturn) {
    EXPECT_EQ(typeAndRead(std::string(131, 'a') + "\r\n", {"t1"}), "_ F6407");
}

TEST_F(TypedLines, LineOf131CharactersAfterAShortOne) {
    // Checked when the line is typed, not when its characters are used.
    EXPECT_EQ(typeAndRead("1\n" + std::string(131, '2') + "\n", {"i", "i"}), "1 | _ F6407");
}

// As the last character of a typed line Ctrl-Z ends the input, and the "abc" in front of it is
// lost as well.
TEST_F(TypedLines, CtrlZEndsTheInput) {
    EXPECT_EQ(typeAndRead("abc\x1a\n", {"t3"}), "_ F6501");
}

// The carriage return between Ctrl-Z and the line feed does not stop it from being the last
// character.
TEST_F(TypedLines, CtrlZAloneEndsTheInput) {
    EXPECT_EQ(typeAndRead("\x1a\r\n", {"t3"}), "_ F6501");
}

// With a character after it, Ctrl-Z is stored like any other.
TEST_F(TypedLines, CtrlZInsideALineIsACharacter) {
    EXPECT_EQ(typeAndRead("a\x1a"
                          "b\n",
                          {"t3"}),
              "[a\x1a"
              "b]");
}

TEST_F(TypedLines, CtrlDAtALineStart) {
    EXPECT_EQ(typeAndRead("", {"i"}), "_ F6501");
}

TEST_F(TypedLines, LineSentWithoutLineEnd) {
    // Ctrl-D in the middle of a line sends what was typed as a line of its own.
    EXPECT_EQ(typeAndRead("12\x04", {"i", "i"}), "12 | _ F6501");
}

// The first read passes two blank lines and drops the 3 after its text; the second drops the 5.
// Nothing is left for the third.
TEST_F(TypedLines, EmptyLinesAndRestOfTheLine) {
    EXPECT_EQ(typeAndRead("\n   \nprova 3\n4 5\n", {"t16", "i", "i"}),
              "[prova           ] | 4 | _ F6501");
}

// One read asks the terminal for four lines. The x is the character dropped after the line end
// inside the quotes.
TEST_F(TypedLines, ReadOverSeveralLines) {
    EXPECT_EQ(typeAndRead("1\n'a\nxb'\n2\n", {"i t2 i"}), "1 [ab] 2");
}

TEST_F(TypedLines, CarriageReturnInsideALine) {
    EXPECT_EQ(typeAndRead("ab\rcd\n7\n", {"t4", "i"}), "[ab  ] | 7");
}

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

class InputFiles : public testing::Test {
  protected:
    std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
    // Opens the file under a name with blanks on both sides, so each use also needs the trimming
    // to work. An error in opening leaves this function as an exception, since only errors of the
    // reads are turned into text.
    std::string readFile(const std::string& name, const std::vector<std::string_view>& reads) {
        InputFile file(real_.io, 15, "  " + path(name) + "  ");
        return performReads(file.source(), reads);
    }
    // The listing holds a descriptor of its own while it is counted. That adds the same amount to
    // each call, so only differences between two counts mean anything.
    static std::size_t openDescriptors() {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                          std::filesystem::directory_iterator()));
    }

    lido::testing::TempDir dir_;
    lido::testing::RealIo real_;
};

TEST_F(InputFiles, LineEndsGiveTheSameValues) {
    dir_.write("lf.inp", "2\n120.5 95\n121.0,95.5\n");
    dir_.write("crlf.inp", "2\r\n120.5 95\r\n121.0,95.5\r\n");
    dir_.write("last.inp", "2\n120.5 95\n121.0,95.5");
    // The fourth read must find the end of input: neither a final line end nor the lack of one may
    // produce another value.
    const std::vector<std::string_view> reads = {"i", "r r", "r r", "i"};
    const std::string expected = "2 | 120.5 95 | 121 95.5 | _ F6501";
    EXPECT_EQ(readFile("lf.inp", reads), expected);
    EXPECT_EQ(readFile("crlf.inp", reads), expected);
    EXPECT_EQ(readFile("last.inp", reads), expected);
}

// The value lies many blocks into a line that has no line end, so the end of input has to complete
// both.
TEST_F(InputFiles, LongLastLineWithoutLineEnd) {
    dir_.write("long.inp", "1\n" + std::string(50000, ' ') + "7");
    EXPECT_EQ(readFile("long.inp", {"i", "i"}), "1 | 7");
}

// The mark is not skipped: its bytes stand in front of the 3 and make it an invalid integer.
TEST_F(InputFiles, ByteOrderMarkIsPartOfTheFirstValue) {
    dir_.write("bom.inp",
               "\xEF\xBB\xBF"
               "3\n");
    EXPECT_EQ(readFile("bom.inp", {"i"}), "_ F6101");
}

TEST_F(InputFiles, ErrorNamesTheTrimmedFile) {
    dir_.write("short.inp", "1\n");
    InputFile file(real_.io, 15, "  " + path("short.inp") + "   ");
    std::int32_t a = 0;
    std::int32_t b = 0;
    try {
        lido::records::read(file.source(), {Destination::integer(a), Destination::integer(b)});
        FAIL() << "the read succeeded";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.report(), "\r\nrun-time error F6501: READ(" + path("short.inp") +
                                      ")\r\n- end of input before the read is complete\r\n");
    }
}

TEST_F(InputFiles, MissingFile) {
    try {
        InputFile file(real_.io, 15, " " + path("missing.inp") + " ");
        FAIL() << "a missing file opened";
    } catch (const RunTimeError& error) {
        EXPECT_EQ(error.number(), 6416);
        // Compares the report up to its description. The search skips the line end at the start of
        // the report, because that one is not followed by "- ".
        EXPECT_EQ(error.report().substr(0, error.report().find("\r\n- ")),
                  "\r\nrun-time error F6416: OPEN(" + path("missing.inp") + ")");
    }
    EXPECT_FALSE(dir_.exists("missing.inp")) << "the open created the file";
}

// The system lets a directory be opened for reading and refuses the read itself, so the error is
// that of the read and not of the open.
TEST_F(InputFiles, DirectoryOpensButCannotBeRead) {
    std::filesystem::create_directory(dir_.path() / "costa.inp");
    EXPECT_EQ(readFile("costa.inp", {"i"}), "_ F6500");
}

TEST_F(InputFiles, ReopenedFileStartsAgain) {
    dir_.write("again.inp", "1\n2\n");
    InputFile first(real_.io, 15, path("again.inp"));
    EXPECT_EQ(performReads(first.source(), {"i"}), "1");
    // The 2 is still unread at this point. The second file must start again at the 1 and not go on
    // from there.
    first.close();
    InputFile second(real_.io, 15, path("again.inp"));
    EXPECT_EQ(performReads(second.source(), {"i", "i"}), "1 | 2");
}

TEST_F(InputFiles, ClosedOnEveryPath) {
    dir_.write("one.inp", "1\n");
    // The baseline for the counts that follow, taken while the file is closed.
    const std::size_t before = openDescriptors();
    {
        InputFile file(real_.io, 15, path("one.inp"));
        EXPECT_EQ(openDescriptors(), before + 1);
        file.close();
        // Checked inside the block, so it is close() that released the descriptor and not the
        // destructor.
        EXPECT_EQ(openDescriptors(), before);
    }
    try {
        InputFile file(real_.io, 15, path("one.inp"));
        std::int32_t a = 0;
        std::int32_t b = 0;
        // The file has one value and two are asked for, so this throws. The file is then released
        // by its destructor alone while the exception passes through.
        lido::records::read(file.source(), {Destination::integer(a), Destination::integer(b)});
    } catch (const RunTimeError&) {
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(NonBlockingInput, WaitsForTheBytes) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // With this flag a read from the empty pipe fails at once instead of waiting, and the reader
    // must not take that for the end of input.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    // Sends "42" in two parts with pauses. The reader has to wait for the first byte, and again
    // after the 4, which is not yet a complete value.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(ends[1], "4", 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(write(ends[1], "2\n", 2), 2);
        // Closing the write end is what gives the second read its end of input.
        close(ends[1]);
    });
    lido::io::RealStreams streams(ends[0], 1, 2);
    InputSource source(streams, SourceKind::File, "CON");
    EXPECT_EQ(performReads(source, {"i", "i"}), "42 | _ F6501");
    // The writer must be finished before the read end is closed, since writing to a pipe without a
    // reader raises a signal.
    writer.join();
    close(ends[0]);
}

// ---------------------------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------------------------

TEST(FileNames, TextThenCommandLineNames) {
    // One name has blanks around it and one is all blanks, to show the trimming and the passing
    // over below.
    lido::testing::RealIo real({"  a.inp ", "   ", "b.inp", "c.inp"});
    auto resolveFileName = [&](std::string_view text, int channel) {
        return real.io.resolveName(text, channel);
    };
    // A name given in the text is trimmed and uses up none of the command-line names, so "a.inp"
    // is still first in line further down.
    EXPECT_EQ(resolveFileName("  costa.inp  ", 15), "costa.inp");
    // A zero byte ends the name. The length is given explicitly because a view made from the
    // literal alone would stop at that byte.
    EXPECT_EQ(resolveFileName(std::string_view(" x.inp \0junk", 12), 15), "x.inp");
    // Trimming removes blanks but not tabs.
    EXPECT_EQ(resolveFileName("\tx ", 15), "\tx");
    // Empty texts take the command-line names in order, each once; blank ones are passed over.
    EXPECT_EQ(resolveFileName(std::string_view("\0\0\0\0", 4), 20), "a.inp");
    // The all-blank name is skipped, so this gets the third one. The channel number has no
    // influence on the order.
    EXPECT_EQ(resolveFileName("                         ", 50), "b.inp");
    // What stands before the zero byte is blank, so the text counts as empty in spite of the "abc"
    // after it.
    EXPECT_EQ(resolveFileName(std::string_view(" \0 abc", 6), 20), "c.inp");
}

}  // namespace
