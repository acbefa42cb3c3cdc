// The payment stages of a wedding order: deposit, decoration (the booking of
// stock and member), final payment and their reversals. Each step is one
// transaction with the order's save; it re-reads the stored flags and books
// from the stored amounts, so a step pressed twice or from two counters
// books once.
#include "orders/order_document.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/ini.h"
#include "core/text/money.h"
#include "masterdata/member_level.h"
#include "orders/stock_booking.h"

#include <QSqlQuery>
#include <cmath>

namespace {

// The payment method whose amount is drawn from or returned to the member's stored balance ZHYE.
// Every step compares the method text with it exactly.
const QString storedValue = QStringLiteral("充值抵扣");
// Given whenever the stored flags or a guarded UPDATE show that the order is no longer in the
// state the step needs. withMessage keeps it as the headline.
const QString changedElsewhere = QStringLiteral("当前单据已被其他窗口修改，请重新打开！");
const QString noRight = QStringLiteral("您没有权限取消审核，请联系管理员！");

// Only the exact text "T" counts as set; null, empty and "F" all read as unset.
bool isT(const QVariant &v) { return v.toString() == QLatin1String("T"); }
double num(const QVariantMap &row, const char *field) { return row.value(QString::fromLatin1(field)).toDouble(); }


// The amount still owed from the stored amounts: total less every payment and repayment.
double owed(const QVariantMap &st, double yysk, double ss, double qxsk)
{
    // Rounded to money. For example, ZJE 1000 less YYSK 300, SS 200, QXSK 0 and HK 0 stores QK 500
    // with no float residue.
    return Money::roundMoney(num(st, "ZJE") - yysk - ss - qxsk - num(st, "HK"));
}

// The member pays from its stored value; refused when the balance does not cover it.
Outcome drawStoredValue(const QVariantMap &st, double amount)
{
    // The balance check sits in the WHERE clause, so the check and the debit are one statement. If
    // another counter spent the balance first, no row matches and the step fails. The binds follow
    // the placeholders in order: the amount inside the money expression, the order date for ZJRQ,
    // the member code, then the amount again for the check.
    QSqlQuery q = Db::execSql(QStringLiteral("UPDATE bm_kh SET ZHYE = %1, ZJRQ = ? "
                                             "WHERE BM = ? AND COALESCE(ZHYE, 0) >= ?")
                                  .arg(Dialect::money(QStringLiteral("COALESCE(ZHYE, 0) - ?"))),
                              {amount, st.value(QStringLiteral("RQ")), st.value(QStringLiteral("KHBM")), amount});
    // Zero rows means either no member with that code or too small a balance; both give the same
    // message.
    if (q.numRowsAffected() != 1)
        return Outcome::failure(QStringLiteral("当前客户账务余额不足以支付！"));
    return Outcome::success();
}

// touchDate chooses whether ZJRQ is also set to the order's date. The decoration reversal passes
// false; the deposit and final-payment reversals pass true.
Outcome returnStoredValue(const QVariantMap &st, double amount, bool touchDate)
{
    QSqlQuery q = touchDate
                      ? Db::execSql(QStringLiteral("UPDATE bm_kh SET ZHYE = %1, ZJRQ = ? WHERE BM = ?")
                                        .arg(Dialect::money(QStringLiteral("COALESCE(ZHYE, 0) + ?"))),
                                    {amount, st.value(QStringLiteral("RQ")), st.value(QStringLiteral("KHBM"))})
                      : Db::execSql(QStringLiteral("UPDATE bm_kh SET ZHYE = %1 WHERE BM = ?")
                                        .arg(Dialect::money(QStringLiteral("COALESCE(ZHYE, 0) + ?"))),
                                    {amount, st.value(QStringLiteral("KHBM"))});
    // There is no balance condition here, so returning value fails only when no member row has
    // that code.
    if (q.numRowsAffected() != 1)
        return Outcome::failure(QStringLiteral("会员“%1”不存在！").arg(st.value(QStringLiteral("KHBM")).toString()));
    return Outcome::success();
}

// delta is negative when a final payment lowers the member's debt ZHQK, and positive when its
// reversal raises the debt back.
Outcome moveDebt(const QVariantMap &st, double delta)
{
    QSqlQuery q = Db::execSql(QStringLiteral("UPDATE bm_kh SET ZHQK = %1 WHERE BM = ?")
                                  .arg(Dialect::money(QStringLiteral("COALESCE(ZHQK, 0) + ?"))),
                              {delta, st.value(QStringLiteral("KHBM"))});
    if (q.numRowsAffected() != 1)
        return Outcome::failure(QStringLiteral("取消审核失败！2"));
    return Outcome::success();
}

// Writes header fields of the stored order, only while its flags are still
// those the step was taken from.
Outcome updateOrder(const QString &number, const QVariantMap &values, const QString &flagCondition)
{
    // Each field becomes "NAME = ?", with its value bound in the map's key order; the order number
    // is bound last for ID. flagCondition is pasted in as SQL text, and every caller here passes a
    // fixed literal.
    QStringList sets;
    QVariantList binds;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        sets << it.key() + QStringLiteral(" = ?");
        binds << it.value();
    }
    binds << number;
    QSqlQuery q = Db::execSql(QStringLiteral("UPDATE xsd_zb SET %1 WHERE ID = ? AND %2")
                                  .arg(sets.join(QStringLiteral(", ")), flagCondition),
                              binds);
    // Zero rows means the stored flags no longer match the condition, or the order row is gone.
    // This is how a second press of the same step is refused.
    if (q.numRowsAffected() != 1)
        return Outcome::failure(changedElsewhere);
    return Outcome::success();
}

// Decoration is not yet booked; a null SH counts as not booked.
const QString notBooked = QStringLiteral("COALESCE(SH, 'F') <> 'T'");

std::vector<StockBooking::Line> stockLines(const QString &number)
{
    std::vector<StockBooking::Line> lines;
    // SLHS is read from the line, where decoration stored it, not from the product, so the booking
    // and its reversal move the same lines.
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT SPBM, SL, JJ, SLHS FROM xsd_mx WHERE ID = ?"), {number});
    while (q.next())
        lines.push_back({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toInt() != 0});
    return lines;
}

// Only failures are rewritten. A database error keeps its own text unless that text is the generic
// save failure. An empty message takes the step's caption. Any other message not in the list below
// is moved into detail, ahead of what detail already held, and the caption becomes the message.
Outcome withMessage(Outcome o, const QString &failure)
{
    if (o)
        return o;
    if (o.fromDatabase && !o.message.isEmpty() && o.message != QStringLiteral("保存失败！")) {
        // The class of a database error (busy, constraint …) is what the user needs to read.
        return o;
    }
    if (o.message.isEmpty()) {
        o.message = failure;
    } else if (o.message != QStringLiteral("当前客户账务余额不足以支付！") && o.message != changedElsewhere &&
               o.message != QStringLiteral("请输入客户编码和姓名!") && o.message != QStringLiteral("请先选择商品！") &&
               o.message != QStringLiteral("当前单据已收款，不能更换客户！") &&
               o.message != QStringLiteral("取消审核失败！2")) {
        o.detail = o.detail.isEmpty() ? o.message : o.message + QLatin1Char('\n') + o.detail;
        o.message = failure;
    }
    return o;
}

} // namespace

// Reads the balance as it stands now, before the step's transaction; drawStoredValue repeats the
// check inside it. Methods other than stored value pass unchecked.
Outcome OrderDocument::checkBalance(double amount, const QString &method, const QString &code) const
{
    if (method != storedValue)
        return Outcome::success();
    // A negative payment from the stored value would credit the balance.
    if (amount < 0)
        return Outcome::failure(QStringLiteral("充值抵扣金额不能为负数！"));
    const double balance = Db::scalarSql(QStringLiteral("SELECT ZHYE FROM bm_kh WHERE BM = ?"), {code}).toDouble();
    // The 1e-9 margin lets an amount equal to the balance pass despite float error.
    if (amount > balance + 1e-9)
        return Outcome::failure(QStringLiteral("当前客户账务余额不足以支付！"));
    return Outcome::success();
}

Outcome OrderDocument::takeDeposit(double typedAmount, const QString &method)
{
    // Rounded once here, so the check, the stored YYSK and the debit all use the same amount.
    const double amount = Money::roundMoney(typedAmount);
    if (const Outcome b = checkBalance(amount, method, headerText(QStringLiteral("KHBM"))); !b)
        return b;
    const Outcome o = runStep([&](Document &doc, const QVariantMap &st) -> Outcome {
        // A deposit is refused once it has been taken or once decoration is booked. The same two
        // conditions guard the UPDATE below, in case the order changed after st was read.
        if (isT(st.value(QStringLiteral("YYSH"))) || isT(st.value(QStringLiteral("SH"))))
            return Outcome::failure(changedElsewhere);
        QVariantMap v{{QStringLiteral("YYSK"), amount},
                      {QStringLiteral("YYSH"), QStringLiteral("T")},
                      {QStringLiteral("YYSK_RQ"), Clock::today().toString(Qt::ISODate)},
                      {QStringLiteral("YYSK_FS"), method},
                      {QStringLiteral("QK"), owed(st, amount, num(st, "SS"), num(st, "QXSK"))}};
        if (Outcome u = updateOrder(doc.number(), v, QStringLiteral("COALESCE(YYSH, 'F') <> 'T' AND ") + notBooked); !u)
            return u;
        // The balance is drawn after the order row is written. A refusal here still makes the
        // whole step fail.
        if (method == storedValue)
            return drawStoredValue(st, amount);
        return Outcome::success();
    });
    if (!o)
        return withMessage(o, QStringLiteral("预约失败！"));
    return Outcome::success(QStringLiteral("预约成功！"));
}

Outcome OrderDocument::cancelDeposit(double *amountBack)
{
    // Each reversal checks this right before any database work; the forward steps do not.
    if (!userHasRight(QStringLiteral("12")))
        return Outcome::failure(noRight);
    double back = 0;
    const Outcome o = runStep([&](Document &doc, const QVariantMap &st) -> Outcome {
        // A deposit can be undone only while it is taken and decoration is not booked.
        if (!isT(st.value(QStringLiteral("YYSH"))) || isT(st.value(QStringLiteral("SH"))))
            return Outcome::failure(changedElsewhere);
        // The amount given back is the stored YYSK, not the typed one, so the return matches what
        // was paid.
        back = num(st, "YYSK");
        QVariantMap v{{QStringLiteral("YYSK"), 0.0},
                      {QStringLiteral("YYSH"), QStringLiteral("F")},
                      {QStringLiteral("YYSK_RQ"), Clock::today().toString(Qt::ISODate)},
                      {QStringLiteral("QK"), owed(st, 0, num(st, "SS"), num(st, "QXSK"))}};
        if (Outcome u = updateOrder(doc.number(), v, QStringLiteral("YYSH = 'T' AND ") + notBooked); !u)
            return u;
        // The method is read from the stored YYSK_FS, so a deposit paid another way returns
        // nothing to the balance.
        if (st.value(QStringLiteral("YYSK_FS")).toString() == storedValue)
            return returnStoredValue(st, back, true);
        return Outcome::success();
    });
    if (!o)
        return withMessage(o, QStringLiteral("取消失败！"));
    // amountBack is written only on success and may be null.
    if (amountBack)
        *amountBack = back;
    return Outcome::success(QStringLiteral("取消成功！"));
}

Outcome OrderDocument::completeDecoration(double typedAmount, const QString &method)
{
    const double amount = Money::roundMoney(typedAmount);
    if (const Outcome b = checkBalance(amount, method, headerText(QStringLiteral("KHBM"))); !b)
        return b;
    // Read before the transaction, so one setting governs the whole booking.
    const bool noNegative = Ini::Xsd::noNegativeStock.get();
    const Outcome o = runStep([&](Document &doc, const QVariantMap &st) -> Outcome {
        // Only an unbooked order can be decorated; a deposit is not required first.
        if (isT(st.value(QStringLiteral("SH"))))
            return Outcome::failure(changedElsewhere);
        const QString number = doc.number();
        // Each line keeps whether its product's stock was tracked when booked,
        // so the reversal moves exactly what this booking moved.
        Db::execSql(QStringLiteral("UPDATE xsd_mx SET SLHS = COALESCE((SELECT P.SLHS FROM bm_sp P "
                                   "WHERE P.BM = xsd_mx.SPBM), 0) WHERE ID = ?"),
                    {number});
        // Stock moves before the order row is written. A refusal, such as short stock under
        // noNegative or an unknown product, returns before SH is set.
        if (Outcome s = StockBooking::apply(stockLines(number), true, noNegative); !s)
            return s;
        // The debt computed with the new SS is both stored as QK and handed to the member level
        // recalculation.
        const double qk = owed(st, num(st, "YYSK"), amount, num(st, "QXSK"));
        QVariantMap v{{QStringLiteral("SS"), amount},
                      {QStringLiteral("SH"), QStringLiteral("T")},
                      {QStringLiteral("SS_RQ"), Clock::today().toString(Qt::ISODate)},
                      {QStringLiteral("SS_FS"), method},
                      {QStringLiteral("QK"), qk}};
        if (Outcome u = updateOrder(number, v, notBooked); !u)
            return u;
        // Booked with true and this order's JF, new debt and ZJE; cancelDecoration passes false
        // with the same JF and ZJE and the stored QK.
        MemberLevel::RecalcMemberLevel(st.value(QStringLiteral("KHBM")).toString(), true, num(st, "JF"), qk,
                                       num(st, "ZJE"));
        if (method == storedValue)
            return drawStoredValue(st, amount);
        return Outcome::success();
    });
    if (!o)
        return withMessage(o, QStringLiteral("审核通过失败！"));
    return Outcome::success(QStringLiteral("审核通过成功！"));
}

Outcome OrderDocument::cancelDecoration()
{
    if (!userHasRight(QStringLiteral("12")))
        return Outcome::failure(noRight);
    const Outcome o = runStep([&](Document &doc, const QVariantMap &st) -> Outcome {
        // Decoration can be undone only while it is booked and the final payment is not yet taken.
        if (!isT(st.value(QStringLiteral("SH"))) || isT(st.value(QStringLiteral("QX"))))
            return Outcome::failure(changedElsewhere);
        const QString number = doc.number();
        // Bringing stock back is never refused.
        if (Outcome s = StockBooking::apply(stockLines(number), false, false); !s)
            return s;
        // The member gives back exactly what was booked: the order's spending
        // and points, and the debt it stands for now.
        MemberLevel::RecalcMemberLevel(st.value(QStringLiteral("KHBM")).toString(), false, num(st, "JF"),
                                       num(st, "QK"), num(st, "ZJE"));
        // SS is zeroed and QK recomputed without it, keeping the deposit and final payment.
        QVariantMap v{{QStringLiteral("SS"), 0.0},
                      {QStringLiteral("SH"), QStringLiteral("F")},
                      {QStringLiteral("QK"), owed(st, num(st, "YYSK"), 0, num(st, "QXSK"))}};
        if (Outcome u = updateOrder(number, v, QStringLiteral("SH = 'T' AND COALESCE(QX, 'F') <> 'T'")); !u)
            return u;
        // Returns the stored SS to the balance and leaves ZJRQ as it is.
        if (st.value(QStringLiteral("SS_FS")).toString() == storedValue)
            return returnStoredValue(st, num(st, "SS"), false);
        return Outcome::success();
    });
    if (!o)
        return withMessage(o, QStringLiteral("取消审核失败！"));
    return Outcome::success(QStringLiteral("取消审核成功！"));
}

QString OrderDocument::finalPaymentQuestion(double typedAmount, const QString &method) const
{
    const double amount = Money::roundMoney(typedAmount);
    // A payment the balance cannot cover is refused before anything is asked.
    if (!checkBalance(amount, method, headerText(QStringLiteral("KHBM"))))
        return QString();
    // Compares with the stored QK, which already nets out the deposit and decoration. With QK 500,
    // typing 300 asks the question, while typing 500 asks nothing. The question is asked only when
    // the debtWarning setting is on.
    if (Ini::Xsd::debtWarning.get() && amount < Money::roundMoney(storedHeader().value(QStringLiteral("QK")).toDouble()))
        return QStringLiteral("当前单据存在欠款，是否继续审核？");
    return QString();
}

Outcome OrderDocument::takeFinalPayment(double typedAmount, const QString &method)
{
    const double amount = Money::roundMoney(typedAmount);
    if (const Outcome b = checkBalance(amount, method, headerText(QStringLiteral("KHBM"))); !b)
        return b;
    const Outcome o = runStep([&](Document &doc, const QVariantMap &st) -> Outcome {
        // A final payment needs decoration booked and no final payment taken yet.
        if (!isT(st.value(QStringLiteral("SH"))) || isT(st.value(QStringLiteral("QX"))))
            return Outcome::failure(changedElsewhere);
        QVariantMap v{{QStringLiteral("QXSK"), amount},
                      {QStringLiteral("QX"), QStringLiteral("T")},
                      {QStringLiteral("QXSK_RQ"), Clock::today().toString(Qt::ISODate)},
                      {QStringLiteral("QXSK_FS"), method},
                      {QStringLiteral("QK"), owed(st, num(st, "YYSK"), num(st, "SS"), amount)}};
        if (Outcome u = updateOrder(doc.number(), v, QStringLiteral("SH = 'T' AND COALESCE(QX, 'F') <> 'T'")); !u)
            return u;
        if (method == storedValue)
            if (Outcome s = drawStoredValue(st, amount); !s)
                return s;
        // The member's debt falls by the whole amount paid, whatever the method.
        return moveDebt(st, -amount);
    });
    if (!o)
        return withMessage(o, QStringLiteral("取相确认失败！"));
    return Outcome::success(QStringLiteral("取相确认成功！"));
}

Outcome OrderDocument::cancelFinalPayment(double *amountBack)
{
    if (!userHasRight(QStringLiteral("12")))
        return Outcome::failure(noRight);
    double back = 0;
    const Outcome o = runStep([&](Document &doc, const QVariantMap &st) -> Outcome {
        // Only QX is checked, since QX is set only by takeFinalPayment, which requires SH.
        if (!isT(st.value(QStringLiteral("QX"))))
            return Outcome::failure(changedElsewhere);
        back = num(st, "QXSK");
        QVariantMap v{{QStringLiteral("QXSK"), 0.0},
                      {QStringLiteral("QX"), QStringLiteral("F")},
                      {QStringLiteral("QK"), owed(st, num(st, "YYSK"), num(st, "SS"), 0)}};
        if (Outcome u = updateOrder(doc.number(), v, QStringLiteral("QX = 'T'")); !u)
            return u;
        // The payment goes back the way it was paid.
        if (st.value(QStringLiteral("QXSK_FS")).toString() == storedValue)
            if (Outcome s = returnStoredValue(st, back, true); !s)
                return s;
        // The debt rises again by the amount returned, mirroring takeFinalPayment.
        return moveDebt(st, back);
    });
    if (!o)
        return withMessage(o, QStringLiteral("取相反确认失败！"));
    if (amountBack)
        *amountBack = back;
    return Outcome::success(QStringLiteral("取相反确认成功！"));
}

Outcome OrderDocument::setCompleted(bool completed)
{
    const Outcome o = runStep([&](Document &doc, const QVariantMap &) -> Outcome {
        // "1 = 1" makes completion independent of the stage flags, so this fails only when no row
        // with this number is updated.
        return updateOrder(doc.number(), {{QStringLiteral("WC"), completed ? QStringLiteral("T") : QStringLiteral("F")}},
                           QStringLiteral("1 = 1"));
    });
    if (!o)
        return withMessage(o, QStringLiteral("保存失败！"));
    return Outcome::success(completed ? QStringLiteral("单据完成成功！") : QStringLiteral("取消完成成功！"));
}
