/*
 * Opens the employee grid window (catalog member TBM_YG) as the menu does. It drives the window
 * through buttons, keys, the filter box and its models, then checks what reaches bm_yg and what
 * the prompt fixture recorded. Each test starts logged in as '000', with '001' holding a password
 * and '002' without one. The window is held in a QPointer, so a deletion on close shows up as
 * null, and TearDown deletes whatever is left. Edits go through the filter proxy as a cell editor
 * would, while reads come from the RowModel underneath. Separate tests check RowModel and
 * RecordSet directly on bm_kh, and export a spreadsheet that is read back with the unzip tool.
 */
#include "support/temp_home.h"

#include "core/db/database.h"
#include "core/password.h"
#include "core/db/record_set.h"
#include "app/window_catalog.h"
#include "ui/grid_header.h"
#include "ui/grid_window.h"
#include "ui/row_model.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QProcess>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QToolButton>

namespace {

class EmployeeWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        addEmployee("001", "张三", "zs", "abc");
        addEmployee("002", "李四", "ls");
        loginAs("000");
    }
    void TearDown() override
    {
        // Deleting the null pointer of an already freed window does nothing, so closed windows are
        // skipped.
        delete window.data();
        TempHome::TearDown();
    }

    // 员工资料 as the menu opens it: a plain grid window of the catalog.
    GridWindow *open()
    {
        // EXPECT is used because gtest's fatal assertions only compile in functions returning
        // void.
        const GridMember *member = findGridMember("TBM_YG");
        EXPECT_NE(member, nullptr);
        window = createGridWindow(*member);
        window->show();
        return window;
    }
    template <class W> W *child(const char *name) const
    {
        // findChild searches all descendants by objectName.
        W *w = window->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Types a value into a cell as the grid's editor would hand it over.
    bool type(int row, const QString &field, const QVariant &value)
    {
        QSortFilterProxyModel *shown = window->filterModel();
        const QModelIndex source = window->model()->index(row, window->model()->columnOf(field));
        // The source index is mapped into the proxy, so the edit takes the same path as one made
        // in the view. The result is false when the model refuses the value.
        return shown->setData(shown->mapFromSource(source), value, Qt::EditRole);
    }
    QString shownText(int row, const QString &field) const
    {
        // Reads the source model, so row numbers stay source rows whatever the filter hides.
        return window->model()->index(row, window->model()->columnOf(field)).data().toString();
    }
    void click(const char *button) { child<QAbstractButton>(button)->click(); }
    // Closing frees the window; deletion happens when posted events run.
    bool closedAfter(const char *button)
    {
        click(button);
        // Delivering only the pending deferred deletes frees the window now, without an event
        // loop, so isNull tells whether the close went through.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }
    static QVariant cell(const QString &sql) { return Db::scalarSql(sql); }

    // Becomes null by itself once the window is deleted.
    QPointer<GridWindow> window;
};

} // namespace

TEST_F(EmployeeWindowTest, ShowsEmployeesButNotTheAdministrator)
{
    open();
    EXPECT_EQ(window->objectName(), "TBM_YG");
    EXPECT_EQ(window->windowTitle(), "员工资料");
    // Closing the window deletes it, which closedAfter relies on.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(child<QPushButton>("saveButton")->text(), "保存[&S]");
    EXPECT_EQ(child<QPushButton>("exportButton")->text(), "导出[&O]");
    EXPECT_EQ(child<QPushButton>("exitButton")->text(), "退出[&E]");

    RowModel *model = window->model();
    // Fatal mode stops at the first breach of the item-model contract, on both the source model
    // and the proxy.
    QAbstractItemModelTester modelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester shownTester(window->filterModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Two rows, because the administrator '000' is in the table but not listed.
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(shownText(0, "BM"), "001");
    EXPECT_EQ(shownText(1, "BM"), "002");

    QStringList titles, visible;
    QTableView *grid = window->view();
    for (int c = 0; c < model->columnCount(); ++c) {
        titles << model->headerData(c, Qt::Horizontal).toString();
        if (!grid->isColumnHidden(c))
            visible << titles.back();
    }
    EXPECT_EQ(visible, QStringList({"编码", "姓名", "登录名称", "部门", "电话", "地址", "公历生日", "农历生日", "备注"}));
    EXPECT_TRUE(titles.contains("密码")); // present, hidden, not typeable
    // MM has a column, yet neither flags nor setData let it be edited.
    const int mm = model->columnOf("MM");
    EXPECT_FALSE(model->flags(model->index(0, mm)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->setData(model->index(0, mm), "secret"));

    auto *header = qobject_cast<GridHeader *>(grid->horizontalHeader());
    ASSERT_NE(header, nullptr);
    const int sr = model->columnOf("SR"), srbz = model->columnOf("SRBZ");
    // SR and SRBZ share one group title, and asking from either section returns both.
    EXPECT_EQ(header->groupTitle(sr), "生日（只能输入任意一个）");
    EXPECT_EQ(header->groupSections(srbz), QList<int>({sr, srbz}));
    EXPECT_TRUE(header->groupTitle(model->columnOf("BZ")).isEmpty());

    // The testers watch the models through the changes a user makes.
    click("navInsert");
    type(2, "BM", "003");
    // A loosely typed date is shown normalised as yyyy-MM-dd.
    type(2, "SR", "1990-1-2");
    EXPECT_EQ(shownText(2, "SR"), "1990-01-02");
    // A value that is not a date is refused in SRBZ.
    EXPECT_FALSE(type(2, "SRBZ", "not a date"));
    child<QLineEdit>("filterBox")->setText("李");
    EXPECT_EQ(window->filterModel()->rowCount(), 2); // 李四 and the new row
    child<QLineEdit>("filterBox")->clear();
    window->setCurrentRow(0);
    // Removing row 0 after the insert brings the count back to two.
    click("navDelete");
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(EmployeeWindowTest, SaveWritesAddEditAndDeleteAndLeavesPasswordsAlone)
{
    open();
    EXPECT_FALSE(window->isUnsaved());
    // Meanwhile 张三 changes his password in the password window.
    Db::execSql("UPDATE bm_yg SET MM = ? WHERE BM = '001'", {Password::hash("new")});

    // Any accepted edit marks the window unsaved.
    ASSERT_TRUE(type(0, "MC", "张三丰"));
    EXPECT_TRUE(window->isUnsaved());
    window->setCurrentRow(1);
    click("navDelete");
    click("navInsert");
    // Insert appends at the end, and the current row follows it.
    const int row = window->model()->rowCount() - 1;
    EXPECT_EQ(window->currentRow(), row); // the cursor goes to the new last row
    type(row, "BM", "003");
    type(row, "MC", "王五");
    // Slashes are accepted and stored as 2001-02-03.
    type(row, "SRBZ", "2001/2/3");
    click("saveButton");

    // Exactly one prompt appears: the success message.
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->shown[0].text, "保存成功！");
    EXPECT_EQ(prompt->shown[0].caption, "提示");
    EXPECT_EQ(prompt->shown[0].icon, Prompt::Icon::Information);
    EXPECT_FALSE(window->isUnsaved());

    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='001'").toString(), "张三丰");
    // The password written while the window was open survives, so the save does not write back the
    // MM value loaded at open.
    EXPECT_TRUE(Password::verify(cell("SELECT MM FROM bm_yg WHERE BM='001'").toString(), "new"));
    // The deleted row is gone from the table.
    EXPECT_EQ(cell("SELECT COUNT(*) FROM bm_yg WHERE BM='002'").toInt(), 0);
    EXPECT_EQ(cell("SELECT SRBZ FROM bm_yg WHERE BM='003'").toString(), "2001-02-03");
    // A new employee: empty password, every menu entry, no other right.
    QSqlQuery q = Db::execSql("SELECT MM, QX1, QX2, QX3, QX4, qxqt FROM bm_yg WHERE BM='003'");
    ASSERT_TRUE(q.next());
    // Each of the six columns must hold an empty string, not NULL.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(q.value(i).isNull()) << i;
        EXPECT_EQ(q.value(i).toString(), "") << i;
    }
    // The administrator row, though not listed, is left as it was.
    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='000'").toString(), "系统管理员");

    // Nothing left to save: closing asks nothing.
    EXPECT_TRUE(closedAfter("exitButton"));
}

TEST_F(EmployeeWindowTest, DuplicateCodeRollsBackAndKeepsTheRowsForCorrection)
{
    open();
    type(0, "MC", "张三丰");
    click("navInsert");
    type(2, "BM", "000"); // taken by the administrator, who is not listed
    type(2, "MC", "新人");
    click("saveButton");

    // A single warning is shown, with no success message after it.
    ASSERT_EQ(prompt->shown.size(), 1u);
    // The database's own words may follow on a line of their own.
    EXPECT_EQ(prompt->shown[0].text, "编码存在重复无法保存，请删除重复后重试");
    EXPECT_EQ(prompt->shown[0].caption, "提示");
    EXPECT_EQ(prompt->shown[0].icon, Prompt::Icon::Warning);
    // The rename of '001' is rolled back and no row is added; the count of three includes '000'.
    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='001'").toString(), "张三");
    EXPECT_EQ(cell("SELECT COUNT(*) FROM bm_yg").toInt(), 3);
    // The window keeps every pending row and edit, and stays unsaved, so the user can correct and
    // retry.
    EXPECT_EQ(window->model()->rowCount(), 3);
    EXPECT_EQ(shownText(0, "MC"), "张三丰");
    EXPECT_EQ(shownText(2, "BM"), "000");
    EXPECT_TRUE(window->isUnsaved());

    prompt->clear();
    // Changing only the code lets the same pending edits save.
    type(2, "BM", "005");
    click("saveButton");
    EXPECT_EQ(prompt->last(), "保存成功！");
    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='001'").toString(), "张三丰");
    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='005'").toString(), "新人");
    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='000'").toString(), "系统管理员");
}

TEST_F(EmployeeWindowTest, ClosingWithUnsavedChangesAsks)
{
    struct Case
    {
        const char *name;
        Prompt::Answer answer;
        bool duplicate; // the pending rows cannot be saved
        bool closes;
        // The MC expected in the table for '001' after the close attempt.
        const char *storedName;
    };
    const Case cases[] = {
        {"yes saves and closes", Prompt::Answer::Yes, false, true, "张三丰"},
        {"no drops and closes", Prompt::Answer::No, false, true, "张三"},
        {"cancel stays", Prompt::Answer::Cancel, false, false, "张三"},
        {"yes with a failing save stays", Prompt::Answer::Yes, true, false, "张三"},
    };
    // Each case resets '001' and opens a fresh window, because a closed window is gone and one
    // that stayed open is deleted at the end of its case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompt->clear();
        Db::execSql("UPDATE bm_yg SET MC = '张三' WHERE BM = '001'");
        open();
        type(0, "MC", "张三丰");
        if (c.duplicate) {
            click("navInsert");
            // '002' duplicates an existing code, so the save that Yes triggers fails.
            type(2, "BM", "002");
        }
        // The answer the prompt fixture will give to the next question.
        prompt->answer(c.answer);
        EXPECT_EQ(closedAfter("exitButton"), c.closes);
        ASSERT_GE(prompt->shown.size(), 1u);
        EXPECT_EQ(prompt->shown[0].text, "当前还没有保存，是否现在保存？");
        EXPECT_EQ(prompt->shown[0].caption, "提示");
        EXPECT_TRUE(prompt->shown[0].isQuestion);
        // The success message belongs to the button; the failure still says why.
        EXPECT_EQ(prompt->shown.size(), c.duplicate ? 2u : 1u);
        if (c.duplicate)
            EXPECT_EQ(prompt->last(), "编码存在重复无法保存，请删除重复后重试");
        EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='001'").toString(), c.storedName);
        if (!c.closes) {
            EXPECT_TRUE(window->isUnsaved());
            EXPECT_EQ(shownText(0, "MC"), "张三丰"); // the edits are still there
            // The window that stayed open is freed so the next case starts clean.
            delete window.data();
        }
    }
}

TEST_F(EmployeeWindowTest, KeyboardAndFilter)
{
    open();
    window->activateWindow();
    // Key clicks reach the grid only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTableView *grid = window->view();
    grid->setFocus();

    // The Insert key adds a row, as the navInsert button does.
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(window->model()->rowCount(), 3);
    type(2, "BM", "003");
    type(2, "MC", "王五");
    // Ctrl+S saves, as the save button does.
    QTest::keyClick(grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompt->last(), "保存成功！");
    EXPECT_EQ(cell("SELECT MC FROM bm_yg WHERE BM='003'").toString(), "王五");

    QLineEdit *filter = child<QLineEdit>("filterBox");
    filter->setText("ls"); // login name, any case
    EXPECT_EQ(window->filterModel()->rowCount(), 1);
    // "00" matches every code, so all three rows show.
    filter->setText("00");
    EXPECT_EQ(window->filterModel()->rowCount(), 3);
    filter->setText("nobody");
    EXPECT_EQ(window->filterModel()->rowCount(), 0);
}

// The row model shared by every grid window: formats, check boxes, read-only columns.
TEST_F(EmployeeWindowTest, RowModelShowsAndTakesValuesByColumnType)
{
    // The row is inserted directly, with values of several column types.
    Db::execSql("INSERT INTO bm_kh (BM, MC, LJXF, ZK, ZJF, TSJ, RQ) VALUES ('100', 'x', 12.5, 0.85, 30, 1, "
            "'2024-03-05 10:11:12')");
    GridSpec s;
    s.table = "bm_kh";
    s.conditions = {{"BM", GridCondition::Op::Equal, "100"}};
    s.keyColumn = "BM";
    s.columns = {{"LJXF", "累计消费", {}, "#0.00"}, {"ZK", "折扣率（%）"}, {"ZJF", "总积分", {}, {}, false, true},
                 {"TSJ", "自动升级"}, {"RQ", "办卡日期", {}, "yyyy-MM-dd"}, {"JG", "适用价格"}};
    RecordSet set(s);
    ASSERT_TRUE(set.load());
    RowModel model(&set);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto at = [&](const char *field) { return model.index(0, model.columnOf(field)); };

    // "#0.00" shows 12.5 as "12.50", and yyyy-MM-dd drops the time of day.
    EXPECT_EQ(at("LJXF").data().toString(), "12.50");
    EXPECT_EQ(at("ZK").data().toString(), "0.85");
    EXPECT_EQ(at("RQ").data().toString(), "2024-03-05");
    // TSJ=1 shows as a checked box with no text.
    EXPECT_EQ(at("TSJ").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(at("TSJ").data().toString().isEmpty());
    EXPECT_TRUE(model.flags(at("TSJ")) & Qt::ItemIsUserCheckable);
    // ZJF takes no edit, either by flag or by setData.
    EXPECT_FALSE(model.flags(at("ZJF")) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(at("ZJF"), "99"));

    EXPECT_TRUE(model.setData(at("TSJ"), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(at("LJXF"), "20"));
    QString refusal;
    // Refused edits emit editRefused, carrying the message the user would see.
    QObject::connect(&model, &RowModel::editRefused, [&](const QModelIndex &, const EditVerdict &v) { refusal = v.message; });
    EXPECT_FALSE(model.setData(at("ZK"), "abc")); // not a number: the old value stays
    EXPECT_EQ(refusal, "请输入数字！");
    EXPECT_TRUE(model.setData(at("RQ"), "")); // a cleared date is no date
    ASSERT_TRUE(set.save().ok);
    QSqlQuery q = Db::execSql("SELECT TSJ, LJXF, ZK, RQ, ZJF FROM bm_kh WHERE BM = '100'");
    ASSERT_TRUE(q.next());
    // After the save, TSJ is 0, LJXF is 20, ZK keeps 0.85, RQ is NULL and ZJF keeps 30.
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.85);
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 30.0);
}

namespace {
// The export button writes the shown rows of the visible columns, under the right to export.
TEST_F(EmployeeWindowTest, ExportNeedsTheRightAndWritesTheShownRows)
{
    open();
    // qxqt holds "QX-" with no codes; loginAs is repeated so the current user carries the changed
    // value.
    Db::execSql("UPDATE bm_yg SET qxqt='QX-' WHERE BM='000'");
    loginAs("000");
    click("exportButton");
    EXPECT_EQ(prompt->last(), QString::fromUtf8("您没有导出权！"));
    // A refusal is reported before any file dialog opens.
    EXPECT_TRUE(prompt->fileDialogs.isEmpty());

    // Code 18 in qxqt is what the export check accepts here.
    Db::execSql("UPDATE bm_yg SET qxqt='QX-18,' WHERE BM='000'");
    loginAs("000");
    const QString file = homePath("employees.xlsx");
    // The fixture hands this path to the next file dialog instead of asking.
    prompt->chooseFile(file);
    click("exportButton");
    ASSERT_TRUE(QFileInfo::exists(file));
    QProcess unzip;
    // An xlsx file is a zip archive, and xl/sharedStrings.xml holds its cell strings.
    unzip.start("unzip", {"-p", file, "xl/sharedStrings.xml"});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(strings.contains(QString::fromUtf8("员工资料")));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("张三")));
    EXPECT_TRUE(strings.contains(QString::fromUtf8("登录名称")));
    EXPECT_FALSE(strings.contains(QString::fromUtf8("密码"))); // hidden column stays out
}
}

TEST_F(EmployeeWindowTest, OnlyTheAdministratorResetsAPasswordOfTheCurrentRow)
{
    open();
    auto *reset = child<QPushButton>("resetPasswordButton");
    ASSERT_NE(reset, nullptr);
    window->setCurrentRow(1); // 李四
    // The dialog is modal: fill it in once it is up.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "PasswordResetDialog" && w->isVisible()) {
                w->findChild<QLineEdit *>("newPassword")->setText("新的");
                w->findChild<QLineEdit *>("repeatPassword")->setText("新的");
                w->findChild<QPushButton *>("okButton")->click();
            }
    });
    // Returns only once the dialog has closed, so the checks below see the result.
    reset->click();
    // Only the current row's password changes; '001' still verifies "abc".
    EXPECT_TRUE(Password::verify(Db::scalarSql("SELECT MM FROM bm_yg WHERE BM = '002'").toString(), "新的"));
    EXPECT_TRUE(Password::verify(Db::scalarSql("SELECT MM FROM bm_yg WHERE BM = '001'").toString(), "abc"));
    delete window.data();

    // Logged in as a non-administrator, the window is built without the reset button.
    loginAs("001");
    open();
    EXPECT_EQ(window->findChild<QPushButton *>("resetPasswordButton"), nullptr);
}
