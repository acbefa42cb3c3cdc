#pragma once
#include "ui/document_window.h"

#include <QPointer>
#include <optional>

class OrderDocument;
class QComboBox;
class QLabel;
class QLineEdit;
class PartyBox;
class TBMSZ;

// Txsd (婚礼订单): the wedding order on the document window family. The
// window binds the boxes to OrderDocument and shows what its operations
// return; every rule lives in the document.
//
// - Customer: a PartyBox; the code box "KHBM" is looked up when it is left
//   with a text other than the order's customer (code, card, name, pinyin or
//   telephone containing it): one match becomes the customer, several open
//   the customer picker on the text, none says "您所输入的编码不存在！" and
//   empties the customer. "..." ("khxz", F2) opens the picker; 添加新客户 the
//   add-member dialog. One lookup and one picker at a time. The name box is
//   typed into only for the walk-in "999".
// - Lines: the quick entry "TXMXZ" (Enter or 选择商品, F3 focuses it), the
//   package box "TXXZ", the grid's "..." on 商品编码; a double click on a
//   line shows the product's picture.
// - Stages: the amount box "Edit1" (F4) and the method "ComboBox2"; the step
//   buttons, each running its operation; F5 (print) / F6 (no print) / "/"
//   run 完成场布, F7 收取尾款, F8 the cash drawer (administrator only). What
//   follows a step (print, drawer, new order) follows only a step that was
//   booked. A final payment that leaves a debt is asked about first when the
//   document says so.
// - Printing: 打印 (right "16"), 场布收据, 流程打印, 订金收据, 尾款收据, 设计,
//   打印设置; the document's print check and extra printouts apply.
class Txsd : public DocumentWindow
{
    Q_OBJECT
public:
    explicit Txsd(QWidget *parent = nullptr);
    ~Txsd() override;

    OrderDocument &order() const;

public Q_SLOTS:
    // "..." / F2: the customer picker.
    void chooseCustomer();
    // 添加新客户.
    void addCustomer();
    // 选择商品 / Enter in the quick-entry box.
    void runQuickEntry();
    // 打印[&P] and 场布收据: the order through its template or the fixed receipt.
    bool printOrder();
    // 流程打印 ("xsd_l"), 订金收据 ("xsd_y"), 尾款收据 ("xsd_q"): saved, then printed silently.
    bool printReceipt(const QString &code);
    // F8.
    void openDrawer();
    // Navigator insert: an empty line at the end (none while the order is booked).
    void insertLine() override;

protected:
    Outcome createDocument() override;
    void afterNew() override;
    void afterLoad() override;
    void designRequested() override;
    void printRequested() override;
    void lineActivated(int row) override;
    void showEvent(QShowEvent *event) override;
    bool keyPressed(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildBottom();
    void fillLists(bool tellFailure);
    void applyCustomer(const QString &code);
    void showCustomer();
    void showTotals();
    // Gives every step button of the order its operation.
    void installSteps();
    void decorationDone(QString printMode);
    bool stepBooked(const Outcome &outcome, const QString &caption = QStringLiteral("提示"));
    // The typed amount (empty counts as 0); text that is no number is refused
    // with "请输入数字！" and gives nothing, so that nothing is booked.
    std::optional<double> takeAmount();
    void drawerAfterStep();
    bool printPreparedOrder();

    void placePicked(const QString &code);

    OrderDocument *m_order;
    PartyBox *m_party = nullptr;
    QLineEdit *m_khbm = nullptr;
    QLineEdit *m_khmc = nullptr;
    QComboBox *m_priceLevel = nullptr;
    QLineEdit *m_balance = nullptr;
    QLineEdit *m_debt = nullptr;
    QComboBox *m_packages = nullptr;
    QComboBox *m_hotel = nullptr;
    QList<QComboBox *> m_staff;
    QLineEdit *m_quick = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_method = nullptr;
    QHash<QString, QLineEdit *> m_money; // header field → read-only box shown "0.00"
    QLineEdit *m_points = nullptr;
    QWidget *m_double = nullptr;
    QWidget *m_single = nullptr;
    QWidget *m_pickButton = nullptr;
    QWidget *m_addCustomer = nullptr;
    QWidget *m_customerButton = nullptr;
    QPointer<TBMSZ> m_settings;
    QString m_printMode = QStringLiteral("F"); // "T1" after F5, "T2" after F6
    bool m_inPicker = false;
    bool m_listsRead = false;
};
