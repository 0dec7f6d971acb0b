// The names the run driver composes: three-digit numbers, the wave-file and script names.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lido::driver {

inline constexpr std::size_t kBaseNameLength = 16;
inline constexpr std::size_t kNameLength = 25;

// `value` written with exactly three digits and leading zeros, or "***" when it does not fit.
std::array<char, 3> threeDigits(int value);

// A name composed of the pieces, fitted into its 25-character text: blank-padded or cut.
std::array<char, kNameLength> composeName(std::initializer_list<std::string_view> pieces);

// The base name without its trailing blanks; the zero bytes it starts with are not blanks.
std::string_view trimmedBase(const std::array<char, kBaseNameLength>& base);

// The 25-character texts of a run's wave-climate file and script.
std::array<char, kNameLength> waveFileText(const std::array<char, kBaseNameLength>& base, int file);
std::array<char, kNameLength> scriptText(const std::array<char, kBaseNameLength>& base, int year,
                                         int file);

// A base name as an answer fills the 16 bytes: its first 16 bytes, padded with blanks. (A null
// answer leaves the 16 zero bytes instead, which no text given here can stand for.)
std::array<char, kBaseNameLength> fittedBase(std::string_view base);

// The names handed to the file system for a run's wave-climate file and script, for a base name
// given as bytes (fitted as above): composed, cut to 25 characters, cut at a zero byte and
// trimmed as every open does. Empty when lido would take the name from its command line.
std::string waveFileName(std::string_view base, int file);
std::string scriptName(std::string_view base, int year, int file);

}  // namespace lido::driver
