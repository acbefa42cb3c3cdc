#pragma once
#include "reminders/order_reminders.h"
#include "ui/query_window.h"

#include <memory>

class QLineEdit;
class ReportData;

// 布场提醒 / 取件提醒: a query window whose days come from one day box.
// - "显示最近" [dayBox] "天以内要拍摄的单据" (取件: "…要取件的单据") and "查询"
//   ("queryButton"): reads the box, computes today … today + N − 1 and runs the list;
// - "汇总[&H]" ("summaryButton") runs it again over the days last computed;
// - the day box is remembered in [XSD] PSTX / QXTX as typed, keystroke by keystroke;
// - showing the window runs 查询 once;
// - 导出, 设计, 打印 and the double click are the family's; the print answers
//   kdrq1, kdrq2 (the days), kdSH and kdSK (the fixed states).
class OrderReminderWindow : public QueryWindow
{
    Q_OBJECT
public:
    explicit OrderReminderWindow(OrderReminders::Kind kind, QWidget *parent = nullptr);

    OrderReminders::Kind kind() const { return m_kind; }
    // The days of the last 查询.
    OrderReminders::Days days() const { return *m_days; }
    ReportData reminderPrintData() const;

public Q_SLOTS:
    // "查询": false when the day box holds no whole number (said) or the list failed.
    bool query();
    // "汇总[&H]"
    bool summary();
    void print();
    void designFormat();

protected:
    void showEvent(QShowEvent *event) override;

private:
    OrderReminderWindow(OrderReminders::Kind kind, std::shared_ptr<OrderReminders::Days> days, QWidget *parent);

    OrderReminders::Kind m_kind;
    std::shared_ptr<OrderReminders::Days> m_days;
    QLineEdit *m_dayBox = nullptr;
    bool m_shown = false;
};

class TbbxsdPSTX : public OrderReminderWindow
{
    Q_OBJECT
public:
    explicit TbbxsdPSTX(QWidget *parent = nullptr) : OrderReminderWindow(OrderReminders::Kind::Decoration, parent) {}
};

class TbbxsdQXTX : public OrderReminderWindow
{
    Q_OBJECT
public:
    explicit TbbxsdQXTX(QWidget *parent = nullptr) : OrderReminderWindow(OrderReminders::Kind::PickUp, parent) {}
};
