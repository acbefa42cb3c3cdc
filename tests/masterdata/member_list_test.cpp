/*
 * Exercises the member grid built from MemberList::spec(). Each test fills bm_kh through the
 * fixture, loads a RecordSet from the spec, then drives it with insertRow, editValue,
 * setConditions or save. Loading hides the 999 row that the fixture database already holds, yet
 * MemberList::summary() still counts it. editValue can refuse a value and keep the old one, so
 * tests read values back after each refusal. Initials::regenerate changes only the loaded rows,
 * and the table sees the result only when the set is saved.
 */
#include "masterdata/member_list.h"
#include "masterdata/initials.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "support/temp_home.h"

class MemberListTest : public TempHome
{
protected:
    // Names each member "M" followed by its code. The join date goes to RQ and the level to JB;
    // when left out, they are bound as default-constructed values.
    void addMember(const QString &code, const QVariant &joined = {}, const QString &level = {})
    {
        Db::execSql("INSERT INTO bm_kh (BM, MC, RQ, JB) VALUES (?, ?, ?, ?)", {code, "M" + code, joined, level});
    }
    // Reads BM in the set's own row order, so comparing the result with a list also checks how
    // load sorted the rows.
    QStringList codes(const RecordSet &set)
    {
        QStringList out;
        for (int r = 0; r < set.rowCount(); ++r)
            out << set.value(r, "BM").toString();
        return out;
    }
};

TEST_F(MemberListTest, ListsEveryMemberButTheWalkInCustomerWithAllColumns)
{
    // Inserted out of order: the expected list has 001 before 002, so load orders by code, and the
    // existing 999 row is absent.
    addMember("002");
    addMember("001");
    RecordSet set(MemberList::spec());
    ASSERT_TRUE(set.load().ok);
    EXPECT_EQ(codes(set), QStringList({"001", "002"}));
    // The spec has 31 columns. JG is hidden but still carries a pick list of six entries.
    EXPECT_EQ(set.spec().columns.size(), 31u);
    const GridColumn *level = set.spec().column("JB");
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->pickList.contains(QString::fromUtf8("金卡会员")));
    EXPECT_TRUE(set.spec().column("JG")->hidden);
    EXPECT_EQ(set.spec().column("JG")->pickList.size(), 6);
}

// Appending proposes the code after the last row's; the proposal and a typed
// code both reset the price tier and discount, and the balances start at 0.
TEST_F(MemberListTest, NewRowsCountUpFromTheLastRow)
{
    struct Case { QStringList existing; QString proposed; };
    // Each proposal keeps the width of the last code: 0099 plus one is 0100, and 9999 wraps to
    // 0000 instead of growing to five digits. Only the last loaded row counts, so 001 and 050 play
    // no part after 098. With no rows at all, nothing is proposed.
    const Case cases[] = {
        {{}, ""},
        {{"0099"}, "0100"},
        {{"9999"}, "0000"},
        {{"001", "050", "098"}, "099"},
        {{"1500", "998"}, ""}, // text order: 998 is last, and 999 is reserved
    };
    for (const Case &c : cases) {
        // Keeps only the 999 row, which load hides, so every case starts from exactly the codes it
        // lists.
        Db::execSql("DELETE FROM bm_kh WHERE BM <> '999'");
        for (const QString &code : c.existing)
            addMember(code);
        RecordSet set(MemberList::spec());
        ASSERT_TRUE(set.load().ok);
        const int row = set.insertRow();
        EXPECT_EQ(set.value(row, "BM").toString(), c.proposed) << c.existing.join(',').toStdString();
        // Every balance field starts at the double 0.0, not at an empty value.
        for (const char *f : {"ZJF", "DXJF", "SYJF", "JSRJF", "LJXF", "ZHYE", "ZHQK"})
            EXPECT_EQ(set.value(row, f), QVariant(0.0)) << f;
    }
}

TEST_F(MemberListTest, ACodeChangeResetsPriceAndDiscountAndANameItsInitials)
{
    // The row starts with a non-default price tier and a discount of 0.8, so the reset after the
    // code edit is visible.
    Db::execSql("INSERT INTO bm_kh (BM, MC, JG, ZK) VALUES ('K1', 'A', ?, 0.8)", {QString::fromUtf8("售价二")});
    RecordSet set(MemberList::spec());
    ASSERT_TRUE(set.load().ok);
    ASSERT_TRUE(set.editValue(0, set.fieldIndex("BM"), "K9"));
    EXPECT_EQ(set.value(0, "JG").toString(), QString::fromUtf8("原价"));
    EXPECT_DOUBLE_EQ(set.value(0, "ZK").toDouble(), 1);
    // Editing the name fills JP with the uppercase initials, one letter per character: four
    // characters give HLHQ.
    ASSERT_TRUE(set.editValue(0, set.fieldIndex("MC"), QString::fromUtf8("禾岚婚庆")));
    EXPECT_EQ(set.value(0, "JP").toString(), "HLHQ");
}

TEST_F(MemberListTest, TypedCodesAndDiscountsAreChecked)
{
    addMember("K1");
    addMember("K2");
    RecordSet set(MemberList::spec());
    ASSERT_TRUE(set.load().ok);
    const int bm = set.fieldIndex("BM"), zk = set.fieldIndex("ZK");
    // Row 0 is K1; typing K2, the code of row 1, is refused with the duplicate message.
    const EditVerdict taken = set.editValue(0, bm, "K2");
    EXPECT_FALSE(taken);
    EXPECT_EQ(taken.message, QString::fromUtf8("您输入的编码已存在，请更改编码!"));
    // The reserved walk-in code and an empty code are refused too, and after the three refusals
    // row 0 still holds K1.
    EXPECT_FALSE(set.editValue(0, bm, "999"));
    EXPECT_FALSE(set.editValue(0, bm, ""));
    EXPECT_EQ(set.value(0, bm).toString(), "K1");

    struct Case { const char *typed; bool accepted; };
    // Accepted discounts lie from 0.1 to 1 inclusive. 0.09 and 1.01 fall outside, and 0 or an
    // empty text are refused as well.
    const Case discounts[] = {{"0.1", true}, {"1", true}, {"0.85", true}, {"0.09", false}, {"1.01", false},
                              {"0", false},  {"", false}};
    for (const Case &c : discounts)
        EXPECT_EQ(set.editValue(1, zk, QString::fromLatin1(c.typed)).accepted, c.accepted) << c.typed;
}

TEST_F(MemberListTest, RecentMembersByWholeDays)
{
    // Pinning the clock at 10:00 lets a join time later the same day (B at 16:30) show whether the
    // filter compares whole days.
    Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    addMember("A", "2026-12-09");
    addMember("B", "2026-12-09 16:30:00");
    addMember("C", "2026-12-08");
    addMember("D", "2026-11-30");
    addMember("E");
    // The walk-in row gets a join date on the clock's day, yet no case lists it, so it stays
    // hidden under every condition.
    Db::execSql("UPDATE bm_kh SET RQ = '2026-12-09' WHERE BM = '999'");
    struct Case { const char *days; QStringList codes; };
    // One day covers only the clock's day, two add the day before, and ten reach D, nine days
    // back; zero gives nothing. A text that is not a whole number, such as abc or 1.5, sets no
    // date limit, so E, with no join date, appears.
    const Case cases[] = {
        {"0", {}},
        {"1", {"A", "B"}},
        {"2", {"A", "B", "C"}},
        {"10", {"A", "B", "C", "D"}},
        {"abc", {"A", "B", "C", "D", "E"}},
        {"1.5", {"A", "B", "C", "D", "E"}},
    };
    for (const Case &c : cases) {
        RecordSet set(MemberList::spec());
        set.setConditions(MemberList::conditions(QString::fromLatin1(c.days)));
        ASSERT_TRUE(set.load().ok);
        EXPECT_EQ(codes(set), c.codes) << c.days;
    }
}

TEST_F(MemberListTest, SummaryCountsTheWalkInRowAndEachLevel)
{
    addMember("1", {}, QString::fromUtf8("金卡会员"));
    addMember("2", {}, QString::fromUtf8("金卡会员"));
    addMember("3", {}, QString::fromUtf8("普通会员"));
    const MemberList::Summary s = MemberList::summary();
    // The total is 4 for three added members because the walk-in row is counted; each level gives
    // one text with its count.
    EXPECT_EQ(s.total, 4);
    EXPECT_TRUE(s.levels.contains(QString::fromUtf8("有2个金卡会员")));
    EXPECT_TRUE(s.levels.contains(QString::fromUtf8("有1个普通会员")));
}

TEST_F(MemberListTest, PinyinForEveryRowStaysPendingUntilSaved)
{
    Db::execSql("INSERT INTO bm_kh (BM, MC) VALUES ('1', ?), ('2', ?)", {QString::fromUtf8("张三"), QString::fromUtf8("李四")});
    RecordSet set(MemberList::spec());
    ASSERT_TRUE(set.load().ok);
    std::vector<int> seen;
    Initials::regenerate(set, [&](int row) { seen.push_back(row); });
    // The callback receives 1 and 2 for the two loaded rows.
    EXPECT_EQ(seen, std::vector<int>({1, 2}));
    // Regenerating changes only the loaded set; JP in the table stays null until save writes it.
    EXPECT_TRUE(Db::scalarSql("SELECT JP FROM bm_kh WHERE BM = '1'").isNull());
    ASSERT_TRUE(set.save().ok);
    EXPECT_EQ(Db::scalarSql("SELECT JP FROM bm_kh WHERE BM = '1'").toString(), "ZS");
    EXPECT_EQ(Db::scalarSql("SELECT JP FROM bm_kh WHERE BM = '2'").toString(), "LS");
}
