// Input sources: the bytes of a file, of standard input or of memory, delivered one line at a
// time. Lines are streamed from a block buffer and never stored whole, so a line may be of any
// length. A terminal delivers one typed line per request, which is checked as a whole.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "records/reader.h"

namespace lido::records {

namespace {

constexpr char kCtrlZ = 26;  // end of input when it is the last character of a typed line
constexpr std::size_t kShownRest = 200;  // bytes of an unused rest of line shown to an observer

struct termios savedTerminal;
volatile std::sig_atomic_t terminalChanged = 0;

// A signal that ends the program: the terminal is put back, then the signal takes its default
// course (the handler was installed to run once), so the process ends as it would have.
void onEndingSignal(int number) {
    restoreTerminal();
    std::raise(number);
}

}  // namespace

void holdSuspendKey() noexcept {
    struct termios mode;
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp() || ::tcgetattr(STDIN_FILENO, &mode) != 0 ||
        mode.c_cc[VSUSP] == _POSIX_VDISABLE) {
        return;
    }
    savedTerminal = mode;
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current;
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction once {};
            once.sa_handler = onEndingSignal;
            once.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
            sigemptyset(&once.sa_mask);
            ::sigaction(number, &once, nullptr);
        }
    }
    mode.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) {
        terminalChanged = 1;
        std::atexit(restoreTerminal);
    }
}

void restoreTerminal() noexcept {
    if (terminalChanged != 0) {
        terminalChanged = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    }
}

InputSource::InputSource(io::Folder& folder, int handle, std::string displayName)
    : folder_(&folder),
      handle_(handle),
      kind_(SourceKind::File),
      displayName_(std::move(displayName)) {}

InputSource::InputSource(io::Streams& streams, SourceKind kind, std::string displayName,
                         ConsoleWriter* console)
    : streams_(&streams), console_(console), kind_(kind), displayName_(std::move(displayName)) {}

InputSource::InputSource(std::string_view bytes, std::string displayName)
    : kind_(SourceKind::Memory), displayName_(std::move(displayName)), memory_(bytes) {}

void InputSource::fail(Error error) const {
    RunTimeError failure(error, IoAction::Read, displayName_);
    if (error == Error::EndOfInput || error == Error::CannotRead ||
        error == Error::TypedLineTooLong) {
        failure.place().line = linesEnded_ + 1;
        failure.place().column = offset() - lineStart_ + 1;
    } else {
        failure.place().line = valueLine_;
        failure.place().column = valueColumn_;
    }
    throw failure;
}

std::size_t InputSource::readSome(std::size_t size) {
    const long got = folder_ != nullptr ? folder_->read(handle_, buffer_, size)
                                        : streams_->readInput(buffer_, size);
    if (got < 0) {
        fail(Error::CannotRead);
    }
    return static_cast<std::size_t>(got);
}

bool InputSource::refill() {
    blockStart_ += static_cast<std::int64_t>(length_);
    position_ = 0;
    length_ = 0;
    if (atEnd_) {
        return false;
    }
    switch (kind_) {
        case SourceKind::Memory: {
            length_ = std::min(kBlockSize, memory_.size() - memoryPosition_);
            std::memcpy(buffer_, memory_.data() + memoryPosition_, length_);
            memoryPosition_ += length_;
            break;
        }
        case SourceKind::File:
            length_ = readSome(kBlockSize);
            break;
        case SourceKind::Terminal: {
            if (console_ != nullptr) {
                console_->beforeKeyboardRead();
            }
            length_ = readSome(kRequestSize);
            if (length_ == 0) {
                return false;
            }
            // One request is one typed line; a CR right before its LF belongs to the line end.
            const void* found = std::memchr(buffer_, '\n', length_);
            std::size_t characters = length_;
            if (found != nullptr) {
                characters = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_);
                length_ = characters + 1;
                if (characters > 0 && buffer_[characters - 1] == '\r') {
                    --characters;
                }
            }
            if (characters > kTypedLineLimit) {
                fail(Error::TypedLineTooLong);
            }
            if (characters > 0 && buffer_[characters - 1] == kCtrlZ) {
                fail(Error::EndOfInput);
            }
            if (found == nullptr) {
                // A line sent without its line end (Ctrl-D in the middle of a line) still ends
                // with the request; there is room, since it holds at most 130 characters.
                buffer_[length_++] = '\n';
            }
            return true;
        }
    }
    if (length_ == 0) {
        atEnd_ = true;
        return false;
    }
    return true;
}

int InputSource::next() {
    if (position_ == length_ && !refill()) {
        return kEndOfInput;
    }
    const auto c = static_cast<unsigned char>(buffer_[position_++]);
    if (c == '\r') {
        // A CR ends the usable part of the line; the rest up to its LF is never read.
        while (true) {
            if (position_ == length_ && !refill()) {
                break;
            }
            if (buffer_[position_++] == '\n') {
                break;
            }
        }
    } else if (c != '\n') {
        return c;
    }
    ++linesEnded_;
    lineStart_ = offset();
    typedLineUnconfirmed_ = kind_ == SourceKind::Terminal;
    return kLineEnd;
}

void InputSource::markValueStart() {
    valueLine_ = linesEnded_ + 1;
    valueColumn_ = offset() - lineStart_;
}

void InputSource::skipRestOfLine() {
    if (observer_ != nullptr) {
        // The slow way, byte by byte, keeping what a tool is shown.
        const std::int64_t line = linesEnded_ + 1;
        const std::int64_t column = offset() - lineStart_ + 1;
        std::string rest;
        bool blank = true;
        for (int c = next(); c != kLineEnd && c != kEndOfInput; c = next()) {
            if (rest.size() < kShownRest) {
                rest.push_back(static_cast<char>(c));
            }
            blank = blank && (c == ' ' || c == '\t');
        }
        if (!blank) {
            observer_->restDiscarded(*this, line, column, rest);
        }
        return;
    }
    while (true) {
        if (position_ == length_ && !refill()) {
            return;
        }
        // Stream through the block: find the first line-end byte without a call per byte.
        const char* start = buffer_ + position_;
        const char* stop = buffer_ + length_;
        const char* end = std::find_if(start, stop, [](char c) { return c == '\n' || c == '\r'; });
        position_ = static_cast<std::size_t>(end - buffer_);
        if (end != stop) {
            next();
            return;
        }
    }
}

void InputSource::lineDone() {
    if (typedLineUnconfirmed_) {
        typedLineUnconfirmed_ = false;
        if (console_ != nullptr) {
            console_->afterKeyboardRead();
        }
    }
}

std::string InputSource::readLine() {
    std::string line;
    while (true) {
        const int c = next();
        if (c == kLineEnd) {
            break;
        }
        if (c == kEndOfInput) {
            if (line.empty()) {
                fail(Error::EndOfInput);
            }
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    lineDone();
    return line;
}

}  // namespace lido::records
