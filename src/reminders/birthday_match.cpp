#include "reminders/birthday_match.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "reminders/lunar_calendar.h"

#include <set>

namespace BirthdayMatch {
namespace {

QString monthDay(int month, int day)
{
    // Zero-padded on both parts: month 3, day 5 gives "03-05".
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

// std::set has already sorted the values and dropped repeats, so the list is ordered and unique.
QStringList sorted(const std::set<QString> &values) { return QStringList(values.begin(), values.end()); }

// "COL IN (?, ?, …)" on the column's month-day, its values appended to binds.
QString inList(const char *column, const QStringList &values, QVariantList &binds)
{
    // One placeholder per value, appended to binds in the same order as the marks, so the binds
    // follow the terms in the order they are built.
    QStringList marks;
    for (const QString &v : values) {
        marks << QStringLiteral("?");
        binds << v;
    }
    return QStringLiteral("%1 IN (%2)").arg(Dialect::monthDay(QLatin1String(column)), marks.join(QStringLiteral(", ")));
}

} // namespace

Window window(const QDate &first, int days)
{
    std::set<QString> solar;
    std::set<QString> lunar;
    for (int i = 0; i < days; ++i) {
        const QDate day = first.addDays(i);
        solar.insert(monthDay(day.month(), day.day()));
        // On 28 February 2023, "02-29" is covered as well, so 29 February birthdays come up that
        // day.
        if (day.month() == 2 && day.day() == 28 && !QDate::isLeapYear(day.year()))
            solar.insert(monthDay(2, 29));

        const Lunar::Date l = Lunar::fromSolar(day);
        // Days outside 1900–2100 give an invalid lunar date and add only their solar month-day.
        if (!l.isValid())
            continue;
        lunar.insert(monthDay(l.month, l.day));
        // A 29th followed by a 1st means a 29-day lunar month, so day-30 birthdays of that month
        // are covered on its 29th.
        if (l.day == 29 && Lunar::fromSolar(day.addDays(1)).day == 1)
            lunar.insert(monthDay(l.month, 30));
    }
    return {sorted(solar), sorted(lunar)};
}

Window upcoming(int days) { return window(Clock::today(), days); }

QueryText condition(Mode mode, const Window &window)
{
    QueryText result;
    QStringList terms;
    if (mode == Mode::Wedding) {
        if (!window.solar.isEmpty())
            terms << inList("HQ", window.solar, result.binds);
    } else {
        if (!window.solar.isEmpty())
            terms << inList("SR", window.solar, result.binds);
        if (!window.lunar.isEmpty())
            terms << inList("SRBAK", window.lunar, result.binds);
    }
    // With no term, for example days < 1, "1 = 0" keeps the WHERE clause valid and matches no row.
    result.sql = terms.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("(%1)").arg(terms.join(QStringLiteral(" OR ")));
    return result;
}

QueryText query(Mode mode, const Window &window, const QString &columns)
{
    QueryText where = condition(mode, window);
    where.sql = QStringLiteral("SELECT %1 FROM bm_kh WHERE %2 ORDER BY BM").arg(columns, where.sql);
    return where;
}

} // namespace BirthdayMatch
