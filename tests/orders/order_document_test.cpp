#include "order_fixture.h"

#include "core/clock.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "orders/order_line_rules.h"

#include <QCoreApplication>

class OrderDocumentTest : public OrderFixture
{
};

TEST_F(OrderDocumentTest, LineArithmeticFollowsEachRule)
{
    ASSERT_TRUE(order->newOrder());
    const int r = order->appendLine();
    ASSERT_TRUE(order->setLineProduct(r, "P1"));
    auto set = [&](const char *field, double v) { order->lines()->setValue(r, QString::fromLatin1(field), v); };

    // 99.99 at 0.9: 89.991 rounds to 89.99, and the cents are kept.
    set("ZK", 0.9);
    EXPECT_DOUBLE_EQ(line(r, "DJ"), 89.99);
    EXPECT_DOUBLE_EQ(line(r, "JE"), 89.99);
    EXPECT_DOUBLE_EQ(line(r, "ML"), 59.99);

    // −1.234 rounds up to −1.22; the amount −1.21 then takes the cent off: −1.22.
    set("ZK", 1);
    set("ZQDJ", -1.234);
    EXPECT_DOUBLE_EQ(line(r, "DJ"), -1.22);
    EXPECT_DOUBLE_EQ(line(r, "JE"), -1.22);
    set("DJ", -1.23);
    EXPECT_DOUBLE_EQ(line(r, "JE"), -1.23);

    // A typed amount leaves the unit price; the margin follows the amount.
    set("ZQDJ", 40);
    set("SL", 2);
    EXPECT_DOUBLE_EQ(line(r, "JE"), 80);
    EXPECT_DOUBLE_EQ(line(r, "MJ"), 4); // the product's area 2 × 2, however often the quantity changes
    set("SL", 2);
    EXPECT_DOUBLE_EQ(line(r, "MJ"), 4);
    set("JE", 100);
    EXPECT_DOUBLE_EQ(line(r, "ML"), 40);
    EXPECT_DOUBLE_EQ(line(r, "DJ"), 40);
    EXPECT_DOUBLE_EQ(line(r, "MXJF"), 2); // 100 / the product's rule 50
    EXPECT_DOUBLE_EQ(order->headerNumber("ZJE"), 100);
}

TEST_F(OrderDocumentTest, ALineFromItsProductTakesPriceLevelDiscountAndPoints)
{
    ASSERT_TRUE(order->newOrder());
    ASSERT_TRUE(order->setCustomer("K1")); // ZK 0.9
    int r = order->placeProduct("P1", -1);
    EXPECT_EQ(order->lines()->value(r, order->lines()->fieldIndex("SPMC")).toString(), QString::fromUtf8("婚纱"));
    EXPECT_DOUBLE_EQ(line(r, "ZQDJ"), 99.99);
    EXPECT_DOUBLE_EQ(line(r, "ZK"), 0.9); // an empty "takes the discount" flag takes it
    EXPECT_DOUBLE_EQ(line(r, "DJ"), 89.99);
    EXPECT_DOUBLE_EQ(line(r, "JJ"), 30);
    EXPECT_NEAR(line(r, "MXJF"), 89.99 / 50, 1e-9);

    r = order->placeProduct("P2", -1); // marked without discount, no points
    EXPECT_DOUBLE_EQ(line(r, "ZK"), 1);
    EXPECT_DOUBLE_EQ(line(r, "JE"), 500);
    EXPECT_DOUBLE_EQ(line(r, "MXJF"), 0);

    r = order->placeProduct("88", -1); // a rule that is not a number: the store's rule 100
    EXPECT_DOUBLE_EQ(line(r, "MXJF"), line(r, "JE") / 100);

    // A member of tier 售价二 prices the lines added afterwards at SJ2; lines placed before keep theirs.
    ASSERT_TRUE(order->setCustomer("K2"));
    EXPECT_EQ(order->priceLevel(), 2);
    EXPECT_DOUBLE_EQ(order->discountRate(), 1); // no discount of its own: the store's (none set: 1)
    r = order->placeProduct("P2", -1);
    EXPECT_DOUBLE_EQ(line(r, "ZQDJ"), 450);
    EXPECT_DOUBLE_EQ(line(0, "ZQDJ"), 99.99);

    // The store's rule 0 earns nothing instead of dividing by zero.
    Db::execSql("UPDATE bm_gsxx SET XJF = '0'");
    order->readStoreSettings();
    r = order->placeProduct("88", -1);
    EXPECT_DOUBLE_EQ(line(r, "MXJF"), 0);
}

// The line rules stand apart from the order: a sales return's lines
// (xtd_mx, without area or stock flag) take the same price tier, discount,
// adjust, margin and points.
TEST_F(OrderDocumentTest, TheLineRulesServeASalesReturnsLines)
{
    GridSpec grid;
    grid.table = QStringLiteral("xtd_mx");
    RecordSet lines(grid);
    ASSERT_TRUE(lines.load());
    OrderLineRules rules(&lines);
    rules.setStoreRule(QStringLiteral("100"));
    rules.setDiscountRate(0.9);
    rules.setPriceLevel(OrderLineRules::priceLevelOfTier(QString::fromUtf8("售价二")));
    ASSERT_EQ(rules.priceLevel(), 2);
    const int r = lines.insertRow();
    rules.fillFromProduct(r, OrderLineRules::productRow("P1"));
    auto value = [&](const char *field) { return rules.number(r, QString::fromLatin1(field)); };
    // P1 at 售价二 80, discount taken: 72; cost 30; points by its own rule 50.
    EXPECT_DOUBLE_EQ(value("DJ"), 72);
    EXPECT_DOUBLE_EQ(value("JE"), 72);
    EXPECT_DOUBLE_EQ(value("ML"), 42);
    EXPECT_NEAR(value("MXJF"), 1.44, 1e-9);

    lines.setValue(r, "SL", 3.0);
    rules.apply(r, "SL");
    EXPECT_DOUBLE_EQ(value("JE"), 216);
    EXPECT_DOUBLE_EQ(value("ML"), 126);
    lines.setValue(r, "DJ", -10.0);
    rules.apply(r, "DJ");
    // R2 leaves a negative amount a cent high; the adjust takes that cent off.
    EXPECT_DOUBLE_EQ(value("JE"), -30);
    EXPECT_DOUBLE_EQ(value("ML"), -119.99);
    rules.setDoublePoints(true);
    rules.applyPoints(r);
    EXPECT_NEAR(value("MXJF"), 2 * -30.0 / 50, 1e-9);
    EXPECT_FALSE(rules.isApplying());
}

TEST_F(OrderDocumentTest, OrderPointsAreTheWholePartOfTheLinesAndNoneForTheWalkIn)
{
    ASSERT_TRUE(order->newOrder());
    ASSERT_TRUE(order->setCustomer("K2"));
    const int a = order->placeProduct("P1", -1);
    const int b = order->placeProduct("P1", -1);
    order->lines()->setValue(a, "JE", 120.0); // 2.4 points
    order->lines()->setValue(b, "JE", 135.0); // 2.7 points
    EXPECT_DOUBLE_EQ(order->headerNumber("JF"), 5);

    ASSERT_TRUE(order->setDoublePoints(true));
    EXPECT_DOUBLE_EQ(order->headerNumber("JF"), 10);
    ASSERT_TRUE(order->setDoublePoints(true)); // pressing again changes nothing
    EXPECT_DOUBLE_EQ(order->headerNumber("JF"), 10);
    const int c = order->placeProduct("P1", -1); // a line added later is doubled too
    order->lines()->setValue(c, "JE", 50.0);
    EXPECT_DOUBLE_EQ(line(c, "MXJF"), 2);
    ASSERT_TRUE(order->save());
    EXPECT_TRUE(order->isDoublePoints()); // read back from the lines
    ASSERT_TRUE(order->setDoublePoints(false));
    EXPECT_DOUBLE_EQ(order->headerNumber("JF"), 6); // 2.4 + 2.7 + 1

    ASSERT_TRUE(order->setCustomer("999"));
    EXPECT_DOUBLE_EQ(order->headerNumber("JF"), 0);
}

TEST_F(OrderDocumentTest, SaveChecksDropsEmptyLinesAndKeepsCents)
{
    ASSERT_TRUE(order->newOrder());
    EXPECT_EQ(order->headerText("KHBM"), "999");
    order->setHeader("KHMC", QString());
    EXPECT_EQ(order->save().message, QString::fromUtf8("请输入客户编码和姓名!"));
    ASSERT_TRUE(order->setCustomer("K1"));
    order->appendLine();
    EXPECT_EQ(order->save().message, QString::fromUtf8("请先选择商品！"));
    EXPECT_TRUE(Db::scalarSql("SELECT COUNT(*) FROM xsd_zb").toInt() == 0);

    order->placeProduct("P1", -1); // fills the empty line
    order->appendLine();           // left empty: dropped by the save
    const QString number = order->number();
    ASSERT_TRUE(order->save());
    EXPECT_FALSE(order->isUnsaved());
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM xsd_mx WHERE ID = ?", {number}).toInt(), 1);
    EXPECT_DOUBLE_EQ(Db::scalarSql("SELECT DJ FROM xsd_mx WHERE ID = ?", {number}).toDouble(), 89.99);
    EXPECT_DOUBLE_EQ(orderValue("ZJE"), 89.99);
    EXPECT_DOUBLE_EQ(Db::scalarSql("SELECT DJSL FROM GG_XZ WHERE DJLX = 'XSD'").toInt(), 1);

    // Loading shows it with its own customer's rate and account, writing nothing.
    OrderDocument other;
    other.readStoreSettings();
    ASSERT_TRUE(other.load(number));
    EXPECT_FALSE(other.isNew());
    EXPECT_FALSE(other.isUnsaved());
    EXPECT_DOUBLE_EQ(other.discountRate(), 0.9);
    EXPECT_DOUBLE_EQ(other.customerBalance(), 300);
    EXPECT_EQ(other.lineCount(), 1);
}

TEST_F(OrderDocumentTest, NumbersAreNeverSharedAndAStaleCopyWritesNothing)
{
    savedOrder({"P1"});
    const QString first = order->number();

    // The counter proposes the saved number again (a number typed by hand moved nothing): 新增 skips it.
    Db::execSql("UPDATE GG_XZ SET DJSL = 0");
    ASSERT_TRUE(order->newOrder());
    EXPECT_NE(order->number(), first);
    EXPECT_EQ(order->number(), order->neighbourNumber(0));

    // Two counters handed the same number: the second save takes the next free one.
    OrderDocument a, b;
    ASSERT_TRUE(a.newOrder());
    ASSERT_TRUE(b.newOrder());
    ASSERT_EQ(a.number(), b.number());
    for (OrderDocument *d : {&a, &b}) {
        d->readStoreSettings();
        ASSERT_TRUE(d->setCustomer("K1"));
        d->placeProduct("P1", -1);
    }
    ASSERT_TRUE(a.save());
    ASSERT_TRUE(b.save());
    EXPECT_NE(a.number(), b.number());
    EXPECT_EQ(b.numberNotice(), QString::fromUtf8("单号已被占用，已改为") + b.number());

    // A copy loaded before another window saved the order writes nothing.
    OrderDocument stale;
    ASSERT_TRUE(stale.load(first));
    ASSERT_TRUE(order->load(first));
    order->setHeader("BZ", "changed here");
    ASSERT_TRUE(order->save());
    stale.setHeader("BZ", "changed there");
    const QString before = snapshot();
    EXPECT_EQ(stale.save().message, QString::fromUtf8("当前单据已被其他窗口修改，请重新打开！"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(stale.isUnsaved()); // the edit is kept for the user
}

TEST_F(OrderDocumentTest, LoadingAndBrowsing)
{
    savedOrder({"P1"});
    const QString number = order->number();
    EXPECT_EQ(order->neighbourNumber(-1), number); // counter 1 is the lowest
    EXPECT_EQ(order->neighbourNumber(+1).right(5), "00002");

    // A number without an order shows a new order under that number; lines
    // left behind under it belong to nobody.
    const QString next = order->neighbourNumber(+1);
    Db::execSql("INSERT INTO xsd_mx (ID, SPBM) VALUES (?, 'P1')", {next});
    ASSERT_TRUE(order->load(next));
    EXPECT_TRUE(order->isNew());
    EXPECT_EQ(order->lineCount(), 0);
    EXPECT_FALSE(order->isUnsaved());

    // A read error is reported, not taken for a new order.
    Db::execSql("ALTER TABLE xsd_zb RENAME TO xsd_zb_gone");
    const Outcome o = order->load(number);
    EXPECT_FALSE(o);
    EXPECT_TRUE(o.message.startsWith(QString::fromUtf8("读取单据失败：")));
    Db::execSql("ALTER TABLE xsd_zb_gone RENAME TO xsd_zb");

    // Short numbers keep the date and four digits, and skip used ones too.
    App::session().shortNumberFlag = "T";
    Db::execSql("DELETE FROM GG_XZ");
    ASSERT_TRUE(order->newOrder());
    EXPECT_EQ(order->number(), Clock::today().toString("yyyyMMdd") + "0001");
    ASSERT_TRUE(order->setCustomer("K1"));
    order->placeProduct("P1", -1);
    ASSERT_TRUE(order->save());
    Db::execSql("UPDATE GG_XZ SET DJSL = 0");
    ASSERT_TRUE(order->newOrder());
    EXPECT_EQ(order->number(), Clock::today().toString("yyyyMMdd") + "0002");
}

TEST_F(OrderDocumentTest, QuickEntryAndPackages)
{
    ASSERT_TRUE(order->newOrder());
    ASSERT_TRUE(order->setCustomer("K1"));
    using R = OrderDocument::QuickEntry::Result;

    EXPECT_EQ(order->quickEntry("hs", -1).result, R::Placed); // pinyin fragment, one match
    EXPECT_EQ(order->quickEntry("0123", 0).result, R::Priced); // a bare number at quantity 1 is the list price
    EXPECT_DOUBLE_EQ(line(0, "ZQDJ"), 123);
    EXPECT_DOUBLE_EQ(line(0, "DJ"), 110.7);
    const auto bar = order->quickEntry("6901234567890", 0); // a 13-digit bar code is looked up
    EXPECT_EQ(bar.result, R::Placed);
    EXPECT_EQ(bar.row, 1); // the current line had a product: a new line
    order->lines()->setValue(1, "SL", 2.0);
    EXPECT_EQ(order->quickEntry("88", 1).row, 2); // at quantity 2, 88 is the code 88
    const auto none = order->quickEntry("zz", 1);
    EXPECT_EQ(none.result, R::NotFound);
    EXPECT_EQ(none.outcome.message, QString::fromUtf8("您输入的商品不存在！"));
    EXPECT_EQ(order->quickEntry("h", 1).result, R::Several); // HS and HC
    EXPECT_EQ(order->quickEntry("%", 1).result, R::NotFound); // typed text matches literally
    EXPECT_EQ(order->quickEntry("", 1).result, R::Picker);

    // A user without the price right: the number is a code.
    Db::execSql("UPDATE bm_yg SET qxqt = '10' WHERE BM = '000'");
    EXPECT_EQ(order->quickEntry("88", 0).result, R::Placed);

    // A package item at 500 × 2 with the discount 0.9 keeps the package's price.
    Db::execSql("INSERT INTO bm_txlb (BM, MC) VALUES ('T1', ?)", {QString::fromUtf8("豪华套系")});
    Db::execSql("INSERT INTO bm_tx (BM, MC, SL, DJ, LB) VALUES ('P2', 'x', 2, 500, 'T1')");
    const int before = order->lineCount();
    ASSERT_TRUE(order->expandPackage(QString::fromUtf8("豪华套系")));
    ASSERT_EQ(order->lineCount(), before + 1);
    EXPECT_DOUBLE_EQ(line(before, "ZQDJ"), 500);
    EXPECT_DOUBLE_EQ(line(before, "SL"), 2);
    EXPECT_DOUBLE_EQ(line(before, "DJ"), 500);
    EXPECT_DOUBLE_EQ(line(before, "JE"), 1000);
    EXPECT_EQ(order->headerText("TXMC"), QString::fromUtf8("豪华套系"));
}

TEST_F(OrderDocumentTest, CustomerSearchIsLiteralAndCountsMatches)
{
    using M = OrderDocument::CustomerMatch;
    struct Case { const char *text; bool exact; M match; const char *code; };
    const Case cases[] = {
        {"1234", false, M::One, "K1"},  // a phone fragment
        {"K", false, M::Several, ""},   // K1 and K2
        {"张", false, M::One, "K1"},
        {"K", true, M::None, ""},       // exact after the picker
        {"%", false, M::None, ""},      // literal
        {"999", false, M::One, "999"},  // the walk-in is taken exactly
    };
    for (const Case &c : cases) {
        const auto found = order->findCustomer(QString::fromUtf8(c.text), c.exact);
        EXPECT_EQ(found.match, c.match) << c.text;
        EXPECT_EQ(found.code, QString::fromLatin1(c.code)) << c.text;
    }
}

TEST_F(OrderDocumentTest, DeleteRefusesWhatWasBookedOrRepaid)
{
    savedOrder({"P1"});
    ASSERT_TRUE(order->takeDeposit(50, QString::fromUtf8("现金")));
    EXPECT_EQ(order->deleteOrder().message, QString::fromUtf8("当前单据已“审核”不能删除！"));

    // A receipt repaid part of the deposit-only order; cancelling the deposit
    // keeps the repayment in the amount owed, and the order stays undeletable.
    Db::execSql("UPDATE xsd_zb SET HK = 20, QK = QK - 20 WHERE ID = ?", {order->number()});
    ASSERT_TRUE(order->reload());
    double back = 0;
    ASSERT_TRUE(order->cancelDeposit(&back));
    EXPECT_DOUBLE_EQ(back, 50);
    EXPECT_DOUBLE_EQ(orderValue("QK"), 89.99 - 20);
    EXPECT_EQ(order->deleteOrder().message, QString::fromUtf8("当前单据已有还款，不能删除！"));

    Db::execSql("UPDATE xsd_zb SET HK = 0 WHERE ID = ?", {order->number()});
    ASSERT_TRUE(order->reload());
    const QString number = order->number();
    EXPECT_EQ(order->deleteOrder().message, QString::fromUtf8("删除成功!"));
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM xsd_mx WHERE ID = ?", {number}).toInt(), 0);
    EXPECT_FALSE(order->isLoaded());
}
