/*
 * Checks the fixed-width pieces that file names are built from, then the finished names. The first
 * three tests take number formatting, joining a base to a suffix, and trimming one at a time,
 * comparing whole arrays so that padding counts. The last test runs base names through all those
 * steps at once and expects the final wave and script names.
 */
#include <gtest/gtest.h>

#include "driver/driver.h"

namespace lido::driver {
namespace {

// The array has no terminating zero, so the string is built from its two ends.
std::string text(const std::array<char, 3>& digits) {
    return {digits.begin(), digits.end()};
}
std::string text(const std::array<char, kNameLength>& name) {
    return {name.begin(), name.end()};
}

TEST(ThreeDigits, LeadingZerosOrAsterisks) {
    // Only 0 to 999 fit three digits; the lowest int is written as a subtraction because
    // 2147483648 is no int literal.
    struct Case {
        int value;
        const char* digits;
    } cases[] = {{7, "007"},    {0, "000"},  {123, "123"},        {999, "999"},
                 {1000, "***"}, {-1, "***"}, {2147483647, "***"}, {-2147483647 - 1, "***"}};
    for (const Case& c : cases) {
        EXPECT_EQ(text(threeDigits(c.value)), c.digits) << c.value;
    }
}

TEST(ComposeName, PaddedOrCutTo25) {
    // A 12-character base plus a 13-character suffix fills 25 exactly; with 13 the final "t" is
    // lost. Leading blanks stay.
    struct Case {
        const char* base;
        const char* suffix;
        const char* name;
    } cases[] = {
        {"prova", "_003_lido.out", "prova_003_lido.out       "},
        {"abcdefghijklm", "_001_lido.out", "abcdefghijklm_001_lido.ou"},
        {"abcdefghijkl", "_001_lido.out", "abcdefghijkl_001_lido.out"},
        {"abcdefghijklmn", "_001_001.scr", "abcdefghijklmn_001_001.sc"},
        {"abcdefghijklmnop", "_001_lido.out", "abcdefghijklmnop_001_lido"},
        {"", "_001_lido.out", "_001_lido.out            "},
        {"  ab", "_001_001.scr", "  ab_001_001.scr         "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(composeName({c.base, c.suffix})), c.name) << c.base;
    }
}

TEST(TrimmedBase, DropsTrailingBlanksOnly) {
    std::array<char, kBaseNameLength> base{};
    EXPECT_EQ(trimmedBase(base), std::string(16, '\0'));  // never answered: 16 zero bytes
    base.fill(' ');
    EXPECT_EQ(trimmedBase(base), "");
    // These 7 characters overwrite the front of the blanks, leaving 9 to trim; the inner blank
    // must survive.
    std::string answer = "  ab cd";
    std::copy(answer.begin(), answer.end(), base.begin());
    EXPECT_EQ(trimmedBase(base), "  ab cd");
}

// The names every tool hands the file system for a base name given as bytes: what lido opens
// after fitting the base into 16 bytes, composing, cutting to 25 and trimming.
TEST(FileSystemNames, AsLidoOpensThem) {
    using namespace std::string_literals;
    struct Case {
        // A std::string keeps the zero byte inside "ab\0cd", where a const char* would end at
        // "ab".
        std::string base;
        int year;
        int file;
        const char* wave;
        const char* script;
    } cases[] = {
        {"prova", 2, 3, "prova_003_lido.out", "prova_002_003.scr"},
        {" prova", 1, 1, "prova_001_lido.out", "prova_001_001.scr"},
        {"ab\0cd"s, 1, 1, "ab", "ab"},
        {"abcdefghijklm", 1, 1, "abcdefghijklm_001_lido.ou", "abcdefghijklm_001_001.scr"},
        {"abcdefghijklmnopqrst", 1, 1, "abcdefghijklmnop_001_lido", "abcdefghijklmnop_001_001."},
        {"   ", 1, 1, "_001_lido.out", "_001_001.scr"},
        {"b\xe9", 1, 1000, "b\xe9_***_lido.out", "b\xe9_001_***.scr"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(waveFileName(c.base, c.file), c.wave) << c.base;
        EXPECT_EQ(scriptName(c.base, c.year, c.file), c.script) << c.base;
    }
}

}  // namespace
}  // namespace lido::driver
