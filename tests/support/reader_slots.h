// Destinations for the free-form reader that show what a read stored, for the reader's tests, its
// probe and its fuzz target. Each slot starts at a value no case stores, so a destination that a
// null value left alone shows as "_".
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "float_bits.h"
#include "records/reader.h"

namespace lido::testing {

inline constexpr std::int32_t kUnsetInteger = 20202020;
inline constexpr float kUnsetReal = 0x1.abcdp+100f;
inline constexpr char kUnsetText = '~';

// How a slot shows a real: its shortest round-trip decimal form ("-0" is not "0"), or its bit
// pattern as eight hex digits.
enum class RealForm { Shortest, Hex };

struct Slot {
    enum class Kind { Integer, Real, Text };
    Kind kind = Kind::Integer;
    std::int32_t integer = kUnsetInteger;
    float real = kUnsetReal;
    std::string text;  // a text slot's bytes, kUnsetText until a read stores them

    static Slot of(Kind kind) {
        Slot slot;
        slot.kind = kind;
        return slot;
    }
    static Slot ofText(std::size_t length) {
        Slot slot;
        slot.kind = Kind::Text;
        slot.text.assign(length, kUnsetText);
        return slot;
    }

    records::Destination destination() {
        switch (kind) {
            case Kind::Integer:
                return records::Destination::integer(integer);
            case Kind::Real:
                return records::Destination::real(real);
            case Kind::Text:
                break;
        }
        return records::Destination::text(std::span<char>(text.data(), text.size()));
    }

    bool unset() const {
        switch (kind) {
            case Kind::Integer:
                return integer == kUnsetInteger;
            case Kind::Real:
                return floatBits(real) == floatBits(kUnsetReal);
            case Kind::Text:
                break;
        }
        return text == std::string(text.size(), kUnsetText);
    }

    // "_" when unset; an integer in decimal, a real in `form`, a text in brackets.
    std::string shown(RealForm form = RealForm::Shortest) const {
        if (unset()) {
            return "_";
        }
        switch (kind) {
            case Kind::Integer:
                return std::to_string(integer);
            case Kind::Real: {
                char digits[32];
                if (form == RealForm::Hex) {
                    std::snprintf(digits, sizeof digits, "%08x",
                                  static_cast<unsigned>(floatBits(real)));
                    return digits;
                }
                const auto end = std::to_chars(digits, digits + sizeof digits, real).ptr;
                return std::string(digits, end);
            }
            case Kind::Text:
                break;
        }
        return "[" + text + "]";
    }
};

// Slots from a layout: "i" an integer, "r" a real, "t<n>" a text of n bytes, `separator` between
// them ("i r t5").
inline std::vector<Slot> slotsFor(std::string_view layout, char separator = ' ') {
    std::vector<Slot> slots;
    while (!layout.empty()) {
        const std::string_view item = layout.substr(0, layout.find(separator));
        layout.remove_prefix(std::min(layout.size(), item.size() + 1));
        Slot slot;
        if (item == "i") {
            slot = Slot::of(Slot::Kind::Integer);
        } else if (item == "r") {
            slot = Slot::of(Slot::Kind::Real);
        } else if (item.starts_with('t')) {
            std::size_t length = 0;
            const auto [end, error] =
                std::from_chars(item.data() + 1, item.data() + item.size(), length);
            if (error != std::errc() || end != item.data() + item.size()) {
                throw std::invalid_argument("a text slot needs its length: " + std::string(item));
            }
            slot = Slot::ofText(length);
        } else {
            throw std::invalid_argument("not a slot: \"" + std::string(item) + "\"");
        }
        slots.push_back(std::move(slot));
    }
    return slots;
}

// The destinations of the slots, in order; the slots must stay where they are while they are used.
inline std::vector<records::Destination> destinationsOf(std::vector<Slot>& slots) {
    std::vector<records::Destination> destinations;
    destinations.reserve(slots.size());
    for (Slot& slot : slots) {
        destinations.push_back(slot.destination());
    }
    return destinations;
}

// What the slots hold, blank-separated.
inline std::string shown(const std::vector<Slot>& slots, RealForm form = RealForm::Shortest) {
    std::string text;
    for (const Slot& slot : slots) {
        text += (text.empty() ? "" : " ") + slot.shown(form);
    }
    return text;
}

}  // namespace lido::testing
