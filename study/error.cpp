#include "study/error.h"

#include <utility>

#include "runtime/text.h"

namespace lido::study {

namespace {

// The bytes with every control byte and every byte outside valid UTF-8 as \xNN; at most `limit`
// bytes of the text are taken (never cutting a character), and `cut` is set when some are left.
std::string printable(std::string_view text, std::size_t limit, bool& cut) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t at = 0;
    while (at < text.size() && at < limit) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = byte < 0x80 ? 1 : text::utf8SequenceLength(text.substr(at));
        if (byte < 0x20 || byte == 0x7f || length == 0) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    cut = at < text.size();
    return out;
}

// A part of the message: whole when short, else its first and last 100 bytes.
std::string part(std::string_view text) {
    bool cut = false;
    if (text.size() <= 200) {
        return printable(text, text.size(), cut);
    }
    std::size_t tail = text.size() - 100;
    while (tail < text.size() && (static_cast<unsigned char>(text[tail]) & 0xC0) == 0x80) {
        ++tail;  // not inside a character
    }
    return printable(text.substr(0, 100), 100, cut) + "..." +
           printable(text.substr(tail), text.size() - tail, cut);
}

std::string describe(const std::string& file, std::size_t line, const std::string& key,
                     const std::string& message) {
    std::string text = part(file);
    if (line > 0) {
        text += ":" + std::to_string(line);
    }
    if (!key.empty()) {
        text += ": " + part(key);
    }
    bool cut = false;
    return text + ": " + printable(message, 2000, cut) + (cut ? "..." : "");
}

}  // namespace

std::string quoted(std::string_view value) {
    bool cut = false;
    const std::string shown = printable(value, 60, cut);
    return "\"" + shown + (cut ? "...\"" : "\"");
}

StudyError::StudyError(std::string file, std::size_t line, std::string key,
                       const std::string& message)
    : std::runtime_error(describe(file, line, key, message)),
      file_(std::move(file)),
      line_(line),
      key_(std::move(key)),
      message_(message) {}

}  // namespace lido::study
