/*
 * Tests member reminder features on a temporary database: the refusal text of the day-count box,
 * the list of members who have not bought within N days, that list's grid spec, and the daily
 * hand-over of birthday messages. The lapsed and birthday fixtures fix the clock to 2026-12-09
 * 10:00 so that day windows are exact. loadedCodes loads a grid spec with conditions through
 * RecordSet and returns its BM column. Birthday messages read their switches from the dxqf
 * settings group and pass day D to a sender callback that the fixture installs and removes.
 */
#include "reminders/birthday_messages.h"
#include "reminders/lapsed_list.h"
#include "reminders/lunar_calendar.h"
#include "reminders/member_reminder_grid.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/settings.h"
#include "support/temp_home.h"

#include <QSqlDriver>
#include <optional>
#include <sqlite3.h>

namespace {

// The conditions are moved into the record set, and the BM values come back in the order RecordSet
// holds the rows.
QStringList loadedCodes(const GridSpec &spec, std::vector<GridCondition> conditions)
{
    RecordSet set(spec);
    set.setConditions(std::move(conditions));
    const Outcome loaded = set.load();
    EXPECT_TRUE(loaded.ok) << loaded.text().toStdString();
    QStringList codes;
    for (int r = 0; r < set.rowCount(); ++r)
        codes << set.value(r, QStringLiteral("BM")).toString();
    return codes;
}

TEST(ReminderDayBox, RefusesAnythingButAWholeNumberInRange)
{
    const struct
    {
        const char *typed;
        int max;
        const char *refusal;
    } cases[] = {
        {"1", 180, ""},
        {"180", 180, ""},
        {" 30 ", 180, ""},
        {"1000", 1000, ""},
        {"abc", 180, "请输入1至180之间的整数！"},
        {"", 180, "请输入1至180之间的整数！"},
        {"2.5", 1000, "请输入1至1000之间的整数！"},
        {"0", 180, "输入天数有误！\n请输入1至180之间的整数！"},
        {"-3", 180, "输入天数有误！\n请输入1至180之间的整数！"},
        {"181", 180, "输入天数有误！\n请输入1至180之间的整数！"},
        {"1001", 1000, "输入天数有误！\n请输入1至1000之间的整数！"},
    };
    // An accepted entry gives an empty string, and surrounding spaces are accepted. A non-integer,
    // including empty input and 2.5, gets the range prompt only. A whole number outside 1..max
    // gets an extra first line before the same prompt.
    for (const auto &c : cases)
        EXPECT_EQ(MemberReminderGrid::dayRefusal(QString::fromUtf8(c.typed), c.max), QString::fromUtf8(c.refusal))
            << c.typed;
}

class LapsedListTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    }
    // lastPurchase goes into ZJRQ as given, so a null QVariant stores NULL and date-times keep
    // their time of day.
    void addMember(const char *code, const QVariant &lastPurchase)
    {
        Db::execSql(QStringLiteral("INSERT INTO bm_kh (BM, MC, ZJRQ) VALUES (?, ?, ?)"),
                    {QString::fromLatin1(code), QString::fromLatin1(code), lastPurchase});
    }
    QStringList lapsed(int days)
    {
        std::vector<GridCondition> conditions;
        // conditions fills the vector through the pointer, and its Outcome must be ok before the
        // spec is loaded.
        const Outcome listed = LapsedList::conditions(days, &conditions);
        EXPECT_TRUE(listed.ok) << listed.text().toStdString();
        return loadedCodes(LapsedList::spec(), conditions);
    }
};

TEST_F(LapsedListTest, LastPurchaseOutsideTheLastNDaysByWholeDays)
{
    addMember("yesterday", "2026-12-08");
    addMember("yesterdayLate", "2026-12-08 23:59:00");
    addMember("twoDaysAgo", "2026-12-07");
    addMember("twoDaysAgoLate", "2026-12-07 23:30:00");
    addMember("today", "2026-12-09 18:00:00");
    addMember("tomorrow", "2026-12-10");
    addMember("never", QVariant());
    Db::execSql("UPDATE bm_kh SET ZJRQ = '2020-01-01' WHERE BM = '999'"); // the walk-in row is a member like any other

    // With N = 1 only dates 12-08 and 12-09 count as recent, whatever the time, so 12-07 is
    // lapsed; N = 2 makes 12-07 recent as well. A date after today is listed, and NULL never is.
    EXPECT_EQ(lapsed(1), QStringList({"999", "tomorrow", "twoDaysAgo", "twoDaysAgoLate"}));
    EXPECT_EQ(lapsed(2), QStringList({"999", "tomorrow"}));
    EXPECT_EQ(lapsed(365), QStringList({"999", "tomorrow"}));
}

// One statement with two bound dates, whatever the number of members (a
// list of recent buyers' codes fails past SQLite's variable limit).
TEST_F(LapsedListTest, TheListIsOneRangeWhateverTheNumberOfMembers)
{
    {
        // The 3000 recent buyers are committed in one transaction before the variable limit is
        // lowered and the list loaded.
        Transaction tx;
        for (int i = 0; i < 3000; ++i)
            addMember(QStringLiteral("r%1").arg(i).toLatin1().constData(), "2026-12-01");
        addMember("old", "2024-01-01");
        ASSERT_TRUE(tx.commit());
    }
    // A build of SQLite with its historical limit of 999 bound variables.
    sqlite3 *handle = *static_cast<sqlite3 *const *>(Database::db().driver()->handle().data());
    sqlite3_limit(handle, SQLITE_LIMIT_VARIABLE_NUMBER, 999);
    // Only old bought before 2025-12-09; the 3000 rows dated 2026-12-01 fall within 365 days.
    EXPECT_EQ(lapsed(365), QStringList({"old"}));
}

TEST_F(LapsedListTest, ItsGridKeepsBalancesReadOnlyAndTheMemberRules)
{
    const GridSpec spec = LapsedList::spec();
    QStringList fields;
    for (const GridColumn &c : spec.columns)
        fields << c.field;
    EXPECT_EQ(fields, QStringList({"BM", "MC", "ZK", "ZJF", "RQ", "ZJRQ", "JSR", "JB", "SYJF", "LJXF", "ZHQK",
                                   "ZHYE", "BZ"}));
    for (const char *balance : {"ZJF", "SYJF", "LJXF", "ZHQK", "ZHYE"})
        EXPECT_TRUE(spec.column(QLatin1String(balance))->readOnly) << balance;
    EXPECT_EQ(spec.column("ZK")->title, QString::fromUtf8("适用折扣"));
    EXPECT_TRUE(spec.column("ZK")->validator);
    EXPECT_TRUE(spec.fieldChanged && spec.acceptEdit && spec.acceptRemove && spec.beforeWrite);
}

// The automatic birthday messages, over a fixed today (2026-12-09) and the
// members born on D = today + K − 1 for the default K = 7 (2026-12-15).
class BirthdayMessagesTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        // Member d gets SRBAK 1990 with the lunar month and day of D, so it matches D only on the
        // lunar calendar.
        const Lunar::Date lunarD = Lunar::fromSolar(QDate(2026, 12, 15));
        const QString lunarDate = QDate(1990, lunarD.month, lunarD.day).toString(Qt::ISODate);
        // a is born on D, b the day before and c the day after, which lets K = 6 pick b alone.
        Db::execSql("INSERT INTO bm_kh (BM, MC, SR, SRBAK) VALUES ('a', 'a', '1990-12-15', NULL), "
                    "('b', 'b', '1990-12-14', NULL), ('c', 'c', '1990-12-16', NULL), ('d', 'd', NULL, ?)",
                    {lunarDate});
        // The sender records each day it is given. The lambda captures this, so TearDown removes
        // it before the fixture is gone.
        BirthdayMessages::setSender([this](const QDate &day) { handedOver.push_back(day); });
    }
    void TearDown() override
    {
        BirthdayMessages::setSender({});
        TempHome::TearDown();
    }
    void set(const char *key, const char *value)
    {
        App::settings().setValue(QStringLiteral("dxqf"), QLatin1String(key), QString::fromLatin1(value));
    }
    std::vector<QDate> handedOver;
};

TEST_F(BirthdayMessagesTest, HandsOverTheMembersOfDayDOnceADay)
{
    const struct
    {
        const char *what;
        const char *lastRun;  // T_SRTSRQ (nullptr: missing)
        const char *automatic; // T_ZD
        const char *days;     // T_SRTS (nullptr: missing)
        BirthdayMessages::Result result;
        QStringList codes;
    } cases[] = {
        {"defaults: day 7 exactly, both calendars", nullptr, "T", nullptr, BirthdayMessages::Result::HandedOver,
         {"a", "d"}},
        {"ran another day", "2026-12-08", "T", "7", BirthdayMessages::Result::HandedOver, {"a", "d"}},
        {"K = 6: only the day before", "2010-01-01", "T", "6", BirthdayMessages::Result::HandedOver, {"b"}},
        {"K = 1: today, nobody", "2010-01-01", "T", "1", BirthdayMessages::Result::NoneDue, {}},
        {"a damaged last-run day does not stop them", "gestern", "T", "7", BirthdayMessages::Result::HandedOver,
         {"a", "d"}},
        {"done today: nothing", "2026-12-09", "T", "7", BirthdayMessages::Result::RanToday, {}},
        {"T_ZD not T: nothing handed over", "2010-01-01", "F", "7", BirthdayMessages::Result::NotAutomatic, {}},
        {"T_ZD empty", "2010-01-01", "", "7", BirthdayMessages::Result::NotAutomatic, {}},
        {"T_SRTS not a number", "2010-01-01", "T", "seven", BirthdayMessages::Result::BadDays, {}},
        {"T_SRTS below 1", "2010-01-01", "T", "0", BirthdayMessages::Result::BadDays, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        handedOver.clear();
        // Both optional keys are removed on each pass so that a value set by an earlier case does
        // not reach the next; T_ZD is rewritten every time.
        App::settings().remove("dxqf", "T_SRTSRQ");
        App::settings().remove("dxqf", "T_SRTS");
        if (c.lastRun)
            set("T_SRTSRQ", c.lastRun);
        if (c.days)
            set("T_SRTS", c.days);
        set("T_ZD", c.automatic);

        const BirthdayMessages::Run run = BirthdayMessages::run();
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.codes, c.codes);
        const bool handed = c.result == BirthdayMessages::Result::HandedOver;
        // A hand-over calls the sender exactly once, with the day D the run reports; every other
        // result does not call it.
        EXPECT_EQ(handedOver.size(), handed ? 1u : 0u);
        if (handed)
            EXPECT_EQ(handedOver.front(), run.day);
        // Only BadDays makes the outcome fail, and its message names the rejected T_SRTS text.
        EXPECT_EQ(run.outcome.ok, c.result != BirthdayMessages::Result::BadDays);
        if (c.result == BirthdayMessages::Result::BadDays)
            EXPECT_TRUE(run.outcome.message.contains(QString::fromLatin1(c.days))) << run.outcome.message.toStdString();
    }
}

TEST_F(BirthdayMessagesTest, WithoutASenderNothingIsHandedOverAndAFailingReadIsTold)
{
    set("T_ZD", "T");
    BirthdayMessages::setSender({});
    EXPECT_EQ(BirthdayMessages::run().result, BirthdayMessages::Result::NoSender);

    // Renaming bm_kh away makes the read fail, and the run reports Failed rather than NoSender
    // even though no sender is set.
    Db::execSql("ALTER TABLE bm_kh RENAME TO bm_kh_gone");
    const BirthdayMessages::Run run = BirthdayMessages::run();
    EXPECT_EQ(run.result, BirthdayMessages::Result::Failed);
    EXPECT_FALSE(run.outcome.ok);
    EXPECT_TRUE(run.outcome.text().contains(QStringLiteral("bm_kh"))) << run.outcome.text().toStdString();
}

} // namespace
