// The coastline file and the wave-climate files.
#include "input/input.h"

#include <cmath>
#include <string>

#include "records/records.h"
#include "runtime/checked.h"
#include "runtime/fatal.h"

namespace lido::input {

namespace {

using records::Destination;

// Numbers of the refusals of values that do not fit the program's tables.
constexpr int kTooManyPoints = 6510;
constexpr int kRowsOutsideTable = 6511;
constexpr int kSourceIndexOutOfRange = 6512;
constexpr int kClockNeverPassesEnd = 6513;

void readOne(records::InputSource& source, Destination destination) {
    records::read(source, {destination});
}

// True when the run's clock, advanced from 0 by dt exactly as the time loop advances it, comes
// to exceed endTime (or overflows, which the loop reports itself).
bool clockPassesEnd(float dt, float endTime) {
    float clock = 0;
    while (!(clock > endTime)) {
        const double sum = static_cast<double>(clock) + static_cast<double>(dt);
        const auto next = static_cast<float>(sum);
        if (std::isinf(next)) {
            return true;
        }
        if (!(next > clock)) {
            return false;
        }
        clock = next;
    }
    return true;
}

}  // namespace

void loadCoastline(Coastline& coastline) {
    records::InputFile file(kCoastlineChannel, "costa.inp");
    records::InputSource& source = file.source();
    readOne(source, Destination::integer(coastline.pointCount));
    if (coastline.pointCount > kMaxPoints) {
        failIo(kTooManyPoints, IoAction::Read, source.displayName(),
               "more than 10000 coastline points: the coastline holds at most 10000");
    }
    for (std::int32_t j = 1; j <= coastline.pointCount; ++j) {
        auto index = static_cast<std::size_t>(j);
        records::read(source, {Destination::real(coastline.shore[index]),
                               Destination::real(coastline.limit[index])});
    }
    file.close();
}

void readWaveClimate(std::string_view nameText, WaveClimate& climate, RunWindow& window) {
    records::InputFile file(kWaveClimateChannel, nameText);
    records::InputSource& source = file.source();
    const std::string name = source.displayName();
    readOne(source, Destination::integer(climate.firstRow));
    readOne(source, Destination::integer(climate.rowCount));
    readOne(source, Destination::real(climate.dx));
    readOne(source, Destination::real(climate.pointTerm));
    readOne(source, Destination::real(climate.pointTermPos));
    readOne(source, Destination::real(climate.spareValue));
    readOne(source, Destination::real(climate.dt));
    readOne(source, Destination::real(climate.endTime));

    const std::int64_t first = climate.firstRow;
    const std::int64_t last = first + climate.rowCount - 1;
    if (climate.rowCount >= 1 && (first < 1 || last > kWaveRows)) {
        failIo(kRowsOutsideTable, IoAction::Read, name,
               "wave-climate rows outside 1 to 10000: the wave table holds rows 1 to 10000");
    }
    for (std::int64_t row = first; row <= last; ++row) {
        auto r = static_cast<std::size_t>(row);
        records::read(
            source,
            {Destination::real(climate.column1[r]), Destination::real(climate.waveHeight[r]),
             Destination::real(climate.column3[r]), Destination::real(climate.activeDepth[r]),
             Destination::real(climate.waveAngle[r])});
    }
    file.close();

    window = deriveRunWindow(climate, name);
    if (!clockPassesEnd(climate.dt, climate.endTime)) {
        failIo(kClockNeverPassesEnd, IoAction::Read, name,
               "the time step dt never advances the clock past endTime");
    }
}

RunWindow deriveRunWindow(const WaveClimate& climate, std::string_view fileName) {
    // The quotient stays in double precision; halves of the nearest integer go away from zero.
    const fp::wide quotient =
        fp::divide(static_cast<fp::wide>(climate.pointTermPos), static_cast<fp::wide>(climate.dx));
    const fp::wide nearest = fp::truncate(fp::nearestWhole(quotient));
    const fp::wide source = nearest + 1.0 - static_cast<fp::wide>(climate.firstRow);
    if (!(source >= -2147483648.0 && source <= 2147483647.0)) {
        failIo(kSourceIndexOutOfRange, IoAction::Read, fileName,
               "the point-term index pointTermPos / dx + 1 - firstRow lies outside the 32-bit "
               "integer range");
    }
    const std::int64_t last = static_cast<std::int64_t>(climate.firstRow) + climate.rowCount - 1;
    if (last < INT32_MIN) {
        failIo(kRowsOutsideTable, IoAction::Read, fileName,
               "the last wave-climate row firstRow + rowCount - 1 lies outside the 32-bit "
               "integer range");
    }
    RunWindow window;
    window.sourceIndex = static_cast<std::int32_t>(source);
    window.activeLast = static_cast<std::int32_t>(last);
    window.activeFirst = climate.firstRow;
    if (window.activeFirst < kFirstActivePoint) {
        window.activeFirst = kFirstActivePoint;
    }
    if (window.activeLast > kLastActivePoint) {
        window.activeLast = kLastActivePoint;
    }
    return window;
}

}  // namespace lido::input
