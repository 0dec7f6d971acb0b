/*
 * Checks records::formatReal by computing the same fields a second way, in plain decimal digits. A
 * bit pattern becomes an exact digit expansion, the expansion a 17-digit decimal form, and the
 * form is laid out as text for one width and number of decimals. The sweep shares out binades as
 * chunks among threads; within a chunk of finite values it steps the expansion by one unit in the
 * last place instead of rebuilding it, and compares fields and 17-digit forms with the tested
 * code. Each thread gathers its own result and merges it under a lock.
 */
#include "real_reference.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "decimal.h"
#include "records/fields.h"

namespace lido::reference {

// Splits the pattern into an integer significand and a power of two, writes the integer at places
// 0 and up, then applies the power one doubling or halving at a time. For 0x3FC00000 the
// significand is 12582912 and the exponent -23, so 23 halvings give 1.5. The sign bit is ignored.
ExactDecimal ExactDecimal::ofBits(std::uint32_t bits) {
    const std::uint32_t biased = (bits >> 23) & 0xFF;
    std::uint32_t significand = bits & 0x007FFFFF;
    int exponent = -149;
    // Normal values have an implied leading bit; subnormals lack it and share the exponent -149
    // with biased exponent 1.
    if (biased != 0) {
        significand |= 0x00800000;
        exponent = static_cast<int>(biased) - 150;
    }
    ExactDecimal value;
    int place = 0;
    for (; significand != 0; significand /= 10, ++place) {
        value.digits_[index(place)] = static_cast<std::uint8_t>(significand % 10);
    }
    // Zero writes no digit, so the range is held at place 0 rather than ending below its own
    // bottom.
    value.top_ = std::max(place - 1, 0);
    value.bottom_ = 0;
    for (; exponent > 0; --exponent) {
        value.doubleIt();
    }
    // Each halving lowers bottom_ by at most one place, so at most 149 of them starting from place
    // 0 stay within kLowest.
    for (; exponent < 0; ++exponent) {
        value.halve();
    }
    return value;
}

ExactDecimal ExactDecimal::powerOfTwo(int exponent) {
    ExactDecimal value;
    value.digits_[index(0)] = 1;
    value.top_ = value.bottom_ = 0;
    for (; exponent > 0; --exponent) {
        value.doubleIt();
    }
    for (; exponent < 0; ++exponent) {
        value.halve();
    }
    return value;
}

void ExactDecimal::doubleIt() {
    int carry = 0;
    int place = bottom_;
    // The loop runs past top_ while a carry is left, which is how the number gains a leading
    // digit: 5 becomes 10.
    for (; place <= top_ || carry != 0; ++place) {
        const int sum = 2 * digits_[index(place)] + carry;
        digits_[index(place)] = static_cast<std::uint8_t>(sum % 10);
        carry = sum / 10;
    }
    top_ = std::max(top_, place - 1);
}

// Long division by two from the highest place down. The remainder passes to the next lower place
// as ten, so current is at most 19 and the quotient fits one digit.
void ExactDecimal::halve() {
    int remainder = 0;
    for (int place = top_; place >= bottom_; --place) {
        const int current = remainder * 10 + digits_[index(place)];
        digits_[index(place)] = static_cast<std::uint8_t>(current / 2);
        remainder = current % 2;
    }
    // A remainder of one at the lowest place is worth exactly 5 one place further down, so nothing
    // is rounded: 5 becomes 2.5.
    if (remainder != 0) {
        --bottom_;
        digits_[index(bottom_)] = 5;
    }
    // Drops the leading zeros that halving leaves, keeping later passes short; the test against
    // bottom_ stops it at one digit for zero.
    while (top_ > bottom_ && digits_[index(top_)] == 0) {
        --top_;
    }
}

int ExactDecimal::leadingPlace() const {
    // top_ is only an upper bound and may sit on a zero digit, as it does for zero itself, so the
    // digits have to be scanned.
    for (int place = top_; place >= bottom_; --place) {
        if (digits_[index(place)] != 0) {
            return place;
        }
    }
    return kLowest - 1;
}

void ExactDecimal::add(const ExactDecimal& other) {
    int carry = 0;
    int place = other.bottom_;
    // Starts at the lowest place of other, since digits below it cannot change, and goes on above
    // its top while a carry remains. Digits outside the ranges in use are zero, so they can be
    // read without a check.
    for (; place <= other.top_ || carry != 0; ++place) {
        const int sum = digits_[index(place)] + other.digits_[index(place)] + carry;
        digits_[index(place)] = static_cast<std::uint8_t>(sum % 10);
        carry = sum / 10;
    }
    top_ = std::max(top_, place - 1);
    bottom_ = std::min(bottom_, other.bottom_);
}

bool Text::equals(const char* bytes, std::size_t count) const {
    if (count != size_) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != data_[i]) {
            return false;
        }
    }
    return true;
}

DecimalForm decimalForm(const ExactDecimal& value) {
    DecimalForm form;
    const int leading = value.leadingPlace();
    if (leading < ExactDecimal::kLowest) {
        form.digits[0] = '0';
        form.count = 1;
        return form;
    }
    // The form puts the point before the first digit, hence the one added: 1.5 has its leading
    // digit at place 0 and becomes digits 15 with exponent 1.
    form.exponent = leading + 1;
    // Places below kLowest read as zero, so short expansions fill up with zeros that are stripped
    // again at the end.
    for (int i = 0; i < 17; ++i) {
        form.digits[static_cast<std::size_t>(i)] =
            static_cast<char>('0' + value.digit(leading - i));
    }
    form.count = 17;
    // Half up: the eighteenth digit decides, whatever follows it.
    if (value.digit(leading - 17) >= 5) {
        int i = 16;
        for (; i >= 0 && form.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            form.digits[static_cast<std::size_t>(i)] = '0';
        }
        // All seventeen digits were nines, so the value rounds up to the next power of ten: a
        // single 1, one exponent higher.
        if (i < 0) {
            form.digits[0] = '1';
            form.count = 1;
            ++form.exponent;
        } else {
            ++form.digits[static_cast<std::size_t>(i)];
        }
    }
    while (form.count > 1 && form.digits[static_cast<std::size_t>(form.count - 1)] == '0') {
        --form.count;
    }
    return form;
}

Text fixedField(const DecimalForm& form, bool negative, int width, int decimals) {
    const int d = std::max(decimals, 0);
    Text body;
    // Here the value is below a tenth of the last decimal place, so it rounds to zero whatever its
    // digits are.
    if (form.exponent < -d) {
        // Step 2: the zero form.
        body.append('.');
        body.append(static_cast<std::size_t>(d), '0');
    } else {
        // Step 3: rounding half away from zero to n digits.
        int e = form.exponent;
        // At most seven significant digits are kept, fewer if the decimals end sooner. The branch
        // above ensures e + d is not negative, but n can be 0, when the first digit decides alone:
        // 0.005 with two decimals has e = -2 and n = 0, and rounds to .01.
        const int n = std::min(7, e + d);
        std::array<char, 18> kept{};
        int keptCount = form.count;
        for (int i = 0; i < form.count; ++i) {
            kept[static_cast<std::size_t>(i)] = form.digits[static_cast<std::size_t>(i)];
        }
        if (keptCount > n) {
            const char next = kept[static_cast<std::size_t>(n)];
            keptCount = n;
            if (next >= '5') {
                int i = n - 1;
                for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) {
                    kept[static_cast<std::size_t>(i)] = '0';
                }
                if (i < 0) {
                    // "1" followed by n zeros, one place higher.
                    kept[0] = '1';
                    for (int j = 1; j <= n; ++j) {
                        kept[static_cast<std::size_t>(j)] = '0';
                    }
                    keptCount = n + 1;
                    ++e;
                } else {
                    ++kept[static_cast<std::size_t>(i)];
                }
            }
        }
        // Step 4: no sign when the kept digits are all zeros (or there are none).
        bool allZeros = true;
        for (int i = 0; i < keptCount; ++i) {
            allZeros = allZeros && kept[static_cast<std::size_t>(i)] == '0';
        }
        const bool minus = negative && !allZeros;
        // Step 5: compose.
        Text integer;
        // Integer places beyond the kept digits are filled with zeros: digits 123456792 with e = 9
        // keep 1234568 and print as 123456800 before the point.
        for (int i = 0; i < e; ++i) {
            integer.append(i < keptCount ? kept[static_cast<std::size_t>(i)] : '0');
        }
        Text fraction;
        // A negative e means zeros between the point and the first kept digit; e is at least -d,
        // so they fit in the d decimals.
        if (e < 0) {
            fraction.append(static_cast<std::size_t>(-e), '0');
        }
        for (int i = std::max(e, 0); i < keptCount; ++i) {
            fraction.append(kept[static_cast<std::size_t>(i)]);
        }
        if (static_cast<int>(fraction.size()) < d) {
            fraction.append(static_cast<std::size_t>(d) - fraction.size(), '0');
        }
        // Reached with no decimals and a value below one that rounds to zero, such as 0.3, which
        // prints as a zero and a point.
        if (integer.empty() && fraction.empty()) {
            body.append('0');
            body.append('.');
        } else {
            if (minus) {
                body.append('-');
            }
            body.append(integer);
            body.append('.');
            body.append(fraction);
        }
    }
    // Step 6.
    Text field;
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    // A body too long for the field is replaced by asterisks, not cut: 1.50 in width 3 gives three
    // of them. Shorter bodies are right-aligned.
    if (body.size() > w) {
        field.append(w, '*');
    } else {
        field.append(w - body.size(), ' ');
        field.append(body);
    }
    return field;
}

std::string realField(std::uint32_t bits, int width, int decimals) {
    if (((bits >> 23) & 0xFF) == 0xFF) {
        // Step 7.
        std::string marker;
        if ((bits & 0x007FFFFF) == 0) {
            marker = "1#INF";
        } else if (bits == 0xFFC00000) {
            marker = "1#IND";
        } else if ((bits & 0x00400000) != 0) {
            marker = "1#QNAN";
        } else {
            marker = "1#SNAN";
        }
        const auto w = static_cast<std::size_t>(std::max(width, 0));
        marker.resize(std::min(w, marker.size()));
        marker.append(w - marker.size(), '.');
        return marker;
    }
    return fixedField(decimalForm(ExactDecimal::ofBits(bits)), (bits >> 31) != 0, width, decimals)
        .str();
}

void SweepResult::merge(const SweepResult& other) {
    compared += other.compared;
    mismatches += other.mismatches;
    // The size is checked before appending, so the text can pass 4000 characters by the examples
    // of one merged result.
    if (examples.size() < 4000) {
        examples += other.examples;
    }
}

std::string describeMismatch(std::uint32_t bits, FieldShape shape, const std::string& expected,
                             const std::string& actual) {
    char text[200];
    std::snprintf(text, sizeof text, "bits 0x%08X (%.17g) w=%d d=%d: expected \"%s\", got \"%s\"\n",
                  bits, static_cast<double>(std::bit_cast<float>(bits)), shape.width,
                  shape.decimals, expected.c_str(), actual.c_str());
    return text;
}

namespace {

constexpr int kChunkBits = 20;  // values per task: 2^20, eight tasks per binade
constexpr std::size_t kMaxExamples = 20;

void note(SweepResult& result, const std::string& description) {
    ++result.mismatches;
    // The count goes on after the limit, so the total stays exact while the text stays bounded.
    if (result.mismatches <= kMaxExamples) {
        result.examples += description;
    }
}

// Checks one magnitude under both signs and every shape. The decimal form does not depend on sign
// or shape, so the caller computes it once; a null form marks infinities and NaNs, which take the
// realField path.
void compareShapes(std::uint32_t magnitudeBits, const DecimalForm* form,
                   std::span<const FieldShape> shapes, SweepResult& result) {
    char actual[256];
    for (std::uint32_t sign : {0U, 0x80000000U}) {
        const std::uint32_t bits = magnitudeBits | sign;
        for (const FieldShape& shape : shapes) {
            const std::size_t length = records::formatReal(std::bit_cast<float>(bits), shape.width,
                                                           shape.decimals, actual);
            ++result.compared;
            if (form == nullptr) {
                const std::string expected = realField(bits, shape.width, shape.decimals);
                if (expected != std::string_view(actual, length)) {
                    note(result,
                         describeMismatch(bits, shape, expected, std::string(actual, length)));
                }
                continue;
            }
            const Text expected = fixedField(*form, sign != 0, shape.width, shape.decimals);
            if (!expected.equals(actual, length)) {
                note(result,
                     describeMismatch(bits, shape, expected.str(), std::string(actual, length)));
            }
        }
    }
}

// The 17-digit integer of a decimal form whose digit string has trailing zeros removed.
std::uint64_t seventeenDigits(const DecimalForm& form) {
    std::uint64_t digits = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        // Puts back the stripped zeros, so the form of 1.0 becomes 1 followed by sixteen zeros.
        const int digit = static_cast<int>(i) < form.count ? form.digits[i] - '0' : 0;
        digits = digits * 10 + static_cast<std::uint64_t>(digit);
    }
    return digits;
}

SweepResult sweepChunk(std::uint32_t biased, std::uint32_t chunk,
                       std::span<const FieldShape> shapes) {
    SweepResult result;
    // The chunk number fills the top three fraction bits and the loop runs through the other
    // twenty; the sign bit stays clear, as compareShapes sets it.
    const std::uint32_t first = (biased << 23) | (chunk << kChunkBits);
    const std::uint32_t last = first + (1U << kChunkBits);
    if (biased == 0xFF) {
        for (std::uint32_t bits = first; bits != last; ++bits) {
            compareShapes(bits, nullptr, shapes, result);
        }
        return result;
    }
    const int binaryExponent = biased == 0 ? -149 : static_cast<int>(biased) - 150;
    const ExactDecimal unit = ExactDecimal::powerOfTwo(binaryExponent);
    ExactDecimal value = ExactDecimal::ofBits(first);
    // At the top of each pass value is the exact expansion of bits. One unit serves the whole
    // chunk because the spacing is constant within a binade. The last addition, past the chunk,
    // reaches at most 2^128, about 3.4 × 10^38, which still fits.
    for (std::uint32_t bits = first; bits != last; ++bits, value.add(unit)) {
        const DecimalForm form = decimalForm(value);
        compareShapes(bits, &form, shapes, result);
        const std::uint32_t fraction = bits & 0x007FFFFF;
        // Zero has no 17-digit form to check. The continue still runs the loop's addition, so
        // value stays in step with bits.
        if (biased == 0 && fraction == 0) {
            continue;
        }
        const std::uint32_t significand = biased == 0 ? fraction : fraction | 0x00800000;
        const records::detail::Decimal17 decimal =
            records::detail::toDecimal17(significand, binaryExponent);
        if (decimal.digits != seventeenDigits(form) || decimal.exponent != form.exponent) {
            char text[200];
            std::snprintf(
                text, sizeof text, "bits 0x%08X: 17-digit form %llu e=%d, reference %s e=%d\n",
                bits, static_cast<unsigned long long>(decimal.digits), decimal.exponent,
                std::string(form.digits.data(), static_cast<std::size_t>(form.count)).c_str(),
                form.exponent);
            note(result, text);
        }
    }
    return result;
}

}  // namespace

SweepResult sweepBinades(int firstBiased, int lastBiased, std::span<const FieldShape> shapes) {
    constexpr std::uint32_t kChunks = 1U << (23 - kChunkBits);
    // Four binades give 32 tasks; task 13 is chunk 5 of the second binade. lastBiased must not be
    // below firstBiased.
    const auto tasks = static_cast<std::uint32_t>(lastBiased - firstBiased + 1) * kChunks;
    std::atomic<std::uint32_t> next{0};
    std::mutex lock;
    SweepResult total;
    auto work = [&] {
        SweepResult mine;
        // The atomic increment hands each task number to one thread, so faster threads take more
        // chunks. The order of merging, and so of the examples, can differ between runs.
        for (std::uint32_t task = next++; task < tasks; task = next++) {
            const auto biased = static_cast<std::uint32_t>(firstBiased) + task / kChunks;
            mine.merge(sweepChunk(biased, task % kChunks, shapes));
        }
        const std::lock_guard<std::mutex> guard(lock);
        total.merge(mine);
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp then leaves one
    // thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 16U);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < std::min(threads, tasks); ++i) {
        pool.emplace_back(work);
    }
    // The threads hold references to the locals above, so all must be joined before total is read
    // and the function returns.
    for (std::thread& thread : pool) {
        thread.join();
    }
    return total;
}

}  // namespace lido::reference
