/*
 * Walks orders through the deposit, decoration and final-payment steps and their reversals,
 * checking what each step writes to the order row, the member row and product stock. Most tests
 * start from bigOrder's 5000 order and read results back through stored, memberValue and
 * orderValue rather than through the document. Refusals are checked to leave snapshot unchanged,
 * including a stale second document, a held write lock and a trigger that aborts the member
 * update. Settings in section xsd, such as qk and NOFKC, are switched between calls to turn a rule
 * on or off.
 */
#include "order_fixture.h"

#include "core/session.h"
#include "core/settings.h"
#include "support/write_lock.h"

#include <functional>

class OrderStagesTest : public OrderFixture
{
protected:
    // An order of 5000 for K1: P2 (500, tracked, no points) × 10.
    void bigOrder()
    {
        // The quantity is raised to 10 after the first save and the order is saved again, giving
        // ZJE 10 × 500 = 5000. Stock is then reset to 20 units worth 2000, an average of 100 each,
        // so every test books from known numbers.
        savedOrder({"P2"});
        order->lines()->setValue(0, "SL", 10.0);
        ASSERT_TRUE(order->save());
        ASSERT_DOUBLE_EQ(order->headerNumber("ZJE"), 5000);
        Db::execSql("UPDATE bm_sp SET KCSL = 20, KCJE = 2000 WHERE BM = 'P2'");
    }
    void setFlag(const char *key, const char *value)
    {
        // The tests change a flag and call the document straight away, without reading the store
        // settings again.
        App::settings().setValue("xsd", QString::fromLatin1(key), QString::fromLatin1(value));
    }
    const QString cash = QString::fromUtf8("现金");
    const QString storedValue = QString::fromUtf8("充值抵扣");
};

TEST_F(OrderStagesTest, AnOrderThroughEveryStageAndBack)
{
    bigOrder();
    ASSERT_TRUE(order->takeDeposit(1000, cash));
    EXPECT_EQ(orderFlag("YYSH"), "T");
    EXPECT_DOUBLE_EQ(orderValue("QK"), 4000);

    // The deposit of 1000 leaves QK at 4000; paying 2000 with the decoration leaves 2000. That
    // 2000 also becomes ZHQK, while LJXF takes the full 5000, and stock drops by 10 units and 10 ×
    // 100 = 1000 of value.
    const Outcome booked = order->completeDecoration(2000, cash);
    ASSERT_TRUE(booked) << booked.text().toStdString();
    EXPECT_EQ(booked.message, QString::fromUtf8("审核通过成功！"));
    EXPECT_EQ(orderFlag("SH"), "T");
    EXPECT_DOUBLE_EQ(orderValue("QK"), 2000);
    EXPECT_DOUBLE_EQ(memberValue("LJXF"), 5000);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 2000);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCSL", "P2").toDouble(), 10);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCJE", "P2").toDouble(), 1000);
    EXPECT_FALSE(order->isEditable());

    // 1500 leaves a debt: the window is to ask first; the logic asks nothing itself.
    setFlag("qk", "T");
    EXPECT_EQ(order->finalPaymentQuestion(1500, cash), QString::fromUtf8("当前单据存在欠款，是否继续审核？"));
    EXPECT_TRUE(order->finalPaymentQuestion(2000, cash).isEmpty());
    EXPECT_TRUE(order->finalPaymentQuestion(1500, storedValue).isEmpty()); // refused for the balance instead
    setFlag("qk", "F");
    EXPECT_TRUE(order->finalPaymentQuestion(1500, cash).isEmpty());
    setFlag("qk", "T");
    ASSERT_TRUE(order->takeFinalPayment(1500, cash));
    EXPECT_FALSE(prompt->saw(QString::fromUtf8("当前单据存在欠款，是否继续审核？")));
    EXPECT_DOUBLE_EQ(orderValue("QK"), 500);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 500);

    // back receives what each reversal returns: 1500 for the final payment here, then 1000 for the
    // deposit.
    double back = 0;
    ASSERT_TRUE(order->cancelFinalPayment(&back));
    EXPECT_DOUBLE_EQ(back, 1500);
    EXPECT_DOUBLE_EQ(orderValue("QK"), 2000);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 2000);

    // Undoing the decoration puts QK back to 4000, since only the deposit stays paid. It also
    // removes the order from LJXF and ZHQK and restores stock to 20, with CBJJ at 100.
    ASSERT_TRUE(order->cancelDecoration());
    EXPECT_EQ(orderFlag("SH"), "F");
    EXPECT_EQ(orderFlag("YYSH"), "T");
    EXPECT_DOUBLE_EQ(orderValue("SS"), 0);
    EXPECT_DOUBLE_EQ(orderValue("QK"), 4000);
    EXPECT_DOUBLE_EQ(memberValue("LJXF"), 0);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCSL", "P2").toDouble(), 20);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "CBJJ", "P2").toDouble(), 100);

    ASSERT_TRUE(order->cancelDeposit(&back));
    EXPECT_DOUBLE_EQ(back, 1000);
    EXPECT_DOUBLE_EQ(orderValue("QK"), 5000);
    EXPECT_TRUE(order->isEditable());
}

TEST_F(OrderStagesTest, StoredValuePaysAndComesBackTheWayItWasPaid)
{
    savedOrder({"P2"}); // 500; K1 holds 300
    const QString before = snapshot();
    // K1 holds 300, so a stored-value deposit of 500 is refused for the balance, and one of -50
    // for its sign; the snapshot shows that neither writes anything.
    EXPECT_EQ(order->takeDeposit(500, storedValue).message, QString::fromUtf8("当前客户账务余额不足以支付！"));
    EXPECT_EQ(order->takeDeposit(-50, storedValue).message, QString::fromUtf8("充值抵扣金额不能为负数！"));
    EXPECT_EQ(snapshot(), before);

    const Outcome dep = order->takeDeposit(200, storedValue);
    ASSERT_TRUE(dep) << dep.text().toStdString();
    ASSERT_EQ(order->storedHeader().value("YYSK_FS").toString(), storedValue);
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 100);
    // While the stored-value deposit stands the customer stays.
    EXPECT_EQ(order->setCustomer("K2").message, QString::fromUtf8("当前单据已收款，不能更换客户！"));
    double back = 0;
    ASSERT_TRUE(order->cancelDeposit(&back));
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 300);
    EXPECT_DOUBLE_EQ(orderValue("YYSK"), 0);
    // The amount is cleared but the method stays, so the order still records how the deposit was
    // taken.
    EXPECT_EQ(orderFlag("YYSK_FS"), storedValue);

    ASSERT_TRUE(order->completeDecoration(100, cash));
    // The final payment is taken from the balance, 300 - 50 = 250, and its reversal returns the 50
    // to ZHYE although the decoration was paid in cash.
    ASSERT_TRUE(order->takeFinalPayment(50, storedValue));
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 250);
    ASSERT_TRUE(order->cancelFinalPayment(&back)); // returned by the method it was paid with
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 300);
}

TEST_F(OrderStagesTest, StockRulesOfTheBooking)
{
    // A product on two lines counts both quantities against the stock.
    Db::execSql("UPDATE bm_sp SET KCSL = 1, KCJE = 100 WHERE BM = 'P2'");
    App::settings().setValue("xsd", "NOFKC", "T");
    savedOrder({"P2", "P2"});
    const QString before = snapshot();
    // Two lines of one unit each need 2 units against a stock of 1, so with NOFKC T the step is
    // refused. The message is the general failure, and text() carries the line's reason.
    const Outcome refused = order->completeDecoration(0, cash);
    EXPECT_EQ(refused.message, QString::fromUtf8("审核通过失败！"));
    EXPECT_TRUE(refused.text().contains(QString::fromUtf8("当前行数量不足，操作后库存将为负！")));
    EXPECT_EQ(snapshot(), before);

    // Untracked products keep their stock; a product ending at 0 keeps its average cost.
    App::settings().setValue("xsd", "NOFKC", "F");
    // Two units worth 200 reach exactly 0 after the two lines, while 88, whose SLHS is 0, keeps
    // its single unit.
    Db::execSql("UPDATE bm_sp SET KCSL = 2, KCJE = 200, CBJJ = 100 WHERE BM = 'P2'");
    ASSERT_TRUE(order->placeProduct("88", -1) >= 0);
    ASSERT_TRUE(order->completeDecoration(0, cash));
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCSL", "P2").toDouble(), 0);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "CBJJ", "P2").toDouble(), 100);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCSL", "88").toDouble(), 1);

    // The reversal moves the lines booked as tracked, even if the product changed since.
    Db::execSql("UPDATE bm_sp SET SLHS = 0 WHERE BM = 'P2'");
    ASSERT_TRUE(order->cancelDecoration());
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCSL", "P2").toDouble(), 2);
}

TEST_F(OrderStagesTest, AStepBooksOnceEvenFromAStaleWindow)
{
    bigOrder();
    // The second document loads the order before the first one books it, so it still holds the
    // state from before the booking.
    OrderDocument second;
    second.readStoreSettings();
    ASSERT_TRUE(second.load(order->number()));
    ASSERT_TRUE(order->completeDecoration(1000, cash));
    const QString before = snapshot();
    // Repeating the step from the document that booked it is refused with the same message as the
    // stale one. LJXF shows that the 5000 was added once.
    EXPECT_EQ(order->completeDecoration(1000, cash).message, QString::fromUtf8("当前单据已被其他窗口修改，请重新打开！"));
    EXPECT_EQ(second.completeDecoration(1000, cash).message, QString::fromUtf8("当前单据已被其他窗口修改，请重新打开！"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_DOUBLE_EQ(memberValue("LJXF"), 5000);
}

TEST_F(OrderStagesTest, AFailureOnTheLastEffectLeavesEveryTableAsItWas)
{
    bigOrder();
    order->lines()->setValue(0, "SL", 9.0); // an unsaved edit the step would save
    // The 9000 balance covers the 300 stored-value payment, so the balance is not what refuses the
    // step; the trigger on the ZHYE update is.
    Db::execSql("UPDATE bm_kh SET ZHYE = 9000 WHERE BM = 'K1'");
    Db::execSql("CREATE TRIGGER refuse_member BEFORE UPDATE OF ZHYE ON bm_kh BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const QString before = snapshot();
    const Outcome o = order->completeDecoration(300, storedValue);
    EXPECT_FALSE(o);
    // The snapshot includes xsd_mx, so the SL 9 that the step would have saved is undone with
    // everything else, while the document keeps it as an unsaved edit.
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(order->isUnsaved()); // the edit is still there to save again
    EXPECT_EQ(orderFlag("SH"), "F");
}

TEST_F(OrderStagesTest, MemberDebtIsTheSumOfWhatBookedOrdersOwe)
{
    auto debtOfBookedOrders = [] {
        // Only K1's booked orders (SH T) count, and COALESCE gives 0 when none are booked.
        return Db::scalarSql("SELECT COALESCE(SUM(QK), 0) FROM xsd_zb WHERE KHBM = 'K1' AND SH = 'T'").toDouble();
    };
    auto receipt = [&](double amount) { // what a receipt does to a booked or deposit-only order
        Db::execSql("UPDATE xsd_zb SET QK = QK - ?, HK = COALESCE(HK, 0) + ? WHERE ID = ?",
                    {amount, amount, order->number()});
        // Member debt follows a receipt only while the order is booked, which keeps ZHQK equal to
        // the sum that debtOfBookedOrders computes.
        if (orderFlag("SH") == "T")
            Db::execSql("UPDATE bm_kh SET ZHQK = ZHQK - ? WHERE BM = 'K1'", {amount});
        ASSERT_TRUE(order->reload());
    };

    // deposit → receipt → book
    bigOrder();
    ASSERT_TRUE(order->takeDeposit(1000, cash));
    // The deposit of 1000 and a receipt of 500 leave QK at 3500 without touching ZHQK; booking
    // with 1000 leaves QK at 2500, and ZHQK becomes that 2500.
    receipt(500);
    ASSERT_TRUE(order->completeDecoration(1000, cash));
    EXPECT_DOUBLE_EQ(orderValue("QK"), 2500);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), debtOfBookedOrders());

    // book → receipt → cancel → book
    receipt(300);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), debtOfBookedOrders());
    ASSERT_TRUE(order->cancelDecoration());
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), debtOfBookedOrders());
    ASSERT_TRUE(order->completeDecoration(1000, cash));
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), debtOfBookedOrders());
    // The receipt of 300 takes QK to 2200. The cancel adds back the 1000 paid at booking (3200),
    // and rebooking pays 1000 again, so 2200 is owed.
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 2200);
}

TEST_F(OrderStagesTest, DoublePointsBookAndComeBackExactly)
{
    savedOrder({"P1"}); // 89.99 at 50 a point: 1.7998 single
    // JE of 150 replaces the 89.99 amount: 150 / 50 = 3 points, doubled to 6.
    order->lines()->setValue(0, "JE", 150.0);
    ASSERT_TRUE(order->setDoublePoints(true));
    ASSERT_TRUE(order->completeDecoration(0, cash));
    EXPECT_DOUBLE_EQ(memberValue("ZJF"), 6);
    EXPECT_FALSE(order->setDoublePoints(false)); // a booked order is frozen
    // The reversal removes exactly the 6 points that were booked, and rebooking adds the same 6
    // again.
    ASSERT_TRUE(order->cancelDecoration());
    EXPECT_DOUBLE_EQ(memberValue("ZJF"), 0);
    ASSERT_TRUE(order->completeDecoration(0, cash));
    EXPECT_DOUBLE_EQ(memberValue("ZJF"), 6);
}

TEST_F(OrderStagesTest, ReversalsNeedTheRightReadFromTheUsersRow)
{
    bigOrder();
    ASSERT_TRUE(order->takeDeposit(100, cash));
    // User 000's own rights column is rewritten. With '10,14' the reversal is refused and with
    // '12' it goes through, so the administrator is checked against his row too.
    Db::execSql("UPDATE bm_yg SET qxqt = '10,14' WHERE BM = '000'");
    EXPECT_EQ(order->cancelDeposit(nullptr).message, QString::fromUtf8("您没有权限取消审核，请联系管理员！"));
    Db::execSql("UPDATE bm_yg SET qxqt = '12' WHERE BM = '000'");
    EXPECT_TRUE(order->cancelDeposit(nullptr));
}

TEST_F(OrderStagesTest, ABookedOrderSavesOnlyItsFreeFields)
{
    bigOrder();
    ASSERT_TRUE(order->completeDecoration(0, cash));
    order->setHeader("BZ", "note");
    // Once the order is booked, BZ is still saved but the ZJE change is not, and appendLine
    // returns -1 instead of adding a line.
    order->setHeader("ZJE", 1.0);
    EXPECT_EQ(order->appendLine(), -1);
    ASSERT_TRUE(order->save());
    EXPECT_EQ(orderFlag("BZ"), "note");
    EXPECT_DOUBLE_EQ(orderValue("ZJE"), 5000);
}

// Another counter (or a backup) holds the write lock past the wait: every step,
// the save and the delete change nothing and say so; once the lock is gone the
// same step books whole.
TEST_F(OrderStagesTest, WhileAnotherCounterHoldsTheWriteLockNothingIsBooked)
{
    const QString busy = QString::fromUtf8("数据库正忙（其他收银台或备份正在写入），请稍后再试！");
    bigOrder();
    // The 9000 balance lets the stored-value decoration of 300 succeed once the lock is gone.
    Db::execSql("UPDATE bm_kh SET ZHYE = 9000 WHERE BM = 'K1'");
    order->reload();
    order->lines()->setValue(0, "SL", 9.0); // an unsaved edit each step would save first
    const QString before = snapshot();
    {
        // The lock lives only inside this block, so it is released before the same step is run
        // again below.
        WriteLockHolder lock;
        ASSERT_TRUE(lock.holding());
        const struct
        {
            const char *what;
            std::function<Outcome()> run;
        } steps[] = {
            {"save", [&] { return order->save(); }},
            {"deposit", [&] { return order->takeDeposit(100, cash); }},
            {"decoration", [&] { return order->completeDecoration(300, storedValue); }},
            {"final payment", [&] { return order->takeFinalPayment(100, cash); }},
            {"complete", [&] { return order->setCompleted(true); }},
            {"delete", [&] { return order->remove(); }},
        };
        // Every step runs while the lock is held, and each must fail with the busy message and
        // leave the document's edit unsaved.
        for (const auto &step : steps) {
            const Outcome o = step.run();
            EXPECT_FALSE(o) << step.what;
            EXPECT_EQ(o.message, busy) << step.what << ": " << o.text().toStdString();
            EXPECT_TRUE(order->isUnsaved()) << step.what;
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(orderFlag("SH"), "F");

    // The step now books whole. The unsaved SL 9 is saved with it, so stock falls to 20 - 9 = 11
    // and ZHYE to 9000 - 300 = 8700.
    const Outcome booked = order->completeDecoration(300, storedValue);
    ASSERT_TRUE(booked) << booked.text().toStdString();
    EXPECT_EQ(orderFlag("SH"), "T");
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 8700);
    EXPECT_DOUBLE_EQ(stored("bm_sp", "KCSL", "P2").toDouble(), 11);
}
