/*
 * Gives the account documents one window: a subclass builds the header with startHeader, adds rows
 * with addCustomerRow, addHandlerBox and addRemarks, and ends with finishHeader. The customer
 * row's PartyBox looks members up through Party, applies a code through the window's setCustomer
 * and calls showAccount after a change. The steps named audit and cancelAudit run through runStep.
 * Printing checks the document, saves it quietly, then prints the format named by m_printCode and
 * every extra printout with the same data.
 */
#include "accounts/ui/account_window.h"

#include "accounts/account_common.h"
#include "core/db/document.h"
#include "core/prompt.h"
#include "masterdata/party.h"
#include "ui/print_format_window.h"
#include "ui/print_sequences.h"
#include "ui/enter_moves_focus.h"
#include "ui/form_boxes.h"
#include "ui/party_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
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
    setStepAction(QStringLiteral("audit"), [this] { runStep(&AccountWindow::audit); });
    setStepAction(QStringLiteral("cancelAudit"), [this] { runStep(&AccountWindow::cancelAudit); });
    // Keeps the code box in step when KHBM changes from code, not typing; m_party stays null until
    // addCustomerRow has run.
    connect(&this->document(), &Document::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM") && m_party)
            m_party->showCode();
    });
}

// Row 0 holds the number and date, so callers add their rows from row 1.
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
    // Enter moves focus through the header boxes, except from the number box.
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
    PartyBox::Hooks hooks;
    hooks.picker = Party::picker(PartyKind::Customer);
    hooks.find = [this](const QString &text) {
        // m_loose is passed inverted as the third argument of Party::find.
        const CustomerSearch::Result r = Party::find(PartyKind::Customer, text, !m_loose);
        return PartyBox::Found{PartyBox::Match(int(r.match)), r.code};
    };
    hooks.current = [this] { return document().headerText(QStringLiteral("KHBM")); };
    hooks.mayLookUp = [this] { return document().isLoaded() && document().isEditable(); };
    // Picking from the list is allowed under the same condition as looking up a typed code.
    hooks.mayPick = hooks.mayLookUp;
    hooks.apply = [this](const QString &code) { return setCustomer(code); };
    // An empty code is no customer: the document lets go of the one it had.
    hooks.reset = [this] { setCustomer(QString()); };
    m_party = new PartyBox(std::move(hooks), area, "KHBM", nameField, true);
    // Clicked only: Enter in the code box goes on to the next box, not to the picker.
    m_party->pickButton()->setFocusPolicy(Qt::NoFocus);
    auto *box = new QHBoxLayout;
    box->addWidget(m_party->codeBox(), 1);
    box->addWidget(m_party->pickButton());
    box->addWidget(m_party->nameBox(), 2);
    grid->addLayout(box, row, 1, 1, 3);
    // Only the name box is bound; the code box is kept in step by showCode.
    bindField(QString::fromLatin1(nameField), m_party->nameBox());
    connect(m_party, &PartyBox::partyApplied, this, [this] { showAccount(); });
    connect(m_party, &PartyBox::partyReset, this, [this] { showAccount(); });
}

QLineEdit *AccountWindow::customerCodeBox() const { return m_party ? m_party->codeBox() : nullptr; }

QComboBox *AccountWindow::addHandlerBox(QGridLayout *grid, int row, int column)
{
    QWidget *area = headerArea();
    grid->addWidget(FormBoxes::label("经办人：", area), row, column);
    auto *box = new QComboBox(area);
    box->setObjectName(QStringLiteral("JBR"));
    box->setEditable(true);
    // The names read are added even when the read fails; the message waits until the event loop
    // runs, after the window is built.
    Outcome read;
    box->addItems(Accounts::employeeNames(&read));
    grid->addWidget(box, row, column + 1);
    bindField(QStringLiteral("JBR"), box);
    if (!read)
        QTimer::singleShot(0, this, [read] { prompt().info(read.text(), hint); });
    return box;
}

void AccountWindow::chooseCustomer()
{
    if (m_party)
        m_party->choose();
}

// The customer boxes follow the loaded document's editability before the code and account are
// shown.
void AccountWindow::afterLoad()
{
    if (m_party) {
        m_party->setEditable(document().isEditable());
        m_party->showCode();
    }
    showAccount();
}

// Pending grid edits are committed first so the step sees them; a failure is shown through
// showFailure and a success shows its message only when it has one.
void AccountWindow::runStep(Outcome (AccountWindow::*operation)())
{
    commitLineEdit();
    const Outcome o = (this->*operation)();
    if (!o) {
        showFailure(o);
        return;
    }
    if (!o.message.isEmpty())
        prompt().info(o.message, hint);
}

ReportData AccountWindow::printData() const
{
    ReportData data;
    data.header = document().headerValues();
    data.lines = document().lineRows();
    return data;
}

void AccountWindow::designRequested()
{
    // The format designer gets the document's data only when one is loaded, otherwise empty data.
    openPrintFormats({m_printCode}, this, document().isLoaded() ? printData() : ReportData());
}

// Check, then save, then print: a failed check or save stops before anything is printed.
void AccountWindow::printRequested()
{
    if (!document().isLoaded())
        return;
    commitLineEdit();
    if (const Outcome check = document().printCheck(); !check) {
        showFailure(check);
        return;
    }
    if (!saveQuietly())
        return;
    const ReportData data = printData();
    printDocument(m_printCode, data, windowTitle());
    for (const QString &file : document().extraPrintouts())
        printTemplateFile(file, data, windowTitle());
}
