/*
 * Throws run-time errors whose number and message come from the caller, and keeps a list of open
 * files to be closed after such an error. failIo and failMath go through the two factories, which
 * prepare the middle of the report's first line. Files enter and leave the list through
 * registerOpenFile and unregisterOpenFile.
 */
#include "runtime/fatal.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace lido {

namespace {

constexpr std::size_t kMaxOpenFiles = 16;
// A null slot is free. The pointers are not owned, so a file must be unregistered before it is
// destroyed.
std::array<OpenFile*, kMaxOpenFiles> openFiles{};

const char* actionText(IoAction action) {
    switch (action) {
        case IoAction::Open:
            return ": OPEN(";
        case IoAction::Read:
            return ": READ(";
        case IoAction::Write:
            return ": WRITE(";
        case IoAction::Close:
            return ": CLOSE(";
    }
    return ": READ(";
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

RunTimeError::RunTimeError(int number, bool math, std::string head, std::string_view message)
    : number_(number), math_(math), head_(std::move(head)), message_(message) {}

RunTimeError RunTimeError::io(int number, IoAction action, std::string_view name,
                              std::string_view message) {
    std::string head = actionText(action);
    head += trimBlanks(name);
    head += ')';
    return RunTimeError(number, false, std::move(head), message);
}

RunTimeError RunTimeError::math(int number, std::string_view message) {
    return RunTimeError(number, true, ": MATH", message);
}

std::string RunTimeError::report() const {
    char code[16];
    std::snprintf(code, sizeof code, "%c%04d", math_ ? 'M' : 'F', number_);
    std::string text = "\r\nrun-time error ";
    text += code;
    text += head_;
    text += "\r\n- ";
    text += message_;
    text += "\r\n";
    return text;
}

void failIo(int number, IoAction action, std::string_view name, std::string_view message) {
    throw RunTimeError::io(number, action, name, message);
}

void failMath(int number, std::string_view message) {
    throw RunTimeError::math(number, message);
}

void registerOpenFile(OpenFile* file) {
    for (auto& slot : openFiles) {
        if (slot == nullptr) {
            slot = file;
            return;
        }
    }
}

void unregisterOpenFile(OpenFile* file) {
    // Goes through every slot without stopping, so a file registered twice is removed completely.
    for (auto& slot : openFiles) {
        if (slot == file) {
            slot = nullptr;
        }
    }
}

void closeOpenFilesAfterError() noexcept {
    for (auto& slot : openFiles) {
        if (slot != nullptr) {
            OpenFile* file = slot;
            // The slot is emptied before the call, so a second pass, or an unregister made while
            // closing, no longer finds the file.
            slot = nullptr;
            file->closeAfterError();
        }
    }
}

// Returns 0 or the errno. A write may take only part: of 10 bytes with 6 taken, the loop goes on
// with the last 4.
int writeAll(int fd, const char* bytes, std::size_t count) noexcept {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // No progress and no errno: without this the loop could spin forever.
        if (written == 0) {
            return EIO;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return 0;
}

}  // namespace lido
