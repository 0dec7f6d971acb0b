/*
 * Builds the fixed 25-character names of a run's files from a base name and the run's numbers. The
 * text functions take a base already in its 16 bytes, while waveFileName and scriptName first fit
 * a base of free length and then turn the composed text into a file-system name, so both routes
 * share one composition. No state is kept between calls.
 */
#include "driver/driver.h"

#include <algorithm>

#include "records/reader.h"

namespace lido::driver {

std::array<char, 3> threeDigits(int value) {
    if (value < 0 || value > 999) {
        return {'*', '*', '*'};
    }
    // Digits are taken from the hundreds down: 47 gives 0, 4 and 7, hence "047".
    return {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
            static_cast<char>('0' + value % 10)};
}

std::array<char, kNameLength> composeName(std::initializer_list<std::string_view> pieces) {
    std::array<char, kNameLength> name;
    name.fill(' ');
    std::size_t used = 0;
    for (std::string_view piece : pieces) {
        std::size_t room = kNameLength - used;
        // The copy is limited to the room left, so an overlong name loses its end. A 16-character
        // base with "_" and three digits uses 20 places, leaving room for only "_lido" of
        // "_lido.out"; once 25 are used, later pieces add nothing.
        used += piece.copy(name.data() + used, piece.size() < room ? piece.size() : room);
    }
    return name;
}

std::string_view trimmedBase(const std::array<char, kBaseNameLength>& base) {
    std::size_t length = base.size();
    while (length > 0 && base[length - 1] == ' ') {
        --length;
    }
    // The view points into the caller's array, which must outlive it; an all-blank base gives an
    // empty view.
    return {base.data(), length};
}

std::array<char, kNameLength> waveFileText(const std::array<char, kBaseNameLength>& base,
                                           int file) {
    const std::array<char, 3> fff = threeDigits(file);
    return composeName({trimmedBase(base), "_", std::string_view(fff.data(), 3), "_lido.out"});
}

std::array<char, kNameLength> scriptText(const std::array<char, kBaseNameLength>& base, int year,
                                         int file) {
    const std::array<char, 3> yyy = threeDigits(year);
    const std::array<char, 3> fff = threeDigits(file);
    return composeName({trimmedBase(base), "_", std::string_view(yyy.data(), 3), "_",
                        std::string_view(fff.data(), 3), ".scr"});
}

std::array<char, kBaseNameLength> fittedBase(std::string_view base) {
    std::array<char, kBaseNameLength> text;
    text.fill(' ');
    std::copy_n(base.begin(), std::min(base.size(), text.size()), text.begin());
    return text;
}

std::string waveFileName(std::string_view base, int file) {
    const auto text = waveFileText(fittedBase(base), file);
    return std::string(records::fileSystemName({text.data(), text.size()}));
}

std::string scriptName(std::string_view base, int year, int file) {
    const auto text = scriptText(fittedBase(base), year, file);
    return std::string(records::fileSystemName({text.data(), text.size()}));
}

}  // namespace lido::driver
