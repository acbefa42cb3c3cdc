#include "accounts/ui/account_window.h"

#include "accounts/account_common.h"
#include "core/db/document.h"
#include "core/prompt.h"
#include "masterdata/customer_search.h"
#include "ui/print_format_window.h"
#include "ui/print_sequences.h"
#include "ui/enter_moves_focus.h"
#include "ui/form_boxes.h"
#include "ui/pickers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {
const QString hint = QStringLiteral("提示");
}

AccountWindow::AccountWindow(const QString &caption, Document *document, const QString &printCode, QWidget *parent)
    : DocumentWindow(caption, document, parent), m_printCode(printCode)
{
    connect(this, &DocumentWindow::stepRequested, this, &AccountWindow::runStep);
    connect(&this->document(), &Document::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM"))
            showCustomerCode();
    });
}

QGridLayout *AccountWindow::startHeader()
{
    QWidget *area = headerArea();
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(FormBoxes::label("单号：", area), 0, 0);
    numberBox()->setParent(area);
    grid->addWidget(numberBox(), 0, 1);
    grid->addWidget(FormBoxes::label("日期：", area), 0, 2);
    auto *rq = FormBoxes::dateBox("RQ", area);
    grid->addWidget(rq, 0, 3);
    bindField(QStringLiteral("RQ"), rq);
    return grid;
}

void AccountWindow::finishHeader()
{
    EnterMovesFocus *enter = EnterMovesFocus::install(headerArea());
    numberBox()->removeEventFilter(enter);
}

void AccountWindow::addRemarks(QGridLayout *grid, int row)
{
    QWidget *area = headerArea();
    grid->addWidget(FormBoxes::label("备注：", area), row, 0);
    auto *bz = FormBoxes::lineBox("BZ", area);
    bz->setMaxLength(100);
    grid->addWidget(bz, row, 1, 1, 3);
    bindField(QStringLiteral("BZ"), bz);
}

void AccountWindow::addCustomerRow(QGridLayout *grid, int row, const char *nameField)
{
    QWidget *area = headerArea();
    grid->addWidget(FormBoxes::label("客户：", area), row, 0);
    m_code = FormBoxes::lineBox("KHBM", area);
    m_pick = new QToolButton(area);
    m_pick->setObjectName(QStringLiteral("khxz"));
    m_pick->setText(QStringLiteral("..."));
    // Clicked only: Enter in the code box goes on to the next box, not to the picker.
    m_pick->setFocusPolicy(Qt::NoFocus);
    QLineEdit *name = FormBoxes::lineBox(nameField, area, true);
    auto *box = new QHBoxLayout;
    box->addWidget(m_code, 1);
    box->addWidget(m_pick);
    box->addWidget(name, 2);
    grid->addLayout(box, row, 1, 1, 3);
    bindField(QString::fromLatin1(nameField), name);
    connect(m_code, &QLineEdit::editingFinished, this, &AccountWindow::lookupCustomer);
    connect(m_pick, &QToolButton::clicked, this, &AccountWindow::chooseCustomer);
}

QComboBox *AccountWindow::addHandlerBox(QGridLayout *grid, int row, int column)
{
    QWidget *area = headerArea();
    grid->addWidget(FormBoxes::label("经办人：", area), row, column);
    auto *box = new QComboBox(area);
    box->setObjectName(QStringLiteral("JBR"));
    box->setEditable(true);
    Outcome read;
    box->addItems(Accounts::employeeNames(&read));
    grid->addWidget(box, row, column + 1);
    bindField(QStringLiteral("JBR"), box);
    if (!read)
        QTimer::singleShot(0, this, [read] { prompt().info(read.text(), hint); });
    return box;
}

void AccountWindow::showCustomerCode()
{
    if (m_code)
        m_code->setText(document().headerText(QStringLiteral("KHBM")));
}

void AccountWindow::lookupCustomer()
{
    if (m_busy || !m_code || !document().isLoaded() || !document().isEditable())
        return;
    const QString text = m_code->text().trimmed();
    if (text.isEmpty() || text.compare(document().headerText(QStringLiteral("KHBM")), Qt::CaseInsensitive) == 0)
        return;
    m_busy = true;
    const CustomerSearch::Result found = CustomerSearch::find(text, !m_loose);
    QString code = found.code;
    if (found.match == CustomerSearch::Match::Several) {
        const std::optional<QVariantMap> picked = Pickers::pick(QStringLiteral("customer"), this, text);
        code = picked ? picked->value(QStringLiteral("BM")).toString() : QString();
        if (code.isEmpty()) {
            showCustomerCode();
            m_busy = false;
            return;
        }
    }
    const Outcome o = code.isEmpty() ? Outcome::failure(Accounts::unknownMember) : setCustomer(code);
    if (!o) {
        showFailure(o);
        if (o.message == Accounts::unknownMember) {
            m_code->clear();
            m_code->setFocus();
        } else {
            showCustomerCode();
        }
    } else {
        showCustomerCode();
        showAccount();
    }
    m_busy = false;
}

void AccountWindow::chooseCustomer()
{
    if (m_busy || !document().isLoaded() || !document().isEditable())
        return;
    m_busy = true;
    const std::optional<QVariantMap> picked = Pickers::pick(QStringLiteral("customer"), this);
    if (picked) {
        const Outcome o = setCustomer(picked->value(QStringLiteral("BM")).toString());
        if (!o)
            showFailure(o);
        showCustomerCode();
        showAccount();
    }
    m_busy = false;
}

void AccountWindow::afterLoad()
{
    const bool editable = document().isEditable();
    if (m_code)
        m_code->setEnabled(editable);
    if (m_pick)
        m_pick->setEnabled(editable);
    showCustomerCode();
    showAccount();
}

void AccountWindow::runStep(const QString &name)
{
    commitLineEdit();
    const Outcome o = name == QLatin1String("audit") ? audit() : cancelAudit();
    if (!o) {
        showFailure(o);
        return;
    }
    if (!o.message.isEmpty())
        prompt().info(o.message, hint);
}

Outcome AccountWindow::printCheck() const { return Outcome::success(); }

ReportData AccountWindow::printData() const
{
    ReportData data;
    data.header = document().headerValues();
    data.lines = document().lineRows();
    return data;
}

void AccountWindow::designRequested()
{
    openPrintFormats({m_printCode}, this, document().isLoaded() ? printData() : ReportData());
}

void AccountWindow::printRequested()
{
    if (!document().isLoaded())
        return;
    commitLineEdit();
    if (const Outcome check = printCheck(); !check) {
        showFailure(check);
        return;
    }
    if (!saveQuietly())
        return;
    printDocument(m_printCode, printData(), windowTitle());
}
