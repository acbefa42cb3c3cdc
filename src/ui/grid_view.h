#pragma once
#include "core/db/grid_spec.h"

#include <QPersistentModelIndex>
#include <QTableView>

class GridFilterModel;

// The grid of the grid, document, picker and query windows ("grid"): a
// two-level header, the one cell delegate, column widths from the GridColumns
// (or by type), hidden columns and columns the user has no right to see left
// out, fixed row heights that keep a grid of a hundred thousand rows quick to
// scroll. It can end an open editor so that a save or a close never misses the
// value still being typed.
//
// A value the rows refuse (RowModel::editRefused) is told after the editor
// has closed, never inside its commit, and the cursor goes back to the
// refused cell; the refused value is not kept, every other edit stays.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    // Shows the rows of a filter over a RowModel.
    void showRows(GridFilterModel *rows);
    // Shows or hides a column; one the user may not see stays hidden.
    void setColumnShown(int column, bool shown);
    // The model columns shown, in order.
    std::vector<int> shownColumns() const;
    void commitOpenEditor();

    // Shows a refusal (a typed value, a row that may not go) in its box.
    static void tell(const EditVerdict &verdict);

private:
    void showRefusal(const QPersistentModelIndex &cell, const EditVerdict &verdict);

    QMetaObject::Connection m_refusals;
};
