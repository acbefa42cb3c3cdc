#include "reminders/lapsed_list.h"

#include "core/clock.h"
#include "reminders/member_reminder_grid.h"

namespace LapsedList {

GridSpec spec()
{
    return MemberReminderGrid::spec({{"BM", "编码"},
                                     {"MC", "名称"},
                                     {"ZK", "适用折扣"},
                                     {"ZJF", "总积分"},
                                     {"RQ", "办卡日期"},
                                     {"ZJRQ", "最后消费"},
                                     {"JSR", "介绍人"},
                                     {"JB", "级别"},
                                     {"SYJF", "剩余积分"},
                                     {"LJXF", "累计消费"},
                                     {"ZHQK", "账户欠款"},
                                     {"ZHYE", "账户余额"},
                                     {"BZ", "备注"}});
}

Outcome conditions(int days, std::vector<GridCondition> *out)
{
    const QDate today = Clock::today();
    // One range on the last purchase, whatever the number of members: a date
    // may be kept with a time, and "from the first day on" and "before
    // tomorrow" compare the ISO text by whole days either way.
    *out = {{QStringLiteral("ZJRQ"), GridCondition::Op::IsNotNull, QVariant()},
            {QStringLiteral("ZJRQ"), GridCondition::Op::Outside,
             QVariantList{today.addDays(-days).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)}}};
    return Outcome::success();
}

} // namespace LapsedList
