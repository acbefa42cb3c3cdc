/*
 * Tests the birthday/wedding reminder window TSRTX and the lapsed-customer window TXFTX against a
 * temporary home with a fixed clock and four seeded members in bm_kh. Each test gets its window
 * from the static instance(), reads the list back through records() and the row model, and checks
 * it against the dates in the seed. Edits go through the model's setData and are flushed with
 * processEvents, so the window's database write has happened before anything is checked. TearDown
 * deletes whatever instance exists so the next test builds a fresh one. The last test checks that
 * the main window opens and closes these same single instances.
 */
#include "support/temp_home.h"

#include "app/main_window.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/settings.h"
#include "reminders/birthday_messages.h"
#include "reminders/ui/birthday_window.h"
#include "reminders/ui/lapsed_window.h"
#include "ui/row_model.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// Members around a fixed today, 2026-12-09 (lunar 10-21): birthdays,
// wedding days and last purchases that put them in or out of the lists.
class MemberReminderWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // Every list compares member dates against Clock, so all expected codes below depend on
        // this fixed moment.
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        loginAs("000");
        // The birthday window reads its remembered day count from here on construction; the first
        // test expects dayBox to start at 30.
        App::settings().setValue("XSD", "srtxS", "30");
        // 001's birthday is today and it bought yesterday; 002's birthday is eleven days on, its
        // wedding day three days on, and it bought two days ago; 003 has only a wedding day, one
        // day on, and never bought; 004's birthday is 29 days on, across the new year, and its
        // purchase is dated tomorrow.
        Db::execSql("INSERT INTO bm_kh (BM, MC, SR, HQ, ZJRQ, ZJF, SYJF, LJXF, ZHYE, ZHQK, JG, ZK) VALUES "
                    "('001', ?, '1990-12-09', NULL, '2026-12-08', 100, 80, 500, 20, 0, ?, 1), "
                    "('002', ?, '1991-12-20', '2015-12-12', '2026-12-07', 5, 5, 0, 0, 0, ?, 1), "
                    "('003', ?, '1992-06-01', '2016-12-10', NULL, 0, 0, 0, 0, 0, ?, 1), "
                    "('004', ?, '1993-01-07', NULL, '2026-12-10', 0, 0, 0, 0, 0, ?, 1)",
                    {QString::fromUtf8("张三"), QString::fromUtf8("原价"), QString::fromUtf8("李四"),
                     QString::fromUtf8("原价"), QString::fromUtf8("王五"), QString::fromUtf8("原价"),
                     QString::fromUtf8("赵六"), QString::fromUtf8("原价")});
    }
    void TearDown() override
    {
        // existing() may return null (the main-window test checks for that), and deleting null
        // does nothing, so this holds whether or not a window was made.
        delete TSRTX::existing();
        delete TXFTX::existing();
        // The sender lambda of the closing test captures a local vector, so it must not outlive
        // that test.
        BirthdayMessages::setSender({});
        TempHome::TearDown();
    }

    // Reads BM in row order, so a comparison checks both which members are listed and their order.
    static QStringList codes(const MemberReminderWindow *w)
    {
        QStringList out;
        for (int r = 0; r < w->records().rowCount(); ++r)
            out << w->records().value(r, QStringLiteral("BM")).toString();
        return out;
    }
    // Returns -1 when the code is not listed, because that is what indexOf gives.
    static int rowOf(const MemberReminderWindow *w, const QString &code) { return int(codes(w).indexOf(code)); }
    // Reads the committed value straight from bm_kh rather than through the window, so a match
    // shows the write reached the database; the field name is spliced into the SQL, and the code
    // is bound.
    static QVariant stored(const char *code, const char *field)
    {
        return Db::scalarSql(QStringLiteral("SELECT %1 FROM bm_kh WHERE BM = ?").arg(QLatin1String(field)),
                             {QString::fromLatin1(code)});
    }
    // Types into a cell through the model, as the grid's editor does, and
    // lets the window write it.
    static bool type(MemberReminderWindow *w, const QString &code, const char *field, const QVariant &value)
    {
        const int column = w->model()->columnOf(QLatin1String(field));
        // False when the model refuses the value, as it does for balance columns or a discount out
        // of range.
        const bool taken = w->model()->setData(w->model()->index(rowOf(w, code), column), value, Qt::EditRole);
        // Runs the window's reaction to the model change before the caller looks at the database
        // or the prompts.
        QApplication::processEvents();
        return taken;
    }
};

TEST_F(MemberReminderWindowTest, BirthdayListByModeWithItsColumnsAndCount)
{
    TSRTX *w = TSRTX::instance();
    // Keeps checking the model's consistency through every refill below, including the mode
    // switches.
    QAbstractItemModelTester tester(w->model());
    EXPECT_EQ(w->objectName(), "TSRTX");
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("生日提醒"));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isVisible()); // made hidden, its list read
    EXPECT_EQ(w->dayBox()->text(), "30");
    EXPECT_TRUE(w->birthdayMode()->isChecked());
    // 001 today, 002 on 12-20, 004 on 01-07 (the 30 days run into January).
    EXPECT_EQ(codes(w), QStringList({"001", "002", "004"}));
    EXPECT_EQ(w->countBox()->text(), "3");
    EXPECT_TRUE(w->countBox()->isReadOnly());

    QStringList titles;
    for (int c = 0; c < w->model()->columnCount(); ++c)
        titles << w->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QString::fromUtf8("编码 名称 年龄 性别 电话 QQ 公历生日 农历生日 结婚日期 单位 地址 适用价格 适用折扣 "
                                        "总积分 兑现积分 剩余积分 累计消费 账户欠款 账户余额 备注")
                          .split(QLatin1Char(' ')));
    // SRBAK has a group title of its own, separate from its column title.
    EXPECT_EQ(w->model()->headerData(w->model()->columnOf("SRBAK"), Qt::Horizontal, RowModel::GroupTitleRole).toString(),
              QString::fromUtf8("生日（只能输入任意一个）"));

    // Wedding days three days on (002) and one day on (003) both fall inside 30 days; 001 and 004
    // have none.
    w->weddingMode()->click();
    EXPECT_EQ(codes(w), QStringList({"002", "003"}));
    EXPECT_EQ(w->countBox()->text(), "2");
    // Setting the text alone does not rerun the list; the mode click does, and with 1 day only
    // today's birthday (001) is left.
    w->dayBox()->setText("1");
    w->birthdayMode()->click();
    EXPECT_EQ(codes(w), QStringList({"001"}));
    EXPECT_EQ(w->countBox()->text(), "1");
}

TEST_F(MemberReminderWindowTest, TheDayRangeIsCheckedAtEveryChangeAndStored)
{
    // A stored value that is not a number makes construction prompt once, fall back to 1 and write
    // the 1 back.
    App::settings().setValue("XSD", "srtxS", "abc");
    TSRTX *w = TSRTX::instance();
    EXPECT_EQ(prompt->texts_shown(), QStringList({QString::fromUtf8("请输入1至180之间的整数！")}));
    EXPECT_EQ(w->dayBox()->text(), "1");
    EXPECT_EQ(App::settings().value("XSD", "srtxS"), "1");

    // A rejected entry resets both the box and the setting to 1, not to the last accepted value:
    // after 180 is accepted, typing 181 leaves 1.
    const struct
    {
        const char *typed;
        // An out-of-range number gets the two-line message, while a non-number gets only the range
        // line.
        const char *message; // "": accepted
        const char *kept;
    } cases[] = {
        {"45", "", "45"},
        {"180", "", "180"},
        {"181", "输入天数有误！\n请输入1至180之间的整数！", "1"},
        {"0", "输入天数有误！\n请输入1至180之间的整数！", "1"},
        {"x", "请输入1至180之间的整数！", "1"},
    };
    for (const auto &c : cases) {
        prompt->clear();
        w->dayBox()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(prompt->texts_shown(), *c.message ? QStringList({QString::fromUtf8(c.message)}) : QStringList())
            << c.typed;
        EXPECT_EQ(w->dayBox()->text(), QString::fromLatin1(c.kept)) << c.typed;
        EXPECT_EQ(App::settings().value("XSD", "srtxS"), QString::fromLatin1(c.kept)) << c.typed;
    }
}

TEST_F(MemberReminderWindowTest, BalancesAreReadOnlyAndAnEditIsWrittenAtOnce)
{
    TSRTX *w = TSRTX::instance();
    // The six balance fields can be neither edited in the grid nor set through the model.
    for (const char *balance : {"ZJF", "DXJF", "SYJF", "LJXF", "ZHQK", "ZHYE"}) {
        const QModelIndex cell = w->model()->index(rowOf(w, "001"), w->model()->columnOf(QLatin1String(balance)));
        EXPECT_FALSE(w->model()->flags(cell) & Qt::ItemIsEditable) << balance;
        EXPECT_FALSE(type(w, "001", balance, 9999)) << balance;
    }
    EXPECT_EQ(stored("001", "ZJF").toDouble(), 100);
    EXPECT_EQ(stored("001", "ZHYE").toDouble(), 20);

    // Each edit reaches the database without a save; the member rules come along.
    EXPECT_TRUE(type(w, "001", "BZ", QString::fromUtf8("老客户")));
    EXPECT_EQ(stored("001", "BZ").toString(), QString::fromUtf8("老客户"));
    // Renaming also rewrites the stored JP, here to WXM.
    EXPECT_TRUE(type(w, "002", "MC", QString::fromUtf8("王小明")));
    EXPECT_EQ(stored("002", "JP").toString(), "WXM");
    EXPECT_FALSE(type(w, "002", "ZK", "0.05")); // a discount is 0.1 to 1
    EXPECT_EQ(stored("002", "ZK").toDouble(), 1);
    EXPECT_TRUE(type(w, "002", "JG", QString::fromUtf8("售价二")));
    // The row is stored under the new code with JG back at 原价, even though 售价二 was written just
    // before.
    EXPECT_TRUE(type(w, "002", "BM", "102"));
    EXPECT_EQ(stored("102", "JG").toString(), QString::fromUtf8("原价")); // a new code resets the price tier
    // Every edit was written as it happened, so nothing is left waiting for a save.
    EXPECT_FALSE(w->isUnsaved());
}

TEST_F(MemberReminderWindowTest, ARefusedWriteIsToldAndTheRowShowsWhatIsStored)
{
    TSRTX *w = TSRTX::instance();
    // A code another member holds (set past the typing check, as a second counter might).
    w->records().setValue(rowOf(w, "002"), "BM", "001");
    QApplication::processEvents();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("编码存在重复无法保存，请删除重复后重试"));
    EXPECT_EQ(codes(w), QStringList({"001", "002", "004"}));
    EXPECT_FALSE(w->isUnsaved());
    // The refused write left the old row in place, neither deleted nor duplicated.
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM bm_kh WHERE BM = '002'").toInt(), 1);

    // A member another window deleted meanwhile: the write finds no row, the list shows it gone.
    Db::execSql("DELETE FROM bm_kh WHERE BM = '004'");
    prompt->clear();
    // The model accepts the edit (true); only the database write finds nothing to update, which
    // then prompts and rereads the list.
    EXPECT_TRUE(type(w, "004", "BZ", "x"));
    EXPECT_EQ(prompt->last(), QString::fromUtf8("记录已被他人修改或删除，请重新打开！"));
    EXPECT_EQ(codes(w), QStringList({"001", "002"}));
    EXPECT_EQ(w->countBox()->text(), "2");
}

TEST_F(MemberReminderWindowTest, ClosingHidesEmptiesGridAndCountAndRunsTheMessages)
{
    // With these two settings, closing the window calls the sender once with today's date.
    App::settings().setValue("dxqf", "T_ZD", "T");
    App::settings().setValue("dxqf", "T_SRTS", "1"); // 001's birthday is today
    std::vector<QDate> handedOver;
    BirthdayMessages::setSender([&handedOver](const QDate &day) { handedOver.push_back(day); });

    TSRTX *w = TSRTX::instance();
    w->showCentred();
    ASSERT_TRUE(w->isVisible());
    ASSERT_EQ(w->countBox()->text(), "3");
    // The exit button leads to the same closing path as closing the window.
    w->findChild<QPushButton *>("exitButton")->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(TSRTX::existing(), w); // hidden, not gone
    EXPECT_EQ(w->records().rowCount(), 0);
    EXPECT_EQ(w->countBox()->text(), "");
    EXPECT_EQ(handedOver, std::vector<QDate>({QDate(2026, 12, 9)}));

    // Shown again: empty until 查询.
    w->showCentred();
    EXPECT_EQ(w->records().rowCount(), 0);
    w->findChild<QPushButton *>("queryButton")->click();
    EXPECT_EQ(w->countBox()->text(), "3");

    // A bad day count of the messages is told, and nothing goes out.
    App::settings().setValue("dxqf", "T_SRTS", "abc");
    prompt->clear();
    w->findChild<QPushButton *>("autoSmsButton")->click();
    EXPECT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->last().contains("abc"));
    EXPECT_EQ(handedOver.size(), 1u);
}

TEST_F(MemberReminderWindowTest, AFailingListShowsTheDatabaseMessageAndEmptiesGridAndCount)
{
    TSRTX *w = TSRTX::instance();
    ASSERT_EQ(w->countBox()->text(), "3");
    // Renaming the table makes the next query fail with a database error that names it.
    Db::execSql("ALTER TABLE bm_kh RENAME TO bm_kh_gone");
    w->findChild<QPushButton *>("queryButton")->click();
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->last().contains("bm_kh")) << prompt->last().toStdString();
    EXPECT_EQ(w->records().rowCount(), 0);
    // On failure the grid and count are emptied, not left holding the old list.
    EXPECT_EQ(w->countBox()->text(), "");
}

TEST_F(MemberReminderWindowTest, LapsedCustomersAreListedWhenFirstShown)
{
    // 999 is not inserted by SetUp; this gives it a purchase far in the past, so it is lapsed at
    // any day count.
    Db::execSql("UPDATE bm_kh SET ZJRQ = '2010-01-01' WHERE BM = '999'");
    TXFTX *w = TXFTX::instance();
    QAbstractItemModelTester tester(w->model());
    EXPECT_EQ(w->objectName(), "TXFTX");
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("客户流失提醒"));
    // With 365 days, 001 and 002 bought recently and 003 never bought, so only 004 and 999 are
    // listed.
    EXPECT_EQ(w->dayBox()->text(), "365");
    EXPECT_EQ(w->records().rowCount(), 0); // nothing read before anyone looks
    w->showCentred();
    EXPECT_EQ(codes(w), QStringList({"004", "999"})); // a purchase dated after today counts as lapsed
    EXPECT_EQ(w->countBox()->text(), "2");

    // N = 1: yesterday (001) is recent, two days ago (002) lapsed; 003 never bought.
    w->dayBox()->setText("1");
    w->findChild<QPushButton *>("queryButton")->click();
    EXPECT_EQ(codes(w), QStringList({"002", "004", "999"}));
    EXPECT_EQ(w->countBox()->text(), "3");
    const QModelIndex balance = w->model()->index(0, w->model()->columnOf("ZHYE"));
    EXPECT_FALSE(w->model()->flags(balance) & Qt::ItemIsEditable);
    EXPECT_TRUE(type(w, "002", "BZ", "call back"));
    EXPECT_EQ(stored("002", "BZ").toString(), "call back");

    prompt->clear();
    // This window's range tops out at 1000, where the birthday window's stops at 180; the box goes
    // back to 1.
    w->dayBox()->setText("1001");
    EXPECT_EQ(prompt->last(), QString::fromUtf8("输入天数有误！\n请输入1至1000之间的整数！"));
    EXPECT_EQ(w->dayBox()->text(), "1");

    w->dayBox()->setText("30");
    w->close();
    EXPECT_FALSE(w->isVisible());
    // After closing, the box reads 1 although 30 was the last text set.
    EXPECT_EQ(w->dayBox()->text(), "1");
    EXPECT_EQ(w->records().rowCount(), 0);
    EXPECT_EQ(w->countBox()->text(), "");
    w->showCentred();
    EXPECT_EQ(w->records().rowCount(), 0); // not read again until 查询
}

TEST_F(MemberReminderWindowTest, TheMainWindowShowsTheRemindersItOwnsOnce)
{
    App::settings().setValue("dl", "srtx", "T");
    Tform1 main;
    main.show(); // after the login: entry 216 opens 生日提醒
    TSRTX *birthdays = TSRTX::existing();
    ASSERT_NE(birthdays, nullptr);
    EXPECT_TRUE(birthdays->isVisible());
    // Without a parent the reminder is a top-level window of its own, not a child of the main
    // window.
    EXPECT_EQ(birthdays->parentWidget(), nullptr);
    birthdays->close();
    // Entry 216 brings back the hidden instance instead of making a second one.
    main.entryAction("216")->trigger();
    EXPECT_EQ(TSRTX::existing(), birthdays);
    EXPECT_TRUE(birthdays->isVisible());

    QWidget *lapsed = main.openWindow("TXFTX", QString());
    ASSERT_NE(TXFTX::existing(), nullptr);
    EXPECT_EQ(lapsed, TXFTX::existing());
    EXPECT_TRUE(lapsed->isVisible());
    // A second openWindow for TXFTX returns the window already open.
    EXPECT_EQ(main.openWindow("TXFTX", QString()), lapsed);

    // Closing the program's window takes them along, or they would keep the program running.
    prompt->answer(Prompt::Answer::No);
    main.close();
    EXPECT_FALSE(birthdays->isVisible());
    EXPECT_FALSE(TXFTX::existing()->isVisible());
}

} // namespace
