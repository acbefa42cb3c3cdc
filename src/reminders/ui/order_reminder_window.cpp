/*
 * Builds the 布场 and 取件 reminder windows on the query-window family. The day box sets a span of
 * days in one heap Days object that the list's spec also reads, and the family's query runs over
 * it. The constructor rewires 查询, 打印 and 设计 to this class's slots and moves the family's buttons
 * up into a new toolbar row. Printing and format design both use reminderPrintData, which strips
 * gross profit for users without right 10 and adds the day variables.
 */
#include "reminders/ui/order_reminder_window.h"

#include "core/clock.h"
#include "core/db/query_result.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "system/report_data.h"
#include "system/table_report.h"
#include "system/ui/print_format_window.h"
#include "system/ui/print_sequences.h"
#include "ui/enter_moves_focus.h"
#include "ui/grid_view.h"
#include "ui/row_model.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Makes the shared Days here, so the spec's lambda and m_days, set in the private constructor,
// refer to the same object.
OrderReminderWindow::OrderReminderWindow(OrderReminders::Kind kind, QWidget *parent)
    : OrderReminderWindow(kind, std::make_shared<OrderReminders::Days>(), parent)
{
}

OrderReminderWindow::OrderReminderWindow(OrderReminders::Kind kind, std::shared_ptr<OrderReminders::Days> days,
                                         QWidget *parent)
    : QueryWindow(OrderReminders::spec(kind, [days] { return *days; }), parent), m_kind(kind), m_days(std::move(days))
{
    const QDate today = Clock::today();
    *m_days = {today, today};
    view()->setToolTip(QStringLiteral("双击可打开对应单据"));

    // The family's buttons under this window's captions, 汇总 first; 查询 reads the day box.
    auto *query = findChild<QPushButton *>(QStringLiteral("queryButton"));
    auto *print = findChild<QPushButton *>(QStringLiteral("printButton"));
    auto *design = findChild<QPushButton *>(QStringLiteral("designButton"));
    auto *exportButton = findChild<QPushButton *>(QStringLiteral("exportButton"));
    auto *exit = findChild<QPushButton *>(QStringLiteral("exitButton"));
    exportButton->setText(QStringLiteral("导出[&O]"));
    design->setText(QStringLiteral("设计[&J]"));
    print->setText(QStringLiteral("打印[&P]"));
    exit->setText(QStringLiteral("退出[&E]"));
    for (QPushButton *b : {query, print, design})
        disconnect(b, &QPushButton::clicked, this, nullptr);
    connect(query, &QPushButton::clicked, this, &OrderReminderWindow::query);
    connect(print, &QPushButton::clicked, this, &OrderReminderWindow::print);
    connect(design, &QPushButton::clicked, this, &OrderReminderWindow::designFormat);

    auto *summaryButton = new QPushButton(QStringLiteral("汇总[&H]"), this);
    summaryButton->setObjectName(QStringLiteral("summaryButton"));
    summaryButton->setAutoDefault(false);
    connect(summaryButton, &QPushButton::clicked, this, &OrderReminderWindow::summary);
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // The family's second row keeps the quick filter; its buttons move up to the toolbar.
    QLayout *filterRow = outer->itemAt(1)->layout();
    for (QPushButton *b : {exportButton, design, print, exit})
        filterRow->removeWidget(b);
    auto *tools = new QHBoxLayout;
    tools->addWidget(summaryButton);
    tools->addWidget(exportButton);
    tools->addWidget(design);
    tools->addWidget(print);
    tools->addWidget(exit);
    tools->addStretch(1);

    m_dayBox = new QLineEdit(App::settings().value(QStringLiteral("XSD"), OrderReminders::settingsKey(kind),
                                                   QStringLiteral("30")),
                             this);
    m_dayBox->setObjectName(QStringLiteral("dayBox"));
    m_dayBox->setMaximumWidth(60);
    // textEdited fires only on user input, so text set by code is never written back to the
    // settings.
    connect(m_dayBox, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Remembered as typed, even when the window closes without a query.
        if (Outcome written = App::settings().setValue(QStringLiteral("XSD"), OrderReminders::settingsKey(m_kind), text);
            !written)
            prompt().warn(written.text());
    });

    // Taken while item 0 is still the input row; inserting the toolbar at 0 afterwards gives the
    // order toolbar, inputs, filter row.
    auto *inputs = static_cast<QHBoxLayout *>(outer->itemAt(0)->layout());
    auto *label = new QLabel(QStringLiteral("显示最近"), this);
    label->setBuddy(m_dayBox);
    inputs->insertWidget(0, label);
    inputs->insertWidget(1, m_dayBox);
    inputs->insertWidget(2, new QLabel(OrderReminders::daysLabel(kind), this));
    outer->insertLayout(0, tools);

    // Registers the query button as the step after the day box when Enter is pressed.
    EnterMovesFocus::install(this)->setNext(m_dayBox, query);
}

bool OrderReminderWindow::query()
{
    // dayCount gives no value for text that is not a whole number; m_days then keeps the last
    // span.
    const std::optional<int> n = OrderReminders::dayCount(m_dayBox->text());
    if (!n) {
        // The list keeps what it shows until a number is typed.
        prompt().warn(QStringLiteral("“%1”不是有效的天数").arg(m_dayBox->text()));
        return false;
    }
    *m_days = OrderReminders::coming(*n);
    return runQuery();
}

bool OrderReminderWindow::summary() { return runQuery(); }

ReportData OrderReminderWindow::reminderPrintData() const
{
    ReportData data = printData();
    // 总毛利 stays off paper for a user who may not see it (the administrator included).
    const bool profit = App::session().hasRight(QStringLiteral("10"));
    if (!profit)
        for (QVariantMap &line : data.lines)
            for (auto it = line.begin(); it != line.end();)
                it = it.key().compare(QLatin1String("ZML"), Qt::CaseInsensitive) == 0 ? line.erase(it) : std::next(it);
    OrderReminders::addPrintVariables(data, m_kind, *m_days);
    return data;
}

void OrderReminderWindow::print()
{
    std::vector<GridColumn> columns;
    // The columns are the grid's shown columns in its order; a view that is not a GridView leaves
    // the column list empty.
    if (auto *grid = qobject_cast<GridView *>(view()))
        for (int c : grid->shownColumns())
            columns.push_back(model()->column(c));
    TableData table;
    if (result())
        table = TableData::fromRows(*result(), columns, rowsInSight());
    printQuery(OrderReminders::printCode(), reminderPrintData(), spec().caption, table);
}

void OrderReminderWindow::designFormat() { openPrintFormats({OrderReminders::printCode()}, this, reminderPrintData()); }

void OrderReminderWindow::showEvent(QShowEvent *event)
{
    QueryWindow::showEvent(event);
    // The base shows first; the query then runs on the first show only.
    if (!m_shown) {
        m_shown = true;
        query();
    }
}
