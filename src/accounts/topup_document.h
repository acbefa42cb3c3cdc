#pragma once
#include "accounts/account_common.h"
#include "core/db/document.h"

// The stored-value top-up (客户充值单): one czd_zb row, numbers of type "CZD".
// Its audit credits ZJE = JE + ZS to the member's balance and ZSJF to its
// points; the cancel takes both back (no right needed, and the balance may
// go negative: it then records what the member owes).
class TopUpDocument : public Document
{
    Q_OBJECT
public:
    explicit TopUpDocument(QObject *parent = nullptr);

    // "余额：" and "剩余积分：" of the member chosen (or of the document's own member once loaded).
    double customerBalance() const { return m_balance; }
    double customerPoints() const { return m_points; }

    // Where it names its customer: KHBM, KH.
    static const Accounts::PartyFields &customerFields();
    // Puts the member on the document; an unknown (or empty) code
    // ("您所输入的编码不存在！") leaves it without customer.
    Outcome setCustomer(const QString &code);
    // ZJE from JE and ZS (called by the window when either is left).
    void recalcTotal();

    Outcome audit();       // "审核成功！"
    Outcome cancelAudit(); // "取消审核成功！"

private:
    static DocumentSpec makeSpec(TopUpDocument *self);

    double m_balance = 0;
    double m_points = 0;
};
