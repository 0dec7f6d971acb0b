// "costa.inp" read with lido's free-form rules, and its errors as one line with the line number.
#include "plot/coastline.h"

#include <gtest/gtest.h>

namespace lido::plot {
namespace {

// Expected values are float literals compared for equality, so both vectors must hold the very
// floats that the text denotes. In "119.8 96 7" the third value is dropped, and the next point
// starts on a new line.
TEST(Coastline, FreeFormValuesAsLidoReadsThem) {
    struct Case {
        const char* what;
        const char* bytes;
        std::vector<float> shore, limit;
    };
    // In the last case "2*1.5D1" fills the shore and the limit of point 1 with 15, and "1.5+1" is
    // an exponent without its letter, 1.5 times 10, also 15.
    const Case cases[] = {
        {"blanks, comma, extra values",
         "3 points\r\n120.5 95\r\n121.0,95.5\r\n119.8 96 7\r\n",
         {120.5f, 121.0f, 119.8f},
         {95.0f, 95.5f, 96.0f}},
        {"line feeds alone, no last line end", "2\n1.5 2.5\n3 4", {1.5f, 3.0f}, {2.5f, 4.0f}},
        {"a point over two lines", "2\r\n1.5\r\n2.5\r\n3 4\r\n", {1.5f, 3.0f}, {2.5f, 4.0f}},
        {"a null shore stays 0", "2\r\n,95\r\n1 2\r\n", {0.0f, 1.0f}, {95.0f, 2.0f}},
        {"repeat count and exponents",
         "2\r\n2*1.5D1\r\n1.5+1 -2E0\r\n",
         {15.0f, 15.0f},
         {15.0f, -2.0f}},
    };
    for (const Case& c : cases) {
        InitialCoastline coast = parseCoastline(c.bytes, "costa.inp");
        EXPECT_EQ(coast.shore, c.shore) << c.what;
        EXPECT_EQ(coast.limit, c.limit) << c.what;
    }
}

TEST(Coastline, ErrorsNameTheLineAndThePoint) {
    struct Case {
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"3.0\r\n1 2\r\n", "costa.inp: line 1: the point count: "},
        {"\r\n\r\n2\r\n1 2\r\n3 x\r\n", "costa.inp: line 5: point 2 of 2: "},
        {"3\r\n1 2\r\n3 4\r\n", "costa.inp: line 3: point 3 of 3: "},
        {"-1\r\n", "costa.inp: line 1: the point count is -1: nothing to draw"},
        // lido's own limit of 10000 points, with its error number.
        {"10001\r\n", "costa.inp: line 1: the point count: "},
    };
    for (const Case& c : cases) {
        try {
            parseCoastline(c.bytes, "costa.inp");
            // Reached only if nothing was thrown; without it an accepted bad text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << c.bytes;
        } catch (const InputError& error) {
            // rfind from position 0 can match only at the start, so this checks a prefix and
            // leaves the rest of the message free.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
            if (std::string(c.bytes).starts_with("10001")) {
                EXPECT_TRUE(std::string(error.what()).ends_with("(F6510)")) << error.what();
            }
        }
    }
}

}  // namespace
}  // namespace lido::plot
