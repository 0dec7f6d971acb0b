// DrawingScript written directly (without the program around it): the golden scripts, the block
// writes, and the failures of opening and writing.
#include "output/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "failure.h"
#include "golden_cases.h"
#include "run_program.h"

namespace lido::output {
namespace {

using testing::failureOf;

// Scripts are named by their full paths, which the current folder resolves as they are.
io::RealFolder folder;

using testing::TempDir;

// A coastline of the golden form (N, then one "shore limit" line per point), each value stored
// as the reader stores it: the nearest double, rounded to single.
std::unique_ptr<model::Coastline> coastlineOf(const std::string& text) {
    auto coastline = std::make_unique<model::Coastline>();
    std::istringstream in(text);
    in >> coastline->pointCount;
    for (std::int32_t j = 1; j <= coastline->pointCount; ++j) {
        std::string shore;
        std::string limit;
        in >> shore >> limit;
        coastline->shore[static_cast<std::size_t>(j)] =
            static_cast<float>(std::strtod(shore.c_str(), nullptr));
    }
    return coastline;
}

// `count` points with the shore positions 1.25, 2.5, 3.75, ...
std::unique_ptr<model::Coastline> longCoastline(std::int32_t count) {
    auto coastline = std::make_unique<model::Coastline>();
    coastline->pointCount = count;
    for (std::int32_t j = 1; j <= count; ++j) {
        coastline->shore[static_cast<std::size_t>(j)] = static_cast<float>(j) * 1.25F;
    }
    return coastline;
}

TEST(GoldenScript, WrittenDirectly) {
    for (const char* name : testing::kGoldenCases) {
        TempDir dir;
        const auto coastline = coastlineOf(testing::goldenFile(std::string(name) + ".costa.inp"));
        DrawingScript script;
        script.openNamed(folder, dir.path() / "x.scr");
        script.finish(*coastline, 10.0F);
        EXPECT_FALSE(script.file().isOpen());
        EXPECT_EQ(dir.read("x.scr"), testing::goldenFile(std::string(name) + ".scr")) << name;
    }
}

// Keeps the size of every block written to it, and the bytes.
class SizeSink : public records::BlockSink {
  public:
    virtual ~SizeSink() = default;
    int writeBlock(const char* bytes, std::size_t count) override {
        sizes.push_back(count);
        all.append(bytes, count);
        return 0;
    }
    std::vector<std::size_t> sizes;
    std::string all;
};

// The vertex line of point 2, whose distance is dx: the shore position, then the distance.
TEST(VertexOfPoint, ShoreAndDistance) {
    // clang-format off
    struct Case {
        float shore;
        float dx;
        const char* line;
    } cases[] = {
        {123.456F, 250.0F,  "123.45,250.00"},
        {5.5F, 10.0F,          "5.50,10.00"},
        {0.0F, 0.0F,            "0.00,0.00"},
        {10.0F, 0.0F,          "10.00,0.00"},
        {9.999F, 0.29F,         "9.99,0.28"},  // both coordinates truncated to hundredths
        {0.29F, 99999.99F,  "0.28,99999.99"},
        {99.995F, 0.0F,        "99.99,0.00"},
        {0.995F, 0.0F,          "0.99,0.00"},  // truncated first: it never reaches "1.00"
        {1234.5F, 0.0F,      "1234.50,0.00"},
        {-3.25F, 0.0F,          "****,0.00"},  // "*" for -3, "***" for -0.25
        {-3.0F, 0.0F,           "*.00,0.00"},  // the fraction is +0
        {-0.29F, 0.0F,          "0***,0.00"},  // integer part 0, fraction -0.28
        {-0.001F, 0.0F,         "0.00,0.00"},  // the fraction is -0, written without a sign
        {0.5F, -10.0F,          "0.50,*.00"},  // a negative distance has 1 digit too
        {1e10F, 0.0F, " 1410065408***,0.00"},  // the integer part keeps its low 32 bits
    };
    // clang-format on
    for (const Case& c : cases) {
        model::Coastline coastline;
        coastline.pointCount = 2;
        coastline.shore[2] = c.shore;
        SizeSink sink;
        DrawingScript script;
        script.openSink(sink, "x.scr");
        script.finish(coastline, c.dx);
        EXPECT_EQ(sink.all,
                  "osmode 0\r\n_pline\r\n0.00,0.00\r\n" + std::string(c.line) + "\r\n\r\n")
            << c.shore << " at " << c.dx;
    }
}

TEST(ScriptFile, AnExistingFileIsReplaced) {
    TempDir dir;
    dir.write("x.scr", std::string(5000, 'z'));
    const auto coastline = coastlineOf(testing::goldenFile("negative.costa.inp"));
    DrawingScript script;
    script.openNamed(folder, dir.path() / "x.scr");
    script.finish(*coastline, 10.0F);
    EXPECT_EQ(dir.read("x.scr"), testing::goldenFile("negative.scr"));
}

TEST(ScriptBlocks, AFewThousandPointsIn1024ByteWrites) {
    const auto coastline = longCoastline(3000);
    SizeSink sink;
    DrawingScript script;
    script.openSink(sink, "x.scr");
    EXPECT_TRUE(sink.sizes.empty());  // the header is still in the buffer
    script.finish(*coastline, 10.0F);
    ASSERT_GE(sink.sizes.size(), 2U);
    for (std::size_t i = 0; i + 1 < sink.sizes.size(); ++i) {
        EXPECT_EQ(sink.sizes[i], 1024U) << "block " << i;
    }
    EXPECT_LT(sink.sizes.back(), 1024U);
    EXPECT_EQ(sink.all.size(), 1024 * (sink.sizes.size() - 1) + sink.sizes.back());
    EXPECT_EQ(sink.all.substr(0, 29), "osmode 0\r\n_pline\r\n1.25,0.00\r\n");
    EXPECT_EQ(sink.all.substr(sink.all.size() - 20), "3750.00,29990.00\r\n\r\n");
}

TEST(ScriptOpen, RefusedByReason) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.scr");
    dir.write("plain", "");
    struct Case {
        std::string name;
        int number;
    } cases[] = {
        {(dir.path() / "folder.scr").string(), 6414},       // an existing directory
        {(dir.path() / "nodir" / "x.scr").string(), 6416},  // a missing folder
        {(dir.path() / "plain" / "x.scr").string(), 6416},  // a file where a folder should be
    };
    for (const Case& c : cases) {
        DrawingScript script;
        const auto [number, message, report] = failureOf([&] { script.openNamed(folder, c.name); });
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_NE(report.find(": OPEN(" + c.name + ")\r\n"), std::string::npos) << report;
        EXPECT_FALSE(script.file().isOpen());
    }
}

// A script that is a link to /dev/full: the disk is full when the buffer is written.
TEST(ScriptWrite, DiskFullAtCloseOrAtABlockWrite) {
    struct Case {
        std::int32_t points;
        const char* action;
    } cases[] = {
        {5, ": CLOSE("},     // everything still in the buffer when the script is closed
        {3000, ": WRITE("},  // the first full block fails
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_symlink("/dev/full", dir.path() / "x.scr");
        const auto coastline = longCoastline(c.points);
        DrawingScript script;
        script.openNamed(folder, dir.path() / "x.scr");
        const auto [number, message, report] = failureOf([&] { script.finish(*coastline, 10.0F); });
        EXPECT_EQ(number, 6422);
        EXPECT_NE(report.find(c.action + (dir.path() / "x.scr").string() + ")"), std::string::npos)
            << report;
        EXPECT_FALSE(script.file().isOpen());
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "x.scr"));
    }
}

// A vertex that cannot be converted ends the program; the exit path still writes the header and
// the lines before it.
TEST(ScriptWrite, LinesBeforeAFailingVertexStay) {
    TempDir dir;
    const auto coastline = coastlineOf(testing::goldenFile("invalid.costa.inp"));
    DrawingScript script;
    script.openNamed(folder, dir.path() / "x.scr");
    const auto [number, message, report] = failureOf([&] { script.finish(*coastline, 10.0F); });
    EXPECT_EQ(number, 6101);  // shore 1e20: its integer part needs 2^63 or more
    EXPECT_EQ(dir.read("x.scr"), "");
    script.file().closeAfterError();
    EXPECT_EQ(dir.read("x.scr"), testing::goldenFile("invalid.scr"));
}

// A distance of 2^63 or more fails the same way, at the vertex whose distance it is. (The
// distance cannot overflow single precision first: it would have passed 2^63 at point 2.)
TEST(ScriptWrite, DistanceTooLargeForAnInteger) {
    TempDir dir;
    const auto coastline = coastlineOf("3\n1 0\n2 0\n3 0\n");
    DrawingScript script;
    script.openNamed(folder, dir.path() / "x.scr");
    const auto [number, message, report] = failureOf([&] { script.finish(*coastline, 1e19F); });
    EXPECT_EQ(number, 6101);
    script.file().closeAfterError();
    EXPECT_EQ(dir.read("x.scr"), "osmode 0\r\n_pline\r\n1.00,0.00\r\n");
}

}  // namespace
}  // namespace lido::output
