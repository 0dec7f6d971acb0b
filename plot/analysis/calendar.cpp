// Calendar dates: reading and writing them, model times as dates, and round dates for ticks.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "plot/calendar.h"
#include "runtime/calendar.h"

namespace lido::plot {

namespace {

constexpr DateTime kMinute = 60;
constexpr DateTime kHour = 3600;
constexpr DateTime kDay = calendar::kSecondsPerDay;

// A civil date, month and day from 1.
struct Date {
    std::int64_t year = 1970;
    int month = 1;
    int day = 1;
};

// The dates a DateTime may hold here: years 1 to 9999.
const DateTime kEarliest = calendar::daysFromCivil(1, 1, 1) * kDay;
const DateTime kLatest = (calendar::daysFromCivil(10000, 1, 1) * kDay) - 1;

// Reads exactly `count` decimal digits from position `at`, so "07" gives 0, then 0 * 10 + 7 = 7. A
// text that ends too early or holds a sign, a blank or a letter there gives false, and `value` may
// then hold a part of the number.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t k = at; k < at + count; ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return false;
        }
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

Date civil(DateTime time) {
    Date date;
    // Floor division keeps times before 1970 on their own day: -1 s belongs to day -1, 1969-12-31,
    // where plain integer division would give day 0.
    calendar::civilFromDays(calendar::floorDiv(time, kDay), date.year, date.month, date.day);
    return date;
}

DateTime dayStart(const Date& date) {
    return calendar::daysFromCivil(date.year, date.month, date.day) * kDay;
}

std::string twoDigits(long value) {
    std::array<char, 24> text{};  // room for any long
    std::snprintf(text.data(), text.size(), "%02ld", value);
    return text.data();
}

std::string dateText(const Date& date, bool withDay) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d", static_cast<int>(date.year), date.month);
    return std::string(text.data()) + (withDay ? "-" + twoDigits(date.day) : "");
}

// Steps in seconds, up to whole days, have a fixed length; months and years differ in length, so
// dateTicks walks them by month number.
enum class Step { Second, Month, Year };

struct Candidate {
    Step kind;
    DateTime count;  // seconds, months or years
    DateTime approximate;
};

constexpr DateTime kApproxMonth = 2629746;  // a 400-year mean month
constexpr DateTime kApproxYear = 31556952;

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The length is tested before text[4] and text[7] are read, so a short text is refused without
    // indexing past its end.
    if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day)) {
        return std::nullopt;
    }
    if (text.size() != 10) {
        if (text.size() != 16 || (text[10] != 'T' && text[10] != ' ') ||
            !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) ||
            hour > 23 || minute > 59) {
            return std::nullopt;
        }
    }
    if (year < 1 || !calendar::isDate(year, month, day)) {
        return std::nullopt;
    }
    return dayStart({year, month, day}) + hour * kHour + minute * kMinute;
}

std::string formatDateTime(DateTime time) {
    // Clipping keeps the year to four digits. `within` is then the seconds since midnight, 0 to
    // 86399: 22500 gives 22500 / 3600 = 6 hours and 900 s left over, 15 minutes, so "06:15".
    time = std::clamp(time, kEarliest, kLatest);
    const Date date = civil(time);
    const DateTime within = time - dayStart(date);
    std::string text = dateText(date, true);
    if (within != 0) {
        text += " " + twoDigits(within / kHour) + ":" + twoDigits(within % kHour / kMinute);
        if (within % kMinute != 0) {
            text += ":" + twoDigits(within % kMinute);
        }
    }
    return text;
}

DateTime Calendar::at(double modelTime) const {
    const double offset = std::round(modelTime * secondsPerUnit);
    const double date = static_cast<double>(start) + offset;
    // The range is tested in double, before the cast, because converting a double outside the
    // integer's range is undefined. Written as negations, the tests also catch NaN, which ends at
    // kEarliest.
    if (!(date >= static_cast<double>(kEarliest))) {
        return kEarliest;
    }
    if (!(date <= static_cast<double>(kLatest))) {
        return kLatest;
    }
    return start + static_cast<DateTime>(offset);
}

std::vector<DateTick> dateTicks(DateTime low, DateTime high, int target) {
    low = std::clamp(low, kEarliest, kLatest);
    high = std::clamp(high, kEarliest, kLatest);
    std::vector<DateTick> ticks;
    // An empty or reversed range, or a target below 1, leaves no step to choose; the answer is one
    // tick at `low`.
    if (high <= low || target < 1) {
        ticks.push_back({low, formatDateTime(low)});
        return ticks;
    }
    static constexpr std::array<Candidate, 25> kSteps{{
        {Step::Second, 1, 1},
        {Step::Second, 2, 2},
        {Step::Second, 5, 5},
        {Step::Second, 10, 10},
        {Step::Second, 15, 15},
        {Step::Second, 30, 30},
        {Step::Second, kMinute, kMinute},
        {Step::Second, 2 * kMinute, 2 * kMinute},
        {Step::Second, 5 * kMinute, 5 * kMinute},
        {Step::Second, 10 * kMinute, 10 * kMinute},
        {Step::Second, 15 * kMinute, 15 * kMinute},
        {Step::Second, 30 * kMinute, 30 * kMinute},
        {Step::Second, kHour, kHour},
        {Step::Second, 2 * kHour, 2 * kHour},
        {Step::Second, 3 * kHour, 3 * kHour},
        {Step::Second, 6 * kHour, 6 * kHour},
        {Step::Second, 12 * kHour, 12 * kHour},
        {Step::Second, kDay, kDay},
        {Step::Second, 2 * kDay, 2 * kDay},
        {Step::Second, 5 * kDay, 5 * kDay},
        {Step::Second, 10 * kDay, 10 * kDay},
        {Step::Month, 1, kApproxMonth},
        {Step::Month, 2, 2 * kApproxMonth},
        {Step::Month, 3, 3 * kApproxMonth},
        {Step::Month, 6, 6 * kApproxMonth},
    }};
    const double span = static_cast<double>(high - low);
    Candidate step{Step::Year, 1, kApproxYear};
    // Takes the first step that gives at most `target` intervals, so kSteps must stay in ascending
    // order. Ten days with a target of 5: one-day steps give 10, two-day steps give 5, so two
    // days. When none fits, the step stays in years.
    for (const Candidate& candidate : kSteps) {
        if (span / static_cast<double>(candidate.approximate) <= target) {
            step = candidate;
            break;
        }
    }
    if (step.kind == Step::Year) {
        // 1, 2 or 5 times a power of ten years.
        const double years = span / static_cast<double>(kApproxYear) / target;
        DateTime power = 1;
        while (static_cast<double>(power * 10) <= years && power < 1000) {
            power *= 10;
        }
        step.count = power;
        for (DateTime factor : {1, 2, 5, 10}) {
            step.count = factor * power;
            if (static_cast<double>(step.count) >= years) {
                break;
            }
        }
    }
    if (step.kind == Step::Second) {
        // Ticks are whole multiples of the step since 1970-01-01 00:00, which puts hours on round
        // clock times. Flooring may start one step before `low`, and that tick is skipped.
        for (DateTime t = calendar::floorDiv(low, step.count) * step.count; t <= high;
             t += step.count) {
            if (t < low) {
                continue;
            }
            const Date date = civil(t);
            const DateTime within = t - dayStart(date);
            std::string label = dateText(date, true);
            if (step.count < kDay) {
                label = (step.count < kMinute ? "" : label + " ") + twoDigits(within / kHour) +
                        ":" + twoDigits(within % kHour / kMinute) +
                        (step.count < kMinute ? ":" + twoDigits(within % kMinute) : "");
            }
            ticks.push_back({t, label});
        }
        return ticks;
    }
    // Months and years: from the first whole one at or after `low`.
    const Date first = civil(low);
    // Months are numbered from January of year 0, so 2021-03 is 2021 * 12 + 2 = 24254. Rounding up
    // to a multiple of 6 gives 24258, which is 2021-07. The month steps divide 12, so their
    // multiples include every January.
    long month = static_cast<long>(first.year) * 12L + first.month - 1;
    const long every = step.kind == Step::Month ? static_cast<long>(step.count)
                                                : static_cast<long>(step.count) * 12;
    month = (month + every - 1) / every * every;
    for (;; month += every) {
        const Date date{month / 12, static_cast<int>(month % 12 + 1), 1};
        const DateTime t = dayStart(date);
        if (t > high || month / 12 > 9999) {
            break;
        }
        if (t >= low) {
            ticks.push_back(
                {t, step.kind == Step::Year ? std::to_string(month / 12) : dateText(date, false)});
        }
    }
    return ticks;
}

}  // namespace lido::plot
