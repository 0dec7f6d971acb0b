// Fuzz target: real fields (formatReal) on arbitrary 32-bit patterns, widths and digit counts,
// checked against the exact slow reference.
//
// Input: 4 bytes of the pattern (little-endian), 2 bytes of the width (a signed 16-bit number)
// and 1 byte of the digits after the point (a signed 8-bit number). The reference composes at
// most 250 characters, which holds every finite value's text with up to 127 digits after the
// point; a wider field is the same text with more blanks in front.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "real_reference.h"
#include "records/fields.h"

namespace {

constexpr int kReferenceWidth = 250;

[[noreturn]] void mismatch(std::uint32_t bits, int width, int decimals, const std::string& expected,
                           const std::string& actual) {
    std::fprintf(
        stderr, "%s\n",
        lido::reference::describeMismatch(bits, {width, decimals}, expected, actual).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) {
        return 0;
    }
    const std::uint32_t bits =
        static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
        static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    const int width = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[4] | data[5] << 8));
    const int decimals = data[6] < 128 ? data[6] : data[6] - 256;  // the byte as a signed one

    // Infinities and NaNs are markers padded with dots, which the reference writes at any width.
    const bool finite = ((bits >> 23) & 0xFF) != 0xFF;
    std::string expected;
    if (width <= kReferenceWidth || !finite) {
        expected = lido::reference::realField(bits, width, decimals);
    } else {
        const std::string field = lido::reference::realField(bits, kReferenceWidth, decimals);
        if (field.find_first_not_of('*') == std::string::npos) {
            std::fprintf(stderr, "real field fuzz: the reference overflowed its width\n");
            std::abort();
        }
        expected = std::string(static_cast<std::size_t>(width - kReferenceWidth), ' ') + field;
    }

    // Exactly the width, into a buffer of exactly that size: a byte more is a heap overflow.
    const float value = std::bit_cast<float>(bits);
    std::vector<char> out(static_cast<std::size_t>(width > 0 ? width : 0));
    const std::size_t written = lido::records::formatReal(value, width, decimals, out.data());
    const std::string actual(out.data(), out.size());
    if (written != out.size() || actual != expected) {
        mismatch(bits, width, decimals, expected, actual);
    }
    if (lido::records::formatReal(value, width, decimals) != expected) {
        mismatch(bits, width, decimals, expected, "(string form) " + actual);
    }
    return 0;
}
