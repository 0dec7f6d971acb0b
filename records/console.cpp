// Console line writer: free-form layout of text and integer items in 79 columns, with the line
// end of each line left pending until something follows it.
#include <cerrno>
#include <charconv>
#include <cstring>

#include "records/console.h"
#include "runtime/errors.h"

namespace lido::records {

namespace {

constexpr int kLineColumns = 79;
constexpr int kIntegerWidth = 11;         // an integer after a text item, or first on the line
constexpr int kIntegerAfterInteger = 12;  // an integer right after another integer

// A line under construction; never longer than the 79 columns.
struct LineBuilder {
    char chars[kLineColumns];
    int length = 0;
    int freeColumns = kLineColumns;
    bool afterNumber = false;

    void append(const char* text, int count) {
        std::memcpy(chars + length, text, static_cast<std::size_t>(count));
        length += count;
        freeColumns -= count;
    }
    void restart() {
        length = 0;
        freeColumns = kLineColumns;
    }
};

}  // namespace

void ConsoleWriter::writeBytes(const char* bytes, std::size_t length) {
    if (length == 0) {
        return;
    }
    const int error = streams_.writeOutput(bytes, length);
    if (error != 0) {
        failIo(writeError(error), IoAction::Write, "CON");
    }
}

void ConsoleWriter::emit(const char* text, std::size_t length) {
    // The pending line end and the line's characters reach the system in one write.
    char bytes[2 + kLineColumns];
    std::size_t count = 0;
    if (lineEndPending_) {
        bytes[count++] = '\r';
        bytes[count++] = '\n';
    }
    std::memcpy(bytes + count, text, length);
    count += length;
    writeBytes(bytes, count);
    lineEndPending_ = true;
}

void ConsoleWriter::writeLine(std::initializer_list<ConsoleItem> items) {
    LineBuilder line;
    for (const ConsoleItem& item : items) {
        if (const auto* text = std::get_if<std::string_view>(&item)) {
            const char* rest = text->data();
            auto remaining = static_cast<long>(text->size());
            while (true) {
                if (remaining < line.freeColumns) {
                    line.append(rest, static_cast<int>(remaining));
                    break;
                }
                int part = line.freeColumns;
                line.append(rest, part);
                emit(line.chars, static_cast<std::size_t>(line.length));
                line.restart();
                rest += part;
                remaining -= part;
                if (remaining == 0) {
                    break;
                }
            }
            line.afterNumber = false;
        } else {
            std::int32_t value = std::get<std::int32_t>(item);
            char digits[12];
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
            int textLength = static_cast<int>(end - digits);
            int width = line.afterNumber ? kIntegerAfterInteger : kIntegerWidth;
            int shown = width;
            bool wrapped = width >= line.freeColumns;
            if (wrapped) {
                // The field moves to a new line without its first column, which still counts
                // against the free columns; a number as wide as the whole field (only
                // -2147483648) keeps all its characters.
                emit(line.chars, static_cast<std::size_t>(line.length));
                line.restart();
                shown = width - 1 < textLength ? textLength : width - 1;
            }
            char field[kIntegerAfterInteger];
            int blanks = shown - textLength;
            std::memset(field, ' ', static_cast<std::size_t>(blanks));
            std::memcpy(field + blanks, digits, static_cast<std::size_t>(textLength));
            line.append(field, shown);
            if (wrapped) {
                line.freeColumns = kLineColumns - width;
            }
            line.afterNumber = true;
        }
    }
    emit(line.chars, static_cast<std::size_t>(line.length));
}

void ConsoleWriter::beforeKeyboardRead() {
    if (terminalDialogue_ && lineEndPending_) {
        writeBytes("\r\n", 2);
    }
}

void ConsoleWriter::afterKeyboardRead() {
    if (terminalDialogue_) {
        lineEndPending_ = false;
    }
}

void ConsoleWriter::finishConsole() {
    if (lineEndPending_) {
        lineEndPending_ = false;
        writeBytes("\r\n", 2);
    }
}

void ConsoleWriter::finishConsoleAfterError() noexcept {
    if (lineEndPending_) {
        lineEndPending_ = false;
        streams_.writeOutput("\r\n", 2);
    }
}

void ConsoleWriter::writePrompt(std::string_view bytes) {
    if (lineEndPending_) {
        lineEndPending_ = false;
        writeBytes("\r\n", 2);
    }
    writeBytes(bytes.data(), bytes.size());
}

}  // namespace lido::records
