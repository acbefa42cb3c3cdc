/*
 * Builds and runs the wedding-order window over an OrderDocument: the header grid, the paid
 * amounts, the payment entry, the stage buttons and the printouts. Widgets show document state
 * through bindField and the headerChanged signal. User actions call into the OrderDocument, and
 * its Outcome is shown through prompt(). Payment steps read the amount box and the method box,
 * call a document step, then clear the box and may open the cash drawer. m_inPicker keeps a picker
 * or dialog from opening twice, and m_printMode carries the F5/F6 print choice into
 * decorationDone.
 */
#include "orders/ui/order_window.h"

#include "core/clock.h"
#include "core/db/record_set.h"
#include "core/db/schema.h"
#include "core/devices/cash_drawer.h"
#include "core/home.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/ini.h"
#include "core/settings.h"
#include "core/text/money.h"
#include "masterdata/ui/add_member_dialog.h"
#include "masterdata/ui/picture_window.h"
#include "masterdata/ui/product_picker.h"
#include "masterdata/ui/product_short_list.h"
#include "orders/fixed_receipt.h"
#include "orders/order_document.h"
#include "orders/order_print_data.h"
#include "print/report_engine.h"
#include "ui/print_format_window.h"
#include "ui/print_sequences.h"
#include "system/ui/settings_window.h"
#include "ui/form_boxes.h"
#include "ui/enter_moves_focus.h"
#include "ui/grid_view.h"
#include "ui/party_box.h"
#include "ui/pickers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString hint = QStringLiteral("提示");
const QString walkIn = QStringLiteral("999");


using FormBoxes::dateBox;
using FormBoxes::label;
using FormBoxes::lineBox;
using FormBoxes::pushButton;

} // namespace

Txsd::Txsd(QWidget *parent) : DocumentWindow(QStringLiteral("婚礼订单"), new OrderDocument, parent)
{
    setObjectName(QStringLiteral("Txsd"));
    // The cast holds because the document given to the base is the OrderDocument created in the
    // initialiser above.
    m_order = static_cast<OrderDocument *>(&document());
    buildHeader();
    buildBottom();


    // A KHBM change refreshes the code box. A change to any paid amount, the total, the debt or JF
    // refreshes every total.
    connect(&document(), &Document::headerChanged, this, [this](const QString &field) {
        if (field == QLatin1String("KHBM"))
            m_khbm->setText(m_order->headerText(QStringLiteral("KHBM")));
        if (m_money.contains(field) || field == QLatin1String("JF"))
            showTotals();
    });
    installSteps();

    EnterMovesFocus *enter = EnterMovesFocus::install(this);
    // Enter in the quick entry runs it instead of moving on.
    enter->setNext(m_quick, findChild<QPushButton *>(QStringLiteral("BitBtn1")));
    // Enter in the number box loads the number there and stays.
    numberBox()->removeEventFilter(enter);
    // Sets the enabled states and shows the customer and totals for whatever the document holds
    // now.
    afterLoad();
}

Txsd::~Txsd() = default;

OrderDocument &Txsd::order() const { return *m_order; }

// ---- Layout ----

void Txsd::buildHeader()
{
    QWidget *area = headerArea();
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    // Row 0: number, date and time, wedding date, the maker.
    QLabel *numberLabel = label("单号：", area);
    grid->addWidget(numberLabel, 0, 0);
    // The number box belongs to the base window and is moved into the header grid here.
    numberBox()->setParent(area);
    numberLabel->setBuddy(numberBox());
    grid->addWidget(numberBox(), 0, 1, 1, 2);
    grid->addWidget(label("日期：", area), 0, 3);
    auto *rq = dateBox("RQ", area);
    auto *sj = lineBox("SJ", area, true);
    sj->setMaximumWidth(60);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(rq);
    dateRow->addWidget(sj);
    grid->addLayout(dateRow, 0, 4, 1, 2);
    grid->addWidget(label("婚礼日期：", area), 0, 6);
    auto *yyrq = dateBox("YYRQ", area);
    grid->addWidget(yyrq, 0, 7);
    grid->addWidget(label("制单人：", area), 0, 8);
    auto *zdr = lineBox("ZDR", area, true);
    grid->addWidget(zdr, 0, 9);
    bindField(QStringLiteral("RQ"), rq);
    bindField(QStringLiteral("SJ"), sj);
    bindField(QStringLiteral("YYRQ"), yyrq);
    bindField(QStringLiteral("ZDR"), zdr);

    // Row 1: the customer and its account.
    QLabel *customerLabel = label("客户：", area);
    grid->addWidget(customerLabel, 1, 0);
    // PartyBox calls these hooks. Looking up and picking are both refused while another picker is
    // open or nothing is loaded, and picking also needs an editable order.
    PartyBox::Hooks hooks;
    hooks.picker = QStringLiteral("customer");
    hooks.find = [this](const QString &text) {
        const OrderDocument::CustomerSearch r = m_order->findCustomer(text, false);
        // The document's match kind is converted by its int value, so both enums must list their
        // cases in the same order.
        return PartyBox::Found{PartyBox::Match(int(r.match)), r.code};
    };
    hooks.current = [this] { return m_order->headerText(QStringLiteral("KHBM")); };
    hooks.mayLookUp = [this] { return !m_inPicker && document().isLoaded(); };
    hooks.mayPick = [this] { return !m_inPicker && document().isLoaded() && document().isEditable(); };
    hooks.apply = [this](const QString &code) { return m_order->setCustomer(code); };
    // Clearing the party empties the code and the name together.
    hooks.reset = [this] {
        m_order->setHeader(QStringLiteral("KHBM"), QString());
        m_order->setHeader(QStringLiteral("KHMC"), QString());
    };
    m_party = new PartyBox(std::move(hooks), area, "KHBM", "KHMC", false);
    m_khbm = m_party->codeBox();
    customerLabel->setBuddy(m_khbm);
    QToolButton *khxz = m_party->pickButton();
    m_customerButton = khxz;
    m_khmc = m_party->nameBox();
    auto *customerRow = new QHBoxLayout;
    customerRow->addWidget(m_khbm, 1);
    customerRow->addWidget(khxz);
    grid->addLayout(customerRow, 1, 1, 1, 2);
    grid->addWidget(m_khmc, 1, 3, 1, 2);
    bindField(QStringLiteral("KHMC"), m_khmc);
    QPushButton *add = pushButton("添加新客户", "TTJKH", area);
    m_addCustomer = add;
    m_priceLevel = new QComboBox(area);
    m_priceLevel->setObjectName(QStringLiteral("ComboBox1"));
    // Item i is price level i: showCustomer sets the index from priceLevel(), and activation
    // passes the index back.
    m_priceLevel->addItems({"0", "1", "2", "3", "4", "5"});
    auto *levelRow = new QHBoxLayout;
    levelRow->addWidget(add);
    levelRow->addWidget(m_priceLevel);
    grid->addLayout(levelRow, 1, 5);
    grid->addWidget(label("账户余额：", area), 1, 6);
    m_balance = lineBox("E_zhye", area, true);
    grid->addWidget(m_balance, 1, 7);
    grid->addWidget(label("账户欠款：", area), 1, 8);
    m_debt = lineBox("E_zhqk", area, true);
    grid->addWidget(m_debt, 1, 9);

    // Row 2: the staff, chosen from the employees or typed.
    struct Staff
    {
        const char *field;
        const char *caption;
    };
    // The staff boxes are editable, so a name outside the employee list can be typed; NoInsert
    // keeps typed names out of the list.
    const Staff staff[] = {{"JBR", "接单人："}, {"SYR", "摄影："}, {"HQR", "设计师："}, {"SYZL", "摄像："}, {"HZR", "化妆师："}};
    auto *staffRow = new QHBoxLayout;
    for (const Staff &s : staff) {
        auto *box = new QComboBox(area);
        box->setObjectName(QString::fromLatin1(s.field));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        staffRow->addWidget(label(s.caption, area));
        staffRow->addWidget(box, 1);
        bindField(QString::fromLatin1(s.field), box);
        m_staff << box;
    }
    grid->addLayout(staffRow, 2, 0, 1, 10);

    // Row 3: hotel, package, remark.
    grid->addWidget(label("酒店及大厅：", area), 3, 0);
    m_hotel = new QComboBox(area);
    m_hotel->setObjectName(QStringLiteral("JDMC"));
    m_hotel->setEditable(true);
    m_hotel->setInsertPolicy(QComboBox::NoInsert);
    m_hotel->lineEdit()->setMaxLength(255);
    grid->addWidget(m_hotel, 3, 1, 1, 2);
    bindField(QStringLiteral("JDMC"), m_hotel);
    grid->addWidget(label("套系选择：", area), 3, 3);
    m_packages = new QComboBox(area);
    m_packages->setObjectName(QStringLiteral("TXXZ"));
    m_packages->addItem(QStringLiteral("套系选择"));
    auto *txmc = lineBox("TXMC", area, true);
    auto *packageRow = new QHBoxLayout;
    packageRow->addWidget(m_packages, 1);
    packageRow->addWidget(txmc, 1);
    grid->addLayout(packageRow, 3, 4, 1, 2);
    bindField(QStringLiteral("TXMC"), txmc);
    grid->addWidget(label("备注：", area), 3, 6);
    auto *bz = lineBox("BZ", area);
    bz->setMaxLength(100);
    grid->addWidget(bz, 3, 7, 1, 3);
    bindField(QStringLiteral("BZ"), bz);

    // What the order comes to, beside the line navigator, so that the lines keep the height.
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(label("应收：", area));
    // m_money maps a header field to the box that shows it, and showTotals fills every entry. Note
    // that the QK entry is the box named WF.
    m_money.insert(QStringLiteral("ZJE"), lineBox("ZJE", area, true));
    totalRow->addWidget(m_money.value(QStringLiteral("ZJE")));
    totalRow->addWidget(label("本单积分：", area));
    m_points = lineBox("JF", area, true);
    totalRow->addWidget(m_points);
    QPushButton *doubled = pushButton("双倍积分", "doublePoints", area);
    QPushButton *single = pushButton("取消双倍", "singlePoints", area);
    // Both start disabled, and showTotals enables them once the order earns points.
    doubled->setEnabled(false);
    single->setEnabled(false);
    m_double = doubled;
    m_single = single;
    totalRow->addWidget(doubled);
    totalRow->addWidget(single);
    totalRow->addWidget(label("未结：", area));
    m_money.insert(QStringLiteral("QK"), lineBox("WF", area, true));
    totalRow->addWidget(m_money.value(QStringLiteral("QK")));
    navigatorRow()->addLayout(totalRow);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    grid->setColumnStretch(7, 1);
    grid->setColumnStretch(9, 1);

    connect(m_party, &PartyBox::partyApplied, this, [this](bool applied) {
        showCustomer();
        // The walk-in's name is typed next.
        if (applied && m_order->isWalkIn())
            m_khmc->setFocus();
    });
    connect(add, &QPushButton::clicked, this, &Txsd::addCustomer);
    connect(m_priceLevel, &QComboBox::activated, this, [this](int index) { m_order->setPriceLevel(index); });
    connect(m_packages, &QComboBox::activated, this, [this](int index) {
        const QString name = m_packages->itemText(index);
        // The box snaps back to its prompt item so the same package can be chosen again. Index 0
        // is that prompt, so choosing it does nothing.
        m_packages->setCurrentIndex(0);
        if (index <= 0 || !m_order->isLoaded())
            return;
        // The line being edited is committed before the package is expanded into the order.
        commitLineEdit();
        showFailure(m_order->expandPackage(name));
    });
    connect(doubled, &QPushButton::clicked, this, [this] { showFailure(m_order->setDoublePoints(true)); });
    connect(single, &QPushButton::clicked, this, [this] { showFailure(m_order->setDoublePoints(false)); });
}

namespace {
// Room for an amount of six digits with its cents, so that a payment is
// never shown cut off even when the window is small.
int moneyWidth(const QLineEdit *box)
{
    // Measures "999999.00" in the box's own font and adds 12 pixels of margin.
    return box->fontMetrics().horizontalAdvance(QStringLiteral("999999.00")) + 12;
}
} // namespace

void Txsd::buildBottom()
{
    QWidget *area = bottomArea();
    auto *row = new QHBoxLayout;

    // What has been received.
    auto *paid = new QGroupBox(QStringLiteral("已收金额"), area);
    paid->setObjectName(QStringLiteral("paidGroup"));
    auto *paidGrid = new QGridLayout(paid);
    paidGrid->setContentsMargins(6, 2, 6, 4);
    paidGrid->setVerticalSpacing(2);
    struct Paid
    {
        const char *field;
        const char *caption;
    };
    // One payment a row: each caption stands clear of its box, and the group stays narrow.
    const Paid payments[] = {{"YYSK", "收取订金："}, {"SS", "布场收款："}, {"QXSK", "收取尾款："}, {"HK", "还款："}};
    int i = 0;
    for (const Paid &p : payments) {
        paidGrid->addWidget(label(p.caption, paid), i, 0, Qt::AlignRight);
        QLineEdit *box = lineBox(p.field, paid, true);
        box->setMinimumWidth(moneyWidth(box));
        m_money.insert(QString::fromLatin1(p.field), box);
        paidGrid->addWidget(box, i, 1);
        ++i;
    }
    row->addWidget(paid);

    // The payment of the next step, the steps, the quick entry.
    auto *middle = new QVBoxLayout;
    auto *payRow = new QHBoxLayout;
    QLabel *amountLabel = label("收款：", area);
    payRow->addWidget(amountLabel);
    m_amount = lineBox("Edit1", area);
    amountLabel->setBuddy(m_amount);
    m_amount->setAlignment(Qt::AlignRight);
    m_amount->setMinimumWidth(moneyWidth(m_amount));
    payRow->addWidget(m_amount);
    payRow->addWidget(label("收款方式：", area));
    m_method = new QComboBox(area);
    m_method->setObjectName(QStringLiteral("ComboBox2"));
    m_method->addItems(OrderDocument::paymentMethods());
    m_method->setCurrentIndex(0);
    payRow->addWidget(m_method);
    payRow->addStretch(1);
    middle->addLayout(payRow);
    auto *quickRow = new QHBoxLayout;
    QLabel *quickLabel = label("选择商品：", area);
    quickRow->addWidget(quickLabel);
    m_quick = lineBox("TXMXZ", area);
    quickLabel->setBuddy(m_quick);
    quickRow->addWidget(m_quick, 1);
    QPushButton *pick = pushButton("选择商品", "BitBtn1", area);
    m_pickButton = pick;
    quickRow->addWidget(pick);
    middle->addLayout(quickRow);
    QLabel *quickHint = label("可直接输入编码、条码、简拼进行选择！也可直接输入数量！", area);
    quickHint->setWordWrap(true);
    middle->addWidget(quickHint);
    middle->addStretch(1);
    row->addLayout(middle, 1);

    // The keys of the window.
    auto *keys = new QGroupBox(area);
    keys->setObjectName(QStringLiteral("keyFrame"));
    auto *keyList = new QVBoxLayout(keys);
    keyList->setSpacing(0);
    keyList->setContentsMargins(6, 4, 6, 4);
    for (const char *text : {"新  增：F1", "选择客户：F2", "快捷选择：F3", "收  款：F4",
                             "照相审核：/或F5(打印)、F6（不打印）", "取件确认：F7", "弹出钱箱：F8 （仅管理员可用）"})
        keyList->addWidget(label(text, keys));
    row->addWidget(keys);

    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row);
    // The steps under the payment they take, each above its own undo, so that
    // they need no row of their own and the lines keep the height.
    auto *steps = new QGridLayout;
    steps->setHorizontalSpacing(4);
    steps->setVerticalSpacing(2);
    int step = 0;
    // Step buttons fill two rows column by column: buttons 0 and 1 share column 0, buttons 2 and 3
    // column 1, and so on. With the actions listed in pairs, each step sits above its reversal.
    for (QPushButton *b : stepButtons()) {
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);
        steps->addWidget(b, step % 2, step / 2);
        ++step;
    }
    // Stretch goes to the column after the last one used, so the buttons keep their width. With 8
    // buttons, columns 0–3 are filled and column 5 stretches.
    steps->setColumnStretch(step / 2 + 1, 1);
    // Inserted before the trailing stretch of middle, so the steps sit right under the hint.
    middle->insertLayout(middle->count() - 1, steps);
    area->setLayout(outer);

    // An empty amount box becomes "0" when editing ends.
    connect(m_amount, &QLineEdit::editingFinished, this, [this] {
        if (m_amount->text().isEmpty())
            m_amount->setText(QStringLiteral("0"));
    });
    connect(pick, &QPushButton::clicked, this, &Txsd::runQuickEntry);

    // The printouts beside the tool buttons.
    QPushButton *receipt = pushButton("场布收据", "receiptButton", this);
    QPushButton *flow = pushButton("流程打印", "flowButton", this);
    QPushButton *deposit = pushButton("订金收据", "depositReceiptButton", this);
    QPushButton *final = pushButton("尾款收据", "finalReceiptButton", this);
    QPushButton *settings = pushButton("打印设置", "printSettingsButton", this);
    for (QPushButton *b : {receipt, flow, deposit, final, settings})
        addToolWidget(b);
    connect(receipt, &QPushButton::clicked, this, [this] { printOrder(); });
    connect(flow, &QPushButton::clicked, this, [this] { printReceipt(QStringLiteral("xsd_l")); });
    connect(deposit, &QPushButton::clicked, this, [this] { printReceipt(QStringLiteral("xsd_y")); });
    connect(final, &QPushButton::clicked, this, [this] { printReceipt(QStringLiteral("xsd_q")); });
    connect(settings, &QPushButton::clicked, this, [this] {
        // A settings window is made only when none is held; WA_DeleteOnClose frees it when it is
        // closed.
        if (!m_settings) {
            m_settings = new TBMSZ;
            m_settings->setAttribute(Qt::WA_DeleteOnClose);
            m_settings->setWindowTitle(QStringLiteral("系统设置"));
        }
        m_settings->show();
        m_settings->raise();
        m_settings->activateWindow();
    });
}

void Txsd::fillLists(bool tellFailure)
{
    const OrderDocument::Lists lists = m_order->readLists();
    for (QComboBox *box : m_staff) {
        const QString text = box->currentText();
        // Signals are blocked, so clearing and refilling the box emit nothing; the typed text is
        // put back afterwards.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(lists.employees);
        box->setEditText(text);
    }
    // A failure to read employees is reported only when tellFailure is set: afterNew passes true
    // and showEvent passes false.
    if (!lists.employeesRead && tellFailure)
        prompt().info(lists.employeesRead.text(), hint);
    {
        const QSignalBlocker quiet(m_packages);
        m_packages->clear();
        // The first item is either the prompt or the notice that no packages exist, and the
        // package names follow it.
        m_packages->addItem(lists.packagesOk ? QStringLiteral("套系选择") : QStringLiteral("您没有设置套系"));
        m_packages->addItems(lists.packages);
    }
    {
        const QString text = m_hotel->currentText();
        const QSignalBlocker quiet(m_hotel);
        m_hotel->clear();
        m_hotel->addItems(lists.hotels);
        m_hotel->setEditText(text);
        // The order's hotel is never overwritten by the notice.
        m_hotel->lineEdit()->setPlaceholderText(lists.hotelsOk ? QString() : QStringLiteral("您没有设置套系"));
    }
    // Reshows each bound combo from the header after its list was replaced.
    for (const char *f : {"JBR", "SYR", "HQR", "SYZL", "HZR", "JDMC"})
        refreshField(QString::fromLatin1(f));
    // Once set, later shows skip the refill.
    m_listsRead = true;
}

// ---- Showing the order ----

void Txsd::showCustomer()
{
    const bool loaded = document().isLoaded();
    const bool editable = document().isEditable();
    // Only a loaded order with the walk-in customer lets the name be typed.
    const bool walk = loaded && m_order->isWalkIn();
    m_khbm->setText(m_order->headerText(QStringLiteral("KHBM")));
    m_khbm->setReadOnly(!editable);
    m_customerButton->setEnabled(editable);
    m_addCustomer->setEnabled(editable);
    // Only the walk-in customer's name is typed; a member's name is its own.
    m_khmc->setEnabled(walk);
    m_khmc->setReadOnly(!walk);
    // The typed name stands out on the highlight-text ground, as the counter expects.
    QPalette namePalette = m_khbm->palette();
    // The walk-in's name box takes the highlighted-text colour as its ground; a member's name
    // keeps the code box's palette.
    if (walk)
        namePalette.setColor(QPalette::Base, namePalette.color(QPalette::HighlightedText));
    m_khmc->setPalette(namePalette);
    m_priceLevel->setCurrentIndex(m_order->priceLevel());
    m_balance->setText(Money::formatMoney(m_order->customerBalance()));
    m_debt->setText(Money::formatMoney(m_order->customerDebt()));
}

void Txsd::showTotals()
{
    for (auto it = m_money.cbegin(); it != m_money.cend(); ++it)
        it.value()->setText(Money::formatMoney(m_order->headerNumber(it.key())));
    const double points = m_order->headerNumber(QStringLiteral("JF"));
    // trunc drops the fraction, so 12.9 shows as 12 and -3.7 as -3.
    m_points->setText(QString::number(std::trunc(points), 'f', 0));
    // Once the order earns points the buttons stay usable.
    if (std::abs(points) >= 0.5) {
        m_double->setEnabled(true);
        m_single->setEnabled(true);
    }
}

void Txsd::afterLoad()
{
    const bool editable = document().isEditable();
    m_quick->setEnabled(editable);
    m_pickButton->setEnabled(editable);
    m_packages->setEnabled(editable);
    showCustomer();
    showTotals();
}

Outcome Txsd::createDocument() { return m_order->newOrder(); }

void Txsd::afterNew()
{
    // A new order refills the lists and reports an employee-read failure.
    fillLists(true);
    // The quick entry is where a new order goes on (the walk-in's name is
    // typed when wanted); a counter that swipes member cards starts in the
    // customer code box instead.
    if (Ini::Xsd::cardPicksCustomer.get())
        m_khbm->setFocus();
    else
        m_quick->setFocus();
}

void Txsd::showEvent(QShowEvent *event)
{
    DocumentWindow::showEvent(event);
    // Events from the window system, such as restoring a minimised window, skip the refresh; only
    // shows made by the program reread settings and rights.
    if (event->spontaneous())
        return;
    m_order->readStoreSettings();
    if (!m_listsRead)
        fillLists(false);
    // The print buttons follow right "16" each time the window is shown.
    const bool mayPrint = OrderDocument::userHasRight(QStringLiteral("16"));
    toolButton("printButton")->setEnabled(mayPrint);
    toolButton("receiptButton")->setEnabled(mayPrint);
}

// ---- Customer ----

void Txsd::applyCustomer(const QString &code)
{
    const Outcome o = m_order->setCustomer(code);
    if (!o)
        showFailure(o);
    showCustomer();
    if (o && m_order->isWalkIn())
        m_khmc->setFocus();
}

void Txsd::chooseCustomer() { m_party->choose(); }

void Txsd::addCustomer()
{
    // Refused while a picker or party look-up is busy, or while the order cannot be edited.
    // m_inPicker is held during the dialog so that no other picker opens.
    if (m_inPicker || m_party->isBusy() || !document().isLoaded() || !document().isEditable())
        return;
    m_inPicker = true;
    const std::optional<QVariantMap> added = TTJKH::addMember(this);
    m_inPicker = false;
    if (added)
        applyCustomer(added->value(QStringLiteral("BM")).toString());
}

// ---- Lines ----

void Txsd::insertLine()
{
    commitLineEdit();
    const int row = m_order->appendLine();
    // A negative row means no line was added.
    if (row < 0)
        return;
    setCurrentLine(row, QStringLiteral("SPBM"));
    lineView()->setFocus();
}

void Txsd::placePicked(const QString &code)
{
    Outcome why;
    // On failure, why is filled by the document and shown under the hint caption.
    const int row = m_order->placeProduct(code, currentLine(), &why);
    if (row < 0) {
        // The line's own rule says why ("您输入的编码不存在0！", or 1 with the reason).
        showFailure(why, hint);
        return;
    }
    setCurrentLine(row, QStringLiteral("SPBM"));
    m_quick->clear();
    m_quick->setFocus();
}

void Txsd::runQuickEntry()
{
    if (!document().isLoaded())
        return;
    commitLineEdit();
    // The line edit is committed first, so the quick entry works on stored line values.
    const OrderDocument::QuickEntry r = m_order->quickEntry(m_quick->text(), currentLine());
    using Result = OrderDocument::QuickEntry::Result;
    switch (r.result) {
    case Result::Nothing:
        break;
    case Result::Priced:
        m_quick->clear();
        // The cursor moves to the ZQDJ column of the row given back.
        setCurrentLine(r.row, QStringLiteral("ZQDJ"));
        break;
    case Result::Placed:
        setCurrentLine(r.row, QStringLiteral("SPBM"));
        m_quick->clear();
        m_quick->setFocus();
        break;
    case Result::NotFound:
    case Result::Failed:
        showFailure(r.outcome, hint);
        break;
    case Result::Several: {
        // The match list calls back later, so the QPointer stops the call if this window is gone
        // by then.
        QPointer<Txsd> self(this);
        Txspx::instance()->showMatches(r.text, [self](const QString &code) {
            if (self)
                self->placePicked(code);
        });
        break;
    }
    case Result::Picker: {
        if (m_inPicker)
            break;
        // Set around the modal picker, so F3 or Enter cannot open a second one.
        m_inPicker = true;
        std::optional<QString> code;
        if (const std::optional<QVariantMap> row = Pickers::pick(QStringLiteral("product"), this))
            code = row->value(QStringLiteral("BM")).toString();
        m_inPicker = false;
        // A cancelled picker or a row without a code places nothing.
        if (code && !code->isEmpty())
            placePicked(*code);
        break;
    }
    }
}

void Txsd::lineActivated(int row)
{
    const RecordSet *lines = document().lines();
    // Rows outside the record set are ignored.
    if (row < 0 || row >= lines->rowCount())
        return;
    const QString code = lines->value(row, lines->fieldIndex(QStringLiteral("SPBM"))).toString();
    if (!code.isEmpty())
        TBM_TP::openForProduct(code, this);
}

// ---- Stages ----

std::optional<double> Txsd::takeAmount()
{
    // Empty text counts as 0 and is shown as "0". Otherwise Money::parseTyped allows two decimals.
    // On refusal the box is focused and selected, and nullopt tells the caller to do nothing.
    const QString typed = m_amount->text().trimmed();
    if (typed.isEmpty()) {
        m_amount->setText(QStringLiteral("0"));
        return 0.0;
    }
    QString refusal;
    const std::optional<double> amount = Money::parseTyped(typed, 2, &refusal);
    if (!amount) {
        prompt().warn(refusal, hint);
        m_amount->setFocus();
        m_amount->selectAll();
    }
    return amount;
}

bool Txsd::stepBooked(const Outcome &outcome, const QString &caption)
{
    // A failed step shows its Outcome and returns false, so the caller leaves the amount box as it
    // is.
    if (!outcome) {
        showFailure(outcome, caption);
        return false;
    }
    if (!outcome.message.isEmpty())
        prompt().info(outcome.message, caption);
    return true;
}

void Txsd::drawerAfterStep()
{
    // The drawer opens after a booked payment only when the drawerAfterStep setting is on.
    if (!Ini::Xsd::drawerAfterStep.get())
        return;
    const DrawerResult r = Devices::OpenCashDrawer(DrawerSettings::fromIni());
    if (!r.ok())
        prompt().warn(r.error, hint);
}

void Txsd::openDrawer()
{
    // F8 opens the drawer only for the session user code "000".
    if (App::session().currentUserCode != QLatin1String("000")) {
        prompt().info(QStringLiteral("本功能仅管理员可用！"), hint);
        return;
    }
    const DrawerResult r = Devices::OpenCashDrawer(DrawerSettings::fromIni());
    if (!r.ok())
        prompt().warn(r.error, hint);
}

void Txsd::installSteps()
{
    // A payment step takes the typed amount; once booked the box empties and the drawer may open.
    auto pay = [this](Outcome (OrderDocument::*take)(double, const QString &)) {
        // take is a pointer to an OrderDocument member. The box is cleared and the drawer opened
        // only when the amount parsed and the step booked.
        return [this, take] {
            const std::optional<double> amount = takeAmount();
            if (amount && stepBooked((m_order->*take)(*amount, m_method->currentText()))) {
                m_amount->clear();
                drawerAfterStep();
            }
        };
    };
    // A reversal shows the amount it gave back in the amount box.
    auto giveBack = [this](Outcome (OrderDocument::*cancel)(double *)) {
        // The returned amount is shown only when the reversal succeeded; back stays 0 otherwise.
        return [this, cancel] {
            double back = 0;
            if (stepBooked((m_order->*cancel)(&back)))
                m_amount->setText(Money::formatMoney(back));
        };
    };
    // The names must match the step buttons known to DocumentWindow, which setStepAction attaches
    // the actions to.
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"deposit", pay(&OrderDocument::takeDeposit)},
        {"cancelDeposit", giveBack(&OrderDocument::cancelDeposit)},
        {"decoration", [this] { decorationDone(m_printMode); }},
        {"cancelDecoration", [this] { stepBooked(m_order->cancelDecoration(), QStringLiteral("提示：")); }},
        {"finalPayment", [this, take = pay(&OrderDocument::takeFinalPayment)] {
             // A payment that leaves a debt may first ask whether to go on.
             const std::optional<double> amount = takeAmount();
             if (!amount)
                 return;
             const QString question = m_order->finalPaymentQuestion(*amount, m_method->currentText());
             if (!question.isEmpty() && prompt().question(question, hint, Prompt::YesNo) != Prompt::Answer::Yes)
                 return;
             // take reads the amount box again, so the amount booked is the one just asked about.
             take();
         }},
        {"cancelFinalPayment", giveBack(&OrderDocument::cancelFinalPayment)},
        {"complete", [this] { stepBooked(m_order->setCompleted(true)); }},
        {"uncomplete", [this] { stepBooked(m_order->setCompleted(false)); }},
    };
    for (const auto &step : steps)
        setStepAction(QString::fromLatin1(step.first), [this, action = step.second] {
            // Every step commits the line being edited before it runs.
            commitLineEdit();
            action();
        });
}

void Txsd::decorationDone(QString printMode)
{
    if (m_amount->text().trimmed().isEmpty() && Ini::Xsd::amountRequired.get()) {
        prompt().info(QStringLiteral("请先填写收款金额！"), hint);
        return;
    }
    // F5 / F6 choose the print of this one step only, booked or not.
    m_printMode = QStringLiteral("F");
    // printMode is a copy taken before the member was reset, so this call still prints as F5 or F6
    // asked.
    const std::optional<double> amount = takeAmount();
    if (!amount)
        return;
    const Outcome o = m_order->completeDecoration(*amount, m_method->currentText());
    // On failure nothing was booked, so the typed amount stays and nothing is printed or opened.
    if (!o) {
        // Nothing was booked: the typed amount stays, nothing is printed or opened.
        if (!o.text().isEmpty())
            prompt().warn(o.text(), QStringLiteral("提示："));
        return;
    }
    m_amount->clear();
    if (!o.message.isEmpty())
        prompt().info(o.message, QStringLiteral("提示："));
    // T1 (F5) always prints, T2 (F6) never prints, and F (the button or "/") prints only when
    // printAfterPayment is set.
    if (printMode == QLatin1String("T1") || (printMode == QLatin1String("F") && Ini::Xsd::printAfterPayment.get()))
        printPreparedOrder();
    drawerAfterStep();
    // With autoNew set, a fresh order follows every booked decoration.
    if (Ini::Xsd::autoNew.get())
        newDocument();
}

// ---- Printing ----

void Txsd::printRequested() { printOrder(); }

bool Txsd::printOrder()
{
    // Only the button path checks print right "16"; the print after decoration calls
    // printPreparedOrder directly.
    if (!OrderDocument::userHasRight(QStringLiteral("16")))
        return false;
    return printPreparedOrder();
}

bool Txsd::printPreparedOrder()
{
    commitLineEdit();
    if (!document().isLoaded())
        return false;
    if (const Outcome check = document().printCheck(); !check) {
        showFailure(check);
        return false;
    }
    // The order is saved first, so the printout matches what is stored.
    if (!saveQuietly())
        return false;
    const QVariantMap header = document().headerValues();
    const QList<QVariantMap> lines = document().lineRows();
    const ReportData data = OrderPrintData::make(header, lines);
    const QString title = windowTitle();
    bool printed = false;
    // The fixed receipt prints from the raw header and lines; otherwise the "xsd" template prints
    // from the ReportData.
    if (Ini::Xsd::fixedReceipt.get()) {
        const Outcome o = FixedReceipt::print(FixedReceipt::layoutPath(),
                                              ReceiptContext{header, lines, App::session().currentUserCode, {}});
        showFailure(o);
        printed = o.ok;
    } else {
        printed = printTemplateFile(ReportEngine::templatePath(QStringLiteral("xsd")), data, title) ==
                  PrintResult::Printed;
    }
    // Extra printouts use the same data. Their results do not change whether the print counts as
    // done.
    for (const QString &file : document().extraPrintouts())
        printTemplateFile(file, data, title);
    if (printed)
        prompt().plain(QStringLiteral("打印成功"));
    return printed;
}

bool Txsd::printReceipt(const QString &code)
{
    commitLineEdit();
    // Receipts need a loaded order and a successful quiet save.
    if (!document().isLoaded() || !saveQuietly())
        return false;
    const ReportData data = OrderPrintData::make(document().headerValues(), document().lineRows());
    return printTemplateFile(ReportEngine::templatePath(code), data, windowTitle()) == PrintResult::Printed;
}

void Txsd::designRequested()
{
    ReportData sample;
    // With no order loaded, the format designer opens with empty sample data.
    if (document().isLoaded())
        sample = OrderPrintData::make(document().headerValues(), document().lineRows());
    openPrintFormats({QStringLiteral("XSD"), QStringLiteral("XSD_L"), QStringLiteral("XSD_Y"), QStringLiteral("XSD_Q")},
                     this, sample);
}

// ---- Keys ----

// F2 … F8, "/" and "*" from anywhere in the order.
bool Txsd::keyPressed(QKeyEvent *e)
{
    if (DocumentWindow::keyPressed(e))
        return true;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Keypad and Shift do not count as modifiers; any other modifier passes the key on.
    const bool plain = (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier;
    if (!plain)
        return false;
    switch (e->key()) {
    case Qt::Key_F2:
        if (m_customerButton->isEnabled())
            chooseCustomer();
        return true;
    case Qt::Key_F3:
        if (m_quick->isEnabled())
            m_quick->setFocus();
        return true;
    case Qt::Key_F4:
        m_amount->setFocus();
        m_amount->selectAll();
        return true;
    case Qt::Key_F5:
    case Qt::Key_F6:
        // The F5/F6 choice is stored before the step runs, and decorationDone reads it.
        m_printMode = e->key() == Qt::Key_F5 ? QStringLiteral("T1") : QStringLiteral("T2");
        triggerStep(QStringLiteral("decoration"));
        return true;
    case Qt::Key_F7:
        triggerStep(QStringLiteral("finalPayment"));
        return true;
    case Qt::Key_F8:
        openDrawer();
        return true;
    case Qt::Key_Slash:
        // Shift with "/" is passed on, so the character can still be typed.
        if (shift)
            return false;
        triggerStep(QStringLiteral("decoration"));
        return true;
    case Qt::Key_Asterisk:
        // An unshifted "*" is swallowed; a shifted one passes on.
        return !shift;
    default:
        return false;
    }
}

bool Txsd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (w == m_amount) {
            // The amount box takes digits, ".", "-", Backspace and Enter.
            const QString text = key->text();
            const bool allowed = text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
                                 key->key() == Qt::Key_Enter ||
                                 (text.size() == 1 && (text[0].isDigit() || text[0] == QLatin1Char('.') ||
                                                       text[0] == QLatin1Char('-')));
            // Any other key is eaten, except F1–F12, "/" and "*", which are let through to the
            // window's key handling.
            if (!allowed && !(key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12) &&
                key->key() != Qt::Key_Slash && key->key() != Qt::Key_Asterisk)
                return true;
        }
    }
    return DocumentWindow::eventFilter(watched, event);
}
