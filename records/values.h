// Internal to the free-form reader: the conversion of one value's text for a number destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/errors.h"

namespace lido::records::detail {

// The longest value text a read accepts; a longer one is refused (6505).
constexpr std::size_t kValueLimit = 519;

// Integer syntax: optional sign, decimal digits, or the base form [sign][base]#digits. Stores the
// value, or returns the error and leaves `value` alone.
std::optional<Error> parseInteger(std::string_view text, std::int32_t& value);

// Real syntax: optional sign, digits with an optional point, optional exponent (E, e, D or d
// followed by an optional sign and digits, or a sign and digits right after the mantissa).
// Stores the nearest single-precision value, or returns the error.
std::optional<Error> parseReal(std::string_view text, float& value);

}  // namespace lido::records::detail
