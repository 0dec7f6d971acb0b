// Exact decimal digits of single-precision values.
//
// The 17 significant digits are found exactly by integer arithmetic on the stored value
// significand × 2^binaryExponent: scaled by a power of ten so that 17 digits lie before the point,
// then rounded half up. Magnitudes from about 1e-15 up need at most 128 bits; smaller
// ones use a fixed 256-bit integer. No floating-point arithmetic takes part.
#include "decimal.h"

#include <array>
#include <bit>

namespace lido::records::detail {

namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t kTenTo17 = 100000000000000000ULL;

constexpr std::array<Uint128, 39> makePowersOfTen() {
    std::array<Uint128, 39> powers{};
    Uint128 power = 1;
    for (Uint128& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}

constexpr std::array<Uint128, 39> kPowerOfTen = makePowersOfTen();  // 10^0 to 10^38

// floor(log10(2^x)), exact for |x| ≤ 1650.
constexpr int floorLog10Pow2(int x) {
    return (x * 315653) >> 20;
}

// An unsigned integer of 256 bits: enough for a significand below 2^24 times 10^61, the largest
// scale the smallest subnormal value needs.
class Wide256 {
  public:
    explicit Wide256(std::uint64_t value) { limb_[0] = value; }

    void multiply(std::uint64_t factor) {
        std::uint64_t carry = 0;
        for (std::uint64_t& limb : limb_) {
            const Uint128 product = static_cast<Uint128>(limb) * factor + carry;
            limb = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }

    // The low 64 bits of this value shifted right by `shift` (0 ≤ shift < 256).
    std::uint64_t low64After(int shift) const {
        const auto index = static_cast<std::size_t>(shift / 64);
        const int offset = shift % 64;
        std::uint64_t low = limb_[index] >> offset;
        if (offset != 0 && index + 1 < limb_.size()) {
            low |= limb_[index + 1] << (64 - offset);
        }
        return low;
    }

    bool bit(int index) const {
        return ((limb_[static_cast<std::size_t>(index / 64)] >> (index % 64)) & 1U) != 0;
    }

  private:
    std::array<std::uint64_t, 4> limb_{};
};

// significand × 2^binaryExponent × 10^scale rounded half up, for results below 10^18.
std::uint64_t scaledRound(std::uint32_t significand, int binaryExponent, int scale) {
    if (scale < 0) {
        // A value of 10^17 or more: an integer (binaryExponent > 29) over a power of ten.
        const Uint128 numerator = static_cast<Uint128>(significand) << binaryExponent;
        const Uint128 denominator = kPowerOfTen[static_cast<std::size_t>(-scale)];
        const auto quotient = static_cast<std::uint64_t>(numerator / denominator);
        const Uint128 remainder = numerator % denominator;
        return quotient + (2 * remainder >= denominator ? 1U : 0U);
    }
    if (binaryExponent >= 0) {
        // A whole number of at least 2^23: scale ≤ 10 and the result is exact.
        return (static_cast<std::uint64_t>(significand) *
                static_cast<std::uint64_t>(kPowerOfTen[static_cast<std::size_t>(scale)]))
               << binaryExponent;
    }
    const int shift = -binaryExponent;
    if (scale <= 31) {
        // significand × 10^scale < 2^128, and since the result is at least 10^16, shift < 75.
        const Uint128 scaled = significand * kPowerOfTen[static_cast<std::size_t>(scale)];
        return static_cast<std::uint64_t>(scaled >> shift) +
               static_cast<std::uint64_t>((scaled >> (shift - 1)) & 1U);
    }
    // Below about 1e-14: up to 10^61 and a shift of up to 149 bits.
    constexpr std::uint64_t kTenTo19 = 10000000000000000000ULL;
    Wide256 scaled(significand);
    for (; scale >= 19; scale -= 19) {
        scaled.multiply(kTenTo19);
    }
    scaled.multiply(static_cast<std::uint64_t>(kPowerOfTen[static_cast<std::size_t>(scale)]));
    return scaled.low64After(shift) + (scaled.bit(shift - 1) ? 1U : 0U);
}

}  // namespace

Decimal17 toDecimal17(std::uint32_t significand, int binaryExponent) {
    // With 2^(b-1) ≤ value < 2^b, the decimal exponent is this estimate or one more.
    const int b = static_cast<int>(std::bit_width(significand)) + binaryExponent;
    int exponent = floorLog10Pow2(b - 1) + 1;
    std::uint64_t digits = scaledRound(significand, binaryExponent, 17 - exponent);
    if (digits >= kTenTo17) {
        // The value is at least 10^exponent, or rounds up to it at 17 digits (then the digits
        // become 10^16, the string "1" one place higher).
        ++exponent;
        digits = scaledRound(significand, binaryExponent, 17 - exponent);
    }
    return {digits, exponent};
}

}  // namespace lido::records::detail
