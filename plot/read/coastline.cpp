/*
 * Parses a coastline file's bytes with the model's own reader and hands back just the points'
 * shore and limit values. An observer counts the reads as they start, so that a RunTimeError can
 * be turned into an InputError that names the value and the line it stopped at. A coastline
 * without points is refused as well.
 */
#include "plot/coastline.h"

#include <cstdint>
#include <memory>

#include "input/input.h"
#include "model/model.h"
#include "records/reader.h"
#include "runtime/errors.h"

namespace lido::plot {

namespace {

// Counts the reads, so that a refusal can say what was being read: the point count, then the
// points one by one.
class ReadCounter final : public records::ReadObserver {
  public:
    ReadCounter() = default;
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;
    virtual ~ReadCounter() = default;
    void readStarting(const records::InputSource&) override { ++reads; }
    void valueRead(const records::InputSource&, std::int64_t, std::int64_t,
                   std::string_view) override {}
    void restDiscarded(const records::InputSource&, std::int64_t, std::int64_t,
                       std::string_view) override {}
    // Counted when a read starts, so it includes the one that fails: 1 is the point count, 4 is
    // point 3.
    long reads = 0;
};

}  // namespace

InitialCoastline parseCoastline(std::string_view bytes, const std::string& displayName) {
    records::InputSource source(bytes, displayName);
    ReadCounter counter;
    source.setObserver(&counter);
    auto coast = std::make_unique<model::Coastline>();
    try {
        input::readCoastline(source, *coast);
    } catch (const RunTimeError& error) {
        const long line = source.lineNumber() > 0 ? static_cast<long>(source.lineNumber()) : 1;
        const std::string what = counter.reads <= 1
                                     ? std::string("the point count")
                                     : "point " + std::to_string(counter.reads - 1) + " of " +
                                           std::to_string(coast->pointCount);
        throw InputError(
            displayName, line,
            what + ": " + std::string(error.message()) + " (" + errorCode(error.error()) + ")");
    }
    if (coast->pointCount < 1) {
        throw InputError(
            displayName, static_cast<long>(source.lineNumber()),
            "the point count is " + std::to_string(coast->pointCount) + ": nothing to draw");
    }
    const auto count = static_cast<std::size_t>(coast->pointCount);
    InitialCoastline initial;
    // The points start at element 1 of the model's arrays, so element 0 is skipped: 3 points are
    // elements 1 to 3.
    initial.shore.assign(coast->shore.begin() + 1, coast->shore.begin() + 1 + count);
    initial.limit.assign(coast->limit.begin() + 1, coast->limit.begin() + 1 + count);
    return initial;
}

}  // namespace lido::plot
