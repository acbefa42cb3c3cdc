#include "reminders/wedding_reminder.h"

#include "core/clock.h"
#include "masterdata/member_list.h"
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
    GridSpec s = MemberList::spec();
    if (std::optional<std::vector<GridCondition>> c = conditions(days))
        s.conditions = *c;
    else // not a day count: an empty list until one is typed (no member is without a code)
        s.conditions = {{QStringLiteral("BM"), GridCondition::Op::IsNull, QVariant()}};

    struct Place
    {
        const char *field;
        const char *title; // nullptr: the member list's
        bool hidden;
    };
    static const Place order[] = {
        {"BM", nullptr, false},    {"MC", nullptr, false},    {"HQ", nullptr, false},   {"KH", nullptr, false},
        {"LJ", nullptr, false},    {"XB", nullptr, false},    {"DH", nullptr, false},   {"QTDH", nullptr, false},
        {"QQ", nullptr, false},    {"SR", nullptr, false},    {"SRBAK", nullptr, false}, {"DW", nullptr, false},
        {"DZ", "地址", false},     {"JB", nullptr, true},     {"RQ", nullptr, false},   {"ZJLX", nullptr, true},
        {"ZJ", nullptr, true},     {"JSR", nullptr, false},   {"JP", nullptr, false},   {"JG", nullptr, false},
        {"ZK", nullptr, false},    {"ZJF", nullptr, false},   {"DXJF", nullptr, false}, {"SYJF", nullptr, false},
        {"JSRJF", nullptr, false}, {"LJXF", nullptr, false},  {"ZHYE", nullptr, false}, {"ZHQK", nullptr, false},
        {"BZ", nullptr, false},    {"ZJRQ", nullptr, false},  {"TSJ", nullptr, false},
    };
    std::vector<GridColumn> columns;
    for (const Place &p : order) {
        const GridColumn *from = s.column(QString::fromLatin1(p.field));
        GridColumn c = from ? *from : GridColumn::of(p.field, p.field);
        if (p.title)
            c.title = QString::fromUtf8(p.title);
        c.hidden = p.hidden;
        columns.push_back(c);
    }
    s.columns = columns;
    return s;
}

QString settingsKey() { return QStringLiteral("HQTX"); }

} // namespace WeddingReminder
