/*
 * Builds the points-redemption document: the spec from makeSpec wires grid rules so that a good
 * code on a line fills its name, unit and a quantity of 1, applyQuantity sets the line's JF to SL
 * times the good's points, and recalcTotals sums JF and SL into the header's BCJF and ZSL.
 * m_ruleDepth is raised around every edit the code makes itself, so the fieldChanged rule ignores
 * those edits instead of running again. Saving drops lines without a good and needs a customer and
 * at least one line. audit and cancelAudit run the local book through runAudit with sign 1 or −1,
 * moving stock per good and BCJF between the member's SYJF and DXJF.
 */
#include "accounts/redemption_document.h"

#include "accounts/account_common.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/text/money.h"

#include <QSqlQuery>
#include <cmath>
#include <map>

using namespace Accounts;

namespace {

const QString unknownGood = QStringLiteral("您输入的编码不存！");

// Looks up one points good by its exact code; no matching row gives an empty map, which every
// caller takes as an unknown good.
QVariantMap goodRow(const QString &code)
{
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, MC, DW, JF FROM bm_jfsp WHERE BM = ?"), {code});
    QVariantMap row;
    if (q.next()) {
        row.insert(QStringLiteral("BM"), q.value(0));
        row.insert(QStringLiteral("MC"), q.value(1));
        row.insert(QStringLiteral("DW"), q.value(2));
        row.insert(QStringLiteral("JF"), q.value(3).toDouble()); // an empty value counts as 0
    }
    return row;
}

// The 1e-9 tolerance lets a double sum such as 2.0000000001 count as whole; 3.0 passes, 2.5 does
// not.
bool isWhole(double v) { return std::abs(v - std::round(v)) < 1e-9; }

GridSpec lineGrid()
{
    GridColumn id = GridColumn::of("ID", "单号");
    id.hidden = true;
    GridColumn spbm = GridColumn::of("SPBM", "商品编码", 100);
    spbm.editor = EditorKind::Lookup;
    spbm.lookup = QStringLiteral("pointsGoods");
    spbm.footer = FooterKind::Count;
    spbm.footerLabel = QStringLiteral("合 计：");
    GridColumn spmc = GridColumn::of("SPMC", "商品名称", 160);
    spmc.readOnly = true;
    GridColumn dw = GridColumn::of("DW", "单位", 60);
    dw.readOnly = true;
    GridColumn sl = GridColumn::of("SL", "数量", 70);
    sl.footer = FooterKind::Sum;
    // A null quantity passes so a line not yet filled is not refused; otherwise 2 passes while 0,
    // −1 and 1.5 are refused.
    sl.validator = [](const QVariant &v) {
        return (v.isNull() || (v.toDouble() > 0 && isWhole(v.toDouble()))) ? QString()
                                                                             : QStringLiteral("数量必须是大于0的整数！");
    };
    GridColumn jf = GridColumn::of("JF", "积分", 80);
    jf.readOnly = true;
    jf.footer = FooterKind::Sum;
    GridSpec g;
    g.columns = {id, spbm, spmc, dw, sl, jf, GridColumn::of("BZ", "备注", 150)};
    return g;
}

} // namespace

DocumentSpec RedemptionDocument::makeSpec(RedemptionDocument *self)
{
    DocumentSpec s;
    s.numberType = QStringLiteral("DJFD");
    s.headerTable = QStringLiteral("djf_zb");
    s.linesTable = QStringLiteral("djf_mx");
    s.lines = lineGrid();
    // The document number in ID ties each new line to its header.
    s.lines.newRowDefaults = [self](RecordSet &set, int row) { set.setValue(row, QStringLiteral("ID"), self->number()); };
    // Any field change recomputes the row's JF and the totals; a change of SPBM first fills the
    // line from the good.
    s.lines.fieldChanged = [self](RecordSet &set, int row, const QString &field) {
        // Edits made by the code itself arrive with m_ruleDepth above 0 and end here; without
        // this, the setValue calls below and in applyQuantity would run this rule again.
        if (self->m_ruleDepth > 0)
            return;
        if (field.compare(QLatin1String("SPBM"), Qt::CaseInsensitive) == 0) {
            const QString code = set.value(row, set.fieldIndex(QStringLiteral("SPBM"))).toString();
            const QVariantMap good = goodRow(code);
            // A code that matches no good changes nothing here; acceptEdit deals with it.
            if (!good.isEmpty()) {
                ++self->m_ruleDepth;
                set.setValue(row, QStringLiteral("ID"), self->number());
                set.setValue(row, QStringLiteral("SPMC"), good.value(QStringLiteral("MC")));
                set.setValue(row, QStringLiteral("DW"), good.value(QStringLiteral("DW")));
                // A newly chosen good always starts at quantity 1, whatever quantity the line had
                // before.
                set.setValue(row, QStringLiteral("SL"), 1);
                --self->m_ruleDepth;
            }
        }
        // For example, a good worth 50 points with SL 3 gives the line JF 150.
        self->applyQuantity(row);
        self->recalcTotals();
    };
    // On a document that cannot be edited every edit is refused without a message.
    s.lines.acceptEdit = [self](const RecordSet &set, int row, const QString &field, const QVariant &value) {
        if (!self->isEditable())
            return EditVerdict::silent();
        if (field.compare(QLatin1String("SPBM"), Qt::CaseInsensitive) == 0 && goodRow(value.toString()).isEmpty()) {
            // A line that never got a good goes, as one picked with an unknown code does.
            set.removeLaterIfEmpty(row, QStringLiteral("SPBM"));
            return EditVerdict::information(unknownGood);
        }
        return EditVerdict::accept();
    };
    s.lines.acceptRemove = [self](const RecordSet &, int) {
        return self->isEditable() ? EditVerdict::accept() : EditVerdict::silent();
    };
    // A pick from the lookup goes through setLineGood, so it is handled exactly like a typed code,
    // and a failure is shown as information.
    s.lines.lookupPicked = [self](RecordSet &, int row, const QString &, const QVariantMap &picked) {
        return EditVerdict::of(self->setLineGood(row, picked.value(QStringLiteral("BM")).toString()),
                               EditVerdict::Box::Information);
    };
    s.headerFields = {QStringLiteral("RQ"), QStringLiteral("KHBM"), QStringLiteral("KH"), QStringLiteral("JBR"),
                      QStringLiteral("BCJF"), QStringLiteral("BZ")};
    // A new document takes the default customer code and name from bm_gsxx, starts unaudited with
    // SH "F", and names the current employee as JBR.
    s.newDefaults = [](Document &doc) {
        doc.setHeader(QStringLiteral("RQ"), Clock::today());
        doc.setHeader(QStringLiteral("SH"), QStringLiteral("F"));
        doc.setHeader(QStringLiteral("KHBM"), Db::scalarSql(QStringLiteral("SELECT MR_KH FROM bm_gsxx")));
        doc.setHeader(QStringLiteral("KH"), Db::scalarSql(QStringLiteral("SELECT MR_KHMC FROM bm_gsxx")));
        doc.setHeader(QStringLiteral("JBR"), currentEmployeeName());
    };
    // m_points is reset first so that a member that cannot be read shows 0, not the points of the
    // document loaded before.
    s.afterLoad = [self](Document &doc) {
        self->m_points = 0;
        readMember(doc.headerText(QStringLiteral("KHBM")), nullptr, nullptr, &self->m_points);
    };
    s.prepareSave = [self](Document &doc) -> Outcome {
        if (doc.headerText(QStringLiteral("KHBM")).trimmed().isEmpty() ||
            doc.headerText(QStringLiteral("KH")).trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("请输入客户编码和姓名!"));
        // A line that never got a good is dropped: it neither saves nor blocks the audit.
        if (doc.isEditable()) {
            // Raised so the removals below do not trigger the line rules.
            ++self->m_ruleDepth;
            const int spbm = doc.lines()->fieldIndex(QStringLiteral("SPBM"));
            // Walks backwards so removing a row does not shift rows still to be visited.
            for (int r = doc.lineCount() - 1; r >= 0; --r)
                if (doc.lines()->value(r, spbm).toString().trimmed().isEmpty())
                    doc.lines()->removeRow(r);
            --self->m_ruleDepth;
        }
        // Checked after the empty lines are dropped, so a document with only empty lines is
        // refused.
        if (doc.lineCount() == 0)
            return Outcome::failure(QStringLiteral("请先选择商品！"));
        // Totals are recomputed only while the document is editable, so an audited document keeps
        // the BCJF it was audited with.
        if (doc.isEditable())
            self->recalcTotals();
        return Outcome::success();
    };
    auditedRules(s, {QStringLiteral("JBR"), QStringLiteral("BZ")}, auditedNoDelete);
    // Same checks as the save, but nothing is removed or recomputed because the document is const
    // here.
    s.printCheck = [](const Document &doc) -> Outcome {
        if (doc.headerText(QStringLiteral("KHBM")).trimmed().isEmpty() ||
            doc.headerText(QStringLiteral("KH")).trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("请输入客户编码和姓名!"));
        if (doc.lineCount() == 0)
            return Outcome::failure(QStringLiteral("请先选择商品！"));
        return Outcome::success();
    };
    return s;
}

// The spec's rules keep this pointer and act on this object when called.
RedemptionDocument::RedemptionDocument(QObject *parent) : Document(makeSpec(this), parent) {}

const Accounts::PartyFields &RedemptionDocument::customerFields()
{
    static const Accounts::PartyFields fields{PartyKind::Customer, QStringLiteral("KHBM"), QStringLiteral("KH")};
    return fields;
}

// Refused with an empty message when no document is loaded or it cannot be edited; m_points takes
// whatever setParty wrote into member, whether it succeeded or not.
Outcome RedemptionDocument::setCustomer(const QString &code)
{
    if (!isLoaded() || !isEditable())
        return Outcome::failure(QString());
    Party::Account member;
    const Outcome o = setParty(*this, customerFields(), code, &member);
    m_points = member.points;
    return o;
}

// Returns −1 when a line may not be added; the raised depth keeps the insertion from triggering
// the line rules.
int RedemptionDocument::appendLine()
{
    if (!isLoaded() || !isEditable())
        return -1;
    ++m_ruleDepth;
    const int row = lines()->insertRow();
    --m_ruleDepth;
    return row;
}

// A row outside 0..lineCount()−1 is refused; an unknown code removes the row and recomputes the
// totals so the footer and BCJF drop its points.
Outcome RedemptionDocument::setLineGood(int row, const QString &code)
{
    if (!isLoaded() || !isEditable() || row < 0 || row >= lineCount())
        return Outcome::failure(QString());
    if (goodRow(code).isEmpty()) {
        ++m_ruleDepth;
        lines()->removeRow(row);
        --m_ruleDepth;
        recalcTotals();
        return Outcome::failure(unknownGood);
    }
    lines()->setValue(row, QStringLiteral("SPBM"), code); // the SPBM rule fills the line
    return Outcome::success();
}

void RedemptionDocument::applyQuantity(int row)
{
    // The points per unit are read from bm_jfsp each time, not from the line; an unknown or empty
    // code gives 0, so the line's JF becomes 0.
    const QString code = lines()->value(row, lines()->fieldIndex(QStringLiteral("SPBM"))).toString();
    const double perUnit = goodRow(code).value(QStringLiteral("JF")).toDouble();
    ++m_ruleDepth;
    lines()->setValue(row, QStringLiteral("JF"),
                      lines()->value(row, lines()->fieldIndex(QStringLiteral("SL"))).toDouble() * perUnit);
    --m_ruleDepth;
}

// For example, lines (SL 2, JF 100) and (SL 1, JF 30) give BCJF 130 and ZSL 3; nothing changes
// unless the document is loaded and editable.
void RedemptionDocument::recalcTotals()
{
    if (!isLoaded() || !isEditable())
        return;
    double points = 0, quantity = 0;
    for (int r = 0; r < lineCount(); ++r) {
        points += lines()->value(r, lines()->fieldIndex(QStringLiteral("JF"))).toDouble();
        quantity += lines()->value(r, lines()->fieldIndex(QStringLiteral("SL"))).toDouble();
    }
    setHeader(QStringLiteral("BCJF"), Money::roundMoney(points));
    setHeader(QStringLiteral("ZSL"), Money::roundMoney(quantity));
}

namespace {

// Stock of each good by its summed quantity, and the member's points: sign 1 audits, −1 cancels.
Outcome book(const QString &number, const QVariantMap &stored, int sign)
{
    // Quantities are read from the saved lines and summed per code in upper case, so lines for a01
    // with 2 and A01 with 3 count as 5 of A01.
    std::map<QString, double> perGood;
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT SPBM, SL FROM djf_mx WHERE ID = ?"), {number});
    while (q.next())
        perGood[q.value(0).toString().toUpper()] += q.value(1).toDouble();
    // Releases the query before the next statements run.
    q.finish();
    // The whole-number and above-zero rule is checked on each good's summed quantity, for the
    // audit and the cancel alike.
    for (const auto &[code, quantity] : perGood)
        if (!isWhole(quantity) || quantity <= 0)
            return Outcome::failure(sign > 0 ? QStringLiteral("审核通过失败！1") : QStringLiteral("取消审核失败！"),
                                    QStringLiteral("数量必须是大于0的整数！"));
    // A good below 0 points would add to the member's points instead of taking them.
    if (sign > 0) {
        // Checks both the good's current JF and the JF stored on the line, and names the first
        // offending good by its current name, else the line's name, else its code.
        QSqlQuery negative = Db::execSql(
            QStringLiteral("SELECT COALESCE(g.MC, m.SPMC, m.SPBM) FROM djf_mx m LEFT JOIN bm_jfsp g ON g.BM = m.SPBM "
                           "WHERE m.ID = ? AND (g.JF < 0 OR m.JF < 0)"),
            {number});
        if (negative.next())
            return Outcome::failure(QStringLiteral("积分兑换商品%1的所需积分小于0，不能兑换！").arg(negative.value(0).toString()));
    }
    // A good deleted meanwhile moves no stock and blocks nothing; its points still move.
    for (const auto &[code, quantity] : perGood)
        Db::execSql(QStringLiteral("UPDATE bm_jfsp SET KCSL = COALESCE(KCSL, 0) - ? WHERE BM = ?"),
                    {sign * quantity, code});

    // The points come from the stored header's BCJF, not from the lines again.
    const double points = stored.value(QStringLiteral("BCJF")).toDouble();
    if (!isWhole(points))
        return Outcome::failure(sign > 0 ? QStringLiteral("审核通过失败！4") : QStringLiteral("取消审核失败！"),
                                QStringLiteral("积分必须是整数！"));
    // SYJF falls and DXJF rises by sign × points, so a cancel reverses an audit exactly.
    QString sql = QStringLiteral("UPDATE bm_kh SET SYJF = COALESCE(SYJF, 0) - ?, DXJF = COALESCE(DXJF, 0) + ? WHERE BM = ?");
    QVariantList binds{sign * points, sign * points, stored.value(QStringLiteral("KHBM"))};
    // Only the audit demands enough remaining points: with SYJF 100 and BCJF 130 no row is
    // updated.
    if (sign > 0) {
        sql += QStringLiteral(" AND COALESCE(SYJF, 0) >= ?");
        binds << points;
    }
    QSqlQuery member = Db::execSql(sql, binds);
    // No row updated on an audit means too few points if the member can still be read, otherwise
    // an unknown member; a cancel reports any miss as an unknown member.
    if (member.numRowsAffected() != 1) {
        if (sign > 0 && readMember(stored.value(QStringLiteral("KHBM")).toString(), nullptr, nullptr, nullptr))
            return Outcome::failure(QStringLiteral("可兑换积分不足以兑换本单商品！"));
        return Outcome::failure(unknownMember);
    }
    return Outcome::success();
}

} // namespace

Outcome RedemptionDocument::audit()
{
    // The number is captured by value because book reads the saved lines by it.
    const QString n = number();
    return runAudit(*this, QStringLiteral("djf_zb"), 1, [n](const QVariantMap &st) { return book(n, st, 1); },
                    QStringLiteral("审核通过成功！"), QStringLiteral("审核通过失败！"));
}

Outcome RedemptionDocument::cancelAudit()
{
    // The right is checked before runAudit is reached.
    if (!userHasRight(QStringLiteral("12")))
        return Outcome::failure(noCancelRight);
    const QString n = number();
    return runAudit(*this, QStringLiteral("djf_zb"), -1, [n](const QVariantMap &st) { return book(n, st, -1); },
                    QStringLiteral("取消审核成功！"), QStringLiteral("取消审核失败！"));
}
