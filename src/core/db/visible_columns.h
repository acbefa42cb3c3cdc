#pragma once
#include "core/db/grid_spec.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class RowSource;

// Whether the logged-in user may see a column's values: he holds its
// viewRight (a qxqt code, the administrator included: his rights are his
// row's like anyone's). A column without one is everyone's.
bool userMaySee(const GridColumn &column);

// The columns of a list as the logged-in user may have them. A query window
// decides them once, here, and its grid, footers, export, plain-table print
// and template print data all follow, so that what a right hides (总毛利,
// 进价) is hidden everywhere alike.
class VisibleColumns
{
public:
    VisibleColumns() = default;
    // `source` may be null (nothing loaded yet): every field then counts as present.
    VisibleColumns(const std::vector<GridColumn> &columns, const RowSource *source);

    // Whether a column (its index in the description) is in sight: not hidden,
    // the user may see it, and the rows have its field.
    bool isShown(int column) const { return column >= 0 && size_t(column) < m_shown.size() && m_shown[size_t(column)]; }
    // The columns in sight, in order: what the export and the table print show.
    std::vector<GridColumn> shown() const;
    // Whether the user lacks the right to read a field (a column of that field
    // carries a right he does not hold).
    bool isWithheld(const QString &field) const { return m_withheld.contains(field, Qt::CaseInsensitive); }
    // A row as a print template line: every field of the source, named as the
    // source names it, but the withheld ones. A hidden column stays readable
    // by a template (取相日期 in the decoration list); a right never does.
    QVariantMap line(const RowSource &source, int row) const;

private:
    std::vector<GridColumn> m_columns;
    std::vector<bool> m_shown;
    QStringList m_withheld;
};
