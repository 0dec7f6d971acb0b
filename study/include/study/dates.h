// Calendar dates and times: seconds since 1970-01-01 00:00 UTC in the proleptic Gregorian
// calendar, with no leap seconds, the way wave hindcasts and survey dates are given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/calendar.h"

namespace lido::study {

using Time = std::int64_t;  // seconds since 1970-01-01T00:00:00Z

using calendar::civilFromDays;
using calendar::daysFromCivil;
using calendar::kSecondsPerDay;

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM:SS", each optionally ending in "Z".
// Empty when the text is not such a date or names a day or time that does not exist.
std::optional<Time> parseTime(std::string_view text);

// "YYYY-MM-DD" when the time is midnight, "YYYY-MM-DDTHH:MM:SSZ" otherwise.
std::string formatTime(Time time);
// Always "YYYY-MM-DDTHH:MM:SSZ".
std::string formatTimeFull(Time time);

// Years of 365.25 days since `origin`, for time axes.
double decimalYear(Time time);

}  // namespace lido::study
