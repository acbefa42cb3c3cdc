#pragma once
#include "core/db/query_spec.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Which members have a birthday or a wedding anniversary in the coming days:
// the one rule of the birthday list, the automatic birthday messages and the
// bulk-message window.
//
// The rules:
// - A run of days covers the solar month-days ("MM-DD") of its days and the
//   lunar month-days of the same days.
// - Birthday mode lists a member whose SR falls on a covered solar month-day,
//   or whose SRBAK falls on a covered lunar month-day. SRBAK holds the lunar
//   birthday as a date whose month and day are the lunar month and day (a
//   birthday on the 15th of the 8th lunar month is stored as any 15 August);
//   its year is never read.
// - Wedding mode lists a member whose HQ falls on a covered solar month-day.
// - A leap month counts as the month whose number it carries: a lunar
//   birthday comes up in both the regular and the leap month.
// - A birthday on a day the month lacks this year falls on the month's last
//   day: 29 February on 28 February of a common year, lunar day 30 on day 29
//   of a 29-day lunar month.
// - Days outside the lunar calendar's range cover no lunar month-day.
// - A member with the field empty never matches on it.
namespace BirthdayMatch {

enum class Mode { Birthday, Wedding };

// The month-days a run of days covers, each list sorted and without repeats.
struct Window
{
    QStringList solar;
    QStringList lunar;
};

// The days first … first + days − 1 (none when days < 1).
Window window(const QDate &first, int days);
// The coming days from today (Clock), today included.
Window upcoming(int days);

// The condition on bm_kh's columns (without WHERE), for a caller that adds
// its own: the month-days go in as binds, each field's test on its index.
QueryText condition(Mode mode, const Window &window);
// SELECT columns FROM bm_kh WHERE condition ORDER BY BM.
QueryText query(Mode mode, const Window &window, const QString &columns = QStringLiteral("*"));

} // namespace BirthdayMatch
