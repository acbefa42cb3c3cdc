/*
 * Builds the 收款单 (receipt) window on top of the account window. The header grid holds 单号 and 日期
 * from startHeader, then 制单人, the customer row, the handler drop-down, the stored-value balance
 * with its deduction check box, 实收, 预存抵扣 and the remarks. Bound boxes follow the document's
 * fields, and the check box passes each user toggle to the document. showAccount refreshes the
 * balance and the check box from the document. Customer, audit and cancel go straight to the
 * ReceiptDocument.
 */
#include "accounts/ui/receipt_window.h"

#include "accounts/receipt_document.h"
#include "core/text/money.h"
#include "ui/form_boxes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>

Tskd::Tskd(QWidget *parent) : AccountWindow(QStringLiteral("收款单"), new ReceiptDocument, QStringLiteral("skd"), parent)
{
    setObjectName(QStringLiteral("Tskd"));
    // The cast holds because the initializer handed the base a new ReceiptDocument, and every
    // forwarding method below uses this pointer.
    m_receipt = static_cast<ReceiptDocument *>(&document());
    QWidget *area = headerArea();
    QGridLayout *grid = startHeader();
    grid->addWidget(FormBoxes::label("制单人：", area), 0, 4);
    auto *zdr = FormBoxes::lineBox("ZDR", area, true);
    grid->addWidget(zdr, 0, 5);
    bindField(QStringLiteral("ZDR"), zdr);

    // Row 0 already holds 单号 and 日期 from startHeader and 制单人 in columns 4 and 5, so the customer
    // row starts at row 1. KHMC is the field its name box shows.
    addCustomerRow(grid, 1, "KHMC");
    addHandlerBox(grid, 1, 4);

    grid->addWidget(FormBoxes::label("预存款：", area), 2, 0);
    m_balance = FormBoxes::lineBox("E_zhye", area, true);
    grid->addWidget(m_balance, 2, 1);
    m_storedValue = new QCheckBox(QStringLiteral("使用预存款抵扣欠款"), area);
    m_storedValue->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(m_storedValue, 2, 2, 1, 2);
    // Only user toggles should reach the document, which is why showAccount blocks this signal
    // while it sets the box.
    connect(m_storedValue, &QCheckBox::toggled, this, [this](bool on) { m_receipt->setUseStoredValue(on); });
    grid->addWidget(FormBoxes::label("实收：", area), 2, 4);
    auto *ss = FormBoxes::lineBox("SS", area, true);
    grid->addWidget(ss, 2, 5);
    ss->setProperty(moneyProperty, true);
    bindField(QStringLiteral("SS"), ss);
    grid->addWidget(FormBoxes::label("预存抵扣：", area), 3, 4);
    auto *cs = FormBoxes::lineBox("CS", area, true);
    grid->addWidget(cs, 3, 5);
    cs->setProperty(moneyProperty, true);
    bindField(QStringLiteral("CS"), cs);
    // finishHeader has to come after every box is placed, because it is called once the header is
    // laid out.
    addRemarks(grid, 3);
    finishHeader();
}

ReceiptDocument &Tskd::receipt() const { return *m_receipt; }

Outcome Tskd::setCustomer(const QString &code) { return m_receipt->setCustomer(code); }
Outcome Tskd::audit() { return m_receipt->audit(); }
Outcome Tskd::cancelAudit() { return m_receipt->cancelAudit(); }

void Tskd::showAccount()
{
    m_balance->setText(Money::formatMoney(m_receipt->customerBalance()));
    // Without the blocker, setChecked would emit toggled and write the value just read back
    // through setUseStoredValue.
    const QSignalBlocker block(m_storedValue);
    m_storedValue->setChecked(m_receipt->usesStoredValue());
    // The box can be changed only while the document reports itself editable.
    m_storedValue->setEnabled(m_receipt->isEditable());
}

void Tskd::afterNew() { customerCodeBox()->setFocus(); }

void Tskd::afterLoad()
{
    AccountWindow::afterLoad();
}
