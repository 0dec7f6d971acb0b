/*
 * Turns raw bytes and numbers into text fit to print or embed: well-formed UTF-8, JSON strings and
 * numbers, and quoted bytes with hex escapes. utf8SequenceLength is the one judge of what counts
 * as valid UTF-8. validUtf8 and jsonString both step through their input by its answer, taking a
 * whole sequence or, on 0, replacing a single byte and trying again at the next. jsonString then
 * decodes the sequence with codePoint, which does no checking of its own. No state is kept between
 * calls.
 */
#include "runtime/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace lido::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// \uXXXX for a UTF-16 code unit.
void appendEscape(std::string& out, std::uint32_t unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(unit >> shift) & 0xF];
    }
}

// The sequence must have passed utf8SequenceLength, as any size other than 1 to 3 is read as four
// bytes. For C3 A9 the result is 0x03 << 6 | 0x29, or 0xE9.
std::uint32_t codePoint(std::string_view sequence) {
    const auto byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(sequence[k]));
    };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
                   (byte(3) & 0x3F);
    }
}

}  // namespace

std::string plural(long long count, std::string_view one, std::string_view many) {
    std::string out = std::to_string(count);
    out += ' ';
    // Zero and negative counts take the plural form too.
    out += count == 1 ? one : many;
    return out;
}

std::size_t utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned lead = at(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80;  // the range of the second byte, narrowed where the lead requires it
    unsigned high = 0xBF;
    // C0 and C1 could start only overlong forms, and 80 to BF are continuation bytes, so none of
    // them may lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end gives 0 without a read past the
    // view.
    if (bytes.size() < length || at(1) < low || at(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (at(k) < 0x80 || at(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is dropped, so valid text right after a broken sequence survives: E2
            // 82 41 becomes two replacement characters and "A".
            bytes.remove_prefix(1);
        } else {
            out += bytes.substr(0, length);
            bytes.remove_prefix(length);
        }
    }
    return out;
}

std::string jsonString(std::string_view bytes, JsonContext context) {
    std::string out = "\"";
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) {
            appendEscape(out, 0xFFFD);
            bytes.remove_prefix(1);
            continue;
        }
        const std::uint32_t point = codePoint(bytes.substr(0, length));
        bytes.remove_prefix(length);
        switch (point) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                // Each continue goes on with the outer loop, past the general escaping below.
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        const bool scriptUnsafe =
            context == JsonContext::Script && (point == '<' || point == '>' || point == '&');
        // Everything outside printable ASCII is escaped, so the result is pure ASCII.
        if (point >= 0x20 && point < 0x7F && !scriptUnsafe) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x10000) {
            appendEscape(out, point);
        } else {
            const std::uint32_t above = point - 0x10000;
            appendEscape(out, 0xD800 + (above >> 10));
            appendEscape(out, 0xDC00 + (above & 0x3FF));
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) {
        return "null";
    }
    char out[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // whatever the locale.
    const auto result = std::to_chars(out, out + sizeof out, value);
    return std::string(out, result.ptr);
}

std::string shownQuoted(std::string_view bytes, std::size_t limit) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    // The limit counts input bytes, not characters written, and an escaped byte takes four.
    for (std::size_t k = 0; k < bytes.size() && k < limit; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            out.push_back(static_cast<char>(byte));
        } else {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    // The dots show that bytes were left out: "ab" with limit 1 gives "a..." inside the quotes.
    return out + (bytes.size() > limit ? "...\"" : "\"");
}

}  // namespace lido::text
