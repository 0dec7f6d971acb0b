// The fixed-field writer: integer, real and text fields, line layouts and the block buffer.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "decimal.h"
#include "failure.h"
#include "float_bits.h"
#include "output/output.h"
#include "records/fields.h"
#include "run_program.h"

namespace lido::records {
namespace {

using output::kScriptHeader1;
using output::kScriptHeader2;
using output::kVertexLine;
using testing::failureOf;

// ----------------------------------------------------------------------------------------------
// Integer fields

struct IntegerCase {
    std::int32_t value;
    int width;
    // The smallest count of digits, reached by adding zeros in front: 7 with a minimum of 3 is
    // "007". A minimum of 0 lets the value 0 print no digit at all.
    int minDigits;
    const char* field;
};

// The streamed text repeats the inputs, because a failed comparison shows just the two fields and
// several cases share a width.
void expectIntegers(std::span<const IntegerCase> cases) {
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(formatInteger(c.value, c.width, c.minDigits), c.field)
            << c.value << " in width " << c.width << ", " << c.minDigits << " digits";
    }
}

// The two extreme values are given exactly the columns they need, 10 and 11, so a width check that
// is off by one, or a negation that overflows on INT32_MIN, shows up here.
TEST(IntegerField, RightJustified) {
    // clang-format off
    const IntegerCase cases[] = {
        {123, 3, 1,                "123"},
        {42, 5, 1,               "   42"},
        {-42, 5, 1,              "  -42"},
        {7, 3, 3,                  "007"},
        {INT32_MAX, 10, 1,  "2147483647"},
        {INT32_MIN, 11, 1, "-2147483648"},
    };
    // clang-format on
    expectIntegers(cases);
}

// A width of 0 yields an empty field even for the value 5; it does not count as an overflow, which
// would have to show an asterisk.
TEST(IntegerField, Zero) {
    // clang-format off
    const IntegerCase cases[] = {
        {0, 1, 1,   "0"},
        {0, 3, 3, "000"},
        {0, 3, 0, "   "},  // no digits at all for 0, and no minimum
        {5, 0, 1,    ""},
    };
    // clang-format on
    expectIntegers(cases);
}

// A number that does not fit is never cut: asterisks replace the whole field. The sign takes a
// column of its own, so -5 fails in width 1, and the minimum digit count is part of the needed
// width, so even 1 fails in width 2 when 5 digits are asked for.
TEST(IntegerField, FieldOverflow) {
    // clang-format off
    const IntegerCase cases[] = {
        {-5, 1, 1,                  "*"},
        {1234, 3, 1,              "***"},
        {1000, 3, 3,              "***"},
        {-1, 3, 3,                "***"},  // "-001" needs 4
        {INT32_MIN, 10, 1, "**********"},
        {1, 2, 5,                  "**"},
    };
    // clang-format on
    expectIntegers(cases);
}

// ----------------------------------------------------------------------------------------------
// Real fields

struct RealCase {
    float value;
    int width;
    int decimals;
    const char* field;
};

// The message gives the value in hexadecimal as well as decimal, since the cases depend on the
// exact stored float and the short decimal form can hide on which side of a tie it lies.
void expectReals(std::span<const RealCase> cases) {
    for (const RealCase& c : cases) {
        EXPECT_EQ(formatReal(c.value, c.width, c.decimals), c.field)
            << std::hexfloat << c.value << std::defaultfloat << " (" << c.value << ") in width "
            << c.width << " with " << c.decimals << " decimals";
    }
}

// A value below one gets no 0 before the point even where the width has room for it: 0.45 in width
// 5 is two blanks and ".45". The vertex lines depend on this, because they print the whole part
// and the fraction as two fields side by side.
TEST(RealField, NoLeadingZero) {
    // clang-format off
    const RealCase cases[] = {
        {0.45F, 3, 2,            ".45"},
        {123.45F - 123, 3, 2,    ".45"},  // 0.4499969...
        {0.05F, 3, 2,            ".05"},
        {0.45F, 5, 2,          "  .45"},
        {-0.45F, 5, 2,         " -.45"},
        {123.456F, 10, 4, "  123.4560"},
        {5.5F, 4, 2,            "5.50"},
    };
    // clang-format on
    expectReals(cases);
}

// A value that rounds to zero loses its sign, so -0.004 fits in 3 columns as ".00" where "-.00"
// would need 4. With no decimals a zero is written "0.", which takes two columns, so width 1
// overflows.
TEST(RealField, Zero) {
    // clang-format off
    const RealCase cases[] = {
        {0.0F, 3, 2,         ".00"},
        {-0.0F, 3, 2,        ".00"},
        {0.004F, 3, 2,       ".00"},
        {-0.004F, 3, 2,      ".00"},
        {0x1p-149F, 3, 2,    ".00"},  // far below: the zero form
        {-0x1p-149F, 5, 2, "  .00"},
        {0.0F, 4, 0,        "  0."},  // neither integer nor fraction digits
        {0.3F, 4, 0,        "  0."},
        {-0.3F, 4, 0,       "  0."},
        {0.05F, 4, 0,       "   ."},  // e = -1 < -d: the zero form, "." alone
        {0.0F, 1, 0,           "*"},
    };
    // clang-format on
    expectReals(cases);
}

// The rounding looks at the decimal digits of the stored float, not at the literal in the source.
// 0.125 is exact, so its tie goes up to .13, while 0.005 is stored slightly low and becomes .00.
// Negative values round by magnitude: -0.125 gives -.13.
TEST(RealField, RoundHalfUp) {
    // clang-format off
    const RealCase cases[] = {
        {0.125F, 3, 2,   ".13"},  // exact ties go away from zero
        {0.375F, 3, 2,   ".38"},
        {-0.125F, 4, 2, "-.13"},
        {0.006F, 3, 2,   ".01"},  // n = 0 with D1 = 6: one unit of the last place
        {-0.006F, 4, 2, "-.01"},
        {0.005F, 3, 2,   ".00"},  // 0.0049999998882...: below the half
        {0.015F, 3, 2,   ".01"},  // 0.014999999664...
        {2.5F, 3, 0,     " 3."},
        {0.5F, 3, 0,     " 1."},
        {-0.5F, 3, 0,    "-1."},
        {0.45F, 3, 1,    " .4"},  // 0.44999998807907104: the 17 digits stay below
    };
    // clang-format on
    expectReals(cases);
}

// A carry can add a digit in front: 9.9951 with two decimals becomes 10.00 and needs 5 columns
// instead of 4. In the 65535.996 case the carry starts at the seventh significant digit, one place
// before the last decimal asked for.
TEST(RealField, Carrying) {
    // clang-format off
    const RealCase cases[] = {
        {0.995F, 5, 2,           " 1.00"},
        {-0.995F, 6, 2,         " -1.00"},
        {9.9951F, 5, 2,          "10.00"},
        {65535.996F, 10, 2, "  65536.00"},  // 65535.99609375: 6553599|6 carries
        {0.0996F, 4, 2,           " .10"},
        {0.00999F, 4, 3,          ".010"},
    };
    // clang-format on
    expectReals(cases);
}

// Digits after the seventh significant one are written as zeros, after rounding at the seventh.
// 12345.678 with four decimals keeps 12345.68 and is filled up to 12345.6800; 999999.94 keeps
// 999999.9 and ends in .90. Whole digits are treated alike, so 123456792 prints as 123456800.
TEST(RealField, SevenSignificantDigits) {
    // clang-format off
    const RealCase cases[] = {
        {12345.678F, 12, 4,                                         "  12345.6800"},
        {123456789.0F, 12, 1,                                       " 123456800.0"},  // stored as 123456792
        {999999.94F, 10, 2,                                           " 999999.90"},
        {0x1p-149F, 52, 50, " .00000000000000000000000000000000000000000000140130"},
        {3.4028235e38F, 42, 0,        "  340282300000000000000000000000000000000."},
        {1e-10F, 15, 12,                                         "  .000000000100"},
    };
    // clang-format on
    expectReals(cases);
}

// The width is judged on the rounded number, so 0.995 overflows 3 columns because it has become
// 1.00. A zero or negative width gives an empty field, not asterisks.
TEST(RealField, FieldOverflow) {
    // clang-format off
    const RealCase cases[] = {
        {-0.45F, 3, 2,     "***"},  // "-.45" needs 4
        {0.995F, 3, 2,     "***"},  // rounds to "1.00"
        {1.5F, 3, 2,       "***"},
        {1234.5F, 6, 2, "******"},
        {0.45F, 0, 2,         ""},
        {0.45F, -3, 2,        ""},
    };
    // clang-format on
    expectReals(cases);
}

// The texts for infinities and NaNs are cut to the width or filled up with dots, and they never
// turn into asterisks. In width 3 an infinity and the default NaN therefore look the same, "1#I";
// the wider cases tell them apart. A negative infinity shows no sign.
TEST(RealField, NotAFiniteNumber) {
    const float infinity = std::numeric_limits<float>::infinity();
    // The NaNs are built from their bits because the sign and the fraction select the text. This
    // pattern, negative and quiet with no other fraction bit set, is the one that prints as IND.
    const float defaultNaN = lido::testing::floatOfBits(0xFFC00000U);
    const float quiet = lido::testing::floatOfBits(0x7FC00000U);
    // One more fraction bit than the default NaN is enough to make it an ordinary quiet NaN.
    const float negativeQuiet = lido::testing::floatOfBits(0xFFC00001U);
    // The top fraction bit is clear and the fraction is not zero, which makes the NaN a signalling
    // one.
    const float signalling = lido::testing::floatOfBits(0x7F800001U);
    // clang-format off
    const RealCase cases[] = {
        {infinity, 3, 2,          "1#I"},
        {-infinity, 3, 2,         "1#I"},
        {infinity, 8, 2,     "1#INF..."},
        {defaultNaN, 3, 2,        "1#I"},
        {defaultNaN, 7, 2,    "1#IND.."},
        {negativeQuiet, 7, 2, "1#QNAN."},  // sign set, but not the default NaN's pattern
        {quiet, 4, 2,            "1#QN"},
        {signalling, 8, 2,   "1#SNAN.."},
        {signalling, 1, 2,          "1"},
    };
    // clang-format on
    expectReals(cases);
}

// The first phase on its own: the exact value rounded half up to 17 digits.
TEST(RealField, SeventeenDigitDecimalForm) {
    struct Case {
        float value;
        std::uint64_t digits;
        // The point stands before the first of the 17 digits, so the value is 0.digits times ten
        // to this power: 123.45 has exponent 3, 1.0 has 1 and 0.05 has -1.
        int exponent;
    } cases[] = {
        {0.45F, 44999998807907104ULL, 0},
        {123.45F, 12344999694824219ULL, 3},  // 123.4499969482421875
        {0.05F, 50000000745058060ULL, -1},
        {1.0F, 10000000000000000ULL, 1},
        {0x1p-149F, 14012984643248171ULL, -44},  // 1.4012984643248170709...e-45
        {3.4028235e38F, 34028234663852886ULL, 39},
        {16777216.0F, 16777216000000000ULL, 8},
    };
    for (const Case& c : cases) {
        const std::uint32_t bits = lido::testing::floatBits(c.value);
        // The sign bit is not masked off, so this split works for positive values, which is what
        // the table holds.
        const std::uint32_t biased = bits >> 23;
        // A normal float has an implied leading bit that must be added back. A biased exponent of
        // 0 marks a subnormal, which has none.
        const std::uint32_t significand =
            biased == 0 ? bits & 0x7FFFFF : (bits & 0x7FFFFF) | 0x800000;
        // The significand is taken as a whole number, so the exponent is lowered by the 23
        // fraction bits as well as the bias of 127. For 1.0 the biased exponent is 127, which
        // gives 0x800000 times two to the power -23. Subnormals share the exponent of the smallest
        // normal floats, -149.
        const int exponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
        const detail::Decimal17 decimal = detail::toDecimal17(significand, exponent);
        EXPECT_EQ(decimal.digits, c.digits) << std::hexfloat << c.value;
        EXPECT_EQ(decimal.exponent, c.exponent) << std::hexfloat << c.value;
    }
}

TEST(RealField, BufferFormWritesExactlyTheWidth) {
    char out[8];
    // The filler makes stray writes visible: the three bytes after the field must still be '#', so
    // the function may not add a terminating zero either.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(formatReal(0.45F, 5, 2, out), 5U);
    EXPECT_EQ(std::string(out, sizeof out), "  .45###");
}

// ----------------------------------------------------------------------------------------------
// Text fields

TEST(TextField, CutOrPadded) {
    // clang-format off
    struct Case {
        const char* value;
        // Short text is moved to the right end of the field, as numbers are. Text that is too long
        // keeps its first characters and shows no asterisks. With kNoWidth the field is as long as
        // the text.
        int width;
        const char* field;
    } cases[] = {
        {"osmode 0", 8,               "osmode 0"},
        {"osmode 01", 8,              "osmode 0"},  // a ninth character is lost
        {"_pline", 8,                 "  _pline"},
        {"_pline", FieldSpec::kNoWidth, "_pline"},
        {"", 3,                            "   "},
        {"abc", 0,                            ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(formatText(c.value, c.width), c.field) << c.value << " in width " << c.width;
    }
}

// ----------------------------------------------------------------------------------------------
// Lines and the block buffer

// Keeps every block written to it; can be told to refuse the n-th block.
class RecordingSink : public BlockSink {
  public:
    virtual ~RecordingSink() = default;
    // Returns 0 when the block is kept and an errno value when it is refused. The test for refusal
    // compares the number of blocks kept so far, which a refusal does not change, so once failAt
    // is reached each further attempt is refused and counted too.
    int writeBlock(const char* bytes, std::size_t count) override {
        if (static_cast<int>(blocks.size()) == failAt) {
            ++refused;
            return failWith;
        }
        blocks.emplace_back(bytes, count);
        return 0;
    }
    std::string bytes() const {
        std::string all;
        for (const std::string& block : blocks) {
            all += block;
        }
        return all;
    }
    // Shows where the output was split, which the joined bytes cannot tell.
    std::vector<std::size_t> sizes() const {
        std::vector<std::size_t> result;
        for (const std::string& block : blocks) {
            result.push_back(block.size());
        }
        return result;
    }

    std::vector<std::string> blocks;
    // Zero-based index of the block to refuse; -1 matches no block count, so nothing is refused.
    int failAt = -1;
    int failWith = 0;
    // Lets a test prove that a failed block is not offered a second time.
    int refused = 0;
};

// A record file writing into its own sink, with the line bytes collected at close.
struct SinkFile {
    // The name given here is the one that error reports show in parentheses, as in
    // WRITE(lines.scr).
    SinkFile() { file.attach(sink, "lines.scr"); }
    // Closing is what hands the last, partly filled block to the sink, so the bytes are complete
    // only after this call, and the file can take no more records.
    std::string closed() {
        closeFile(file);
        return sink.bytes();
    }
    // Declared before the file that writes into it, so that it is destroyed after that file.
    RecordingSink sink;
    RecordFile file;
};

// A coordinate is two values, a whole part in a supplied width and a fraction in a fixed field of
// 3 columns, which join without a gap: "123" and ".45". The fields overflow separately: for -5 and
// -0.5 the whole part gives one asterisk and "-.50" gives three, which makes "****".
TEST(VertexLine, FieldsSideBySide) {
    // clang-format off
    struct Case {
        std::int32_t iy;
        float fy;
        std::int32_t ix;
        float fx;
        int ny;
        int nx;
        const char* line;
    } cases[] = {
        {123, 0.45F, 250, 0.0F, 3, 3, "123.45,250.00\r\n"},
        {5, 0.5F, 10, 0.0F, 1, 2,        "5.50,10.00\r\n"},
        {0, 0.0F, 0, 0.0F, 1, 1,          "0.00,0.00\r\n"},
        {-5, -0.5F, 0, 0.0F, 1, 1,        "****,0.00\r\n"},
        {0, -0.0F, 0, 0.0F, 1, 1,         "0.00,0.00\r\n"},
        {1234, 0.5F, 0, 0.0F, 4, 1,    "1234.50,0.00\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SinkFile out;
        // The first list holds the values and the second the widths for the fields that leave
        // theirs open, here the whole parts of both coordinates.
        writeRecord(out.file, kVertexLine, {c.iy, c.fy, c.ix, c.fx}, {c.ny, c.nx});
        EXPECT_EQ(out.closed(), c.line);
    }
}

// The widths may be left out here because the line ends at the first field that finds no value,
// before any width is needed.
TEST(VertexLine, NoValuesIsAnEmptyLine) {
    SinkFile out;
    writeRecord(out.file, kVertexLine, {});
    EXPECT_EQ(out.closed(), "\r\n");
}

TEST(ScriptHeader, TextFieldsOfWidthEightAndSix) {
    SinkFile out;
    writeRecord(out.file, kScriptHeader1, {std::string_view("osmode 0")});
    writeRecord(out.file, kScriptHeader2, {std::string_view("_pline")});
    writeRecord(out.file, kScriptHeader2, {std::string_view("pline")});
    EXPECT_EQ(out.closed(), "osmode 0\r\n_pline\r\n pline\r\n");
}

// Writing goes on through literals after the last value and stops at the next field that needs
// one. With 7 alone, both bars are written and the real field ends the line; with no values just
// the "<" before the integer field appears.
TEST(WriteRecord, LiteralsAfterTheLastValueEndTheLine) {
    constexpr FieldSpec fields[] = {FieldSpec::literalText("<"), FieldSpec::integer(3),
                                    FieldSpec::literalText("|"), FieldSpec::literalText("|"),
                                    FieldSpec::realField(5, 1),  FieldSpec::literalText(">")};
    SinkFile out;
    writeRecord(out.file, fields, {std::int32_t{7}});
    writeRecord(out.file, fields, {});
    writeRecord(out.file, fields, {std::int32_t{7}, 2.25F});
    EXPECT_EQ(out.closed(), "<  7||\r\n<\r\n<  7||  2.3>\r\n");
}

// Only the open fields take from the width list: 4 goes to the first, the fixed 2 takes none, and
// 5 goes to the third, whose minimum of 3 digits makes it "  003".
TEST(WriteRecord, WidthsAreSuppliedInLayoutOrder) {
    constexpr FieldSpec fields[] = {FieldSpec::integerSupplied(), FieldSpec::integer(2),
                                    FieldSpec::integerSupplied(3), FieldSpec::freeText()};
    SinkFile out;
    writeRecord(out.file, fields,
                {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::string_view("end")},
                {4, 5});
    EXPECT_EQ(out.closed(), "   1 2  003end\r\n");
}

// The three calls fail for different reasons: a real where the layout has an integer, missing
// widths, and more values than the layout has fields. The empty buffer afterwards shows that the
// check comes before the first byte, so a refused call leaves no partial line.
TEST(WriteRecord, RefusesCallsThatDoNotMatchTheLayoutBeforeWriting) {
    SinkFile out;
    EXPECT_THROW(writeRecord(out.file, kVertexLine, {1.0F}, {1, 1}), std::invalid_argument);
    EXPECT_THROW(writeRecord(out.file, kVertexLine, {std::int32_t{1}}), std::invalid_argument);
    EXPECT_THROW(
        writeRecord(out.file, kScriptHeader1, {std::string_view("a"), std::string_view("b")}),
        std::invalid_argument);
    EXPECT_EQ(out.file.buffered(), 0U);
    EXPECT_EQ(out.closed(), "");
}

TEST(BlockBuffer, FullBlocksOfExactly1024AndTheRestAtClose) {
    SinkFile out;
    std::string expected;
    for (std::int32_t i = 0; i < 300; ++i) {  // 300 lines of 15 bytes: 4500 bytes
        writeRecord(out.file, kVertexLine, {i, 0.25F, i, 0.5F}, {3, 3});
        expected += formatInteger(i, 3, 1) + ".25," + formatInteger(i, 3, 1) + ".50\r\n";
    }
    EXPECT_EQ(out.sink.sizes(), (std::vector<std::size_t>{1024, 1024, 1024, 1024}));
    // The full blocks have already gone out during the writes; the remaining 404 bytes wait for
    // the close.
    EXPECT_EQ(out.file.buffered(), 4500U - 4 * 1024);
    EXPECT_EQ(out.closed(), expected);
    EXPECT_EQ(out.sink.sizes(), (std::vector<std::size_t>{1024, 1024, 1024, 1024, 404}));
    EXPECT_FALSE(out.file.isOpen());
}

// One record may be longer than the buffer, and even a single field may be. The line has 1500 +
// 700 + 2 = 2202 bytes, so two blocks of 1024 go out during the call and 154 bytes remain.
TEST(BlockBuffer, LongLinesSplitAcrossBlocks) {
    constexpr FieldSpec wide[] = {FieldSpec::text(1500), FieldSpec::realField(700, 2)};
    SinkFile out;
    writeRecord(out.file, wide, {std::string_view("x"), 0.5F});
    const std::string line = std::string(1499, ' ') + "x" + std::string(697, ' ') + ".50\r\n";
    EXPECT_EQ(out.sink.sizes(), (std::vector<std::size_t>{1024, 1024}));
    EXPECT_EQ(out.closed(), line);
    EXPECT_EQ(out.sink.sizes(), (std::vector<std::size_t>{1024, 1024, 154}));
}

TEST(BlockBuffer, AFullBufferIsWrittenAtOnceAndCloseWritesNothingMore) {
    // 1022 columns and the line end make exactly one block.
    constexpr FieldSpec line[] = {FieldSpec::text(1022)};
    SinkFile out;
    writeRecord(out.file, line, {std::string_view("a")});
    EXPECT_EQ(out.sink.sizes(), (std::vector<std::size_t>{1024}));
    // The buffer is emptied when it becomes full, not when the next byte arrives, so the close
    // finds nothing to write and must not send an empty block.
    EXPECT_EQ(out.file.buffered(), 0U);
    out.closed();
    EXPECT_EQ(out.sink.sizes(), (std::vector<std::size_t>{1024}));
}

// ----------------------------------------------------------------------------------------------
// Failures

// The run-time error an action raises, or a default one (number 0) if none.
TEST(WriteFailure, ReportedByReasonAndAction) {
    // clang-format off
    struct Case {
        int error;
        // Selects whether the block is refused while records are written or at the close; the
        // report names the action that met the error.
        bool atClose;
        int number;
        const char* head;
    } cases[] = {
        {ENOSPC, false, 6422, "run-time error F6422: WRITE(lines.scr)\r\n"},
        {ENOSPC, true, 6422,  "run-time error F6422: CLOSE(lines.scr)\r\n"},
        {EACCES, false, 6421, "run-time error F6421: WRITE(lines.scr)\r\n"},
        {EIO, true, 6423,     "run-time error F6423: CLOSE(lines.scr)\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SinkFile out;
        out.sink.failAt = 0;
        out.sink.failWith = c.error;
        const int lines = c.atClose ? 10 : 100;  // 150 or 1500 bytes
        const auto [number, message, report] = failureOf([&] {
            for (std::int32_t i = 0; i < lines; ++i) {
                writeRecord(out.file, kVertexLine, {i, 0.25F, i, 0.5F}, {3, 3});
            }
            closeFile(out.file);
        });
        EXPECT_EQ(number, c.number);
        EXPECT_NE(report.find(c.head), std::string::npos) << report;
        // Closed and forgotten: the exit path writes nothing more.
        EXPECT_FALSE(out.file.isOpen());
        out.file.closeAfterError();
        // Still one refusal after the exit path has run, so the failed bytes were dropped and not
        // tried again.
        EXPECT_EQ(out.sink.refused, 1);
        EXPECT_TRUE(out.sink.blocks.empty());
    }
}

// The exit path still saves what is buffered, and the file then counts as closed. A second call
// and an ordinary close must both do nothing, or the line would appear twice.
TEST(WriteFailure, ExitPathWritesTheBufferOnce) {
    SinkFile out;
    writeRecord(out.file, kScriptHeader1, {std::string_view("osmode 0")});
    out.file.closeAfterError();
    EXPECT_EQ(out.sink.bytes(), "osmode 0\r\n");
    EXPECT_FALSE(out.file.isOpen());
    out.file.closeAfterError();
    closeFile(out.file);
    EXPECT_EQ(out.sink.blocks.size(), 1U);
}

// A file descriptor attached for reading only: the first write fails with access denied, and
// the file keeps its bytes.
TEST(WriteFailure, ReadOnlyFileRefusesItsFirstWrite) {
    testing::TempDir dir;
    dir.write("old.scr", "old bytes");
    const int fd = ::open((dir.path() / "old.scr").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    io::RealFolder folder;
    RecordFile file;
    file.attach(folder, fd, "old.scr", true, false);
    // The record has just 10 bytes and would fit in the buffer, yet the error must come from this
    // call and not from a later close, so the report names WRITE.
    const auto [number, message, report] =
        failureOf([&] { writeRecord(file, kScriptHeader1, {std::string_view("osmode 0")}); });
    EXPECT_EQ(number, 6421);
    EXPECT_NE(report.find(": WRITE(old.scr)"), std::string::npos) << report;
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(dir.read("old.scr"), "old bytes");
}

TEST(RecordFileTruncation, AnExistingFileIsEmptiedAtTheFirstWrite) {
    testing::TempDir dir;
    dir.write("old.scr", std::string(5000, 'z'));
    const int fd = ::open((dir.path() / "old.scr").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    io::RealFolder folder;
    RecordFile file;
    file.attach(folder, fd, "old.scr", false, true);
    EXPECT_EQ(dir.read("old.scr").size(), 5000U);  // not before the first write
    writeRecord(file, kScriptHeader2, {std::string_view("_pline")});
    // The first record has already emptied the file although its own 8 bytes are still in the
    // buffer; they reach the file at the close.
    EXPECT_EQ(dir.read("old.scr"), "");
    closeFile(file);
    EXPECT_EQ(dir.read("old.scr"), "_pline\r\n");
}

}  // namespace
}  // namespace lido::records
