// Txsd, the wedding order window, driven as the counter staff drive it.
#include "orders/order_fixture.h"
#include "support/cell_typing.h"

#include "app/main_window.h"
#include "core/clock.h"
#include "core/home.h"
#include "core/session.h"
#include "core/settings.h"
#include "masterdata/ui/product_short_list.h"
#include "orders/ui/order_window.h"
#include "ui/print_sequences.h"
#include "ui/grid_footer.h"
#include "ui/grid_view.h"
#include "ui/message_prompt.h"
#include "ui/pickers.h"
#include "ui/row_model.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

class OrderWindowTest : public OrderFixture
{
protected:
    void SetUp() override
    {
        OrderFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        output = std::make_unique<RecordingPrintOutput>();
        installPrintOutput(output.get());
        // The customer picker answers for the user: the member it is told to pick.
        Pickers::add(QStringLiteral("customer"), [this](QWidget *, const QString &typed) -> std::optional<QVariantMap> {
            pickerTexts << typed;
            if (pickerAnswer.isEmpty())
                return std::nullopt;
            return QVariantMap{{QStringLiteral("BM"), pickerAnswer}};
        });
        window = new Txsd;
        window->show();
    }
    void TearDown() override
    {
        delete window.data();
        if (Txspx::instance())
            Txspx::instance()->close();
        Pickers::remove(QStringLiteral("customer"));
        installPrintOutput(nullptr);
        output.reset();
        OrderFixture::TearDown();
    }

    template <typename T = QLineEdit>
    T *box(const char *name) const
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton *button(const char *name) const { return box<QPushButton>(name); }
    OrderDocument &doc() const { return window->order(); }

    void typeCustomer(const QString &text)
    {
        QLineEdit *code = box("KHBM");
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, text);
        emit code->editingFinished(); // the box is left
    }
    void quickEntry(const QString &text)
    {
        QLineEdit *quick = box("TXMXZ");
        quick->setFocus();
        QTest::keyClicks(quick, text);
        QTest::keyClick(quick, Qt::Key_Return);
    }
    // 新增, customer K1, one wedding dress, saved.
    QString savedOrder()
    {
        button("addButton")->click();
        typeCustomer(QStringLiteral("K1"));
        quickEntry(QStringLiteral("HS"));
        EXPECT_TRUE(window->save());
        prompt->clear();
        return doc().number();
    }
    void setFlag(const char *key, bool on) { ASSERT_TRUE(App::settings().setValue("xsd", key, on ? "T" : "F")); }
    QByteArray drawerBytes() const
    {
        QFile f(homePath(QStringLiteral("drawer.bin")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QPointer<Txsd> window;
    std::unique_ptr<RecordingPrintOutput> output;
    QStringList pickerTexts;
    QString pickerAnswer;
};

TEST_F(OrderWindowTest, NewCustomerQuickEntrySaveAndReload)
{
    button("addButton")->click();
    const QString number = doc().number();
    EXPECT_EQ(box("Edit_id")->text(), number);
    EXPECT_EQ(box<QComboBox>("TXXZ")->currentText(), u("套系选择"));

    // None: said so, code and name emptied.
    typeCustomer(QStringLiteral("zzz"));
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("您所输入的编码不存在！")});
    EXPECT_TRUE(box("KHBM")->text().isEmpty());
    EXPECT_TRUE(box("KHMC")->text().isEmpty());

    // Several (both telephones hold "0000"): the picker opens on the text.
    pickerAnswer = QStringLiteral("K2");
    typeCustomer(QStringLiteral("0000"));
    EXPECT_EQ(pickerTexts, QStringList{QStringLiteral("0000")});
    EXPECT_EQ(box("KHMC")->text(), u("李四"));

    // One: taken at once, with the account shown; the name is the member's own.
    typeCustomer(QStringLiteral("1380000"));
    EXPECT_EQ(pickerTexts.size(), 1);
    EXPECT_EQ(box("KHBM")->text(), QStringLiteral("K1"));
    EXPECT_EQ(box("KHMC")->text(), u("张三"));
    EXPECT_FALSE(box("KHMC")->isEnabled());
    EXPECT_EQ(box("E_zhye")->text(), QStringLiteral("300.00"));

    // K1 has no price tier of its own: the level K2 chose stays (售价二).
    EXPECT_EQ(box<QComboBox>("ComboBox1")->currentText(), QStringLiteral("2"));

    // The quick entry places one match per line; K1's 0.9 applies where the product takes it.
    prompt->clear();
    quickEntry(QStringLiteral("HS"));
    quickEntry(QStringLiteral("HC"));
    EXPECT_TRUE(box("TXMXZ")->text().isEmpty());
    quickEntry(QStringLiteral("QQQ"));
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("您输入的商品不存在！")});
    EXPECT_EQ(box("TXMXZ")->text(), QStringLiteral("QQQ")); // kept for correcting
    box("TXMXZ")->clear();
    ASSERT_EQ(doc().lineCount(), 2);
    const RecordSet *lines = doc().lines();
    EXPECT_DOUBLE_EQ(lines->value(0, lines->fieldIndex("JE")).toDouble(), 72);  // 80 × 0.9
    EXPECT_DOUBLE_EQ(lines->value(1, lines->fieldIndex("JE")).toDouble(), 450); // no discount on this one
    EXPECT_EQ(box("ZJE")->text(), QStringLiteral("522.00"));
    GridFooter *footer = window->lineFooter();
    EXPECT_TRUE(footer->text(window->lineModel()->columnOf("JE")).contains(QStringLiteral("522.00")));
    EXPECT_EQ(footer->text(window->lineModel()->columnOf("SPBM")), u("合 计：2"));

    // Several products: the short list, and its pick lands on a line of its own.
    quickEntry(QStringLiteral("H"));
    Txspx *list = Txspx::instance();
    ASSERT_TRUE(list && list->isVisible());
    list->view()->setCurrentIndex(list->view()->model()->index(0, 0));
    list->pickCurrent();
    EXPECT_EQ(doc().lineCount(), 3);
    doc().lines()->removeRow(2);

    prompt->clear();
    ASSERT_TRUE(window->save());
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("保存成功！")});
    EXPECT_DOUBLE_EQ(stored("xsd_zb", "ZJE", number, "ID").toDouble(), 522);

    // Elsewhere, then back by the typed number and Enter.
    button("addButton")->click();
    EXPECT_NE(doc().number(), number);
    QLineEdit *id = box("Edit_id");
    id->setFocus();
    id->selectAll();
    QTest::keyClicks(id, number);
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_EQ(doc().number(), number);
    EXPECT_EQ(doc().lineCount(), 2);
    EXPECT_EQ(box("KHMC")->text(), u("张三"));
    EXPECT_EQ(box("ZJE")->text(), QStringLiteral("522.00"));
    EXPECT_EQ(box("E_zhye")->text(), QStringLiteral("300.00"));
    EXPECT_TRUE(footer->text(window->lineModel()->columnOf("JE")).contains(QStringLiteral("522.00")));
    EXPECT_FALSE(doc().isUnsaved());
}

// A four-character employee code makes a 17-character number: the box takes
// it whole, and Enter loads that order, not one cut at 16.
TEST_F(OrderWindowTest, ALongNumberTypedWithEnterLoadsItsOrder)
{
    addEmployee(QStringLiteral("0012"), u("小王"));
    Db::execSql("UPDATE bm_yg SET qxqt = '17' WHERE BM = '0012'");
    loginAs(QStringLiteral("0012"));
    delete window.data();
    window = new Txsd;
    window->show();

    const QString number = savedOrder();
    ASSERT_EQ(number.size(), 17);
    button("addButton")->click();
    ASSERT_NE(doc().number(), number);
    QLineEdit *id = box("Edit_id");
    ASSERT_FALSE(id->isReadOnly());
    id->setFocus();
    id->selectAll();
    QTest::keyClicks(id, number);
    EXPECT_EQ(id->text(), number);
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_EQ(doc().number(), number);
    EXPECT_EQ(doc().lineCount(), 1);
    EXPECT_EQ(box("KHMC")->text(), u("张三"));
    EXPECT_GE(id->width(), id->fontMetrics().horizontalAdvance(number)); // shown whole
}

TEST_F(OrderWindowTest, UnsavedEditsAreAskedForBeforeLoadingAndClosing)
{
    const QString first = savedOrder();
    const QString second = savedOrder();
    QLineEdit *remark = box("BZ");
    remark->setFocus();
    QTest::keyClicks(remark, QStringLiteral("note"));

    prompt->answer(Prompt::Answer::No);
    window->openNumber(first);
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("当前还没有保存，是否放弃修改？")});
    EXPECT_EQ(doc().number(), second);
    EXPECT_EQ(box("Edit_id")->text(), second);
    EXPECT_EQ(remark->text(), QStringLiteral("note"));

    prompt->clear();
    prompt->answer(Prompt::Answer::No);
    window->close();
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("当前还没有保存，是否关闭当前窗口？")});
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OrderWindowTest, AnotherWindowOpensTheOrderThroughTheMainWindow)
{
    const QString first = savedOrder();
    const QString second = savedOrder();
    delete window.data();
    ASSERT_TRUE(App::settings().setValue("dl", "srtx", "F"));
    Tform1 main;
    main.show();
    auto *opened = qobject_cast<Txsd *>(main.openDocument(QStringLiteral("Txsd"), first));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->order().number(), first);
    EXPECT_EQ(opened->order().lineCount(), 1);

    // The open window is reused; its edits are asked for before the next number replaces them.
    opened->findChild<QLineEdit *>("BZ")->insert(QStringLiteral("note"));
    prompt->clear();
    prompt->answer(Prompt::Answer::No);
    EXPECT_EQ(main.openDocument(QStringLiteral("Txsd"), second), opened);
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("当前还没有保存，是否放弃修改？")});
    EXPECT_EQ(opened->order().number(), first);
    prompt->answer(Prompt::Answer::Yes);
    main.openDocument(QStringLiteral("Txsd"), second);
    EXPECT_EQ(opened->order().number(), second);
    EXPECT_EQ(main.findChildren<Txsd *>().size(), 1);
}

TEST_F(OrderWindowTest, AnEmptyQuickEntryPicksAProductIntoTheLineWithoutOne)
{
    QStringList picks{QStringLiteral("P2"), QStringLiteral("88")};
    Pickers::add(QStringLiteral("product"), [&](QWidget *, const QString &) -> std::optional<QVariantMap> {
        return QVariantMap{{QStringLiteral("BM"), picks.takeFirst()}};
    });
    button("addButton")->click();
    window->insertLine(); // an empty line waiting for its product
    window->runQuickEntry();
    ASSERT_EQ(doc().lineCount(), 1);
    window->runQuickEntry(); // the current line has one now: a line of its own
    Pickers::remove(QStringLiteral("product"));
    ASSERT_EQ(doc().lineCount(), 2);
    const RecordSet *lines = doc().lines();
    EXPECT_EQ(lines->value(0, lines->fieldIndex("SPBM")).toString(), QStringLiteral("P2"));
    EXPECT_EQ(lines->value(1, lines->fieldIndex("SPBM")).toString(), QStringLiteral("88"));
}

TEST_F(OrderWindowTest, EnterInTheGridEndsTheCellAndMovesToTheNextColumn)
{
    button("addButton")->click();
    quickEntry(QStringLiteral("HS"));
    GridView *view = window->lineView();
    RowModel *m = window->lineModel();
    auto at = [&](const char *field) { return view->model()->index(0, m->columnOf(field)); };
    view->setCurrentIndex(at("SPBM"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->currentIndex(), at("SPMC"));

    // Typing a quantity: Enter writes it (the line follows) and moves on past the hidden area.
    view->setCurrentIndex(at("SL"));
    view->edit(at("SL"));
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("3"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    const RecordSet *lines = doc().lines();
    EXPECT_DOUBLE_EQ(lines->value(0, lines->fieldIndex("SL")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(lines->value(0, lines->fieldIndex("JE")).toDouble(), 299.97);
    EXPECT_EQ(view->currentIndex(), at("ZK"));
}

// A slip typed into a line's number cell (a letter, a pasted 400-digit number)
// is refused once the editor has closed: "请输入数字！" shown once, the window
// alive, the cursor back on the cell, the value and the line's amounts as they
// were, every other unsaved edit kept. A typed unknown product code is refused
// the same way and takes the blank line it was typed into with it.
TEST_F(OrderWindowTest, ASlipInALineCellIsRefusedAndTheOrderStays)
{
    button("addButton")->click();
    quickEntry(QStringLiteral("HS"));
    quickEntry(QStringLiteral("HC"));
    ASSERT_EQ(doc().lineCount(), 2);
    GridView *view = window->lineView();
    RowModel *m = window->lineModel();
    auto at = [&](int row, const char *field) { return view->model()->index(row, m->columnOf(field)); };
    auto line = [&](int row, const char *field) { return doc().lines()->value(row, field).toDouble(); };
    bool boxOverEditor = false;
    CellTyping::watchForBoxOverEditor(*prompt, view, &boxOverEditor);
    prompt->clear();
    ASSERT_TRUE(CellTyping::typeIntoCell(view, at(1, "SL"), QStringLiteral("2"))); // an edit that must survive
    ASSERT_TRUE(prompt->shown.empty()) << prompt->last().toStdString();
    ASSERT_DOUBLE_EQ(line(1, "SL"), 2);
    const double amount0 = line(0, "JE"), amount1 = line(1, "JE");
    ASSERT_GT(amount0, 0);
    ASSERT_DOUBLE_EQ(amount1, 2 * line(1, "DJ"));

    struct Case
    {
        const char *field;
        QString typed;
        bool pasted;
    };
    const Case cases[] = {{"SL", "x", false}, {"DJ", "x", false}, {"SL", QString(400, '9'), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field + std::string(" ") + c.typed.left(10).toStdString());
        const double before = line(0, c.field);
        prompt->clear();
        ASSERT_TRUE(CellTyping::typeIntoCell(view, at(0, c.field), c.typed, c.pasted));
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(prompt->texts_shown(), QStringList{u("请输入数字！")});
        EXPECT_DOUBLE_EQ(line(0, c.field), before);
        EXPECT_DOUBLE_EQ(line(0, "JE"), amount0);
        EXPECT_EQ(view->currentIndex(), at(0, c.field));
    }
    EXPECT_FALSE(boxOverEditor) << "a box was shown while the cell's editor was open";
    EXPECT_DOUBLE_EQ(line(1, "SL"), 2);
    EXPECT_DOUBLE_EQ(line(1, "JE"), amount1);
    EXPECT_TRUE(doc().isUnsaved());

    // An unknown code typed into a new line: said once, and the blank line goes.
    window->insertLine();
    ASSERT_EQ(doc().lineCount(), 3);
    prompt->clear();
    ASSERT_TRUE(CellTyping::typeIntoCell(view, at(2, "SPBM"), QStringLiteral("NOPE")));
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("您输入的编码不存在0！")});
    EXPECT_EQ(prompt->shown.at(0).icon, Prompt::Icon::Information);
    EXPECT_EQ(doc().lineCount(), 2);
    EXPECT_FALSE(boxOverEditor);
    EXPECT_TRUE(window->save());
}

// With the program's own message box, whose event loop runs while it stands:
// a letter typed into a line's 数量 is refused, the box dismissed with Enter as
// the counter staff do, and the window, its lines and its edits live on.
TEST_F(OrderWindowTest, ALetterInAQuantityIsRefusedByARealMessageBox)
{
    button("addButton")->click();
    quickEntry(QStringLiteral("HS"));
    quickEntry(QStringLiteral("HC"));
    ASSERT_EQ(doc().lineCount(), 2);
    GridView *view = window->lineView();
    const QModelIndex quantity = view->model()->index(0, window->lineModel()->columnOf("SL"));
    ASSERT_TRUE(CellTyping::typeIntoCell(view, view->model()->index(1, window->lineModel()->columnOf("SL")), "3"));

    MessagePrompt boxes;
    installPrompt(&boxes);
    QStringList dismissed;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            dismissed << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start(20);
    ASSERT_TRUE(CellTyping::typeIntoCell(view, quantity, "x"));
    for (int i = 0; i < 20 && dismissed.isEmpty(); ++i)
        QTest::qWait(20);
    answer.stop();
    installPrompt(prompt.get());

    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(dismissed, QStringList{u("请输入数字！")});
    const RecordSet *lines = doc().lines();
    EXPECT_DOUBLE_EQ(lines->value(0, "SL").toDouble(), 1);
    EXPECT_DOUBLE_EQ(lines->value(1, "SL").toDouble(), 3);
    EXPECT_EQ(view->currentIndex(), quantity);
    EXPECT_TRUE(window->save());
}

// The quick entry tells a search that found nothing apart from one that failed:
// "您输入的商品不存在！" for no match, "您输入的编码不存在3！" with the
// database's reason when the search could not run; the order is unchanged.
TEST_F(OrderWindowTest, QuickEntryTellsNoMatchApartFromAFailedSearch)
{
    button("addButton")->click();
    quickEntry(QStringLiteral("HS"));
    prompt->clear();
    quickEntry(QStringLiteral("QQQ"));
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("您输入的商品不存在！")});
    box("TXMXZ")->clear();

    Db::execSql("ALTER TABLE bm_sp RENAME TO bm_sp_away");
    prompt->clear();
    quickEntry(QStringLiteral("HC"));
    Db::execSql("ALTER TABLE bm_sp_away RENAME TO bm_sp");
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->last().startsWith(u("您输入的编码不存在3！\n"))) << prompt->last().toStdString();
    EXPECT_TRUE(prompt->last().contains(QStringLiteral("bm_sp"))) << prompt->last().toStdString();
    EXPECT_EQ(prompt->shown.at(0).caption, u("提示"));
    EXPECT_EQ(doc().lineCount(), 1);
}

TEST_F(OrderWindowTest, DecorationPrintsByItsKeyAndOnlyWhenBooked)
{
    ASSERT_TRUE(App::settings().setValue("xsd", "tcqx1", "LPT1"));
    ASSERT_TRUE(App::settings().setValue("port", "LPT1", homePath(QStringLiteral("drawer.bin"))));
    setFlag("tcqx", true);
    setFlag("yl", true);
    struct Case
    {
        const char *how;
        bool skdy;
        bool printed;
    };
    const Case cases[] = {
        {"F5", false, true},
        {"F6", true, false},
        {"button", true, true},
        {"button", false, false},
        {"/", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.skdy ? " skdy" : ""));
        setFlag("skdy", c.skdy);
        const QString number = savedOrder();
        output->entries.clear();
        QFile::remove(homePath(QStringLiteral("drawer.bin")));
        QLineEdit *amount = box("Edit1");
        amount->setText(QStringLiteral("50"));
        const QString how = QString::fromLatin1(c.how);
        if (how == QLatin1String("F5"))
            QTest::keyClick(box("BZ"), Qt::Key_F5);
        else if (how == QLatin1String("F6"))
            QTest::keyClick(box("BZ"), Qt::Key_F6);
        else if (how == QLatin1String("/"))
            QTest::keyClick(box("BZ"), '/');
        else
            button("BitBtn_sh")->click();
        EXPECT_EQ(stored("xsd_zb", "SH", number, "ID").toString(), QStringLiteral("T"));
        EXPECT_DOUBLE_EQ(stored("xsd_zb", "SS", number, "ID").toDouble(), 50);
        EXPECT_TRUE(prompt->saw(u("审核通过成功！")));
        EXPECT_EQ(prompt->shown.front().caption, u("提示："));
        EXPECT_EQ(output->entries.size(), c.printed ? 1u : 0u);
        EXPECT_EQ(prompt->saw(u("打印成功")), c.printed);
        EXPECT_FALSE(drawerBytes().isEmpty());
        EXPECT_TRUE(amount->text().isEmpty());
        EXPECT_FALSE(button("BitBtn_sh")->isEnabled());
        EXPECT_TRUE(button("BitBtn_fsh")->isEnabled());
        // "/" typed into a box never reaches it.
        EXPECT_FALSE(box("BZ")->text().contains(QLatin1Char('/')));
    }
}

TEST_F(OrderWindowTest, AFailedDecorationPrintsNothingOpensNothingAndKeepsTheAmount)
{
    ASSERT_TRUE(App::settings().setValue("xsd", "tcqx1", "LPT1"));
    ASSERT_TRUE(App::settings().setValue("port", "LPT1", homePath(QStringLiteral("drawer.bin"))));
    for (const char *key : {"tcqx", "skdy", "zdkd", "NOFKC"})
        setFlag(key, true);
    const QString number = savedOrder();
    Db::execSql("UPDATE bm_sp SET KCSL = 0 WHERE BM = 'P1'");
    const QString before = snapshot();

    box("Edit1")->setText(QStringLiteral("50"));
    QTest::keyClick(box("BZ"), Qt::Key_F5);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->last().startsWith(u("审核通过失败！")));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(output->entries.empty());
    EXPECT_TRUE(drawerBytes().isEmpty());
    EXPECT_EQ(doc().number(), number); // no new order started
    EXPECT_EQ(box("Edit1")->text(), QStringLiteral("50"));

    // F5 chose the print of that attempt only: with stock back and skdy off, the button prints nothing.
    Db::execSql("UPDATE bm_sp SET KCSL = 10 WHERE BM = 'P1'");
    setFlag("skdy", false);
    setFlag("zdkd", false);
    button("BitBtn_sh")->click();
    EXPECT_EQ(stored("xsd_zb", "SH", number, "ID").toString(), QStringLiteral("T"));
    EXPECT_TRUE(output->entries.empty());
    EXPECT_FALSE(drawerBytes().isEmpty());
}

// The amount box lets digits, "." and "-" through one by one; what they make
// together may be no number. Each step then books nothing and says so.
TEST_F(OrderWindowTest, AnAmountThatIsNoNumberBooksNothing)
{
    savedOrder();
    const char *steps[] = {"BitBtn_YY", "BitBtn_sh", "BitBtn_qx"}; // 预约, 完成场布, 收取尾款
    for (const char *step : steps) {
        SCOPED_TRACE(step);
        // Text that is no number, and one no money column holds to the cent.
        const std::pair<const char *, const char *> cases[] = {
            {"1-2", "请输入数字！"}, {"1..5", "请输入数字！"}, {"-", "请输入数字！"},
            {"999999999999999999999999999999999999999999999999999999999999", "输入的数值超出范围！"}};
        for (const auto &[typed, refusal] : cases) {
            SCOPED_TRACE(typed);
            const QString before = snapshot();
            QLineEdit *amount = box("Edit1");
            amount->setFocus();
            amount->clear();
            QTest::keyClicks(amount, QString::fromLatin1(typed));
            ASSERT_EQ(amount->text(), QString::fromLatin1(typed));
            prompt->clear();
            button(step)->click();
            EXPECT_EQ(prompt->texts_shown(), QStringList{u(refusal)});
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(amount->text(), QString::fromLatin1(typed));
        }
        // Empty books 0, as before, and opens the next step.
        box("Edit1")->clear();
        prompt->clear();
        button(step)->click();
        EXPECT_FALSE(prompt->texts_shown().contains(u("请输入数字！")));
    }
    EXPECT_EQ(stored("xsd_zb", "SH", doc().number(), "ID").toString(), QStringLiteral("T"));
    EXPECT_EQ(stored("xsd_zb", "QX", doc().number(), "ID").toString(), QStringLiteral("T"));
}

// With qk a final payment that leaves a debt is asked about by the window:
// No books nothing and keeps the amount, Yes (here through F7) books it.
TEST_F(OrderWindowTest, AFinalPaymentLeavingADebtAsksFirst)
{
    savedOrder();
    button("BitBtn_sh")->click(); // booked with nothing paid: the whole order is owed
    const QString number = doc().number();
    ASSERT_EQ(stored("xsd_zb", "SH", number, "ID").toString(), QStringLiteral("T"));
    setFlag("qk", true);
    const QString before = snapshot();
    box("Edit1")->setText(QStringLiteral("1"));
    prompt->clear();
    prompt->answer(Prompt::Answer::No);
    button("BitBtn_qx")->click();
    EXPECT_TRUE(prompt->saw(u("当前单据存在欠款，是否继续审核？")));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(box("Edit1")->text(), QStringLiteral("1"));

    prompt->answer(Prompt::Answer::Yes);
    QTest::keyClick(box("Edit1"), Qt::Key_F7);
    EXPECT_EQ(stored("xsd_zb", "QX", number, "ID").toString(), QStringLiteral("T"));
    EXPECT_DOUBLE_EQ(stored("xsd_zb", "QXSK", number, "ID").toDouble(), 1);
}

// A counter's 1024 × 768 screen gives the order window about 850 × 628 in the
// main window's work area: every box keeps its room, eight lines show, and the
// footer's total and every column title are whole.
TEST_F(OrderWindowTest, ACountersScreenShowsEveryBoxAndEightLines)
{
    const QSize workArea(851, 628);
    EXPECT_LE(window->minimumSizeHint().width(), workArea.width());
    EXPECT_LE(window->minimumSizeHint().height(), workArea.height());
    window->resize(workArea);
    button("addButton")->click();
    typeCustomer(QStringLiteral("K1"));
    for (int i = 0; i < 10; ++i)
        doc().placeProduct(QStringLiteral("P2"), -1);
    QCoreApplication::processEvents();

    GridView *view = window->lineView();
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    EXPECT_GE(view->viewport()->height() / rowHeight, 8);
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
        if (!view->isColumnHidden(c))
            EXPECT_GE(view->columnWidth(c), view->horizontalHeader()->fontMetrics().horizontalAdvance(title))
                << title.toStdString();
    }
    // The total of 金额 lies within the visible part of the grid.
    const int je = window->lineModel()->columnOf("JE");
    const QString total = window->lineFooter()->text(je);
    EXPECT_TRUE(total.contains(QStringLiteral("5000.00")));
    EXPECT_GE(view->viewport()->width() - view->horizontalHeader()->sectionViewportPosition(je),
              view->fontMetrics().horizontalAdvance(total) + 6);
    // Each caption of the paid amounts stands clear of its box.
    for (const char *field : {"SS", "HK"}) {
        QLineEdit *b = box(field);
        const QLabel *caption = nullptr;
        for (QLabel *l : b->parentWidget()->findChildren<QLabel *>())
            if (l->geometry().center().y() >= b->geometry().top() && l->geometry().center().y() <= b->geometry().bottom())
                caption = l;
        ASSERT_NE(caption, nullptr) << field;
        EXPECT_LE(caption->geometry().left() + caption->fontMetrics().horizontalAdvance(caption->text()),
                  b->geometry().left())
            << field;
    }
}

TEST_F(OrderWindowTest, RightsOfTheUserShapeTheWindow)
{
    struct Case
    {
        const char *user;
        const char *rights;
        bool numberTyped, mayPrint, seesCost, typesPrices;
    };
    // The administrator has no exemption from these rights: his row lists them too.
    const Case cases[] = {
        {"005", "", false, false, false, false},
        {"005", "10141617", true, true, true, true},
        {"005", "16", false, true, false, false},
        {"000", "QX-16,17,", true, true, false, false},
        {"000", "QX-10,14,16,17,", true, true, true, true},
    };
    addEmployee(QStringLiteral("005"), u("小李"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.rights);
        Db::execSql("UPDATE bm_yg SET qxqt = ? WHERE BM = ?", {QString::fromLatin1(c.rights), QString::fromLatin1(c.user)});
        loginAs(QString::fromLatin1(c.user));
        Txsd w;
        w.show();
        EXPECT_EQ(!w.numberBox()->isReadOnly(), c.numberTyped);
        EXPECT_EQ(w.findChild<QPushButton *>("printButton")->isEnabled(), c.mayPrint);
        EXPECT_EQ(w.findChild<QPushButton *>("receiptButton")->isEnabled(), c.mayPrint);
        RowModel *m = w.lineModel();
        EXPECT_EQ(!w.lineView()->isColumnHidden(m->columnOf("JJ")), c.seesCost);
        EXPECT_EQ(!w.lineView()->isColumnHidden(m->columnOf("ML")), c.seesCost);
        w.newDocument();
        w.order().placeProduct(QStringLiteral("P1"), -1);
        const QModelIndex price = w.lineView()->model()->index(0, m->columnOf("ZQDJ"));
        EXPECT_EQ(bool(price.flags() & Qt::ItemIsEditable), c.typesPrices);
        // A payment method and a key need no right: F8 is the administrator's alone.
        prompt->clear();
        if (QString::fromLatin1(c.user) != QStringLiteral("000")) {
            QTest::keyClick(w.numberBox(), Qt::Key_F8);
            EXPECT_EQ(prompt->texts_shown(), QStringList{u("本功能仅管理员可用！")});
        }
        prompt->answer(Prompt::Answer::Yes);
        w.close();
    }
}

} // namespace

namespace {

TEST_F(OrderWindowTest, PrintingFollowsTheSettings)
{
    ASSERT_TRUE(App::settings().setValue("port", "LPT1", homePath(QStringLiteral("receipt.bin"))));
    setFlag("yl", true);

    // Neither deposit nor decoration: refused under dyqx; a deposit alone is enough.
    setFlag("dyqx", true);
    savedOrder();
    button("printButton")->click();
    EXPECT_EQ(prompt->last(), u("本单据未审核，不能打印！"));
    EXPECT_TRUE(output->entries.empty());
    box("Edit1")->setText(QStringLiteral("100"));
    button("BitBtn_YY")->click();
    prompt->clear();
    button("printButton")->click();
    EXPECT_EQ(output->entries.size(), 1u);
    EXPECT_EQ(prompt->last(), u("打印成功"));

    // The fixed receipt on the port, then the extra template of dyld1.
    setFlag("gdxp", true);
    setFlag("dyld1", true);
    ASSERT_TRUE(App::settings().setValue("xsd", "dyld1_DZ", "xsd_l.html"));
    output->entries.clear();
    prompt->clear();
    button("printButton")->click();
    QFile receipt(homePath(QStringLiteral("receipt.bin")));
    ASSERT_TRUE(receipt.open(QIODevice::ReadOnly));
    const QByteArray bytes = receipt.readAll();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x1c&")));
    EXPECT_TRUE(bytes.contains(doc().number().toLatin1()));
    EXPECT_EQ(output->entries.size(), 1u); // the workflow sheet of dyld1
    EXPECT_EQ(prompt->last(), u("打印成功"));

    // A preview closed without printing says nothing.
    setFlag("gdxp", false);
    setFlag("dyld1", false);
    setFlag("yl", false);
    output->previewPrints = false;
    output->entries.clear();
    prompt->clear();
    button("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_TRUE(output->entries[0].previewed);
    EXPECT_FALSE(prompt->saw(u("打印成功")));
}

} // namespace
