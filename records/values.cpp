// Conversion of a value's text for an integer or a real destination. Both run in two phases:
// scan the text left to right (so the first offending character decides the error), then range
// check and store.
#include "values.h"

#include <charconv>
#include <system_error>

namespace lido::records::detail {

namespace {

// Above every accepted magnitude (4294967295), and small enough that one more digit in base 36
// still fits in 64 bits: the accumulator saturates here instead of wrapping.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

constexpr std::uint64_t kInt32Max = 2147483647;
constexpr std::uint64_t kUint32Max = 4294967295;

// The largest single-precision value plus one double-precision step: a read value of greater
// magnitude is refused, one up to it rounds to a finite single.
constexpr double kSingleLimit = 3.402823466385289E38;

// A decimal value below 10^kUnderflowOrder is zero in double precision whatever its digits; one
// at or above 10^kOverflowOrder is beyond the double range. Between them from_chars decides.
constexpr std::int64_t kUnderflowOrder = -330;
constexpr std::int64_t kOverflowOrder = 311;

// Exponents are clamped here while they are scanned; far beyond both orders above.
constexpr std::int64_t kExponentClamp = 1000000000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digit's value in bases up to 36, or 36 for a character that is no digit in any base.
unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned>(c - 'A') + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned>(c - 'a') + 10;
    }
    return 36;
}

}  // namespace

std::optional<Error> parseInteger(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    bool baseForm = false;
    bool anyDigit = false;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '#') {
            if (baseForm) {
                return Error::SecondHash;
            }
            // The digits so far were the base, written in decimal.
            if (!anyDigit || magnitude == 0) {
                base = 16;
            } else if (magnitude < 2 || magnitude > 36) {
                return Error::BaseRange;
            } else {
                base = static_cast<unsigned>(magnitude);
            }
            baseForm = true;
            anyDigit = false;
            magnitude = 0;
            continue;
        }
        const unsigned digit = digitValue(c);
        if (digit >= base) {
            return Error::IntegerCharacter;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > kSaturated) {
            magnitude = kSaturated;
        }
        anyDigit = true;
    }

    if (base == 10) {
        if (magnitude <= kInt32Max) {
            const auto positive = static_cast<std::int32_t>(magnitude);
            value = negative ? -positive : positive;
            return std::nullopt;
        }
        // The most negative value has to be written in exactly one way.
        if (negative && magnitude == kInt32Max + 1 && text == "-2147483648") {
            value = INT32_MIN;
            return std::nullopt;
        }
        return Error::IntegerRange;
    }
    if (magnitude > kUint32Max) {
        return Error::IntegerRange;
    }
    // Other bases give a 32-bit pattern; the sign negates it with wrap-around.
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative) {
        bits = 0u - bits;
    }
    value = static_cast<std::int32_t>(bits);
    return std::nullopt;
}

std::optional<Error> parseReal(std::string_view text, float& value) {
    if (text.size() > kValueLimit) {
        return Error::ValueTooLong;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Scan: the significant digits (leading zeros dropped) and the power of ten they scale by.
    char digits[kValueLimit + 24];
    std::size_t count = 0;
    std::size_t mantissaDigits = 0;
    std::int64_t scale = 0;
    auto takeDigit = [&](char c) {
        ++mantissaDigits;
        if (count > 0 || c != '0') {
            digits[count++] = c;
        }
    };
    for (; i < text.size() && isDigit(text[i]); ++i) {
        takeDigit(text[i]);
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            takeDigit(text[i]);
            --scale;
        }
    }
    if (mantissaDigits == 0) {
        return Error::RealSyntax;
    }
    if (i < text.size()) {
        const char c = text[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            ++i;
        } else if (c != '+' && c != '-') {
            return Error::RealSyntax;
        }
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        std::size_t exponentDigits = 0;
        std::int64_t exponent = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            ++exponentDigits;
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > kExponentClamp) {
                exponent = kExponentClamp;
            }
        }
        if (exponentDigits == 0 || i != text.size()) {
            return Error::RealSyntax;
        }
        scale += exponentNegative ? -exponent : exponent;
    }

    // Convert: zero and the far ends of the range are settled before the exact conversion.
    while (count > 0 && digits[count - 1] == '0') {
        --count;
        ++scale;
    }
    const float zero = negative ? -0.0f : 0.0f;
    if (count == 0) {
        value = zero;
        return std::nullopt;
    }
    // The value lies in [10^(order-1), 10^order).
    const std::int64_t order = static_cast<std::int64_t>(count) + scale;
    if (order >= kOverflowOrder) {
        return Error::DoubleRange;
    }
    if (order < kUnderflowOrder) {
        value = zero;
        return std::nullopt;
    }
    // from_chars rounds every digit exactly (ties to even), however many there are.
    digits[count] = 'e';
    const auto written = std::to_chars(digits + count + 1, digits + sizeof digits, scale);
    double magnitude = 0.0;
    const auto parsed = std::from_chars(digits, written.ptr, magnitude);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Out of range leaves `magnitude` alone; the order tells overflow from underflow.
        if (order > 0) {
            return Error::DoubleRange;
        }
        value = zero;
        return std::nullopt;
    }
    if (magnitude > kSingleLimit) {
        return Error::SingleRange;
    }
    // Ties to even; subnormal singles and zero come out without error.
    value = static_cast<float>(negative ? -magnitude : magnitude);
    return std::nullopt;
}

}  // namespace lido::records::detail
