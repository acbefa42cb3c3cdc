#pragma once
#include "accounts/account_common.h"
#include "core/db/document.h"

// The points redemption (兑换积分单): header djf_zb, lines djf_mx of points
// goods, numbers of type "DJFD". The audit takes the goods out of stock and
// moves BCJF from the member's remaining to its redeemed points; ZJF, the
// level and the money balances stay as they are.
class RedemptionDocument : public Document
{
    Q_OBJECT
public:
    explicit RedemptionDocument(QObject *parent = nullptr);

    // "可兑换积分：": the remaining points of the document's member.
    double availablePoints() const { return m_points; }

    // Where it names its customer: KHBM, KH.
    static const Accounts::PartyFields &customerFields();
    // Puts the member on the document; an unknown (or empty) code
    // ("您所输入的编码不存在！") leaves it without customer.
    Outcome setCustomer(const QString &code);
    int appendLine();
    // Fills the line from the good; an unknown code removes the line ("您输入的编码不存！").
    Outcome setLineGood(int row, const QString &code);
    void recalcTotals();

    Outcome audit();       // "审核通过成功！"
    Outcome cancelAudit(); // right "12": "取消审核成功！"

private:
    static DocumentSpec makeSpec(RedemptionDocument *self);
    void applyQuantity(int row);

    double m_points = 0;
    int m_ruleDepth = 0;
};
