#pragma once
#include "core/db/grid_spec.h"
#include "core/db/query_spec.h"
#include "core/outcome.h"

#include <QString>
#include <vector>

// What the member reminders (生日提醒, 客户流失提醒) share: their grids edit
// members like the member list does, and their rows are the members a
// reminder's query picks.
namespace MemberReminderGrid {

struct Column
{
    const char *field;
    const char *title; // nullptr: the member list's own title
};

// A grid over bm_kh showing the given columns in this order. Each column is
// the member list's own (format, read-only balances, the level drop-down,
// the price-tier pick list, the discount's check) under the reminder's title,
// and every member rule of the member list holds: a member that documents use
// (and the walk-in customer) keeps its code, 简拼 follows a rename, a code
// change resets price tier and discount, the save checks again.
GridSpec spec(const std::vector<Column> &columns);

// The codes (BM) the query returns in its first column. On a database error
// the outcome carries the database's message.
Outcome memberCodes(const QueryText &query, QVariantList *codes);

// A condition that loads no row: the list of a closed reminder.
std::vector<GridCondition> noRows();

// The day box of a reminder: the message refusing the typed text, empty when
// it is a whole number from 1 to max.
//   not a whole number: "请输入1至<max>之间的整数！"
//   out of range:       "输入天数有误！" and the same sentence on a second line
QString dayRefusal(const QString &text, int max);

} // namespace MemberReminderGrid
