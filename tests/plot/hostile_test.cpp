// lido-plot on hostile folders and options: each case ends with its exact status and message,
// within its time limit under a 2 GB address-space limit, never by a signal, and nothing outside
// the folder it was given changes (links planted to files and folders beside it included).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "lido_script.h"
#include "plot_fixtures.h"
#include "runtime/exit_status.h"

namespace lido::plot::testing {
namespace {

namespace fs = std::filesystem;

// Builds a coastline file's text: the point count, then one "shore limit" line per point, each
// ending in CRLF. The count comes from the vector, so it agrees with the lines below it; a case
// that needs a count without points writes its own text. std::to_string gives six decimals: shore
// 100 and limit 90 become "100.000000 90.000000".
std::string costa(const std::vector<float>& shore, float limit) {
    std::string text = std::to_string(shore.size()) + "\r\n";
    for (float value : shore) {
        text += std::to_string(value) + " " + std::to_string(limit) + "\r\n";
    }
    return text;
}

// Binary mode keeps the bytes as given, CRLF and invalid UTF-8 included. The temporary stream
// closes at the end of the statement, so the file is complete before the next step reads it. An
// existing file is overwritten.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder lido could have left: a straight beach of 10 points, two runs.
void plainBeach(const fs::path& work) {
    std::vector<float> shore(10, 100.0f);
    write(work / "costa.inp", costa(shore, 90));
    write(work / "p_001_001.scr", lidoScript(shore, 10));
    // Moves the fifth point alone by half a unit, so that the second run differs from the first.
    shore[4] = 100.5f;
    write(work / "p_001_002.scr", lidoScript(shore, 10));
}

// Everything below a folder but its `work` folder: each entry's kind, mode, bytes or target.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Keyed by relative path, so comparing two snapshots shows entries added or removed as well as
    // entries changed.
    std::map<std::string, std::string> state;
    // By default this iterator does not descend into linked folders: a link is recorded as an
    // entry of its own, and what it leads to is not walked through it.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        // The program may write in `work`, so the folder is left out, and recursion into it is
        // switched off at its own entry.
        if (*relative.begin() == "work") {
            if (it->is_directory() && !it->is_symlink()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // lstat describes a link itself rather than its target. st_mode holds the entry's kind as
        // well as its permissions, so a file turned into a link shows even before the contents are
        // compared.
        struct stat status {};
        ::lstat(it->path().c_str(), &status);
        // The mode and the bytes, not the link count: a hard link into the folder is the folder's
        // own entry, which an output may replace.
        std::string entry = std::to_string(status.st_mode) + " ";
        // The link test has to come first: is_regular_file() follows links and would record the
        // target's bytes in place of where the link points.
        if (it->is_symlink()) {
            entry += "link " + fs::read_symlink(it->path()).string();
        } else if (it->is_regular_file()) {
            entry += lido::testing::readFile(it->path());
        }
        state[relative.string()] = entry;
    }
    return state;
}

// One row of the table. `setup` fills the work folder before the run, `args` follow the program's
// name, and `after` looks at the folder once the run has ended. An empty `message` leaves standard
// error unchecked on success.
struct Case {
    const char* name;
    std::function<void(const fs::path& work)> setup;
    std::vector<std::string> args;
    int status;
    std::string message;  // a line of standard error (or, for status 0, of its warnings)
    // Checks on the folder afterwards.
    std::function<void(const fs::path& work)> after = nullptr;
};

// The table is built on the first call and shared from then on.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"LinkPlantedAtATemporaryName",
         [](const fs::path& work) {
             plainBeach(work);
             // A relative target is resolved from the link's own folder, so this leads to
             // victim.txt beside `work`. Writing the temporary through the link would change that
             // file, and the snapshots would differ.
             fs::create_symlink("../victim.txt", work / ".p_evolution.svg.partial");
         },
         {"p"},
         kExitSuccess,
         "",
         [](const fs::path& work) {
             // The planted link must survive the run, neither used nor removed, while the output
             // itself arrives as something other than a link.
             EXPECT_TRUE(fs::is_symlink(work / ".p_evolution.svg.partial"));
             EXPECT_FALSE(fs::is_symlink(work / "p_evolution.svg"));
         }},
        {"LinkPlantedAtTheFinalNameIsReplaced",
         [](const fs::path& work) {
             plainBeach(work);
             fs::create_symlink("../victim.txt", work / "p_evolution.svg");
         },
         {"p"},
         kExitSuccess,
         "lido-plot: warning: p_evolution.svg: was a symbolic link; replaced by the output (the "
         "link's target is left as it was)",
         [](const fs::path& work) {
             // symlink_status looks at the name itself. A plain is_regular_file(path) would follow
             // a remaining link to victim.txt and pass.
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "p_evolution.svg")));
         }},
        {"DanglingLinkAtTheFinalNameMakesNothingOutside",
         [](const fs::path& work) {
             plainBeach(work);
             // The target does not exist, so opening the output through the link would create it
             // beside `work`, where the snapshot would show a new entry.
             fs::create_symlink("../made-by-plot.csv", work / "p_shorelines.csv");
         },
         {"p"},
         kExitSuccess,
         "lido-plot: warning: p_shorelines.csv: was a symbolic link; replaced by the output (the "
         "link's target is left as it was)"},
        {"LinkToAFolderOutsideAtTheLayersName",
         [](const fs::path& work) {
             plainBeach(work);
             fs::create_symlink("../outside", work / "p_shorelines.gpkg");
             // The second link takes a temporary name, so both the layers' working place and their
             // final place lead to the outside folder. Anything written through either would
             // appear beside kept.txt.
             fs::create_symlink("../outside", work / ".p_shorelines.partial");
         },
         {"p"},
         kExitSuccess,
         "lido-plot: warning: p_shorelines.gpkg: was a symbolic link; replaced by the output (the "
         "link's target is left as it was)"},
        {"HardLinkAtTheFinalNameKeepsTheOtherName",
         [](const fs::path& work) {
             plainBeach(work);
             // Both names share one file, so truncating the output in place would empty victim.txt
             // too. The output has to take over the name and leave the old file alone.
             fs::create_hard_link(work / "../victim.txt", work / "p_evolution.dxf");
         },
         {"p"},
         kExitSuccess,
         "",
         [](const fs::path& work) {
             EXPECT_EQ(lido::testing::readFile(work / "../victim.txt"), "not lido-plot's\n");
             EXPECT_NE(lido::testing::readFile(work / "p_evolution.dxf"), "not lido-plot's\n");
         }},
        {"TickLoopOfAnExaggerationNearZero",
         [](const fs::path& work) { plainBeach(work); },
         {"p", "-x", "1e-307"},
         kExitUsage,
         "lido-plot: an exaggeration of 1e-307 makes the plan view's cross-shore range wider than "
         "2e15 to fill 120 pixels; at least 7.11e-15 draws these data"},
        {"TickLoopOfPositionsBeyondTwoToThe53",
         [](const fs::path& work) {
             // At this size neighbouring doubles are 1 apart, so adding a step below one half
             // leaves the value unchanged. A loop that waits for such a sum to grow would never
             // end, and the time limit would catch it. The shore positions are also equal, which
             // gives them a range of zero.
             write(work / "costa.inp", "2\r\n8999999815811072 0\r\n8999999815811072 0\r\n");
             write(work / "p_001_001.scr",
                   "osmode 0\r\n_pline\r\n8999999815811072.00,0.00\r\n"
                   "8999999815811072.00,10.00\r\n\r\n");
         },
         {"p", "--gis-format", "none"},
         kExitSuccess,
         ""},
        {"WrappedIntegerBeforeAsterisks",
         [](const fs::path& work) {
             const std::vector<float> shore(5, 100.0f);
             write(work / "costa.inp", costa(shore, 90));
             write(work / "p_001_001.scr", lidoScript(shore, 1e9f));
         },
         {"p"},
         kExitSuccess,
         ""},
        {"ShoreNearTwoToThe63OverflowsNoCoordinate",
         [](const fs::path& work) {
             // 2^63 is about 9.223e18, so an increase of some 0.3 percent already takes this shore
             // beyond a signed 64-bit integer.
             write(work / "costa.inp", "1\r\n9.2e18 0\r\n");
             write(work / "p_001_001.scr", lidoScript({9.2e18f}, 10));
         },
         {"p", "--format", "svg,png,pdf"},
         kExitSuccess,
         ""},
        {"NotUtf8BaseNameAndUnits",
         [](const fs::path& work) {
             std::vector<float> shore(10, 100.0f);
             write(work / "costa.inp", costa(shore, 90));
             // 0xE9 opens a three-byte UTF-8 sequence that 0xEF cannot continue, so the name is
             // invalid UTF-8. The underscore also ends the last hex escape; a digit directly after
             // it would be read as part of the escape.
             write(work / "b\xe9\xef\xbf\xbe_001_001.scr", lidoScript(shore, 10));
         },
         {"b\xe9\xef\xbf\xbe", "-u", "\xff", "-t", "h\xfe", "--format", "svg,png,pdf"},
         kExitSuccess,
         ""},
        {"DxfExaggerationBeyondNumbers",
         [](const fs::path& work) { plainBeach(work); },
         {"p", "--dxf-exaggeration", "1e308"},
         kExitUsage,
         "lido-plot: --dxf-exaggeration 1e+308 puts the DXF's shore positions beyond the range "
         "of numbers; at most 9.95e+297 keeps them within it (lido-plot --help shows the usage)"},
        {"ExaggerationTooLargeSaysSoInPlainNumbers",
         [](const fs::path& work) { plainBeach(work); },
         {"p", "-x", "1e30"},
         kExitUsage,
         "lido-plot: an exaggeration of 1e+30 makes the plan view too tall for any picture; at "
         "most 41.8 fits these data in 4000 pixels"},
        {"VerticalCrs",
         [](const fs::path& work) { plainBeach(work); },
         {"p", "--crs", "EPSG:5703"},
         kExitUsage,
         "lido-plot: --crs EPSG:5703 (NAVD88 height) is not a projected coordinate reference "
         "system; give a projected one in the distances' unit, such as a UTM zone (lido-plot "
         "--help shows the usage)"},
        {"CoastlineOverLidosLimit",
         [](const fs::path& work) {
             write(work / "costa.inp", "10001\r\n");
             write(work / "p_001_001.scr", "");
         },
         {"p"},
         kExitProblem,
         "lido-plot: costa.inp: line 1: the point count: more than 10000 coastline points: the "
         "coastline holds at most 10000 (F6510)"},
        {"CoastlineIsAFolder",
         [](const fs::path& work) { fs::create_directory(work / "costa.inp"); },
         {"p"},
         kExitProblem,
         "lido-plot: costa.inp: cannot open: Is a directory"},
        {"TenMegabyteLineInAScript",
         [](const fs::path& work) {
             std::vector<float> shore(2, 100.0f);
             write(work / "costa.inp", costa(shore, 90));
             // 10 << 20 is 10485760 digits on the third line, where the first vertex belongs. The
             // expected message quotes just the beginning of that line, so the error stays short
             // however long the input is.
             write(work / "p_001_001.scr",
                   "osmode 0\r\n_pline\r\n" + std::string(10 << 20, '7') + "\r\n\r\n");
         },
         {"p"},
         kExitProblem,
         "lido-plot: p_001_001.scr: line 3: expected a vertex \"shore,distance\" such as "
         "\"123.45,250.00\", found \"7777777777777777777777777777777777777777...\""},
        {"RunCountsOfAnyMagnitude",
         [](const fs::path& work) { plainBeach(work); },
         {"p", "-r", "18446744073709551615", "--page-max-runs", "18446744073709551615",
          "--near-limit", "1e308", "--odd-even", "1e-308"},
         kExitSuccess,
         ""},
    };
    return all;
}

// GoogleTest finds this overload through the namespace of Case and uses it to show the parameter
// by its name.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class PlotHostile : public ::testing::TestWithParam<Case> {};

TEST_P(PlotHostile, EndsAsExpectedAndTouchesNothingOutside) {
    const Case& c = GetParam();
    TempDir root;
    const fs::path work = root.path() / "work";
    fs::create_directory(work);
    root.write("victim.txt", "not lido-plot's\n");
    fs::create_directory(root.path() / "outside");
    root.write("outside/kept.txt", "kept\n");
    // Setup runs after the victim file and the outside folder exist, because a hard link cannot be
    // made to a missing file.
    c.setup(work);
    // Taken after setup, so that whatever setup itself did beside `work` counts as the starting
    // state.
    const auto before = snapshot(root.path());

    RunOptions options;
#ifdef LIDO_PLOT_HOSTILE_NO_ADDRESS_LIMIT
    options.args = {"-c", "exec \"$0\" \"$@\"", plotExecutable()};
#else
    // With sh -c the first argument after the script becomes $0 and the rest "$@", so the program
    // gets its arguments unsplit. The limit is in units of 1024 bytes and passes on through exec.
    // As exec replaces the shell, a signal that ends lido-plot is seen as a signal, not as a
    // shell's exit status of 128 plus its number.
    options.args = {"-c", "ulimit -v 2000000; exec \"$0\" \"$@\"", plotExecutable()};
#endif
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    options.workDir = work;
    options.timeoutSeconds = 60;
    const RunResult result = lido::testing::runProgram("/bin/sh", options);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    const std::vector<std::string> said = lines(result.err);
    // The message must equal a whole line, though other warnings may stand beside it.
    if (!c.message.empty()) {
        EXPECT_NE(std::find(said.begin(), said.end(), c.message), said.end()) << result.err;
    }
    // A failed run says one thing only: a single line, which is then the expected message itself.
    if (c.status != kExitSuccess) {
        EXPECT_EQ(said.size(), 1u) << result.err;
    }
    EXPECT_EQ(snapshot(root.path()), before);
    if (c.after) {
        c.after(work);
    }
    // No temporary may remain, except under a name where setup planted a link, since the program
    // has to leave that link alone.
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".partial") == std::string::npos || fs::is_symlink(entry.path()))
            << "a temporary is left: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotHostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // This becomes part of the test's name, so each case needs a unique
                             // name made of letters and digits.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lido::plot::testing
