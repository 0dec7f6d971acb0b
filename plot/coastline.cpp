/*
 * Parses a coastline held in memory into two parallel columns, shore and limit. One read takes the
 * point count, then one read per point takes its two values, and a failed read leaves as an
 * InputError that says which value or point was being read and on which line.
 */
#include "plot/coastline.h"

#include <cstdint>

#include "records/reader.h"
#include "runtime/errors.h"

namespace lido::plot {

namespace {

// The reader's failure as one line: its description and lido's error number.
[[noreturn]] void failRead(const records::InputSource& source, const std::string& displayName,
                           const std::string& what, const RunTimeError& error) {
    long line = source.lineNumber() > 0 ? static_cast<long>(source.lineNumber()) : 1;
    throw InputError(
        displayName, line,
        what + ": " + std::string(error.message()) + " (" + errorCode(error.error()) + ")");
}

}  // namespace

Coastline parseCoastline(std::string_view bytes, const std::string& displayName) {
    records::InputSource source(bytes, displayName);
    std::int32_t count = 0;
    try {
        records::read(source, {records::Destination::integer(count)});
    } catch (const RunTimeError& error) {
        failRead(source, displayName, "the point count", error);
    }
    // Zero and negative counts are refused here, so a returned coastline holds at least one point,
    // with shore and limit of equal length.
    if (count < 1) {
        throw InputError(displayName, static_cast<long>(source.lineNumber()),
                         "the point count is " + std::to_string(count) + ": nothing to draw");
    }
    Coastline coast;
    for (std::int32_t point = 1; point <= count; ++point) {
        // Like lido's arrays, a point starts at 0, which a null value leaves in place.
        float shore = 0;
        float limit = 0;
        try {
            records::read(source,
                          {records::Destination::real(shore), records::Destination::real(limit)});
        } catch (const RunTimeError& error) {
            failRead(source, displayName,
                     "point " + std::to_string(point) + " of " + std::to_string(count), error);
        }
        coast.shore.push_back(shore);
        coast.limit.push_back(limit);
    }
    return coast;
}

}  // namespace lido::plot
