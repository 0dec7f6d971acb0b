// Where a session reads and writes: the folder that holds its files, and its standard streams.
// The program runs on the real folder and the real streams; tools run whole sessions on a folder
// in memory, or on a real folder that they read without writing, with the streams in memory.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lido::io {

enum class Access { ReadWrite, ReadOnly, WriteOnly };

// The result of an open: a handle, or the system's reason (an errno value) for refusing it.
struct Opened {
    int handle = -1;
    int error = 0;
};

// The files of a session. Names are relative to the folder, as the program's names are relative
// to the current directory. Every operation answers the way the system would, with its errno
// values; the program decides what they mean.
class Folder {
  public:
    virtual ~Folder() = default;

    // Opens a file. With `create` (and ReadWrite) a missing file is made, empty.
    virtual Opened open(const std::string& name, Access access, bool create) = 0;
    // Reads up to `size` bytes: the count, 0 at the end, or minus the reason of a failure.
    virtual long read(int handle, char* bytes, std::size_t size) = 0;
    // Writes all the bytes: 0, or the reason of the write that failed.
    virtual int write(int handle, const char* bytes, std::size_t size) = 0;
    // Cuts the file to zero length: 0 or the reason.
    virtual int truncate(int handle) = 0;
    // False for a folder or a device, which are written as they are, never cut.
    virtual bool isRegularFile(int handle) = 0;
    // 0 or the reason.
    virtual int close(int handle) = 0;
    // The names of the folder's entries, sorted.
    virtual std::vector<std::string> list() = 0;
};

// Standard input, standard output and standard error.
class Streams {
  public:
    virtual ~Streams() = default;

    // Whether standard input, and standard output, are terminals (character devices).
    virtual bool inputIsTerminal() = 0;
    virtual bool outputIsTerminal() = 0;
    // As Folder::read, on standard input. A terminal returns one typed line per read.
    virtual long readInput(char* bytes, std::size_t size) = 0;
    // As Folder::write, on standard output and standard error.
    virtual int writeOutput(const char* bytes, std::size_t size) = 0;
    virtual int writeError(const char* bytes, std::size_t size) = 0;
};

// The whole of a file of the folder, opened read-only and never created: its bytes, or the
// reason (an errno value) why the open or a read failed.
struct WholeFile {
    std::string bytes;
    int error = 0;
};
WholeFile readWhole(Folder& folder, const std::string& name);

// A file named by its path (on a command line, in a study file), read whole with a limit on its
// size. A folder is always refused; so, unless `kinds` is Streams, is anything but a regular file
// (a FIFO, a socket, a device), at once and without waiting on it. Streams also reads FIFOs and
// character devices to their end, as "lido < FILE" would, the limit bounding what never ends; a
// FIFO that nothing writes to (it ends before its first byte) is refused as a FIFO, never waited
// on, so that "--answers <(...)" works and a stray FIFO is told as one.
enum class FileKinds { Regular, Streams };

struct NamedFile {
    enum class Problem { None, Open, Folder, Fifo, Socket, Device, TooLarge, Read };
    std::string bytes;  // empty unless problem is None
    Problem problem = Problem::None;
    int error = 0;           // the errno of Open and Read
    std::int64_t size = -1;  // TooLarge: the regular file's size, or -1 when it grew past the limit
};
NamedFile readNamedFile(const std::string& path, std::size_t limit,
                        FileKinds kinds = FileKinds::Regular);

// Writes all bytes to a file descriptor, retrying after interruptions and partial writes.
// Returns 0 on success or the errno value of the failed write.
int writeAll(int fd, const char* bytes, std::size_t count) noexcept;

// A folder of the file system: the current directory, or one opened by its path.
class RealFolder : public Folder {
  public:
    RealFolder();
    // Throws std::system_error when the folder cannot be opened.
    explicit RealFolder(const std::string& path);
    ~RealFolder() override;
    RealFolder(const RealFolder&) = delete;
    RealFolder& operator=(const RealFolder&) = delete;

    Opened open(const std::string& name, Access access, bool create) override;
    long read(int handle, char* bytes, std::size_t size) override;
    int write(int handle, const char* bytes, std::size_t size) override;
    int truncate(int handle) override;
    bool isRegularFile(int handle) override;
    int close(int handle) override;
    std::vector<std::string> list() override;

    // The descriptor names are resolved against (AT_FDCWD for the current directory).
    int descriptor() const { return folder_; }

  private:
    int folder_;
};

// The process's standard streams, or any three descriptors.
class RealStreams : public Streams {
  public:
    RealStreams(int input = 0, int output = 1, int error = 2);

    bool inputIsTerminal() override { return inputTerminal_; }
    bool outputIsTerminal() override { return outputTerminal_; }
    long readInput(char* bytes, std::size_t size) override;
    int writeOutput(const char* bytes, std::size_t size) override;
    int writeError(const char* bytes, std::size_t size) override;

  private:
    int input_, output_, error_;
    bool inputTerminal_, outputTerminal_;
};

// A folder in memory: named byte strings, folders and a full device, with the refusals a real
// folder can make injected where a test wants them.
class MemoryFolder : public Folder {
  public:
    enum class Kind { File, Folder, FullDevice };
    struct Entry {
        Kind kind = Kind::File;
        std::string bytes;
        bool readable = true;
        bool writable = true;  // for a folder: new files may be made in it
    };

    MemoryFolder() = default;
    explicit MemoryFolder(const std::map<std::string, std::string>& files);

    // Entries by their path in the folder: "costa.inp", "sub" (a folder), "sub/a.scr".
    std::map<std::string, Entry> entries;
    bool writable = true;             // new files may be made in the folder itself
    std::size_t openLimit = 1 << 20;  // files open at once; one more is refused (EMFILE)
    std::size_t capacity = SIZE_MAX;  // bytes that all files together may hold (then ENOSPC)

    void addFile(const std::string& name, std::string bytes);
    void addFolder(const std::string& name);
    // The bytes of every file, by name.
    std::map<std::string, std::string> files() const;

    Opened open(const std::string& name, Access access, bool create) override;
    long read(int handle, char* bytes, std::size_t size) override;
    int write(int handle, const char* bytes, std::size_t size) override;
    int truncate(int handle) override;
    bool isRegularFile(int handle) override;
    int close(int handle) override;
    std::vector<std::string> list() override;

  private:
    struct Handle {
        std::string name;
        bool read;
        bool write;
        std::size_t position = 0;
    };
    int lookUp(const std::string& name, std::string& key) const;
    std::size_t used() const;

    std::map<int, Handle> handles_;
    int nextHandle_ = 3;
};

// A real folder read as the program reads it, with every write kept in memory: files the session
// makes or changes are held here and read back from here, and nothing in the folder changes.
//
// What the session writes is kept by the file it reaches, not by the name it used: an existing
// file by its device and inode, a file the session makes by its folder's device and inode and its
// name there. So a symbolic link, a hard link or another spelling ("./s1" for "s1") reaches the
// bytes the session wrote. Every open is answered as the system would answer it: an open that
// would make a file walks the path as the kernel does (links followed, up to 40, to a missing
// folder, a name ending in "/", a folder without search or write permission) and is refused or
// granted exactly as O_CREAT would be, without making anything.
class OverlayFolder : public Folder {
  public:
    // The folder of a real folder's descriptor.
    explicit OverlayFolder(RealFolder& below);
    // A folder by its path, opened for searching only: a folder whose names can be looked up
    // but not listed (search permission without read) can be overlaid. Throws std::system_error
    // when the folder cannot be opened.
    explicit OverlayFolder(const std::string& path);
    OverlayFolder(const OverlayFolder&) = delete;
    OverlayFolder& operator=(const OverlayFolder&) = delete;
    ~OverlayFolder() override;

    // The bytes the session left in the file a name reaches, or nullptr when it wrote none there.
    const std::string* written(const std::string& name);
    // Every file the session made or changed, by the first name it used for it.
    std::map<std::string, std::string> written() const;
    // Whether the folder's entries can be listed: false for search permission without read.
    bool listable();
    // The descriptor names are resolved against.
    int descriptor() const { return folder_; }

    Opened open(const std::string& name, Access access, bool create) override;
    long read(int handle, char* bytes, std::size_t size) override;
    int write(int handle, const char* bytes, std::size_t size) override;
    int truncate(int handle) override;
    bool isRegularFile(int handle) override;
    int close(int handle) override;
    // The entries, with the files the session made in the folder itself; none when the folder
    // cannot be listed.
    std::vector<std::string> list() override;

    // A file as the kernel reaches it: device and inode, with the name in that folder for a file
    // that does not exist (yet).
    struct Key {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::string name;
        auto operator<=>(const Key&) const = default;
    };

  private:
    struct Reached;
    struct Kept {
        std::string bytes;
        std::string firstName;
    };
    struct Handle {
        Key key;
        std::string name;
        int fd = -1;  // the real file, until the session changes it
        bool read = false;
        bool write = false;
        std::size_t position = 0;
    };
    Reached reach(const std::string& name, bool create) const;
    Reached missing(int current, const std::string& part, bool leaf, bool create) const;
    Opened kept(const Key& key, Access access, const std::string& name);
    int takeOver(Handle& handle, bool keepBytes);

    int folder_;
    bool owned_ = false;
    std::map<Key, Kept> written_;
    std::map<int, Handle> handles_;
    int nextHandle_ = 1 << 20;
};

// A folder that passes every call to another; a tool overrides what it watches or refuses.
class FolderFilter : public Folder {
  public:
    explicit FolderFilter(Folder& below) : below_(below) {}

    Opened open(const std::string& name, Access access, bool create) override {
        return below_.open(name, access, create);
    }
    long read(int handle, char* bytes, std::size_t size) override {
        return below_.read(handle, bytes, size);
    }
    int write(int handle, const char* bytes, std::size_t size) override {
        return below_.write(handle, bytes, size);
    }
    int truncate(int handle) override { return below_.truncate(handle); }
    bool isRegularFile(int handle) override { return below_.isRegularFile(handle); }
    int close(int handle) override { return below_.close(handle); }
    std::vector<std::string> list() override { return below_.list(); }

  protected:
    Folder& below() { return below_; }

  private:
    Folder& below_;
};

// Standard streams in memory: the answers to read, and what the session writes.
class MemoryStreams : public Streams {
  public:
    explicit MemoryStreams(std::string answers = {}) : input(std::move(answers)) {}

    std::string input;
    // Both streams are terminals: each read returns one typed line, and Ctrl-D (byte 4) sends
    // the line typed so far without its line end, or at a line's start reads as the end.
    bool terminal = false;
    int outputError = 0;  // the reason every write to standard output fails with, when not 0
    std::string out;
    std::string err;

    bool inputIsTerminal() override { return terminal; }
    bool outputIsTerminal() override { return terminal; }
    long readInput(char* bytes, std::size_t size) override;
    int writeOutput(const char* bytes, std::size_t size) override;
    int writeError(const char* bytes, std::size_t size) override;

  private:
    std::size_t position_ = 0;
};

}  // namespace lido::io
