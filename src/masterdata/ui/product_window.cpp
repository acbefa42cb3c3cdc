/*
 * Implements the product master-data window. It puts a category tree beside the grid and footer
 * that GridWindow provides, adds a count of stored products, and has buttons to copy and paste
 * whole rows, regenerate pinyin initials, print, clear unused products and preview a row's
 * picture. The Selection shared with the record set's spec holds the chosen category and its
 * points rule. Choosing a category asks about unsaved edits, updates that Selection and the query
 * conditions, then reloads. The picture preview writes the chosen path back into the row's pending
 * edits through a callback guarded by a QPointer.
 */
#include "masterdata/ui/product_window.h"
#include "masterdata/ui/category_tree.h"
#include "masterdata/initials.h"

#include "core/db/record_set.h"
#include "core/prompt.h"
#include "core/session.h"
#include "masterdata/product_rules.h"
#include "masterdata/ui/picture_window.h"
#include "print/table_report.h"
#include "ui/print_sequences.h"
#include "ui/grid_filter.h"
#include "ui/grid_footer.h"
#include "ui/grid_view.h"
#include "ui/progress_window.h"
#include "ui/row_model.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

// Without a given Selection the window makes its own.
TFormSP::TFormSP(QWidget *parent) : TFormSP(std::make_shared<ProductList::Selection>(), parent) {}

TFormSP::TFormSP(std::shared_ptr<ProductList::Selection> selection, QWidget *parent)
    : GridWindow(QStringLiteral("商品资料"), ProductList::spec(selection), parent), m_selection(std::move(selection))
{
    setObjectName(QStringLiteral("TFormSP"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("categoryTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The tree is filled before the signal is connected, so filling it never calls categoryChosen.
    CategoryTree::fill(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TFormSP::categoryChosen);

    // The tree stands left of the grid and its footer.
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    // The view and the footer move from the outer layout into a right-hand column; the view
    // stretches and the footer keeps its height.
    for (QWidget *w : {static_cast<QWidget *>(view()), static_cast<QWidget *>(footer())}) {
        outer->removeWidget(w);
        rightLayout->addWidget(w, w == view() ? 1 : 0);
    }
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 800});
    outer->addWidget(splitter, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("productCount"));
    outer->addWidget(m_count);

    // The window's own buttons get a row of their own, so the filter box keeps its room.
    auto *ownButtons = new QHBoxLayout;
    // Inserted at index 1 of the outer layout, directly after its first item.
    outer->insertLayout(1, ownButtons);
    auto button = [this, ownButtons](const QString &text, const char *name, void (TFormSP::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        ownButtons->addWidget(b);
        return b;
    };
    button(QStringLiteral("整行复制"), "copyRowButton", &TFormSP::copyRow);
    m_paste = button(QStringLiteral("整行粘贴"), "pasteRowButton", &TFormSP::pasteRow);
    // Paste stays disabled until a code has been copied.
    m_paste->setEnabled(false);
    button(QStringLiteral("简拼[&J]"), "pinyinButton", &TFormSP::regeneratePinyin);
    button(QStringLiteral("打印[&P]"), "printButton", &TFormSP::printRows);
    button(QStringLiteral("清空商品资料（注：清空前请先备注！）"), "clearProductsButton", &TFormSP::clearProducts);
    ownButtons->addStretch(1);

    auto *preview = new QAction(QStringLiteral("显示预览图"), this);
    preview->setObjectName(QStringLiteral("showPictureAction"));
    connect(preview, &QAction::triggered, this, &TFormSP::showPicture);
    // The grid's context menu carries the preview action.
    view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    view()->addAction(preview);
    resize(1000, 600);
}

void TFormSP::selectCategory(const QString &key)
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    // Only the root and its direct children are searched, and an unknown key changes nothing.
    if (key == ProductList::rootKey) {
        m_tree->setCurrentItem(root);
        return;
    }
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toString() == key) {
            m_tree->setCurrentItem(root->child(i));
            return;
        }
}

void TFormSP::categoryChosen(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (!current)
        return;
    const QString key = current->data(0, Qt::UserRole).toString();
    if (key == m_selection->category)
        return;
    // Re-reading the grid would drop pending edits: the user decides first.
    if (!mayDropEdits(true)) {
        const QSignalBlocker block(m_tree);
        // The tree goes back with signals blocked, so the revert does not come back here.
        m_tree->setCurrentItem(previous);
        return;
    }
    m_selection->category = key;
    m_selection->pointsRule.clear();
    if (!m_selection->isRoot())
        // New products of the category take its rule: a failed read is said,
        // not taken for a category without one.
        if (const Outcome read = ProductList::pointsRuleOf(key, &m_selection->pointsRule); !read)
            prompt().message(read.text(), QString(), Prompt::Icon::Critical);
    // The conditions change before reload, so the reload reads the new category.
    records().setConditions(ProductList::conditionsFor(key));
    reload();
}

void TFormSP::insertRow()
{
    if (m_selection->isRoot()) {
        prompt().info(QStringLiteral("请选择类别！"));
        return;
    }
    GridWindow::insertRow();
}

void TFormSP::copyRow()
{
    commitEdits();
    const int row = currentRow();
    if (row < 0)
        return;
    // A row without a code copies nothing and keeps any earlier copy.
    const QString code = records().value(row, records().fieldIndex(QStringLiteral("BM"))).toString();
    if (code.isEmpty())
        return;
    // Only the code is kept, so paste takes the product as stored at paste time.
    m_copiedCode = code;
    m_paste->setEnabled(true);
}

void TFormSP::pasteRow()
{
    commitEdits();
    const int row = currentRow();
    if (row < 0 || m_copiedCode.isEmpty())
        return;
    // The copied product as stored: one copied before it was saved is not there yet.
    if (!ProductRules::pasteRow(records(), row, m_copiedCode))
        prompt().warn(QStringLiteral("复制的商品不存在，请先保存后再复制！"));
}

void TFormSP::regeneratePinyin() { regenerateInitials(&Initials::regenerate); }

void TFormSP::printRows()
{
    commitEdits();
    auto *grid = static_cast<GridView *>(view());
    std::vector<GridColumn> columns;
    // Prints only the columns the grid shows, in shownColumns order, and only the rows the filter
    // leaves in sight.
    for (int c : grid->shownColumns())
        columns.push_back(model()->column(c));
    auto *filter = static_cast<GridFilterModel *>(filterModel());
    TablePrintOptions options;
    options.title = windowTitle();
    options.landscape = true;
    options.paper = 9;
    printTable(TableData::fromRows(records(), columns, filter->rowsInSight()), options);
}

void TFormSP::clearProducts()
{
    commitEdits();
    int kept = 0;
    App::session().refreshUserRow();
    // Rights are checked before the unsaved question, so a user without right "13" is never asked
    // to save.
    if (!App::session().hasRight(QStringLiteral("13"))) {
        prompt().info(QStringLiteral("您没有权操作，请联系管理员！"));
        return;
    }
    // Pending edits are settled first, since the reload after clearing would drop them.
    if (!mayDropEdits(true))
        return;
    // The question's default answer is No.
    if (prompt().question(QStringLiteral("您确定要清空商品资料吗？"), QStringLiteral("提示"), Prompt::YesNo,
                          Prompt::Icon::Question, Prompt::Answer::No) != Prompt::Answer::Yes)
        return;
    const Outcome cleared = ProductRules::clearUnused(&kept);
    if (!cleared) {
        prompt().warn(cleared.text());
        return;
    }
    // The success text comes from the outcome's message.
    prompt().info(cleared.message);
    reload();
}

void TFormSP::showPicture()
{
    commitEdits();
    const int row = currentRow();
    if (row < 0)
        return;
    RecordSet &set = records();
    const QString code = set.value(row, set.fieldIndex(QStringLiteral("BM"))).toString();
    if (code.isEmpty())
        return;
    const QString path = set.value(row, set.fieldIndex(QStringLiteral("TP"))).toString();
    // The window may close before the picture dialog does; the QPointer lets the callback see
    // that.
    QPointer<TFormSP> self = this;
    // The picture joins the row's pending edits, saved with them by 保存.
    TBM_TP::openForRow(code, path, this, [self, row, code](const QString &chosen) {
        if (!self)
            return;
        RecordSet &rows = self->records();
        const int bm = rows.fieldIndex(QStringLiteral("BM"));
        // The row is found again by its code. The captured index is used while it still holds that
        // code, otherwise the first row with the code, since rows may move while the dialog is
        // open. If no row has the code, the choice is dropped.
        int target = row < rows.rowCount() && rows.value(row, bm).toString() == code ? row : -1;
        for (int r = 0; target < 0 && r < rows.rowCount(); ++r)
            if (rows.value(r, bm).toString() == code)
                target = r;
        if (target < 0)
            return;
        // An empty path is stored as a null value. The value is set only when it differs, so
        // closing without a change adds no pending edit.
        const QVariant value = chosen.isEmpty() ? QVariant() : QVariant(chosen);
        if (rows.value(target, QStringLiteral("TP")).toString() != chosen)
            rows.setValue(target, QStringLiteral("TP"), value);
    });
}

// The count is refreshed after each read and each save, when row states change.
void TFormSP::afterLoad() { showCount(); }

void TFormSP::afterSave() { showCount(); }

void TFormSP::showCount()
{
    // Rows as stored: appended rows count once they are saved.
    int stored = 0;
    for (int r = 0; r < records().rowCount(); ++r)
        if (records().rowState(r) != RecordSet::RowState::Inserted)
            ++stored;
    // E.g. 10 loaded rows plus 2 appended show 10 until the appended rows are saved.
    m_count->setText(QStringLiteral("共有 %1 行商品").arg(stored));
}
