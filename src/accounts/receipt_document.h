#pragma once
#include "accounts/account_common.h"
#include "core/db/document.h"

// The receipt (收款单): header skd_zb, one line (skd_mx) per open document of
// the customer it settles, numbers of type "SKD". Nothing moves until the
// audit; its cancel undoes exactly what the audit moved.
class ReceiptDocument : public Document
{
    Q_OBJECT
public:
    static const QString orderType;  // "销售出库单"
    static const QString returnType; // "销售退货单"

    explicit ReceiptDocument(QObject *parent = nullptr);

    // The member's stored value shown in "预存款：".
    double customerBalance() const { return m_balance; }
    // "使用预存款抵扣欠款": the sum goes into CS instead of SS.
    bool usesStoredValue() const { return m_useStoredValue; }
    void setUseStoredValue(bool on);

    // Where the receipt names its customer: KHBM, KHMC.
    static const Accounts::PartyFields &customerFields();
    // Puts the member on the receipt and replaces every line (saved ones
    // too) with its open orders and audited returns. Refused for an audited
    // receipt. An unknown (or empty) code ("您所输入的编码不存在！") leaves
    // the receipt without customer and lines.
    Outcome setCustomer(const QString &code);

    // A save refuses a line paying more than its document owed when the
    // receipt was filled ("单据<单号>的本次收款超过其欠款！") or against the sign
    // of that debt ("单据<单号>的本次收款与欠款方向相反！"). A debt that moved
    // since is refused by the audit ("单据<单号>的欠款已变化，不能审核！").

    // SS or CS from the lines' BCSK.
    void recalcTotals();

    Outcome audit();       // 审核通过: "审核通过成功！"
    Outcome cancelAudit(); // 取消审核 (right "12"): "取消审核成功！"

private:
    static DocumentSpec makeSpec(ReceiptDocument *self);
    void fillLines(const QString &code);
    Outcome book(const QVariantMap &stored, int sign);

    double m_balance = 0;
    bool m_useStoredValue = false;
    int m_filling = 0;
};
