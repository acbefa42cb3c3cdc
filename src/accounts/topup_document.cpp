/*
 * Builds the stored-value top-up document, a header with no lines. prepareSave needs a customer
 * code, refuses a negative JE, ZS or ZSJF, writes 0 into an empty one and, while editable,
 * recomputes ZJE = JE + ZS. audit and cancelAudit run the local book through runAudit with sign 1
 * or −1; book adds or subtracts the stored ZJE on the member's ZHYE and hands ZSJF to
 * MemberLevel::RecalcMemberLevel.
 */
#include "accounts/topup_document.h"

#include "accounts/account_common.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/text/money.h"
#include "masterdata/member_level.h"

#include <QSqlQuery>

using namespace Accounts;

DocumentSpec TopUpDocument::makeSpec(TopUpDocument *self)
{
    DocumentSpec s;
    s.numberType = QStringLiteral("CZD");
    s.headerTable = QStringLiteral("czd_zb");
    s.headerFields = {QStringLiteral("RQ"), QStringLiteral("KHBM"), QStringLiteral("KH"), QStringLiteral("JE"),
                      QStringLiteral("ZS"), QStringLiteral("ZJE"), QStringLiteral("ZSJF"), QStringLiteral("BZ")};
    s.newDefaults = [](Document &doc) { doc.setHeader(QStringLiteral("RQ"), Clock::today()); };
    // Both values are reset first so a member that cannot be read shows 0.
    s.afterLoad = [self](Document &doc) {
        self->m_balance = 0;
        self->m_points = 0;
        readMember(doc.headerText(QStringLiteral("KHBM")), nullptr, &self->m_balance, &self->m_points);
    };
    s.prepareSave = [self](Document &doc) -> Outcome {
        if (doc.headerText(QStringLiteral("KHBM")).trimmed().isEmpty())
            return Outcome::failure(QStringLiteral("请输入姓名!"));
        // The sign check comes before the fill, so an empty JE is stored as 0 while −5 refuses the
        // save.
        for (const char *f : {"JE", "ZS", "ZSJF"}) {
            if (doc.headerNumber(QString::fromLatin1(f)) < 0)
                return Outcome::failure(QStringLiteral("金额不能为负数！"));
            if (doc.header(QString::fromLatin1(f)).isNull())
                doc.setHeader(QString::fromLatin1(f), 0.0);
        }
        if (doc.isEditable())
            self->recalcTotal();
        return Outcome::success();
    };
    auditedRules(s, {QStringLiteral("BZ")}, auditedNoDelete);
    return s;
}

TopUpDocument::TopUpDocument(QObject *parent) : Document(makeSpec(this), parent) {}

const Accounts::PartyFields &TopUpDocument::customerFields()
{
    static const Accounts::PartyFields fields{PartyKind::Customer, QStringLiteral("KHBM"), QStringLiteral("KH")};
    return fields;
}

void TopUpDocument::recalcTotal()
{
    if (!isLoaded() || !isEditable())
        return;
    // For example, JE 500 and ZS 50 give ZJE 550, rounded as money.
    setHeader(QStringLiteral("ZJE"), Money::roundMoney(headerNumber(QStringLiteral("JE")) + headerNumber(QStringLiteral("ZS"))));
}

Outcome TopUpDocument::setCustomer(const QString &code)
{
    if (!isLoaded() || !isEditable())
        return Outcome::failure(QString());
    Party::Account member;
    const Outcome o = setParty(*this, customerFields(), code, &member);
    m_balance = member.balance;
    m_points = member.points;
    return o;
}

namespace {

// Credits (sign 1) or takes back (−1) the stored top-up on its member.
Outcome book(const QVariantMap &stored, int sign)
{
    const QString customer = stored.value(QStringLiteral("KHBM")).toString();
    // The amount is the stored ZJE rounded as money, so a cancel subtracts exactly what the audit
    // added.
    const double total = Money::roundMoney(stored.value(QStringLiteral("ZJE")).toDouble());
    // Dialect::money wraps the addition expression; the amount and the code are bound, not written
    // into the text.
    QSqlQuery member = Db::execSql(
        QStringLiteral("UPDATE bm_kh SET ZHYE = %1 WHERE BM = ?").arg(Dialect::money(QStringLiteral("COALESCE(ZHYE, 0) + ?"))),
        {sign * total, customer});
    // No updated row means no member with that code.
    if (member.numRowsAffected() != 1)
        return Outcome::failure(unknownMember);
    member.finish();
    // The flag tells whether this is an audit (true) or a cancel (false); the ZSJF stored on the
    // document goes with it.
    MemberLevel::RecalcMemberLevel(customer, sign > 0, stored.value(QStringLiteral("ZSJF")).toDouble(), 0, 0);
    return Outcome::success();
}

} // namespace

Outcome TopUpDocument::audit()
{
    return runAudit(*this, QStringLiteral("czd_zb"), 1, [](const QVariantMap &st) { return book(st, 1); },
                    QStringLiteral("审核成功！"), QStringLiteral("审核失败！"));
}

Outcome TopUpDocument::cancelAudit()
{
    // A top-up's cancel needs no right, as its audit needs none.
    return runAudit(*this, QStringLiteral("czd_zb"), -1, [](const QVariantMap &st) { return book(st, -1); },
                    QStringLiteral("取消审核成功！"), QStringLiteral("取消审核失败！"));
}
