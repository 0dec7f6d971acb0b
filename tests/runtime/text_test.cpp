/*
 * Checks the helpers that turn raw bytes into text fit to show or embed: counted nouns, UTF-8
 * checking and repair, JSON strings and numbers, and quoted excerpts. Many inputs are deliberately
 * malformed, since the helpers have to accept any bytes.
 */
#include "runtime/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace lido::text {
namespace {

using namespace std::string_literals;

TEST(Plural, CountAndNoun) {
    EXPECT_EQ(plural(1, "file", "files"), "1 file");
    EXPECT_EQ(plural(0, "file", "files"), "0 files");
    // Only exactly 1 takes the singular; -1 does not.
    EXPECT_EQ(plural(-1, "run", "runs"), "-1 runs");
}

TEST(Utf8, ValidSequencesAndTheRest) {
    struct Case {
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},          // é
        {"\xEF\xBB\xBF", 3},      // byte-order mark
        {"\xF0\x9F\x8C\x8A", 4},  // U+1F30A
        {"\xE9", 0},              // Latin-1 é alone
        {"\xC0\xAF", 0},          // overlong slash
        {"\xE0\x80\xAF", 0},      // overlong
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xC3", 0},              // cut short
        {"\x80", 0},              // a continuation byte alone
        {""s, 0},
    };
    // The length is that of the sequence at the start of the bytes, and 0 means that none is valid
    // there, which includes empty input.
    for (const Case& c : cases) {
        EXPECT_EQ(utf8SequenceLength(c.bytes), c.length) << c.bytes;
    }
    // The lone E9 becomes U+FFFD, three bytes in UTF-8, and the z after it is kept.
    EXPECT_EQ(validUtf8("b\xE9z\xC3\xA9"), "b\xEF\xBF\xBDz\xC3\xA9");
}

TEST(JsonString, EscapesInPlainAscii) {
    struct Case {
        std::string bytes;
        JsonContext context;
        const char* json;
    } cases[] = {
        {"plain", JsonContext::Plain, R"("plain")"},
        {"q\"b\\", JsonContext::Plain, R"("q\"b\\")"},
        {"\r\n\t\x01\x7F", JsonContext::Plain, R"("\r\n\t\u0001\u007f")"},
        {"nul\0x"s, JsonContext::Plain, R"("nul\u0000x")"},
        {"\xC3\xA9", JsonContext::Plain, R"("\u00e9")"},
        {"\xEF\xBB\xBF", JsonContext::Plain, R"("\ufeff")"},
        {"\xF0\x9F\x8C\x8A", JsonContext::Plain, R"("\ud83c\udf0a")"},
        {"b\xE9", JsonContext::Plain, R"("b\ufffd")"},
        {"</script>&", JsonContext::Plain, R"("</script>&")"},
        {"</script>&", JsonContext::Script, R"("\u003c/script\u003e\u0026")"},
    };
    // Characters above U+FFFF need two escapes: U+1F30A less 0x10000 is 0xF30A, which splits into
    // d83c and df0a. The Script context also escapes angle brackets and ampersands, so the text
    // cannot close a script element.
    for (const Case& c : cases) {
        EXPECT_EQ(jsonString(c.bytes, c.context), c.json) << c.bytes;
    }
}

TEST(JsonNumber, ShortestAndNullForNonFinite) {
    EXPECT_EQ(jsonNumber(0.1), "0.1");
    // Widening 0.1f keeps its rounding error, so more digits are needed to give the double back
    // exactly.
    EXPECT_EQ(jsonNumber(static_cast<double>(0.1f)), "0.10000000149011612");
    EXPECT_EQ(jsonNumber(-0.0), "-0");
    EXPECT_EQ(jsonNumber(1.0 / 0.0), "null");
    EXPECT_EQ(jsonNumber(std::nan("")), "null");
}

TEST(ShownQuoted, PlainAsciiQuotedAndCut) {
    EXPECT_EQ(shownQuoted("opne"), R"("opne")");
    // Quotes and backslashes become hex escapes too, so a bare quote can only be the closing one.
    EXPECT_EQ(shownQuoted("a\"b\\c\n\xE9\0"s), R"("a\x22b\x5cc\x0a\xe9\x00")");
    EXPECT_EQ(shownQuoted("abcdef", 4), R"("abcd...")");
    // Text exactly as long as the limit is not marked as cut.
    EXPECT_EQ(shownQuoted("abcd", 4), R"("abcd")");
    EXPECT_EQ(shownQuoted(""), R"("")");
}

}  // namespace
}  // namespace lido::text
