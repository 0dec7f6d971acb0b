// The free-form record reader: values separated by blanks, commas or line ends, read from the
// keyboard or from an input file into integer, real and fixed-length text destinations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/console.h"
#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::records {

// One destination of a read. A null value leaves the destination as it was.
class Destination {
  public:
    static Destination integer(std::int32_t& target) { return Destination(&target); }
    static Destination real(float& target) { return Destination(&target); }
    // A text of fixed length: the value is stored from the first byte, cut or blank-padded.
    static Destination text(std::span<char> target) { return Destination(target); }

    using Target = std::variant<std::int32_t*, float*, std::span<char>>;
    const Target& target() const { return target_; }

  private:
    explicit Destination(Target target) : target_(target) {}
    Target target_;
};

// Where the bytes of an input come from.
enum class SourceKind {
    File,      // a file, or standard input that is not a terminal
    Terminal,  // standard input that is a terminal: every request returns one typed line
    Memory,    // bytes in memory, read like a file
};

class InputSource;

// What a tool may want to know of a read beyond the values it stores: the text of every value
// stored, and the rest of a line that a read left unused. Places count from 1.
class ReadObserver {
  public:
    // A read begins: the values and the rest seen until the next call belong to it.
    virtual void readStarting(const InputSource& source) { (void)source; }
    virtual void valueRead(const InputSource& source, std::int64_t line, std::int64_t column,
                           std::string_view text) = 0;
    // The bytes after the read's last value on its last line, when they hold more than blanks
    // (cut to a few hundred bytes).
    virtual void restDiscarded(const InputSource& source, std::int64_t line, std::int64_t column,
                               std::string_view rest) = 0;

  protected:
    ~ReadObserver() = default;
};

// A source of input lines: the keyboard or an open input file. Each read starts at a line start.
class InputSource {
  public:
    // What next() returns besides the bytes 0 to 255.
    static constexpr int kLineEnd = -1;     // LF, or CR and everything up to the next LF
    static constexpr int kEndOfInput = -2;  // nothing more; the last line needs no line end

    // A file open in a folder; `displayName` is the name shown in error reports.
    InputSource(io::Folder& folder, int handle, std::string displayName);
    // Standard input, a file or a terminal. A terminal tells `console` before and after each
    // typed line, when there is one.
    InputSource(io::Streams& streams, SourceKind kind, std::string displayName,
                ConsoleWriter* console = nullptr);
    // Bytes in memory, read like a file; the bytes must outlive the source.
    InputSource(std::string_view bytes, std::string displayName);
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;
    ~InputSource() = default;

    const std::string& displayName() const { return displayName_; }
    SourceKind kind() const { return kind_; }
    void setObserver(ReadObserver* observer) { observer_ = observer; }

    // The line the last value (a null one included) started on, from 1; 0 before the first.
    std::int64_t lineNumber() const { return valueLine_; }
    // The byte of that line it started at, from 1.
    std::int64_t valueColumn() const { return valueColumn_; }

    // Reads the next line's usable bytes (up to CR or LF) whole; used for the file-name prompt.
    // Ends the program with 6501 at the end of the input.
    std::string readLine();

    // The character level, for the reader. The next byte of the current line, or kLineEnd (which
    // finishes the line) or kEndOfInput.
    int next();
    // Consumes what is left of the current line, its line end included.
    void skipRestOfLine();
    // Tells the console that the typed line just finished has been used without error.
    void lineDone();
    // Notes that a value (or a null value) starts with the byte next() just returned.
    void markValueStart();
    // Ends the program with a read error, placed at the value that started last, or, for the
    // end of the input and read failures, where the input stands.
    [[noreturn]] void fail(Error error) const;
    ReadObserver* observer() const { return observer_; }

  private:
    static constexpr std::size_t kBlockSize = 1024;    // one read of a file or of memory
    static constexpr std::size_t kRequestSize = 4096;  // one terminal request, checked to 130
    static constexpr std::size_t kTypedLineLimit = 130;

    // Fills the buffer with the next block (or typed line). Returns false at the end of input.
    bool refill();
    // One read of up to `size` bytes; 0 at the end of input.
    std::size_t readSome(std::size_t size);
    std::int64_t offset() const { return blockStart_ + static_cast<std::int64_t>(position_); }

    io::Folder* folder_ = nullptr;
    io::Streams* streams_ = nullptr;
    ConsoleWriter* console_ = nullptr;
    ReadObserver* observer_ = nullptr;
    int handle_ = -1;
    SourceKind kind_;
    std::string displayName_;
    std::string_view memory_;
    std::size_t memoryPosition_ = 0;
    char buffer_[kRequestSize];
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool atEnd_ = false;
    bool typedLineUnconfirmed_ = false;  // a typed line end was consumed, lineDone not yet called
    std::int64_t blockStart_ = 0;        // offset in the input of the buffer's first byte
    std::int64_t lineStart_ = 0;         // offset of the current line's first byte
    std::int64_t linesEnded_ = 0;
    std::int64_t valueLine_ = 0;
    std::int64_t valueColumn_ = 0;
};

// Fills the destinations from the values of the source's next line(s).
void read(InputSource& source, std::span<const Destination> destinations);
inline void read(InputSource& source, std::initializer_list<Destination> destinations) {
    read(source, std::span<const Destination>(destinations.begin(), destinations.size()));
}

// The name a fixed-length name text hands to the file system: cut at its first zero byte,
// without leading and trailing blanks (byte 32 only). Empty when the program takes the name from
// its command line or asks for it.
std::string_view fileSystemName(std::string_view nameText);

// The command-line arguments that stand in for empty file names, taken in order, each once.
class FileNames {
  public:
    FileNames() = default;
    // The arguments after the program's name.
    explicit FileNames(std::vector<std::string> arguments) : names_(std::move(arguments)) {}

    // The name handed to the file system for a fixed-length name text: cut at its first zero
    // byte, blanks trimmed; when nothing remains, the next unused command-line argument, or else
    // the name typed at the "UNIT nn? " prompt.
    std::string resolve(std::string_view nameText, int channel, ConsoleWriter& console,
                        InputSource& keyboard);

  private:
    std::vector<std::string> names_;
    std::size_t nextUnused_ = 0;
};

// What opening and reading a session's files needs: its folder, the console and the keyboard
// (for the name prompt) and the command-line names. A tool may watch the reads.
struct Io {
    io::Folder& folder;
    ConsoleWriter& console;
    InputSource& keyboard;
    FileNames& names;
    ReadObserver* observer = nullptr;

    std::string resolveName(std::string_view nameText, int channel) {
        return names.resolve(nameText, channel, console, keyboard);
    }
};

// An input file: opened by name (read-write, else read-only, else write-only; never created).
class InputFile {
  public:
    InputFile(Io& io, int channel, std::string_view nameText);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    InputSource& source() { return *source_; }
    // Closes the file; a later read would need a new open.
    void close();

  private:
    io::Folder& folder_;
    int handle_ = -1;
    std::optional<InputSource> source_;
};

// When standard input is the terminal in the foreground, a typed Ctrl-Z must reach the reader as
// the byte 26 that ends the input: this turns the terminal's suspend character off until the
// process ends (the terminal is process-wide state, so this is the one thing that stays global).
void holdSuspendKey() noexcept;
// Puts the terminal back as it was; runs at exit and before a signal that ends the program takes
// its default course.
void restoreTerminal() noexcept;

}  // namespace lido::records
