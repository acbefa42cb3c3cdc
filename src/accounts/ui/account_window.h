#pragma once
#include "print/report_data.h"
#include "ui/document_window.h"

class QComboBox;
class QGridLayout;
class QLineEdit;
class PartyBox;

// What the member-account windows (收款单, 客户充值单, 兑换积分单) share on
// top of the document window: the customer row (a PartyBox: code box
// "KHBM", "..." "khxz" opening the customer picker, the name beside it), the
// 经办人 drop-down, the audit and its cancel as the two step buttons, and
// printing and designing through the document's print code (its print check
// and extra printouts are the document's hooks).
//
// The customer code box is looked up exactly by code, or (loose search) by
// code, card, name, pinyin or telephone containing the text. An unknown code
// says "您所输入的编码不存在！" and leaves the document without customer
// (code, name and what follows the customer emptied). Customer, picker and
// lines are frozen while the document is audited.
class AccountWindow : public DocumentWindow
{
    Q_OBJECT
public:
    AccountWindow(const QString &caption, Document *document, const QString &printCode, QWidget *parent = nullptr);

public Q_SLOTS:
    // "...": the customer picker.
    void chooseCustomer();

protected:
    // The header grid with 单号 and 日期 on its first row.
    QGridLayout *startHeader();
    // Called once the header is laid out: Enter in a header box moves to the
    // next one (Enter in 单号 loads the number typed there and stays).
    void finishHeader();
    // 备注 (at most 100 characters) at `row`.
    void addRemarks(QGridLayout *grid, int row);
    // Lays out 客户 (code, "...", the name box bound to nameField) at row `row` of the header grid.
    void addCustomerRow(QGridLayout *grid, int row, const char *nameField);
    // A drop-down of the employees bound to JBR ("请在“基础资料-员工资料”中输入至少一个有姓名的员工" when none).
    QComboBox *addHandlerBox(QGridLayout *grid, int row, int column);
    void setLooseCustomerSearch(bool on) { m_loose = on; }
    QLineEdit *customerCodeBox() const;

    // The document's operations the base calls.
    virtual Outcome setCustomer(const QString &code) = 0;
    virtual Outcome audit() = 0;
    virtual Outcome cancelAudit() = 0;
    // What the template sees.
    virtual ReportData printData() const;
    // After a customer was set, or a document loaded: the member's boxes.
    virtual void showAccount() {}

    void afterLoad() override;
    void designRequested() override;
    void printRequested() override;

private:
    void runStep(Outcome (AccountWindow::*operation)());

    QString m_printCode;
    PartyBox *m_party = nullptr;
    bool m_loose = false;
};
