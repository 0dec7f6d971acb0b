// The coastline file and the wave-climate files.
#include "input/input.h"

#include <cstdint>
#include <string>

#include "runtime/checked.h"
#include "runtime/errors.h"

namespace lido::input {

namespace {

using model::kFirstActivePoint;
using model::kLastActivePoint;
using model::kMaxPoints;
using model::kWaveRows;
using records::Destination;

void readOne(records::InputSource& source, Destination destination) {
    records::read(source, {destination});
}

// Where a value started, to place a refusal of it.
struct ValuePlace {
    std::int64_t line;
    std::int64_t column;
};
// Gives the position of the value read most recently, so it must be taken before the next read
// from the source.
ValuePlace lastValue(const records::InputSource& source) {
    return {source.lineNumber(), source.valueColumn()};
}

[[noreturn]] void fail(Error error, const records::InputSource& source, ValuePlace place) {
    RunTimeError refusal(error, IoAction::Read, source.displayName());
    refusal.place().line = place.line;
    refusal.place().column = place.column;
    throw refusal;
}

}  // namespace

void readCoastline(records::InputSource& source, model::Coastline& coastline) {
    readOne(source, Destination::integer(coastline.pointCount));
    // Checked before the loop because the count bounds the indices into the arrays. A count of
    // zero or less passes and reads no points.
    if (coastline.pointCount > kMaxPoints) {
        fail(Error::TooManyPoints, source, lastValue(source));
    }
    for (std::int32_t j = 1; j <= coastline.pointCount; ++j) {
        // Points are numbered from 1 and stored under their own number, so this loop leaves
        // element 0 untouched.
        auto index = static_cast<std::size_t>(j);
        records::read(source, {Destination::real(coastline.shore[index]),
                               Destination::real(coastline.limit[index])});
    }
}

void loadCoastline(records::Io& io, model::Coastline& coastline) {
    records::InputFile file(io, kCoastlineChannel, "costa.inp");
    readCoastline(file.source(), coastline);
    file.close();
}

namespace {

// The header and the rows, in the order lido reads them.
void readWaveValues(records::InputSource& source, model::WaveClimate& climate) {
    readOne(source, Destination::integer(climate.firstRow));
    readOne(source, Destination::integer(climate.rowCount));
    // Saved now because the check on the rows comes after five more reads; by then lastValue would
    // give the place of the end time instead of the row count.
    const ValuePlace rowCountPlace = lastValue(source);
    readOne(source, Destination::real(climate.dx));
    readOne(source, Destination::real(climate.pointTerm));
    readOne(source, Destination::real(climate.pointTermPos));
    readOne(source, Destination::real(climate.spareValue));
    readOne(source, Destination::real(climate.dt));
    readOne(source, Destination::real(climate.endTime));

    const std::int64_t first = climate.firstRow;
    // Computed in 64 bits, since a first row of 2147483647 with 2 rows would overflow 32. First
    // row 5 with 4 rows gives last row 8.
    const std::int64_t last = first + climate.rowCount - 1;
    // The table limits matter only when there are rows to store: with a count of zero or less the
    // loop below does nothing, whatever the first row is.
    if (climate.rowCount >= 1 && (first < 1 || last > kWaveRows)) {
        fail(Error::RowsOutsideTable, source, rowCountPlace);
    }
    for (std::int64_t row = first; row <= last; ++row) {
        // The row number itself is the index, so rows outside first to last keep whatever the
        // climate held before, such as values from an earlier run's file.
        auto r = static_cast<std::size_t>(row);
        records::read(
            source,
            {Destination::real(climate.column1[r]), Destination::real(climate.waveHeight[r]),
             Destination::real(climate.column3[r]), Destination::real(climate.activeDepth[r]),
             Destination::real(climate.waveAngle[r])});
    }
}

// The window, and the refusal of a clock that never passes the end time.
void finishWaveClimate(const model::WaveClimate& climate, model::RunWindow& window,
                       const std::string& name) {
    // The window is derived first, so a file wrong in both respects is refused for its window and
    // not for its clock.
    window = deriveRunWindow(climate, name);
    if (!model::stepCount(climate.dt, climate.endTime)) {
        failIo(Error::ClockNeverPassesEnd, IoAction::Read, name);
    }
}

}  // namespace

void readWaveClimate(records::Io& io, std::string_view nameText, model::WaveClimate& climate,
                     model::RunWindow& window) {
    records::InputFile file(io, kWaveClimateChannel, nameText);
    // Copied while the file is open, because the checks after close() still need the name for a
    // refusal.
    const std::string name = file.source().displayName();
    readWaveValues(file.source(), climate);
    file.close();
    finishWaveClimate(climate, window, name);
}

void readWaveClimate(records::InputSource& source, model::WaveClimate& climate,
                     model::RunWindow& window) {
    readWaveValues(source, climate);
    finishWaveClimate(climate, window, source.displayName());
}

model::RunWindow deriveRunWindow(const model::WaveClimate& climate, std::string_view fileName) {
    // The quotient stays in double precision; halves of the nearest integer go away from zero.
    const fp::wide quotient =
        fp::divide(static_cast<fp::wide>(climate.pointTermPos), static_cast<fp::wide>(climate.dx));
    const fp::wide nearest = fp::truncate(fp::nearestWhole(quotient));
    // For a position of 1250, a dx of 100 and a first row of 5, the quotient 12.5 goes to 13 and
    // the index is 13 + 1 - 5 = 9.
    const fp::wide source = nearest + 1.0 - static_cast<fp::wide>(climate.firstRow);
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    // It must stay ahead of the conversion to 32 bits below, which is undefined for a value out of
    // range.
    if (!(source >= -2147483648.0 && source <= 2147483647.0)) {
        failIo(Error::SourceIndexOutOfRange, IoAction::Read, fileName);
    }
    const std::int64_t last = static_cast<std::int64_t>(climate.firstRow) + climate.rowCount - 1;
    // The upper end needs no test after readWaveValues: a positive count has its last row within
    // the table, and any other count puts it below the first row.
    if (last < INT32_MIN) {
        failIo(Error::LastRowOutOfRange, IoAction::Read, fileName);
    }
    model::RunWindow window;
    window.sourceIndex = static_cast<std::int32_t>(source);
    window.activeLast = static_cast<std::int32_t>(last);
    window.activeFirst = climate.firstRow;
    if (window.activeFirst < kFirstActivePoint) {
        window.activeFirst = kFirstActivePoint;
    }
    // The two ends are clamped separately and may cross: first row 5 with no rows gives a last row
    // of 4, an empty window.
    if (window.activeLast > kLastActivePoint) {
        window.activeLast = kLastActivePoint;
    }
    return window;
}

}  // namespace lido::input
