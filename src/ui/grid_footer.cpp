/*
 * Draws a strip under a table view with one text per model column, either a row count or a sum
 * over the rows the filter lets through, each placed under its header section. The texts are
 * cached in m_texts. invalidate() marks them stale whenever the filter model resets, re-lays out,
 * gains or loses rows, or changes data, and text() rebuilds them through recompute() on its next
 * read, so a burst of signals costs a single computation. paintEvent reads every column through
 * text(), so the recompute happens while painting. Header resizes, section count changes and
 * horizontal scrolling only repaint, because they move cells without changing any total.
 */
#include "ui/grid_footer.h"
#include "core/db/row_source.h"
#include "core/text/money.h"
#include "ui/grid_filter.h"
#include "ui/row_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QTableView>
#include <cmath>

GridFooter::GridFooter(QTableView *view, GridFilterModel *rows, QWidget *parent)
    : QWidget(parent), m_view(view), m_rows(rows)
{
    setObjectName(QStringLiteral("footer"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every signal that can change which rows pass or what they hold only marks the totals stale;
    // none of them recomputes at once.
    connect(m_rows, &QAbstractItemModel::modelReset, this, &GridFooter::invalidate);
    connect(m_rows, &QAbstractItemModel::layoutChanged, this, &GridFooter::invalidate);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, &GridFooter::invalidate);
    connect(m_rows, &QAbstractItemModel::rowsRemoved, this, &GridFooter::invalidate);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, &GridFooter::invalidate);
    QHeaderView *header = m_view->horizontalHeader();
    // Resizing, adding sections and scrolling move the cells but not the figures, so a repaint is
    // enough and the cached texts stay.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionCountChanged, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

void GridFooter::invalidate()
{
    // Only recompute() clears the flag; update() schedules the paint whose text() calls will see
    // it.
    m_dirty = true;
    update();
}

// True as soon as any column asks for a footer, whether or not that column is hidden or withheld;
// GridWindow uses it once to decide whether the strip is shown.
bool GridFooter::hasFooters() const
{
    const RowModel *model = m_rows->rowModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->column(c).footer != FooterKind::None)
            return true;
    return false;
}

void GridFooter::recompute() const
{
    // m_texts is refilled with one empty string per column, so a column that gets no total paints
    // nothing.
    m_dirty = false;
    const RowModel *model = m_rows->rowModel();
    const RowSource *source = model->source();
    m_texts.assign(size_t(model->columnCount()), QString());
    // Filled by the first column that needs values and then shared by the later ones; it stays
    // empty when no row passes, which makes every sum 0.
    std::vector<int> rows;
    for (int c = 0; c < model->columnCount(); ++c) {
        const GridColumn &column = model->column(c);
        // A column out of sight (hidden, or withheld by a right) totals nothing.
        if (column.footer == FooterKind::None || !model->isViewable(c) || m_view->isColumnHidden(c))
            continue;
        if (column.footer == FooterKind::Count) {
            // A label with a place for the count ("合计:(%1条)") takes it there; else it goes after the label.
            const QString count = QString::number(m_rows->rowCount());
            // The count is of filtered rows; with 12 rows a label holding "%1" gets 12 in its
            // place, while a label "Rows " becomes "Rows 12".
            m_texts[size_t(c)] = column.footerLabel.contains(QLatin1String("%1")) ? column.footerLabel.arg(count)
                                                                                   : column.footerLabel + count;
            continue;
        }
        const int field = model->fieldOf(c);
        // A sum needs a value source and a mapped field; without either the column stays empty.
        if (!source || field < 0)
            continue;
        if (rows.empty() && m_rows->rowCount() > 0)
            rows = m_rows->rowsInSight();
        const Schema::Type type = source->fieldType(field);
        int decimals = model->decimals(c);
        // A negative value means the column sets no precision. Non-decimal types then show 0
        // places, and a decimal shows its field size, or -1 when that size is not positive, which
        // is passed on to Money::formatNumber as it is.
        if (decimals < 0)
            decimals = type != Schema::Type::Decimal ? 0 : source->fieldSize(field) > 0 ? source->fieldSize(field) : -1;
        // Values kept at a known scale are summed as whole units of it, so
        // they add up exactly, as a cashier adds them; others as they are.
        const int scale = type == Schema::Type::Decimal ? source->fieldSize(field) : 0;
        double sum = 0;
        // Integers (unit 1) and decimals of scale 1 to 6 take the exact path. At scale 2, values
        // 0.1 and 0.2 become 10 and 20 units, the total is 30, and 30 / 100 gives 0.3, not the
        // 0.30000000000000004 that adding the doubles would give.
        if (type == Schema::Type::Integer || (scale > 0 && scale <= 6)) {
            const double unit = std::pow(10.0, scale);
            long long units = 0;
            for (int r : rows)
                if (const QVariant v = source->value(r, field); !v.isNull())
                    units += type == Schema::Type::Integer ? v.toLongLong() : std::llround(v.toDouble() * unit);
            sum = double(units) / unit;
        } else {
            // Larger or unknown scales and all other types add the doubles directly; both paths
            // skip null values.
            for (int r : rows)
                if (const QVariant v = source->value(r, field); !v.isNull())
                    sum += v.toDouble();
        }
        m_texts[size_t(c)] = column.footerLabel + Money::formatNumber(sum, decimals);
    }
}

QString GridFooter::text(int column) const
{
    // A column count that no longer matches the cache also forces a rebuild, even if none of the
    // watched signals fired.
    if (m_dirty || m_texts.size() != size_t(m_rows->rowModel()->columnCount()))
        recompute();
    // A column outside the cache reads as empty.
    return column >= 0 && size_t(column) < m_texts.size() ? m_texts[size_t(column)] : QString();
}

QSize GridFooter::sizeHint() const { return {100, fontMetrics().height() + 8}; }

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    // Window-coloured background with a Mid-coloured rule along the top edge, which sets the strip
    // off from the grid above.
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(palette().color(QPalette::WindowText));
    // The footer lies under the grid's frame and row numbers, like the cells.
    const QHeaderView *header = m_view->horizontalHeader();
    // The offset skips the view's frame and, when it is shown, the row-number column, so x
    // positions match the header's.
    const int left = m_view->frameWidth() + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    const QRect area(left, 0, width() - left, height());
    // Text that would spill left of the cells, into the frame or row-number area, is clipped away.
    p.setClipRect(area);
    const RowModel *model = m_rows->rowModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString t = text(c);
        if (t.isEmpty() || m_view->isColumnHidden(c))
            continue;
        // sectionViewportPosition already subtracts the horizontal scroll, so a column scrolled
        // off to the left lands before `left` and is clipped; 3 pixels of padding are kept on each
        // side.
        QRect cell(left + header->sectionViewportPosition(c) + 3, 0, header->sectionSize(c) - 6, height());
        // A column running past the grid's right edge shows its figure in the
        // part that is in view, whole, when that part is wide enough for it.
        const int viewRight = left + m_view->viewport()->width() - 3;
        // Suppose the viewport gives viewRight 497 and a cell spans 420 to 620. A 70-pixel figure
        // fits in 497 - 420 = 77, so the cell is cut to 497 and the right-aligned figure is drawn
        // in view. A 90-pixel figure does not fit, so the cell stays at 620 and the figure is
        // partly clipped.
        if (cell.right() > viewRight && viewRight - cell.left() >= fontMetrics().horizontalAdvance(t))
            cell.setRight(viewRight);
        const Schema::Type type =
            model->source() && model->fieldOf(c) >= 0 ? model->source()->fieldType(model->fieldOf(c)) : Schema::Type::Text;
        // Counts and numeric fields are right-aligned like figures; everything else is
        // left-aligned, including columns with no field, which are treated as text.
        const bool number = model->column(c).footer == FooterKind::Count || type == Schema::Type::Decimal ||
                            type == Schema::Type::Integer;
        p.drawText(cell, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), t);
    }
}
