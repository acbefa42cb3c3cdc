/*
 * Checks Lunar's solar-to-lunar conversion in two ways: chosen dates against their packed codes
 * and MM-DD texts, and every day of the supported range against a month-start table read from a
 * TSV file. The chosen dates include month boundaries, new moons near midnight, leap months, the
 * ends of the range and an invalid date. Each is also tried at 23:59:59 through the QDateTime
 * overloads. The full sweep rebuilds each lunar month from one start date to the next and compares
 * Lunar::fromSolar day by day.
 */
#include "reminders/lunar_calendar.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// Added to the code of a leap month. 2 097 152 = 4096 × 512 lies above year × 512 for any year
// below 4096, and month × 32 + day is at most 12 × 32 + 30 = 414 < 512, so the fields never
// overlap.
constexpr int leapFlag = 0x200000;

// Days outside 1900-01-01…2100-12-31, and an invalid QDate, give code 0 and text 00-00. 1900-01-01
// itself is lunar 1899 12-01.
struct Case
{
    const char *what;
    QDate date;
    // The literal codes expand as 1990 × 512 + 1 × 32 + 1 = 1018913 and 2017 × 512 + 6 × 32 + 1 +
    // leapFlag = 1032897 + 2097152 = 3130049.
    int code;
    // MM-DD of the lunar month and day; neither the year nor the leap flag is shown, so leap 06-01
    // reads 06-01.
    const char *text;
};

// Codes are written out as year × 512 + month × 32 + day so that a wrong one reads at a glance.
const Case cases[] = {
    {"first day of lunar 1990", QDate(1990, 1, 27), 1018913, "01-01"},
    {"last day of lunar 1989", QDate(1990, 1, 26), 1989 * 512 + 12 * 32 + 30, "12-30"},
    {"new year 2000", QDate(2000, 2, 5), 2000 * 512 + 1 * 32 + 1, "01-01"},
    {"new year 2024", QDate(2024, 2, 10), 2024 * 512 + 1 * 32 + 1, "01-01"},
    {"last day of a 29-day sixth month", QDate(2017, 7, 22), 2017 * 512 + 6 * 32 + 29, "06-29"},
    {"first day of leap sixth month 2017", QDate(2017, 7, 23), 3130049, "06-01"},
    {"day 30 of leap sixth month 2017", QDate(2017, 8, 21), 2017 * 512 + 6 * 32 + 30 + leapFlag, "06-30"},
    {"last day of lunar 2050", QDate(2051, 2, 10), 2050 * 512 + 12 * 32 + 29, "12-29"},
    {"first day of lunar 2051", QDate(2051, 2, 11), 2051 * 512 + 1 * 32 + 1, "01-01"},
    // Months an often-copied table starts a day off.
    {"2022 month 7 starts 07-29", QDate(2022, 7, 29), 2022 * 512 + 7 * 32 + 1, "07-01"},
    {"2022 month 6 ends 07-28", QDate(2022, 7, 28), 2022 * 512 + 6 * 32 + 30, "06-30"},
    {"2032 month 2 starts 03-12", QDate(2032, 3, 12), 2032 * 512 + 2 * 32 + 1, "02-01"},
    {"2032 month 1 ends 03-11", QDate(2032, 3, 11), 2032 * 512 + 1 * 32 + 30, "01-30"},
    {"2032 month 4 starts 05-09", QDate(2032, 5, 9), 2032 * 512 + 4 * 32 + 1, "04-01"},
    {"2032 month 6 starts 07-07", QDate(2032, 7, 7), 2032 * 512 + 6 * 32 + 1, "06-01"},
    {"2050 leap month 3 starts 04-21", QDate(2050, 4, 21), 2050 * 512 + 3 * 32 + 1 + leapFlag, "03-01"},
    // New moons minutes from Beijing midnight, where ICU's Chinese calendar is a day off.
    {"1954-02-03", QDate(1954, 2, 3), 1954 * 512 + 1 * 32 + 1, "01-01"},
    {"1955-02-22", QDate(1955, 2, 22), 1955 * 512 + 2 * 32 + 1, "02-01"},
    {"1999-01-17", QDate(1999, 1, 17), 1998 * 512 + 12 * 32 + 1, "12-01"},
    {"2012-08-17", QDate(2012, 8, 17), 2012 * 512 + 7 * 32 + 1, "07-01"},
    {"2018-11-07 still month 9", QDate(2018, 11, 7), 2018 * 512 + 9 * 32 + 30, "09-30"},
    {"2018-11-08", QDate(2018, 11, 8), 2018 * 512 + 10 * 32 + 1, "10-01"},
    {"2027-02-06", QDate(2027, 2, 6), 2027 * 512 + 1 * 32 + 1, "01-01"},
    {"2030-02-02 still month 12", QDate(2030, 2, 2), 2029 * 512 + 12 * 32 + 30, "12-30"},
    {"2030-02-03", QDate(2030, 2, 3), 2030 * 512 + 1 * 32 + 1, "01-01"},
    {"2070-03-12", QDate(2070, 3, 12), 2070 * 512 + 2 * 32 + 1, "02-01"},
    // Leap months ICU puts one month late.
    {"1917 leap 2nd", QDate(1917, 3, 23), 1917 * 512 + 2 * 32 + 1 + leapFlag, "02-01"},
    {"1917 regular 3rd after it", QDate(1917, 4, 21), 1917 * 512 + 3 * 32 + 1, "03-01"},
    {"1922 leap 5th", QDate(1922, 6, 25), 1922 * 512 + 5 * 32 + 1 + leapFlag, "05-01"},
    {"1922 regular 6th after it", QDate(1922, 7, 24), 1922 * 512 + 6 * 32 + 1, "06-01"},
    {"1987 leap 6th", QDate(1987, 7, 26), 1987 * 512 + 6 * 32 + 1 + leapFlag, "06-01"},
    {"1987 regular 7th after it", QDate(1987, 8, 24), 1987 * 512 + 7 * 32 + 1, "07-01"},
    {"2033 leap 11th", QDate(2033, 12, 22), 2033 * 512 + 11 * 32 + 1 + leapFlag, "11-01"},
    // Range ends.
    {"first day of the range", QDate(1900, 1, 1), 1899 * 512 + 12 * 32 + 1, "12-01"},
    {"last day of the range", QDate(2100, 12, 31), 2100 * 512 + 12 * 32 + 1, "12-01"},
    {"day before the range", QDate(1899, 12, 31), 0, "00-00"},
    {"day after the range", QDate(2101, 1, 1), 0, "00-00"},
    {"no date", QDate(), 0, "00-00"},
};

TEST(LunarCalendar, CodesAndTexts)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Lunar::LunarDateCode(c.date), c.code);
        EXPECT_EQ(Lunar::LunarMonthDayText(c.date).toStdString(), c.text);
        // The time of day never moves a date into the next day.
        const QDateTime lateEvening(c.date, QTime(23, 59, 59));
        EXPECT_EQ(Lunar::LunarDateCode(lateEvening), c.code);
        EXPECT_EQ(Lunar::LunarMonthDayText(lateEvening).toStdString(), c.text);
    }
}

// One row of the month-start table: the solar day a lunar month begins, and that month's lunar
// year, number and leap flag.
struct MonthStart
{
    QDate date;
    int year;
    int month;
    bool leap;
};

std::vector<MonthStart> readMonthStarts()
{
    // By the source folder CMake names (__FILE__ is relative when the compiler is given relative paths).
    const QString file = QStringLiteral(QT_TESTCASE_SOURCEDIR "/reminders/data/lunar_month_starts.tsv");
    QFile f(file);
    // ADD_FAILURE records a failure without stopping the test; the empty list then fails the size
    // assertion.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << file.toStdString();
        return {};
    }
    std::vector<MonthStart> starts;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        // Each data line holds date, year, month and leap flag separated by tabs, and the flag is
        // true only for the text 1. A malformed line is reported and skipped so the rest still
        // loads.
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 4) {
            ADD_FAILURE() << "bad line: " << line.toStdString();
            continue;
        }
        starts.push_back({QDate::fromString(parts[0], Qt::ISODate), parts[1].toInt(), parts[2].toInt(), parts[3] == QLatin1String("1")});
    }
    return starts;
}

// Every day of the range against an independent table of month starts.
TEST(LunarCalendar, EveryDayMatchesTheMonthStartTable)
{
    const std::vector<MonthStart> starts = readMonthStarts();
    // 201 years of at least 12 months each give more than 2400 starts, so a short file fails here
    // instead of passing with few checks.
    ASSERT_GT(starts.size(), 2400u);
    // The first start must not be after firstDate and the last must be after lastDate. Then every
    // day in range lies in a month whose length is known from the next start.
    ASSERT_LE(starts.front().date, Lunar::firstDate());
    ASSERT_GT(starts.back().date, Lunar::lastDate());

    int wrong = 0;
    std::string firstWrong;
    // Stops one short of the end because the last start only closes the month before it.
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
        const MonthStart &m = starts[i];
        const int length = static_cast<int>(m.date.daysTo(starts[i + 1].date));
        // A gap of anything but 29 or 30 days stops the test at that start date.
        ASSERT_TRUE(length == 29 || length == 30) << m.date.toString(Qt::ISODate).toStdString();
        for (int day = 1; day <= length; ++day) {
            const QDate date = m.date.addDays(day - 1);
            // Months that straddle the range ends are checked only on their days inside it.
            if (date < Lunar::firstDate() || date > Lunar::lastDate())
                continue;
            const Lunar::Date expected{m.year, m.month, day, m.leap};
            const Lunar::Date got = Lunar::fromSolar(date);
            if (got == expected)
                continue;
            // Every mismatch is counted, but only the first ten are written out.
            if (++wrong <= 10)
                firstWrong += QStringLiteral("%1: expected %2/%3%4/%5, got %6/%7%8/%9\n")
                                  .arg(date.toString(Qt::ISODate))
                                  .arg(m.year).arg(m.leap ? QStringLiteral("闰") : QString()).arg(m.month).arg(day)
                                  .arg(got.year).arg(got.leap ? QStringLiteral("闰") : QString()).arg(got.month).arg(got.day)
                                  .toStdString();
        }
    }
    EXPECT_EQ(wrong, 0) << "first mismatches:\n" << firstWrong;
}

} // namespace
