#pragma once
#include "core/db/grid_spec.h"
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

// The rows of the list: a last purchase outside the last N days, as one
// range condition on ZJRQ (one statement, no list of codes however many
// members there are).
Outcome conditions(int days, std::vector<GridCondition> *out);

} // namespace LapsedList
