/*
 * Builds a table of runs with bad, extreme or unusual input, together with the error text, scripts
 * and console output expected of them, and the means to carry them out. cases() joins its own list
 * to failureCases(), whose entries also record where the failure happens. The same entries are
 * laid out on disk by populate or in memory by inMemory. On disk, runAnswersTool starts the
 * program in the populated folder, and snapshot and expectedOutput give the folder's contents and
 * the console text to compare.
 */
#include "hostile_cases.h"

#include <functional>
#include <string>
#include <utility>

#include "fixtures.h"
#include "model/model.h"
#include "run_program.h"
#include "tool_limits.h"

namespace lido::testing::hostile {

// Must stay above kScript3, which is initialised through straightScript and so reads this string;
// within one file, globals are initialised from top to bottom.
const std::string kHeader = "osmode 0\r\n_pline\r\n";

// `line` is the code with the operation, such as "F6416: OPEN(costa.inp)". The report starts with
// a line end of its own, so an expected error begins with an empty line.
std::string report(const std::string& line, const std::string& message) {
    return "\r\nrun-time error " + line + "\r\n- " + message + "\r\n";
}

// The script of n points at shore position 100, spaced 10 apart: n = 3 gives the vertices
// 100.00,0.00, 100.00,10.00 and 100.00,20.00. An empty line ends the vertices, and a run that
// fails part way is expected to leave a script without it.
std::string straightScript(int n) {
    std::string text = kHeader;
    for (int j = 1; j <= n; ++j) {
        text += "100.00," + std::to_string((j - 1) * 10) + ".00\r\n";
    }
    return text + "\r\n";
}

namespace {

// For vertices that straightScript cannot give, such as a single one or a field filled with
// asterisks.
std::string script(const std::vector<std::string>& vertexLines) {
    return kHeader + crlfLines(vertexLines) + "\r\n";
}

// A wave-climate file for the rows 1 to n: dx 10, no step unless endTime says otherwise.
std::string waves(int n, float endTime = -1) {
    // Equal waves at angle 0 leave a straight shoreline as it is, so a case that does take steps,
    // such as TenThousandPoints, can still expect the output of straightScript.
    WaveFile wave;
    wave.endTime = endTime;
    return wave.uniformRows(n, 1, 5, 0).text();
}

Entry file(std::string name, std::string bytes) {
    return {Entry::Kind::File, std::move(name), std::move(bytes)};
}
Entry folder(std::string name) {
    return {Entry::Kind::Folder, std::move(name), {}};
}
// The target is kept in `bytes`. On disk, populate links to it; in memory, inMemory ignores it and
// makes a full device, so a target other than /dev/full would make the two layouts differ.
Entry link(std::string name, std::string target) {
    return {Entry::Kind::Link, std::move(name), std::move(target)};
}

const std::string kCosta3 = uniformCosta(3, 100, 95);
const std::string kScript3 = straightScript(3);

// Two runs over the same three points: the first one is written before the second one fails.
Case secondRunFails(std::string name, Entry hostile, std::string err) {
    // The hostile entry is either the second wave-climate file or something in the place of the
    // second script. In the latter case the caller must add p_002_lido.out itself, or the run
    // would stop at the missing file before it reached the script.
    Case c{std::move(name),
           {file("costa.inp", kCosta3), file("p_001_lido.out", waves(3)), hostile}};
    c.answers = "p\n1\n2\n";
    c.err = std::move(err);
    c.scripts = {{"p_001_001.scr", kScript3}};
    c.runsDone = 1;
    return c;
}

// The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop. The
// text holds 256 bytes per round, zero bytes and line ends included.
std::string bytes0To255(int times) {
    std::string text;
    for (int k = 0; k < times; ++k) {
        for (int b = 0; b < 256; ++b) {
            text.push_back(static_cast<char>(b));
        }
    }
    return text;
}

// The position holds line, column, year, file, step and point. Year and file are 0 here because
// the coastline is read before the first run, and step -1 means that no time step was under way.
FailurePoint readingCoastline(std::int64_t line, std::int64_t column) {
    return {driver::Stage::Coastline, {line, column, 0, 0, -1, 0}};
}
FailurePoint readingWaves(std::int64_t line, std::int64_t column) {
    return {driver::Stage::WaveClimate, {line, column, 1, 1, -1, 0}};
}
// A refusal of the run window derived from the values read: at no value of its own.
FailurePoint windowOfTheRun() {
    return {driver::Stage::WaveClimate, {0, 0, 1, 1, -1, 0}};
}
// Line and column are 0 because the arithmetic fails, not the reading of a value. Failures outside
// the time loop pass step -1.
FailurePoint inTheRun(driver::Stage stage, std::int64_t step, std::int32_t point) {
    return {stage, {0, 0, 1, 1, step, point}};
}

// One case of every kind of run-time error, each where it happens, on a run of one year and
// one file: costa.inp and the wave-climate file as given.
std::vector<Case> failureCases() {
    const std::string costa50 = uniformCosta(50, 100, 95);
    // 50 rows under oblique waves, two steps, changed as the case needs.
    auto waves50 = [](const std::function<void(WaveFile&)>& change) {
        // `change` comes after uniformRows, which would otherwise overwrite its edits. Indices
        // count from 0, so rows[19] is row 20, and within a row 1 is the height, 3 the depth and 4
        // the angle.
        WaveFile wave;
        wave.endTime = 2;
        wave.uniformRows(50, 1, 5, 0.1f);
        change(wave);
        return wave.text();
    };
    auto failing = [](std::string name, std::string costa, std::string wave, std::string err,
                      FailurePoint at) {
        Case c{std::move(name), {file("costa.inp", std::move(costa))}};
        // An empty text means that the file is absent, not that it is empty; a case that needs an
        // empty file has to add the entry itself.
        if (!wave.empty()) {
            c.entries.push_back(file("p_001_lido.out", std::move(wave)));
        }
        c.err = std::move(err);
        // A run that failed once its script was created leaves the script's header.
        if (at.stage == driver::Stage::TimeLoop) {
            c.scripts = {{"p_001_001.scr", kHeader}};
        }
        c.at = at;
        return c;
    };
    const std::string noSuchFile = "file not found: no such file or directory";
    const std::string integerCharacter = "invalid character in an integer value";
    const std::string endOfInput = "end of input before the read is complete";
    const std::string noClock = "the time step dt never advances the clock past endTime";
    const std::string rowsOutside =
        "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to 10000";
    std::vector<Case> list;

    // The files missing.
    {
        Case c = failing("NoCoastline", "", "", report("F6416: OPEN(costa.inp)", noSuchFile),
                         {driver::Stage::Coastline, {0, 0, 0, 0, -1, 0}});
        // `failing` puts a costa.inp in the list, so the list is replaced by one with just the
        // wave-climate file.
        c.entries = {file("p_001_lido.out", waves(3))};
        list.push_back(c);
    }
    list.push_back(failing("NoWaveFile", kCosta3, "",
                           report("F6416: OPEN(p_001_lido.out)", noSuchFile),
                           {driver::Stage::WaveClimate, {0, 0, 1, 1, -1, 0}}));

    // The reader's refusals in costa.inp, each at its value.
    struct CoastlineRefusal {
        const char* name;
        const char* costa;
        const char* head;  // the report's first line
        const char* message;
        // Line and column count from 1 and point at the start of the refused value. In "100 x5" on
        // the third line that is column 5.
        std::int64_t line;
        std::int64_t column;
    };
    const CoastlineRefusal refusals[] = {
        {"DecimalPointInThePointCount", "3.0\n1 1\n1 1\n1 1\n", "F6101: READ(costa.inp)",
         "invalid character in an integer value", 1, 1},
        {"RealBeyondDouble", "1\n1e400 0\n", "F6102: READ(costa.inp)",
         "real value beyond the double-precision range", 2, 1},
        {"MalformedShorePosition", "2\n100 95\n100 x5\n", "F6103: READ(costa.inp)",
         "invalid real value", 3, 5},
        {"TwoHashesInAnInteger", "16#1#1\n", "F6302: READ(costa.inp)",
         "second # in an integer value", 1, 1},
        {"IntegerBaseBeyond36", "37#1\n", "F6303: READ(costa.inp)", "integer base outside 2 to 36",
         1, 1},
        {"RepeatCountInsideARepeat", "1\n2*3*4\n", "F6503: READ(costa.inp)",
         "repeat count given while copies of another are still due", 2, 1},
        {"QuotedNumber", "1\n'5' 0\n", "F6504: READ(costa.inp)",
         "quoted or parenthesised value for a number", 2, 1},
        {"FewerPointLinesThanThePointCount", "3\n1 1\n1 1\n", "F6501: READ(costa.inp)",
         "end of input before the read is complete", 4, 1},
    };
    // No wave-climate file is laid out, as costa.inp is read first and the run stops there.
    for (const CoastlineRefusal& r : refusals) {
        list.push_back(failing(r.name, r.costa, "", report(r.head, r.message),
                               readingCoastline(r.line, r.column)));
    }

    // The wave-climate file's refusals, each at its value, and the run window's.
    const std::string costa1 = "1\n1 1\n";
    list.push_back(
        failing("DecimalPointInTheFirstRow", costa1, "1.0\n1\n10\n0\n0\n0\n1\n-1\n1 1 1 1 1\n",
                report("F6101: READ(p_001_lido.out)", integerCharacter), readingWaves(1, 1)));
    list.push_back(failing("WaveFileOneRowShort", costa50,
                           waves50([](WaveFile& w) { w.rows.pop_back(); }),
                           report("F6501: READ(p_001_lido.out)", endOfInput), readingWaves(58, 1)));
    list.push_back(failing("FirstRowZero", costa1,
                           "0\n2\n10\n0\n0\n0\n1\n-1\n1 1 1 1 1\n1 1 1 1 1\n",
                           report("F6511: READ(p_001_lido.out)", rowsOutside), readingWaves(2, 1)));
    // The two blanks before the count put its first digit in column 3.
    list.push_back(failing("RowsBeyondTheTable", costa1, "1\n  10001\n10\n0\n0\n0\n1\n1\n",
                           report("F6511: READ(p_001_lido.out)", rowsOutside), readingWaves(2, 3)));
    // 1e10 / 1e-30 gives 1e40, far outside 32 bits. Several values produce the index, so the
    // failure has no line or column.
    list.push_back(failing("PointTermBeyond32Bits", costa1, "1\n0\n1e-30\n0\n1e10\n0\n1\n-1\n",
                           report("F6512: READ(p_001_lido.out)",
                                  "the point-term index pointTermPos / dx + 1 - firstRow lies "
                                  "outside the 32-bit integer range"),
                           windowOfTheRun()));
    // The values are dt and endTime. In the second pair, 16777216 is 2^24: in single precision
    // 2^24 + 1 rounds back to 2^24, so a clock with dt 1 stops there and never passes endTime. A
    // dt of 0 stands still and a negative one runs backwards.
    for (const auto& [name, values] : {std::pair{"TimeStepZero", "0\n5\n"},
                                       {"TimeStepTooSmallToMoveTheClock", "1\n16777216\n"},
                                       {"NegativeTimeStep", "-1\n0\n"}}) {
        list.push_back(failing(name, costa1, std::string("1\n0\n10\n0\n0\n0\n") + values,
                               report("F6513: READ(p_001_lido.out)", noClock), windowOfTheRun()));
    }
    // The point-term position is 25, so the index divides 25 by 0. In the next case the position
    // is 0, and 0 / 0 is reported as invalid instead.
    list.push_back(failing("ZeroSpacing", costa1, "1\n0\n0\n0\n25\n0\n1\n-1\n",
                           report("M6103: MATH", "floating-point error: divide by zero"),
                           inTheRun(driver::Stage::WaveClimate, -1, 0)));
    list.push_back(failing("ZeroSpacingWithThePointTermAtZero", costa50,
                           waves50([](WaveFile& w) { w.dx = 0; }),
                           report("M6101: MATH", "floating-point error: invalid"),
                           inTheRun(driver::Stage::WaveClimate, -1, 0)));

    // The model's arithmetic in the time loop, at its step and point.
    list.push_back(failing("ZeroActiveDepth", costa50,
                           waves50([](WaveFile& w) { w.rows[19][3] = 0; }),
                           report("M6103: MATH", "floating-point error: divide by zero"),
                           inTheRun(driver::Stage::TimeLoop, 1, 20)));
    // The height of row 20 is negative, and a negative base has no real power for a fractional
    // exponent. The failure is expected at point 19, one before the changed row, whereas the zero
    // depth of the same row shows at point 20.
    list.push_back(failing(
        "NegativeWaveHeight", costa50, waves50([](WaveFile& w) { w.rows[19][1] = -3; }),
        report("M6201: MATH", "**: DOMAIN error"), inTheRun(driver::Stage::TimeLoop, 1, 19)));
    {
        // In the second run: the first one's script is complete, the second one's has its header.
        Case c = failing("NegativeWaveHeightInTheSecondFile", costa50, waves(50),
                         report("M6201: MATH", "**: DOMAIN error"),
                         {driver::Stage::TimeLoop, {0, 0, 1, 2, 1, 19}});
        // The first file takes no step, so its script is the straight line. The scripts are set
        // again below because `failing` assumes that the first script is the one left with just
        // its header.
        c.entries.push_back(
            file("p_002_lido.out", waves50([](WaveFile& w) { w.rows[19][1] = -3; })));
        c.answers = "p\n1\n2\n";
        c.scripts = {{"p_001_001.scr", straightScript(50)}, {"p_001_002.scr", kHeader}};
        c.runsDone = 1;
        list.push_back(c);
    }
    // 1e30 fits in single precision, so the file reads without error and the overflow comes from
    // the arithmetic in the first step.
    list.push_back(failing("HugeWaveHeight", costa50,
                           waves50([](WaveFile& w) { w.rows[19][1] = 1e30f; }),
                           report("M6104: MATH", "floating-point error: overflow"),
                           inTheRun(driver::Stage::TimeLoop, 1, 19)));
    // 1e19 also reads as a valid single value; it is refused only when its sine is taken, at the
    // point of its own row.
    list.push_back(failing(
        "AngleTooLargeForTheSine", costa50, waves50([](WaveFile& w) { w.rows[19][4] = 1e19f; }),
        report("M6205: MATH", "sin: TLOSS error"), inTheRun(driver::Stage::TimeLoop, 1, 20)));
    list.push_back(
        failing("ClockOverflowsAfterItsLastStep", costa50, waves50([](WaveFile& w) {
                    // The largest single value is about 3.4028e38. Steps of 1e37 bring the clock
                    // to about 3.4e38, and one more addition would need 3.5e38. The expected step
                    // comes from stepCount because the rounding of the repeated additions decides
                    // the exact number.
                    w.dt = 1e37f;
                    w.endTime = 3.4e38f;
                }),
                report("M6104: MATH", "floating-point error: overflow"),
                inTheRun(driver::Stage::TimeLoop, *model::stepCount(1e37f, 3.4e38f), 0)));
    {
        // The script's second vertex lies beyond 2^63: the vertex line before it stays.
        Case c = failing("ShorePositionBeyondTwoTo63", "3\n1 0\n1e19 0\n1 0\n",
                         "1\n0\n10\n0\n0\n0\n1\n-1\n",
                         report("M6101: MATH", "floating-point error: invalid"),
                         inTheRun(driver::Stage::Vertices, -1, 2));
        c.scripts = {{"p_001_001.scr", kHeader + "1.00,0.00\r\n"}};
        list.push_back(c);
    }

    // A file system that refuses: a name too long for it (from the command line, since a base
    // name makes names of at most 25 bytes), and an existing script in a read-only folder.
    {
        // Common file systems hold names of at most 255 bytes, so 300 is refused by the system
        // itself.
        const std::string longName(300, 'w');
        Case c = failing(
            "NameTooLongForTheFileSystem", kCosta3, "",
            report("F6412: OPEN(" + longName + ")", "invalid argument: the file name is not valid"),
            {driver::Stage::WaveClimate, {0, 0, 1, 1, -1, 0}});
        // The length is given because the text starts with a zero byte, at which a plain literal
        // would end. That byte makes the base name empty, so the wave-climate name is taken from
        // the arguments.
        c.answers = std::string("\0\n1\n1\n", 6);
        c.args = {longName};
        list.push_back(c);
    }
    {
        // The script already exists, so the refusal is expected at the write with F6421. In
        // ReadOnlyFolder the script would have to be created, and the refusal comes at the open
        // with F6414.
        Case c = failing(
            "ExistingScriptInAReadOnlyFolder", kCosta3, waves(3),
            report("F6421: WRITE(p_001_001.scr)", "access denied: the file cannot be written"),
            {driver::Stage::Script, {0, 0, 1, 1, -1, 0}});
        c.entries.push_back(file("p_001_001.scr", "old bytes\r\n"));
        c.scripts = {};
        c.readOnlyFolder = true;
        list.push_back(c);
    }
    return list;
}

}  // namespace

std::vector<Case> cases() {
    const std::string tenMegabytes(10'000'000, ' ');
    const std::string millionLines(1'000'000, '\n');
    const std::string noSuchFile = "file not found: no such file or directory";
    const std::string invalid = "floating-point error: invalid";
    std::vector<Case> list;
    // Puts the wave-climate file second, and many cases below replace it as entries[1], so the
    // order of the two entries must stay. An empty `err` means a run that succeeds.
    auto one = [&](std::string name, std::string costa, std::string err,
                   std::map<std::string, std::string> scripts) {
        Case c{std::move(name),
               {file("costa.inp", std::move(costa)), file("p_001_lido.out", waves(3))}};
        c.err = std::move(err);
        c.scripts = std::move(scripts);
        // Reads c.err and not `err`, whose text has already been moved away. A case that succeeds
        // without a run must set the count back to 0.
        c.runsDone = c.err.empty() ? 1 : 0;
        return c;
    };

    // Empty and binary files and answers.
    list.push_back(one("EmptyCoastline", "",
                       report("F6501: READ(costa.inp)", "end of input before the read is complete"),
                       {}));
    // The file exists but holds no byte, so the open succeeds and the read meets the end of input,
    // unlike a missing file, which fails at the open.
    list.push_back(secondRunFails(
        "EmptyWaveFile", file("p_002_lido.out", ""),
        report("F6501: READ(p_002_lido.out)", "end of input before the read is complete")));
    list.push_back(one("BinaryCoastline", bytes0To255(4),
                       report("F6101: READ(costa.inp)", "invalid character in an integer value"),
                       {}));
    {
        // The base name takes the bytes 0 to 8 (a tab ends it, the line runs to byte 10); the
        // years answer "\v\f" ends at the carriage return and is no integer.
        Case c = one("BinaryAnswers", kCosta3,
                     report("F6101: READ(CON)", "invalid character in an integer value"), {});
        c.answers = bytes0To255(2);
        // The years answer fails, so the question about the number of files is never put and must
        // not be expected in the output.
        c.questions = 2;
        list.push_back(c);
    }
    // Zero bytes in names and values.
    {
        // The name handed to the file system ends at the first zero byte.
        Case c = one("ZeroByteInTheBaseName", kCosta3, report("F6416: OPEN(p)", noSuchFile), {});
        // The eight bytes are p, the zero byte, q, a line end and the two counts with their line
        // ends. What the program appends to the base name falls behind the zero byte, so the file
        // looked for is "p".
        c.answers = std::string("p\0q\n1\n1\n", 8);
        list.push_back(c);
    }
    {
        // Names that begin with a zero byte are empty: both come from the command line.
        Case c = one("BaseNameOfZeroBytesTakesNamesFromTheCommandLine", kCosta3, "",
                     {{"out.scr", kScript3}});
        c.answers = std::string("\0\0\n1\n1\n", 7);
        // The names are used in the order in which they are needed: the first for the wave-climate
        // file, the second for the script.
        c.args = {"p_001_lido.out", "out.scr"};
        list.push_back(c);
    }
    {
        // ... and when the command line has no more, the name is asked for at the console.
        Case c = one("BaseNameOfZeroBytesAsksForTheName", kCosta3,
                     report("F6501: READ(CON)", "end of input before the read is complete"), {});
        c.answers = std::string("\0\n1\n1\n", 6);
        // The prompt follows the last question's line end; the end of input comes at its read.
        c.outTail = "File name missing or blank - please enter file name\r\nUNIT 20? ";
        list.push_back(c);
    }
    list.push_back(one("ZeroByteInAValue", std::string("1\n100\0 95\n", 10),
                       report("F6103: READ(costa.inp)", "invalid real value"), {}));

    // Long lines, many lines, no last line end.
    {
        // Leading blanks are skipped, and what follows the last value wanted from a line is
        // ignored: the count 3 is still found and "junk" does no harm. The base name likewise ends
        // at the blank after p.
        Case c = one("TenMegabyteLines",
                     tenMegabytes + "3 " + tenMegabytes + "junk\n100 95\n100 95\n100 95\n", "",
                     {{"p_001_001.scr", kScript3}});
        c.answers = tenMegabytes + "p" + tenMegabytes + "x\n1\n1\n";
        list.push_back(c);
    }
    // The length is what is refused here, with F6505. By its size alone, a number of ten million
    // digits would be beyond double precision, which has the code F6102.
    list.push_back(one("TenMegabyteValue", "1\n" + std::string(10'000'000, '7') + "\n",
                       report("F6505: READ(costa.inp)", "value longer than 519 characters"), {}));
    {
        // Empty lines are skipped before a value and before an answer, also between two points.
        Case c = one(
            "AMillionEmptyLines",
            millionLines + "3\n" + millionLines + "100 95\n100 95\n" + millionLines + "100 95\n",
            "", {{"p_001_001.scr", kScript3}});
        c.answers = millionLines + "p\n" + millionLines + "1\n1\n";
        list.push_back(c);
    }
    {
        Case c =
            one("NoFinalLineEnd", "3\n100 95\n100 95\n100 95", "", {{"p_001_001.scr", kScript3}});
        // All three inputs lose their last line end: the coastline, the wave-climate file and the
        // answers. The last value of each must still be read.
        std::string wave = waves(3);
        wave.pop_back();
        c.entries[1] = file("p_001_lido.out", wave);
        c.answers = "p\n1\n1";
        list.push_back(c);
    }

    // Reals at the boundaries of single precision.
    list.push_back(one("LargestSingleValueEndsAtTheIntegerPart", "1\n3.4028234663852886E38 95\n",
                       report("M6101: MATH", invalid), {{"p_001_001.scr", kHeader}}));
    // The large number is the limit position, which the script does not show, so the run succeeds.
    // The same size as a shore position, as in the case before, fails when the vertex is written.
    list.push_back(one("ReadBoundRoundsToTheLargestSingleValue", "1\n100 3.402823466385289E38\n",
                       "", {{"p_001_001.scr", script({"100.00,0.00"})}}));
    // This number is still nearest to the largest single value, so plain rounding would accept it.
    // The refusal comes from a bound checked on the double before it is narrowed.
    list.push_back(
        one("OneDoubleStepAboveTheReadBound", "1\n3.4028234663852894E38 95\n",
            report("F6104: READ(costa.inp)", "real value beyond the single-precision range"), {}));
    {
        // Subnormal and underflowing positions and a subnormal spacing all show as zero.
        Case c = one("Subnormals", "3\n1.4E-45 1e-46\n-1e-40 0\n1e-46 0\n", "",
                     {{"p_001_001.scr", script({"0.00,0.00", "0.00,0.00", "0.00,0.00"})}});
        WaveFile wave;
        // 1e-40 lies below the smallest normal single value, about 1.18e-38, but is not zero, so
        // dividing by the spacing does not fail as it does in the cases with dx 0.
        wave.dx = 1e-40f;
        c.entries[1] = file("p_001_lido.out", wave.uniformRows(3, 1, 5, 0).text());
        list.push_back(c);
    }
    {
        // The second vertex lies at 3.4E38: its integer part is beyond 2^63 and cannot be
        // converted; the vertex line before it stays in the script.
        Case c = one("SpacingOfTheLargestSingleValue", kCosta3, report("M6101: MATH", invalid),
                     {{"p_001_001.scr", kHeader + "100.00,0.00\r\n"}});
        // The spacing is written out by hand because realText would round it up to 3.40282347e+38.
        // That is above the bound the reader accepts, and the case would fail at the read instead
        // of at the second vertex.
        c.entries[1] = file("p_001_lido.out",
                            "1\n3\n3.4028234663852886E38\n0\n0\n0\n1\n-1\n"
                            "0 1 0 5 0\n0 1 0 5 0\n0 1 0 5 0\n");
        list.push_back(c);
    }

    // Integers at the boundaries of 32 bits, and 2 to the power 31 and 63.
    list.push_back(
        one("LargestIntegerAsPointCount", "2147483647\n",
            report("F6510: READ(costa.inp)",
                   "more than 10000 coastline points: the coastline holds at most 10000"),
            {}));
    // A negative count gives no points and no error: the script is the header followed by the
    // empty line that ends it.
    list.push_back(one("SmallestIntegerAsPointCount", "-2147483648\n", "",
                       {{"p_001_001.scr", kHeader + "\r\n"}}));
    list.push_back(one("TwoToThe31AsPointCount", "2147483648\n",
                       report("F6100: READ(costa.inp)", "integer value out of range"), {}));
    list.push_back(one("TwoToThe63AsPointCount", "9223372036854775808\n",
                       report("F6100: READ(costa.inp)", "integer value out of range"), {}));
    // A shore position of 2^31 keeps the low 32 bits of its integer part, -2147483648, which does
    // not fit its 10 columns; the fraction 2^32 does not fit either.
    list.push_back(one("TwoToThe31AsShorePosition", "1\n2147483648 0\n", "",
                       {{"p_001_001.scr", script({"*************,0.00"})}}));
    // Unlike 2^31 above, whose low 32 bits are kept, 2^63 no longer fits a signed 64-bit integer,
    // so the conversion itself fails and no vertex line is written.
    list.push_back(one("TwoToThe63AsShorePosition", "1\n9223372036854775808 0\n",
                       report("M6101: MATH", invalid), {{"p_001_001.scr", kHeader}}));
    {
        // With no rows the last row is 2147483647 + 0 - 1 = 2147483646, which fits. An empty range
        // is not held against the table's rows 1 to 10000.
        Case c = one("LargestIntegerAsFirstRow", kCosta3, "", {{"p_001_001.scr", kScript3}});
        c.entries[1] = file("p_001_lido.out", "2147483647\n0\n10\n0\n0\n0\n1\n3\n");
        list.push_back(c);
    }
    {
        // The last row would be -2147483648 + 0 - 1, one below the smallest integer. With a
        // position of -20 and dx 10 the point-term index is -2 + 1 + 2147483648 = 2147483647,
        // which just fits, so that check cannot fail first.
        Case c = one("SmallestIntegerAsFirstRow", kCosta3,
                     report("F6511: READ(p_001_lido.out)",
                            "the last wave-climate row firstRow + rowCount - 1 lies outside the "
                            "32-bit integer range"),
                     {});
        // A point-term position of -20 keeps the point-term index within 32 bits.
        c.entries[1] = file("p_001_lido.out", "-2147483648\n0\n10\n0\n-20\n0\n1\n3\n");
        list.push_back(c);
    }
    {
        // From row 1, the last row is 2147483647, which fits in 32 bits. The refusal is therefore
        // about the size of the table, with its own message.
        Case c = one("LargestIntegerAsRowCount", kCosta3,
                     report("F6511: READ(p_001_lido.out)",
                            "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to "
                            "10000"),
                     {});
        c.entries[1] = file("p_001_lido.out", "1\n2147483647\n10\n0\n0\n0\n1\n3\n");
        list.push_back(c);
    }
    {
        // Answers at the bounds: no run, whatever the other count.
        Case c = one("LargestAndSmallestCountsGiveNoRuns", kCosta3, "", {});
        c.answers = "p\n2147483647\n-2147483648\n";
        // `one` counts a run for a case without an error, but no run takes place here.
        c.runsDone = 0;
        list.push_back(c);
    }

    // Repeat counts near 2^31.
    list.push_back(one("RepeatCountOfTheLargestInteger",
                       "2147483647*3\n2147483647*100 junk\n100,2147483647*95\n100 95\n", "",
                       {{"p_001_001.scr", kScript3}}));
    // The count itself is one beyond the largest integer, so it is refused as a number before any
    // copy is made.
    list.push_back(one("RepeatCountOfTwoToThe31", "1\n2147483648*100\n",
                       report("F6100: READ(costa.inp)", "integer value out of range"), {}));
    list.push_back(
        one("RepeatCountOfTheSmallestInteger", "1\n-2147483648*100\n",
            report("F6502: READ(costa.inp)", "the repeat count must be a positive integer"), {}));

    // The largest inputs: 10000 points with 10000 wave rows and four steps, then one too many.
    {
        // With dt 1 and endTime 3 the steps fall at clock 0, 1, 2 and 3.
        Case c = one("TenThousandPoints", uniformCosta(10000, 100, 95), "",
                     {{"p_001_001.scr", straightScript(10000)}});
        c.entries[1] = file("p_001_lido.out", waves(10000, 3));
        list.push_back(c);
    }
    list.push_back(
        one("TenThousandAndOnePoints", uniformCosta(10001, 100, 95),
            report("F6510: READ(costa.inp)",
                   "more than 10000 coastline points: the coastline holds at most 10000"),
            {}));
    {
        Case c = one("RowsTwoToTenThousandAndOne", kCosta3,
                     report("F6511: READ(p_001_lido.out)",
                            "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to "
                            "10000"),
                     {});
        WaveFile wave;
        // uniformRows leaves firstRow alone, so 10000 rows from row 2 end at row 10001, one beyond
        // the table, although their number would fit.
        wave.firstRow = 2;
        c.entries[1] = file("p_001_lido.out", wave.uniformRows(10000, 1, 5, 0).text());
        list.push_back(c);
    }

    // A file system that refuses.
    list.push_back(
        secondRunFails("WaveFileIsAFolder", folder("p_002_lido.out"),
                       report("F6500: READ(p_002_lido.out)", "the input cannot be read")));
    {
        Case c = secondRunFails("ScriptNameIsAFolder", folder("p_001_002.scr"),
                                report("F6414: OPEN(p_001_002.scr)",
                                       "access denied: permission to open the file refused"));
        // The second run needs its wave-climate file to get as far as opening its script.
        c.entries.push_back(file("p_002_lido.out", waves(3)));
        list.push_back(c);
    }
    {
        // The three lines of the script stay in the buffer until the close, which fails.
        Case c = secondRunFails("FullDiskAtTheClose", link("p_001_002.scr", "/dev/full"),
                                report("F6422: CLOSE(p_001_002.scr)", "no space left on device"));
        c.entries.push_back(file("p_002_lido.out", waves(3)));
        list.push_back(c);
    }
    {
        // 200 points fill the 1024-byte buffer: the first block write fails.
        Case c{"FullDiskAtABlockWrite",
               {file("costa.inp", uniformCosta(200, 100, 95)), file("p_001_lido.out", waves(3)),
                file("p_002_lido.out", waves(3)), link("p_001_002.scr", "/dev/full")}};
        // The 200 vertex lines take 13 to 16 bytes each, well over 1024 in all, so a block is
        // written before the close. The script of three points takes 61 bytes, which is why the
        // case before fails only at the close. secondRunFails does not serve here, as it uses
        // three points.
        c.answers = "p\n1\n2\n";
        c.err = report("F6422: WRITE(p_001_002.scr)", "no space left on device");
        c.scripts = {{"p_001_001.scr", straightScript(200)}};
        c.runsDone = 1;
        list.push_back(c);
    }
    {
        Case c = one("ReadOnlyFolder", kCosta3,
                     report("F6414: OPEN(p_001_001.scr)",
                            "access denied: permission to open the file refused"),
                     {});
        c.readOnlyFolder = true;
        list.push_back(c);
    }
    {
        // Limited to the three standard streams, the program cannot open costa.inp.
        Case c = one("OutOfFileDescriptors", kCosta3,
                     report("F6417: OPEN(costa.inp)", "too many open files"), {});
        c.fileLimitAfterStart = 3;
        list.push_back(c);
    }
    // Among the cases, only these carry a FailurePoint. The returned list is a temporary, so its
    // cases can be moved out.
    for (Case& c : failureCases()) {
        list.push_back(std::move(c));
    }
    return list;
}

// Error codes that have no case in this table, each with the reason or the place of another test.
// A code that gains a case here should leave this map. The map is built at the first call, and
// later calls return the same one.
const std::map<std::string, std::string>& codesLeftOut() {
    static const std::map<std::string, std::string> leftOut = {
        {"F6407", "a typed line: only a terminal gives one (tests/records, TypedLineLimit)"},
        {"F6410",
         "an open the system refuses for a reason of its own, such as a loop of links "
         "(ELOOP), which a folder in memory cannot hold"},
        {"F6415",
         "a file that exists: lido never creates a file exclusively, so no open of "
         "its fails so"},
        {"F6423", "standard output refused (tests/records, ConsoleWriteFailures)"},
    };
    return leftOut;
}

// The counterpart of populate for a folder in memory. Both switches must know the same kinds of
// entry, or a case would be laid out differently in the two.
io::MemoryFolder inMemory(const Case& c) {
    io::MemoryFolder folder;
    folder.addFile(kOldScript, straightScript(2));
    for (const Entry& entry : c.entries) {
        switch (entry.kind) {
            case Entry::Kind::File:
                folder.addFile(entry.name, entry.bytes);
                break;
            case Entry::Kind::Folder:
                folder.addFolder(entry.name);
                break;
            case Entry::Kind::Link:
                // The target is not looked at: a link becomes a device that is full, as /dev/full
                // behaves on disk.
                folder.entries[entry.name].kind = io::MemoryFolder::Kind::FullDevice;
                break;
        }
    }
    // Comes after the entries are added, because the flag is set on each of them, the old script
    // included, as well as on the folder.
    if (c.readOnlyFolder) {
        folder.writable = false;
        for (auto& [name, entry] : folder.entries) {
            entry.writable = false;
        }
    }
    // A limit of 3 is used up by the standard streams in a real process. The folder in memory does
    // not count those, so the limit becomes no open file at all.
    if (c.fileLimitAfterStart >= 0) {
        folder.openLimit = 0;
    }
    return folder;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. It
// makes messages show the name instead of the object's bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The folder must exist and be writable: a read-only case is locked later, in runAnswersTool,
// since the entries could not be created after that. Entries are made in the order of the list.
void populate(const std::filesystem::path& folder, const Case& c) {
    writeFile(folder / kOldScript, straightScript(2));
    for (const Entry& entry : c.entries) {
        switch (entry.kind) {
            case Entry::Kind::File:
                writeFile(folder / entry.name, entry.bytes);
                break;
            case Entry::Kind::Folder:
                std::filesystem::create_directory(folder / entry.name);
                break;
            case Entry::Kind::Link:
                std::filesystem::create_symlink(entry.bytes, folder / entry.name);
                break;
        }
    }
}

void populate(const TempDir& dir, const Case& c) {
    populate(dir.path(), c);
}

// Leaves reading and searching for everyone, so existing files can still be found and opened, but
// none can be created, renamed or removed. The modes of the files themselves do not change.
void makeReadOnly(const std::filesystem::path& folder) {
    using std::filesystem::perms;
    std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                             perms::group_exec | perms::others_read |
                                             perms::others_exec);
}

// Runs the program in a folder that populate has filled, with the answers on standard input. The
// arguments come first, then "--answers -", then the case's own file names behind "--", which
// keeps a name from being taken for an option.
RunResult runAnswersTool(const char* executable, std::vector<std::string> arguments, const Case& c,
                         const std::filesystem::path& folder) {
    if (c.readOnlyFolder) {
        makeReadOnly(folder);
    }
    RunOptions options;
    options.args = std::move(arguments);
    options.args.insert(options.args.end(), {"--answers", "-"});
    if (!c.args.empty()) {
        options.args.push_back("--");
        options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    }
    options.input = c.answers;
    options.workDir = folder;
    options.timeoutSeconds = 120;
    options.addressSpaceLimit = kToolAddressSpace;  // ulimit -v 2000000
    // A privileged user is not held back by permission bits, so without this a read-only case
    // would succeed when the tests run as root.
    options.dropPrivileges = c.readOnlyFolder;
    RunResult result = runProgram(executable, options);
    // The owner gets full access back so that the folder can be emptied and removed after the
    // test.
    if (c.readOnlyFolder) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    return result;
}

// Lists one level only, by file name. The map sorts the names, so the order in which the system
// returns them does not affect a comparison.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links are tested first because the other checks and readFile follow them: reading
        // through a link to /dev/full would yield zero bytes without end.
        if (entry.is_symlink()) {
            contents[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            contents[name] = "folder";
        } else {
            contents[name] = readFile(entry.path());
        }
    }
    return contents;
}

// The console text of a case: four title lines, the questions that were put, one line per
// completed run and then the tail, which gets no line end of its own.
std::string expectedOutput(const Case& c) {
    static const char* const kDialogueLines[] = {
        "L.I.D.O.",
        "Programma per la determinazione dell'evoluzione",
        "della linea di costa",
        "(ver.4 del 29/12/2001)",
        "Inserire un nome per i file",
        "Inserire il numero di anni per la simulazione",
        "Inserire il numero di file da caricare",
    };
    // c.questions must lie between 0 and 3, as the array holds three questions after the four
    // title lines; 2 gives six lines.
    std::vector<std::string> lines(kDialogueLines, kDialogueLines + 4 + c.questions);
    for (int run = 1; run <= c.runsDone; ++run) {
        // The file number is set to the right in ten columns: run 1 gets nine blanks before it,
        // run 12 would get eight. The year is fixed at 1, so a case may complete runs in the first
        // year only.
        lines.push_back("Anno          1     file " +
                        std::string(10 - std::to_string(run).size(), ' ') + std::to_string(run));
    }
    return crlfLines(lines) + c.outTail;
}

}  // namespace lido::testing::hostile
