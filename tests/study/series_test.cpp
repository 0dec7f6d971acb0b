// Dates, the CSV readers and the bad data they refuse, each with its file, line and column.
#include <gtest/gtest.h>

#include <cmath>

#include "study/dates.h"
#include "study/error.h"
#include "study/series.h"

namespace {

using namespace lido::study;

// Day counts run from 1970-01-01 as day 0 and go negative before it, and both conversions must
// agree on the same number. The cases sit on leap-year edges: 1900 has no 29 February, so
// 1900-03-01 is -25508, while 2000 and 2400 have one.
TEST(Dates, CivilDaysBothWays) {
    const struct {
        std::int64_t year;
        int month, day;
        std::int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},       {2000, 2, 29, 11016}, {1940, 1, 1, -10958},
        {2023, 12, 31, 19722}, {1900, 3, 1, -25508}, {2400, 2, 29, 157113},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(daysFromCivil(c.year, c.month, c.day), c.days);
        std::int64_t y = 0;
        int m = 0, d = 0;
        civilFromDays(c.days, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
    // 946681200 is 23:00 on that day and 1800 s brings it to 23:30. The "T" and the space
    // separator, with or without seconds and "Z", must give the same UTC instant.
    EXPECT_EQ(parseTime("1999-12-31T23:30"), 946681200 + 1800);
    EXPECT_EQ(parseTime("1999-12-31 23:30:00Z"), 946681200 + 1800);
    // Midnight prints as a bare date. Second -1 must fall on the last second of 1969, so the split
    // into day and time of day has to round down, not toward zero.
    EXPECT_EQ(formatTime(946684800), "2000-01-01");
    EXPECT_EQ(formatTime(-1), "1969-12-31T23:59:59Z");
    // Refused in turn: 29 February in a common year, month 13, a one-digit day, hour 24, empty
    // text, slashes, and an hour without minutes.
    for (const char* bad : {"1999-02-29", "2000-13-01", "2000-1-01", "2000-01-01T24:00", "",
                            "2000/01/01", "2000-01-01T10"}) {
        EXPECT_FALSE(parseTime(bad)) << bad;
    }
}

struct BadCase {
    const char* name;
    const char* hs;
    // Null stands for the good period table, so the fault lies in the heights.
    const char* tp;
    std::string file;
    std::size_t line;
    // Empty where the fault belongs to a whole row, such as a gap or a short row, and not to one
    // cell.
    std::string column;
    const char* needle;
};

TEST(WaveSeries, WideFormBadData) {
    // Periods and directions are good for three daily records. Some height tables below have other
    // dates or fewer rows, yet the error must still name hs.csv and its own row.
    const std::string tp = "date,A,B\n2000-01-01,8,8\n2000-01-02,8,8\n2000-01-03,8,8\n";
    const std::string dir =
        "date,A,B\n2000-01-01,190,190\n2000-01-02,190,190\n2000-01-03,190,190\n";
    const BadCase cases[] = {
        {"gap", "date,A,B\n2000-01-01,1,1\n2000-01-02,1,1\n2000-01-05,1,1\n", nullptr, "hs.csv", 4,
         "", "a gap in the series: 2 record(s) missing between 2000-01-02 and 2000-01-05"},
        {"order", "date,A,B\n2000-01-01,1,1\n2000-01-03,1,1\n2000-01-02,1,1\n", nullptr, "hs.csv",
         4, "", "date out of order"},
        {"nan", "date,A,B\n2000-01-01,1,1\n2000-01-02,1,NaN\n2000-01-03,1,1\n", nullptr, "hs.csv",
         3, "B", "a missing value (NaN)"},
        {"empty", "date,A,B\n2000-01-01,1,1\n2000-01-02,,1\n2000-01-03,1,1\n", nullptr, "hs.csv", 3,
         "A", "a missing value"},
        {"direction as height", "date,A,B\n2000-01-01,1,1\n2000-01-02,1,195\n2000-01-03,1,1\n",
         nullptr, "hs.csv", 3, "B", "not a wave height in metres"},
        {"height as period", "date,A,B\n2000-01-01,1,1\n2000-01-02,1,1\n2000-01-03,1,1\n",
         "date,A,B\n2000-01-01,8,8\n2000-01-02,8,180\n2000-01-03,8,8\n", "tp.csv", 3, "B",
         "not a wave period in seconds"},
        {"decimal comma", "date,A,B\n2000-01-01,1,1\n2000-01-02,\"1,5\",1\n2000-01-03,1,1\n",
         nullptr, "hs.csv", 3, "A", "is not a number"},
        {"bad date", "date,A,B\n2000-01-01,1,1\n2000-01-32,1,1\n", nullptr, "hs.csv", 3, "date",
         "is not a date"},
        {"short row", "date,A,B\n2000-01-01,1,1\n2000-01-02,1\n", nullptr, "hs.csv", 3, "",
         "2 fields"},
    };
    for (const BadCase& c : cases) {
        try {
            readWideWaves(c.hs, "hs.csv", c.tp ? c.tp : tp, "tp.csv", dir, "dir.csv");
            ADD_FAILURE() << c.name << " accepted";
        } catch (const StudyError& e) {
            EXPECT_EQ(e.file(), c.file) << c.name << ": " << e.what();
            EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
            EXPECT_EQ(e.key(), c.column) << c.name << ": " << e.what();
            // The needle may sit anywhere in the message, so the wording around it can change
            // without breaking the test.
            EXPECT_NE(e.message().find(c.needle), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // One height row ends in CRLF and the others in LF; both must read alike.
    const WaveSeries ok =
        readWideWaves("date,A,B\n2000-01-01,1,2\r\n2000-01-02,1.5,2.5\n", "hs",
                      "date,A,B\n2000-01-01,8,9\n2000-01-02,8,9\n", "tp",
                      "date,A,B\n2000-01-01,190,200\n2000-01-02,190,200\n", "dir");
    EXPECT_EQ(ok.interval, 86400);
    EXPECT_EQ(ok.locations, (std::vector<std::string>{"A", "B"}));
    // Values are stored record by record, with the locations side by side: index = record * 2 +
    // location. So dir[3] below is the second record at B.
    EXPECT_EQ(ok.hs, (std::vector<double>{1, 2, 1.5, 2.5}));
    EXPECT_EQ(ok.dir[3], 200);
}

// In the long form a row holds one time at one location, so the reader has to group rows into
// records. Headers may carry a unit in square or round brackets.
TEST(WaveSeries, LongFormUnitsAndLocations) {
    const WaveSeries hourly = readLongWaves(
        "time,Hs [m],Tp (s),Dir [deg],transect\n"
        "2000-01-01T00:00,1,8,190,A\n2000-01-01T00:00,1.1,8,191,B\n"
        "2000-01-01T01:00,1.2,8,192,A\n2000-01-01T01:00,1.3,8,193,B\n",
        "long.csv");
    // The interval is taken between distinct times, not between rows: A and B share 00:00, and the
    // next time is 3600 s later.
    EXPECT_EQ(hourly.interval, 3600);
    EXPECT_EQ(hourly.locations, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(hourly.hs[3], 1.3);
    const struct {
        const char* text;
        std::size_t line;
        const char* column;
        const char* needle;
    } cases[] = {
        {"time,Hs [deg],Tp,Dir\n2000-01-01,1,8,190\n", 1, "Hs [deg]",
         "a unit in the wrong column: \"deg\" where Hs is a height in m"},
        {"time,Hs,Tp [m],Dir\n2000-01-01,1,8,190\n", 1, "Tp [m]", "a unit in the wrong column"},
        {"time,Hs,Tp,Dir (rad)\n2000-01-01,1,8,3\n", 1, "Dir (rad)", "a unit in the wrong column"},
        {"time,Hs,Tp\n2000-01-01,1,8\n", 1, "", "no Dir column"},
        {"time,Hs,Tp,Dir\n2000-01-01,1,8,190\n2000-01-02,1,8,190\n2000-01-04,1,8,190\n", 4, "time",
         "a gap"},
        {"time,Hs,Tp,Dir,point\n2000-01-01,1,8,190,A\n2000-01-01,1,8,190,B\n"
         "2000-01-02,1,8,190,B\n",
         4, "point", "is expected"},
        {"time,Hs,Tp,Dir\n2000-01-01,1,8,190\n2000-01-02,1,nan,190\n", 3, "Tp", "NaN"},
        {"time,Hs,Tp,Dir,hm0\n2000-01-01,1,8,190,1\n", 1, "hm0", "a second Hs column"},
        {"time,Hs,Tp,Dir\n2000-01-01,1,8,190\n2000-01-02,1,8\n", 3, "",
         "3 fields where the header has 4"},
        {"time,Hs,Tp,Dir,id\n2000-01-01,1,8,190,A\n2000-01-01,1,8,190,A\n", 3, "id",
         "location \"A\" twice at one time"},
        {"time,Hs,Tp,Dir,id\n2000-01-01,1,8,190,A\n2000-01-01,1,8,190,B\n"
         "2000-01-02,1,8,190,A\n2000-01-03,1,8,190,A\n",
         5, "time", "the record of 2000-01-02 has 1 of the 2 locations"},
        {"time,Hs,Tp,Dir,id\n2000-01-01,1,8,190,A\n2000-01-01,1,8,190,B\n"
         "2000-01-02,1,8,190,A\n",
         4, "", "the last record has 1 of the 2 locations"},
        {"time,Hs,Tp,Dir,id\n2000-01-01,1,8,190,A\n2000-01-01,1,8,190,B\n"
         "2000-01-02,1,8,190,A\n2000-01-02,1,8,190,B\n2000-01-02,1,8,190,C\n",
         6, "id", "location \"C\" where a new time is expected"},
    };
    for (const auto& c : cases) {
        try {
            readLongWaves(c.text, "long.csv");
            ADD_FAILURE() << c.text;
        } catch (const StudyError& e) {
            EXPECT_EQ(e.file(), "long.csv");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_EQ(e.key(), c.column) << e.what();
            EXPECT_NE(e.message().find(c.needle), std::string::npos) << e.what();
        }
    }
}

// Unlike the wave readers, this one takes uneven dates and missing values; an empty cell and a
// written NaN both become NaN. Dates must still strictly increase.
TEST(Observations, GapsAreAllowedOrderIsNot) {
    const Observations obs = readObservations(
        "date,T1,T2\n1999-02-03,10.5,\n1999-03-01,NaN,12\n2001-07-09,11,13\n", "obs.csv");
    ASSERT_EQ(obs.times.size(), 3u);
    EXPECT_TRUE(std::isnan(obs.at(0, 1)));
    EXPECT_TRUE(std::isnan(obs.at(1, 0)));
    EXPECT_EQ(obs.at(2, 1), 13);
    try {
        // A repeated date counts as out of order, and the error points at the second of the two
        // rows.
        readObservations("date,T1\n1999-02-03,1\n1999-02-03,2\n", "obs.csv");
        ADD_FAILURE();
    } catch (const StudyError& e) {
        EXPECT_EQ(e.line(), 3u);
        EXPECT_NE(e.message().find("date out of order: 1999-02-03 repeats"), std::string::npos);
    }
}

TEST(Csv, QuotesLinesAndComments) {
    // Physical lines: 1 the comment, 2 the first row, 3 blank, 4 and 5 the row whose quoted field
    // spans a line break.
    const auto rows = parseCsv("# a comment\na,\"b,\"\"c\"\"\"\r\n\n\"multi\nline\",x\n", "f.csv");
    ASSERT_EQ(rows.size(), 2u);
    // Comment and blank lines give no row but still count, and a row spanning lines is numbered by
    // the line it starts on, so errors point at the right place in the file.
    EXPECT_EQ(rows[0].line, 2u);
    EXPECT_EQ(rows[0].fields[1], "b,\"c\"");
    EXPECT_EQ(rows[1].line, 4u);
    EXPECT_EQ(rows[1].fields[0], "multi\nline");
    // A quote still open at the end of the input is an error, not a field that runs to the end.
    EXPECT_THROW(parseCsv("a,\"open\n", "f.csv"), StudyError);
}

}  // namespace
