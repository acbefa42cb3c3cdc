// TXZSP, the product picker by category, and Txspx, the short list of a quick entry's matches.
#include "support/cell_typing.h"
#include "support/temp_home.h"
#include "support/workbook_reader.h"

#include "core/db/database.h"
#include "core/db/record_set.h"
#include "masterdata/ui/product_picker.h"
#include "masterdata/ui/product_short_list.h"
#include "ui/grid_filter.h"
#include "ui/pickers.h"
#include "ui/row_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Shorthand for the UTF-8 literals used throughout.
QString u(const char *text) { return QString::fromUtf8(text); }

class ProductPickerTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        loginAs("000");
        Db::execSql("DELETE FROM bm_sp");
        Db::execSql("DELETE FROM bm_splb");
        // Two categories with three products between them, plus 9001 with no category. The
        // picker's root leaves 9001 out, while the short list shows it.
        Db::execSql("INSERT INTO bm_splb (BM, MC) VALUES ('01', ?), ('02', ?)", {u("花艺"), u("灯光")});
        Db::execSql("INSERT INTO bm_sp (BM, MC, JP, LB, LSJ) VALUES "
                    "('010001', ?, 'MGHS', '01', 88), ('010002', ?, 'BHHS', '01', 66), "
                    "('020001', ?, 'ZGD', '02', 300), ('9001', ?, 'MGX', NULL, 1)",
                    {u("玫瑰花束"), u("百合花束"), u("追光灯"), u("未分类")});
    }

    // Codes of the rows in sight, in the order shown.
    static QStringList listed(const QTableView *view)
    {
        QStringList codes;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            codes << view->model()->index(r, 0).data(Qt::EditRole).toString();
        return codes;
    }

    // Runs the picker; `act` plays the user once it is shown. Whatever the
    // act leaves open is cancelled (without questions), so a failing case cannot hang.
    std::optional<QVariantMap> run(TXZSP &picker, const std::function<void()> &act)
    {
        // The zero-delay timer is queued before pick() and fires from the event loop that pick()
        // runs, once the picker is shown.
        QTimer::singleShot(0, &picker, [&] {
            act();
            // Recorded right after the act, before the cleanup below closes the picker.
            leftOpen = picker.isVisible();
            if (picker.isVisible())
                QTimer::singleShot(0, &picker, [&] { picker.QDialog::done(QDialog::Rejected); });
        });
        return picker.pick();
    }

    QString storedName(const QString &code)
    {
        return Db::scalarSql("SELECT MC FROM bm_sp WHERE BM = ?", {code}).toString();
    }

    // Set by run for each picker; tests read it after run returns.
    bool leftOpen = false;
};

TEST_F(ProductPickerTest, TreeOfCategoriesListsTheirProductsAndTheFilterNarrowsTheLoadedRows)
{
    TXZSP picker;
    EXPECT_EQ(picker.objectName(), "TXZSP");
    EXPECT_EQ(picker.windowTitle(), u("商品选择"));
    struct Case
    {
        QString category;
        QString filter;
        QStringList codes;
    };
    // The filter matches initials, name or code among the rows of the selected category only, so
    // 02 with MG lists nothing.
    const Case cases[] = {
        {"%", "", {"010001", "010002", "020001"}}, // the root: every product with a category
        {"01", "", {"010001", "010002"}},
        {"02", "", {"020001"}},
        {"%", "MG", {"010001"}},                   // pinyin initials
        {"01", u("百合"), {"010002"}},             // name
        {"%", "0200", {"020001"}},                 // code
        {"02", "MG", {}},
    };
    QStringList tree;
    std::vector<QStringList> seen;
    run(picker, [&] {
        const QTreeWidgetItem *root = picker.tree()->topLevelItem(0);
        // Records the root text, whether the root is expanded and whether it is current (as 1 or
        // 0), then each category as code.name.
        tree << root->text(0) << QString::number(root->isExpanded()) << QString::number(picker.tree()->currentItem() == root);
        for (int i = 0; i < root->childCount(); ++i)
            tree << root->child(i)->text(0);
        for (const Case &c : cases) {
            picker.selectCategory(c.category);
            // Setting the text narrows the rows already loaded; clearing it after each case keeps
            // the cases independent.
            picker.filterBox()->setText(c.filter);
            seen.push_back(listed(picker.view()));
            picker.filterBox()->clear();
        }
    });
    EXPECT_EQ(tree, (QStringList{u("商品类别"), "1", "1", u("01.花艺"), u("02.灯光")}));
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].codes) << cases[i].category.toStdString() << " / " << cases[i].filter.toStdString();
}

TEST_F(ProductPickerTest, PlusAnywhereOrADoubleClickPicksEnterOnlyMovesOn)
{
    struct Case
    {
        const char *gesture;
        std::optional<QString> picked;
    };
    const Case cases[] = {
        {"plus in filter", "010002"},
        {"plus in tree", "010002"},
        {"plus in grid", "010002"},
        {"double click", "010002"},
        {"enter in filter", std::nullopt},
        {"enter in grid", std::nullopt},
        {"escape", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::string gesture = c.gesture;
        TXZSP picker;
        const std::optional<QVariantMap> row = run(picker, [&] {
            picker.selectCategory("01");
            // Row 1 of category 01 is 010002, the row every picking gesture returns.
            picker.setCurrentRow(1);
            QTableView *view = picker.view();
            if (gesture == "plus in filter")
                QTest::keyClick(picker.filterBox(), Qt::Key_Plus);
            else if (gesture == "plus in tree")
                QTest::keyClick(picker.tree(), Qt::Key_Plus);
            else if (gesture == "plus in grid")
                QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
            else if (gesture == "double click") {
                // Column 1 of row 1. The single click first makes it the current cell, so the
                // double click acts on that row.
                const QRect cell = view->visualRect(view->model()->index(1, 1));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            } else if (gesture == "enter in filter")
                QTest::keyClick(picker.filterBox(), Qt::Key_Return);
            else if (gesture == "enter in grid")
                QTest::keyClick(view, Qt::Key_Enter);
            else
                QTest::keyClick(view, Qt::Key_Escape);
        });
        ASSERT_EQ(row.has_value(), c.picked.has_value()) << gesture;
        if (row)
            EXPECT_EQ(row->value("BM").toString(), *c.picked) << gesture;
        // rfind at position 0 tests that the gesture starts with enter. Only Enter leaves the
        // picker open, and run then cancels it.
        EXPECT_EQ(leftOpen, gesture.rfind("enter", 0) == 0) << gesture;
    }
}

TEST_F(ProductPickerTest, TheGridCellPickerAndTheStaticHelperHandOverTheCode)
{
    // Registers the picker under the name product, which Pickers::find then looks up.
    registerProductPicker();
    const Pickers::Picker picker = Pickers::find("product");
    ASSERT_TRUE(picker);
    auto pressPlusOnSecondRow = [] {
        QTimer::singleShot(0, [] {
            auto *open = qobject_cast<TXZSP *>(QApplication::activeModalWidget());
            ASSERT_NE(open, nullptr);
            // Index 2 in the root listing is 020001, the third of the three categorised products.
            open->setCurrentRow(2);
            // A second caller while the picker is open gets nothing.
            EXPECT_FALSE(TXZSP::pickProduct(nullptr));
            // Plus picks that row and closes the picker, so picker() returns the whole row, LSJ
            // included.
            QTest::keyClick(open->view(), Qt::Key_Plus);
        });
    };
    pressPlusOnSecondRow();
    const std::optional<QVariantMap> row = picker(nullptr, "010001");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("BM").toString(), "020001");
    EXPECT_EQ(row->value("LSJ").toDouble(), 300.0);

    pressPlusOnSecondRow();
    // pickProduct hands back only the code of the picked row.
    EXPECT_EQ(TXZSP::pickProduct(nullptr), std::optional<QString>("020001"));
}

TEST_F(ProductPickerTest, OnlyTheAdministratorEditsSavesAndExports)
{
    addEmployee("001", u("店员"));
    for (const char *user : {"000", "001"}) {
        loginAs(user);
        // 000 is the administrator; 001 is the added employee.
        const bool admin = QString(user) == "000";
        TXZSP picker;
        bool enabled[4] = {};
        QAbstractItemView::EditTriggers triggers;
        int rows = 0;
        run(picker, [&] {
            picker.selectCategory("01");
            int i = 0;
            // Buttons are found by object name: save, export, and the navigator's insert and
            // delete.
            for (const char *name : {"saveButton", "exportButton", "navInsert", "navDelete"})
                enabled[i++] = picker.findChild<QAbstractButton *>(name)->isEnabled();
            triggers = picker.view()->editTriggers();
            // For the administrator this appends a third row to the two of 01; for the clerk the
            // count stays 2.
            picker.insertRow();
            rows = picker.records().rowCount();
            // Reloading drops the appended row before run closes the picker.
            picker.records().load();
        });
        for (bool e : enabled)
            EXPECT_EQ(e, admin) << user;
        EXPECT_EQ(triggers == QAbstractItemView::NoEditTriggers, !admin) << user;
        EXPECT_EQ(rows, admin ? 3 : 2) << user;
    }
}

TEST_F(ProductPickerTest, AppendingTakesTheSelectedCategoryAndIsRefusedAtTheRoot)
{
    TXZSP picker;
    QStringList shown;
    bool changedAtRoot = true;
    QVariant lb, code;
    bool changed = false;
    run(picker, [&] {
        picker.insertRow(); // the root is selected on show
        // Appending at the root is refused with a prompt and leaves the set unchanged.
        shown = prompt->texts_shown();
        changedAtRoot = picker.isChanged();
        picker.selectCategory("02");
        // In 02 the new row takes LB 02 and the code after 020001.
        picker.insertRow();
        const int row = picker.currentRow();
        lb = picker.records().value(row, "LB");
        code = picker.records().value(row, "BM");
        changed = picker.isChanged();
        // The answer is queued before Escape, which asks whether to save. No discards the row, so
        // the table keeps its four products.
        prompt->answer(Prompt::Answer::No);
        QTest::keyClick(picker.view(), Qt::Key_Escape);
    });
    EXPECT_EQ(shown, QStringList{u("请选择类别！")});
    EXPECT_FALSE(changedAtRoot);
    EXPECT_EQ(lb.toString(), "02");
    EXPECT_EQ(code.toString(), "020002");
    EXPECT_TRUE(changed);
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM bm_sp").toInt(), 4); // No dropped it
}

TEST_F(ProductPickerTest, LeavingOverUnsavedEditsAsksAndAFailedSaveKeepsThePickerOpen)
{
    struct Case
    {
        const char *name;
        Prompt::Answer answer;
        bool duplicate;   // the edit makes a code that is already used
        bool picking;     // "+" rather than Esc
        bool open;        // the picker stays
        QString stored;   // MC of 010001 afterwards
        std::optional<QString> picked;
    };
    // Yes saves and closes, No discards and closes, and Cancel stays; a Yes whose save fails on a
    // duplicate code stays too. Picking with + asks the same question and returns the row as
    // stored after the answer.
    const Case cases[] = {
        {"yes", Prompt::Answer::Yes, false, false, false, u("红玫瑰"), std::nullopt},
        {"no", Prompt::Answer::No, false, false, false, u("玫瑰花束"), std::nullopt},
        {"cancel", Prompt::Answer::Cancel, false, false, true, u("玫瑰花束"), std::nullopt},
        {"yes refused", Prompt::Answer::Yes, true, false, true, u("玫瑰花束"), std::nullopt},
        {"pick, yes", Prompt::Answer::Yes, false, true, false, u("红玫瑰"), "010001"},
        {"pick, no", Prompt::Answer::No, false, true, false, u("玫瑰花束"), "010001"},
    };
    for (const Case &c : cases) {
        const std::string name = c.name;
        prompt->clear();
        TXZSP picker;
        bool stillChanged = false;
        const std::optional<QVariantMap> row = run(picker, [&] {
            picker.selectCategory("01");
            RecordSet &set = picker.records();
            set.editValue(0, set.fieldIndex("MC"), u("红玫瑰"));
            if (c.duplicate)
                set.setValue(1, "BM", QString("010001"));
            picker.setCurrentRow(0);
            prompt->answer(c.answer);
            if (c.picking)
                QTest::keyClick(picker.view(), Qt::Key_Plus);
            else
                QTest::keyClick(picker.view(), Qt::Key_Escape);
            stillChanged = picker.isChanged();
        });
        ASSERT_FALSE(prompt->shown.empty()) << name;
        EXPECT_EQ(prompt->shown.front().text, u("当前还没有保存，是否现在保存？")) << name;
        EXPECT_EQ(prompt->shown.front().caption, u("提示")) << name;
        EXPECT_EQ(leftOpen, c.open) << name;
        EXPECT_EQ(storedName("010001"), c.stored) << name;
        // The duplicate message appears only when the Yes save was refused.
        EXPECT_EQ(prompt->saw(u("编码存在重复无法保存，请删除重复后重试")), c.duplicate) << name;
        // Staying keeps every edit for correction.
        if (c.open)
            EXPECT_TRUE(stillChanged) << name;
        ASSERT_EQ(row.has_value(), c.picked.has_value()) << name;
        if (row) {
            EXPECT_EQ(row->value("BM").toString(), *c.picked) << name;
            EXPECT_EQ(row->value("MC").toString(), c.stored) << name; // the product as stored
        }
        // A case left open: drop its edits so that the next starts from the fixture.
        Db::execSql("UPDATE bm_sp SET MC = ? WHERE BM = '010001'", {u("玫瑰花束")});
    }
}

// The picker edits its rows in the grid: a slip typed into a cell is refused
// once the editor has closed (a letter in a price, a code already used), told
// once in its own box, the cursor back on the cell, the old value kept, the
// picker open and every other unsaved edit kept.
TEST_F(ProductPickerTest, ASlipInACellIsRefusedAndThePickerStays)
{
    TXZSP picker;
    struct Shown
    {
        QStringList texts;
        QString caption;
        QVariant kept;
        // Whether the cursor went back to the slipped cell.
        bool onCell = false;
    };
    std::vector<Shown> seen;
    bool boxOverEditor = false, stillOpen = false;
    QString otherEdit;
    run(picker, [&] {
        picker.selectCategory("01");
        // Sets boxOverEditor if a prompt appears while a cell editor is open.
        CellTyping::watchForBoxOverEditor(*prompt, picker.view(), &boxOverEditor);
        RowModel *m = picker.model();
        // Maps a source row and field through the filter proxy, since the view shows the proxy's
        // indexes.
        auto at = [&](int row, const char *field) {
            return picker.filterModel()->mapFromSource(m->index(row, m->columnOf(field)));
        };
        CellTyping::typeIntoCell(picker.view(), at(1, "MC"), u("白百合")); // an edit that must survive
        // A letter typed into the retail price, and row 1's code typed into row 0.
        const std::pair<const char *, QString> slips[] = {{"LSJ", "x"}, {"BM", "010002"}};
        for (const auto &[field, typed] : slips) {
            // Cleared for each slip, so each entry holds only that slip's prompts.
            prompt->clear();
            CellTyping::typeIntoCell(picker.view(), at(0, field), typed);
            seen.push_back({prompt->texts_shown(), prompt->shown.empty() ? QString() : prompt->shown[0].caption,
                            picker.records().value(0, field), picker.view()->currentIndex() == at(0, field)});
        }
        stillOpen = picker.isVisible();
        otherEdit = picker.records().value(1, "MC").toString();
        // No to the save question drops the kept edits, so Escape closes the picker and leftOpen
        // ends false.
        prompt->answer(Prompt::Answer::No);
        QTest::keyClick(picker.view(), Qt::Key_Escape);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].texts, QStringList{u("请输入数字！")});
    // The refused price keeps its stored 88.
    EXPECT_DOUBLE_EQ(seen[0].kept.toDouble(), 88);
    EXPECT_EQ(seen[1].texts, QStringList{u("您输入的编码已存在，请更改编码!")});
    EXPECT_EQ(seen[1].caption, u("提示："));
    EXPECT_EQ(seen[1].kept.toString(), "010001");
    for (const Shown &s : seen)
        EXPECT_TRUE(s.onCell);
    EXPECT_FALSE(boxOverEditor) << "a box was shown while the cell's editor was open";
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(otherEdit, u("白百合"));
    EXPECT_FALSE(leftOpen);
}

TEST_F(ProductPickerTest, ExportSavesFirstThenWritesTheListedRowsUnderTheirFieldNames)
{
    const QString file = homePath("export/products.xlsx");
    // The folder is created first; a missing folder makes the export fail, as the second export
    // below shows.
    QDir().mkpath(homePath("export"));
    TXZSP picker;
    QStringList shown;
    QString failure;
    run(picker, [&] {
        picker.selectCategory("01");
        RecordSet &set = picker.records();
        set.editValue(1, set.fieldIndex("MC"), u("白百合"));
        // The queued file choice answers the export's file dialog.
        prompt->chooseFile(file);
        // The click saves the pending name change before writing, as storedName shows afterwards.
        picker.findChild<QPushButton *>("exportButton")->click();
        shown = prompt->texts_shown();
        prompt->clear();
        // A path in a folder that does not exist makes this second export fail.
        prompt->chooseFile(homePath("missing/folder/products.xlsx"));
        picker.exportRows();
        failure = prompt->last();
    });
    EXPECT_EQ(shown, QStringList{u("导出成功!")});
    EXPECT_EQ(storedName("010002"), u("白百合"));
    EXPECT_TRUE(failure.startsWith(u("文件导出失败！"))) << failure.toStdString();

    const Workbook wb = readWorkbook(file);
    const std::vector<GridColumn> &columns = picker.records().spec().columns;
    for (size_t c = 0; c < columns.size(); ++c) {
        // The header of column c sits in row 1 under the letter 'A' + c and holds the field name.
        const QString ref = QString(QChar('A' + int(c))) + "1";
        ASSERT_TRUE(wb.has(ref)) << ref.toStdString();
        EXPECT_EQ(wb.at(ref).value, columns[c].field) << ref.toStdString();
    }
    // Data rows follow in listed order. Only the two products of 01 are written, so A4 stays
    // empty.
    EXPECT_EQ(wb.at("A2").value, "010001");
    EXPECT_EQ(wb.at("A3").value, "010002");
    EXPECT_EQ(wb.at("B3").value, u("白百合"));
    EXPECT_FALSE(wb.has("A4"));
}

// Reuses the picker fixture for its products, its prompt and listed().
class ProductShortListTest : public ProductPickerTest
{
};

TEST_F(ProductShortListTest, ShowsTheMatchesOnTopWithoutBlockingAndHandsThePickToItsCaller)
{
    struct Case
    {
        const char *gesture;
        std::optional<QString> picked;
    };
    const Case cases[] = {
        {"enter", "010001"},
        {"plus on second", "9001"},
        {"double click second", "9001"},
        {"escape", std::nullopt},
        {"exit", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::string gesture = c.gesture;
        // instance() returns the same list for every case; each showMatches call reopens it with a
        // new callback.
        Txspx *list = Txspx::instance();
        std::optional<QString> picked;
        int calls = 0;
        // The callback records the code and how often it ran.
        list->showMatches("MG", [&](const QString &code) {
            picked = code;
            ++calls;
        });
        EXPECT_EQ(list->objectName(), "Txspx");
        EXPECT_TRUE(list->isVisible()) << gesture;
        EXPECT_FALSE(list->isModal());
        EXPECT_TRUE(list->windowFlags() & Qt::WindowStaysOnTopHint);
        QTableView *view = list->view();
        // MG matches 010001 by MGHS and 9001 by MGX; 9001 has no category yet is listed.
        EXPECT_EQ(listed(view), (QStringList{"010001", "9001"})) << gesture; // category or not
        // Enter picks the current row, which is the first.
        if (gesture == "enter")
            QTest::keyClick(view, Qt::Key_Return);
        else if (gesture == "plus on second") {
            // Down moves to the second row before + picks it.
            QTest::keyClick(view, Qt::Key_Down);
            QTest::keyClick(view, Qt::Key_Plus);
        } else if (gesture == "double click second") {
            const QRect cell = view->visualRect(view->model()->index(1, 1));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (gesture == "escape")
            QTest::keyClick(view, Qt::Key_Escape);
        else
            list->findChild<QPushButton *>("exitButton")->click();
        EXPECT_FALSE(list->isVisible()) << gesture;
        EXPECT_EQ(picked, c.picked) << gesture;
        // The callback runs once for a pick and never when the list is closed by Escape or the
        // exit button.
        EXPECT_EQ(calls, c.picked ? 1 : 0) << gesture;
    }
    // A list closed without a pick forgets its caller.
    QTest::keyClick(Txspx::instance()->view(), Qt::Key_Return);
}

} // namespace
