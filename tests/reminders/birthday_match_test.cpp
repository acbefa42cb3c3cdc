/*
 * Checks which members the birthday and wedding query lists for a fixed today and a day count, and
 * that its plan reads the month-day indexes. Each case empties bm_kh, inserts members with solar
 * (SR), lunar (SRBAK) and wedding (HQ) dates, and fixes the clock. It then runs the SQL that
 * BirthdayMatch::query builds over BirthdayMatch::upcoming and compares the codes that come back.
 * The cases cover year ends, 29 February, the lunar new year, leap and 29-day lunar months and the
 * end of the lunar range, and a separate test checks the lunar texts a window holds.
 */
#include "reminders/birthday_match.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "support/temp_home.h"

#include <QSqlRecord>

namespace {

using BirthdayMatch::Mode;

struct Member
{
    // Stored as both BM and MC by addMember; it is the value the test reads back.
    const char *code;
    const char *sr = nullptr;    // 公历生日
    const char *srbak = nullptr; // 农历生日, month and day read as lunar
    const char *hq = nullptr;    // 结婚日期
};

// A member is listed when its SR month-day, or its SRBAK month-day read on the lunar calendar,
// falls on a day of the window; HQ counts only in wedding mode. On 2024-02-10 (lunar 01-01), SR
// 02-10 and SRBAK 01-01 match, but SR 01-01 and SRBAK 02-10 do not.
struct Case
{
    const char *what;
    // The window starts on this date. A 29 Feb date is listed on 28 Feb of a common year, but in a
    // leap year only on 29 Feb itself.
    QDate today;
    // At the end of the lunar range a day past 2100-12-31 adds no lunar day. So from 2100-12-31
    // with N = 2, SRBAK 12-02 is not listed while SR 01-01 is.
    int days;
    Mode mode;
    std::vector<Member> members;
    // Expected codes in the order the query returns them; every list here is in code order.
    std::vector<std::string> listed;
};

// The window runs from today through today + N − 1. From 20 Dec with N = 30 it covers 20–31 Dec
// (12 days) and 1–18 Jan (18 days), so 18 Jan is listed and 19 Jan is not.
const Case cases[] = {
    {"N = 1 lists today only", QDate(2023, 5, 10), 1, Mode::Birthday,
     {{"a", "1990-05-10"}, {"b", "1990-05-11"}, {"c", "1990-05-09"}, {"d", "1990-05-10 08:30:00"}},
     {"a", "d"}},
    {"20 Dec, N = 30 runs into January", QDate(2023, 12, 20), 30, Mode::Birthday,
     {{"a", "1980-12-20"}, {"b", "1980-12-31"}, {"c", "1981-01-18"}, {"d", "1981-01-19"}, {"e", "1980-12-19"}},
     {"a", "b", "c"}},
    {"29 Feb falls on 28 Feb of a common year", QDate(2023, 2, 28), 1, Mode::Birthday,
     {{"a", "2000-02-29"}, {"b", "2000-02-28"}, {"c", "2000-03-01"}},
     {"a", "b"}},
    {"29 Feb waits for its own day in a leap year", QDate(2024, 2, 28), 1, Mode::Birthday,
     {{"a", "2000-02-29"}, {"b", "2000-02-28"}},
     {"b"}},
    {"across the lunar new year", QDate(2024, 2, 8), 4, Mode::Birthday, // lunar 12-29 … 01-02
     {{"a", nullptr, "1985-12-29"}, {"b", nullptr, "1985-12-30"}, {"c", nullptr, "1985-01-02"},
      {"d", nullptr, "1985-01-03"}, {"e", nullptr, "1985-12-28"}},
     {"a", "b", "c"}},
    {"into a leap month: 2017-07-12 (06-19), N = 25 ends on leap 06-14", QDate(2017, 7, 12), 25, Mode::Birthday,
     {{"a", nullptr, "1980-03-10"}, {"b", nullptr, "1980-06-02"}, {"c", nullptr, "1980-06-14"},
      {"d", nullptr, "1980-06-15"}, {"e", nullptr, "1980-06-18"}, {"f", nullptr, "1980-06-30"},
      {"g", nullptr, "1980-07-01"}},
     {"b", "c", "f"}},
    {"lunar day 30 on day 29 of a 29-day month", QDate(2017, 7, 22), 1, Mode::Birthday,
     {{"a", nullptr, "1980-06-30"}, {"b", nullptr, "1980-06-29"}, {"c", nullptr, "1980-07-01"}},
     {"a", "b"}},
    {"a leap month counts as its number", QDate(2017, 7, 23), 1, Mode::Birthday, // leap 06-01
     {{"a", nullptr, "1980-06-01"}, {"b", nullptr, "1980-07-01"}},
     {"a"}},
    {"either field matches on its own calendar", QDate(2024, 2, 10), 1, Mode::Birthday, // lunar 01-01
     {{"a", "1990-02-10"}, {"b", nullptr, "1990-01-01"}, {"c", "1990-01-01"}, {"d", nullptr, "1990-02-10"},
      {"e", nullptr, nullptr, "2010-02-10"}},
     {"a", "b"}},
    {"days past the lunar range cover no lunar day", QDate(2100, 12, 31), 2, Mode::Birthday, // lunar 12-01
     {{"a", nullptr, "1980-12-01"}, {"b", nullptr, "1980-12-02"}, {"c", "1980-01-01"}},
     {"a", "c"}},
    {"wedding mode reads HQ only", QDate(2023, 12, 20), 30, Mode::Wedding,
     {{"a", nullptr, nullptr, "2010-12-25"}, {"b", nullptr, nullptr, "2011-01-18"}, {"c", nullptr, nullptr, "2011-01-19"},
      {"d", "1980-12-25", "1980-12-25"}},
     {"a", "b"}},
    {"wedding on 29 Feb in a common year", QDate(2023, 2, 28), 1, Mode::Wedding,
     {{"a", nullptr, nullptr, "2008-02-29"}},
     {"a"}},
};

class BirthdayMatchTest : public TempHome
{
protected:
    // A null pointer becomes a null QVariant, so the column is stored as SQL NULL rather than as
    // an empty string.
    static QVariant dateValue(const char *text) { return text ? QVariant(QString::fromLatin1(text)) : QVariant(); }

    void addMember(const Member &m)
    {
        Db::execSql(QStringLiteral("INSERT INTO bm_kh (BM, MC, SR, SRBAK, HQ) VALUES (?, ?, ?, ?, ?)"),
                    {QString::fromLatin1(m.code), QString::fromLatin1(m.code), dateValue(m.sr), dateValue(m.srbak),
                     dateValue(m.hq)});
    }

    // upcoming takes only the day count, so the window starts from the clock the caller fixed; the
    // codes are read from column 0 of each row.
    std::vector<std::string> listed(Mode mode, int days)
    {
        const QueryText q = BirthdayMatch::query(mode, BirthdayMatch::upcoming(days), QStringLiteral("BM"));
        QSqlQuery rows = Db::execSql(q.sql, q.binds);
        std::vector<std::string> codes;
        while (rows.next())
            codes.push_back(rows.value(0).toString().toStdString());
        return codes;
    }
};

TEST_F(BirthdayMatchTest, ListsTheMembersOfTheComingDays)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the table between cases also removes any row already in bm_kh, so each expected
        // list names only that case's members.
        Db::execSql(QStringLiteral("DELETE FROM bm_kh"));
        for (const Member &m : c.members)
            addMember(m);
        // Neither field set: never listed.
        addMember({"none"});
        // The clock must be fixed before listed runs, because the window is counted from it.
        Clock::setFixed(QDateTime(c.today, QTime(9, 0)));
        EXPECT_EQ(listed(c.mode, c.days), c.listed);
    }
}

// With the range closing in a leap month the text range of the lunar days
// would seem to wrap; the covered days must stay those of the 25 days only.
TEST(BirthdayMatchWindow, LunarDaysOfAWindowIntoALeapMonth)
{
    const BirthdayMatch::Window w = BirthdayMatch::window(QDate(2017, 7, 12), 25);
    QStringList expected;
    // From 06-19 the regular sixth month runs 06-19…06-29 for 11 days, and day 30 also matches on
    // 06-29. The leap month then adds 06-01…06-14 for 14 days, so 06-15…06-18 lie outside the 25
    // days and must not be covered.
    for (int d = 1; d <= 30; ++d)
        if (d <= 14 || d >= 19)
            expected << QStringLiteral("06-%1").arg(d, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(w.lunar, expected);
    // One solar month-day for each day of the window.
    EXPECT_EQ(w.solar.size(), 25);
}

TEST_F(BirthdayMatchTest, TheListsReadTheMonthDayIndexes)
{
    const BirthdayMatch::Window w = BirthdayMatch::window(QDate(2023, 12, 20), 30);
    const struct
    {
        Mode mode;
        QStringList indexes;
    } plans[] = {
        {Mode::Birthday, {QStringLiteral("ix_bm_kh_SR_md"), QStringLiteral("ix_bm_kh_SRBAK_md")}},
        {Mode::Wedding, {QStringLiteral("ix_bm_kh_HQ_md")}},
    };
    for (const auto &p : plans) {
        const QueryText q = BirthdayMatch::query(p.mode, w);
        // Prefixing the same SQL with EXPLAIN QUERY PLAN, with the same binds, returns SQLite's
        // plan rows instead of members.
        QSqlQuery plan = Db::execSql(QStringLiteral("EXPLAIN QUERY PLAN ") + q.sql, q.binds);
        QString text;
        while (plan.next())
            text += plan.value(plan.record().indexOf(QStringLiteral("detail"))).toString() + QLatin1Char('\n');
        for (const QString &index : p.indexes)
            EXPECT_TRUE(text.contains(index)) << text.toStdString();
        // A plain table scan would mean the month-day indexes are bypassed.
        EXPECT_FALSE(text.contains(QStringLiteral("SCAN bm_kh"))) << text.toStdString();
    }
}

} // namespace
