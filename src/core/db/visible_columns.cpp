/*
 * Decides once, from a list's column descriptions and the loaded rows, which columns are in sight
 * and which fields a right withholds; shown() and line() then only read those two results.
 */
#include "core/db/visible_columns.h"

#include "core/db/row_source.h"
#include "core/session.h"

bool userMaySee(const GridColumn &column)
{
    return column.viewRight.isEmpty() || App::session().hasRight(column.viewRight);
}

VisibleColumns::VisibleColumns(const std::vector<GridColumn> &columns, const RowSource *source) : m_columns(columns)
{
    for (const GridColumn &c : m_columns) {
        const bool seen = userMaySee(c);
        // A field is withheld if any column of it carries a right the user lacks, and it is listed
        // once whatever its case.
        if (!seen && !m_withheld.contains(c.field, Qt::CaseInsensitive))
            m_withheld << c.field;
        m_shown.push_back(seen && !c.hidden && (!source || source->fieldIndex(c.field) >= 0));
    }
}

std::vector<GridColumn> VisibleColumns::shown() const
{
    std::vector<GridColumn> columns;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_shown[c])
            columns.push_back(m_columns[c]);
    return columns;
}

QVariantMap VisibleColumns::line(const RowSource &source, int row) const
{
    QVariantMap line;
    for (int f = 0; f < source.fieldCount(); ++f) {
        const QString name = source.fieldName(f);
        if (!isWithheld(name))
            line.insert(name, source.value(row, f));
    }
    return line;
}
