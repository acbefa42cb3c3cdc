/*
 * Tests for the main window Tform1 after loginAs in a temporary home. Menu entries are reached by
 * numeric code through entryAction, and the QX1 to QX4 columns of bm_yg decide which entries
 * applyMenuRights enables. Entries open MDI child windows once each. Closing the main window or
 * starting a restore first asks each child with unsaved edits to save. Closing then writes a
 * weekday backup and, after a question, a dated one, both named from the fixed Clock. Backup and
 * restore run on the window's worker, with the affected entries or the whole menu disabled until
 * waitForIdle returns. The prompt stub's queued answers are taken in the order the questions
 * appear.
 */
#include "support/temp_home.h"

#include "app/main_window.h"
#include "app/program_identity.h"
#include "ui/app_events.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/home.h"
#include "core/settings.h"
#include "core/session.h"
#include "core/worker.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QDialog>
#include <QTableView>
#include <QTextBrowser>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class MainWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // This is set before any test logs in or builds a Tform1.
        App::settings().setValue("dl", "srtx", "F");
    }
    // A user with the given menu rights texts (QX1 … QX4), logged in.
    void loginWithRights(const QVariant &qx1, const QVariant &qx2, const QVariant &qx3, const QVariant &qx4)
    {
        addEmployee("001", QString::fromUtf8("张三"), "zs");
        Db::execSql("UPDATE bm_yg SET QX1=?, QX2=?, QX3=?, QX4=? WHERE BM='001'", {qx1, qx2, qx3, qx4});
        loginAs("001");
    }
    void closeQuietly(Tform1 &w)
    {
        // The queued No answers the dated-backup question on exit, so the window closes without a
        // dated backup.
        prompt->answer(Prompt::Answer::No);
        w.close();
    }
};

TEST_F(MainWindowTest, EntryCodesCountSeparatorsAndHiddenEntries)
{
    loginAs("000");
    Tform1 w;
    EXPECT_EQ(w.entryAction("215")->text(), QString::fromUtf8("会员资料"));
    EXPECT_EQ(w.entryAction("118")->text(), QString::fromUtf8("权限设置"));
    EXPECT_EQ(w.entryAction("117")->text(), QString::fromUtf8("导入导出"));
    // Entry 117 keeps its code and text but is hidden.
    EXPECT_FALSE(w.entryAction("117")->isVisible());
    // Separators take codes of their own, so 113 is one and the codes after it keep counting past
    // it.
    EXPECT_TRUE(w.entryAction("113")->isSeparator());
    EXPECT_EQ(w.entryAction("310")->text(), QString::fromUtf8("婚礼订单"));
    EXPECT_EQ(w.entryAction("435")->text(), QString::fromUtf8("商品销售排行"));
    EXPECT_EQ(w.entryAction("231")->text(), QString::fromUtf8("婚期提醒"));
    QStringList tops;
    for (QAction *a : w.menuBar()->actions())
        tops << a->text();
    EXPECT_EQ(tops, QStringList({"系统维护", "基础资料", "业务管理", "业务报表", "帮助"}));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("禾岚婚庆公司管理系统  v22.0711"));
    closeQuietly(w);
}

TEST_F(MainWindowTest, RightsDecideWhichEntriesAreEnabled)
{
    struct Case
    {
        const char *name;
        QVariant qx2;
        bool memberEnabled;
        bool companyEnabled;
    };
    // Each case sets QX2 for the clerk. An empty or NULL QX2 enables every entry of that menu, the
    // text 'null' enables none, and a comma list enables only the codes listed. Listing 213
    // enables neither entry because 213 is a separator.
    const Case cases[] = {
        {"empty enables all", QString(""), true, true},
        {"null column enables all", QVariant(), true, true},
        {"'null' enables none", QString("null"), false, false},
        {"listed code only", QString("215,"), true, false},
        {"213 is a separator, not 会员资料", QString("213,"), false, false},
    };
    loginWithRights("", "", "", "");
    for (const Case &c : cases) {
        // The column is rewritten before a fresh Tform1 is built, so each case's rights are read
        // anew.
        Db::execSql("UPDATE bm_yg SET QX2=? WHERE BM='001'", {c.qx2});
        Tform1 w;
        w.applyMenuRights();
        EXPECT_EQ(w.entryAction("215")->isEnabled(), c.memberEnabled) << c.name;
        EXPECT_EQ(w.entryAction("210")->isEnabled(), c.companyEnabled) << c.name;
        closeQuietly(w);
    }
}

TEST_F(MainWindowTest, AdministratorHasEveryEntryWhateverHisTexts)
{
    // User 000 gets every entry even when all four columns hold 'null'.
    Db::execSql("UPDATE bm_yg SET QX1='null', QX2='null', QX3='null', QX4='null' WHERE BM='000'");
    loginAs("000");
    Tform1 w;
    w.applyMenuRights();
    for (const char *code : {"110", "118", "215", "310", "318", "417", "429"})
        EXPECT_TRUE(w.entryAction(code)->isEnabled()) << code;
    closeQuietly(w);
}

TEST_F(MainWindowTest, LeftButtonsActThroughTheirMenuEntries)
{
    // QX3 lists only 310, so 318 is disabled. Each left button triggers its entry's action, and a
    // disabled QAction emits nothing, so the receipt button does nothing.
    loginWithRights("", "", "310,", "");
    Tform1 w;
    w.applyMenuRights();
    QSignalSpy orders(w.entryAction("310"), &QAction::triggered);
    QSignalSpy receipts(w.entryAction("318"), &QAction::triggered);
    w.findChild<QPushButton *>("btnOrder")->click();
    w.findChild<QPushButton *>("btnReceipt")->click();
    EXPECT_EQ(orders.count(), 1);
    EXPECT_EQ(receipts.count(), 0);
    closeQuietly(w);
}

TEST_F(MainWindowTest, CancellingTheCloseStillWritesTheWeekdayBackup)
{
    // The clock is fixed so the weekday and dated backup file names are known.
    Clock::setFixed(QDateTime(QDate(2025, 3, 17), QTime(18, 0))); // a Monday
    loginAs("000");
    Tform1 w;
    w.show();
    // Cancel keeps the window open, yet the weekday backup has already been written. The dated
    // backup is written only on Yes.
    prompt->answer(Prompt::Answer::Cancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFileInfo::exists(homePath(QString::fromUtf8("backup/星期一.bak"))));
    EXPECT_FALSE(QFileInfo::exists(homePath("backup/20250317.bak")));
    prompt->answer(Prompt::Answer::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(QFileInfo::exists(homePath("backup/20250317.bak")));
}

TEST_F(MainWindowTest, AlternativeBrandingAndCompanyName)
{
    // These two settings switch to the alternative branding: another title, the about entry and
    // contact button hidden. The company label still comes from bm_gsxx.
    App::settings().setValue("DL", "tem", "TQ");
    App::settings().setValue("ZJM", "TQQ", "T");
    Db::execSql("UPDATE bm_gsxx SET GSMC=?", {QString::fromUtf8("幸福婚庆")});
    loginAs("000");
    Tform1 w;
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("莱川婚庆公司管理系统  v22.0711"));
    EXPECT_FALSE(w.findChild<QAction *>("menu_about")->isVisible());
    EXPECT_FALSE(w.findChild<QPushButton *>("contactButton")->isVisibleTo(&w));
    EXPECT_EQ(w.findChild<QLabel *>("companyLabel")->text(), QString::fromUtf8("幸福婚庆"));
    EXPECT_EQ(w.findChild<QLabel *>("statusPanel2")->text(), QString::fromUtf8("操作员：系统管理员"));
    closeQuietly(w);
}

TEST_F(MainWindowTest, ChildWindowsOpenOnceAndRightsFollowThePermissionWindow)
{
    loginWithRights("", "", "", "");
    Tform1 w;
    w.show();
    // A second trigger of the same entry leaves one TBM_YG window and does not open another.
    w.entryAction("211")->trigger();
    w.entryAction("211")->trigger();
    EXPECT_EQ(w.findChildren<QWidget *>("TBM_YG").size(), 1);
    // Entries whose window this build lacks do nothing.
    EXPECT_EQ(w.openWindow("Trkd", QString::fromUtf8("采购入库")), nullptr);

    // While the rights window is open, the entry stays enabled even though QX2 is now 'null'.
    // Deleting that window reapplies the rights from the database, which disables 211.
    QWidget *rights = w.openWindow("TGGQX", QString::fromUtf8("权限设置"));
    ASSERT_NE(rights, nullptr);
    Db::execSql("UPDATE bm_yg SET QX2='null' WHERE BM='001'");
    EXPECT_TRUE(w.entryAction("211")->isEnabled());
    delete rights;
    EXPECT_FALSE(w.entryAction("211")->isEnabled());
    // The remaining employee windows are deleted so the close below does not ask them to save.
    for (QWidget *child : w.findChildren<QWidget *>("TBM_YG"))
        delete child;
    closeQuietly(w);
}

namespace {
QMdiArea *areaOf(Tform1 &w) { return w.workArea(); }


// Deferred deletes are flushed before and after processEvents, because a closing sub-window may be
// deleted only later. Hidden sub-windows are not counted, so a frame left behind after its widget
// is gone would still count if visible.
int framesIn(Tform1 &w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QMdiSubWindow *sub : areaOf(w)->subWindowList())
        if (!sub->isHidden())
            ++n;
    return n;
}

// The employee window's first row, edited in its grid so that it has something unsaved.
QWidget *openEmployeesWithAnEdit(Tform1 &w)
{
    // Column 1 of the first row is changed through the model, so the list has something unsaved.
    // It returns nullptr when there is no grid or no row, so callers' ASSERT ends the test.
    w.entryAction("211")->trigger();
    auto *list = w.findChild<QWidget *>("TBM_YG");
    auto *grid = list ? list->findChild<QTableView *>("grid") : nullptr;
    if (!grid || grid->model()->rowCount() == 0)
        return nullptr;
    grid->model()->setData(grid->model()->index(0, 1), QString::fromUtf8("改过的名字"));
    return list;
}
}

TEST_F(MainWindowTest, ExitButtonClosesTheWholeChildAndTheEntryMakesItAfresh)
{
    loginAs("000");
    Tform1 w;
    w.show();
    for (const char *entry : {"211", "210", "119"}) { // 员工资料, 公司信息, 系统设置
        w.entryAction(entry)->trigger();
        ASSERT_EQ(framesIn(w), 1) << entry;
        QMdiSubWindow *sub = areaOf(w)->subWindowList().first();
        auto *exit = sub->widget()->findChild<QPushButton *>("exitButton");
        ASSERT_NE(exit, nullptr) << entry;
        // The exit button must remove the whole sub-window frame, not just its widget.
        exit->click();
        EXPECT_EQ(framesIn(w), 0) << entry << ": no empty frame stays behind";
        // Triggering the entry again builds a fresh child with its widget in place.
        w.entryAction(entry)->trigger();
        ASSERT_EQ(framesIn(w), 1) << entry;
        EXPECT_NE(areaOf(w)->subWindowList().first()->widget(), nullptr) << entry;
        areaOf(w)->closeAllSubWindows();
        EXPECT_EQ(framesIn(w), 0) << entry;
    }
    closeQuietly(w);
}

TEST_F(MainWindowTest, ClosingSavesOpenWindowsBeforeTheBackup)
{
    Clock::setFixed(QDateTime(QDate(2025, 3, 17), QTime(18, 0)));
    addEmployee("001", QString::fromUtf8("张三"), "zs");
    loginAs("000");
    Tform1 w;
    w.show();
    ASSERT_NE(openEmployeesWithAnEdit(w), nullptr);
    // Answers are taken in order: first the list's save question, then the dated-backup question.
    prompt->answer(Prompt::Answer::Yes); // the list: save now
    prompt->answer(Prompt::Answer::Yes); // then the dated backup
    w.close();
    EXPECT_FALSE(w.isVisible());
    const QStringList asked = prompt->texts_shown();
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked.first(), QString::fromUtf8("当前还没有保存，是否现在保存？"));
    EXPECT_TRUE(asked.contains(QString::fromUtf8("退出时备份数据吗（是-备份；否-不备份；取消-不退出）？")));
    for (const char *file : {"backup/20250317.bak", "backup/星期一.bak"}) {
        // Each backup is opened as its own connection. The edited name in both files shows the
        // list was saved before either backup was written.
        QSqlDatabase copy = Database::openOther("check", homePath(QString::fromUtf8(file)), true);
        QSqlQuery q(copy);
        ASSERT_TRUE(q.exec("SELECT MC FROM bm_yg WHERE BM='001'") && q.next()) << file;
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8("改过的名字")) << file;
        q.finish();
        // The query and the handle are released before closeOther, because Qt warns when a
        // connection still in use is removed.
        copy = QSqlDatabase();
        Database::closeOther("check");
    }
}

TEST_F(MainWindowTest, AChildThatStaysOpenCancelsTheCloseBeforeAnyBackup)
{
    Clock::setFixed(QDateTime(QDate(2025, 3, 17), QTime(18, 0)));
    addEmployee("001", QString::fromUtf8("张三"), "zs");
    loginAs("000");
    Tform1 w;
    w.show();
    ASSERT_NE(openEmployeesWithAnEdit(w), nullptr);
    // Cancel on the list's save question stops the close before any backup, so even the weekday
    // file is absent.
    prompt->answer(Prompt::Answer::Cancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(framesIn(w), 1);
    EXPECT_FALSE(QFileInfo::exists(homePath(QString::fromUtf8("backup/星期一.bak"))));
    prompt->answer(Prompt::Answer::No); // drop the edit
    prompt->answer(Prompt::Answer::No); // no dated backup
    w.close();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, RestoreClosesOpenWindowsFirstAndACancelStopsIt)
{
    addEmployee("001", QString::fromUtf8("张三"), "zs");
    loginAs("000");
    Tform1 w;
    w.show();
    ASSERT_NE(openEmployeesWithAnEdit(w), nullptr);
    // The restore entry first closes the children. Cancel keeps the list and stops the restore
    // before any file dialog.
    prompt->answer(Prompt::Answer::Cancel); // keep the list open: no restore
    w.entryAction("115")->trigger();
    EXPECT_TRUE(prompt->fileDialogs.isEmpty()) << "no backup was asked for";
    EXPECT_EQ(framesIn(w), 1);
    // No drops the edit, closes the list and lets the restore go on to ask for its file.
    prompt->answer(Prompt::Answer::No); // drop the edit; the restore goes on to ask for its file
    w.entryAction("115")->trigger();
    EXPECT_EQ(framesIn(w), 0);
    EXPECT_FALSE(prompt->fileDialogs.isEmpty());
    closeQuietly(w);
}

TEST_F(MainWindowTest, MenuRightsFollowARestoredFile)
{
    addEmployee("001", QString::fromUtf8("张三"), "zs");
    Db::execSql("UPDATE bm_yg SET QX2='null' WHERE BM='001'");
    // A backup in which the clerk may open every entry.
    Db::execSql("UPDATE bm_yg SET QX2='' WHERE BM='001'");
    // VACUUM INTO writes a copy in which the clerk's QX2 is empty. The live database is then set
    // back to 'null', so only the restore can enable 211.
    const QString backup = homePath("backup/rights.bak");
    Db::execSql("VACUUM INTO ?", {backup});
    Db::execSql("UPDATE bm_yg SET QX2='null' WHERE BM='001'");
    loginAs("001");
    Tform1 w;
    w.applyMenuRights();
    ASSERT_FALSE(w.entryAction("211")->isEnabled());
    prompt->chooseFile(backup);
    prompt->answer(Prompt::Answer::Yes); // whatever confirmation the restore asks
    w.entryAction("115")->trigger();
    // No window opens on the file being replaced until the restore has answered.
    EXPECT_FALSE(w.menuBar()->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget *>("leftPanel")->isEnabled());
    ASSERT_TRUE(w.worker()->waitForIdle());
    EXPECT_TRUE(w.menuBar()->isEnabled());
    EXPECT_TRUE(w.findChild<QWidget *>("leftPanel")->isEnabled());
    ASSERT_TRUE(prompt->saw(QString::fromUtf8("成功恢复数据！"))) << prompt->texts_shown().join('|').toStdString();
    // After the restore, the rights are read from the restored file.
    EXPECT_TRUE(w.entryAction("211")->isEnabled());
    // Unused queued answers are dropped so that closeQuietly's No is the one the close reads.
    prompt->answers.clear();
    closeQuietly(w);
}

TEST_F(MainWindowTest, ALongCompanyNameNeverWidensTheWindow)
{
    // 300 copies of one character give a label far wider than 1024 pixels. The window's minimum
    // width must stay under that.
    Db::execSql("UPDATE bm_gsxx SET GSMC=?", {QString(300, QChar(0x5A5A))}); // 300 × 婚
    loginAs("000");
    Tform1 w;
    w.show();
    EXPECT_EQ(w.findChild<QLabel *>("companyLabel")->text().size(), 300);
    EXPECT_LT(w.minimumSizeHint().width(), 1024);
    EXPECT_LT(w.minimumSize().width(), 1024);
    closeQuietly(w);
}

TEST_F(MainWindowTest, ManualOpensInsideTheProgram)
{
    loginAs("000");
    Tform1 w;
    // Triggering twice still leaves only one manual dialog.
    w.findChild<QAction *>("menu_manual")->trigger();
    w.findChild<QAction *>("menu_manual")->trigger();
    const auto windows = w.findChildren<QDialog *>("manualWindow");
    ASSERT_EQ(windows.size(), 1);
    auto *text = windows.first()->findChild<QTextBrowser *>("manualText");
    ASSERT_NE(text, nullptr);
    for (const char *topic : {"登录", "权限设置", "账套备份", "账套恢复", "打印"})
        EXPECT_TRUE(text->toPlainText().contains(QString::fromUtf8(topic))) << topic;
    closeQuietly(w);
}

TEST_F(MainWindowTest, QtsOwnTextsAreChineseAndWindowsHaveTheIcon)
{
    // This installs Qt's own translations, so the platform's Cancel text is Chinese, and sets the
    // application icon.
    EXPECT_TRUE(applyProgramIdentity(*qApp));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(MainWindowTest, OpenThisNumberGoesThroughTheMenuEntry)
{
    // QX2 'null' disables the employee entry, so openDocument refuses and no frame appears until
    // the rights are reapplied.
    loginWithRights("", "null", "", "");
    Tform1 w;
    w.show();
    EXPECT_EQ(w.openDocument("TBM_YG", "001"), nullptr) << "a disabled entry opens nothing";
    EXPECT_EQ(framesIn(w), 0);
    Db::execSql("UPDATE bm_yg SET QX2='' WHERE BM='001'");
    w.applyMenuRights();
    // The event is routed through the same entry, so once the rights allow it, exactly one
    // employee window opens.
    emit AppEvents::instance().openDocument("TBM_YG", "001");
    EXPECT_EQ(framesIn(w), 1);
    EXPECT_EQ(w.findChildren<QWidget *>("TBM_YG").size(), 1);
    closeQuietly(w);
}

TEST_F(MainWindowTest, TheMenuBackupRunsOnTheWorkerWithTheMaintenanceEntriesHeld)
{
    loginAs("000");
    {
        Transaction tx;
        for (int i = 0; i < 20000; ++i)
            Db::execSql("INSERT INTO bm_kh (BM, MC, BZ) VALUES (?, ?, ?)",
                        {QString("K%1").arg(i, 6, 10, QChar('0')), QString("客户%1").arg(i), QString(200, 'x')});
        ASSERT_TRUE(tx.commit());
    }
    Tform1 w;
    w.show();
    QAction *backup = w.entryAction("114");
    QAction *restore = w.entryAction("115");
    ASSERT_TRUE(backup && restore);
    ASSERT_TRUE(backup->isEnabled());

    // The chosen name "menu" ends up as menu.bak, so the .bak suffix is added.
    prompt->chooseFile(homePath("menu"));
    backup->trigger();
    // During the backup only the backup and restore entries are held. After waitForIdle both are
    // enabled again and exactly one success box has been shown.
    ASSERT_TRUE(w.worker()->busy());
    EXPECT_FALSE(backup->isEnabled());
    EXPECT_FALSE(restore->isEnabled());
    // The rest of the menu stays usable meanwhile.
    EXPECT_TRUE(w.entryAction("215")->isEnabled());
    ASSERT_TRUE(w.worker()->waitForIdle());

    EXPECT_EQ(prompt->texts_shown(), QStringList{QString::fromUtf8("备份成功！")});
    EXPECT_TRUE(QFileInfo::exists(homePath("menu.bak")));
    EXPECT_TRUE(backup->isEnabled());
    EXPECT_TRUE(restore->isEnabled());
    prompt->clear();
    closeQuietly(w);
}
