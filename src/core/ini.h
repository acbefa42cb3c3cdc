#pragma once
#include "core/outcome.h"

#include <QString>

// The keys of Default.ini, one accessor per key with its default, grouped by
// section. Code reads and writes settings through these and never spells a
// section, a key or "T" itself.
namespace Ini {

// A "T"/"F" flag: anything but "T" reads as not set.
struct Flag
{
    const char *section;
    const char *key;
    bool byDefault;
    bool get() const;
    Outcome set(bool on) const;
};

struct Text
{
    const char *section;
    const char *key;
    const char *byDefault;
    QString get() const;
    Outcome set(const QString &value) const;
};

struct Number
{
    const char *section;
    const char *key;
    int byDefault;
    int get() const;
    Outcome set(int value) const;
};

// [xsd]: the order and receipt settings of 系统设置, the cash drawer. A flag
// never written reads as not set wherever it is used (the settings window
// shows its own proposals for a new file).
namespace Xsd {
inline constexpr Flag autoNew{"xsd", "zdkd", false};                  // 审核后自动新增
inline constexpr Flag debtWarning{"xsd", "qk", false};                // 欠款提示
inline constexpr Flag fixedReceipt{"xsd", "gdxp", false};            // 使用固定打印格式
inline constexpr Flag drawerAfterStep{"xsd", "tcqx", false};         // 审核后弹出钱箱
inline constexpr Flag noNegativeStock{"xsd", "NOFKC", false};        // 禁止负库存销售
inline constexpr Flag cardPicksCustomer{"xsd", "KH_SK", false};      // 开单后刷卡选择客户
inline constexpr Flag printWithoutPreview{"xsd", "yl", false};        // 不预览直接打印
inline constexpr Flag printAfterPayment{"xsd", "skdy", false};        // 收款确认后打印
inline constexpr Flag noPrintUnaudited{"xsd", "dyqx", false};        // 未审核单据禁止打印
inline constexpr Flag shortNumbers{"xsd", "DDH", false};             // 使用短单号
inline constexpr Flag amountRequired{"xsd", "SKTS", false};          // 照相审核时收款金额必填
inline constexpr Flag extraPrint1{"xsd", "dyld1", false};           // 另打印第一联
inline constexpr Text extraPrint1File{"xsd", "dyld1_DZ", ""};
inline constexpr Flag extraPrint2{"xsd", "dyld2", false};
inline constexpr Text extraPrint2File{"xsd", "dyld2_DZ", ""};
inline constexpr Text introducerPoints{"xsd", "jsjf", "0"};          // 介绍新客户获得
inline constexpr Text drawerPort{"xsd", "tcqx1", ""};
inline constexpr Text drawerBaud{"xsd", "tcqx2", "9600"};
inline constexpr Text drawerCommand{"xsd", "tcqx3", ""};
inline constexpr Text drawerMode{"xsd", "tcqxFS", "1"};
} // namespace Xsd

// [XSD]: the day boxes of the reminders.
namespace Reminders {
inline constexpr Text decorationDays{"XSD", "PSTX", "30"};
inline constexpr Text pickupDays{"XSD", "QXTX", "30"};
inline constexpr Text weddingDays{"XSD", "HQTX", "30"};
inline constexpr Text birthdayDays{"XSD", "srtxS", "30"};
} // namespace Reminders

// [dl]: the login.
namespace Login {
inline constexpr Text user{"dl", "user", "sa"};
inline constexpr Flag rememberPassword{"dl", "bcmm", true};
inline constexpr Flag openBirthdayReminder{"dl", "srtx", true};
inline constexpr Number starts{"dl", "cs", 0};
} // namespace Login

// [ZJM]: the main window.
namespace MainWindow {
inline constexpr Flag hideContact{"ZJM", "TQQ", false}; // 主界面不显示QQ客服
} // namespace MainWindow

} // namespace Ini
