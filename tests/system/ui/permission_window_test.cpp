/*
 * Exercises the TGGQX permission window against a temporary home with one extra employee, 001,
 * logged in as 000. Each test builds and shows the window first, then reaches its widgets by
 * object name through child(). Choosing an employee in employeeBox fills the four menu lists and
 * the right checkboxes from that employee's bm_yg row. Save writes the ticked state back to that
 * row, and the column() reads check it.
 */
#include "support/temp_home.h"

#include "core/db/database.h"
#include "system/menu_catalog.h"
#include "system/ui/permission_window.h"

#include <QtTest/QtTest>
#include <QtWidgets>

namespace {

class PermissionWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        addEmployee(QStringLiteral("001"), QStringLiteral("李四"));
        loginAs(QStringLiteral("000"));
        window = new TGGQX;
        window->show();
    }
    void TearDown() override
    {
        // The QPointer is null once the window has deleted itself on close, as in the exit test,
        // and deleting a null pointer does nothing.
        delete window.data();
        TempHome::TearDown();
    }
    template <class W> W *child(const QString &name)
    {
        W *w = window->findChild<W *>(name);
        // A missing child fails the test with its object name in the message.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QListWidget *list(int n) { return child<QListWidget>(QStringLiteral("menuList%1").arg(n)); }
    QCheckBox *right(int code) { return child<QCheckBox>(QStringLiteral("right%1").arg(code)); }
    void choose(const QString &name)
    {
        QComboBox *box = child<QComboBox>(QStringLiteral("employeeBox"));
        // findText gives -1 for an unknown name, which leaves the box with no current item.
        box->setCurrentIndex(box->findText(name));
    }
    void clickSave() { QTest::mouseClick(child<QPushButton>(QStringLiteral("saveButton")), Qt::LeftButton); }
    QString column(const QString &col, const QString &code)
    {
        // The column name is spliced into the text because a bound parameter cannot name a column;
        // the employee code is bound.
        return Db::scalarSql(QStringLiteral("SELECT %1 FROM bm_yg WHERE BM = ?").arg(col), {code}).toString();
    }
    int checkedCount(QListWidget *l)
    {
        int n = 0;
        for (int i = 0; i < l->count(); ++i)
            n += l->item(i)->checkState() == Qt::Checked;
        return n;
    }

    QPointer<TGGQX> window;
};

TEST_F(PermissionWindowTest, OpensOnTheCurrentUserWithEveryEntryListed)
{
    EXPECT_EQ(window->objectName(), QStringLiteral("TGGQX"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("权限设置"));
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    QComboBox *box = child<QComboBox>(QStringLiteral("employeeBox"));
    EXPECT_EQ(box->currentText(), QStringLiteral("系统管理员"));
    // Two entries: the administrator and employee 001.
    EXPECT_EQ(box->count(), 2);

    const auto &menus = MenuCatalog::restrictedMenus();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(list(n)->count(), int(menus[n - 1].entries.size())) << n;
    EXPECT_FALSE(list(1)->findItems(QStringLiteral("导入导出"), Qt::MatchExactly).isEmpty());
    // A "-" line is listed as an entry too, so item positions count it.
    EXPECT_EQ(list(1)->item(3)->text(), QStringLiteral("-"));
    for (int code = 10; code <= 18; ++code)
        EXPECT_TRUE(right(code)->isChecked()) << code; // the administrator holds every right
    // Opening the window raises no prompt.
    EXPECT_TRUE(prompt->shown.empty());
}

TEST_F(PermissionWindowTest, AnEmptyMenuTextShowsEveryLineTicked)
{
    // QX1 holds only "110," and QX2 is empty, which the test expects to show as list 2 fully
    // ticked and list 1 with only its first item ticked.
    Db::execSql(QStringLiteral("UPDATE bm_yg SET QX1 = '110,', QX2 = '' WHERE BM = '001'"));
    choose(QStringLiteral("李四"));
    EXPECT_EQ(checkedCount(list(2)), list(2)->count());
    EXPECT_EQ(checkedCount(list(1)), 1);
    EXPECT_EQ(list(1)->item(0)->checkState(), Qt::Checked);
    for (int code = 10; code <= 18; ++code)
        EXPECT_FALSE(right(code)->isChecked()) << code;
}

TEST_F(PermissionWindowTest, SavingStoresWhatIsTicked)
{
    choose(QStringLiteral("李四"));
    QListWidget *orders = list(3);
    for (int i = 0; i < orders->count(); ++i)
        orders->item(i)->setCheckState(Qt::Unchecked);
    // After saving, this untick is expected to drop "117," from QX1 while "118," stays.
    list(1)->item(7)->setCheckState(Qt::Unchecked); // 导入导出
    right(10)->setChecked(true);
    right(18)->setChecked(true);

    clickSave();
    EXPECT_EQ(prompt->last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(prompt->shown.back().caption, QStringLiteral("提示"));
    // Unticking every line of list 3 stores the literal text "null", not an empty string.
    EXPECT_EQ(column(QStringLiteral("QX3"), QStringLiteral("001")), QStringLiteral("null"));
    // Rights 10 and 18 are stored in qxqt as "QX-" followed by each ticked code and a comma.
    EXPECT_EQ(column(QStringLiteral("qxqt"), QStringLiteral("001")), QStringLiteral("QX-10,18,"));
    EXPECT_FALSE(column(QStringLiteral("QX1"), QStringLiteral("001")).contains(QStringLiteral("117,")));
    EXPECT_TRUE(column(QStringLiteral("QX1"), QStringLiteral("001")).contains(QStringLiteral("118,")));

    // Switching away and back shows what was stored.
    choose(QStringLiteral("系统管理员"));
    // The administrator's row is untouched by the save, so list 3 is fully ticked again.
    EXPECT_EQ(checkedCount(list(3)), list(3)->count());
    choose(QStringLiteral("李四"));
    EXPECT_EQ(checkedCount(list(3)), 0);
    EXPECT_EQ(list(1)->item(7)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(right(18)->isChecked());
    EXPECT_FALSE(right(11)->isChecked());
}

TEST_F(PermissionWindowTest, ExitClosesAndFreesTheWindow)
{
    QTest::mouseClick(child<QPushButton>(QStringLiteral("exitButton")), Qt::LeftButton);
    // WA_DeleteOnClose deletes the window through a posted deferred-delete event, so that event
    // must be delivered before the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
