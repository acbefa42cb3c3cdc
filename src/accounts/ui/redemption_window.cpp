/*
 * Builds the 兑换积分单 (points redemption) window: the customer row, the handler drop-down, a
 * read-only box with the member's available points, the bound 总积分 field BCJF, and the remarks.
 * Customer, audit and cancel go straight to the RedemptionDocument. The available points are shown
 * on screen and handed to the print template as whole numbers.
 */
#include "accounts/ui/redemption_window.h"

#include "accounts/redemption_document.h"
#include "ui/form_boxes.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>

TDXJFD::TDXJFD(QWidget *parent)
    : AccountWindow(QStringLiteral("兑换积分单"), new RedemptionDocument, QStringLiteral("djf"), parent)
{
    setObjectName(QStringLiteral("TDXJFD"));
    m_redemption = static_cast<RedemptionDocument *>(&document());
    QWidget *area = headerArea();
    QGridLayout *grid = startHeader();
    addCustomerRow(grid, 1, "KH");
    addHandlerBox(grid, 1, 4);
    grid->addWidget(FormBoxes::label("可兑换积分：", area), 2, 0);
    m_points = FormBoxes::lineBox("E_syjf", area, true);
    grid->addWidget(m_points, 2, 1);
    grid->addWidget(FormBoxes::label("总积分：", area), 2, 2);
    auto *bcjf = FormBoxes::lineBox("BCJF", area, true);
    grid->addWidget(bcjf, 2, 3);
    bindField(QStringLiteral("BCJF"), bcjf);
    addRemarks(grid, 3);
    finishHeader();
}

RedemptionDocument &TDXJFD::redemption() const { return *m_redemption; }

Outcome TDXJFD::setCustomer(const QString &code) { return m_redemption->setCustomer(code); }
Outcome TDXJFD::audit() { return m_redemption->audit(); }
Outcome TDXJFD::cancelAudit() { return m_redemption->cancelAudit(); }

ReportData TDXJFD::printData() const
{
    ReportData data = AccountWindow::printData();
    // Format 'f' with 0 decimals rounds to a whole number, so 1234.6 prints as "1235". The
    // template reads it as the variable points.
    data.setVariable(QStringLiteral("points"), QString::number(m_redemption->availablePoints(), 'f', 0));
    return data;
}

void TDXJFD::showAccount() { m_points->setText(QString::number(m_redemption->availablePoints(), 'f', 0)); }

void TDXJFD::afterNew() { customerCodeBox()->setFocus(); }
