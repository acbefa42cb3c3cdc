#pragma once
#include "accounts/ui/account_window.h"

class QLineEdit;
class TopUpDocument;

// TCZD (客户充值单): money put on a member's stored value, with a bonus and
// bonus points; the customer box searches loosely. A save says nothing.
class TCZD : public AccountWindow
{
    Q_OBJECT
public:
    explicit TCZD(QWidget *parent = nullptr);
    TopUpDocument &topUp() const;

protected:
    Outcome setCustomer(const QString &code) override;
    Outcome audit() override;
    Outcome cancelAudit() override;
    ReportData printData() const override;
    void showAccount() override;
    void afterNew() override;

private:
    TopUpDocument *m_topUp;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_points = nullptr;
};
