#pragma once
#include "accounts/ui/account_window.h"

class QCheckBox;
class QLineEdit;
class ReceiptDocument;

// Tskd (收款单): a customer's open orders and audited returns, each paid
// by 本次收款, in cash or from the stored value ("使用预存款抵扣欠款").
class Tskd : public AccountWindow
{
    Q_OBJECT
public:
    explicit Tskd(QWidget *parent = nullptr);
    ReceiptDocument &receipt() const;

protected:
    Outcome setCustomer(const QString &code) override;
    Outcome audit() override;
    Outcome cancelAudit() override;
    void showAccount() override;
    void afterNew() override;
    void afterLoad() override;

private:
    ReceiptDocument *m_receipt;
    QLineEdit *m_balance = nullptr;
    QCheckBox *m_storedValue = nullptr;
};
