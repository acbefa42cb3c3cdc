/*
 * Reads and stores the birthday reminder's day range, builds its grid from the shared member
 * reminder columns, and turns a day count into grid conditions. conditions first runs
 * BirthdayMatch's query for the coming window to collect member codes. It then restricts the grid
 * to BM in that list, so a reminder loads only those rows.
 */
#include "reminders/birthday_list.h"

#include "core/ini.h"
#include "core/session.h"
#include "core/settings.h"
#include "reminders/member_reminder_grid.h"

namespace BirthdayList {

// The stored text is returned untrimmed and unchecked; callers range-check it separately, for
// example through dayRefusal with maxDays.
QString storedDays() { return Ini::Reminders::birthdayDays.get(); }

Outcome storeDays(const QString &text) { return Ini::Reminders::birthdayDays.set(text); }

GridSpec spec()
{
    // Each title given here replaces the member list's title, and the grid shows the columns in
    // exactly this order.
    GridSpec s = MemberReminderGrid::spec({{"BM", "编码"},
                                           {"MC", "名称"},
                                           {"LJ", "年龄"},
                                           {"XB", "性别"},
                                           {"DH", "电话"},
                                           {"QQ", "QQ"},
                                           {"SR", "公历生日"},
                                           {"SRBAK", "农历生日"},
                                           {"HQ", "结婚日期"},
                                           {"DW", "单位"},
                                           {"DZ", "地址"},
                                           {"JG", "适用价格"},
                                           {"ZK", "适用折扣"},
                                           {"ZJF", "总积分"},
                                           {"DXJF", "兑现积分"},
                                           {"SYJF", "剩余积分"},
                                           {"LJXF", "累计消费"},
                                           {"ZHQK", "账户欠款"},
                                           {"ZHYE", "账户余额"},
                                           {"BZ", "备注"}});
    return s;
}

Outcome conditions(BirthdayMatch::Mode mode, int days, std::vector<GridCondition> *out)
{
    // A month of birthdays is a small share of the members: their codes come
    // from the month-day indexes, the rows by code.
    QVariantList codes;
    // Only BM is selected, so the first column memberCodes reads is the code, and the rows come
    // ordered by BM.
    const Outcome read = MemberReminderGrid::memberCodes(
        BirthdayMatch::query(mode, BirthdayMatch::upcoming(days), QStringLiteral("BM")), &codes);
    // On a read failure out keeps its previous content. With no member due, codes is empty and the
    // In condition loads no row, the same shape noRows uses.
    if (read)
        *out = {{QStringLiteral("BM"), GridCondition::Op::In, codes}};
    return read;
}

} // namespace BirthdayList
