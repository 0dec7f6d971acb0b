// The read-back on a folder in memory, and the names it reads by, as lido opens them.
#include <gtest/gtest.h>

#include "plot/climate.h"
#include "plot/scripts.h"
#include "plot/session.h"
#include "runtime/io.h"

namespace lido::plot {
namespace {

TEST(ReadBack, NamesAreThoseLidoOpens) {
    // The base name fitted into lido's 16 bytes, the composed name cut at a zero byte and
    // trimmed, as lido hands it to the file system.
    EXPECT_EQ(waveFileName(" prova", 1), "prova_001_lido.out");
    EXPECT_EQ(waveFileName(std::string("ab\0cd", 5), 1), "ab");
    EXPECT_EQ(waveFileName("prova", 12), "prova_012_lido.out");
    struct Case {
        const char* base;
        const char* name;  // the script of year 1, file 2
    };
    const Case cases[] = {
        {" prova", "prova_001_002.scr"},
        // 14 bytes: the name is cut to its 25 characters; 19 bytes: lido keeps 16 of them.
        {"abcdefghijklmn", "abcdefghijklmn_001_002.sc"},
        {"abcdefghijklmnopqrs", "abcdefghijklmnop_001_002."},
    };
    for (const Case& c : cases) {
        const ScriptListing listing = findScripts({c.name, "costa.inp"}, c.base);
        ASSERT_EQ(listing.scripts.size(), 1u) << c.base;
        EXPECT_EQ(listing.scripts[0].name, c.name);
        EXPECT_EQ(listing.scripts[0].year, 1);
        EXPECT_EQ(listing.scripts[0].file, 2);
    }
    // A zero byte cuts the numbers off: every run would have the one name "ab".
    EXPECT_TRUE(findScripts({"ab"}, std::string("ab\0cd", 5)).scripts.empty());
}

TEST(ReadBack, ASessionOnAFolderInMemory) {
    io::MemoryFolder folder({
        {"costa.inp", "3\r\n100 90\r\n100 90\r\n100 90\r\n"},
        {"p_001_001.scr",
         "osmode 0\r\n_pline\r\n100.00,0.00\r\n99.50,10.00\r\n100.25,20.00\r\n\r\n"},
        {"p_001_002.scr", ""},  // interrupted
        {"p_002_001.scr", "left from an earlier session"},
        {"p_001_lido.out",
         "1\r\n3\r\n10.0\r\n0.0\r\n0.0\r\n0.0\r\n6.0\r\n12.0\r\n"
         "1 1 0 5 0\r\n2 1 0 5 0\r\n3 1 0 5 0\r\n"},
    });
    const SessionFiles files = readSession(folder, "p", std::nullopt, "beach");
    EXPECT_EQ(files.coast.shore, (std::vector<float>{100, 100, 100}));
    ASSERT_EQ(files.drawn.size(), 1u);
    EXPECT_EQ(files.drawn[0].fileName, "beach/p_001_001.scr");
    EXPECT_EQ(files.drawn[0].vertices.shore, (std::vector<Hundredths>{10000, 9950, 10025}));
    ASSERT_TRUE(files.selection.stop);
    EXPECT_EQ(files.listing.scripts[*files.selection.stop].name, "p_001_002.scr");
    EXPECT_EQ(files.selection.afterStop.size(), 1u);  // never read, so never refused

    const std::vector<WaveFile> waves = readWaveFiles(folder, "p", 1);
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(waves[0].dx, 10.0f);
    EXPECT_EQ(waves[0].duration, 18.0);                 // clock 0, 6 and 12: three steps of 6
    EXPECT_EQ(waves[0].depth, (std::vector<float>{}));  // points 1 to 3 lie before point 4
    EXPECT_TRUE(anyWaveFile(folder, "p", 2));
    try {
        readWaveFiles(folder, "p", 2);
        ADD_FAILURE() << "a missing wave-climate file was read";
    } catch (const WaveFileError& error) {
        EXPECT_EQ(error.name(), "p_002_lido.out");
        EXPECT_TRUE(error.reason().ends_with("(F6416)")) << error.reason();
    }
    io::MemoryFolder empty;
    try {
        readSession(empty, "p", std::nullopt, "");
        ADD_FAILURE() << "a folder without costa.inp was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.name(), "costa.inp");
        EXPECT_EQ(std::string(error.what()), "costa.inp: cannot open: No such file or directory");
    }
}

}  // namespace
}  // namespace lido::plot
