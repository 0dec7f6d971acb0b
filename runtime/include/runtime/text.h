// Text that every tool's reports share: JSON strings and numbers, counted nouns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lido::text {

// "1 file", "3 files".
std::string plural(long long count, std::string_view one, std::string_view many);

enum class JsonContext {
    Plain,   // a JSON document
    Script,  // JSON inside an HTML <script> element: no "<", ">" or "&" appear as such
};

// A JSON string of any bytes, written in plain ASCII. Valid UTF-8 is kept as the characters it
// encodes (\uXXXX escapes, surrogate pairs above U+FFFF); a byte that is not part of a valid UTF-8
// sequence becomes U+FFFD, the replacement character, as a UTF-8 decoder that replaces errors
// reads it.
std::string jsonString(std::string_view bytes, JsonContext context = JsonContext::Plain);

// The shortest text that reads back as the same double; JSON has no infinities or NaN, so those
// are null.
std::string jsonNumber(double value);

// The length of the valid UTF-8 sequence at the start of `bytes` (1 to 4), or 0 when it does not
// start with one: overlong forms, surrogates and code points above U+10FFFF are not valid.
std::size_t utf8SequenceLength(std::string_view bytes);

// The bytes as valid UTF-8: every byte outside a valid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// A value of any bytes between double quotes, for a one-line message in plain ASCII: printable
// ASCII as it is except '"' and '\\', every other byte as \xhh; cut after `limit` bytes, the
// cut shown as "...".
std::string shownQuoted(std::string_view bytes, std::size_t limit = 60);

}  // namespace lido::text
