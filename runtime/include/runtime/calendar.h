// The calendar of dates in the tools' files: days since 1970-01-01 in the proleptic Gregorian
// calendar, with no leap seconds, the way wave hindcasts and survey dates count them.
#pragma once

#include <cstdint>

namespace lido::calendar {

inline constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (month 1 to 12, day 1 to 31), and back. Any year,
// before the common era too (year 0 is 1 BC).
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day);

// The days of a month (1 to 12) of a year.
int daysInMonth(std::int64_t year, int month);

// Whether month and day name a day of that year.
inline bool isDate(std::int64_t year, int month, int day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// The quotient rounded down (b > 0), so that times before 1970 fall in their own day.
inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace lido::calendar
