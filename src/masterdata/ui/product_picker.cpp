/*
 * Implements the product picker: a category tree beside the record-set grid that the PickerWindow
 * base provides, with insert, delete, save and export tools that only the administrator can use.
 * runPicker builds a new dialog on the stack for each call and refuses re-entry through a static
 * flag; pickProduct and the "product" grid picker both go through it. reload() resets the shared
 * Selection to the root, rebuilds the tree, applies rights and places the window before the base
 * reads rows. Changing category and leaving both pass through the unsaved-changes question, so
 * pending edits are saved, dropped, or kept with nothing changed.
 */
#include "masterdata/ui/product_picker.h"
#include "masterdata/ui/category_tree.h"

#include "core/db/record_set.h"
#include "core/export/excel_export.h"
#include "core/prompt.h"
#include "core/session.h"
#include "ui/enter_moves_focus.h"
#include "ui/grid_filter.h"
#include "ui/grid_view.h"
#include "ui/pickers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

bool isEnter(const QKeyEvent *e)
{
    // Return or keypad Enter with no modifier other than the keypad flag; Shift+Enter and the like
    // are left to other handlers.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Modifiers are not checked, since on many keyboard layouts '+' needs Shift.
bool isPlus(const QKeyEvent *e) { return e->key() == Qt::Key_Plus; }

// The main window's work area, where the picker covers the background.
QWidget *workArea()
{
    // Takes the first visible main window that has a central widget; with none, the picker keeps
    // its own size and place.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible() && main->centralWidget())
            return main->centralWidget();
    return nullptr;
}

// One picker at a time: a caller reached again while the picker is open gets nothing.
std::optional<QVariantMap> runPicker(QWidget *parent)
{
    // The flag is static, so it covers every caller. The scope guard clears it however pick()
    // returns. A call made while pick() is still running returns nullopt at once.
    static bool open = false;
    if (open)
        return std::nullopt;
    open = true;
    const auto closed = qScopeGuard([] { open = false; });
    // The picker lives on the stack, so it is gone when this returns and each call starts from a
    // new window.
    TXZSP picker(parent);
    return picker.pick();
}

} // namespace

TXZSP::TXZSP(QWidget *parent)
    : PickerWindow(QStringLiteral("商品选择"), {}, {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP")},
                   parent),
      m_selection(std::make_shared<ProductList::Selection>())
{
    setObjectName(QStringLiteral("TXZSP"));
    // The spec gets the same Selection object that reload and categoryChosen change.
    m_set = new RecordSet(ProductList::spec(m_selection));
    setSource(m_set);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("categoryTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &TXZSP::categoryChosen);

    // The tree stands left of the list.
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    // The base put the grid straight into the outer layout. It is moved into a splitter at the
    // same index, so the widgets around it keep their order.
    const int at = outer->indexOf(view());
    outer->removeWidget(view());
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(m_tree);
    splitter->addWidget(view());
    splitter->setStretchFactor(1, 1);
    // Starting widths are 170 for the tree and 700 for the grid; the grid takes any extra width.
    splitter->setSizes({170, 700});
    outer->insertWidget(at, splitter, 1);

    auto tool = [this](const char *name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        addToolWidget(b);
        return b;
    };
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Not an auto-default button, so Enter never presses it.
        b->setAutoDefault(false);
        addToolWidget(b);
        return b;
    };
    m_insert = tool("navInsert", QStringLiteral("+"), QStringLiteral("插入"));
    m_delete = tool("navDelete", QStringLiteral("−"), QStringLiteral("删除"));
    m_save = button("saveButton", QStringLiteral("保存[&S]"));
    m_export = button("exportButton", QStringLiteral("导出[&O]"));
    connect(m_insert, &QToolButton::clicked, this, &TXZSP::insertRow);
    connect(m_delete, &QToolButton::clicked, this, &TXZSP::deleteCurrentRow);
    connect(m_save, &QPushButton::clicked, this, &TXZSP::save);
    connect(m_export, &QPushButton::clicked, this, &TXZSP::exportRows);
    auto *insertKey = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    // The Insert key obeys the same rights as the button, which applyRights may have disabled.
    connect(insertKey, &QShortcut::activated, this, [this] {
        if (m_insert->isEnabled())
            insertRow();
    });

    // "+" picks and Enter moves on wherever the focus is; the boxes and
    // buttons take Enter through EnterMovesFocus, which sees it first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    EnterMovesFocus::install(this);
    // This is only the starting size; placeOverWorkArea resizes and moves the picker on each
    // reload when a work area is found.
    resize(900, 560);
}

std::optional<QString> TXZSP::pickProduct(QWidget *parent)
{
    const std::optional<QVariantMap> row = runPicker(parent);
    if (!row)
        return std::nullopt;
    // nullopt when another picker is already open or nothing was picked; otherwise the picked
    // row's BM as text.
    return row->value(QStringLiteral("BM")).toString();
}

Outcome TXZSP::reload()
{
    // Each showing starts at the root: the category, the points rule and the query conditions are
    // all reset before reading.
    m_selection->category = ProductList::rootKey;
    m_selection->pointsRule.clear();
    m_set->setConditions(ProductList::conditionsFor(ProductList::rootKey));
    buildTree();
    applyRights();
    placeOverWorkArea();
    const Outcome loaded = PickerWindow::reload();
    // The first row becomes current once the rows are read.
    setCurrentRow(0);
    return loaded;
}

void TXZSP::buildTree()
{
    // Signals are blocked while the tree is emptied and refilled, so categoryChosen does not react
    // to passing current items by asking about edits or re-reading.
    const QSignalBlocker block(m_tree);
    m_tree->clear();
    CategoryTree::fill(m_tree);
}

void TXZSP::applyRights()
{
    // The product list is the administrator's to change; others only pick from it.
    const bool admin = App::session().isAdministrator();
    // The same flag gates all four tools and the grid's edit triggers, so a non-administrator gets
    // a read-only list.
    for (QWidget *w : {static_cast<QWidget *>(m_insert), static_cast<QWidget *>(m_delete),
                       static_cast<QWidget *>(m_save), static_cast<QWidget *>(m_export)})
        w->setEnabled(admin);
    // A double click picks; typing or F2 edits a cell.
    view()->setEditTriggers(admin ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                        QAbstractItemView::SelectedClicked
                                  : QAbstractItemView::NoEditTriggers);
}

void TXZSP::placeOverWorkArea()
{
    QWidget *area = workArea();
    if (!area)
        return;
    // Covers the work area, less 6×4 pixels, from its top-left corner. E.g. a 1200×700 area gives
    // 1194×696. A work area that would leave 300×200 or less keeps the picker's own size, but the
    // picker still moves there.
    const QSize size = area->size() - QSize(6, 4);
    if (size.width() > 300 && size.height() > 200)
        resize(size);
    move(area->mapToGlobal(QPoint(0, 0)));
}

void TXZSP::selectCategory(const QString &key)
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    if (!root)
        return;
    // Only the root and its direct children are searched, and an unknown key changes nothing.
    // Setting the current item runs categoryChosen just as a click would.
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

void TXZSP::categoryChosen(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (!current)
        return;
    const QString key = current->data(0, Qt::UserRole).toString();
    // Choosing the category already listed neither asks nor reads.
    if (key == m_selection->category)
        return;
    // Listing another category drops pending edits: the user decides first.
    if (!mayDropEdits()) {
        const QSignalBlocker block(m_tree);
        // The tree goes back to the previous item with signals blocked, so the revert does not
        // come back here.
        m_tree->setCurrentItem(previous);
        return;
    }
    m_selection->category = key;
    // The previous category's rule is dropped first, and the root never gets a rule.
    m_selection->pointsRule.clear();
    if (!m_selection->isRoot())
        // New products of the category take its rule: a failed read is said,
        // not taken for a category without one.
        if (const Outcome read = ProductList::pointsRuleOf(key, &m_selection->pointsRule); !read)
            prompt().message(read.text(), QString(), Prompt::Icon::Critical);
    // The new conditions are read at once. A failed read is shown, and row 0 still becomes
    // current.
    m_set->setConditions(ProductList::conditionsFor(key));
    const Outcome loaded = m_set->load();
    if (!loaded)
        prompt().message(loaded.text(), QString(), Prompt::Icon::Critical);
    setCurrentRow(0);
}

bool TXZSP::isChanged() const { return m_set->isDirty(); }

void TXZSP::insertRow()
{
    // Guards direct slot calls as well; the button and the shortcut are already gated by rights.
    if (!m_insert->isEnabled())
        return;
    // New rows belong to the selected category, and the root is not a category.
    if (m_selection->isRoot()) {
        prompt().info(QStringLiteral("请选择类别！"));
        return;
    }
    // The open cell editor is committed first, so the record set holds its value before rows
    // change.
    gridView()->commitOpenEditor();
    setCurrentRow(m_set->insertRow());
    view()->setFocus();
}

void TXZSP::deleteCurrentRow()
{
    if (!m_delete->isEnabled())
        return;
    gridView()->commitOpenEditor();
    const int row = currentRow();
    // With no current row nothing is removed; the removal's outcome goes to GridView::tell.
    if (row >= 0)
        GridView::tell(m_set->removeRow(row));
}

bool TXZSP::saveQuietly()
{
    gridView()->commitOpenEditor();
    const Outcome saved = m_set->save();
    if (!saved) {
        // On a refused save, the row named by failedRow becomes current so the user sees what was
        // refused; -1 names no row.
        if (m_set->failedRow() >= 0)
            setCurrentRow(m_set->failedRow());
        prompt().warn(saved.text());
        return false;
    }
    return true;
}

bool TXZSP::save()
{
    // Rights are checked before anything is written. The success message comes only from here, not
    // from saveQuietly.
    if (!m_save->isEnabled() || !saveQuietly())
        return false;
    prompt().info(QStringLiteral("保存成功！"));
    return true;
}

void TXZSP::exportRows()
{
    if (!m_export->isEnabled())
        return;
    gridView()->commitOpenEditor();
    // The workbook holds the products as stored.
    if (m_set->isDirty() && !saveQuietly())
        return;
    // The folder is kept for the life of the process. It starts at Documents, or at home when
    // Documents is unknown, and each export moves it to where the last workbook went.
    static QString folder = [] {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return docs.isEmpty() ? QDir::homePath() : docs;
    }();
    QString path = prompt().saveFile(QStringLiteral("导出"), folder, QStringLiteral("商品资料.xlsx"),
                                     QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // Any other suffix gets .xlsx appended, e.g. "list.csv" becomes "list.csv.xlsx".
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".xlsx");
    folder = QFileInfo(path).absolutePath();

    // Headed by the field names, so that the file can be read back column by column.
    const std::vector<GridColumn> &columns = m_set->spec().columns;
    // Only the rows the filter leaves in sight are written. The title row is dropped, and column c
    // of the table takes the field name of column c of the spec as its label.
    ExportTable table = ExportTable::fromRows(*m_set, columns, filterModel()->rowsInSight(), windowTitle());
    table.titleRow = false;
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        table.columns[c].label = columns[size_t(c)].field;
    QString error;
    if (Export::writeWorkbook(path, table, QString(), 0, &error))
        prompt().info(QStringLiteral("导出成功!"), QStringLiteral("提示"));
    else
        prompt().warn(Outcome::failure(QStringLiteral("文件导出失败！"), error).text());
}

bool TXZSP::mayDropEdits()
{
    gridView()->commitOpenEditor();
    if (!m_set->isDirty())
        return true;
    // Yes leaves only if the save succeeds. No leaves with the edits still in the set, for the
    // caller's re-read to drop. Cancel, or any other answer, stays.
    switch (prompt().question(QStringLiteral("当前还没有保存，是否现在保存？"), QStringLiteral("提示"),
                              Prompt::YesNoCancel)) {
    case Prompt::Answer::Yes: return saveQuietly();
    case Prompt::Answer::No: return true;
    default: return false;
    }
}

// When `picking` is true, leaving hands over the current row, so after Yes or No the same product
// is found again by its code.
bool TXZSP::canLeave(bool picking)
{
    gridView()->commitOpenEditor();
    if (!m_set->isDirty())
        return true;
    const int row = currentRow();
    // `edited` is the BM the row holds now, and `stored` is the key it was loaded with. Both are
    // read before the question, since saving or reloading may change the rows.
    const QVariant edited = row >= 0 ? m_set->value(row, QStringLiteral("BM")) : QVariant();
    const QVariant stored = row >= 0 ? m_set->loadedKey(row) : QVariant();
    QVariant code;
    switch (prompt().question(QStringLiteral("当前还没有保存，是否现在保存？"), QStringLiteral("提示"),
                              Prompt::YesNoCancel)) {
    case Prompt::Answer::Yes:
        if (!saveQuietly())
            return false;
        code = edited;
        break;
    case Prompt::Answer::No:
        if (!picking)
            return true; // the next showing reads the list afresh
        // When picking, No reads the list again to drop the edits, then the product is looked up
        // under its stored code.
        m_set->load();
        code = stored;
        break;
    default: return false;
    }
    if (!picking)
        return true;
    // The pick hands over the product as stored, found by its code; a row
    // dropped before it was ever saved has none, and the picker stays open.
    for (int r = 0; !code.isNull() && r < m_set->rowCount(); ++r)
        if (m_set->value(r, QStringLiteral("BM")) == code) {
            setCurrentRow(r);
            return true;
        }
    // A null code, or one no row holds, keeps the picker open.
    return false;
}

bool TXZSP::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on widgets are handled here. All else goes on to QDialog's filter.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isPlus(key)) {
            pickCurrent();
            return true;
        }
        // The tree and the list move on as the boxes do: only "+" or a double click picks.
        if (isEnter(key)) {
            focusNextChild();
            return true;
        }
    }
    // Not the base's filter: there Enter picks.
    return QDialog::eventFilter(watched, event);
}

// The same keys apply when the dialog itself has the key press. QDialog's handler, not
// PickerWindow's, takes the rest, Esc included.
void TXZSP::keyPressEvent(QKeyEvent *event)
{
    if (isPlus(event)) {
        pickCurrent();
        return;
    }
    if (isEnter(event)) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void registerProductPicker()
{
    // The picker starts from its whole list: a cell's text is the product being replaced.
    Pickers::add(QStringLiteral("product"), [](QWidget *parent, const QString &) { return runPicker(parent); });
}
