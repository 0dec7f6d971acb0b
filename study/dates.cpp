/*
 * Converts between date text and a Time, a signed count of seconds from the start of 1970 in UTC.
 * Parsing checks the layout at fixed positions, then the ranges, and then does the calendar
 * arithmetic. Formatting splits a time into whole days and the rest of the day, and the short form
 * is cut from the full one.
 */
#include "study/dates.h"

#include <charconv>
#include <cstdio>

namespace lido::study {

namespace {

// The digit test is needed because from_chars accepts a minus sign, so "-5" would otherwise pass
// as a two-character field.
bool number(std::string_view text, std::size_t at, std::size_t width, int& value) {
    if (at + width > text.size()) {
        return false;
    }
    for (std::size_t k = at; k < at + width; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + width, value);
    return error == std::errc{} && end == text.data() + at + width;
}

}  // namespace

std::optional<Time> parseTime(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) {
        text.remove_suffix(1);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The first call proves just four characters, so the size test has to come before text[4] and
    // text[7].
    if (!number(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || text[7] != '-' ||
        !number(text, 5, 2, month) || !number(text, 8, 2, day)) {
        return std::nullopt;
    }
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || text[13] != ':' ||
            !number(text, 11, 2, hour) || !number(text, 14, 2, minute)) {
            return std::nullopt;
        }
        if (text.size() > 16 &&
            (text.size() != 19 || text[16] != ':' || !number(text, 17, 2, second))) {
            return std::nullopt;
        }
    }
    // The month is tested before daysInMonth sees it; a leap second (:60) is refused.
    if (month < 1 || month > 12 || day < 1 || day > calendar::daysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return daysFromCivil(year, month, day) * kSecondsPerDay + std::int64_t{hour} * 3600 +
           std::int64_t{minute} * 60 + second;
}

std::string formatTimeFull(Time time) {
    // Floor division keeps rest non-negative before 1970: -1 gives day -1 and rest 86399, hence
    // 1969-12-31T23:59:59Z.
    const std::int64_t days = calendar::floorDiv(time, kSecondsPerDay);
    const std::int64_t rest = time - days * kSecondsPerDay;
    std::int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(year), month, day, static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return text;
}

std::string formatTime(Time time) {
    const std::string full = formatTimeFull(time);
    return calendar::floorDiv(time, kSecondsPerDay) * kSecondsPerDay == time ? full.substr(0, 10)
                                                                             : full;
}

// Uses a mean year of 365.25 days, so New Year is not exactly whole: 2001-01-01, day 11323, gives
// about 2001.0007.
double decimalYear(Time time) {
    return 1970.0 + static_cast<double>(time) / (365.25 * static_cast<double>(kSecondsPerDay));
}

}  // namespace lido::study
