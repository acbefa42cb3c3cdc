/*
 * Sets up the table every grid window shows: a custom two-level header, single-cell selection, no
 * word wrap, and fixed row heights taken from the font. showRows() binds a filter over a RowModel,
 * installs the cell delegate, sizes each column and hides the ones that must not show. It also
 * routes the model's edit refusals through a queued call to showRefusal(), which tells the verdict
 * and puts the cursor back on the refused cell. The windows use commitOpenEditor() to flush a
 * value still being typed and tell() to show refusals of their own.
 */
#include "ui/grid_view.h"
#include "core/db/row_source.h"
#include "ui/cell_delegate.h"
#include "ui/grid_filter.h"
#include "ui/grid_header.h"
#include "ui/row_model.h"
#include "core/prompt.h"

#include <QHeaderView>

#include <algorithm>

GridView::GridView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("grid"));
    setHorizontalHeader(new GridHeader(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // With Fixed mode and a font-based default, the view never measures row contents to size a
    // row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
}

void GridView::showRows(GridFilterModel *rows)
{
    RowModel *model = rows->rowModel();
    setModel(rows);
    setItemDelegate(new CellDelegate(model, this));
    // Dropping the previous connection keeps a second showRows() from telling each refusal twice
    // or from listening to the old model.
    disconnect(m_refusals);
    m_refusals = connect(model, &RowModel::editRefused, this, [this](const QModelIndex &cell, const EditVerdict &verdict) {
        // Emitted inside the editor's commit: a message box there would run
        // its own event loop while the view tears the editor down.
        const QPersistentModelIndex at(cell);
        // The persistent index follows the cell through row inserts and removals until the queued
        // call runs, and it turns invalid if its row is removed.
        QMetaObject::invokeMethod(this, [this, at, verdict] { showRefusal(at, verdict); }, Qt::QueuedConnection);
    });
    for (int c = 0; c < model->columnCount(); ++c) {
        const GridColumn &col = model->column(c);
        int width = col.width;
        if (width <= 0) {
            const int field = model->fieldOf(c);
            const Schema::Type type = field >= 0 ? model->source()->fieldType(field) : Schema::Type::Text;
            // Widths by type when the column gives none: Bool 60, Text or DateTime 100, any other
            // type 80; a column without a field counts as Text.
            width = type == Schema::Type::Bool ? 60 : type == Schema::Type::Text || type == Schema::Type::DateTime ? 100 : 80;
        }
        // Never narrower than its title, so that no title is cut.
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        // A decimal column of default width 80 whose title measures 120 pixels ends up 132 wide.
        width = std::max(width, horizontalHeader()->fontMetrics().horizontalAdvance(title) + 12);
        horizontalHeader()->resizeSection(c, width);
        // A column whose field the rows lack has nothing to show.
        setColumnShown(c, !col.hidden && (!model->source() || model->fieldOf(c) >= 0));
    }
}

void GridView::setColumnShown(int column, bool shown)
{
    // The static_cast assumes the model is the GridFilterModel passed to showRows(), so this must
    // not be called before it.
    const auto *rows = static_cast<GridFilterModel *>(model());
    const RowModel *m = rows->rowModel();
    // The rights check wins: a column that is not viewable stays hidden whatever `shown` says.
    setColumnHidden(column, !shown || !m->isViewable(column));
}

std::vector<int> GridView::shownColumns() const
{
    std::vector<int> columns;
    // Empty when no model is set; logical column numbers come out in model order.
    for (int c = 0; model() && c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

void GridView::commitOpenEditor()
{
    // Does nothing unless an editor is open.
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        // commitData writes the editor's value into the model through the delegate before
        // closeEditor removes the editor; NoHint leaves the current cell where it is.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void GridView::tell(const EditVerdict &verdict)
{
    // A verdict that does not speak shows no box.
    if (!verdict.speaks())
        return;
    // Warning is the starting icon, kept for any box value the switch does not list.
    Prompt::Icon icon = Prompt::Icon::Warning;
    switch (verdict.box) {
    case EditVerdict::Box::Warning: icon = Prompt::Icon::Warning; break;
    case EditVerdict::Box::Information: icon = Prompt::Icon::Information; break;
    case EditVerdict::Box::Critical: icon = Prompt::Icon::Critical; break;
    }
    prompt().message(verdict.text(), verdict.caption, icon);
}

void GridView::showRefusal(const QPersistentModelIndex &cell, const EditVerdict &verdict)
{
    tell(verdict);
    // Back on the refused cell (unless its row has gone meanwhile), ready for another try.
    const auto *rows = static_cast<GridFilterModel *>(model());
    // Gives up when the cell's row has gone, when the view has no model, or when the index belongs
    // to a RowModel other than the one now shown, for example after another showRows().
    if (!cell.isValid() || !rows || cell.model() != rows->rowModel())
        return;
    const QModelIndex shown = rows->mapFromSource(cell);
    // A row the filter now hides maps to an invalid index, and the cursor stays where it is.
    if (!shown.isValid())
        return;
    setCurrentIndex(shown);
    scrollTo(shown);
    setFocus();
}
