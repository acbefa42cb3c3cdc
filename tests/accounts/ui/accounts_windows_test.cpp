#include "orders/order_fixture.h"

#include "accounts/receipt_document.h"
#include "accounts/redemption_document.h"
#include "accounts/topup_document.h"
#include "accounts/ui/receipt_window.h"
#include "accounts/ui/redemption_window.h"
#include "accounts/ui/topup_window.h"
#include "support/cell_typing.h"
#include "ui/grid_view.h"
#include "ui/print_sequences.h"
#include "ui/pickers.h"
#include "ui/row_model.h"

#include <QApplication>
#include <functional>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class AccountsWindowsTest : public OrderFixture
{
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        installPrintOutput(&printed);
        // The picker a loose search opens on several matches: the test's own answer.
        Pickers::add("customer", [this](QWidget *, const QString &typed) -> std::optional<QVariantMap> {
            pickerTexts << typed;
            return QVariantMap{{"BM", "K1"}};
        });
    }
    void TearDown() override
    {
        delete window.data();
        Pickers::remove("customer");
        installPrintOutput(nullptr);
        OrderFixture::TearDown();
    }
    template <typename W> W *open()
    {
        auto *w = new W;
        window = w;
        w->show();
        return w;
    }
    void typeCustomer(const QString &text)
    {
        auto *box = window->findChild<QLineEdit *>("KHBM");
        box->setText(text);
        Q_EMIT box->editingFinished();
    }
    QPushButton *button(const char *name) { return window->findChild<QPushButton *>(name); }

    QPointer<QWidget> window;
    RecordingPrintOutput printed;
    QStringList pickerTexts;
};

TEST_F(AccountsWindowsTest, AReceiptIsFilledPaidFromStoredValueAuditedAndFrozen)
{
    savedOrder({"P2"}); // 500 for K1 (balance 300)
    ASSERT_TRUE(order->completeDecoration(300, "现金")); // owes 200
    auto *w = open<Tskd>();
    ASSERT_TRUE(w->newDocument());
    typeCustomer("K1");
    ReceiptDocument &r = w->receipt();
    ASSERT_EQ(r.lineCount(), 1);
    EXPECT_EQ(w->findChild<QLineEdit *>("E_zhye")->text(), "300.00");
    w->findChild<QCheckBox *>("CheckBox1")->setChecked(true);
    EXPECT_DOUBLE_EQ(r.headerNumber("CS"), 200);

    button("BitBtn_sh")->click();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("审核通过成功！"));
    EXPECT_FALSE(button("BitBtn_sh")->isEnabled());
    EXPECT_TRUE(button("BitBtn_fsh")->isEnabled());
    EXPECT_FALSE(w->findChild<QLineEdit *>("KHBM")->isEnabled());
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 100);
    EXPECT_DOUBLE_EQ(memberValue("ZHQK"), 0);

    button("deleteButton")->click();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("当前单据已“收款确认”不能删除！"));
    button("printButton")->click();
    ASSERT_EQ(printed.entries.size(), 1u);
    EXPECT_TRUE(printed.entries[0].job.html.contains(r.number()));

    // Reopened by number, it shows its own member's balance and the stored-value tick.
    const QString number = r.number();
    w->openNumber(QString());
    w->openNumber(number);
    EXPECT_TRUE(w->findChild<QCheckBox *>("CheckBox1")->isChecked());
    EXPECT_EQ(w->findChild<QLineEdit *>("E_zhye")->text(), "100.00");
}

// An unknown code leaves the document without customer: code box, name and
// the document's customer are emptied, a receipt drops the previous member's
// lines, and a save never goes to the member shown before.
TEST_F(AccountsWindowsTest, ASaveAfterAnUnknownCodeNeverGoesToThePreviousCustomer)
{
    savedOrder({"P2"});
    ASSERT_TRUE(order->completeDecoration(300, "现金")); // K1 owes 200: the receipt gets a line
    struct Case
    {
        const char *table;
        const char *nameField;
        std::function<DocumentWindow *()> open;
    };
    const Case cases[] = {
        {"skd_zb", "KHMC", [this] { return static_cast<DocumentWindow *>(open<Tskd>()); }},
        {"czd_zb", "KH", [this] { return static_cast<DocumentWindow *>(open<TCZD>()); }},
        {"djf_zb", "KH", [this] { return static_cast<DocumentWindow *>(open<TDXJFD>()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        DocumentWindow *w = c.open();
        ASSERT_TRUE(w->newDocument());
        typeCustomer("K1");
        ASSERT_EQ(w->document().headerText("KHBM"), "K1");
        typeCustomer("nobody");
        EXPECT_EQ(prompt->last(), QString::fromUtf8("您所输入的编码不存在！"));
        EXPECT_TRUE(w->findChild<QLineEdit *>("KHBM")->text().isEmpty());
        EXPECT_TRUE(w->document().headerText("KHBM").isEmpty());
        EXPECT_TRUE(w->document().headerText(c.nameField).isEmpty());
        EXPECT_TRUE(w->findChild<QLineEdit *>(c.nameField)->text().isEmpty());
        EXPECT_EQ(w->document().lineCount(), 0);
        EXPECT_FALSE(w->save());
        EXPECT_EQ(Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE KHBM = 'K1'").arg(c.table)).toInt(), 0);
        delete window.data();
    }
}

TEST_F(AccountsWindowsTest, ATopUpFindsItsMemberLooselySavesSilentlyAndAudits)
{
    member("K3", "王五", "13812345678", 0, 0, "");
    auto *w = open<TCZD>();
    ASSERT_TRUE(w->newDocument());
    typeCustomer("138"); // K1 and K3: the picker opens on the text
    EXPECT_EQ(pickerTexts, QStringList{"138"});
    EXPECT_EQ(w->topUp().headerText("KHBM"), "K1");
    EXPECT_EQ(w->findChild<QLineEdit *>("E_zhye")->text(), "300.00");
    typeCustomer("nobody");
    EXPECT_EQ(prompt->last(), QString::fromUtf8("您所输入的编码不存在！"));
    EXPECT_TRUE(w->findChild<QLineEdit *>("KHBM")->text().isEmpty());
    typeCustomer("K1");

    auto *je = w->findChild<QLineEdit *>("JE");
    QTest::keyClicks(je, "1000");
    Q_EMIT je->editingFinished();
    auto *zs = w->findChild<QLineEdit *>("ZS");
    QTest::keyClicks(zs, "200");
    Q_EMIT zs->editingFinished();
    EXPECT_EQ(w->findChild<QLineEdit *>("ZJE")->text(), "1200.00");
    prompt->clear();
    button("saveButton")->click();
    EXPECT_TRUE(prompt->shown.empty()); // a top-up's save says nothing
    EXPECT_FALSE(w->topUp().isNew());
    button("BitBtn_sh")->click();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("审核成功！"));
    EXPECT_DOUBLE_EQ(memberValue("ZHYE"), 1500);
}

TEST_F(AccountsWindowsTest, ARedemptionAuditsFromItsLines)
{
    Db::execSql("INSERT INTO bm_jfsp (BM, MC, DW, JF, KCSL) VALUES ('G1', 'cup', 'x', 200, 10)");
    Db::execSql("UPDATE bm_kh SET ZJF = 500, SYJF = 500 WHERE BM = 'K1'");
    auto *w = open<TDXJFD>();
    ASSERT_TRUE(w->newDocument());
    EXPECT_EQ(w->redemption().headerText("KHBM"), "999"); // the company's default customer
    typeCustomer("K1");
    EXPECT_EQ(w->findChild<QLineEdit *>("E_syjf")->text(), "500");
    RedemptionDocument &d = w->redemption();
    const int row = d.appendLine();
    ASSERT_TRUE(d.setLineGood(row, "G1"));
    d.lines()->setValue(row, "SL", 2.0);
    EXPECT_EQ(w->findChild<QLineEdit *>("BCJF")->text().toDouble(), 400);
    button("BitBtn_sh")->click();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("审核通过成功！"));
    EXPECT_DOUBLE_EQ(memberValue("SYJF"), 100);
    Db::execSql("UPDATE bm_yg SET qxqt = '' WHERE BM = '000'");
    button("BitBtn_fsh")->click();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("您没有权限取消审核，请联系管理员！"));
}

// 经办人 and 制单人 of a receipt's lines show the administrator's whole name.
TEST_F(AccountsWindowsTest, AReceiptLineShowsItsStaffWhole)
{
    savedOrder({"P2"});
    ASSERT_TRUE(order->completeDecoration(300, "现金"));
    auto *w = open<Tskd>();
    w->resize(851, 628);
    ASSERT_TRUE(w->newDocument());
    typeCustomer("K1");
    auto *view = w->findChild<QTableView *>("grid");
    ASSERT_NE(view, nullptr);
    const QString name = QString::fromUtf8("系统管理员");
    ASSERT_EQ(w->receipt().lines()->value(0, w->receipt().lines()->fieldIndex("JBR")).toString(), name);
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
        if (title == QString::fromUtf8("经办人") || title == QString::fromUtf8("制单人"))
            EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(name) + 6) << title.toStdString();
    }
}

// Enter walks the header's boxes as Tab would, past the read-only ones and the
// "..." button, in each of the three windows.
TEST_F(AccountsWindowsTest, EnterMovesThroughTheHeaderBoxes)
{
    struct Case
    {
        const char *window;
        std::function<QWidget *()> open;
        QStringList walk; // from the customer code on
    };
    const Case cases[] = {
        {"Tskd", [this] { return open<Tskd>(); }, {"KHBM", "JBR", "CheckBox1", "BZ"}},
        {"TCZD", [this] { return open<TCZD>(); }, {"KHBM", "JE", "ZS", "ZSJF", "BZ"}},
        {"TDXJFD", [this] { return open<TDXJFD>(); }, {"KHBM", "JBR", "BZ"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        QWidget *w = c.open();
        QApplication::setActiveWindow(w);
        w->findChild<QWidget *>("KHBM")->setFocus();
        for (int i = 1; i < c.walk.size(); ++i) {
            QWidget *from = QApplication::focusWidget();
            ASSERT_NE(from, nullptr);
            QTest::keyClick(from, Qt::Key_Return);
            QWidget *now = QApplication::focusWidget();
            // An editable drop-down's own line edit holds the focus for it.
            if (now && qobject_cast<QLineEdit *>(now) && now->parentWidget() &&
                now->parentWidget()->objectName() == c.walk[i])
                now = now->parentWidget();
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->objectName(), c.walk[i]) << "after " << c.walk[i - 1].toStdString();
        }
        EXPECT_TRUE(pickerTexts.isEmpty()); // Enter never opened the picker
        // Enter in the number box loads what is typed there and stays.
        auto *number = w->findChild<QLineEdit *>("Edit_id");
        number->setFocus();
        QTest::keyClick(number, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), number);
        delete window.data();
    }
}

// Letters typed into a receipt line's 本次收款 are refused once the editor
// has closed: "请输入数字！" shown once, the window alive, the cursor back on
// the cell, the amount typed before and the other unsaved edits kept.
TEST_F(AccountsWindowsTest, ALetterInAReceiptAmountIsRefusedAndTheReceiptStays)
{
    savedOrder({"P2"});
    ASSERT_TRUE(order->completeDecoration(300, "现金")); // owes 200
    auto *w = open<Tskd>();
    ASSERT_TRUE(w->newDocument());
    typeCustomer("K1");
    ReceiptDocument &r = w->receipt();
    ASSERT_EQ(r.lineCount(), 1);
    auto *note = w->findChild<QLineEdit *>("BZ");
    ASSERT_NE(note, nullptr);
    note->setFocus();
    for (const QChar c : QString::fromUtf8("月底结清"))
        QTest::sendKeyEvent(QTest::Click, note, Qt::Key_unknown, QString(c), Qt::NoModifier);
    GridView *view = w->lineView();
    const QModelIndex amount = view->model()->index(0, w->lineModel()->columnOf("BCSK"));
    bool boxOverEditor = false;
    CellTyping::watchForBoxOverEditor(*prompt, view, &boxOverEditor);
    prompt->clear();
    ASSERT_TRUE(CellTyping::typeIntoCell(view, amount, "150"));
    ASSERT_TRUE(prompt->shown.empty()) << prompt->last().toStdString();

    ASSERT_TRUE(CellTyping::typeIntoCell(view, amount, "abc"));
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(prompt->texts_shown(), QStringList{QString::fromUtf8("请输入数字！")});
    EXPECT_FALSE(boxOverEditor) << "a box was shown while the cell's editor was open";
    EXPECT_EQ(view->currentIndex(), amount);
    EXPECT_DOUBLE_EQ(r.lines()->value(0, "BCSK").toDouble(), 150);
    EXPECT_DOUBLE_EQ(r.headerNumber("SS"), 150);
    EXPECT_EQ(r.headerText("BZ"), QString::fromUtf8("月底结清"));
    EXPECT_TRUE(r.isUnsaved());
}

// An unknown goods code typed into a redemption line is refused with
// "您输入的编码不存！" once the editor has closed, and the blank line goes, as
// with the picker. A blank line left by the navigator never blocks the audit:
// it is dropped before the save.
TEST_F(AccountsWindowsTest, ARedemptionDropsBlankLines)
{
    Db::execSql("INSERT INTO bm_jfsp (BM, MC, DW, JF, KCSL) VALUES ('G1', 'cup', 'x', 100, 10)");
    Db::execSql("UPDATE bm_kh SET ZJF = 500, SYJF = 500 WHERE BM = 'K1'");
    auto *w = open<TDXJFD>();
    ASSERT_TRUE(w->newDocument());
    typeCustomer("K1");
    RedemptionDocument &d = w->redemption();
    GridView *view = w->lineView();
    auto at = [&](int row, const char *field) { return view->model()->index(row, w->lineModel()->columnOf(field)); };
    bool boxOverEditor = false;
    CellTyping::watchForBoxOverEditor(*prompt, view, &boxOverEditor);

    w->insertLine();
    ASSERT_EQ(d.lineCount(), 1);
    prompt->clear();
    ASSERT_TRUE(CellTyping::typeIntoCell(view, at(0, "SPBM"), "NOPE"));
    EXPECT_EQ(prompt->texts_shown(), QStringList{QString::fromUtf8("您输入的编码不存！")});
    EXPECT_EQ(prompt->shown.at(0).icon, Prompt::Icon::Information);
    EXPECT_EQ(d.lineCount(), 0);
    EXPECT_FALSE(boxOverEditor);

    w->insertLine();
    ASSERT_TRUE(CellTyping::typeIntoCell(view, at(0, "SPBM"), "G1"));
    ASSERT_EQ(d.lines()->value(0, "SPMC").toString(), "cup");
    w->insertLine(); // left blank
    ASSERT_EQ(d.lineCount(), 2);
    prompt->clear();
    button("BitBtn_sh")->click();
    EXPECT_EQ(prompt->last(), QString::fromUtf8("审核通过成功！"));
    EXPECT_DOUBLE_EQ(memberValue("SYJF"), 400);
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM djf_mx WHERE ID = ?", {d.number()}).toInt(), 1);
}

} // namespace
