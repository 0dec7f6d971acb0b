// The fixed-field writer: lines of fixed-width integer, real and text fields and literals,
// written through a 1024-byte block buffer into an output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/errors.h"
#include "runtime/io.h"

namespace lido::records {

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

// Where a RecordFile's blocks go instead of a file (tests).
class BlockSink {
  public:
    // Writes one block; returns 0 or the errno value of the failure.
    virtual int writeBlock(const char* bytes, std::size_t count) = 0;

  protected:
    ~BlockSink() = default;
};

// An output file with a 1024-byte block buffer. Lines are appended to the buffer; each time it
// fills, its 1024 bytes are written as one block; the rest is written when the file is closed.
class RecordFile {
  public:
    static constexpr std::size_t kBufferSize = 1024;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // A file still open is closed as after an error: its buffer is written, errors ignored.
    ~RecordFile();

    // Takes over a file open in a folder. `readOnly`: the file could only be opened for reading,
    // so its first write fails with access denied. `truncateOnFirstWrite`: the file existed and
    // is cut to zero length at the first write.
    void attach(io::Folder& folder, int handle, std::string name, bool readOnly,
                bool truncateOnFirstWrite);
    // Writes into a sink instead of a file.
    void attach(BlockSink& sink, std::string name);

    bool isOpen() const { return open_; }
    const std::string& name() const { return name_; }
    // Bytes of written lines still in the buffer.
    std::size_t buffered() const { return used_; }

    // Formats the layout's fields with the values (and the supplied widths, in order) and
    // appends the line and its CR LF to the buffer. The literals after the last value are still
    // written; the line ends at the next value field. A value of the wrong kind for its field,
    // more values than the layout takes, or too few supplied widths is a programming error
    // (std::invalid_argument).
    void writeRecord(LineLayout layout, std::span<const FieldValue> values,
                     std::span<const int> suppliedWidths = {});
    // Writes the buffered bytes and closes the file. Nothing else is added.
    void close();
    // Writes the buffer ignoring errors and closes the file: the exit after a run-time error.
    void closeAfterError() noexcept;

  private:
    void prepareFirstWrite();
    // Room for `count` bytes at the end of the buffer, or nullptr when there is not so much.
    char* room(std::size_t count) {
        return count <= kBufferSize - used_ ? buffer_ + used_ : nullptr;
    }
    // Takes `count` bytes written at room() into the line.
    void commit(std::size_t count);
    void append(const char* bytes, std::size_t count);
    void appendFill(char byte, std::size_t count);
    template <typename Format>
    void appendField(int width, Format format);
    int writeBytes(const char* bytes, std::size_t count) noexcept;
    void writeBlock(const char* bytes, std::size_t count, IoAction action);
    [[noreturn]] void abandon(int error, IoAction action);
    void release() noexcept;

    io::Folder* folder_ = nullptr;
    int handle_ = -1;
    BlockSink* sink_ = nullptr;
    std::string name_;
    bool open_ = false;
    bool readOnly_ = false;
    bool firstWritePending_ = false;
    bool truncatePending_ = false;
    std::size_t used_ = 0;
    char buffer_[kBufferSize];
};

inline void writeRecord(RecordFile& file, LineLayout layout, std::span<const FieldValue> values,
                        std::span<const int> suppliedWidths = {}) {
    file.writeRecord(layout, values, suppliedWidths);
}
inline void writeRecord(RecordFile& file, LineLayout layout,
                        std::initializer_list<FieldValue> values,
                        std::initializer_list<int> suppliedWidths = {}) {
    file.writeRecord(layout, std::span<const FieldValue>(values.begin(), values.size()),
                     std::span<const int>(suppliedWidths.begin(), suppliedWidths.size()));
}
inline void closeFile(RecordFile& file) {
    file.close();
}

}  // namespace lido::records
