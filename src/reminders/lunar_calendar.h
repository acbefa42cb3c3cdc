#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Solar dates read in the Chinese lunar calendar, for lunar birthdays.
// Dates from 1900-01-01 to 2100-12-31 are converted; outside that range a date
// has no lunar reading (code 0, text "00-00").
namespace Lunar {

inline QDate firstDate() { return QDate(1900, 1, 1); }
inline QDate lastDate() { return QDate(2100, 12, 31); }

struct Date
{
    int year = 0;  // the lunar year, numbered as the solar year it mostly lies in
    int month = 0; // 1 … 12; a leap month carries the number of the month before it
    int day = 0;   // 1 … 30
    bool leap = false;

    bool isValid() const { return year != 0; }
    bool operator==(const Date &) const = default;
};

// The lunar date of a solar day; an invalid Date outside the range.
Date fromSolar(const QDate &date);

// year × 512 + month × 32 + day, plus 0x200000 in a leap month; 0 outside the range.
int LunarDateCode(const QDate &date);
int LunarDateCode(const QDateTime &moment); // the time of day does not count
// The lunar month and day as "mm-dd" (no year, no leap mark); "00-00" outside the range.
QString LunarMonthDayText(const QDate &date);
QString LunarMonthDayText(const QDateTime &moment);

} // namespace Lunar
