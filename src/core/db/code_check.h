#pragma once
#include "core/db/grid_spec.h"

#include <QString>

namespace Db {
// Accepted when no row of the table has this code yet; a code already used is
// refused with "您输入的编码已存在，请更改编码!" (caption "提示：", a warning box)
// for the window to show. The table must be one of the data model's tables
// with a BM column; any other name throws DbError, as does a failed read.
EditVerdict CheckCodeUnique(const QString &table, const QString &code);
} // namespace Db
