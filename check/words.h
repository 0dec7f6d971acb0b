// Small text helpers of the check's messages and reports (internal).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lido::check::words {

// Bytes as plain ASCII: printable ASCII as it is, every other byte as \xHH (and a backslash as
// \\), so that names and values of any bytes can be shown.
std::string shown(std::string_view bytes);
// The bytes between double quotes, as they are: the report writers show them in ASCII.
std::string quoted(std::string_view bytes);

// A number in at most `digits` significant digits, without trailing zeros ("infinite" and
// "not a number" for the others).
std::string number(double value, int digits = 6);
// A number with a fixed count of decimals.
std::string fixed(double value, int decimals);

// Points as ranges: "4", "4 and 6", "1 to 3 and 49 to 60"; after `shownRanges` ranges the
// rest is counted ("and 12 more").
std::string ranges(const std::vector<std::int64_t>& sorted, std::size_t shownRanges = 6);

// The first letter in upper case.
std::string sentence(std::string text);

// Parts joined as a list: "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& parts);

}  // namespace lido::check::words
