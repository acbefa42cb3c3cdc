#include "reminders/wedding_reminder.h"

#include "core/clock.h"
#include "reminders/member_reminder_grid.h"
#include "reminders/order_reminders.h"

namespace WeddingReminder {

std::optional<std::vector<GridCondition>> conditions(const QString &days)
{
    const std::optional<int> n = OrderReminders::dayCount(days);
    if (!n)
        return std::nullopt;
    const OrderReminders::Days window = OrderReminders::coming(*n);
    // Before the day after the last rather than up to it: a wedding day kept with a time still counts.
    return std::vector<GridCondition>{
        {QStringLiteral("HQ"), GridCondition::Op::GreaterOrEqual, window.first.toString(Qt::ISODate)},
        {QStringLiteral("HQ"), GridCondition::Op::Less, window.last.addDays(1).toString(Qt::ISODate)}};
}

GridSpec spec(const QString &days)
{
    // The member list's rules and columns, in this window's order and titles.
    static const std::vector<MemberReminderGrid::Column> order = {
        {"BM", nullptr},    {"MC", nullptr},   {"HQ", nullptr},    {"KH", nullptr},   {"LJ", nullptr},
        {"XB", nullptr},    {"DH", nullptr},   {"QTDH", nullptr},  {"QQ", nullptr},   {"SR", nullptr},
        {"SRBAK", nullptr}, {"DW", nullptr},   {"DZ", "地址"},     {"JB", nullptr},   {"RQ", nullptr},
        {"ZJLX", nullptr},  {"ZJ", nullptr},   {"JSR", nullptr},   {"JP", nullptr},   {"JG", nullptr},
        {"ZK", nullptr},    {"ZJF", nullptr},  {"DXJF", nullptr},  {"SYJF", nullptr}, {"JSRJF", nullptr},
        {"LJXF", nullptr},  {"ZHYE", nullptr}, {"ZHQK", nullptr},  {"BZ", nullptr},   {"ZJRQ", nullptr},
        {"TSJ", nullptr},
    };
    GridSpec s = MemberReminderGrid::spec(order);
    // The level, the document type and number are kept but not shown.
    for (GridColumn &c : s.columns)
        for (const char *field : {"JB", "ZJLX", "ZJ"})
            if (c.field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                c.hidden = true;
    // Not a day count: an empty list until one is typed.
    s.conditions = conditions(days).value_or(MemberReminderGrid::noRows());
    return s;
}


} // namespace WeddingReminder
