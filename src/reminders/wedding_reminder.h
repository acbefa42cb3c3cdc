#pragma once
#include "core/db/grid_spec.h"

#include <QString>
#include <optional>
#include <vector>

// 婚期提醒: the members whose wedding day (HQ) lies in the coming days, edited
// as in the member list (its columns, code proposal, code and delete rules,
// price tier reset, read-only balances) and saved the same way. The walk-in
// customer is listed like anyone else when it carries a wedding day.
namespace WeddingReminder {

// The rows for a day count typed in the day box: HQ from today through
// today + N − 1, whole days (N < 1: none). Nothing when the text is not a
// whole number.
std::optional<std::vector<GridCondition>> conditions(const QString &days);

// The grid over the members of `days` (no rows when it is not a whole number).
GridSpec spec(const QString &days);


} // namespace WeddingReminder
