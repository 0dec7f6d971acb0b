// Internal to the free-form reader: the conversion of one value's text for a number destination,
// and the descriptions of the reader's run-time errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lido::records::detail {

// The longest value text a read accepts; a longer one is refused (6505).
constexpr std::size_t kValueLimit = 519;

// Run-time error numbers of the reader.
constexpr int kIntegerRange = 6100;
constexpr int kIntegerCharacter = 6101;
constexpr int kDoubleRange = 6102;
constexpr int kRealSyntax = 6103;
constexpr int kSingleRange = 6104;
constexpr int kSecondHash = 6302;
constexpr int kBaseRange = 6303;
constexpr int kTypedLineTooLong = 6407;
constexpr int kCannotRead = 6500;
constexpr int kEndOfInput = 6501;
constexpr int kBadRepeatCount = 6502;
constexpr int kSecondRepeatCount = 6503;
constexpr int kQuotedNumber = 6504;
constexpr int kValueTooLong = 6505;

// The description line of the report for one of the numbers above.
std::string_view readErrorMessage(int number);

// Integer syntax: optional sign, decimal digits, or the base form [sign][base]#digits. Stores the
// value and returns 0, or returns the error number and leaves `value` alone.
int parseInteger(std::string_view text, std::int32_t& value);

// Real syntax: optional sign, digits with an optional point, optional exponent (E, e, D or d
// followed by an optional sign and digits, or a sign and digits right after the mantissa).
// Stores the nearest single-precision value and returns 0, or returns the error number.
int parseReal(std::string_view text, float& value);

}  // namespace lido::records::detail
