/*
 * Reads the named employees from bm_yg, in ID order, into the caller's list.
 */
#include "core/employees.h"

#include "core/db/database.h"

#include <QSqlQuery>

namespace Employees {

QString noneMessage() { return QStringLiteral("请在“基础资料-员工资料”中输入至少一个有姓名的员工"); }

Outcome names(QStringList *out)
{
    out->clear();
    try {
        QSqlQuery q = Db::execSql(QStringLiteral("SELECT MC FROM bm_yg ORDER BY ID"));
        while (q.next())
            if (const QString name = q.value(0).toString(); !name.isEmpty())
                *out << name;
    } catch (const DbError &e) {
        // A read that fails partway leaves no partial list; a table that reads but has no names
        // fails with noneMessage() instead.
        out->clear();
        return e.outcome(QStringLiteral("读取员工资料失败！"));
    }
    if (out->isEmpty())
        return Outcome::failure(noneMessage());
    return Outcome::success();
}

} // namespace Employees
