// The console line writer: the dialogue's lines on standard output, laid out free-form in 79
// columns, each line's end (CR LF) left pending until the next line, a keyboard read or the exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "runtime/io.h"

namespace lido::records {

// One item of a console line: a text written as it is, or a 32-bit integer.
using ConsoleItem = std::variant<std::string_view, std::int32_t>;

class ConsoleWriter {
  public:
    // `terminalDialogue`: standard input and standard output are both terminals, so the keyboard
    // reader and this writer share one line state.
    ConsoleWriter(io::Streams& streams, bool terminalDialogue)
        : streams_(streams), terminalDialogue_(terminalDialogue) {}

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

    io::Streams& streams_;
    bool terminalDialogue_;
    bool lineEndPending_ = false;
};

}  // namespace lido::records
