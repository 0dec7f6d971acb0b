// Drawing scripts written by the real program: a base name "base", one year, one file, so the
// program reads costa.inp and base_001_lido.out and writes base_001_001.scr.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "golden_cases.h"
#include "permissions.h"
#include "run_program.h"

namespace lido::testing {
namespace {

constexpr const char* kScript = "base_001_001.scr";

// Writes the inputs of one run into `dir`.
void prepare(const TempDir& dir, const std::string& costa, const std::string& dx = "10") {
    dir.write("costa.inp", costa);
    dir.write("base_001_lido.out", waveClimate(dx));
}

// Answers the prompts with the base name, one year and one file. The permission tests set
// dropPrivileges, because file modes do not stop a privileged user.
RunResult runBase(const TempDir& dir, bool dropPrivileges = false) {
    RunOptions options;
    options.input = "base\n1\n1\n";
    options.workDir = dir.path();
    options.dropPrivileges = dropPrivileges;
    return runLido(options);
}

// A coastline of `count` points at 1.25, 2.5, 3.75, ...
std::string longCoastline(int count) {
    // The first line is the number of points, then comes one "shore limit" line per point.
    // Multiples of 1.25 of this size are exact in single precision, so no rounding enters the
    // script.
    std::string text = std::to_string(count) + "\n";
    for (int j = 1; j <= count; ++j) {
        text += std::to_string(j * 1.25) + " 0\n";
    }
    return text;
}

// The first line of a run-time error report, as it follows the report's empty line.
std::string reportHead(const std::string& err) {
    // The search starts at 2 to pass the report's opening empty line, and the end + 2 keeps the
    // line's own ending: "\r\nA\r\nB" gives "\r\nA\r\n". A text without a second line end comes
    // back whole.
    const std::size_t end = err.find("\r\n", 2);
    return end == std::string::npos ? err : err.substr(0, end + 2);
}

TEST(GoldenScript, ThroughTheProgram) {
    // The same cases are written by DrawingScript alone in script_test.cpp, so both ways must
    // produce the same bytes.
    for (const char* name : kGoldenCases) {
        TempDir dir;
        prepare(dir, goldenFile(std::string(name) + ".costa.inp"));
        const RunResult result = runBase(dir);
        EXPECT_EQ(result.exitStatus, 0) << name << "\n" << result.err;
        EXPECT_EQ(result.err, "") << name;
        EXPECT_EQ(dir.read(kScript), goldenFile(std::string(name) + ".scr")) << name;
    }
}

TEST(ScriptProgram, ReplacesAnOldScript) {
    TempDir dir;
    prepare(dir, goldenFile("empty.costa.inp"));
    // The old content is long, so any of it left behind after the new script would break the
    // comparison.
    dir.write(kScript, std::string(3000, 'z'));
    const RunResult result = runBase(dir);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(dir.read(kScript), goldenFile("empty.scr"));
}

TEST(ScriptProgram, HeaderAndEarlierLinesStayWhenAVertexFails) {
    TempDir dir;
    // This case is not among kGoldenCases because its run must fail: its script holds only what
    // came before the vertex that cannot be converted.
    prepare(dir, goldenFile("invalid.costa.inp"));
    const RunResult result = runBase(dir);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n");
    EXPECT_EQ(dir.read(kScript), goldenFile("invalid.scr"));
}

TEST(ScriptProgram, DiskFull) {
    // The buffer holds 1024 bytes. Five points make a script of 79 bytes, which is first written
    // at the close; 3000 points need more than 33000 bytes, so a full block is written, and fails,
    // while vertices are still being added.
    struct Case {
        int points;
        const char* head;
    } cases[] = {
        {5, "\r\nrun-time error F6422: CLOSE(base_001_001.scr)\r\n"},
        {3000, "\r\nrun-time error F6422: WRITE(base_001_001.scr)\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        prepare(dir, longCoastline(c.points));
        // /dev/full can be opened but refuses every write for lack of space, so the error comes
        // from writing and not from opening.
        std::filesystem::create_symlink("/dev/full", dir.path() / kScript);
        const RunResult result = runBase(dir);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(reportHead(result.err), c.head) << result.err;
    }
}

TEST(ScriptProgram, ReadOnlyScriptKeepsItsBytes) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    TempDir dir;
    prepare(dir, goldenFile("positive.costa.inp"));
    dir.write(kScript, "old bytes\r\n");
    // The mode changes only after the old bytes are in place. The report expected below names
    // WRITE and not OPEN, so the refusal must come at the first write.
    chmod((dir.path() / kScript).c_str(), 0444);
    const RunResult result = runBase(dir, true);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(reportHead(result.err), "\r\nrun-time error F6421: WRITE(base_001_001.scr)\r\n")
        << result.err;
    // The refused run must not have emptied the file either.
    EXPECT_EQ(dir.read(kScript), "old bytes\r\n");
}

TEST(ScriptProgram, CannotCreateInAReadOnlyFolder) {
    SKIP_UNLESS_PERMISSIONS_APPLY();
    TempDir dir;
    prepare(dir, goldenFile("positive.costa.inp"));
    // The inputs are written before this. Mode 0555 still lets the program read them but not
    // create a new file beside them.
    chmod(dir.path().c_str(), 0555);
    const RunResult result = runBase(dir, true);
    // Restored before the checks, so that the folder's contents can be removed whatever their
    // outcome.
    chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(reportHead(result.err), "\r\nrun-time error F6414: OPEN(base_001_001.scr)\r\n")
        << result.err;
    EXPECT_FALSE(dir.exists(kScript));
}

TEST(ScriptProgram, AnExistingDirectoryCannotBeTheScript) {
    TempDir dir;
    prepare(dir, goldenFile("positive.costa.inp"));
    // The name is taken by a directory, which gives the same error number as a folder where
    // nothing can be created.
    std::filesystem::create_directory(dir.path() / kScript);
    const RunResult result = runBase(dir);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(reportHead(result.err), "\r\nrun-time error F6414: OPEN(base_001_001.scr)\r\n")
        << result.err;
}

// A null answer leaves the base name as zero bytes, so both names come from the command line:
// the wave-climate file first, then the script, here in a folder that does not exist.
TEST(ScriptProgram, MissingFolderInTheName) {
    TempDir dir;
    dir.write("costa.inp", goldenFile("positive.costa.inp"));
    dir.write("wave.out", waveClimate("10"));
    RunOptions options;
    options.input = ",\n1\n1\n";
    // The order matters, as the names are used in the order in which the program needs them. The
    // missing parent folder is reported as 6416, apart from the 6414 of a name that is refused in
    // an existing folder.
    options.args = {"wave.out", "nodir/x.scr"};
    options.workDir = dir.path();
    const RunResult result = runLido(options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(reportHead(result.err), "\r\nrun-time error F6416: OPEN(nodir/x.scr)\r\n")
        << result.err;
}

}  // namespace
}  // namespace lido::testing
