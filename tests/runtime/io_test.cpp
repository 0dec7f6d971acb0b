// The folders and streams a session reads and writes through: the folder in memory and the
// overlay on a real folder answer every open as the real folder does, and the overlay changes
// nothing on disk.
#include "runtime/io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace lido::io {
namespace {

namespace fs = std::filesystem;

// A scratch folder on disk, removed at the end.
class Scratch {
  public:
    // mkdtemp replaces the X characters inside the string itself, so path_ can only be set after
    // the call.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "lido-io-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        // A test may have taken away write permission, and without it the entries could not be
        // deleted. The error_code overloads keep the destructor from throwing.
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // the function returns.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as an empty string, with no failure reported.
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    fs::path path_;
};

// The same entries on disk and in memory: a file, a folder with a file in it.
void populate(const Scratch& disk, MemoryFolder& memory) {
    disk.write("a.inp", "1\n2\n");
    fs::create_directory(disk.path() / "sub");
    disk.write("sub/b.scr", "old");
    memory.addFile("a.inp", "1\n2\n");
    memory.addFolder("sub");
    memory.addFile("sub/b.scr", "old");
}

struct OpenCase {
    const char* name;
    Access access;
    bool create;
};

// Besides plain files, the table opens folders, names with a trailing slash, paths through a
// missing folder or through a file, and a path with dot segments, with and without leave to
// create.
const OpenCase kOpens[] = {
    {"a.inp", Access::ReadWrite, false},      {"a.inp", Access::ReadOnly, false},
    {"missing.inp", Access::ReadOnly, false}, {"missing.inp", Access::ReadWrite, true},
    {"sub", Access::ReadWrite, false},        {"sub", Access::ReadOnly, false},
    {"sub", Access::ReadWrite, true},         {"sub/b.scr", Access::ReadWrite, true},
    {"sub/new.scr", Access::ReadWrite, true}, {"nowhere/x.scr", Access::ReadWrite, true},
    {"a.inp/x.scr", Access::ReadWrite, true}, {"./sub/../a.inp", Access::ReadOnly, false},
    {"sub/", Access::ReadWrite, true},
};

// 304 bytes, more than the 255 that common file systems allow in one name.
std::string longName() {
    return std::string(300, 'n') + ".scr";
}

TEST(MemoryFolder, OpensAsTheRealFolderDoes) {
    Scratch disk;
    MemoryFolder memory;
    populate(disk, memory);
    RealFolder real(disk.path().string());
    std::vector<OpenCase> cases(std::begin(kOpens), std::end(kOpens));
    // OpenCase keeps only a pointer, so the string needs a name and must outlive the list of
    // cases.
    const std::string tooLong = longName();
    cases.push_back({tooLong.c_str(), Access::ReadWrite, true});
    // The cases share one pair of folders and run in order, so a file made by one open is there
    // for the later ones, on disk and in memory alike.
    for (const OpenCase& c : cases) {
        const Opened onDisk = real.open(c.name, c.access, c.create);
        const Opened inMemory = memory.open(c.name, c.access, c.create);
        EXPECT_EQ(inMemory.error, onDisk.error) << c.name << ": " << std::strerror(onDisk.error);
        // Handle numbers may differ between the two; only success or failure has to agree.
        EXPECT_EQ(inMemory.handle >= 0, onDisk.handle >= 0) << c.name;
        if (onDisk.handle >= 0) {
            EXPECT_EQ(memory.isRegularFile(inMemory.handle), real.isRegularFile(onDisk.handle))
                << c.name;
            char byte;
            // Comparing what the one-byte read returns covers data, the end of an empty file and a
            // failed read alike.
            const long fromDisk = real.read(onDisk.handle, &byte, 1);
            EXPECT_EQ(memory.read(inMemory.handle, &byte, 1), fromDisk) << c.name;
            real.close(onDisk.handle);
            memory.close(inMemory.handle);
        }
    }
}

TEST(MemoryFolder, RefusalsATestInjects) {
    MemoryFolder memory;
    memory.addFile("ro.scr", "keep");
    // This flag belongs to one entry and refuses only opens for writing; the folder's own flag,
    // used below, refuses new files.
    memory.entries["ro.scr"].writable = false;
    EXPECT_EQ(memory.open("ro.scr", Access::ReadWrite, true).error, EACCES);
    EXPECT_GE(memory.open("ro.scr", Access::ReadOnly, false).handle, 0);

    memory.writable = false;
    EXPECT_EQ(memory.open("new.scr", Access::ReadWrite, true).error, EACCES);

    memory.openLimit = 1;  // the read-only handle above is still open
    // The name does not exist either, so EMFILE shows that the limit on handles is tested before
    // the name is looked up.
    EXPECT_EQ(memory.open("missing", Access::ReadOnly, false).error, EMFILE);

    MemoryFolder small;
    small.capacity = 5;
    const Opened file = small.open("x.scr", Access::ReadWrite, true);
    EXPECT_EQ(small.write(file.handle, "abc", 3), 0);
    // Three of the five bytes are used, so only "de" still fits. The write reports ENOSPC but
    // keeps the part that fitted, as a full disk can.
    EXPECT_EQ(small.write(file.handle, "defg", 4), ENOSPC);
    EXPECT_EQ(small.files().at("x.scr"), "abcde");

    MemoryFolder device;
    device.entries["full.scr"].kind = MemoryFolder::Kind::FullDevice;
    // The open itself succeeds; the lack of space appears only at the first write.
    const Opened full = device.open("full.scr", Access::ReadWrite, true);
    EXPECT_FALSE(device.isRegularFile(full.handle));
    EXPECT_EQ(device.write(full.handle, "x", 1), ENOSPC);
}

TEST(ReadWhole, BytesOrTheReason) {
    MemoryFolder memory;
    std::string big(200000, 'x');
    // A zero byte in the middle shows that the length does not come from a terminator.
    big[150000] = '\0';
    memory.addFile("big", big);
    memory.addFolder("dir");
    EXPECT_EQ(readWhole(memory, "big").bytes, big);
    EXPECT_EQ(readWhole(memory, "big").error, 0);
    EXPECT_EQ(readWhole(memory, "missing").error, ENOENT);
    const WholeFile folder = readWhole(memory, "dir");
    // Which error a folder gives is left open; what matters is that there is one and that no bytes
    // come with it.
    EXPECT_NE(folder.error, 0);
    EXPECT_TRUE(folder.bytes.empty());
    EXPECT_TRUE(memory.files().count("missing") == 0);  // never created
}

// A named file read whole: regular files only, or streams too, never waiting on a FIFO without a
// writer, and never more than the limit.
TEST(ReadNamedFile, RefusesWhatIsNoFileAndStopsAtTheLimit) {
    using Problem = NamedFile::Problem;
    const Scratch disk;
    std::string bytes(70000, 'x');  // more than one block
    bytes[69999] = '\0';
    disk.write("a.csv", bytes);
    disk.write("empty.csv", "");
    fs::create_directory(disk.path() / "dir");
    // Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would
    // hang the test.
    ASSERT_EQ(::mkfifo((disk.path() / "fifo").c_str(), 0644), 0);
    const std::string at = disk.path().string() + "/";
    struct Case {
        std::string path;
        std::size_t limit;
        FileKinds kinds;
        Problem problem;
        int error;
        std::int64_t size;
        std::string bytes;
    } const cases[] = {
        {at + "a.csv", 70000, FileKinds::Regular, Problem::None, 0, -1, bytes},
        {at + "a.csv", 69999, FileKinds::Regular, Problem::TooLarge, 0, 70000, ""},
        {at + "empty.csv", 0, FileKinds::Regular, Problem::None, 0, -1, ""},
        {at + "none.csv", 9, FileKinds::Streams, Problem::Open, ENOENT, -1, ""},
        {at + "a.csv/x", 9, FileKinds::Regular, Problem::Open, ENOTDIR, -1, ""},
        {at + "dir", 9, FileKinds::Streams, Problem::Folder, 0, -1, ""},
        {at + "fifo", 9, FileKinds::Regular, Problem::Fifo, 0, -1, ""},
        {at + "fifo", 9, FileKinds::Streams, Problem::Fifo, 0, -1, ""},  // nothing writes to it
        {"/dev/null", 9, FileKinds::Regular, Problem::Device, 0, -1, ""},
        {"/dev/null", 9, FileKinds::Streams, Problem::None, 0, -1, ""},
        {"/dev/zero", 100000, FileKinds::Streams, Problem::TooLarge, 0, -1, ""},
    };
    // The limit is inclusive: 70000 bytes pass at 70000 and fail at 69999. The size is filled in
    // only for a regular file that is too large; /dev/zero also exceeds its limit but has no size
    // to give, so it stays -1, and a refused file never hands over part of its bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
        const NamedFile file = readNamedFile(c.path, c.limit, c.kinds);
        EXPECT_EQ(file.problem, c.problem);
        EXPECT_EQ(file.error, c.error);
        EXPECT_EQ(file.size, c.size);
        EXPECT_EQ(file.bytes, c.bytes);
    }
}

// What the overlay answers for an open that would make a file, against what making it does.
TEST(OverlayFolder, PredictsEveryOpenAndChangesNothing) {
    std::vector<OpenCase> cases(std::begin(kOpens), std::end(kOpens));
    const std::string tooLong = longName();
    cases.push_back({tooLong.c_str(), Access::ReadWrite, true});
    for (bool readOnlyFolder : {false, true}) {
        for (const OpenCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnlyFolder ? " (read-only folder)" : ""));
            // Each case gets fresh folders, and two of them: the real open may create a file in
            // copy, while disk has to stay as it was under the overlay.
            Scratch disk, copy;
            // populate fills both kinds of folder at once; the one in memory plays no part here.
            MemoryFolder unused;
            populate(disk, unused);
            populate(copy, unused);
            if (readOnlyFolder) {
                // Read and search permission remain, so existing entries can still be reached but
                // no new name can be added at the top. The subfolder keeps its own permissions.
                fs::permissions(disk.path(), fs::perms::owner_read | fs::perms::owner_exec);
                fs::permissions(copy.path(), fs::perms::owner_read | fs::perms::owner_exec);
            }
            RealFolder real(copy.path().string());
            RealFolder below(disk.path().string());
            OverlayFolder overlay(below);
            const Opened made = real.open(c.name, c.access, c.create);
            const Opened predicted = overlay.open(c.name, c.access, c.create);
            EXPECT_EQ(predicted.error, made.error) << std::strerror(made.error);
            if (predicted.handle >= 0 && c.access == Access::ReadWrite) {
                // Opening does not empty a file. Without this step, writing "new" over the four
                // bytes of a.inp would leave its last newline behind.
                EXPECT_EQ(overlay.truncate(predicted.handle), 0);
                EXPECT_EQ(overlay.write(predicted.handle, "new", 3), 0);
                // Changed files are found under the name as it was passed to open; at() throws if
                // the overlay did not record it.
                EXPECT_EQ(overlay.written().at(c.name), "new");
            }
            if (made.handle >= 0) {
                real.close(made.handle);
            }
            // These checks run after refused opens too, and the listing would betray a file that
            // was created on disk.
            EXPECT_EQ(disk.read("a.inp"), "1\n2\n");
            EXPECT_EQ(disk.read("sub/b.scr"), "old");
            EXPECT_EQ(below.list(), (std::vector<std::string>{"a.inp", "sub"}));
        }
    }
}

TEST(OverlayFolder, ReadsTheFilesItChanged) {
    Scratch disk;
    disk.write("p_001_001.scr", "old script");
    RealFolder below(disk.path().string());
    OverlayFolder overlay(below);
    const Opened script = overlay.open("p_001_001.scr", Access::ReadWrite, true);
    ASSERT_GE(script.handle, 0);
    // The write starts at the first byte and replaces three, so "old script" becomes "NEW script"
    // with its tail still taken from the disk.
    EXPECT_EQ(overlay.write(script.handle, "NEW", 3), 0);
    overlay.close(script.handle);
    // The file is opened afresh, so the read starts at its beginning and shows that the change
    // outlives the handle that made it.
    const Opened again = overlay.open("p_001_001.scr", Access::ReadOnly, false);
    char bytes[32];
    const long got = overlay.read(again.handle, bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(got)), "NEW script");
    EXPECT_EQ(disk.read("p_001_001.scr"), "old script");
    const Opened made = overlay.open("q.scr", Access::ReadWrite, true);
    ASSERT_GE(made.handle, 0);
    // The listing joins the names on disk with those that exist only in the overlay.
    EXPECT_EQ(overlay.list(), (std::vector<std::string>{"p_001_001.scr", "q.scr"}));
    EXPECT_FALSE(fs::exists(disk.path() / "q.scr"));
}

TEST(MemoryStreams, ATerminalGivesOneTypedLinePerRead) {
    MemoryStreams streams("first\nsecond\nlast");
    streams.terminal = true;
    char bytes[64];
    // The buffer could take the whole input, but in terminal mode a read stops after a newline: 6
    // bytes for "first" with its newline, 7 for "second", 4 for the unfinished "last", then 0 for
    // the end.
    EXPECT_EQ(streams.readInput(bytes, sizeof bytes), 6);
    EXPECT_EQ(streams.readInput(bytes, sizeof bytes), 7);
    EXPECT_EQ(streams.readInput(bytes, sizeof bytes), 4);
    EXPECT_EQ(streams.readInput(bytes, sizeof bytes), 0);
    streams.outputError = EPIPE;
    EXPECT_EQ(streams.writeOutput("x", 1), EPIPE);
    // A refused write leaves no bytes in the collected output.
    EXPECT_EQ(streams.out, "");
}

}  // namespace
}  // namespace lido::io
