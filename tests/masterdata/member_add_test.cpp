/*
 * Checks MemberAdd against the bm_kh and BM_KHJB tables: how proposeCode derives the next card
 * code, what addMember writes for a new member, which input it refuses and with which message, how
 * it credits an introducer and moves an auto-upgrading one to a new level, and how the dialog's
 * reads report database errors. Every test starts with bm_kh holding only the '999' row. The
 * helpers insert and read rows directly with SQL.
 */
#include "masterdata/member_add.h"

#include "core/db/database.h"
#include "core/session.h"
#include "core/settings.h"
#include "support/temp_home.h"

#include <QSqlRecord>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

class MemberAddTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // Keeps the '999' row, which proposeCode must skip and addMember must treat as an existing
        // code.
        Db::execSql("DELETE FROM bm_kh WHERE BM <> '999'");
    }
    void addRow(const QString &code, const QString &name = QStringLiteral("X"))
    {
        // All four point columns start at 0, so later checks on ZJF see only what addMember
        // credited.
        Db::execSql("INSERT INTO bm_kh (BM, MC, ZJF, DXJF, SYJF, JSRJF) VALUES (?, ?, 0, 0, 0, 0)", {code, name});
    }
    QSqlRecord member(const QString &code)
    {
        QSqlQuery q = Db::execSql("SELECT * FROM bm_kh WHERE BM=?", {code});
        // An unknown code gives an empty record, which the failed-credit test uses to show that no
        // row was written.
        return q.next() ? q.record() : QSqlRecord();
    }
    qlonglong memberCount() { return Db::scalarSql("SELECT COUNT(*) FROM bm_kh").toLongLong(); }
    MemberAdd::NewMember newMember(const QString &code)
    {
        MemberAdd::NewMember m;
        m.code = code;
        m.name = u("张三丰");
        m.joinDate = QDate(2026, 12, 9);
        return m;
    }
};

TEST_F(MemberAddTest, ProposesTheNextCodeFromTheNumericMaximumOrTheTextOrder)
{
    // serial(1, 3, 3) gives 001, 002, 003.
    auto serial = [](int from, int to, int width) {
        QStringList codes;
        for (int i = from; i <= to; ++i)
            codes << QString::number(i).rightJustified(width, QLatin1Char('0'));
        return codes;
    };
    struct Case
    {
        QStringList codes;
        QString proposal;
    };
    const Case cases[] = {
        {{}, ""},                                // only the walk-in row: nothing to go on
        {{"0099"}, "0100"},
        {{"12"}, "13"},
        {serial(1, 98, 3), "099"},
        {{"998", "1500"}, "1501"},              // numeric maximum over the text order's "998"
        {{"9999"}, "0000"},                     // the carry past the width is lost
        {{"998"}, "1000"},                      // never the walk-in's "999"
        {serial(1, 998, 3), "1000"},
        {{"A07"}, ""},
        {{"001", "abc"}, ""},                   // the last code in text order is no number
        {{"998", "1500b"}, "1501"},             // a code counts by its leading digits
    };
    for (const Case &c : cases) {
        // Each case starts again from the '999' row alone.
        Db::execSql("DELETE FROM bm_kh WHERE BM <> '999'");
        for (const QString &code : c.codes)
            addRow(code);
        // For 0099 the number 99 plus one is padded back to a width of four, giving 0100; for 1 to
        // 98 at width 3 the maximum 98 gives 099.
        EXPECT_EQ(MemberAdd::proposeCode(), c.proposal) << c.codes.join(',').left(40).toStdString();
    }
}

TEST_F(MemberAddTest, WritesTheMemberWithInitialsBirthdayAndZeroBalances)
{
    MemberAdd::NewMember m = newMember("0100");
    m.discount = "0.85";
    m.priceTier = u("售价二");
    m.birthday = QDate(1990, 5, 6);
    m.weddingDate = QDate(2027, 1, 2);
    m.autoUpgrade = true;
    // TSJ is checked as 1 below because autoUpgrade was set.
    ASSERT_TRUE(MemberAdd::addMember(m).ok);
    QSqlRecord r = member("0100");
    EXPECT_EQ(r.value("JP").toString(), "ZSF");
    EXPECT_EQ(r.value("SR").toString(), "1990-05-06");
    EXPECT_TRUE(r.value("SRBAK").isNull());
    EXPECT_EQ(r.value("HQ").toString(), "2027-01-02");
    EXPECT_EQ(r.value("RQ").toString(), "2026-12-09");
    EXPECT_DOUBLE_EQ(r.value("ZK").toDouble(), 0.85);
    EXPECT_EQ(r.value("JG").toString(), u("售价二"));
    EXPECT_EQ(r.value("TSJ").toInt(), 1);
    // The balance columns must be stored as 0 rather than left NULL.
    for (const char *f : {"ZJF", "DXJF", "SYJF", "JSRJF", "LJXF", "ZHYE", "ZHQK"}) {
        EXPECT_FALSE(r.value(f).isNull()) << f;
        EXPECT_DOUBLE_EQ(r.value(f).toDouble(), 0) << f;
    }

    // A lunar birthday goes to SRBAK; an empty discount box counts as 1.
    m = newMember("0101");
    m.birthday = QDate(1991, 8, 15);
    m.lunarBirthday = true;
    m.discount = "";
    ASSERT_TRUE(MemberAdd::addMember(m).ok);
    r = member("0101");
    EXPECT_TRUE(r.value("SR").isNull());
    EXPECT_EQ(r.value("SRBAK").toString(), "1991-08-15");
    EXPECT_DOUBLE_EQ(r.value("ZK").toDouble(), 1);
}

TEST_F(MemberAddTest, RefusesBadInputBeforeWritingAnything)
{
    addRow("500", u("李四"));
    struct Case
    {
        const char *code;
        const char *discount;
        const char *points;
        const char *introducer;
        const char *message;
    };
    const Case cases[] = {
        {"", "1", "0", "", "编码不能为空！"},
        {"  ", "1", "0", "", "编码不能为空！"},
        {"600", "0.05", "5", "500", "折扣率请输入0.1至1的数字！"},
        {"600", "1.2", "5", "500", "折扣率请输入0.1至1的数字！"},
        {"600", "abc", "5", "500", "折扣率请输入0.1至1的数字！"},
        {"600", "1", "-1", "500", "介绍人积分请输入不小于0的整数！"},
        {"600", "1", "1.5", "500", "介绍人积分请输入不小于0的整数！"},
        {"600", "1", "x", "500", "介绍人积分请输入不小于0的整数！"},
        {"600", "1", "5", "501", "介绍人编码不存在，请重新选择介绍人！"},
        {"600", "1", "5", "600", "介绍人不能是会员自己！"},
        {"500", "1", "5", "", "当行会员卡号已存在，请换用别的卡号！"},
        {"999", "1", "0", "", "当行会员卡号已存在，请换用别的卡号！"},
    };
    // The cases also fix the order of the checks: a blank or all-space code fails first, then the
    // discount, then the points. With code 600 introduced by 600, which does not exist, the self
    // check's message wins over the existence check. An empty introducer skips both, and '999'
    // counts as taken.
    for (const Case &c : cases) {
        MemberAdd::NewMember m = newMember(u(c.code));
        m.discount = u(c.discount);
        m.introducerPoints = u(c.points);
        m.introducerCode = u(c.introducer);
        const qlonglong before = memberCount();
        const Outcome added = MemberAdd::addMember(m);
        EXPECT_FALSE(added.ok) << c.code << " " << c.discount << " " << c.points;
        EXPECT_EQ(added.message, u(c.message)) << c.code << " " << c.discount << " " << c.points;
        // The row count and member 500's ZJF must not move, so a refused call neither inserts the
        // member nor credits the introducer.
        EXPECT_EQ(memberCount(), before);
        EXPECT_DOUBLE_EQ(member("500").value("ZJF").toDouble(), 0);
    }
}

TEST_F(MemberAddTest, TheIntroducerGainsThePointsInJsrjfZjfAndSyjfButNotDxjf)
{
    Db::execSql("INSERT INTO bm_kh (BM, MC, ZJF, DXJF, SYJF, JSRJF) VALUES ('500', ?, 40, 15, 25, 3)", {u("李四")});
    MemberAdd::NewMember m = newMember("600");
    m.introducerCode = "500";
    m.introducerName = u("名字已改");
    m.introducerPoints = "7";
    // Crediting 7 takes JSRJF from 3 to 10, ZJF from 40 to 47 and SYJF from 25 to 32, while DXJF
    // stays at 15.
    ASSERT_TRUE(MemberAdd::addMember(m).ok);
    const QSqlRecord introducer = member("500");
    EXPECT_DOUBLE_EQ(introducer.value("JSRJF").toDouble(), 10);
    EXPECT_DOUBLE_EQ(introducer.value("ZJF").toDouble(), 47);
    EXPECT_DOUBLE_EQ(introducer.value("SYJF").toDouble(), 32);
    EXPECT_DOUBLE_EQ(introducer.value("DXJF").toDouble(), 15);
    const QSqlRecord added = member("600");
    EXPECT_EQ(added.value("JSRBM").toString(), "500");
    EXPECT_EQ(added.value("JSR").toString(), u("李四")); // the stored name, not a stale box

    // The same 确 定 again (a double click, a retry) is refused and credits nothing more.
    EXPECT_EQ(MemberAdd::addMember(m).message, u("当行会员卡号已存在，请换用别的卡号！"));
    // ZJF stays at 47, so the refused repeat credited nothing.
    EXPECT_DOUBLE_EQ(member("500").value("ZJF").toDouble(), 47);
}

TEST_F(MemberAddTest, AFailedCreditLeavesNoMemberSoTheRetryCreditsOnce)
{
    Db::execSql("INSERT INTO bm_kh (BM, MC, ZJF, DXJF, SYJF, JSRJF) VALUES ('500', 'L', 0, 0, 0, 0)");
    // The credit fails after the member's row was inserted.
    Db::execSql("CREATE TRIGGER refuse_credit BEFORE UPDATE OF JSRJF ON bm_kh BEGIN SELECT RAISE(ABORT, 'disk'); END");
    MemberAdd::NewMember m = newMember("600");
    m.introducerCode = "500";
    m.introducerPoints = "5";
    // The abort on the JSRJF update also undoes the member's insert, so the insert and the credit
    // succeed or fail together.
    EXPECT_FALSE(MemberAdd::addMember(m).ok);
    EXPECT_TRUE(member("600").isEmpty());

    Db::execSql("DROP TRIGGER refuse_credit");
    // With the trigger gone the same member can be added again, and the introducer's totals show a
    // single credit of 5.
    ASSERT_TRUE(MemberAdd::addMember(m).ok);
    EXPECT_DOUBLE_EQ(member("500").value("JSRJF").toDouble(), 5);
    EXPECT_DOUBLE_EQ(member("500").value("ZJF").toDouble(), 5);
}

TEST_F(MemberAddTest, AnAutoUpgradingIntroducerMovesToTheLevelOfItsNewTotal)
{
    Db::execSql("DELETE FROM BM_KHJB");
    Db::execSql("INSERT INTO BM_KHJB (BM, MC, ZK, QJF, ZJF) VALUES ('01', ?, 1, 0, 100)", {u("普通")});
    Db::execSql("INSERT INTO BM_KHJB (BM, MC, ZK, QJF, ZJF) VALUES ('02', ?, 0.9, 100, 0)", {u("金卡")});
    Db::execSql("INSERT INTO bm_kh (BM, MC, ZJF, DXJF, SYJF, JSRJF, JB, ZK, TSJ) VALUES ('500', 'L', 95, 0, 95, 0, ?, 1, 1)",
                {u("普通")});
    MemberAdd::NewMember m = newMember("600");
    m.introducerCode = "500";
    m.introducerPoints = "5";
    // The introducer's ZJF goes from 95 to 100, which lies in level '02', whose range starts at
    // 100, so JB and ZK take that level's name and 0.9.
    ASSERT_TRUE(MemberAdd::addMember(m).ok);
    EXPECT_EQ(member("500").value("JB").toString(), u("金卡"));
    EXPECT_DOUBLE_EQ(member("500").value("ZK").toDouble(), 0.9);
}

TEST_F(MemberAddTest, IntroducerPointsComeFromTheSetting)
{
    // With no stored value the setting reads as 0; after 20 is stored under xsd/jsjf the same call
    // returns 20.
    EXPECT_EQ(MemberAdd::introducerPointsSetting(), "0");
    ASSERT_TRUE(App::settings().setValue("xsd", "jsjf", "20").ok);
    EXPECT_EQ(MemberAdd::introducerPointsSetting(), "20");
}

namespace {
// The reads a window makes: a database error comes back as the outcome, with
// the class sentence and the database's words, and nothing is thrown.
TEST_F(MemberAddTest, AFailedReadForTheDialogIsItsOutcome)
{
    Db::execSql(QStringLiteral("INSERT INTO bm_kh (BM, MC) VALUES ('0001', '甲')"));
    QString code;
    bool exists = true;
    QVariantMap row;
    // With the single code 0001, proposeCode gives 0002 through the out parameter.
    ASSERT_TRUE(MemberAdd::proposeCode(&code));
    EXPECT_EQ(code, QStringLiteral("0002"));
    ASSERT_TRUE(MemberAdd::codeExists(QStringLiteral("0001"), &exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(MemberAdd::memberRow(QStringLiteral("0001"), &row));
    EXPECT_EQ(row.value(QStringLiteral("MC")).toString(), QStringLiteral("甲"));

    // Renaming the table makes each of the three reads fail with a database error.
    Db::execSql(QStringLiteral("ALTER TABLE bm_kh RENAME TO bm_kh_gone"));
    const Outcome outcomes[] = {MemberAdd::proposeCode(&code), MemberAdd::codeExists(QStringLiteral("0001"), &exists),
                                MemberAdd::memberRow(QStringLiteral("0001"), &row)};
    for (const Outcome &o : outcomes) {
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.fromDatabase);
        EXPECT_EQ(o.message, DbError::messageOf(DbError::Kind::Other));
        EXPECT_TRUE(o.detail.contains(QStringLiteral("bm_kh"))) << o.detail.toStdString();
    }
    // On failure the out parameters are reset: code, 0002 before, is now empty, and exists, true
    // before, is now false.
    EXPECT_TRUE(code.isEmpty());
    EXPECT_FALSE(exists);
    EXPECT_TRUE(row.isEmpty());
}
} // namespace
