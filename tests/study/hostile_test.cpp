// lido-study on hostile study files, data and output folders: each case ends with its exact
// status and standard error (one line naming the file and the line or record), within its time
// limit under a 2 GB address-space limit and never by a signal; a refused study leaves every file
// as it was (nothing half-written), and nothing outside the study's folder ever changes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "folder_layout.h"
#include "permissions.h"
#include "run_program.h"
#include "tool_limits.h"

namespace lido::testing {
namespace {

namespace fs = std::filesystem;

// The study every case starts from: three transects 200 m apart facing south, 14 points, ten
// daily records of the same waves, two observation dates. Its lines, which the messages name:
//  1 study   2 site   3 transects   4 points   5 stretch   6 initial   7 waves   8 hs   9 tp
// 10 dir   11 observations   12 outputs   13 folder.
const char* const kStudy =
    "study: hostile\n"
    "site:\n"
    "  transects: transects.csv\n"
    "  points: 14\n"
    "  stretch: [4, 12]\n"
    "  initial: {observation: 2000-01-01}\n"
    "waves:\n"
    "  hs: hs.csv\n"
    "  tp: tp.csv\n"
    "  dir: dir.csv\n"
    "observations: observations.csv\n"
    "outputs:\n"
    "  folder: out\n";

const char* const kTransects =
    "ID,Land_x,Land_y,Sea_x,Sea_y\nT1,0,0,0,-300\nT2,200,0,200,-300\nT3,400,0,400,-300\n";

// A wide wave file of ten records with this value at every transect.
std::string wide(const std::string& value) {
    std::string text = "date,T1,T2,T3\n";
    for (int d = 1; d <= 10; ++d) {
        // Days below 10 get a leading zero, giving 2000-01-09 and then 2000-01-10, since the dates
        // have the form YYYY-MM-DD and the cases search for them in that form.
        text += "2000-01-" + std::string(d < 10 ? "0" : "") + std::to_string(d) + "," + value +
                "," + value + "," + value + "\n";
    }
    return text;
}

void put(const fs::path& path, const std::string& bytes) {
    writeFile(path, bytes);
}

// Replaces the first `from` in a file of the folder.
void edit(const fs::path& path, const std::string& from, const std::string& to) {
    // Only the first match changes, so `from` has to be long enough to meet the intended place
    // first. "2000-01-01}" with its brace, for example, matches the initial line of the study file
    // alone.
    std::string text = readFile(path);
    const std::size_t at = text.find(from);
    // A failed ASSERT returns from this helper only, and the setup that called it goes on. The
    // test looks for the recorded failure once the setup is over and stops there, so a case whose
    // text no longer matches never runs on an unedited file.
    ASSERT_NE(at, std::string::npos) << from;
    put(path, text.replace(at, from.size(), to));
}

void append(const fs::path& path, const std::string& more) {
    put(path, readFile(path) + more);
}

void baseStudy(const fs::path& work) {
    // The whole study is written before a case's setup edits it. The data files are named by
    // relative paths, which is why the messages show them as "./hs.csv" and the like.
    put(work / "study.yaml", kStudy);
    put(work / "transects.csv", kTransects);
    put(work / "hs.csv", wide("1.5"));
    put(work / "tp.csv", wide("8"));
    put(work / "dir.csv", wide("200"));
    put(work / "observations.csv",
        "date,T1,T2,T3\n2000-01-01,100,100,100\n2000-01-06,101,99,100\n");
}

// A file `name` of `size` bytes that reads as zeros, made without writing them.
void sparse(const fs::path& path, off_t size) {
    // O_TRUNC first empties the base study's file of that name, then ftruncate lengthens it with a
    // hole that reads as zeros and takes next to no disk. The sizes can thus sit just past a
    // limit: 65 << 20 is 68157440 bytes against 64 MiB, and (256 << 20) + 1 is 268435457 against
    // 256 MiB.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// The waves as CF NetCDF (classic format unless `kind` says otherwise), made with ncgen from
// CDL over `time` of ten daily records, then changed byte by byte where a case says.
std::string cdl(const std::string& timeDimension = "time = 10 ;") {
    // With the default the ten times are a fixed dimension, whose length stands in the dimension
    // list. With "time = UNLIMITED ;" they are records, and their count is a header word of its
    // own, which several cases overwrite. The data are 10 doubles and 3 times 10 floats, 80 + 120
    // = 200 bytes either way.
    std::string text = "netcdf waves {\ndimensions:\n  " + timeDimension +
                       "\nvariables:\n  double time(time) ;\n    time:units = \"days since "
                       "2000-01-01\" ;\n  float hs(time) ;\n    hs:units = \"m\" ;\n  float "
                       "tp(time) ;\n    tp:units = \"s\" ;\n  float dir(time) ;\n    dir:units = "
                       "\"degree\" ;\ndata:\n time = 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 ;\n";
    for (const auto& [name, value] : {std::pair{"hs", "1.5"}, {"tp", "8"}, {"dir", "200"}}) {
        text += std::string(" ") + name + " =";
        // Ten values match the ten times. A comma follows the first nine and the semicolon that
        // ends a CDL list follows the last.
        for (int k = 0; k < 10; ++k) {
            text += std::string(" ") + value + (k == 9 ? " ;\n" : ",");
        }
    }
    return text + "}\n";
}

// The CDL with a global history of 3000 bytes: a header far longer than the ten records' data.
std::string withHistory(std::string text) {
    // Replacing zero characters inserts the attribute just before "data:", still inside the
    // variables section, where CDL takes a name that starts with a colon as a global attribute.
    return text.replace(text.find("data:"), 0,
                        "  :history = \"" + std::string(3000, 'h') + "\" ;\n");
}

void netcdfStudy(const fs::path& work, const std::string& text, const std::string& kind = "") {
    // Three lines of the waves block become two, so the lines below them in the study file move up
    // by one. The CSV wave files stay in the folder but the study no longer names them.
    edit(work / "study.yaml", "  hs: hs.csv\n  tp: tp.csv\n  dir: dir.csv\n",
         "  format: netcdf\n  file: waves.nc\n");
    put(work / "waves.cdl", text);
    // An empty `kind` leaves ncgen at its default, the classic format that the byte offsets in
    // these cases count on; "-k nc4" makes an HDF5-based file instead. The single quotes keep a
    // path with spaces in one piece through the shell.
    const std::string command = "ncgen " + kind + " -o '" + (work / "waves.nc").string() + "' '" +
                                (work / "waves.cdl").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ncgen (Debian package netcdf-bin)";
    // The CDL was only ncgen's input. Removing it leaves the study folder with the files that a
    // study would really have.
    fs::remove(work / "waves.cdl");
}

// Changes the NetCDF file's bytes: `change` gets them and returns the new ones.
void patch(const fs::path& work, const std::function<std::string(std::string)>& change) {
    // The file is read whole, changed in memory and written whole, so a change may shorten it as
    // well as overwrite bytes. A replacement inside the header has to keep the length, since the
    // offsets stored there count from the start of the file.
    put(work / "waves.nc", change(readFile(work / "waves.nc")));
}

// Big-endian 32-bit integer and double, as a classic NetCDF header holds them.
std::string be32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int k = 0; k < 4; ++k) {
        // The shifts go 24, 16, 8, 0, so the highest byte comes first whatever the host's own
        // order: 12 becomes 00 00 00 0c and 0x7ffffff0 becomes 7f ff ff f0.
        bytes[static_cast<std::size_t>(k)] = static_cast<char>((value >> (24 - 8 * k)) & 0xff);
    }
    return bytes;
}
std::string beDouble(double value) {
    std::uint64_t bits = 0;
    // memcpy takes the double's bits as an integer without breaking the aliasing rules. The shifts
    // below then put the sign and exponent first, so 1.0 becomes 3f f0 followed by six zero bytes.
    std::memcpy(&bits, &value, sizeof bits);
    std::string bytes(8, '\0');
    for (int k = 0; k < 8; ++k) {
        bytes[static_cast<std::size_t>(k)] = static_cast<char>((bits >> (56 - 8 * k)) & 0xff);
    }
    return bytes;
}
// Where the classic file keeps a variable's data: its "begin" offset, the header's last word of
// the variable's entry.
std::size_t dataOffset(const std::string& bytes, const std::string& variable) {
    // A name is stored as its length, its characters and zeros up to a multiple of four: "tp" is
    // 00 00 00 02, t, p, 00 00, and "time" needs no padding. For "time" the first match is the
    // dimension's entry, ahead of the variables; the search for "units" still lands in the right
    // place, because time is the first variable. Both texts have to be present, as the searches
    // are not checked.
    const std::size_t name =
        bytes.find(be32(static_cast<std::uint32_t>(variable.size())) + variable +
                   std::string((4 - variable.size() % 4) % 4, '\0'));
    const std::size_t units = bytes.find("units", name);
    // After the units attribute's text come nc_type, vsize and begin.
    std::size_t at = units + 8 + 4 + 4;
    // `at` now stands past "units" padded to 8 bytes, the attribute's type and its length word.
    // Only the lowest byte of that length is read, which is enough for a unit of up to 255
    // characters. The unit must be the variable's last attribute, or what follows would not be its
    // type.
    const auto length = static_cast<unsigned char>(bytes[at - 1]);
    // The text is rounded up to a multiple of four, then the variable's type and size are skipped.
    // For "s" that is 4 + 8 bytes; for the 21 characters of "days since 2000-01-01" it is 24 + 8.
    at += (length + 3) / 4 * 4 + 4 + 4;
    std::size_t begin = 0;
    for (int k = 0; k < 4; ++k) {
        // Each step moves the earlier bytes up by 8 bits, so the four big-endian bytes become the
        // offset. Four bytes is the width in the classic format only; the 64-bit variants store
        // eight.
        begin = begin * 256 + static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    }
    return begin;
}

// The GeoJSON layer of these transect lines, each [x0, y0, x1, y1].
std::string geojson(const std::vector<std::array<double, 4>>& lines) {
    // The layer is written without a line break, so the 2 in "./transects.geojson:2" counts
    // features, not lines of text. IDs are given in order from T1.
    std::string features;
    int number = 0;
    for (const auto& l : lines) {
        features += std::string(features.empty() ? "" : ",") +
                    "{\"type\":\"Feature\",\"properties\":{\"ID\":\"T" + std::to_string(++number) +
                    "\"},\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[" +
                    std::to_string(l[0]) + "," + std::to_string(l[1]) + "],[" +
                    std::to_string(l[2]) + "," + std::to_string(l[3]) + "]]}}";
    }
    return "{\"type\":\"FeatureCollection\",\"features\":[" + features + "]}";
}

// The messages expected with status 1 or 2 start with this. Those with status 64 start with
// "lido-study: " alone and go on to the usage text.
const std::string kError = "lido-study: error: ";

// An aggregate, so a case lists its values in this order and leaves out the trailing ones it does
// not need. `err` is compared whole: an empty string demands a silent run, not an unchecked one.
struct Case {
    const char* name;
    // Runs on the finished base study and before the snapshot of the tree, so its own changes do
    // not count as changes made by the program.
    std::function<void(const fs::path& work)> setup;
    int status;
    std::string err;                     // the whole of standard error
    std::vector<std::string> args = {};  // before the study file
    bool unprivileged = false;           // run where file permissions apply
    // Runs last, on the folder as the program left it, for what the common checks do not look at.
    std::function<void(const fs::path& work)> after = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name as the parameter.
// Without it a failure would show the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<Case> cases() {
    return {
        // The study file.
        {"PlainStudyRuns", [](const fs::path&) {}, 0, ""},
        {"NestingDeeperThanTheParserGoes",
         [](const fs::path& work) {
             // The brackets balance, so the depth is the only thing wrong with the value. It goes
             // far beyond the 500 levels that the message names, and reading it must not use up
             // the stack on the way.
             append(work / "study.yaml",
                    "calendar: " + std::string(100000, '[') + std::string(100000, ']') + "\n");
         },
         1,
         kError + "study.yaml:14: not valid YAML: nested 500 levels deep, more than a study file "
                  "may be\n"},
        {"AliasesThatWouldExpandToTenToThe24Items",
         [](const fs::path& work) {
             // Each round wraps the list so far and adds nine aliases to it, so a level stands for
             // ten times the one below: a0 holds 10 ones, a1 100, a2 1000. The text grows by only
             // some nine aliases a round, so the file stays small. The inner list comes first, so
             // its anchor is defined before the aliases that name it.
             std::string value = "&a0 [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]";
             for (int k = 1; k <= 24; ++k) {
                 value = "&a" + std::to_string(k) + " [" + value;
                 for (int copy = 0; copy < 9; ++copy) {
                     value += ", *a" + std::to_string(k - 1);
                 }
                 value += "]";
             }
             // The lists go 26 deep, well under the 500 levels allowed, so the refusal comes from
             // the value's kind: drift wants numbers and finds a list. It has to come without
             // expanding the aliases, which would fit neither the time nor the memory limit.
             append(work / "study.yaml", "  drift: [" + value + "]\n");
         },
         1, kError + "study.yaml:14: outputs.drift: expected a finite number\n"},
        {"FiftyMegabyteName",
         [](const fs::path& work) {
             // At 50 MB the file stays under the 64 MiB that a study file may hold, so it is read
             // and the limit on the name itself is the one that answers.
             edit(work / "study.yaml", "study: hostile", "study: " + std::string(50'000'000, 'n'));
         },
         1,
         kError + "study.yaml:1: study: a name of 50000000 bytes: the outputs' titles take 200 at "
                  "most\n"},
        {"FiftyMegabytePath",
         [](const fs::path& work) {
             // The message quotes 60 characters of the path, "./" and 58 times p, and then "...",
             // so standard error stays short however long the value is.
             edit(work / "study.yaml", "observations: observations.csv",
                  "observations: " + std::string(50'000'000, 'p'));
         },
         1,
         kError + "study.yaml:11: observations: cannot read \"./" + std::string(58, 'p') +
             "...\": File name too long\n"},
        {"KeyRepeated", [](const fs::path& work) { append(work / "study.yaml", "study: again\n"); },
         1, kError + "study.yaml:14: study: the key is given twice (first on line 1)\n"},
        {"NestedKeyRepeated",
         [](const fs::path& work) {
             edit(work / "study.yaml", "  points: 14\n", "  points: 14\n  points: 15\n");
         },
         1, kError + "study.yaml:5: site.points: the key is given twice (first on line 4)\n"},
        {"SiteIsAList",
         [](const fs::path& work) {
             put(work / "study.yaml", "site: [1, 2]\nwaves: {hs: hs.csv}\n");
         },
         1, kError + "study.yaml:1: site: expected a mapping of keys\n"},
        {"PointsNotANumber",
         [](const fs::path& work) { edit(work / "study.yaml", "points: 14", "points: many"); }, 1,
         kError + "study.yaml:4: site.points: expected a finite number\n"},
        {"PointsBeyondDouble",
         [](const fs::path& work) { edit(work / "study.yaml", "points: 14", "points: 1e400"); }, 1,
         kError + "study.yaml:4: site.points: expected a finite number\n"},
        {"InfiniteDepth",
         [](const fs::path& work) {
             edit(work / "study.yaml", "  dir: dir.csv\n", "  dir: dir.csv\n  depth: .inf\n");
         },
         1, kError + "study.yaml:11: waves.depth: expected a finite number\n"},
        {"AMappingAsAKey",
         [](const fs::path& work) { append(work / "study.yaml", "? [a, b]\n: 1\n"); }, 1,
         kError + "study.yaml:14: bad conversion\n"},
        {"EmptyOutputsFolderName",
         [](const fs::path& work) { edit(work / "study.yaml", "folder: out", "folder: \"\""); }, 1,
         kError + "study.yaml:13: outputs.folder: an empty folder name\n"},
        {"StudyFileIsAFifo",
         [](const fs::path& work) {
             fs::remove(work / "study.yaml");
             // Opening a FIFO for reading normally waits until somebody writes to it, and nobody
             // does here. A program that opened it without looking at its kind first would hang
             // until the time limit. The base file is removed beforehand because mkfifo fails on a
             // name that exists.
             ASSERT_EQ(::mkfifo((work / "study.yaml").c_str(), 0644), 0);
         },
         1, kError + "study.yaml: cannot read the study file: is a FIFO, not a file\n"},
        {"StudyFileIsAFolder",
         [](const fs::path& work) {
             fs::remove(work / "study.yaml");
             fs::create_directory(work / "study.yaml");
         },
         1, kError + "study.yaml: cannot read the study file: is a folder, not a file\n"},
        {"StudyFileIsTheZeroDevice",
         [](const fs::path& work) {
             fs::remove(work / "study.yaml");
             // /dev/zero never ends, so reading until the end would run into the memory or the
             // time limit. The message speaks of a device and not of a link: the kind is that of
             // the link's target.
             fs::create_symlink("/dev/zero", work / "study.yaml");
         },
         1, kError + "study.yaml: cannot read the study file: is a device, not a file\n"},
        {"StudyFileOfSixtyFiveMegabytes",
         [](const fs::path& work) { sparse(work / "study.yaml", off_t{65} << 20); }, 1,
         kError + "study.yaml: cannot read the study file: holds 68157440 bytes, more than the "
                  "64 MiB such a file may hold\n"},
        {"UnknownOptionNotUtf8",
         [](const fs::path&) {},
         64,
         "lido-study: unknown option \"--\\xff\"\nusage: lido-study [--calibrate] [--scheme NAME] "
         "[--output FOLDER] STUDY.yaml\n  runs the study over its calendar and writes its dated "
         "outputs; with --calibrate, first\n  searches its free parameters on the calibration "
         "window and runs with the optimum.\n",
         {"--\xff"}},

        // The CSV data.
        {"HundredMegabyteField",
         [](const fs::path& work) {
             edit(work / "hs.csv", "2000-01-03,1.5", "2000-01-03," + std::string(100'000'000, '9'));
         },
         1, kError + "./hs.csv:4: T1: \"" + std::string(60, '9') + "...\" is not a number\n"},
        {"ThreeMillionColumns",
         [](const fs::path& work) {
             std::string header = "date";
             // The header has 3000001 fields in well under 256 MiB, so it is the limit of 100000
             // fields on a line that refuses it, not the size of the file.
             for (int k = 0; k < 3'000'000; ++k) {
                 header += ",T" + std::to_string(k);
             }
             put(work / "hs.csv", header + "\n");
         },
         1, kError + "./hs.csv:1: a line of more than 100000 fields: not a table of this study\n"},
        {"MoreTransectColumnsThanAGridHasPoints",
         [](const fs::path& work) {
             std::string header = "date";
             // With the date this makes 20001 fields, which passes the limit of 100000 on a line
             // and so reaches the second one, of 10000 transects.
             for (int k = 0; k < 20000; ++k) {
                 header += ",T" + std::to_string(k);
             }
             put(work / "hs.csv", header + "\n");
         },
         1, kError + "./hs.csv:1: 20000 transect columns: a site has 10000 transects at most\n"},
        {"ZeroByte",
         [](const fs::path& work) {
             // The length of 18 is given because a string made from the literal alone would end at
             // the zero byte: 12 characters before it, the zero, ",8,8" and the line break.
             append(work / "tp.csv", std::string("2000-01-11,8\0,8,8\n", 18));
         },
         1, kError + "./tp.csv:12: a zero byte: not a text file\n"},
        {"ValueNotUtf8",
         [](const fs::path& work) {
             // The literal is split after \xff because a hexadecimal escape takes all the hex
             // digits that follow, so the 5 would become part of it. In the message the byte
             // appears as the text \xff, which keeps standard error printable.
             edit(work / "hs.csv", "2000-01-02,1.5",
                  "2000-01-02,1\xff"
                  "5");
         },
         1, kError + "./hs.csv:3: T1: \"1\\xff5\" is not a number\n"},
        {"ObservationColumnNotATransect",
         [](const fs::path& work) { edit(work / "observations.csv", "T3", "T\xe9\x01"); }, 1,
         kError + "./observations.csv:1: T\\xe9\\x01: not a transect of the site "
                  "(./transects.csv)\n"},
        {"LastDateInTheYear9999",
         [](const fs::path& work) { edit(work / "tp.csv", "2000-01-10", "9999-12-31"); }, 1,
         kError + "./tp.csv:11: a gap in the series: 2921930 record(s) missing between "
                  "2000-01-09 and 9999-12-31\n"},
        {"DateInTheYear10000",
         [](const fs::path& work) { edit(work / "dir.csv", "2000-01-10", "10000-01-01"); }, 1,
         kError + "./dir.csv:11: date: \"10000-01-01\" is not a date (YYYY-MM-DD, or "
                  "YYYY-MM-DDTHH:MM[:SS])\n"},
        {"FirstDateInTheYear0",
         [](const fs::path& work) { edit(work / "hs.csv", "2000-01-01", "0000-01-01"); }, 1,
         kError + "./hs.csv:4: the interval changes: 2000-01-02 to 2000-01-03 is 86400 s, the "
                  "series' interval 63113990400 s\n"},
        {"TwoRecordsTenThousandYearsApart",
         [](const fs::path& work) {
             for (const auto& [name, v] :
                  {std::pair{"hs.csv", "1.5"}, {"tp.csv", "8"}, {"dir.csv", "200"}}) {
                 // Two records make a single interval, so the series is regular and passes the
                 // check for gaps. The interval is 3652424 days, or 87658176 hours, the number in
                 // the message.
                 const std::string row = std::string(",") + v + "," + v + "," + v + "\n";
                 put(work / name, "date,T1,T2,T3\n0000-01-01" + row + "9999-12-31" + row);
             }
             put(work / "observations.csv", "date,T1,T2,T3\n0000-01-01,100,100,100\n");
             // The observations and the initial date move to the year 0 as well, so that the study
             // is accepted and gets as far as the stepping. This is the one case in the list that
             // ends with status 2.
             edit(work / "study.yaml", "2000-01-01}", "0000-01-01}");
         },
         2,
         kError + "the classic scheme cannot step record 1: no single-precision time step gives "
                  "its 407257 steps of 87658176 model hours\n"},
        {"WaveFileIsAFifo",
         [](const fs::path& work) {
             fs::remove(work / "hs.csv");
             ASSERT_EQ(::mkfifo((work / "hs.csv").c_str(), 0644), 0);
         },
         1, kError + "study.yaml:8: waves.hs: cannot read \"./hs.csv\": is a FIFO, not a file\n"},
        {"WaveFileIsAFolder",
         [](const fs::path& work) {
             fs::remove(work / "tp.csv");
             fs::create_directory(work / "tp.csv");
         },
         1, kError + "study.yaml:9: waves.tp: cannot read \"./tp.csv\": is a folder, not a file\n"},
        {"WaveFileIsTheZeroDevice",
         [](const fs::path& work) {
             fs::remove(work / "dir.csv");
             fs::create_symlink("/dev/zero", work / "dir.csv");
         },
         1,
         kError + "study.yaml:10: waves.dir: cannot read \"./dir.csv\": is a device, not a file\n"},
        {"WaveFileOfAQuarterGigabyteAndMore",
         [](const fs::path& work) { sparse(work / "hs.csv", (off_t{256} << 20) + 1); }, 1,
         kError + "study.yaml:8: waves.hs: cannot read \"./hs.csv\": holds 268435457 bytes, more "
                  "than the 256 MiB such a file may hold\n"},

        // NetCDF waves.
        {"NetcdfPlainRuns", [](const fs::path& work) { netcdfStudy(work, cdl()); }, 0, ""},
        {"Netcdf4PlainRuns", [](const fs::path& work) { netcdfStudy(work, cdl(), "-k nc4"); }, 0,
         ""},
        {"NetcdfCutInItsHeader",
         [](const fs::path& work) {
             netcdfStudy(work, cdl());
             // Byte 100 falls inside the text of time's units, which starts at byte 88 and is 21
             // characters long, so the header itself is incomplete.
             patch(work, [](const std::string& b) { return b.substr(0, 100); });
         },
         1,
         kError + "./waves.nc: cannot be read as NetCDF: its header runs past the end of the file "
                  "(cut short?)\n"},
        {"NetcdfCutInItsData",
         [](const fs::path& work) {
             netcdfStudy(work, cdl());
             // The cut leaves time and hs whole and two of tp's ten floats, 8 bytes. The
             // variables' data follow each other in the order of their declaration, so Tp is the
             // first one found short.
             patch(work, [](const std::string& b) { return b.substr(0, dataOffset(b, "tp") + 8); });
         },
         1,
         kError + "./waves.nc: Tp: the values lie beyond the end of the file: it is shorter than "
                  "its header says (cut short?)\n"},
        {"Netcdf4Cut",
         [](const fs::path& work) {
             netcdfStudy(work, cdl(), "-k nc4");
             // The file is HDF5 inside, so the classic header's checks do not apply and the
             // library's own error ends up in the message.
             patch(work, [](const std::string& b) { return b.substr(0, b.size() / 2); });
         },
         1, kError + "./waves.nc: cannot be read as NetCDF: NetCDF: HDF error\n"},
        {"NetcdfLongHeaderAndLittleData",
         [](const fs::path& work) { netcdfStudy(work, withHistory(cdl())); }, 0, ""},
        {"NetcdfLongHeaderCutInItsData",
         [](const fs::path& work) {
             netcdfStudy(work, withHistory(cdl()));
             // The last 8 bytes are Dir's last two floats. What remains is over 3000 bytes, far
             // more than the 200 bytes of data, so a comparison of the file's length with the
             // amount of data alone would not show the cut; the offsets have to be counted in.
             patch(work, [](const std::string& b) { return b.substr(0, b.size() - 8); });
         },
         1,
         kError + "./waves.nc: Dir: the values lie beyond the end of the file: it is shorter than "
                  "its header says (cut short?)\n"},
        {"NetcdfRecordCountBeyondItsData",
         [](const fs::path& work) {
             netcdfStudy(work, cdl("time = UNLIMITED ;"));
             // Bytes 4 to 7 of a classic file are its record count. A record takes 8 + 4 + 4 + 4 =
             // 20 bytes, so 12 records would need 240 bytes of data where the file has 200.
             patch(work, [](std::string b) { return b.replace(4, 4, be32(12)); });
         },
         1,
         kError + "./waves.nc: time: the values lie beyond the end of the file: it is shorter than "
                  "its header says (cut short?)\n"},
        {"NetcdfNoRecords",
         [](const fs::path& work) {
             netcdfStudy(work, cdl("time = UNLIMITED ;"));
             // The data of the ten records are still in the file, but by the header's count there
             // are none, and the count decides.
             patch(work, [](std::string b) { return b.replace(4, 4, be32(0)); });
         },
         1, kError + "./waves.nc: time: no records: a header and no data\n"},
        {"NetcdfVariableOfNoType",
         [](const fs::path& work) {
             netcdfStudy(work, cdl());
             // The type word after Hs's attributes: NC_FLOAT (5) becomes 12.
             patch(work, [](std::string b) {
                 const std::size_t units = b.find("units", b.find(be32(2) + "hs"));
                 // The offset skips "units" padded to 8 bytes, the attribute's type, its length
                 // and the text "m" padded to 4, which leads to the variable's own type word.
                 return b.replace(units + 8 + 4 + 4 + 4, 4, be32(12));
             });
         },
         1,
         kError + "./waves.nc: cannot be read as NetCDF: a variable or an attribute of type 12, "
                  "which the format does not have\n"},
        {"NetcdfTwoBillionRecords",
         [](const fs::path& work) {
             netcdfStudy(work, cdl("time = UNLIMITED ;"));
             // 0x7ffffff0 is 2147483632, the count in the message. Its times alone would take
             // about 17 GB, over eight times the address space allowed, so the count has to be
             // refused before memory is asked for. The file is also too short for it, but the
             // limit on records answers first.
             patch(work, [](std::string b) { return b.replace(4, 4, be32(0x7ffffff0)); });
         },
         1,
         kError +
             "./waves.nc: time: 2147483632 records: more than the 33554432 a study can hold\n"},
        {"NetcdfDimensionBeyondTheFormat",
         [](const fs::path& work) {
             netcdfStudy(work, cdl());
             // Byte 0x18, or 24, holds the length of the time dimension: before it come the magic,
             // the record count, the list's tag and its size, the name's length and "time", four
             // bytes each.
             patch(work, [](std::string b) { return b.replace(0x18, 4, be32(0x7fffffff)); });
         },
         1,
         kError + "./waves.nc: cannot be read as NetCDF: NetCDF: One or more variable sizes "
                  "violate format constraints\n"},
        {"NetcdfHeightInSeconds",
         [](const fs::path& work) {
             std::string text = cdl();
             text.replace(text.find("hs:units = \"m\""), 14, "hs:units = \"s\"");
             netcdfStudy(work, text);
         },
         1, kError + "./waves.nc: Hs: a unit in the wrong variable: \"s\" where Hs is in m\n"},
        {"NetcdfTimeInEons",
         [](const fs::path& work) {
             std::string text = cdl();
             // "eons" has as many letters as "days", and the rest of the unit stays well formed,
             // so the unknown word is the only thing wrong.
             text.replace(text.find("days since"), 4, "eons");
             netcdfStudy(work, text);
         },
         1,
         kError + "./waves.nc: time: units \"eons since 2000-01-01\": expected \"days since "
                  "YYYY-MM-DD\" (or hours, minutes, seconds)\n"},
        {"NetcdfTimeBeyondAnyDate",
         [](const fs::path& work) {
             netcdfStudy(work, cdl());
             patch(work, [](std::string b) {
                 // Eight bytes past the start of time's data is its second double, so the message
                 // speaks of record 2. 1e300 is a finite number of days, but converting it to an
                 // integer without a range check would be undefined.
                 return b.replace(dataOffset(b, "time") + 8, 8, beDouble(1e300));
             });
         },
         1,
         kError + "./waves.nc: time: record 2: 1e+300 days since 2000-01-01 lies outside the years "
                  "0000 to 9999\n"},
        {"NetcdfTimeAfterTheYear9999",
         [](const fs::path& work) {
             std::string text = cdl();
             // The first match is the start date in time's units. Record 1, at 0 days, is then
             // 9999-12-31 and still allowed; record 2, one day on, is the first outside.
             text.replace(text.find("2000-01-01"), 10, "9999-12-31");
             netcdfStudy(work, text);
         },
         1,
         kError + "./waves.nc: time: record 2: 1 days since 9999-12-31 lies outside the years 0000 "
                  "to 9999\n"},
        {"NetcdfFillValueOfManyNumbers",
         [](const fs::path& work) {
             std::string text = cdl();
             // ncgen makes no fill of more than one value: the attribute is made under another
             // name of the same length and renamed in the file's bytes.
             std::string fills = "    hs:_FillValuX = 99.f";
             // With the first one this makes 1001 fill values, 4004 bytes. The NetCDF library
             // delivers all of an attribute's values at once, so reading them takes room for all
             // of them and not for a single float.
             for (int k = 0; k < 1000; ++k) {
                 fills += ", 99.f";
             }
             // The attribute goes in just before hs's units, so it belongs to hs. None of the
             // records is 99, so no height is taken for a gap and the study runs to its end.
             text.replace(text.find("    hs:units"), 0, fills + " ;\n");
             netcdfStudy(work, text);
             patch(work,
                   [](std::string b) { return b.replace(b.find("_FillValuX"), 10, "_FillValue"); });
         },
         0, ""},
        {"NetcdfVariablesOverDifferentDimensions",
         [](const fs::path& work) {
             std::string text = cdl();
             text.replace(text.find("  time = 10 ;"), 13, "  time = 10 ;\n  transect = 3 ;");
             // The replaced text stops before " ;", which now closes the declaration of transect
             // instead of that of hs.
             text.replace(text.find("float hs(time)"), 14,
                          "float hs(time, transect) ;\n  int transect(transect)");
             // hs over 10 times and 3 transects needs 30 values: 20 are put in front of the ten
             // already there. tp and dir stay over time alone, which is the mismatch under test.
             text.replace(text.find(" hs ="), 5,
                          " transect = 1, 2, 3 ;\n hs = 1.5, 1.5, 1.5, 1.5, "
                          "1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, "
                          "1.5, 1.5,");
             netcdfStudy(work, text);
         },
         1,
         kError + "./waves.nc: Tp: over (time) where Hs is over (time, transect): give the three "
                  "variables the same dimensions\n"},
        {"NetcdfTransectIdsOverTime",
         [](const fs::path& work) {
             std::string text = cdl();
             text.replace(text.find("  time = 10 ;"), 13, "  time = 10 ;\n  transect = 3 ;");
             // All three variables become (time, transect), so they agree with each other and the
             // check on their dimensions passes. What is left to refuse is the transect variable,
             // declared below over time.
             for (const char* name : {"hs", "tp", "dir"}) {
                 const std::string from = std::string("float ") + name + "(time)";
                 text.replace(text.find(from), from.size(),
                              std::string("float ") + name + "(time, transect)");
             }
             text.replace(text.find("  double time(time) ;"), 0, "  int transect(time) ;\n");
             for (const char* name : {" hs =", " tp =", " dir ="}) {
                 // The leading space and the " =" pick the list in the data section and not the
                 // declaration or the units. The ten values up to the semicolon are written three
                 // times, making the 30 that ten times and three transects need.
                 const std::size_t at = text.find(name);
                 const std::size_t end = text.find(';', at);
                 std::string values =
                     text.substr(at + std::strlen(name), end - at - std::strlen(name));
                 text.replace(at + std::strlen(name), end - at - std::strlen(name),
                              values + "," + values + "," + values);
             }
             // Declared over time, the variable needs ten IDs, one for each time, though the
             // transect dimension has three.
             text.replace(text.find(" hs ="), 0, " transect = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 ;\n");
             netcdfStudy(work, text);
         },
         1,
         kError +
             "./waves.nc: transect: the transect IDs must be over the transect dimension alone "
             "(or it and a string length, for characters)\n"},
        {"NetcdfFileIsAFifo",
         [](const fs::path& work) {
             netcdfStudy(work, cdl());
             fs::remove(work / "waves.nc");
             ASSERT_EQ(::mkfifo((work / "waves.nc").c_str(), 0644), 0);
         },
         1, kError + "./waves.nc: cannot read the NetCDF file: is a FIFO, not a file\n"},

        // The transects.
        {"TransectOfZeroLength",
         [](const fs::path& work) {
             // T2's sea end is put on its land end at (200, 0), so the line has no direction
             // either.
             edit(work / "transects.csv", "T2,200,0,200,-300", "T2,200,0,200,0");
         },
         1, kError + "./transects.csv:3: transect \"T2\" has no length\n"},
        {"TwoTransectsAtOnePlace",
         [](const fs::path& work) {
             // T2 gets T1's two ends but keeps its own ID, so only the place gives the repetition
             // away.
             edit(work / "transects.csv", "T2,200,0,200,-300", "T2,0,0,0,-300");
         },
         1,
         kError + "./transects.csv:3: T2: the transect crosses the baseline where \"T1\" does "
                  "(within 1 mm): two shore positions at one place\n"},
        {"AllTransectsAtOnePlace",
         [](const fs::path& work) {
             // With all three at one place the span they cover is zero, and the message is about
             // the grid spacing and names no line, unlike the case with just two of them together.
             put(work / "transects.csv",
                 "ID,Land_x,Land_y,Sea_x,Sea_y\nT1,0,0,0,-300\nT2,0,0,0,-300\nT3,0,0,0,-300\n");
         },
         1,
         kError + "./transects.csv: site.transects: the transects all cross the baseline at one "
                  "place: no grid spacing\n"},
        {"TransectEndNaN",
         [](const fs::path& work) { edit(work / "transects.csv", "T2,200,", "T2,NaN,"); }, 1,
         kError + "./transects.csv:3: Land_x: \"NaN\" is not a finite map coordinate (at most 1e9 "
                  "m from 0)\n"},
        {"TransectEndBeyondAnyMap",
         [](const fs::path& work) {
             // Both ends are finite doubles, but the distance between them, 2e308, is more than a
             // double can hold. The bound on each coordinate refuses them before any length is
             // taken.
             edit(work / "transects.csv", "T1,0,0,0,-300", "T1,0,1e308,0,-1e308");
         },
         1,
         kError + "./transects.csv:2: Land_y: \"1e308\" is not a finite map coordinate (at most "
                  "1e9 m from 0)\n"},
        // The three crossings 2e-9 m apart span the stretch's six spacings.
        {"TransectsANanometreApart",
         [](const fs::path& work) {
             put(work / "transects.csv",
                 "ID,Land_x,Land_y,Sea_x,Sea_y\nT1,0,0,0,-300\n"
                 "T2,1e-9,0,1e-9,-300\nT3,2e-9,0,2e-9,-300\n");
         },
         1,
         kError + "./transects.csv: site.dx: a grid spacing of 3.3333333333333337e-10 m: the model "
                  "takes 0.001 m "
                  "to 1000 km\n"},
        {"TransectIdTwice",
         [](const fs::path& work) { edit(work / "transects.csv", "T3,", "T1,"); }, 1,
         kError + "./transects.csv:4: ID: transect \"T1\" again (first on line 2)\n"},
        {"TransectIdWithASlash",
         [](const fs::path& work) { edit(work / "transects.csv", "T3,", "../T3,"); }, 1,
         kError + "./transects.csv:4: ID: the ID \"../T3\" holds a \"/\" (the figures are named "
                  "by it)\n"},
        {"GisTransectsOfZeroLengthAndAtOnePlace",
         [](const fs::path& work) {
             // T2 runs from (200, 0) to (200, 0), while T1 and T3 are sound lines, so the message
             // has to name the second feature.
             put(work / "transects.geojson",
                 geojson({{0, 0, 0, -300}, {200, 0, 200, 0}, {400, 0, 400, -300}}));
             edit(work / "study.yaml", "transects: transects.csv",
                  "transects: {gis: transects.geojson}");
         },
         1, kError + "./transects.geojson:2: T2: the transect has no length\n"},
        {"GisTransectIsAFifo",
         [](const fs::path& work) {
             ASSERT_EQ(::mkfifo((work / "transects.geojson").c_str(), 0644), 0);
             edit(work / "study.yaml", "transects: transects.csv",
                  "transects: {gis: transects.geojson}");
         },
         1, kError + "./transects.geojson: site.transects.gis: is a FIFO, not a file\n"},

        // Observations, the initial shoreline and the limit line.
        {"ObservationBeyondAnyMap",
         [](const fs::path& work) {
             edit(work / "observations.csv", "2000-01-01,100", "2000-01-01,1e308");
         },
         1,
         kError + "./observations.csv:2: T1: \"1e308\" is not a distance along a transect in "
                  "metres (at most 1e7 m, 10000 km)\n"},
        {"InitialDateAllGaps",
         [](const fs::path& work) {
             // NaN, an empty field and nan are all read as gaps, so the row is valid and its date
             // is found, yet it gives no position to start from.
             edit(work / "observations.csv", "2000-01-01,100,100,100", "2000-01-01,NaN,,nan");
         },
         1, kError + "study.yaml:6: site.initial: no transect has a position\n"},
        {"EquilibriumPlanformAllGaps",
         [](const fs::path& work) {
             edit(work / "observations.csv", "2000-01-06,101,99,100", "2000-01-06,,,");
             append(work / "study.yaml", "calibration:\n  equilibrium: {planform: 2000-01-06}\n");
         },
         1,
         kError + "study.yaml:15: calibration.equilibrium.planform: no transect has a position on "
                  "2000-01-06 in ./observations.csv\n"},
        {"LimitFileRepeatsATransect",
         [](const fs::path& work) {
             put(work / "limit.csv", "ID,distance\nT2,5\nT2,7\n");
             edit(work / "study.yaml", "  initial:", "  limit: {file: limit.csv}\n  initial:");
         },
         1, kError + "./limit.csv:3: T2: the transect's distance is given twice\n"},
        {"LimitFileWithoutDistances",
         [](const fs::path& work) {
             put(work / "limit.csv", "ID,distance\n");
             edit(work / "study.yaml", "  initial:", "  limit: {file: limit.csv}\n  initial:");
         },
         1,
         kError + "./limit.csv:1: no distances: give one line \"ID, distance\" for a transect or "
                  "more\n"},

        // The outputs.
        {"OutputsFolderIsALinkOutside",
         [](const fs::path& work) { fs::create_symlink("../outside", work / "out"); }, 1,
         kError + "./out: outputs.folder: is a symbolic link: the outputs are never written "
                  "through one\n"},
        {"OutputsFolderIsAFile", [](const fs::path& work) { put(work / "out", "a file\n"); }, 1,
         kError + "./out: outputs.folder: is not a folder\n"},
        {"OutputsFolderNotWritable",
         [](const fs::path& work) {
             fs::create_directory(work / "out");
             // The folder can be listed and entered but not written to. These bits do not bind
             // root, so the case is marked to run without privileges.
             fs::permissions(work / "out", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
         },
         1,
         kError + "./out/metrics.csv: cannot create its temporary file: Permission denied\n",
         {},
         true},
        {"LinkPlantedAtAnOutputsName",
         [](const fs::path& work) {
             fs::create_directory(work / "out");
             // A relative link is resolved from the folder that holds it, so from work/out these
             // lead to the root's victim.txt and outside. The run has to put its own files in
             // place of the links; writing through them would show up in the comparison of the
             // trees.
             fs::create_symlink("../../victim.txt", work / "out" / "summary.txt");
             fs::create_symlink("../../outside", work / "out" / "shoreline.csv");
         },
         0,
         "",
         {},
         false,
         [](const fs::path& work) {
             // symlink_status does not follow links, so a link still in place would be reported as
             // one and fail here, even if it led to a regular file.
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "out" / "summary.txt")));
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "out" / "shoreline.csv")));
         }},
        {"OutputOptionWithoutItsValue",
         [](const fs::path&) {},
         64,
         "lido-study: --output needs a value\nusage: lido-study [--calibrate] [--scheme NAME] "
         "[--output FOLDER] STUDY.yaml\n  runs the study over its calendar and writes its dated "
         "outputs; with --calibrate, first\n  searches its free parameters on the calibration "
         "window and runs with the optimum.\n",
         {"study.yaml", "--output"}},
    };
}

struct StudyHostile : ::testing::TestWithParam<Case> {};

TEST_P(StudyHostile, ExactOutcomeWithinLimitsAndNothingElseChanges) {
    const Case& c = GetParam();
    // Where permissions do not bind, the refusal that such a case expects could not happen, so it
    // is skipped before anything is created.
    if (c.unprivileged) {
        SKIP_UNLESS_PERMISSIONS_APPLY();
    }
    TempDir root;
    const fs::path work = root.path() / "work";
    fs::create_directory(work);
    // These stand beside the study's folder, not in it. They are part of both snapshots, so a
    // write through a link or to a path above the folder is noticed.
    root.write("victim.txt", "not lido-study's\n");
    fs::create_directory(root.path() / "outside");
    root.write("outside/kept.txt", "kept\n");
    baseStudy(work);
    c.setup(work);
    // The setups' ASSERTs return only from the function they stand in, so the test has to ask for
    // their failure itself.
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    // Taken after the setup, so the comparison below covers the program's changes alone.
    const auto before = tree(root.path());

    RunOptions options;
    options.args = c.args;
    // The case of --output without a value names the study itself, with the option last; adding
    // the name again would hand the option its value.
    if (c.args.empty() || c.args.front() != "study.yaml") {
        options.args.emplace_back("study.yaml");
    }
    options.workDir = work;
    options.timeoutSeconds = 60;
    options.addressSpaceLimit = kToolAddressSpace;  // ulimit -v 2000000
    options.dropPrivileges = c.unprivileged;
    const RunResult result = runProgram(LIDO_STUDY_EXECUTABLE, options);
    // A run that was stopped at its time limit has no status of its own, so the test ends here.
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0) << result.err;
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    // This guards the table rather than the program, whose status was compared just above: a case
    // cannot expect a status outside these four.
    EXPECT_TRUE(c.status == 0 || c.status == 1 || c.status == 2 || c.status == 64);
    EXPECT_EQ(result.err, c.err);
    // Write access comes back before the tree is read again and the temporary folder is cleared
    // away. symlink_status keeps this off a link named out, whose target outside the study would
    // otherwise have its permissions changed.
    if (fs::exists(fs::symlink_status(work / "out")) &&
        fs::is_directory(fs::symlink_status(work / "out"))) {
        fs::permissions(work / "out", fs::perms::owner_all);
    }

    // A refused study changes nothing; a study that ran adds its outputs in their folder alone.
    auto after = tree(root.path());
    if (c.status == 0) {
        EXPECT_TRUE(fs::is_regular_file(work / "out" / "summary.txt"));
        // The trailing slash removes the folder's contents from the comparison but keeps the entry
        // for the folder itself.
        std::erase_if(after,
                      [](const auto& entry) { return entry.first.starts_with("work/out/"); });
        auto kept = before;
        // The earlier snapshot is filtered in the same way because a case may have put entries in
        // out beforehand, as the one with the planted links does.
        std::erase_if(kept, [](const auto& entry) { return entry.first.starts_with("work/out/"); });
        // The run creates the folder if it was not there, so its entry is set in the expected tree
        // whether or not the setup made it.
        kept["work/out"] = "folder";
        EXPECT_TRUE(after == kept) << "a file outside the outputs changed";
        for (const auto& entry : fs::directory_iterator(work / "out")) {
            // A file whose name starts with a dot counts as a temporary that was never renamed to
            // its final name.
            EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary is left";
        }
    } else {
        EXPECT_TRUE(after == before) << "a file changed";
    }
    if (c.after) {
        c.after(work);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyHostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest takes letters, digits and underscores in these names and
                             // wants them unique, so a new case needs a name of its own in that
                             // form.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lido::testing
