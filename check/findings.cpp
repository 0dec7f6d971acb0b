// Helpers that the findings of every kind share.
#include "findings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "words.h"

namespace lido::check {

// Gives the other findings their shared wording and number work: names for kinds of entry, tests
// on text, a cap on lists, and distances from point numbers. The functions keep no state.
// distanceRanges takes both ends of a range from distanceOf, so listed distances are rounded as
// single ones are.
const char* entryKindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::Missing:
            return "missing";
        case EntryKind::File:
            return "a file";
        case EntryKind::Folder:
            return "a folder";
        case EntryKind::Fifo:
            return "a FIFO (a named pipe)";
        case EntryKind::Socket:
            return "a socket";
        case EntryKind::Device:
            return "a device";
        case EntryKind::Unknown:
            break;
    }
    return "not to be looked at";
}

// The cast matters where char is signed: a byte such as 0xEF would otherwise be negative. An empty
// text passes.
bool printableAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    });
}

// One sign is allowed: "-12" passes, "-" and "--3" do not. The size of the number is not checked.
bool plainInteger(std::string_view text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::int64_t> capped(const std::vector<std::int64_t>& list) {
    return {list.begin(),
            list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), kDataLimit))};
}

// Point 1 lies at 0, so point 3 with dx 50 lies at 100. The result is rounded to single precision
// where it fits; a larger value or NaN is returned as it is.
double distanceOf(std::int64_t point, double dx) {
    const double distance = static_cast<double>(point - 1) * dx;
    return std::fabs(distance) <= static_cast<double>(FLT_MAX)
               ? static_cast<double>(static_cast<float>(distance))
               : distance;
}

// Expects ascending points. With dx 10, points 1, 2, 3 and 7 give "0 to 20" and "60". After six
// parts the rest are left out without a word.
std::string distanceRanges(const std::vector<std::int64_t>& points, double dx) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < points.size() && parts.size() < 6;) {
        std::size_t end = k;
        while (end + 1 < points.size() && points[end + 1] == points[end] + 1) {
            ++end;
        }
        parts.push_back(end == k ? words::number(distanceOf(points[k], dx))
                                 : words::number(distanceOf(points[k], dx)) + " to " +
                                       words::number(distanceOf(points[end], dx)));
        k = end + 1;
    }
    return words::listed(parts);
}

std::string pointsWord(std::size_t count) {
    return count == 1 ? "point" : "points";
}

}  // namespace lido::check
