/*
 * A receipt against one customer that pays off the customer's open orders and audited returns.
 * Choosing a customer rebuilds the lines, one per document that still owes, each with its debt QK
 * and a payment BCSK that starts at that debt. The sum of BCSK goes into SS, or into CS when
 * m_useStoredValue is on. A save checks each payment against its debt. An audit moves QK and HK on
 * each paid document, and ZHQK and ZHYE on the customer, and a cancel applies the same amounts
 * with the opposite sign. m_filling keeps BCSK changes from recomputing totals while fillLines
 * rewrites the grid.
 */
#include "accounts/receipt_document.h"

#include "accounts/account_common.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/text/money.h"

#include <QSqlQuery>
#include <cmath>

using namespace Accounts;

// book tells the two line kinds apart by comparing DJLX with orderType, so any other DJLX is
// handled as a return (table xtd_zb).
const QString ReceiptDocument::orderType = QStringLiteral("销售出库单");
const QString ReceiptDocument::returnType = QStringLiteral("销售退货单");

namespace {

GridSpec lineGrid()
{
    // Columns are read-only unless stated; money columns add a two-decimal format and a sum
    // footer.
    auto c = [](const char *f, const char *t, int w, bool readOnly = true) {
        GridColumn g = GridColumn::of(f, t, w);
        g.readOnly = readOnly;
        return g;
    };
    auto money = [&](const char *f, const char *t, int w, bool readOnly = true) {
        GridColumn g = c(f, t, w, readOnly);
        g.format = QStringLiteral("#0.00");
        g.footer = FooterKind::Sum;
        return g;
    };
    // Hidden with width 0; fillLines puts the receipt's own number in it on every line.
    GridColumn id = c("ID", "收款单号", 0);
    id.hidden = true;
    GridColumn type = c("DJLX", "单据类型", 90);
    type.footer = FooterKind::Count;
    type.footerLabel = QStringLiteral("合计：");
    GridSpec g;
    // BCSK and BZ are the only editable columns; the rest is copied from the owed document.
    g.columns = {id,
                 type,
                 c("DJ_ID", "单号", 130),
                 c("RQ", "日期", 90),
                 c("JBR", "经办人", 84), // room for a five-character name ("系统管理员")
                 c("ZDR", "制单人", 84),
                 c("ZSL", "总数量", 60),
                 money("ZJE", "总金额", 80),
                 money("SS", "实收", 80),
                 money("QK", "欠款", 80),
                 money("BCSK", "本次收款", 80, false),
                 c("BZ", "备注", 150, false)};
    return g;
}

// A line may pay at most what its document owed when the receipt was filled,
// in the direction of that debt (a return's line is negative).
Outcome checkLinePayments(const Document &doc)
{
    // Both amounts are rounded to money first and lines paying 0 are skipped. For example, QK 100
    // with BCSK 120 is refused as exceeding the debt. QK −50 with BCSK 20 is refused as the
    // opposite direction, and so is QK 0 with BCSK −5, because a QK of 0 counts as a positive
    // debt.
    const RecordSet *set = doc.lines();
    const int id = set->fieldIndex(QStringLiteral("DJ_ID"));
    const int owed = set->fieldIndex(QStringLiteral("QK"));
    const int paid = set->fieldIndex(QStringLiteral("BCSK"));
    for (int r = 0; r < set->rowCount(); ++r) {
        const double qk = Money::roundMoney(set->value(r, owed).toDouble());
        const double bcsk = Money::roundMoney(set->value(r, paid).toDouble());
        if (bcsk == 0)
            continue;
        const QString number = set->value(r, id).toString();
        if ((qk >= 0) != (bcsk > 0))
            return Outcome::failure(QStringLiteral("单据%1的本次收款与欠款方向相反！").arg(number));
        if (std::abs(bcsk) > std::abs(qk) + 1e-9)
            return Outcome::failure(QStringLiteral("单据%1的本次收款超过其欠款！").arg(number));
    }
    return Outcome::success();
}

// Sums the raw values and rounds only the total, so rounding error is not added line by line.
double roundedSum(const Document &doc, const char *field)
{
    double sum = 0;
    const int f = doc.lines()->fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < doc.lineCount(); ++r)
        sum += doc.lines()->value(r, f).toDouble();
    return Money::roundMoney(sum);
}

} // namespace

DocumentSpec ReceiptDocument::makeSpec(ReceiptDocument *self)
{
    DocumentSpec s;
    s.numberType = QStringLiteral("SKD");
    s.headerTable = QStringLiteral("skd_zb");
    s.linesTable = QStringLiteral("skd_mx");
    s.lines = lineGrid();
    // While fillLines runs, m_filling is above zero and each inserted BCSK does not trigger a
    // recalculation; fillLines recalculates once at the end.
    s.lines.fieldChanged = [self](RecordSet &, int, const QString &field) {
        if (self->m_filling == 0 && field.compare(QLatin1String("BCSK"), Qt::CaseInsensitive) == 0)
            self->recalcTotals();
    };
    // When the document is not editable, edits and row removals are refused with a silent verdict.
    s.lines.acceptEdit = [self](const RecordSet &, int, const QString &, const QVariant &) {
        return self->isEditable() ? EditVerdict::accept() : EditVerdict::silent();
    };
    s.lines.acceptRemove = [self](const RecordSet &, int) {
        return self->isEditable() ? EditVerdict::accept() : EditVerdict::silent();
    };
    s.headerFields = {QStringLiteral("RQ"), QStringLiteral("KHBM"), QStringLiteral("KHMC"), QStringLiteral("JBR"),
                      QStringLiteral("ZDR"), QStringLiteral("SS"), QStringLiteral("CS"), QStringLiteral("BZ")};
    // A new receipt is dated today, is unaudited (SH "F") and has the current employee as both
    // handler and maker.
    s.newDefaults = [](Document &doc) {
        doc.setHeader(QStringLiteral("RQ"), Clock::today());
        doc.setHeader(QStringLiteral("SH"), QStringLiteral("F"));
        const QString me = currentEmployeeName();
        doc.setHeader(QStringLiteral("JBR"), me);
        doc.setHeader(QStringLiteral("ZDR"), me);
    };
    // m_balance is zeroed first because readMember writes nothing for an unknown code. A CS of at
    // least half a cent marks the receipt as paid from stored value; for example, CS 0.004 leaves
    // it off.
    s.afterLoad = [self](Document &doc) {
        self->m_balance = 0;
        readMember(doc.headerText(QStringLiteral("KHBM")), nullptr, &self->m_balance, nullptr);
        self->m_useStoredValue = std::abs(doc.headerNumber(QStringLiteral("CS"))) >= 0.005;
    };
    // The payment checks and the total recalculation run only while the document is editable; an
    // audited receipt saves without them.
    s.prepareSave = [self](Document &doc) -> Outcome {
        if (doc.headerText(QStringLiteral("KHBM")).trimmed().isEmpty() ||
            doc.headerText(QStringLiteral("KHMC")).trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("请输入客户编码和姓名!"));
        if (doc.lineCount() == 0)
            return Outcome::failure(QStringLiteral("请先选择单据！"));
        if (doc.isEditable()) {
            if (Outcome refused = checkLinePayments(doc); !refused)
                return refused;
            self->recalcTotals();
        }
        return Outcome::success();
    };
    // Once audited, only the handler JBR and the note BZ can still be changed by a save.
    auditedRules(s, {QStringLiteral("JBR"), QStringLiteral("BZ")}, QStringLiteral("当前单据已“收款确认”不能删除！"));
    s.printCheck = [](const Document &doc) -> Outcome {
        if (doc.headerText(QStringLiteral("KHMC")).trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("请输入客户姓名!"));
        if (doc.lineCount() == 0)
            return Outcome::failure(QStringLiteral("请先选择单据！"));
        return Outcome::success();
    };
    return s;
}

ReceiptDocument::ReceiptDocument(QObject *parent) : Document(makeSpec(this), parent) {}

const Accounts::PartyFields &ReceiptDocument::customerFields()
{
    static const Accounts::PartyFields fields{PartyKind::Customer, QStringLiteral("KHBM"), QStringLiteral("KHMC")};
    return fields;
}

// Does nothing when not editable or when the state would not change; otherwise the sum moves
// between SS and CS.
void ReceiptDocument::setUseStoredValue(bool on)
{
    if (!isEditable() || on == m_useStoredValue)
        return;
    m_useStoredValue = on;
    recalcTotals();
}

void ReceiptDocument::recalcTotals()
{
    if (!isLoaded() || !isEditable())
        return;
    // Exactly one of SS and CS holds the sum and the other is 0. For example, with a sum of 300
    // and stored value on, SS is 0 and CS is 300.
    const double sum = roundedSum(*this, "BCSK");
    setHeader(QStringLiteral("SS"), m_useStoredValue ? 0.0 : sum);
    setHeader(QStringLiteral("CS"), m_useStoredValue ? sum : 0.0);
}

Outcome ReceiptDocument::setCustomer(const QString &code)
{
    // A document that is not loaded or not editable fails with an empty message and its lines are
    // left as they are.
    if (!isLoaded() || !isEditable())
        return Outcome::failure(QString());
    Party::Account member;
    const Outcome o = setParty(*this, customerFields(), code, &member);
    // An unknown code leaves no customer, and none of the lines of the one shown before.
    m_balance = member.balance;
    // A failed lookup passes an empty code, which only clears the lines and totals.
    fillLines(o ? member.code : QString());
    return o;
}

void ReceiptDocument::fillLines(const QString &code)
{
    // Both exits below decrement m_filling before recalculating, so the counter returns to its
    // earlier value.
    ++m_filling;
    RecordSet *set = lines();
    // Rows are removed from last to first so that the indices not yet visited stay valid.
    for (int r = set->rowCount() - 1; r >= 0; --r)
        set->removeRow(r);
    if (code.isEmpty()) {
        --m_filling;
        recalcTotals();
        return;
    }
    // The column indices follow the SELECT order: 0 ID, 6 QK, 7 paid amount, 8 BZ. `sign` negates
    // a return's debt and BCSK starts at the full debt, so a return whose QK is 80 gets a line
    // with QK −80 and BCSK −80.
    auto add = [&](const QString &type, QSqlQuery &q, double sign) {
        while (q.next()) {
            const int r = set->insertRow();
            const double qk = Money::roundMoney(sign * q.value(6).toDouble());
            set->setValue(r, QStringLiteral("ID"), number());
            set->setValue(r, QStringLiteral("DJLX"), type);
            set->setValue(r, QStringLiteral("DJ_ID"), q.value(0));
            set->setValue(r, QStringLiteral("RQ"), q.value(1));
            set->setValue(r, QStringLiteral("JBR"), q.value(2));
            set->setValue(r, QStringLiteral("ZDR"), q.value(3));
            set->setValue(r, QStringLiteral("ZSL"), q.value(4));
            set->setValue(r, QStringLiteral("ZJE"), q.value(5));
            set->setValue(r, QStringLiteral("SS"), q.value(7));
            set->setValue(r, QStringLiteral("QK"), qk);
            set->setValue(r, QStringLiteral("BCSK"), qk);
            set->setValue(r, QStringLiteral("BZ"), q.value(8));
        }
    };
    // Orders with a deposit or a booking that still owe, then audited returns with an open amount.
    QSqlQuery orders = Db::execSql(
        QStringLiteral("SELECT ID, RQ, JBR, ZDR, ZSL, ZJE, QK, SS, BZ FROM xsd_zb WHERE KHBM = ? "
                       "AND (YYSH = 'T' OR SH = 'T') AND ABS(%1) >= 0.005 ORDER BY ID")
            .arg(Dialect::money(QStringLiteral("COALESCE(QK, 0)"))),
        {code});
    // Orders are added first and returns after, each group ordered by ID.
    add(orderType, orders, 1);
    QSqlQuery returns = Db::execSql(
        QStringLiteral("SELECT ID, RQ, JBR, ZDR, ZSL, ZJE, QK, SF, BZ FROM xtd_zb WHERE KHBM = ? AND SH = 'T' "
                       "AND ABS(%1) >= 0.005 ORDER BY ID")
            .arg(Dialect::money(QStringLiteral("COALESCE(QK, 0)"))),
        {code});
    add(returnType, returns, -1);
    --m_filling;
    recalcTotals();
}

// Moves the documents and the member by the receipt's lines: sign 1 audits, −1 cancels.
Outcome ReceiptDocument::book(const QVariantMap &stored, int sign)
{
    // The lines are read from skd_mx under the receipt number rather than from the grid, so what
    // is booked is what was saved.
    const QString customer = stored.value(QStringLiteral("KHBM")).toString();
    const double cs = Money::roundMoney(stored.value(QStringLiteral("CS")).toDouble());
    double debt = 0; // what the booked documents' debt falls by
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT DJLX, DJ_ID, BCSK FROM skd_mx WHERE ID = ?"), {number()});
    struct Line { QString type, id; double bcsk; };
    std::vector<Line> lines;
    while (q.next())
        lines.push_back({q.value(0).toString(), q.value(1).toString(), Money::roundMoney(q.value(2).toDouble())});
    // All lines are read and the query finished before any per-document query runs.
    q.finish();
    for (const Line &l : lines) {
        if (l.bcsk == 0)
            continue;
        const bool isOrder = l.type == orderType;
        const QString table = isOrder ? QStringLiteral("xsd_zb") : QStringLiteral("xtd_zb");
        QSqlQuery doc = Db::execSql(
            QStringLiteral("SELECT KHBM, %1, SH, QK FROM %2 WHERE ID = ?")
                .arg(isOrder ? QStringLiteral("YYSH") : QStringLiteral("SH"), table),
            {l.id});
        // During an audit a missing document refuses the whole booking; during a cancel that line
        // is skipped.
        if (!doc.next()) {
            if (sign > 0)
                return Outcome::failure(QStringLiteral("单据%1的欠款已变化，不能审核！").arg(l.id));
            continue; // a cancel reverses the lines whose document still exists
        }
        const bool sameCustomer = doc.value(0).toString().compare(customer, Qt::CaseInsensitive) == 0;
        // For a return both tested columns are SH, so open and booked mean the same thing there.
        const bool open = isT(doc.value(1)) || isT(doc.value(2));
        const bool booked = isT(doc.value(2));
        const double qk = Money::roundMoney(doc.value(3).toDouble());
        doc.finish();
        // The receipt's amount as the document's own debt moves: a return's line is negated.
        const double amount = isOrder ? l.bcsk : -l.bcsk;
        if (sign > 0) {
            // The amount must lie between 0 and the document's debt, on the same side as the debt,
            // with 1e-9 slack. For example, an order with QK 100 accepts 0 to 100. A return line
            // must also not give a negative amount.
            const bool owes = qk >= 0 ? (amount >= 0 && amount <= qk + 1e-9) : (amount <= 0 && amount >= qk - 1e-9);
            if (!sameCustomer || !open || !owes || (!isOrder && amount < 0))
                return Outcome::failure(QStringLiteral("单据%1的欠款已变化，不能审核！").arg(l.id));
        }
        // An audit of amount 80 takes QK from 80 to 0 and raises HK by 80; a cancel adds the
        // amount back to QK and takes it off HK.
        Db::execSql(QStringLiteral("UPDATE %1 SET QK = %2, HK = %3 WHERE ID = ?")
                        .arg(table, Dialect::money(QStringLiteral("COALESCE(QK, 0) - ?")),
                             Dialect::money(QStringLiteral("COALESCE(HK, 0) + ?"))),
                    {sign * amount, sign * amount, l.id});
        // Only documents with SH "T" move the customer's debt, and they move it by the line's
        // signed BCSK. An audited order line of 100 lowers ZHQK by 100; a return line of −80
        // raises it by 80.
        if (booked)
            debt += sign * l.bcsk;
    }
    // The member: its debt by what the booked documents owe less, its stored value by CS.
    QString sql = QStringLiteral("UPDATE bm_kh SET ZHQK = %1, ZHYE = %2 WHERE BM = ?")
                      .arg(Dialect::money(QStringLiteral("COALESCE(ZHQK, 0) - ?")),
                           Dialect::money(QStringLiteral("COALESCE(ZHYE, 0) - ?")));
    QVariantList binds{debt, sign * cs, customer};
    // An audit that spends stored value updates the row only when ZHYE covers CS; otherwise no row
    // matches.
    if (sign > 0 && cs > 0) {
        sql += QStringLiteral(" AND COALESCE(ZHYE, 0) >= ?");
        binds << cs;
    }
    QSqlQuery member = Db::execSql(sql, binds);
    // With no row updated, an existing member can only have failed the ZHYE guard, which gives the
    // balance message; any other case is reported as an unknown member.
    if (member.numRowsAffected() != 1) {
        if (sign > 0 && cs > 0 && readMember(customer, nullptr, nullptr, nullptr))
            return Outcome::failure(QStringLiteral("当前客户账务余额不足以支付！"));
        return Outcome::failure(unknownMember);
    }
    return Outcome::success();
}

Outcome ReceiptDocument::audit()
{
    // The member is checked first only when the header names one; an empty code goes straight to
    // runAudit.
    if (isLoaded() && !headerText(QStringLiteral("KHBM")).isEmpty() &&
        !readMember(headerText(QStringLiteral("KHBM")), nullptr, nullptr, nullptr))
        return Outcome::failure(unknownMember);
    // Audits the skd_zb row with sign 1, booking the stored lines inside the same step.
    return runAudit(*this, QStringLiteral("skd_zb"), 1, [this](const QVariantMap &st) { return book(st, 1); },
                    QStringLiteral("审核通过成功！"), QStringLiteral("审核通过失败！"));
}

Outcome ReceiptDocument::cancelAudit()
{
    // A cancel needs the user's right "12" before anything is read or booked.
    if (!userHasRight(QStringLiteral("12")))
        return Outcome::failure(noCancelRight);
    return runAudit(*this, QStringLiteral("skd_zb"), -1, [this](const QVariantMap &st) { return book(st, -1); },
                    QStringLiteral("取消审核成功！"), QStringLiteral("取消审核失败！"));
}
