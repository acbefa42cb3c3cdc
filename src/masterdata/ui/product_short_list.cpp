/*
 * Implements the shared, non-blocking product list that quick entries show when their typed text
 * matches several products. instance() keeps one Txspx, parented to the first main window found.
 * showMatches replaces the query result behind the model each time, makes the first row current
 * and shows the list. A double click, or Enter or '+' on the view or the window, ends in
 * pickCurrent, which takes the callback, closes the list and only then calls it. closeEvent clears
 * the callback, so a pick only reaches the caller that last showed the list.
 */
#include "masterdata/ui/product_short_list.h"

#include "core/db/query_result.h"
#include "core/prompt.h"
#include "masterdata/product_search.h"
#include "ui/grid_filter.h"
#include "ui/grid_view.h"
#include "ui/row_model.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget *mainWindow()
{
    // Takes the first main window among the top-level widgets, visible or not; nullptr when there
    // is none.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w))
            return main;
    return nullptr;
}

} // namespace

Txspx *Txspx::instance()
{
    // The QPointer becomes null if the list is deleted, e.g. together with its owner, and the next
    // call then makes a new one.
    static QPointer<Txspx> list;
    if (!list) {
        QWidget *owner = mainWindow();
        list = new Txspx(owner);
        // Without an owner the list has no parent to delete it, so it is deleted when the
        // application is about to quit.
        if (!owner)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, list, &QObject::deleteLater);
    }
    return list;
}

// A tool window that stays on top keeps the list above its caller without making it modal.
Txspx::Txspx(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Txspx"));
    setWindowTitle(QStringLiteral("商品选择"));

    // The columns are laid out before any rows are read: every one is shown.
    m_model = new RowModel(nullptr, ProductSearch::listColumns(), this);
    m_filter = new GridFilterModel(m_model, {}, this);
    m_view = new GridView(this);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->verticalHeader()->hide();
    m_view->showRows(m_filter);
    // The view's key presses pass through this window's filter, so Enter, '+' and Esc act before
    // the view uses them.
    m_view->installEventFilter(this);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on empty space gives an invalid index and picks nothing.
        if (index.isValid())
            pickCurrent();
    });

    auto *hint = new QLabel(QStringLiteral("双击或输入+ 可以直接选择商品"), this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    auto *exit = new QPushButton(QStringLiteral("退出[&E]"), this);
    exit->setObjectName(QStringLiteral("exitButton"));
    exit->setAutoDefault(false);
    // NoFocus keeps the focus in the view, where the keys pick.
    exit->setFocusPolicy(Qt::NoFocus);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint);
    bottom->addStretch(1);
    bottom->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);
    layout->setSpacing(4);
    resize(820, 320);
}

Txspx::~Txspx() = default;

QTableView *Txspx::view() const { return m_view; }

void Txspx::showMatches(const QString &typed, std::function<void(const QString &code)> onPick)
{
    m_onPick = std::move(onPick);
    const QueryText query = ProductSearch::listQuery(typed);
    // The new result is loaded and handed to the model before the old one is deleted, so the model
    // never holds a deleted source. A failed load still replaces the rows, and is then reported.
    auto *rows = new QueryResult(query.sql, query.binds, {}, this);
    const Outcome loaded = rows->load();
    m_model->setSource(rows);
    delete m_rows;
    m_rows = rows;
    if (!loaded)
        prompt().message(loaded.text(), QString(), Prompt::Icon::Critical);

    // Makes the first row current in its first shown column, falling back to the last column if
    // all before it are hidden. With no rows nothing is current, and a pick does nothing.
    if (m_filter->rowCount() > 0) {
        int column = 0;
        while (column < m_filter->columnCount() - 1 && m_view->isColumnHidden(column))
            ++column;
        m_view->setCurrentIndex(m_filter->index(0, column));
    }
    // Only a list not yet shown is centred on its owner's window; one already open stays where it
    // is.
    if (!isVisible() && parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    m_view->setFocus();
}

int Txspx::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    // Maps through the filter to a row of m_rows, which is where pickCurrent reads the code.
    return i.isValid() ? m_filter->mapToSource(i).row() : -1;
}

void Txspx::pickCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString code = m_rows->value(row, QStringLiteral("BM")).toString();
    // The list is gone before the caller acts, which may give the focus back
    // to its own entry box or show the list again on new matches.
    std::function<void(const QString &)> onPick = std::move(m_onPick);
    // The callback is moved out and cleared before close(), so closeEvent finds nothing to clear
    // and the code still reaches the caller.
    m_onPick = nullptr;
    close();
    if (onPick)
        onPick(code);
}

bool Txspx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter and '+' pick, Esc closes, and other keys reach the view as usual.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Plus) {
            pickCurrent();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Txspx::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The same keys when the window itself, not the view, gets the key press.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Plus) {
        pickCurrent();
        return;
    }
    if (key == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Txspx::closeEvent(QCloseEvent *event)
{
    // A later pick must not reach a caller that has moved on.
    m_onPick = nullptr;
    QWidget::closeEvent(event);
}
