#include "reminders/lunar_calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace Lunar {
namespace {

// A lunar month of the reference calendar that ICU's Chinese calendar gets
// wrong: a day is read from this table whenever it falls inside one of them.
struct Month
{
    QDate start;
    int year;
    int month;
    bool leap;
    int days;
};

// ICU's astronomy is a few minutes off, so where a new moon falls minutes
// from Beijing midnight it starts the month a day early or late, and in 1917,
// 1922 and 1987 it puts the leap month one month late. These are the months
// where it differs from the published calendar (checked against true new
// moons); each month is listed whole because a moved start shifts every day
// number after it. From 1929 the calendar is reckoned on the 120°E meridian
// (UTC+8); before 1929 on the meridian of Beijing, 116°25′E (local mean time,
// UTC+7:45:40), which ICU follows as well.
const Month corrections[] = {
    {QDate(1917, 3, 23), 1917, 2, true, 29},   {QDate(1917, 4, 21), 1917, 3, false, 30},
    {QDate(1922, 6, 25), 1922, 5, true, 29},   {QDate(1922, 7, 24), 1922, 6, false, 30},
    {QDate(1954, 2, 3), 1954, 1, false, 30},   {QDate(1955, 2, 22), 1955, 2, false, 30},
    {QDate(1987, 7, 26), 1987, 6, true, 29},   {QDate(1987, 8, 24), 1987, 7, false, 30},
    {QDate(1999, 1, 17), 1998, 12, false, 30}, {QDate(2012, 8, 17), 2012, 7, false, 30},
    {QDate(2018, 10, 9), 2018, 9, false, 30},  {QDate(2018, 11, 8), 2018, 10, false, 29},
    {QDate(2027, 2, 6), 2027, 1, false, 30},   {QDate(2030, 1, 4), 2029, 12, false, 30},
    {QDate(2030, 2, 3), 2030, 1, false, 29},   {QDate(2070, 3, 12), 2070, 2, false, 30},
};

const Month *correctionFor(const QDate &date)
{
    // The last month starting on or before the date, if the date lies inside it.
    auto after = std::upper_bound(std::begin(corrections), std::end(corrections), date,
                                  [](const QDate &d, const Month &m) { return d < m.start; });
    if (after == std::begin(corrections))
        return nullptr;
    const Month &m = *std::prev(after);
    return m.start.daysTo(date) < m.days ? &m : nullptr;
}

// ICU's chinese-year numbering counts from 2637 BC.
constexpr int icuYearOffset = 2637;

icu::Calendar *chineseCalendar()
{
    // Creating a calendar costs far more than a conversion; each thread keeps one.
    thread_local std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> c(icu::Calendar::createInstance(
            icu::TimeZone::getGMT()->clone(), icu::Locale("zh@calendar=chinese"), status));
        if (U_FAILURE(status))
            c.reset();
        return c;
    }();
    return calendar.get();
}

Date fromIcu(const QDate &date)
{
    icu::Calendar *calendar = chineseCalendar();
    if (!calendar)
        return {};
    // Midnight UTC of the day, read in a UTC calendar: the civil day itself.
    const qint64 days = QDate(1970, 1, 1).daysTo(date);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(static_cast<UDate>(days) * U_MILLIS_PER_DAY, status);
    Date result;
    result.year = calendar->get(UCAL_EXTENDED_YEAR, status) - icuYearOffset;
    result.month = calendar->get(UCAL_MONTH, status) + 1;
    result.leap = calendar->get(UCAL_IS_LEAP_MONTH, status) != 0;
    result.day = calendar->get(UCAL_DATE, status);
    return U_SUCCESS(status) ? result : Date{};
}

} // namespace

Date fromSolar(const QDate &date)
{
    if (!date.isValid() || date < firstDate() || date > lastDate())
        return {};
    if (const Month *m = correctionFor(date))
        return {m->year, m->month, static_cast<int>(m->start.daysTo(date)) + 1, m->leap};
    return fromIcu(date);
}

int LunarDateCode(const QDate &date)
{
    const Date d = fromSolar(date);
    if (!d.isValid())
        return 0;
    return d.year * 512 + d.month * 32 + d.day + (d.leap ? 0x200000 : 0);
}

int LunarDateCode(const QDateTime &moment) { return LunarDateCode(moment.date()); }

QString LunarMonthDayText(const QDate &date)
{
    const Date d = fromSolar(date);
    return QStringLiteral("%1-%2").arg(d.month, 2, 10, QLatin1Char('0')).arg(d.day, 2, 10, QLatin1Char('0'));
}

QString LunarMonthDayText(const QDateTime &moment) { return LunarMonthDayText(moment.date()); }

} // namespace Lunar
