/*
 * Declares the 兑换积分单 window: it forwards customer, audit and cancel to a RedemptionDocument, adds
 * the available points to the print data and holds the points box.
 */
#pragma once
#include "accounts/ui/account_window.h"

class QLineEdit;
class RedemptionDocument;

// TDXJFD (兑换积分单): points goods given for a member's remaining points.
class TDXJFD : public AccountWindow
{
    Q_OBJECT
public:
    explicit TDXJFD(QWidget *parent = nullptr);
    RedemptionDocument &redemption() const;

protected:
    Outcome setCustomer(const QString &code) override;
    Outcome audit() override;
    Outcome cancelAudit() override;
    ReportData printData() const override;
    void showAccount() override;
    void afterNew() override;

private:
    RedemptionDocument *m_redemption;
    QLineEdit *m_points = nullptr;
};
