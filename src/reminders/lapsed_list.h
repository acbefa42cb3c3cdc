#pragma once
#include "core/db/grid_spec.h"
#include "core/db/query_spec.h"
#include "core/outcome.h"

#include <vector>

// 客户流失提醒: the members whose last purchase (ZJRQ) lies outside the last N
// days, today among them, compared as whole days: before today − N, or after
// today (a wrong clock at the counter). A member who never bought anything is
// not listed.
namespace LapsedList {

constexpr int maxDays = 1000;
constexpr int initialDays = 365;

GridSpec spec();

// SELECT BM of the members who bought within the last N days (today − N to
// today, whole days), on the ZJRQ index.
QueryText recentQuery(int days);
// The rows of the list: a last purchase, and not a recent one. Most members
// of a studio are lapsed after a year, so the few recent ones are looked up
// and left out rather than every lapsed member looked up by code.
Outcome conditions(int days, std::vector<GridCondition> *out);

} // namespace LapsedList
