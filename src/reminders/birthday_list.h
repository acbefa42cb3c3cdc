#pragma once
#include "core/db/grid_spec.h"
#include "core/outcome.h"
#include "reminders/birthday_match.h"

#include <vector>

// 生日提醒: the members whose birthday (solar or lunar) or wedding day falls
// in the coming days, edited in the grid like the member list.
namespace BirthdayList {

// The day range: [XSD] srtxS, "30" when missing, a whole number 1 to 180.
constexpr int maxDays = 180;
QString storedDays();
Outcome storeDays(const QString &text);

// The grid: the members' columns in the reminder's order, balances read-only.
GridSpec spec();

// The rows for the coming `days` days from today in the given mode (the
// matching of BirthdayMatch), as record-set conditions.
Outcome conditions(BirthdayMatch::Mode mode, int days, std::vector<GridCondition> *out);

} // namespace BirthdayList
