/*
 * Tests the receipt, top-up and redemption documents, and the shared Accounts audit steps, against
 * the database of OrderFixture. The helpers create debts. bookedOrderOwing books an order of K1
 * that leaves `owed` open. auditedReturnOwing inserts an already audited return and lowers K1's
 * ZHQK as that return's audit would. Each test then takes a document through setCustomer, line
 * edits, save, audit and cancelAudit, and checks QK on the source documents and the member's ZHQK,
 * ZHYE and point fields. Refused or failed calls are checked by comparing the stored state before
 * and after.
 */
#include "orders/order_fixture.h"

#include "accounts/receipt_document.h"
#include "accounts/redemption_document.h"
#include "accounts/topup_document.h"
#include "support/write_lock.h"

class AccountsTest : public OrderFixture
{
protected:
    // A booked order of K1 owing `owed` (its total 5000 less the decoration payment).
    QString bookedOrderOwing(double owed)
    {
        OrderDocument o;
        o.readStoreSettings();
        EXPECT_TRUE(o.newOrder());
        EXPECT_TRUE(o.setCustomer("K1"));
        const int r = o.placeProduct("P2", -1);
        o.lines()->setValue(r, "SL", 10.0);
        // Paying 5000 − owed when the decoration is completed leaves `owed` open; for example,
        // owed 300 means 4700 is paid.
        EXPECT_TRUE(o.completeDecoration(5000 - owed, QString::fromUtf8("现金")));
        return o.number();
    }
    QString auditedReturnOwing(double owed)
    {
        // The returns counter numbers returns XTD1, XTD2 and so on, so several returns in one test
        // do not collide.
        const QString id = QStringLiteral("XTD%1").arg(++returns);
        // The return is stored as already audited (SH 'T') with QK equal to ZJE equal to owed, so
        // a receipt finds it as an open debt in the member's favour.
        Db::execSql("INSERT INTO xtd_zb (ID, KHBM, KHMC, ZJE, SF, QK, HK, SH) VALUES (?, 'K1', 'x', ?, 0, ?, 0, 'T')",
                    {id, owed, owed});
        // An audited return lowered the member's debt by what it owes the member.
        Db::execSql("UPDATE bm_kh SET ZHQK = ZHQK - ? WHERE BM = 'K1'", {owed});
        return id;
    }
    double owedOf(const char *table, const QString &id)
    {
        return Db::scalarSql(QStringLiteral("SELECT QK FROM %1 WHERE ID = ?").arg(QLatin1String(table)), {id}).toDouble();
    }
    double bcsk(ReceiptDocument &r, int row) { return r.lines()->value(row, r.lines()->fieldIndex("BCSK")).toDouble(); }
    int returns = 0;
};

TEST_F(AccountsTest, AReceiptSettlesOpenOrdersAndReturnsAndItsCancelRestoresThem)
{
    const QString a = bookedOrderOwing(300), b = bookedOrderOwing(200);
    const QString ret = auditedReturnOwing(50);
    // The total debt is 300 + 200 − 50 = 450.
    ASSERT_DOUBLE_EQ(memberValue("ZHQK"), 450);

    ReceiptDocument r;
    ASSERT_TRUE(r.newDocument());
    ASSERT_TRUE(r.setCustomer("K1"));
    // There is one line for each open document, and the return's line is negative.
    ASSERT_EQ(r.lineCount(), 3);
    EXPECT_DOUBLE_EQ(bcsk(r, 0), 300);
    EXPECT_DOUBLE_EQ(bcsk(r, 1), 200);
    EXPECT_DOUBLE_EQ(bcsk(r, 2), -50);
    EXPECT_DOUBLE_EQ(r.headerNumber("SS"), 450);

    r.lines()->editValue(0, r.lines()->fieldIndex("BCSK"), QString("100"));
    // With the first line set to 100, SS becomes 100 + 200 − 50 = 250.
    EXPECT_DOUBLE_EQ(r.headerNumber("SS"), 250);
    const Outcome audited = r.audit();
    ASSERT_TRUE(audited) << audited.text().toStdString();
    EXPECT_DOUBLE_EQ(owedOf("xsd_zb", a), 200);
    EXPECT_DOUBLE_EQ(owedOf("xsd_zb", b), 0);
    EXPECT_DOUBLE_EQ(owedOf("xtd_zb", ret), 0);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 200); // 450 − (100 + 200 − 50)
    EXPECT_FALSE(r.isEditable());
    EXPECT_EQ(r.remove().message, QString::fromUtf8("当前单据已“收款确认”不能删除！"));

    // A second receipt on the same debts can only settle what is left.
    ReceiptDocument second;
    ASSERT_TRUE(second.newDocument());
    ASSERT_TRUE(second.setCustomer("K1"));
    ASSERT_EQ(second.lineCount(), 1); // only order a still owes
    second.lines()->setValue(0, "BCSK", 250.0);
    // Order a owes only 200 after the first receipt, so a payment of 250 is refused and the
    // message names a.
    EXPECT_EQ(second.audit().message, QString::fromUtf8("单据%1的本次收款超过其欠款！").arg(a));

    // Clearing qxqt for operator '000' makes cancelAudit refuse; setting it back to '12' lets the
    // same call succeed.
    Db::execSql("UPDATE bm_yg SET qxqt = '' WHERE BM = '000'");
    EXPECT_EQ(r.cancelAudit().message, QString::fromUtf8("您没有权限取消审核，请联系管理员！"));
    Db::execSql("UPDATE bm_yg SET qxqt = '12' WHERE BM = '000'");
    ASSERT_TRUE(r.cancelAudit());
    EXPECT_DOUBLE_EQ(owedOf("xsd_zb", a), 300);
    EXPECT_DOUBLE_EQ(owedOf("xsd_zb", b), 200);
    EXPECT_DOUBLE_EQ(owedOf("xtd_zb", ret), 50);
    // After the cancel, no HK amount is left booked on any order.
    EXPECT_DOUBLE_EQ(Db::scalarSql("SELECT SUM(COALESCE(HK, 0)) FROM xsd_zb").toDouble(), 0);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 450);
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 300);
    ASSERT_TRUE(r.remove());
}

// What a line may pay is known when the receipt is filled: too much, or
// against the debt's sign, is refused at save, naming the document. Only a
// debt that moved since the filling is "已变化" at the audit.
TEST_F(AccountsTest, AReceiptLinePaysAtMostItsDebtInItsDirection)
{
    const QString a = bookedOrderOwing(300);
    const QString ret = auditedReturnOwing(50);
    ReceiptDocument r;
    ASSERT_TRUE(r.newDocument());
    ASSERT_TRUE(r.setCustomer("K1"));
    ASSERT_EQ(r.lineCount(), 2); // the order (300) and the return (−50)
    const QString before = snapshot();
    // Each case sets one line's BCSK. A refused case must fail both save and audit with the
    // message naming its document, must leave the stored state unchanged, and then puts the line
    // back to its full debt so that the later cases start valid.
    struct Case
    {
        int row;
        double bcsk;
        const char *refusal; // nullptr: saved
        QString document;
    };
    // Row 0 is order a, owing 300; row 1 is the return, owing −50. Both 300.01 and −60 exceed
    // their debts, while −10 and 20 go against the sign of their debts.
    const Case cases[] = {
        {0, 300.01, "单据%1的本次收款超过其欠款！", a},
        {0, -10, "单据%1的本次收款与欠款方向相反！", a},
        {1, -60, "单据%1的本次收款超过其欠款！", ret},
        {1, 20, "单据%1的本次收款与欠款方向相反！", ret},
        {0, 300, nullptr, a},
        {1, -50, nullptr, ret},
        {0, 0, nullptr, a}, // a line left out
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bcsk);
        r.lines()->setValue(c.row, "BCSK", c.bcsk);
        const Outcome saved = r.save();
        if (c.refusal) {
            EXPECT_EQ(saved.message, QString::fromUtf8(c.refusal).arg(c.document));
            EXPECT_EQ(r.audit().message, QString::fromUtf8(c.refusal).arg(c.document));
            EXPECT_EQ(snapshot(), before);
            r.lines()->setValue(c.row, "BCSK", c.row == 0 ? 300.0 : -50.0);
        } else {
            EXPECT_TRUE(saved) << saved.text().toStdString();
        }
    }

    // Another counter settles 100 of the order meanwhile: 200 still fits the
    // filled 300, but no longer the debt.
    r.lines()->setValue(0, "BCSK", 200.0);
    ASSERT_TRUE(r.save());
    ReceiptDocument other;
    ASSERT_TRUE(other.newDocument());
    ASSERT_TRUE(other.setCustomer("K1"));
    other.lines()->setValue(0, "BCSK", 150.0);
    other.lines()->setValue(1, "BCSK", 0.0);
    // The other receipt pays 150 of a, leaving 150 owed. The 200 on r still fits the 300 it was
    // filled with, but the debt no longer matches, so r's audit is refused.
    ASSERT_TRUE(other.audit());
    EXPECT_EQ(r.audit().message, QString::fromUtf8("单据%1的欠款已变化，不能审核！").arg(a));
    // The debt is still 150, which shows that r's refused audit booked nothing.
    EXPECT_DOUBLE_EQ(owedOf("xsd_zb", a), 150);
}

TEST_F(AccountsTest, StoredValueReceiptIsCheckedAtTheWrite)
{
    bookedOrderOwing(200);
    ReceiptDocument r;
    ASSERT_TRUE(r.newDocument());
    ASSERT_TRUE(r.setCustomer("K1"));
    r.setUseStoredValue(true);
    // With stored value in use, CS takes the 200 from the balance and SS drops to 0.
    EXPECT_DOUBLE_EQ(r.headerNumber("CS"), 200);
    EXPECT_DOUBLE_EQ(r.headerNumber("SS"), 0);
    Db::execSql("UPDATE bm_kh SET ZHYE = 100 WHERE BM = 'K1'"); // spent meanwhile at another counter
    const QString before = snapshot();
    // The balance is checked when the audit writes, against the current 100, which is less than
    // the 200 needed.
    EXPECT_EQ(r.audit().message, QString::fromUtf8("当前客户账务余额不足以支付！"));
    EXPECT_EQ(snapshot(), before);
    Db::execSql("UPDATE bm_kh SET ZHYE = 300 WHERE BM = 'K1'");
    ASSERT_TRUE(r.audit());
    // The balance falls to 300 − 200 = 100.
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 100);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);
}

TEST_F(AccountsTest, DebtFollowsOnlyBookedOrders)
{
    // A receipt on a deposit-only order lowers the order, not the member; booking then adds what is left.
    savedOrder({"P2"}); // 500
    ASSERT_TRUE(order->takeDeposit(100, QString::fromUtf8("现金")));
    ReceiptDocument r;
    ASSERT_TRUE(r.newDocument());
    ASSERT_TRUE(r.setCustomer("K1"));
    ASSERT_EQ(r.lineCount(), 1);
    // The line's debt is 500 less the 100 deposit, which is 400.
    EXPECT_DOUBLE_EQ(bcsk(r, 0), 400);
    r.lines()->setValue(0, "BCSK", 150.0);
    ASSERT_TRUE(r.audit());
    // The order is not booked yet, so the receipt leaves the member's ZHQK untouched.
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);
    ASSERT_TRUE(order->reload());
    ASSERT_TRUE(order->completeDecoration(50, QString::fromUtf8("现金")));
    // What is left is 500 − 100 − 150 − 50 = 200, and booking adds it to ZHQK.
    EXPECT_DOUBLE_EQ(orderValue("QK"), 200);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 200);

    // Booked 2000 owed, a receipt of 500, 取消完成, then the receipt's cancel: the member owes nothing.
    const QString big = bookedOrderOwing(2000);
    ReceiptDocument r2;
    ASSERT_TRUE(r2.newDocument());
    ASSERT_TRUE(r2.setCustomer("K1"));
    // Only the line of `big` pays, with 500; every other line is set to 0 so that r2 settles
    // nothing else.
    for (int i = 0; i < r2.lineCount(); ++i)
        r2.lines()->setValue(i, "BCSK", r2.lines()->value(i, r2.lines()->fieldIndex("DJ_ID")).toString() == big ? 500.0 : 0.0);
    ASSERT_TRUE(r2.audit());
    // ZHQK is 200 + (2000 − 500) = 1700.
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 1700);
    OrderDocument o;
    ASSERT_TRUE(o.load(big));
    ASSERT_TRUE(o.cancelDecoration());
    ASSERT_TRUE(order->cancelDecoration());
    // Cancelling both bookings takes away 1500 and 200, leaving 0; the receipts' cancels that
    // follow must not raise it again.
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);
    ASSERT_TRUE(r2.cancelAudit());
    ASSERT_TRUE(r.cancelAudit());
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);
}

TEST_F(AccountsTest, TopUpCreditsBalanceAndPointsAndItsCancelTakesThemBack)
{
    Db::execSql("UPDATE bm_kh SET ZHYE = NULL, ZJF = NULL, SYJF = NULL WHERE BM = 'K2'"); // created without balances
    TopUpDocument t;
    ASSERT_TRUE(t.newDocument());
    // A save without a customer is refused with this message.
    EXPECT_EQ(t.save().message, QString::fromUtf8("请输入姓名!"));
    ASSERT_TRUE(t.setCustomer("K2"));
    t.setHeader("JE", -5.0);
    EXPECT_EQ(t.save().message, QString::fromUtf8("金额不能为负数！"));
    t.setHeader("JE", 1000.0);
    t.setHeader("ZS", 200.0);
    t.setHeader("ZSJF", 50.0);
    ASSERT_TRUE(t.save());
    ASSERT_TRUE(t.save()); // the number is committed once
    // A single CZD number has been used, even though the document was saved twice.
    EXPECT_EQ(Db::scalarSql("SELECT DJSL FROM GG_XZ WHERE DJLX = 'CZD'").toInt(), 1);
    // ZJE is JE + ZS, so 1000 + 200 = 1200.
    EXPECT_DOUBLE_EQ(t.headerNumber("ZJE"), 1200);
    EXPECT_EQ(t.audit().message, QString::fromUtf8("审核成功！"));
    EXPECT_DOUBLE_EQ(memberValue("ZHYE", "K2"), 1200);
    EXPECT_DOUBLE_EQ(memberValue("ZJF", "K2"), 50);
    // ZSJF 50 is credited to both ZJF and SYJF.
    EXPECT_DOUBLE_EQ(memberValue("SYJF", "K2"), 50);
    EXPECT_EQ(t.remove().message, QString::fromUtf8("当前单据已“审核”不能删除！"));

    Db::execSql("UPDATE bm_kh SET ZHYE = 100 WHERE BM = 'K2'"); // spent meanwhile
    EXPECT_EQ(t.cancelAudit().message, QString::fromUtf8("取消审核成功！"));
    // The cancel takes back the full 1200 even from a balance of 100, leaving −1100 instead of
    // being refused.
    EXPECT_DOUBLE_EQ(memberValue("ZHYE", "K2"), -1100); // what the member now owes
    EXPECT_DOUBLE_EQ(memberValue("ZJF", "K2"), 0);
}

TEST_F(AccountsTest, RedemptionMovesStockAndPoints)
{
    // Good G1 has JF 200 per unit and KCSL 10.
    Db::execSql("INSERT INTO bm_jfsp (BM, MC, DW, JF, KCSL) VALUES ('G1', ?, 'x', 200, 10)", {QString::fromUtf8("杯子")});
    Db::execSql("UPDATE bm_kh SET ZJF = 500, SYJF = 500, DXJF = 0 WHERE BM = 'K1'");
    RedemptionDocument d;
    ASSERT_TRUE(d.newDocument());
    ASSERT_TRUE(d.setCustomer("K1"));
    EXPECT_DOUBLE_EQ(d.availablePoints(), 500);
    int r = d.appendLine();
    // An unknown code is refused and the appended line is dropped, so the count is back to 0.
    EXPECT_EQ(d.setLineGood(r, "nope").message, QString::fromUtf8("您输入的编码不存！"));
    EXPECT_EQ(d.lineCount(), 0);
    r = d.appendLine();
    ASSERT_TRUE(d.setLineGood(r, "G1"));
    d.lines()->setValue(r, "SL", 3.0);
    // BCJF is 3 × 200 = 600, which is more than the 500 points available, so the audit is refused.
    EXPECT_DOUBLE_EQ(d.headerNumber("BCJF"), 600);
    const QString before = snapshot();
    EXPECT_EQ(d.audit().message, QString::fromUtf8("可兑换积分不足以兑换本单商品！"));
    d.lines()->setValue(r, "SL", 1.0);
    const int r2 = d.appendLine(); // the same good on a second line
    ASSERT_TRUE(d.setLineGood(r2, "G1"));
    // Two lines of 1 each give 2 × 200 = 400.
    EXPECT_DOUBLE_EQ(d.headerNumber("BCJF"), 400);
    ASSERT_TRUE(d.audit());
    EXPECT_DOUBLE_EQ(memberValue("SYJF"), 100);
    // After the audit, SYJF is 500 − 400, DXJF is 0 + 400, ZJF is unchanged, and KCSL is 10 − 2 =
    // 8.
    EXPECT_DOUBLE_EQ(memberValue("DXJF"), 400);
    EXPECT_DOUBLE_EQ(memberValue("ZJF"), 500);
    EXPECT_DOUBLE_EQ(stored("bm_jfsp", "KCSL", "G1").toDouble(), 8);
    ASSERT_TRUE(d.cancelAudit());
    EXPECT_DOUBLE_EQ(memberValue("SYJF"), 500);
    EXPECT_DOUBLE_EQ(stored("bm_jfsp", "KCSL", "G1").toDouble(), 10);
}

// A good stored below 0 points (typed before the window refused it, or written
// by other means) would raise the member's points: the audit refuses it.
TEST_F(AccountsTest, RedemptionOfAGoodBelowZeroPointsIsRefused)
{
    Db::execSql("INSERT INTO bm_jfsp (BM, MC, DW, JF, KCSL) VALUES ('G1', ?, 'x', 200, 10), ('G2', ?, 'x', 0, 10)",
                {QString::fromUtf8("杯子"), QString::fromUtf8("伞")});
    Db::execSql("UPDATE bm_kh SET ZJF = 500, SYJF = 500, DXJF = 0 WHERE BM = 'K1'");
    RedemptionDocument d;
    ASSERT_TRUE(d.newDocument());
    ASSERT_TRUE(d.setCustomer("K1"));
    ASSERT_TRUE(d.setLineGood(d.appendLine(), "G1"));
    ASSERT_TRUE(d.setLineGood(d.appendLine(), "G2"));
    ASSERT_TRUE(d.save());
    Db::execSql("UPDATE bm_jfsp SET JF = -300 WHERE BM = 'G2'"); // after the document was filled
    // G1's KCSL is added to the compared state, so a partial stock movement would show up.
    const QString before = snapshot() + stored("bm_jfsp", "KCSL", "G1").toString();
    const Outcome o = d.audit();
    EXPECT_FALSE(o);
    // The refusal names the good by its MC.
    EXPECT_EQ(o.message, QString::fromUtf8("积分兑换商品伞的所需积分小于0，不能兑换！"));
    EXPECT_EQ(snapshot() + stored("bm_jfsp", "KCSL", "G1").toString(), before);
    EXPECT_DOUBLE_EQ(memberValue("SYJF"), 500);
}

TEST_F(AccountsTest, AFailureMidAuditLeavesEveryTableUnchanged)
{
    bookedOrderOwing(300);
    ReceiptDocument r;
    ASSERT_TRUE(r.newDocument());
    ASSERT_TRUE(r.setCustomer("K1"));
    ASSERT_TRUE(r.save());
    // The trigger aborts any update of ZHQK in bm_kh, so the audit fails part-way, when it writes
    // the member's debt.
    Db::execSql("CREATE TRIGGER refuse_member BEFORE UPDATE OF ZHQK ON bm_kh BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QString before = snapshot();
    // Each receipt's ID||SH is added to the compared state, so a committed change of SH would show
    // up.
    before += Db::scalarSql("SELECT group_concat(ID || SH) FROM skd_zb").toString();
    const Outcome o = r.audit();
    EXPECT_EQ(o.message, QString::fromUtf8("审核通过失败！"));
    EXPECT_EQ(snapshot() + Db::scalarSql("SELECT group_concat(ID || SH) FROM skd_zb").toString(), before);
}

// With the write lock held elsewhere past the wait, an audit, its cancel, a
// save and a delete change nothing and say the database is busy.
TEST_F(AccountsTest, WhileAnotherCounterHoldsTheWriteLockNoAuditBooks)
{
    const QString busy = QString::fromUtf8("数据库正忙（其他收银台或备份正在写入），请稍后再试！");
    const QString owing = bookedOrderOwing(300);
    ReceiptDocument receipt;
    ASSERT_TRUE(receipt.newDocument());
    ASSERT_TRUE(receipt.setCustomer("K1"));
    ASSERT_TRUE(receipt.save());
    TopUpDocument topUp;
    ASSERT_TRUE(topUp.newDocument());
    ASSERT_TRUE(topUp.setCustomer("K2"));
    topUp.setHeader("JE", 1000.0);
    ASSERT_TRUE(topUp.save());
    const QString before = snapshot() + Db::scalarSql("SELECT group_concat(ID || SH) FROM skd_zb").toString() +
                           Db::scalarSql("SELECT group_concat(ID || SH) FROM czd_zb").toString();
    {
        // The lock is held until this block ends, past the wait the documents allow.
        WriteLockHolder lock;
        ASSERT_TRUE(lock.holding());
        // All four calls in the braced list run while the lock is held, and each must return the
        // busy message.
        for (const Outcome &o : {receipt.audit(), topUp.audit(), receipt.save(), topUp.remove()})
            EXPECT_EQ(o.message, busy) << o.text().toStdString();
    }
    EXPECT_EQ(snapshot() + Db::scalarSql("SELECT group_concat(ID || SH) FROM skd_zb").toString() +
                  Db::scalarSql("SELECT group_concat(ID || SH) FROM czd_zb").toString(),
              before);
    // Once the lock is released, the same audit succeeds and settles the order.
    ASSERT_TRUE(receipt.audit());
    EXPECT_DOUBLE_EQ(owedOf("xsd_zb", owing), 0);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);
}

// The account steps name no kind of party: a supplier payment made of them
// takes its supplier by code, lets go of it for an unknown code, and audits
// and cancels on the supplier's debt.
TEST_F(AccountsTest, TheAuditStepsServeASupplierParty)
{
    Db::execSql("INSERT INTO bm_ghs (BM, MC, LJJE, ZHQK) VALUES ('G1', ?, 0, 100)", {QString::fromUtf8("纸品厂")});
    // PartyFields gives the kind of party and the header fields for its code and its name.
    const Accounts::PartyFields supplier{PartyKind::Supplier, "GHSBM", "GHSMC"};
    DocumentSpec spec;
    spec.numberType = "FKD";
    spec.headerTable = "fkd_zb";
    spec.headerFields = {"RQ", "GHSBM", "GHSMC", "SS", "BZ"};
    // An empty supplier code makes prepareSave refuse, and the failed save below depends on this.
    spec.prepareSave = [](Document &doc) {
        return doc.headerText("GHSBM").isEmpty() ? Outcome::failure("no supplier") : Outcome::success();
    };
    // After the audit, deletion is refused with auditedNoDelete, as the checks further down show.
    Accounts::auditedRules(spec, {"BZ"}, Accounts::auditedNoDelete);
    Document payment(spec);
    ASSERT_TRUE(payment.newDocument());

    Party::Account read;
    // read receives the supplier's account, with debt 100 taken from ZHQK.
    ASSERT_TRUE(Accounts::setParty(payment, supplier, "G1", &read));
    EXPECT_EQ(payment.headerText("GHSMC"), QString::fromUtf8("纸品厂"));
    EXPECT_DOUBLE_EQ(read.debt, 100);
    // An unknown code returns unknownMember and clears both the code and the name fields.
    EXPECT_EQ(Accounts::setParty(payment, supplier, "G9").message, Accounts::unknownMember);
    EXPECT_TRUE(payment.headerText("GHSBM").isEmpty());
    EXPECT_TRUE(payment.headerText("GHSMC").isEmpty());
    EXPECT_FALSE(payment.save()); // nothing is saved for the supplier shown before
    ASSERT_TRUE(Accounts::setParty(payment, supplier, "G1"));
    payment.setHeader("SS", 40.0);

    // book(sign) gives a step that moves the supplier's ZHQK by sign × SS; if no row matches, the
    // step fails with unknownMember.
    auto book = [](int sign) {
        return [sign](const QVariantMap &st) {
            QSqlQuery q = Db::execSql("UPDATE bm_ghs SET ZHQK = ZHQK - ? WHERE BM = ?",
                                      {sign * st.value("SS").toDouble(), st.value("GHSBM")});
            return q.numRowsAffected() == 1 ? Outcome::success() : Outcome::failure(Accounts::unknownMember);
        };
    };
    auto debt = [] { return Db::scalarSql("SELECT ZHQK FROM bm_ghs WHERE BM = 'G1'").toDouble(); };
    const Outcome audited = Accounts::runAudit(payment, "fkd_zb", 1, book(1), "ok", "failed");
    ASSERT_TRUE(audited) << audited.text().toStdString();
    // Auditing with sign 1 gives 100 − 40 = 60.
    EXPECT_DOUBLE_EQ(debt(), 60);
    EXPECT_FALSE(payment.isEditable());
    EXPECT_EQ(payment.remove().message, Accounts::auditedNoDelete);
    // A second audit is refused and books nothing.
    EXPECT_EQ(Accounts::runAudit(payment, "fkd_zb", 1, book(1), "ok", "failed").message, Accounts::changedElsewhere);
    EXPECT_DOUBLE_EQ(debt(), 60);
    // Sign −1 cancels the audit: 60 + 40 = 100, and the document is editable again.
    ASSERT_TRUE(Accounts::runAudit(payment, "fkd_zb", -1, book(-1), "ok", "failed"));
    EXPECT_DOUBLE_EQ(debt(), 100);
    EXPECT_TRUE(payment.isEditable());

    // A supplier is found by its code exactly, or loosely by code or name.
    EXPECT_EQ(Party::find(PartyKind::Supplier, QString::fromUtf8("纸品"), false).code, "G1");
    EXPECT_EQ(Party::find(PartyKind::Supplier, QString::fromUtf8("纸品"), true).match, CustomerSearch::Match::None);
    EXPECT_EQ(Party::find(PartyKind::Supplier, "G1", true).code, "G1");
}
