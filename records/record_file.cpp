// The fixed-field writer's output files: lines of fields through a 1024-byte block buffer.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "records/fields.h"

namespace lido::records {

namespace {

// Fields wider than the room left in the buffer are formatted here first.
constexpr std::size_t kScratchSize = 256;

bool valueFits(FieldSpec::Kind kind, const FieldValue& value) {
    switch (kind) {
        case FieldSpec::Kind::Integer:
            return std::holds_alternative<std::int32_t>(value);
        case FieldSpec::Kind::Real:
            return std::holds_alternative<float>(value);
        case FieldSpec::Kind::Text:
            return std::holds_alternative<std::string_view>(value);
        case FieldSpec::Kind::Literal:
            break;
    }
    return false;
}

// Refuses a call that does not match its layout, before anything is written.
void checkLine(LineLayout layout, std::span<const FieldValue> values,
               std::span<const int> suppliedWidths) {
    std::size_t value = 0;
    std::size_t width = 0;
    for (const FieldSpec& field : layout) {
        if (!field.takesValue()) {
            continue;
        }
        if (value == values.size()) {
            return;
        }
        if (!valueFits(field.kind, values[value++])) {
            throw std::invalid_argument("writeRecord: a value of the wrong kind for its field");
        }
        if (field.suppliedWidth && width++ == suppliedWidths.size()) {
            throw std::invalid_argument("writeRecord: a supplied width is missing");
        }
    }
    if (value != values.size()) {
        throw std::invalid_argument("writeRecord: more values than the layout takes");
    }
}

}  // namespace

RecordFile::~RecordFile() {
    closeAfterError();
}

void RecordFile::attach(io::Folder& folder, int handle, std::string name, bool readOnly,
                        bool truncateOnFirstWrite) {
    if (open_) {
        throw std::logic_error("RecordFile::attach: the file is still open");
    }
    folder_ = &folder;
    handle_ = handle;
    sink_ = nullptr;
    name_ = std::move(name);
    open_ = true;
    readOnly_ = readOnly;
    firstWritePending_ = readOnly || truncateOnFirstWrite;
    truncatePending_ = truncateOnFirstWrite;
    used_ = 0;
}

void RecordFile::attach(BlockSink& sink, std::string name) {
    if (open_) {
        throw std::logic_error("RecordFile::attach: the file is still open");
    }
    folder_ = nullptr;
    handle_ = -1;
    sink_ = &sink;
    name_ = std::move(name);
    open_ = true;
    readOnly_ = false;
    firstWritePending_ = false;
    truncatePending_ = false;
    used_ = 0;
}

void RecordFile::release() noexcept {
    if (folder_ != nullptr && handle_ >= 0) {
        folder_->close(handle_);
    }
    folder_ = nullptr;
    handle_ = -1;
    sink_ = nullptr;
    open_ = false;
    used_ = 0;
}

void RecordFile::abandon(int error, IoAction action) {
    // Closed first, so that the exit path does not try to write the buffer again.
    release();
    failIo(writeError(error), action, name_);
}

int RecordFile::writeBytes(const char* bytes, std::size_t count) noexcept {
    return sink_ != nullptr ? sink_->writeBlock(bytes, count)
                            : folder_->write(handle_, bytes, count);
}

void RecordFile::closeAfterError() noexcept {
    if (!open_) {
        return;
    }
    if (used_ > 0 && !readOnly_) {
        writeBytes(buffer_, used_);
    }
    release();
}

// The first write to a file that could only be opened for reading fails; an existing file is
// emptied by it, so that the script replaces the old one.
void RecordFile::prepareFirstWrite() {
    firstWritePending_ = false;
    if (readOnly_) {
        abandon(EACCES, IoAction::Write);
    }
    if (truncatePending_) {
        truncatePending_ = false;
        if (const int error = folder_->truncate(handle_); error != 0) {
            abandon(error, IoAction::Write);
        }
    }
}

void RecordFile::writeBlock(const char* bytes, std::size_t count, IoAction action) {
    if (const int error = writeBytes(bytes, count); error != 0) {
        abandon(error, action);
    }
}

void RecordFile::commit(std::size_t count) {
    used_ += count;
    if (used_ == kBufferSize) {
        used_ = 0;
        writeBlock(buffer_, kBufferSize, IoAction::Write);
    }
}

void RecordFile::append(const char* bytes, std::size_t count) {
    if (count < kBufferSize - used_) {
        // The common case: the bytes fit and the buffer does not fill.
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
        return;
    }
    while (count > 0) {
        const std::size_t taken = std::min(count, kBufferSize - used_);
        std::memcpy(buffer_ + used_, bytes, taken);
        bytes += taken;
        count -= taken;
        commit(taken);
    }
}

void RecordFile::appendFill(char byte, std::size_t count) {
    while (count > 0) {
        const std::size_t taken = std::min(count, kBufferSize - used_);
        std::memset(buffer_ + used_, byte, taken);
        count -= taken;
        commit(taken);
    }
}

// Formats an integer or real field straight into the buffer when it has room.
template <typename Format>
void RecordFile::appendField(int width, Format format) {
    if (width <= 0) {
        return;
    }
    const auto w = static_cast<std::size_t>(width);
    if (char* out = room(w)) {
        format(out);
        commit(w);
    } else if (w <= kScratchSize) {
        char scratch[kScratchSize];
        format(scratch);
        append(scratch, w);
    } else {
        std::string wide(w, ' ');
        format(wide.data());
        append(wide.data(), w);
    }
}

void RecordFile::writeRecord(LineLayout layout, std::span<const FieldValue> values,
                             std::span<const int> suppliedWidths) {
    if (!open_) {
        throw std::logic_error("writeRecord: the file is not open");
    }
    checkLine(layout, values, suppliedWidths);
    if (firstWritePending_) {
        prepareFirstWrite();
    }
    std::size_t nextValue = 0;
    std::size_t nextWidth = 0;
    for (const FieldSpec& field : layout) {
        if (!field.takesValue()) {
            append(field.literal.data(), field.literal.size());
            continue;
        }
        if (nextValue == values.size()) {
            break;
        }
        const FieldValue& value = values[nextValue++];
        const int width = field.suppliedWidth ? suppliedWidths[nextWidth++] : field.width;
        switch (field.kind) {
            case FieldSpec::Kind::Integer: {
                const std::int32_t v = *std::get_if<std::int32_t>(&value);
                appendField(width,
                            [&](char* out) { formatInteger(v, width, field.minDigits, out); });
                break;
            }
            case FieldSpec::Kind::Real: {
                const float v = *std::get_if<float>(&value);
                appendField(width, [&](char* out) { formatReal(v, width, field.decimals, out); });
                break;
            }
            case FieldSpec::Kind::Text: {
                const std::string_view text = *std::get_if<std::string_view>(&value);
                if (width < 0 || text.size() >= static_cast<std::size_t>(width)) {
                    append(text.data(), width < 0 ? text.size() : static_cast<std::size_t>(width));
                } else {
                    appendFill(' ', static_cast<std::size_t>(width) - text.size());
                    append(text.data(), text.size());
                }
                break;
            }
            case FieldSpec::Kind::Literal:
                break;
        }
    }
    append("\r\n", 2);
}

void RecordFile::close() {
    if (!open_) {
        return;
    }
    if (used_ > 0) {
        writeBlock(buffer_, used_, IoAction::Close);
    }
    io::Folder* folder = folder_;
    const int handle = handle_;
    handle_ = -1;
    release();
    if (folder != nullptr && handle >= 0) {
        if (const int error = folder->close(handle); error != 0) {
            failIo(writeError(error), IoAction::Close, name_);
        }
    }
}

}  // namespace lido::records
