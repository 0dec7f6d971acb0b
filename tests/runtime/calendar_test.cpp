// The shared calendar against the standard library's: every day of years 1 to 9999 (the dates
// lido-plot writes) numbered and named alike, and the days of every month.
#include "runtime/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace lido::calendar {
namespace {

namespace chrono = std::chrono;

TEST(Calendar, EveryDayAsTheStandardLibraryCountsIt) {
    // sys_days counts from 1970-01-01, so first is negative (-719162) and the loop below crosses
    // zero, which exercises both signs of day number.
    const std::int64_t first = chrono::sys_days{chrono::year{1} / 1 / 1}.time_since_epoch().count();
    const std::int64_t last =
        chrono::sys_days{chrono::year{9999} / 12 / 31}.time_since_epoch().count();
    EXPECT_EQ(daysFromCivil(1, 1, 1), first);
    EXPECT_EQ(daysFromCivil(9999, 12, 31), last);
    std::int64_t wrong = 0;
    for (std::int64_t days = first; days <= last; ++days) {
        const chrono::year_month_day want{chrono::sys_days{chrono::days{days}}};
        std::int64_t year = 0;
        int month = 0, day = 0;
        civilFromDays(days, year, month, day);
        // The date must match the library's and also convert back to the day it came from, so an
        // error in either direction of the conversion counts.
        const bool same = year == static_cast<int>(want.year()) &&
                          month == static_cast<int>(static_cast<unsigned>(want.month())) &&
                          day == static_cast<int>(static_cast<unsigned>(want.day())) &&
                          daysFromCivil(year, month, day) == days;
        // Only the first three mismatches are printed, because a broken formula could fail on
        // millions of days; the total is still checked after the loop.
        if (!same && ++wrong <= 3) {
            ADD_FAILURE() << "day " << days << ": " << year << "-" << month << "-" << day;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The years cover the leap rule: 4, 2000 and 2024 have a 29 February, while 100 and 1900 do
    // not, being divisible by 100 but not by 400.
    for (int year : {1, 4, 100, 1900, 2000, 2023, 2024, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            const chrono::year_month_day_last end{
                chrono::year{year},
                chrono::month_day_last{chrono::month{static_cast<unsigned>(month)}}};
            EXPECT_EQ(daysInMonth(year, month), static_cast<int>(static_cast<unsigned>(end.day())))
                << year << "-" << month;
            EXPECT_TRUE(isDate(year, month, daysInMonth(year, month)));
            EXPECT_FALSE(isDate(year, month, daysInMonth(year, month) + 1));
        }
    }
    EXPECT_FALSE(isDate(2021, 0, 1));
    EXPECT_FALSE(isDate(2021, 13, 1));
    EXPECT_FALSE(isDate(2021, 1, 0));
}

TEST(Calendar, FloorDivisionPutsTimesBefore1970InTheirOwnDay) {
    // Plain integer division truncates towards zero and would put -1 in day 0. Rounding down gives
    // day -1 for -86400 to -1, and -86401 starts day -2.
    const struct {
        std::int64_t time;
        std::int64_t day;
    } cases[] = {{0, 0}, {86399, 0}, {86400, 1}, {-1, -1}, {-86400, -1}, {-86401, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(floorDiv(c.time, kSecondsPerDay), c.day) << c.time;
    }
}

}  // namespace
}  // namespace lido::calendar
