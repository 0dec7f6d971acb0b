// Text records: the console line writer, the free-form record reader and the fixed-field writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/fatal.h"

namespace lido::records {

// ---------------------------------------------------------------------------------------------
// Console line writer
// ---------------------------------------------------------------------------------------------

// One item of a console line: a text written as it is, or a 32-bit integer.
using ConsoleItem = std::variant<std::string_view, std::int32_t>;

// The one console output channel of the process. Lines are laid out free-form in 79 columns and
// each line's line end (CR LF) is left pending until the next line, a keyboard read or the exit.
class ConsoleWriter {
  public:
    // `terminalDialogue`: standard input and standard output are both terminals, so the keyboard
    // reader and this writer share one line state.
    ConsoleWriter(int fd, bool terminalDialogue) : fd_(fd), terminalDialogue_(terminalDialogue) {}

    void writeLine(std::initializer_list<ConsoleItem> items);
    void beforeKeyboardRead();
    void afterKeyboardRead();
    void finishConsole();
    // finishConsole for the exit after a run-time error: a failing write is not reported again.
    void finishConsoleAfterError() noexcept;

    // Writes bytes as they are (the name prompt), after the pending line end if there is one.
    void writePrompt(std::string_view bytes);

    bool lineEndPending() const { return lineEndPending_; }
    bool terminalDialogue() const { return terminalDialogue_; }

  private:
    void emit(const char* text, std::size_t length);
    void writeBytes(const char* bytes, std::size_t length);

    int fd_;
    bool terminalDialogue_;
    bool lineEndPending_ = false;
};

// The process's console: standard output, with the terminal check made on first use.
ConsoleWriter& console();

// ---------------------------------------------------------------------------------------------
// Free-form record reader
// ---------------------------------------------------------------------------------------------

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
    Memory,    // bytes in memory, read like a file (tests and fuzzing)
};

// A source of input lines: the keyboard or an open input file. Each read starts at a line start.
class InputSource {
  public:
    // A source over a file descriptor. `displayName` is the name shown in error reports.
    InputSource(int fd, SourceKind kind, std::string displayName);
    // A source over bytes in memory, read like a file; the bytes must outlive the source.
    InputSource(std::string_view bytes, std::string displayName);
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;
    ~InputSource();

    const std::string& displayName() const { return displayName_; }

    // The 1-based number of the line the last value (a null one included) started on; 0 before
    // the first value.
    std::size_t lineNumber() const { return lineNumber_; }

    // Reads the next line's usable bytes (up to CR or LF) whole; used for the file-name prompt.
    // Ends the program with 6501 at the end of the input.
    std::string readLine();

  private:
    friend class Scanner;
    friend class InputFile;

    // What next() returns besides the bytes 0 to 255.
    static constexpr int kLineEnd = -1;     // LF, or CR and everything up to the next LF
    static constexpr int kEndOfInput = -2;  // nothing more; the last line needs no line end

    static constexpr std::size_t kBlockSize = 1024;    // one read of a file or of memory
    static constexpr std::size_t kRequestSize = 4096;  // one terminal request, checked to 130
    static constexpr std::size_t kTypedLineLimit = 130;

    // The next byte of the current line, or kLineEnd (which finishes the line) or kEndOfInput.
    int next();
    // Consumes what is left of the current line, its line end included.
    void skipRestOfLine();
    // Tells the console that the typed line just finished has been used without error.
    void lineDone();
    // Fills the buffer with the next block (or typed line). Returns false at the end of input.
    bool refill();
    // One read() of up to `size` bytes, retried after interruptions; 0 at the end of input.
    std::size_t readSome(std::size_t size);
    [[noreturn]] void fail(int number) const;

    int fd_ = -1;
    SourceKind kind_;
    std::string displayName_;
    std::string_view memory_;
    std::size_t memoryPosition_ = 0;
    char buffer_[kRequestSize];
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool atEnd_ = false;
    bool typedLineUnconfirmed_ = false;  // a typed line end was consumed, lineDone not yet called
    std::size_t linesEnded_ = 0;
    std::size_t lineNumber_ = 0;
};

// Fills the destinations from the values of the source's next line(s).
void read(InputSource& source, std::span<const Destination> destinations);
inline void read(InputSource& source, std::initializer_list<Destination> destinations) {
    read(source, std::span<const Destination>(destinations.begin(), destinations.size()));
}

// The keyboard: standard input, shown as "CON" in error reports.
InputSource& keyboard();

// When standard input is the terminal in the foreground, the keyboard turns the terminal's suspend
// character off for the life of the process, so that a typed Ctrl-Z reaches the reader as the
// byte 26 that ends the input. This puts the terminal back as it was; it runs at exit and before
// a signal that ends the program takes its default course.
void restoreTerminal() noexcept;

// Command-line arguments that may stand in for empty file names, taken in order, each at most
// once. Called once by the program's entry point.
void setCommandLineNames(int argc, const char* const* argv);

// The name handed to the file system for a fixed-length name text: cut at its first zero byte,
// blanks trimmed; when nothing remains, the next unused command-line argument, or else the name
// typed at the "UNIT nn? " prompt.
std::string resolveFileName(std::string_view nameText, int channel);

// An input file: opened by name (read-write, else read-only, else write-only; never created).
class InputFile {
  public:
    InputFile(int channel, std::string_view nameText);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    InputSource& source() { return *source_; }
    // Closes the file; a later read would need a new open.
    void close();

  private:
    std::optional<InputSource> source_;
};

// The report of a failed open, chosen by the system's reason (errno).
[[noreturn]] void failOpen(int error, std::string_view name);

// ---------------------------------------------------------------------------------------------
// Fixed-field writer
// ---------------------------------------------------------------------------------------------

// One field of a line layout: an integer field (width, minimum digit count), a real field (width,
// digits after the point), a text field (width, or as long as its value) or literal characters.
struct FieldSpec {
    enum class Kind { Integer, Real, Text, Literal };
    // The width of a text field that is as long as its value.
    static constexpr int kNoWidth = -1;

    Kind kind;
    int width = 0;               // integer, real and text fields
    bool suppliedWidth = false;  // integer field: width taken from the line's list of widths
    int minDigits = 1;           // integer field
    int decimals = 0;            // real field
    std::string_view literal{};  // literal

    static constexpr FieldSpec integer(int width, int minDigits = 1) {
        return {Kind::Integer, width, false, minDigits, 0, {}};
    }
    static constexpr FieldSpec integerSupplied(int minDigits = 1) {
        return {Kind::Integer, 0, true, minDigits, 0, {}};
    }
    static constexpr FieldSpec realField(int width, int decimals) {
        return {Kind::Real, width, false, 1, decimals, {}};
    }
    static constexpr FieldSpec text(int width) { return {Kind::Text, width, false, 1, 0, {}}; }
    static constexpr FieldSpec freeText() { return text(kNoWidth); }
    static constexpr FieldSpec literalText(std::string_view characters) {
        return {Kind::Literal, 0, false, 1, 0, characters};
    }

    constexpr bool takesValue() const { return kind != Kind::Literal; }
};

using LineLayout = std::span<const FieldSpec>;

// The layouts of the drawing script.
extern const LineLayout kScriptHeader1;  // "osmode 0" in a text field of width 8
extern const LineLayout kScriptHeader2;  // "_pline" in a text field of width 6
// integer (first supplied width), real (3, 2), ",", integer (second supplied width), real (3, 2)
extern const LineLayout kVertexLine;

using FieldValue = std::variant<std::int32_t, float, std::string_view>;

// Field formatters: each writes exactly `width` characters to `out` (none for a width of 0 or
// less; a text field with a negative width writes the value itself) and returns the number of
// characters written. A value that does not fit is written as `width` asterisks.
std::size_t formatInteger(std::int32_t value, int width, int minDigits, char* out);
// A negative `decimals` counts as 0. Infinities and NaNs are written as "1#INF", "1#IND",
// "1#QNAN" or "1#SNAN", cut to the width or padded with ".".
std::size_t formatReal(float value, int width, int decimals, char* out);
std::size_t formatText(std::string_view value, int width, char* out);

// The same, returning the field as a string.
std::string formatInteger(std::int32_t value, int width, int minDigits);
std::string formatReal(float value, int width, int decimals);
std::string formatText(std::string_view value, int width);

// Where a RecordFile's blocks go instead of a file descriptor (tests).
class BlockSink {
  public:
    // Writes one block; returns 0 or the errno value of the failure.
    virtual int writeBlock(const char* bytes, std::size_t count) = 0;

  protected:
    ~BlockSink() = default;
};

// An output file with a 1024-byte block buffer. Lines are appended to the buffer; each time it
// fills, its 1024 bytes are written as one block; the rest is written by closeFile.
class RecordFile : public OpenFile {
  public:
    static constexpr std::size_t kBufferSize = 1024;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // A file still open is closed as after an error: its buffer is written, errors ignored.
    ~RecordFile();

    // Takes over an open file descriptor. `readOnly`: the file could only be opened for reading,
    // so its first write fails with access denied. `truncateOnFirstWrite`: the file existed and
    // is cut to zero length at the first write.
    void attach(int fd, std::string name, bool readOnly, bool truncateOnFirstWrite);
    // Writes into a sink instead of a file.
    void attach(BlockSink& sink, std::string name);

    bool isOpen() const { return open_; }
    const std::string& name() const { return name_; }
    // Bytes of written lines still in the buffer.
    std::size_t buffered() const { return used_; }

    // Writes the buffer ignoring errors and closes the file.
    void closeAfterError() noexcept override;

  private:
    friend void writeRecord(RecordFile&, LineLayout, std::span<const FieldValue>,
                            std::span<const int>);
    friend void closeFile(RecordFile&);

    void prepareFirstWrite();
    // Room for `count` bytes at the end of the buffer, or nullptr when there is not so much.
    char* room(std::size_t count) {
        return count <= kBufferSize - used_ ? buffer_ + used_ : nullptr;
    }
    // Takes `count` bytes written at room() into the line.
    void commit(std::size_t count);
    void append(const char* bytes, std::size_t count);
    void appendFill(char byte, std::size_t count);
    void writeBlock(const char* bytes, std::size_t count, IoAction action);
    [[noreturn]] void abandon(int error, IoAction action);
    void release() noexcept;

    int fd_ = -1;
    BlockSink* sink_ = nullptr;
    std::string name_;
    bool open_ = false;
    bool readOnly_ = false;
    bool firstWritePending_ = false;
    bool truncatePending_ = false;
    std::size_t used_ = 0;
    char buffer_[kBufferSize];
};

// Formats the layout's fields with the values (and the supplied widths, in order) and appends the
// line and its CR LF to the file's buffer. The literals after the last value are still written;
// the line ends at the next value field. A value of the wrong kind for its field, more values than
// the layout takes, or too few supplied widths is a programming error (std::invalid_argument).
void writeRecord(RecordFile& file, LineLayout layout, std::span<const FieldValue> values,
                 std::span<const int> suppliedWidths = {});
inline void writeRecord(RecordFile& file, LineLayout layout,
                        std::initializer_list<FieldValue> values,
                        std::initializer_list<int> suppliedWidths = {}) {
    writeRecord(file, layout, std::span<const FieldValue>(values.begin(), values.size()),
                std::span<const int>(suppliedWidths.begin(), suppliedWidths.size()));
}
// Writes the buffered bytes and closes the file. Nothing else is added.
void closeFile(RecordFile& file);

// The report of a failed write, chosen by the system's reason (errno).
[[noreturn]] void failWrite(int error, IoAction action, std::string_view name);

}  // namespace lido::records
