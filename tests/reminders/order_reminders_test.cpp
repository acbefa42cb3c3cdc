/*
 * Tests the order reminders and the wedding reminder against a fixed today of 2024-05-20 09:00.
 * SetUp inserts one member, K1, with a telephone, plus orders whose YYRQ, QXRQ and SH/QX/WC flags
 * each probe one rule. listed builds the SQL for a kind and a day window with
 * OrderReminders::query and coming, loads it through QueryResult and returns the ID column. Other
 * tests check the displayed flag words and the joined telephone, that the date lookups use their
 * indexes, how dayCount parses text, and which members WeddingReminder lists.
 */
#include "support/temp_home.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/query_result.h"
#include "reminders/order_reminders.h"
#include "reminders/wedding_reminder.h"
#include "core/db/record_set.h"

#include <QSqlError>
#include <QStringList>

namespace {

using OrderReminders::Kind;

// Today is 2024-05-20. Orders around it, each placed to show one rule.
class OrderRemindersTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        Db::execSql("INSERT INTO bm_kh (BM, MC, DH) VALUES ('K1', '张三', '13800000001')");
        struct Order
        {
            const char *id, *khbm, *yyrq, *qxrq, *sh, *qx, *wc;
        };
        const Order orders[] = {
            // Decoration: YYRQ in [05-20, 05-22], SH anything but "T".
            {"D1", "K1", "2024-05-20", nullptr, "F", nullptr, nullptr},          // today
            {"D2", "K1", "2024-05-22 18:30:00", nullptr, "F", nullptr, nullptr}, // late on the last day
            {"D3", "K1", "2024-05-23", nullptr, "F", nullptr, nullptr},          // the day after
            {"D4", "K1", "2024-05-19 23:59:59", nullptr, "F", nullptr, nullptr}, // yesterday
            {"D5", "K1", "2024-05-21", nullptr, nullptr, nullptr, nullptr},      // SH never set
            {"D6", "K1", "2024-05-21", nullptr, "", nullptr, nullptr},           // SH empty
            {"D7", "K1", "2024-05-21", nullptr, "T", nullptr, nullptr},          // booked already
            {"D8", "GONE", "2024-05-21", nullptr, "F", nullptr, nullptr},        // its member is gone
            // Pick-up: QXRQ in the days, SH "T", QX anything but "T".
            {"P1", "K1", nullptr, "2024-05-22", "T", "F", "T"},
            {"P2", "K1", nullptr, "2024-05-22 10:00:00", "T", nullptr, nullptr}, // QX never set
            {"P3", "K1", nullptr, "2024-05-21", "T", "T", nullptr},              // picked up
            {"P4", "K1", nullptr, "2024-05-21", "F", nullptr, nullptr},          // not booked
            {"P5", "K1", nullptr, "2024-05-23", "T", "F", nullptr},              // the day after
            {"P6", "K1", nullptr, "2024-05-20", nullptr, nullptr, nullptr},      // SH never set
            {"P7", "GONE", nullptr, "2024-05-20", "T", "", nullptr},             // its member is gone
        };
        for (const Order &o : orders) {
            // A null pointer becomes a null QVariant, so the column is stored as NULL, unlike the
            // empty strings of D6 and P7.
            auto v = [](const char *s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
            // An ASSERT in SetUp stops the test if any insert fails, so no case runs on missing
            // orders.
            ASSERT_TRUE(Db::execSql("INSERT INTO xsd_zb (ID, RQ, KHBM, KHMC, YYRQ, QXRQ, SH, QX, WC, ZJE, ZML) "
                                    "VALUES (?, '2024-05-01', ?, '张三', ?, ?, ?, ?, ?, 100, 40)",
                                    {v(o.id), v(o.khbm), v(o.yyrq), v(o.qxrq), v(o.sh), v(o.qx), v(o.wc)})
                            .lastError()
                            .type() == QSqlError::NoError);
        }
    }

    static QStringList listed(Kind kind, int days)
    {
        // coming counts its window from the clock fixed in SetUp.
        const QueryText t = OrderReminders::query(kind, OrderReminders::coming(days));
        QueryResult result(t.sql, t.binds);
        EXPECT_TRUE(result.load().ok);
        QStringList ids;
        for (int r = 0; r < result.rowCount(); ++r)
            ids << result.value(r, "ID").toString();
        return ids;
    }
};

TEST_F(OrderRemindersTest, ListsTheOrdersDueInTheWholeDaysOfTheWindow)
{
    struct Case
    {
        Kind kind;
        int days;
        QStringList ids;
    };
    // The window of N days runs from today through today + N − 1 by date alone. N = 3 covers
    // 05-20…05-22, so D2 at 18:30 on 05-22 is in, and D3 on 05-23 joins only at N = 4. Zero or
    // negative N lists nothing, and orders of the missing member GONE are still listed. The
    // expected IDs are in ID order.
    const Case cases[] = {
        {Kind::Decoration, 3, {"D1", "D2", "D5", "D6", "D8"}},
        {Kind::Decoration, 1, {"D1"}},
        {Kind::Decoration, 4, {"D1", "D2", "D3", "D5", "D6", "D8"}},
        {Kind::Decoration, 0, {}},
        {Kind::Decoration, -5, {}},
        {Kind::PickUp, 3, {"P1", "P2", "P7"}},
        {Kind::PickUp, 1, {"P7"}},
        {Kind::PickUp, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listed(c.kind, c.days), c.ids) << int(c.kind) << " N=" << c.days;
}

TEST_F(OrderRemindersTest, ShowsFlagWordsAndAnOrphanOrderWithoutTelephone)
{
    const QueryText t = OrderReminders::query(Kind::PickUp, OrderReminders::coming(3));
    QueryResult result(t.sql, t.binds);
    ASSERT_TRUE(result.load().ok);
    // The rows are P1, P2 and P7. P1 has WC set to T and so shows the finished word; P7's member
    // is missing, so its joined telephone dh comes back empty.
    ASSERT_EQ(result.rowCount(), 3);
    struct Row
    {
        const char *dh, *sh, *wc, *qx;
    };
    const Row expected[] = {{"13800000001", "已审核", "已完成", "未取相"},
                            {"13800000001", "已审核", "未完成", "未取相"},
                            {"", "已审核", "未完成", "未取相"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(result.value(r, "dh").toString(), QString::fromUtf8(expected[r].dh)) << r;
        EXPECT_EQ(result.value(r, "SH").toString(), QString::fromUtf8(expected[r].sh)) << r;
        EXPECT_EQ(result.value(r, "WC").toString(), QString::fromUtf8(expected[r].wc)) << r;
        EXPECT_EQ(result.value(r, "QX").toString(), QString::fromUtf8(expected[r].qx)) << r;
    }
    EXPECT_EQ(result.value(2, "KHBM").toString(), "GONE");

    const QueryText d = OrderReminders::query(Kind::Decoration, OrderReminders::coming(3));
    QueryResult decoration(d.sql, d.binds);
    ASSERT_TRUE(decoration.load().ok);
    for (int r = 0; r < decoration.rowCount(); ++r)
        EXPECT_EQ(decoration.value(r, "SH").toString(), QString::fromUtf8("未审核"));
}

TEST_F(OrderRemindersTest, DatesAreSoughtOnTheirIndexes)
{
    for (Kind kind : {Kind::Decoration, Kind::PickUp}) {
        const QueryText t = OrderReminders::query(kind, OrderReminders::coming(30));
        QSqlQuery plan = Db::execSql("EXPLAIN QUERY PLAN " + t.sql, t.binds);
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        const QString index = kind == Kind::Decoration ? "ix_xsd_zb_YYRQ" : "ix_xsd_zb_QXRQ";
        EXPECT_TRUE(steps.join('\n').contains("USING INDEX " + index)) << steps.join('\n').toStdString();
    }
}

TEST_F(OrderRemindersTest, DayCountIsAWholeNumberOrNothing)
{
    // dayCount trims spaces and keeps the sign, so -2 parses, and the decoration query lists
    // nothing for a negative count. Empty text, a unit suffix or a decimal give nullopt.
    EXPECT_EQ(OrderReminders::dayCount(" 30 "), 30);
    EXPECT_EQ(OrderReminders::dayCount("-2"), -2);
    EXPECT_EQ(OrderReminders::dayCount(""), std::nullopt);
    EXPECT_EQ(OrderReminders::dayCount("3天"), std::nullopt);
    EXPECT_EQ(OrderReminders::dayCount("1.5"), std::nullopt);
}

TEST_F(OrderRemindersTest, WeddingReminderListsMembersByWholeDaysOfTheirWeddingDay)
{
    Db::execSql("INSERT INTO bm_kh (BM, MC, HQ) VALUES ('W1', 'a', '2024-05-20'), ('W2', 'b', '2024-05-22 20:00:00'), "
                "('W3', 'c', '2024-05-23'), ('W4', 'd', '2024-05-19'), ('W5', 'e', NULL)");
    // Row 999 exists before this insert; with HQ 05-21 it falls inside a three-day window.
    Db::execSql("UPDATE bm_kh SET HQ = '2024-05-21' WHERE BM = '999'"); // the walk-in row is not left out
    struct Case
    {
        const char *days;
        QStringList codes;
    };
    // Day text 3 covers 05-20…05-22: W2 at 20:00 is in, W3 and W4 are out, and W5 with NULL never
    // appears. 0 and the non-number x list nobody, yet both still load.
    const Case cases[] = {{"3", {"999", "W1", "W2"}}, {"1", {"W1"}}, {"0", {}}, {"x", {}}};
    for (const Case &c : cases) {
        RecordSet set(WeddingReminder::spec(QString::fromLatin1(c.days)));
        ASSERT_TRUE(set.load().ok) << c.days;
        QStringList codes;
        for (int r = 0; r < set.rowCount(); ++r)
            codes << set.value(r, "BM").toString();
        EXPECT_EQ(codes, c.codes) << c.days;
    }
    // conditions returns nothing for text that is not a number, while spec still builds a grid
    // that loads for such text.
    EXPECT_FALSE(WeddingReminder::conditions("abc").has_value());
}

} // namespace
