/*
 * Derives the reminder grids from the member list's grid spec and holds the helpers they share.
 * spec starts from MemberList::spec so the member rules carry over, empties the conditions to
 * noRows, drops the filter fields and keeps only the requested columns. memberCodes and dayRefusal
 * serve the reminders' queries and day boxes.
 */
#include "reminders/member_reminder_grid.h"

#include "core/db/database.h"
#include "masterdata/member_list.h"

namespace MemberReminderGrid {

GridSpec spec(const std::vector<Column> &columns)
{
    GridSpec s = MemberList::spec();
    s.conditions = noRows();
    s.filterFields.clear();
    std::vector<GridColumn> shown;
    for (const Column &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        const GridColumn *own = s.column(field);
        // A field the member list lacks gets a plain column titled by the given title, or by the
        // field name when there is none.
        GridColumn column = own ? *own : GridColumn::of(c.field, c.title ? c.title : c.field);
        if (c.title)
            column.title = QString::fromUtf8(c.title);
        column.hidden = false;
        shown.push_back(std::move(column));
    }
    s.columns = std::move(shown);
    return s;
}

Outcome memberCodes(const QueryText &query, QVariantList *codes)
{
    try {
        QSqlQuery q = Db::execSql(query.sql, query.binds);
        while (q.next())
            *codes << q.value(0);
    } catch (const DbError &e) {
        return Outcome::failure(e.text());
    }
    return Outcome::success();
}

std::vector<GridCondition> noRows() { return {{QStringLiteral("BM"), GridCondition::Op::In, QVariantList()}}; }

QString dayRefusal(const QString &text, int max)
{
    const QString range = QStringLiteral("请输入1至%1之间的整数！").arg(max);
    bool whole = false;
    // " 30 " passes after trimming; "0" gets the out-of-range message, and "abc" gets only the
    // range sentence.
    const int n = text.trimmed().toInt(&whole);
    if (!whole)
        return range;
    if (n < 1 || n > max)
        return QStringLiteral("输入天数有误！\n") + range;
    return QString();
}

} // namespace MemberReminderGrid
