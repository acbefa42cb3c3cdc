#pragma once
#include "core/db/query_spec.h"

#include <QDate>
#include <QString>

// 布场提醒 and 取件提醒: the wedding orders falling due in the coming days,
// read-only lists of the query window family.
//
// - 布场提醒 lists the orders whose decoration day (YYRQ) lies in the window
//   and whose decoration is not booked yet: SH is anything but "T", an empty
//   flag included.
// - 取件提醒 lists the booked orders (SH "T") not picked up yet (QX anything
//   but "T") whose pick-up day (QXRQ) lies in the window.
// - The window runs from today through today + N − 1, whole days: a date
//   stored with a time of day counts on its day. N < 1 lists nothing.
// - An order whose member row is gone (deleted, or its code changed) is still
//   listed, with an empty telephone.
// - 总毛利 needs right 10, in the grid, the export and the print alike.
namespace OrderReminders {

enum class Kind { Decoration, PickUp };

// The days a day count covers; last < first when it covers none.
struct Days
{
    QDate first;
    QDate last;
};
// Today (Clock) through today + days − 1.
Days coming(int days);

// The day box as typed: a whole number, or nothing when it is not one.
std::optional<int> dayCount(const QString &text);

// The SELECT of a list over the given days, every value bound.
QueryText query(Kind kind, const Days &days);

// The query window of a list: "显示最近" [day box, kept in [XSD] PSTX / QXTX]
// and "查询" read the days; 汇总 runs again over the days last read; the
// print answers kdrq1, kdrq2, kdSH and kdSK.
QuerySpec spec(Kind kind);

QString objectName(Kind kind); // "TbbxsdPSTX" / "TbbxsdQXTX"
QString caption(Kind kind);    // "布场提醒" / "取件提醒"
// The label after the day box.
QString daysLabel(Kind kind);
// The fixed states the print tells (kdSH, kdSK).
QString approvalState(Kind kind);
QString paymentState();

// The print template's code (gg_dj.DM).
QString printCode();


} // namespace OrderReminders
