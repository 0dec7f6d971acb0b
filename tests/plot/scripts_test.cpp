// Reading lido's drawing scripts: the vertex fields as lido writes them, asterisks included,
// and the one-line report of a malformed script.
#include "plot/scripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "lido_script.h"
#include "runtime/io.h"

namespace lido::plot {
namespace {

using testing::lidoScript;

// Coordinates are whole hundredths, so "123.45" must give exactly 12345, and " 99.99", with its
// leading blank, 9999. Digits beside asterisks count for nothing: "123***" and "*.25" are kUnknown
// just as "****" is. parseCoordinate still returns true for them, because an unknown position is a
// valid field; false is kept for texts like those of the next test.
TEST(ScriptCoordinate, ReadsLidosFieldsAndAsterisks) {
    struct Case {
        const char* text;
        Hundredths value;
    };
    const Case cases[] = {
        {"123.45", 12345},  {"0.00", 0},        {"5.50", 550},        {"1234.50", 123450},
        {" 99.99", 9999},   {"0.05", 5},        {"****", kUnknown},   {"*.00", kUnknown},
        {"0***", kUnknown}, {"*.25", kUnknown}, {"123***", kUnknown}, {"**.50", kUnknown},
    };
    for (const Case& c : cases) {
        Hundredths value = 0;
        ASSERT_TRUE(parseCoordinate(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// A number needs a digit before the point and exactly two after it, without sign, exponent or
// decimal comma. A blank may lead, but not stand inside or at the end. Asterisks excuse no other
// shape: "1*.00" and "12.4*" fail because the asterisk there replaces a single digit, not the
// whole integer part or the point with both decimals.
TEST(ScriptCoordinate, RefusesWhatLidoNeverWrites) {
    for (const char* text : {"", ".45", "-3.25", "12", "12.5", "12.345", "1*.00", "12.4*", "1 2.00",
                             "12.00 ", "1e2.00", "+1.00", "12,00"}) {
        Hundredths value = 0;
        EXPECT_FALSE(parseCoordinate(text, value)) << '"' << text << '"';
    }
}

// lido's integer part is 32 bits: from 2^31 on it wraps, often to a negative number, and the
// fraction beside it shows asterisks. Such a point is unknown, like any other with asterisks.
TEST(ScriptParse, WrappedIntegerBeforeAsterisksIsUnknownNotRefused) {
    struct Case {
        std::vector<float> shore;
        float dx;
        const char* shown;  // what lido writes, as the script shows it
        std::vector<Hundredths> shoreRead, distanceRead;
    };
    // In the first case the distances are multiples of 1e9. 2e9 is still below 2^31 and is read as
    // 200000000000 hundredths; 3e9 and 4e9 are beyond it and become unknown, 4e9 showing as
    // 4000000000 - 2^32 = -294967296. A wrapped number can also be positive: 5e9 - 2^32 =
    // 705032704. The asterisks, not the sign, make the point unknown.
    const Case cases[] = {
        {{100, 100, 100, 100, 100},
         1e9f,
         "100.00,-294967296***",
         {10000, 10000, 10000, 10000, 10000},
         {0, 100000000000, 200000000000, kUnknown, kUnknown}},
        {{1e12f, 1e12f}, 10, "   -727384064***,10.00", {kUnknown, kUnknown}, {0, 1000}},
        {{5e9f}, 10, "\n 705032704***,0.00", {kUnknown}, {0}},
    };
    for (const Case& c : cases) {
        const std::string bytes = lidoScript(c.shore, c.dx);
        // Checked before parsing, so that a script without the wrapped field stops the test here
        // and the later expectations can't pass on harmless input.
        ASSERT_NE(bytes.find(c.shown), std::string::npos) << bytes;
        const ScriptVertices v = parseScript(bytes, "a.scr", c.shore.size());
        EXPECT_EQ(v.shore, c.shoreRead) << c.shown;
        EXPECT_EQ(v.distance, c.distanceRead) << c.shown;
        // Cut short within the wrapped number: the trace of a run that stopped.
        const std::string cut = bytes.substr(0, bytes.find(c.shown) + 6);
        // Six characters of the shown text are kept. In the second case they are "   -72", a line
        // with a sign and digits but neither asterisks nor comma yet, which must still count as
        // the beginning of a vertex.
        EXPECT_TRUE(unfinishedScript(cut, c.shore.size())) << cut;
    }
}

TEST(ScriptParse, VerticesInOrderWithCrLfOrLf) {
    for (const char* end : {"\r\n", "\n"}) {
        std::string bytes;
        // The empty string that ends the list becomes a bare line end, which is the empty line
        // that closes the polyline. Without it parseScript would refuse the script as ending too
        // early.
        for (const char* line :
             {"osmode 0", "_pline", "123.45,0.00", "****,50.00", "0.05,100.00", ""}) {
            bytes += std::string(line) + end;
        }
        ScriptVertices v = parseScript(bytes, "a.scr", 3);
        // The asterisks of the second vertex cost its shore position alone: its distance, 5000, is
        // kept, so both lists stay equally long and index i means the same point in each.
        EXPECT_EQ(v.shore, (std::vector<Hundredths>{12345, kUnknown, 5}));
        EXPECT_EQ(v.distance, (std::vector<Hundredths>{0, 5000, 10000}));
    }
}

TEST(ScriptParse, MalformedScriptsNameTheFileAndLine) {
    struct Case {
        const char* bytes;
        const char* message;
    };
    const Case cases[] = {
        {"", "a.scr: line 1: the file is empty"},
        {"osmode 1\r\n", "a.scr: line 1: expected \"osmode 0\", found \"osmode 1\""},
        {"osmode 0\r\n", "a.scr: line 2: the script ends after its first line"},
        {"osmode 0\r\n_line\r\n", "a.scr: line 2: expected \"_pline\""},
        // What a run that stopped with an error leaves behind.
        {"osmode 0\r\n_pline\r\n", "a.scr: line 3: the script ends before the empty line"},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n2.00,50.00\r\n",
         "a.scr: line 5: the script ends before the empty line"},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n2.00;50.00\r\n\r\n",
         "a.scr: line 4: expected a vertex \"shore,distance\" such as \"123.45,250.00\", found "
         "\"2.00;50.00\""},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n-2.00,50.00\r\n\r\n", "a.scr: line 4: expected"},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n\r\n",
         "a.scr: line 4: the polyline ends after 1 points, but costa.inp has 2"},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n2.00,50.00\r\n3.00,100.00\r\n\r\n",
         "a.scr: line 5: vertex 3 found, but costa.inp has 2 points"},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n2.00,50.00\r\n\r\nzoom\r\n",
         "a.scr: line 6: text after the empty line that closes the polyline: \"zoom\""},
    };
    for (const Case& c : cases) {
        try {
            parseScript(c.bytes, "a.scr", 2);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining cases
            // still run. An exception that is not an InputError isn't caught here and fails the
            // whole test.
            ADD_FAILURE() << "accepted: " << c.bytes;
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
                << "got: " << error.what() << "\nwanted: " << c.message;
            EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(ScriptParse, TrailingEmptyLinesAreAccepted) {
    ScriptVertices v = parseScript("osmode 0\r\n_pline\r\n1.00,0.00\r\n\r\n\r\n", "a.scr", 1);
    EXPECT_EQ(v.shore, (std::vector<Hundredths>{100}));
}

TEST(ScriptListing, OrderedByYearThenFileAndUnnumberedSetApart) {
    // The names that must land in neither list differ in one respect each: a two-digit year, the
    // extension in capitals, another base name, a further extension, or an additional part "x"
    // after the base.
    const std::vector<std::string> folder{
        "prova_002_001.scr", "prova_001_010.scr",     "prova_001_002.scr", "prova_001_***.scr",
        "prova_***_001.scr", "prova_x_001_001.scr",   "prova_01_001.scr",  "prova_001_001.SCR",
        "other_001_001.scr", "prova_001_001.scr.bak", "costa.inp"};
    ScriptListing listing = findScripts(folder, "prova");
    std::vector<std::string> names;
    for (const ScriptFile& s : listing.scripts) {
        names.push_back(s.name + " " + std::to_string(s.year) + "/" + std::to_string(s.file));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"prova_001_002.scr 1/2", "prova_001_010.scr 1/10",
                                               "prova_002_001.scr 2/1"}));
    // The folder gives these two the other way round. The expected order is that of their
    // characters, in which '*' comes before '0'.
    EXPECT_EQ(listing.unnumbered,
              (std::vector<std::string>{"prova_***_001.scr", "prova_001_***.scr"}));
    // A base name with an underscore of its own.
    EXPECT_EQ(findScripts(folder, "prova_x").scripts.size(), 1u);
}

// What an interrupted or failed run leaves: an empty script, its header, or vertex lines cut
// short, each line so far as lido writes it. Anything else is for parseScript.
TEST(ScriptUnfinished, TracesOfARunThatStopped) {
    using Kind = UnfinishedScript::Kind;
    struct Case {
        const char* bytes;
        Kind kind;
        std::size_t vertices;
    };
    // The count covers completed vertex lines: "2.5" at the end of the eighth case adds nothing to
    // the one vertex before it. The last case has as many vertices as the coast has points, 3, and
    // is still Cut because the closing empty line is absent.
    const Case cases[] = {
        {"", Kind::Empty, 0},
        {"osm", Kind::HeaderOnly, 0},
        {"osmode 0\r", Kind::HeaderOnly, 0},
        {"osmode 0\r\n", Kind::HeaderOnly, 0},
        {"osmode 0\r\n_pline\r\n", Kind::HeaderOnly, 0},
        {"osmode 0\n_pline\n", Kind::HeaderOnly, 0},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n", Kind::Cut, 1},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n2.5", Kind::Cut, 1},
        {"osmode 0\r\n_pline\r\n1.00,0.00\r\n****,10.00\r\n3.00,20.00\r\n", Kind::Cut, 3},
    };
    for (const Case& c : cases) {
        std::optional<UnfinishedScript> trace = unfinishedScript(c.bytes, 3);
        ASSERT_TRUE(trace.has_value()) << '"' << c.bytes << '"';
        EXPECT_EQ(trace->kind, c.kind) << '"' << c.bytes << '"';
        EXPECT_EQ(trace->vertices, c.vertices) << '"' << c.bytes << '"';
    }
    // No trace is reported when the text can't be the beginning of a good script, or when it is
    // closed. "osm" above is a prefix of the header but "osmodd" is not; "abc" can't start a
    // vertex; four vertices are too many for 3 points. A polyline closed without vertices was not
    // interrupted, so its error is left to parseScript.
    for (const char* bytes : {
             "osmode 0\r\n_pline\r\n1.00,0.00\r\n2.00,10.00\r\n3.00,20.00\r\n\r\n",  // done
             "osmode 0\r\n_pline\r\n\r\n",                                           // closed
             "osmode 1\r\n",                                                         // not lido's
             "osmodd",
             "osmode 0\r\n_pline\r\n1.0\r\n",  // a complete line that is no vertex
             "osmode 0\r\n_pline\r\n1.00,0.00\r\nabc",
             "osmode 0\r\n_pline\r\n1.00,0.00\r\n1.00,0.00\r\n1.00,0.00\r\n1.00,0.00\r\n",
         }) {
        EXPECT_FALSE(unfinishedScript(bytes, 3).has_value()) << '"' << bytes << '"';
    }
}

}  // namespace
}  // namespace lido::plot
