#pragma once
#include "masterdata/product_list.h"
#include "ui/picker_window.h"

#include <memory>

class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// TXZSP (商品选择): the products by category, for any window that needs one
// product code (the order, the trade documents, a grid cell's "..." button).
//
// - Each showing builds the category tree afresh: the root "商品类别" stands
//   for every product with a category, each child ("01.花艺") for the products
//   whose category begins with its code; the root is expanded and selected.
// - The filter box keeps the listed rows whose code, name or pinyin initials
//   contain its text; it filters the loaded rows, it does not read again.
// - A double click on a row or "+" typed anywhere (a cell being edited
//   excepted) picks the current product; Enter moves the focus; Esc closes.
// - The administrator ("000") edits the products in place with the product
//   list's own rules: the navigator appends a row in the selected category
//   ("请选择类别！" at the root), 保存 writes every pending change in one
//   transaction, 导出 saves and writes the listed rows to an .xlsx workbook
//   headed by field names. Anyone else gets a read-only list.
// - Leaving (a pick, a close or another category) over unsaved changes asks
//   "当前还没有保存，是否现在保存？": Yes saves (a refused save keeps the picker
//   open and says why), No drops the changes, Cancel stays.
class TXZSP : public PickerWindow
{
    Q_OBJECT
public:
    explicit TXZSP(QWidget *parent = nullptr);

    // Shows the picker over `parent`; the picked product's code, or nothing
    // when the user closed it. Only one runs at a time: a second call while
    // one is open returns nothing.
    static std::optional<QString> pickProduct(QWidget *parent);

    // Rebuilds the tree, selects the root and reads its products.
    Outcome reload() override;

    QTreeWidget *tree() const { return m_tree; }
    // Selects the tree node of a category ("%": the root), as a click does.
    void selectCategory(const QString &key);
    QString currentCategory() const { return m_selection->category; }
    RecordSet &records() const { return *m_set; }
    // Whether edits, appends or deletions wait to be saved.
    bool isChanged() const;

public Q_SLOTS:
    void insertRow();
    void deleteCurrentRow();
    // 保存: "保存成功！" or the record set's refusal; true when saved.
    bool save();
    // 导出: saves, asks for the file, writes the workbook.
    void exportRows();

protected:
    bool canLeave(bool picking) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTree();
    void categoryChosen(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void applyRights();
    // Saves with the refusal shown; false when nothing was written.
    bool saveQuietly();
    // Asks the unsaved question; false when the user stays.
    bool mayDropEdits();
    void placeOverWorkArea();

    std::shared_ptr<ProductList::Selection> m_selection;
    RecordSet *m_set = nullptr;
    QTreeWidget *m_tree = nullptr;
    QToolButton *m_insert = nullptr;
    QToolButton *m_delete = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_export = nullptr;
};

// Registers "product" with the grid cells' pickers: the picked row carries
// every column of the product (BM the code).
void registerProductPicker();
