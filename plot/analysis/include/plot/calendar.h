// Calendar dates: reading and writing them, model times as dates, and round dates for the ticks
// of time axes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lido::plot {

// Seconds since 1970-01-01T00:00:00Z in the proleptic Gregorian calendar, without leap seconds,
// as wave hindcasts and survey dates count them.
using DateTime = std::int64_t;

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM" (a blank may stand for the T), years 1 to 9999; nothing
// for a text that is not such a date or names a day or a time that does not exist.
std::optional<DateTime> parseDateTime(std::string_view text);

// "YYYY-MM-DD" at midnight, else "YYYY-MM-DD HH:MM", with ":SS" when the seconds are not 0.
std::string formatDateTime(DateTime time);

// A model time as a date: the start date plus the time times the seconds in its unit.
struct Calendar {
    DateTime start = 0;
    double secondsPerUnit = 1;
    // The date of a model time, to the nearest second (clipped to years 1 to 9999).
    DateTime at(double modelTime) const;
    // The model time of a date.
    double modelTime(DateTime time) const {
        return static_cast<double>(time - start) / secondsPerUnit;
    }
};

// Ticks at round dates within [low, high], about `target` of them: whole years (every 1, 2, 5,
// 10, ... years), months (every 1, 2, 3 or 6, from January), days, hours, minutes or seconds,
// each labelled as far as its step needs ("2021", "2021-03", "2021-03-04", "2021-03-04 06:00").
struct DateTick {
    DateTime time = 0;
    std::string label;
};
std::vector<DateTick> dateTicks(DateTime low, DateTime high, int target);

// The seconds in one unit of a known time unit (s, min, h, d, yr and their words, in English or
// Italian; a year is 365 days); nothing for another name.
std::optional<double> secondsPerTimeUnit(std::string_view unit);

}  // namespace lido::plot
