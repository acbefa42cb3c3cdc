/*
 * Builds the 客户充值单 (top-up) window with loose customer search. It holds the customer row, a
 * read-only balance and remaining points, four amount fields made from one table, and the remarks.
 * The editable amounts accept only plain non-negative numbers and ask the document to recompute
 * the total when editing ends; 总金额 stays read-only. The save button is rewired so that it commits
 * the line being edited and saves without a message. Balance and points go both to the screen and
 * to the print template.
 */
#include "accounts/ui/topup_window.h"

#include "accounts/topup_document.h"
#include "core/text/money.h"
#include "ui/form_boxes.h"

#include <QDateEdit>
#include <string_view>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

TCZD::TCZD(QWidget *parent) : AccountWindow(QStringLiteral("客户充值单"), new TopUpDocument, QStringLiteral("czd"), parent)
{
    setObjectName(QStringLiteral("TCZD"));
    m_topUp = static_cast<TopUpDocument *>(&document());
    setLooseCustomerSearch(true);
    QWidget *area = headerArea();
    QGridLayout *grid = startHeader();
    addCustomerRow(grid, 1, "KH");

    grid->addWidget(FormBoxes::label("余额：", area), 2, 0);
    m_balance = FormBoxes::lineBox("E_zhye", area, true);
    grid->addWidget(m_balance, 2, 1);
    grid->addWidget(FormBoxes::label("剩余积分：", area), 2, 2);
    m_points = FormBoxes::lineBox("E_syjf", area, true);
    grid->addWidget(m_points, 2, 3);

    struct Amount
    {
        const char *field, *caption;
        int row, column;
        bool readOnly;
    };
    // Each row gives the field, its caption, the caption's grid row and column (the box goes one
    // column to its right), and whether the box is read-only.
    const Amount amounts[] = {{"JE", "金额：", 3, 0, false},
                              {"ZS", "赠送：", 3, 2, false},
                              {"ZJE", "总金额：", 4, 0, true},
                              {"ZSJF", "赠送积分：", 4, 2, false}};
    for (const Amount &a : amounts) {
        grid->addWidget(FormBoxes::label(a.caption, area), a.row, a.column);
        QLineEdit *box = FormBoxes::lineBox(a.field, area, a.readOnly);
        if (!a.readOnly) {
            // The range is 0 to 1e10 with two decimals in standard notation: "12.50" is accepted,
            // while "-5", "12.505" and "1e3" are refused.
            auto *v = new QDoubleValidator(0, 1e10, 2, box);
            v->setNotation(QDoubleValidator::StandardNotation);
            box->setValidator(v);
            // The recalculation runs only for the editable boxes, so 总金额 is never a trigger.
            connect(box, &QLineEdit::editingFinished, this, [this] { m_topUp->recalcTotal(); });
        }
        grid->addWidget(box, a.row, a.column + 1);
        // ZSJF holds points rather than money, so it is the one amount in the table without the
        // money property.
        if (std::string_view(a.field) != "ZSJF")
            box->setProperty(moneyProperty, true);
        bindField(QString::fromLatin1(a.field), box);
    }
    addRemarks(grid, 5);
    finishHeader();

    // A top-up's save says nothing; the audit says what happened.
    if (QPushButton *save = toolButton("saveButton")) {
        // This drops every connection from the button's signals to this window, including the base
        // window's save handler, so only the quiet save below runs.
        save->disconnect(this);
        connect(save, &QPushButton::clicked, this, [this] {
            // The box being edited is committed before the save.
            commitLineEdit();
            saveQuietly();
        });
    }
}

TopUpDocument &TCZD::topUp() const { return *m_topUp; }

Outcome TCZD::setCustomer(const QString &code) { return m_topUp->setCustomer(code); }
Outcome TCZD::audit() { return m_topUp->audit(); }
Outcome TCZD::cancelAudit() { return m_topUp->cancelAudit(); }

ReportData TCZD::printData() const
{
    ReportData data = AccountWindow::printData();
    data.setVariable(QStringLiteral("balance"), Money::formatMoney(m_topUp->customerBalance()));
    data.setVariable(QStringLiteral("points"), QString::number(m_topUp->customerPoints(), 'f', 0));
    return data;
}

void TCZD::showAccount()
{
    m_balance->setText(Money::formatMoney(m_topUp->customerBalance()));
    m_points->setText(QString::number(m_topUp->customerPoints(), 'f', 0));
}

void TCZD::afterNew() { customerCodeBox()->setFocus(); }
