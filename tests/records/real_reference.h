// An independent, slow reference for real fields: the exact decimal expansion of a
// single-precision value built by doubling and halving a string of decimal digits, then the
// field rules applied literally to digit strings.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lido::reference {

// A non-negative exact decimal value with digits at the places 10^38 down to 10^-149, enough for
// every single-precision magnitude and for sums within one binade.
class ExactDecimal {
  public:
    static constexpr int kHighest = 38;
    static constexpr int kLowest = -149;

    // The exact value of the magnitude of a finite single-precision bit pattern.
    static ExactDecimal ofBits(std::uint32_t bits);
    // 2 to the power `exponent`, from -149 up to 127.
    static ExactDecimal powerOfTwo(int exponent);

    int digit(int place) const {
        return place < kLowest || place > kHighest ? 0 : digits_[index(place)];
    }
    // The place of the first non-zero digit, or kLowest - 1 for zero.
    int leadingPlace() const;
    void add(const ExactDecimal& other);

  private:
    static std::size_t index(int place) { return static_cast<std::size_t>(place - kLowest); }
    void doubleIt();
    void halve();

    std::array<std::uint8_t, kHighest - kLowest + 1> digits_{};
    int top_ = kLowest;     // no non-zero digit above this place
    int bottom_ = kLowest;  // none below this one
};

// The decimal form of a value: digit string D1 D2 ... (17 significant digits rounded half up,
// trailing zeros removed) and exponent e with value = 0.D1D2... × 10^e; "0" and 0 for zero.
struct DecimalForm {
    std::array<char, 17> digits{};
    int count = 0;  // digits in use
    int exponent = 0;
};
DecimalForm decimalForm(const ExactDecimal& value);

// A short text of fixed capacity, so that the reference runs without allocating.
class Text {
  public:
    static constexpr std::size_t kCapacity = 256;
    void append(char c) { data_[size_++] = c; }
    void append(std::size_t count, char c) {
        for (std::size_t i = 0; i < count; ++i) {
            append(c);
        }
    }
    void append(const Text& other) {
        for (std::size_t i = 0; i < other.size_; ++i) {
            append(other.data_[i]);
        }
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return data_.data(); }
    std::string str() const { return std::string(data_.data(), size_); }
    bool equals(const char* bytes, std::size_t count) const;

  private:
    std::array<char, kCapacity> data_;
    std::size_t size_ = 0;
};

// The field of width w with d decimals for a value of this decimal form, step by step.
Text fixedField(const DecimalForm& form, bool negative, int width, int decimals);

// The whole real field of a bit pattern, markers of infinities and NaNs included.
std::string realField(std::uint32_t bits, int width, int decimals);

// One field shape to check.
struct FieldShape {
    int width;
    int decimals;
};

// What a sweep found: the number of values compared and the mismatches, the first few described.
struct SweepResult {
    std::uint64_t compared = 0;
    std::uint64_t mismatches = 0;
    std::string examples;
    void merge(const SweepResult& other);
};

// Describes one mismatch: the bits in hex, the value in decimal, the shape and both fields.
std::string describeMismatch(std::uint32_t bits, FieldShape shape, const std::string& expected,
                             const std::string& actual);

// Compares formatReal with the reference for every value of the binades with the given biased
// exponents (0 is the subnormal range, 255 the infinities and NaNs), both signs, every shape.
// Consecutive values are formed by adding one unit in the last place to the exact expansion.
// Also checks the 17-digit decimal form of every finite non-zero value. Uses several threads.
SweepResult sweepBinades(int firstBiased, int lastBiased, std::span<const FieldShape> shapes);

}  // namespace lido::reference
