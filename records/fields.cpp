// Field formatters of the fixed-field writer: integer, real and text fields.
//
// A real field is decided in two phases: the value's exact decimal digits (17 significant digits,
// rounded half up, from decimal.cpp), then the rounding to what the field shows and the layout.
// Zero, infinities and NaNs are decided first.
#include <algorithm>
#include <bit>
#include <cstring>

#include "decimal.h"
#include "records/fields.h"

namespace lido::records {

namespace {

// The number of significant digits a single-precision value is shown with.
constexpr std::int64_t kShownDigits = 7;

// Copies that may be empty (memcpy must not be given a null pointer, even for no bytes).
void copyBytes(char* out, const char* bytes, std::size_t count) {
    if (count != 0) {
        std::memcpy(out, bytes, count);
    }
}

std::size_t fillField(char byte, std::size_t width, char* out) {
    std::memset(out, byte, width);
    return width;
}

// The number of decimal digits of a value (none for 0).
int digitCountOf(std::uint64_t value) {
    int count = 0;
    for (std::uint64_t power = 1; count < 20 && value >= power; power *= 10) {
        ++count;
    }
    return count;
}

// Blanks in front of a field's text, which starts at `text`.
void padFront(char* out, char* text) {
    while (text > out) {
        *--text = ' ';
    }
}

// The 17 digits rounded half up to their first `kept` digits (0 to 7): the quotient by
// 10^(17 - kept) after adding half of it. A carry out of the first digit gives 10^kept. Each case
// divides by a constant, which compiles to a multiplication.
template <int kKept>
std::uint64_t keepDigits(std::uint64_t digits) {
    constexpr std::uint64_t divisor = [] {
        std::uint64_t power = 1;
        for (int i = 0; i < 17 - kKept; ++i) {
            power *= 10;
        }
        return power;
    }();
    return (digits + divisor / 2) / divisor;
}

std::uint64_t keepDigits(std::uint64_t digits, int kept) {
    switch (kept) {
        case 0:
            return keepDigits<0>(digits);
        case 1:
            return keepDigits<1>(digits);
        case 2:
            return keepDigits<2>(digits);
        case 3:
            return keepDigits<3>(digits);
        case 4:
            return keepDigits<4>(digits);
        case 5:
            return keepDigits<5>(digits);
        case 6:
            return keepDigits<6>(digits);
        default:
            return keepDigits<7>(digits);
    }
}

// The marker of a value that is not a finite number.
std::string_view markerOf(std::uint32_t bits) {
    constexpr std::uint32_t kFractionMask = 0x007FFFFF;
    constexpr std::uint32_t kQuietBit = 0x00400000;
    constexpr std::uint32_t kDefaultNaN = 0xFFC00000;  // what invalid arithmetic produces
    if ((bits & kFractionMask) == 0) {
        return "1#INF";
    }
    if (bits == kDefaultNaN) {
        return "1#IND";
    }
    return (bits & kQuietBit) != 0 ? "1#QNAN" : "1#SNAN";
}

// Lays out a finite value rounded to `kept` (the digits shown, followed by `zerosAfter` zeros;
// no digits at all when kept is 0) with `decimals` of those digits after the point. The field is
// written from its right end.
std::size_t layOutFixed(bool negative, std::uint64_t kept, std::int64_t zerosAfter,
                        std::int64_t decimals, std::size_t width, char* out) {
    // A negative value that rounds to zero loses its sign.
    const bool minus = negative && kept != 0;
    const std::int64_t total = kept == 0 ? 0 : digitCountOf(kept) + zerosAfter;
    const std::int64_t integerDigits = std::max<std::int64_t>(total - decimals, 0);
    const bool bare = integerDigits == 0 && decimals == 0;  // neither integer nor fraction: "0."
    const std::int64_t length = bare ? 2 : (minus ? 1 : 0) + integerDigits + 1 + decimals;
    if (length > static_cast<std::int64_t>(width)) {
        return fillField('*', width, out);
    }
    char* p = out + width;
    if (bare) {
        *--p = '.';
        *--p = '0';
    } else {
        // The value's digits from the right: the trailing zeros, the kept digits, then the zeros
        // in front of a fraction that has fewer digits than d.
        std::int64_t zerosLeft = kept == 0 ? 0 : zerosAfter;
        std::uint64_t rest = kept;
        auto nextDigit = [&]() -> char {
            if (zerosLeft > 0) {
                --zerosLeft;
                return '0';
            }
            const auto digit = static_cast<char>('0' + rest % 10);
            rest /= 10;
            return digit;
        };
        for (std::int64_t i = 0; i < decimals; ++i) {
            *--p = nextDigit();
        }
        *--p = '.';
        for (std::int64_t i = 0; i < integerDigits; ++i) {
            *--p = nextDigit();
        }
        if (minus) {
            *--p = '-';
        }
    }
    padFront(out, p);
    return width;
}

}  // namespace

std::size_t formatInteger(std::int32_t value, int width, int minDigits, char* out) {
    if (width <= 0) {
        return 0;
    }
    const auto w = static_cast<std::size_t>(width);
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const int count = digitCountOf(magnitude);  // no digits at all for 0
    const std::int64_t shown = std::max<std::int64_t>(count, minDigits);
    const std::int64_t length = shown + (value < 0 ? 1 : 0);
    if (length > width) {
        return fillField('*', w, out);
    }
    // From the right end: the digits, the zeros up to the minimum count, the sign, the blanks.
    char* p = out + w;
    for (; magnitude != 0; magnitude /= 10) {
        *--p = static_cast<char>('0' + magnitude % 10);
    }
    for (std::int64_t i = count; i < shown; ++i) {
        *--p = '0';
    }
    if (value < 0) {
        *--p = '-';
    }
    padFront(out, p);
    return w;
}

std::size_t formatReal(float value, int width, int decimals, char* out) {
    if (width <= 0) {
        return 0;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    const std::uint32_t fraction = bits & 0x007FFFFF;
    if (biased == 0xFF) {
        const std::string_view marker = markerOf(bits);
        const std::size_t taken = std::min(w, marker.size());
        std::memcpy(out, marker.data(), taken);
        std::memset(out + taken, '.', w - taken);
        return w;
    }
    const std::int64_t d = std::max(decimals, 0);
    if (biased == 0 && fraction == 0) {
        // Either zero: the digit string "0", exponent 0 and no sign.
        return layOutFixed(false, 0, 0, d, w, out);
    }
    const std::uint32_t significand = biased == 0 ? fraction : fraction | 0x00800000;
    const int binaryExponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    const detail::Decimal17 decimal = detail::toDecimal17(significand, binaryExponent);
    const std::int64_t e = decimal.exponent;
    if (e < -d) {
        // Below what d digits can show: the zero form, "." and d zeros, without a sign.
        const auto length = static_cast<std::uint64_t>(d) + 1;
        if (length > w) {
            return fillField('*', w, out);
        }
        const std::size_t blanks = w - static_cast<std::size_t>(length);
        std::memset(out, ' ', blanks);
        out[blanks] = '.';
        std::memset(out + blanks + 1, '0', static_cast<std::size_t>(d));
        return w;
    }
    // Rounded half up to n = min(7, e + d) digits (0 ≤ n < 17, so the 17 digits always get
    // rounded): the kept value has n digits, or is 10^n after a carry out of the first digit.
    const std::int64_t n = std::min(kShownDigits, e + d);
    const std::uint64_t kept = keepDigits(decimal.digits, static_cast<int>(n));
    return layOutFixed(negative, kept, d - n + e, d, w, out);
}

std::size_t formatText(std::string_view value, int width, char* out) {
    if (width < 0) {
        copyBytes(out, value.data(), value.size());
        return value.size();
    }
    const auto w = static_cast<std::size_t>(width);
    if (value.size() >= w) {
        copyBytes(out, value.data(), w);
        return w;
    }
    const std::size_t blanks = w - value.size();
    std::memset(out, ' ', blanks);
    copyBytes(out + blanks, value.data(), value.size());
    return w;
}

std::string formatInteger(std::int32_t value, int width, int minDigits) {
    std::string field(static_cast<std::size_t>(std::max(width, 0)), ' ');
    formatInteger(value, width, minDigits, field.data());
    return field;
}

std::string formatReal(float value, int width, int decimals) {
    std::string field(static_cast<std::size_t>(std::max(width, 0)), ' ');
    formatReal(value, width, decimals, field.data());
    return field;
}

std::string formatText(std::string_view value, int width) {
    std::string field(width < 0 ? value.size() : static_cast<std::size_t>(width), ' ');
    formatText(value, width, field.data());
    return field;
}

}  // namespace lido::records
