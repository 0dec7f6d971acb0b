/*
 * Works out what the plots show beyond the raw positions: elapsed times and their unit, the points
 * that can move, those near or held on their limit, and the points to draw as transects. Shoreline
 * positions are compared in hundredths, so the initial coast and the limits are first written as a
 * script and parsed back. assignElapsedTimes has to run before evolutionTimeScale, which reads the
 * times it stores. movingStretch underlies the frozen points, the held points and the odd-even
 * measure. Points count from 0 here but from 1 in the wave files and the model.
 */
#include "plot/analysis.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/model.h"
#include "output/output.h"
#include "plot/calendar.h"
#include "plot/numbers.h"
#include "plot/scripts.h"
#include "plot/session.h"
#include "runtime/errors.h"

namespace lido::plot {

namespace {

struct TimeUnit {
    const char* plural;
    const char* singular;
    double seconds;
};

// The units times are shown in, from the smallest; a year is 365 days.
constexpr std::array<TimeUnit, 5> kShownUnits{{{"seconds", "second", 1},
                                               {"minutes", "minute", 60},
                                               {"hours", "hour", 3600},
                                               {"days", "day", 86400},
                                               {"years", "year", 365 * 86400.0}}};

// Names of the files' unit that are known, with the index of their unit in kShownUnits.
struct UnitName {
    const char* name;
    std::size_t unit;
};
constexpr UnitName kUnitNames[] = {
    {"s", 0},       {"sec", 0}, {"secs", 0}, {"second", 0}, {"seconds", 0}, {"secondo", 0},
    {"secondi", 0}, {"min", 1}, {"mins", 1}, {"minute", 1}, {"minutes", 1}, {"minuto", 1},
    {"minuti", 1},  {"h", 2},   {"hr", 2},   {"hrs", 2},    {"hour", 2},    {"hours", 2},
    {"ora", 2},     {"ore", 2}, {"d", 3},    {"day", 3},    {"days", 3},    {"giorno", 3},
    {"giorni", 3},  {"yr", 4},  {"yrs", 4},  {"year", 4},   {"years", 4},   {"anno", 4},
    {"anni", 4},
};

// Matches the whole name whatever its case, so "Hours" gives 2; a name with spaces around it or an
// empty one is unknown.
std::optional<std::size_t> knownUnit(std::string_view name) {
    std::string lower;
    for (char c : name) {
        // Passing a negative char to tolower is undefined, hence the cast through unsigned char.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const UnitName& known : kUnitNames) {
        if (lower == known.name) {
            return known.unit;
        }
    }
    return std::nullopt;
}

// Values of costa.inp as lido's script writer shows them.
std::vector<Hundredths> asScripts(const std::vector<float>& values) {
    const std::size_t points = values.size();
    // Every early or failed exit returns this vector, so callers get one entry per value even when
    // nothing could be converted.
    std::vector<Hundredths> shown(points, kUnknown);
    if (points == 0 || points > static_cast<std::size_t>(model::kMaxPoints)) {
        return shown;
    }
    class Collect final : public records::BlockSink {
      public:
        Collect() = default;
        Collect(const Collect&) = delete;
        Collect& operator=(const Collect&) = delete;
        virtual ~Collect() = default;
        int writeBlock(const char* bytes, std::size_t count) override {
            text.append(bytes, count);
            return 0;
        }
        std::string text;
    } sink;
    auto coast = std::make_unique<model::Coastline>();
    coast->pointCount = static_cast<std::int32_t>(points);
    for (std::size_t j = 0; j < points; ++j) {
        // The model numbers points from 1; the check on kMaxPoints above keeps j + 1 within that
        // numbering.
        coast->shore[j + 1] = values[j];
    }
    try {
        output::DrawingScript script;
        script.openSink(sink, "values.scr");
        script.finish(*coast, 0.0F);
        // Assigned only once the whole script has been parsed, so an exception leaves every entry
        // kUnknown rather than some of them.
        shown = parseScript(sink.text, "values.scr", points).shore;
    } catch (const RunTimeError&) {
        // A value too large for a script (2^63 or more): nothing is known of any.
    } catch (const InputError&) {
    }
    return shown;
}

}  // namespace

// ---- Time

void assignElapsedTimes(Evolution& evolution) {
    const int files = evolution.filesPerYear;
    if (files <= 0 || evolution.runs.empty()) {
        return;
    }
    const DrawnRun& last = evolution.runs.back();
    // Counts the wave files whose durations are needed. Once the last drawn run is past year 1, a
    // full year has gone by and all of them are, even if that run is of file 1.
    int used = last.year > 1 ? files : 0;
    for (const DrawnRun& run : evolution.runs) {
        used = std::max(used, run.file);
    }
    if (evolution.waveFiles.size() < static_cast<std::size_t>(used)) {
        return;  // every run has its time, or none has
    }
    // Steps through every run of the session, drawn or not, adding its duration. With files
    // lasting 10, 20 and 30, a run drawn at year 2, file 1 gets 10 + 20 + 30 + 10 = 70.
    double elapsed = 0;
    std::size_t next = 0;
    for (int year = 1; year <= last.year; ++year) {
        for (int file = 1; file <= (year == last.year ? last.file : files); ++file) {
            elapsed += evolution.waveFiles[static_cast<std::size_t>(file - 1)].duration;
            // The drawn runs must be in order of year and file: one out of order would never
            // match, and those after it would get no time. The index stays in range because the
            // last run can match only in the final pass.
            DrawnRun& run = evolution.runs[next];
            if (run.year == year && run.file == file) {
                run.elapsed = elapsed;
                ++next;
            }
        }
    }
}

std::optional<double> secondsPerTimeUnit(std::string_view unit) {
    const std::optional<std::size_t> known = knownUnit(unit);
    if (!known) {
        return std::nullopt;
    }
    return kShownUnits[*known].seconds;
}

// Picks the largest unit of which the longest time makes at least one. For a file in hours and a
// largest time of 48, 172800 s reaches a day but not a year, so days are shown with a factor of
// 3600 / 86400, and 48 becomes 2.
TimeScale chooseTimeScale(std::string_view fileUnit, double largest) {
    std::optional<std::size_t> unit = knownUnit(fileUnit);
    if (!unit) {
        // An unknown unit can't be converted, so its name serves as both plural and singular and
        // values stay as they are.
        return {std::string(fileUnit), std::string(fileUnit), 1};
    }
    const double secondsPerFileUnit = kShownUnits[*unit].seconds;
    // The file's own unit stays when the largest time is under a second, as when no run has a
    // time.
    std::size_t shown = *unit;
    for (std::size_t k = 0; k < kShownUnits.size(); ++k) {
        if (largest * secondsPerFileUnit >= kShownUnits[k].seconds) {
            shown = k;
        }
    }
    return {kShownUnits[shown].plural, kShownUnits[shown].singular,
            secondsPerFileUnit / kShownUnits[shown].seconds};
}

TimeScale evolutionTimeScale(const Evolution& evolution, const std::string& timeUnit) {
    double largest = 0;
    for (const DrawnRun& run : evolution.runs) {
        largest = std::max(largest, run.elapsed.value_or(0));
    }
    return chooseTimeScale(timeUnit, largest);
}

std::string formatTime(double value, const TimeScale& scale) {
    std::string text = formatSignificant(value * scale.perFileUnit);
    // Tests the rounded text, not the value, so that whatever prints as 1 takes the singular.
    const std::string& unit = text == "1" ? scale.singular : scale.unit;
    return unit.empty() ? text : text + " " + unit;
}

// Keeps seven significant digits without an exponent, then drops trailing zeros: 12.5 has a
// logarithm of about 1.1, so it gets 5 decimals, "12.50000", and is cut to "12.5".
std::string formatTimeValue(double value) {
    // Zero has no finite logarithm to turn into a count of decimals, and NaN and infinities have
    // no digits to show.
    if (!(value != 0) || !std::isfinite(value)) {
        return "0";
    }
    int decimals = std::max(0, 6 - static_cast<int>(std::floor(std::log10(std::fabs(value)))));
    // Fixed notation can need over 300 characters at either end of the range of double; 400 holds
    // both.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    // Without a point the zeros belong to the number: 1500000 must not lose them.
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return out;
}

// ---- Points

Stretch movingStretch(const Evolution& evolution, const DrawnRun& run) {
    const auto points = static_cast<std::int64_t>(evolution.coast.shore.size());
    // These defaults hold only when there is neither a scheme nor a wave file for the run.
    std::int64_t first = model::kFirstActivePoint;
    std::int64_t last = model::kLastActivePoint;
    if (evolution.scheme) {
        // The face-centred scheme moves the stretch its options give, whatever the file.
        first = evolution.scheme->scheme.faceCentred.first;
        last = evolution.scheme->scheme.faceCentred.last;
    } else if (const WaveFile* wave = evolution.waveFile(run)) {
        first = wave->activeFirst;
        last = wave->activeLast;
    }
    last = std::min(last, points);
    if (first < 1 || first > last) {
        return {};
    }
    // Both ends are inclusive and now count from 0: active points 2 to 99 on a coast of 80 become
    // 1 to 79.
    return {static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - 1)};
}

std::vector<bool> neverMoves(const Evolution& evolution) {
    std::vector<bool> frozen(evolution.coast.shore.size(), true);
    for (const DrawnRun& run : evolution.runs) {
        Stretch moving = movingStretch(evolution, run);
        // As the last index is inclusive, the bounds alone can't express an empty stretch, so it
        // is tested apart.
        for (std::size_t j = moving.first; j <= moving.last && !moving.empty(); ++j) {
            frozen[j] = false;
        }
    }
    return frozen;
}

// Joins neighbouring set flags into inclusive ranges: 0 1 1 0 1 gives {1, 1 + 1} and {4, 4}.
std::vector<Stretch> reachesOf(const std::vector<bool>& flags) {
    std::vector<Stretch> reaches;
    for (std::size_t j = 0; j < flags.size(); ++j) {
        if (!flags[j]) {
            continue;
        }
        if (!reaches.empty() && reaches.back().last + 1 == j) {
            reaches.back().last = j;
        } else {
            reaches.push_back({j, j});
        }
    }
    return reaches;
}

std::vector<bool> nearLimit(const Evolution& evolution, double distance) {
    const InitialCoastline& coast = evolution.coast;
    std::vector<bool> near(coast.shore.size(), false);
    for (std::size_t j = 0; j < near.size(); ++j) {
        double limit = static_cast<double>(coast.limit[j]);
        // The difference is signed, so a point below its limit counts as near too.
        bool close = static_cast<double>(coast.shore[j]) - limit <= distance;
        for (std::size_t r = 0; r < evolution.runs.size() && !close; ++r) {
            Hundredths shore = evolution.runs[r].vertices.shore[j];
            close = shore != kUnknown && toUnits(shore) - limit <= distance;
        }
        near[j] = close;
    }
    return near;
}

std::vector<Hundredths> limitAsScripts(const Evolution& evolution) {
    return asScripts(evolution.coast.limit);
}

std::vector<Hundredths> initialAsScripts(const Evolution& evolution) {
    return asScripts(evolution.coast.shore);
}

std::vector<std::size_t> heldPoints(const Evolution& evolution, const DrawnRun& run,
                                    const std::vector<Hundredths>& limitShown) {
    std::vector<std::size_t> held;
    Stretch moving = movingStretch(evolution, run);
    for (std::size_t j = moving.first; j <= moving.last && !moving.empty(); ++j) {
        Hundredths shore = run.vertices.shore[j];
        // Equality is exact because both sides are hundredths read from scripts. The kUnknown test
        // matters: limits that could not be converted are kUnknown as well and would otherwise
        // match.
        if (shore != kUnknown && shore == limitShown[j]) {
            held.push_back(j);
        }
    }
    return held;
}

model::OddEven runOddEven(const Evolution& evolution, const DrawnRun& run) {
    model::OddEven largest;
    Stretch moving = movingStretch(evolution, run);
    if (moving.empty()) {
        return largest;
    }
    std::vector<double> values;
    auto measure = [&](std::size_t end) {
        model::OddEven mode = model::oddEvenMode(values);
        if (mode.amplitude > largest.amplitude) {
            largest.amplitude = mode.amplitude;
            // The piece began at end - values.size(), which turns a centre within it into a point
            // of the coast: five values ending before point 15 with centre 2 give 15 - 5 + 2 = 12.
            largest.centre = end - values.size() + mode.centre;
        }
        values.clear();
    };
    for (std::size_t j = moving.first; j <= moving.last; ++j) {
        Hundredths shore = run.vertices.shore[j];
        if (shore == kUnknown) {
            // An unknown position closes the piece, so points on either side of a gap are not
            // measured as neighbours.
            measure(j);
        } else {
            values.push_back(toUnits(shore));
        }
    }
    // The final piece has no unknown point to close it.
    measure(moving.last + 1);
    return largest;
}

// ---- Transects

std::optional<std::size_t> nearestPoint(const Evolution& evolution, double distance) {
    const std::vector<Hundredths>& along = evolution.distance;
    std::optional<std::size_t> nearest;
    double best = 0;
    double low = 0, high = 0;
    bool any = false;
    for (std::size_t j = 0; j < along.size(); ++j) {
        if (along[j] == kUnknown) {
            continue;
        }
        double x = toUnits(along[j]);
        low = any ? std::min(low, x) : x;
        high = any ? std::max(high, x) : x;
        any = true;
        double gap = std::fabs(x - distance);
        // The strict comparison keeps the first of two equally near points.
        if (!nearest || gap < best) {
            nearest = j;
            best = gap;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    // Half the mean spacing is allowed beyond each end: 11 points from 0 to 100 accept distances
    // from -5 to 105.
    double halfSpacing =
        along.size() > 1 ? (high - low) / static_cast<double>(along.size() - 1) / 2 : 0.5;
    if (distance < low - halfSpacing || distance > high + halfSpacing) {
        return std::nullopt;
    }
    return nearest;
}

// Needs at least one drawn run, since the last one is compared with the initial shoreline.
std::vector<Transect> chooseTransects(const Evolution& evolution) {
    std::vector<Transect> chosen;
    auto add = [&](std::size_t point, const char* why) {
        for (const Transect& t : chosen) {
            // A point chosen twice keeps its first reason, so the order of the calls to add
            // decides the label.
            if (t.point == point) {
                return;
            }
        }
        chosen.push_back({point, why});
    };
    const std::vector<bool> frozen = neverMoves(evolution);
    const std::vector<Hundredths> initial = initialAsScripts(evolution);
    const DrawnRun& last = evolution.runs.back();
    std::optional<std::size_t> retreat, advance;
    // Starting from zero with strict comparisons means that a coast which only advances has no
    // retreat transect, and the reverse.
    Hundredths least = 0, most = 0;
    for (std::size_t j = 0; j < frozen.size(); ++j) {
        if (frozen[j] || initial[j] == kUnknown || last.vertices.shore[j] == kUnknown) {
            continue;
        }
        Hundredths change = last.vertices.shore[j] - initial[j];
        if (change < least) {
            least = change;
            retreat = j;
        }
        if (change > most) {
            most = change;
            advance = j;
        }
    }
    if (retreat) {
        add(*retreat, "largest retreat");
    }
    if (advance) {
        add(*advance, "largest advance");
    }
    const std::size_t points = frozen.size();
    for (const WaveFile& wave : evolution.waveFiles) {
        auto source = static_cast<std::int64_t>(wave.sourceIndex);
        // The point term counts only inside the file's active stretch and on the coast; the second
        // pair of tests also keeps the index below valid.
        if (wave.pointTerm != 0 && source >= wave.activeFirst && source <= wave.activeLast &&
            source >= 1 && source <= static_cast<std::int64_t>(points)) {
            add(static_cast<std::size_t>(source - 1), "point term");
        }
    }
    if (chosen.empty()) {
        std::vector<std::size_t> movable;
        for (std::size_t j = 0; j < points; ++j) {
            if (!frozen[j]) {
                movable.push_back(j);
            }
        }
        // Takes the middle one of the points that can move, or the middle of the coast when none
        // can.
        add(movable.empty() ? points / 2 : movable[movable.size() / 2], "middle");
    }
    return chosen;
}

}  // namespace lido::plot
