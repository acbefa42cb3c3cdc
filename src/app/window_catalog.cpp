/*
 * Maps the class name a menu entry carries to a factory that builds that entry's window, and turns
 * data-described grid and query members into plain GridWindow and QueryWindow instances.
 * findWindowKind searches a list built once on first use: hand-written kinds first, then one kind
 * per grid member and one per query member. The member lists are function-local statics that are
 * never changed after they are built, so the pointers and references handed out stay valid for the
 * whole run. The factories in the kinds list call createGridWindow or createQueryWindow with those
 * members.
 */
#include "app/window_catalog.h"

#include "accounts/ui/receipt_window.h"
#include "accounts/ui/redemption_window.h"
#include "accounts/ui/topup_window.h"

#include "masterdata/hotel_list.h"
#include "masterdata/package_list.h"
#include "masterdata/points_goods.h"
#include "masterdata/supplier_list.h"
#include "masterdata/ui/add_member_dialog.h"
#include "masterdata/ui/customer_picker.h"
#include "masterdata/ui/item_picker.h"
#include "masterdata/ui/package_window.h"
#include "masterdata/ui/points_goods_picker.h"
#include "masterdata/ui/product_picker.h"
#include "masterdata/ui/supplier_picker.h"
#include "masterdata/level_list.h"
#include "masterdata/ui/member_window.h"
#include "masterdata/ui/category_window.h"
#include "masterdata/ui/product_window.h"
#include "orders/ui/order_window.h"
#include "reminders/order_reminders.h"
#include "reminders/ui/birthday_window.h"
#include "reminders/ui/lapsed_window.h"
#include "reminders/ui/wedding_reminder_window.h"
#include "system/employee_list.h"
#include "system/ui/company_window.h"
#include "system/ui/employee_tools.h"
#include "system/ui/password_window.h"
#include "system/ui/permission_window.h"
#include "system/ui/settings_window.h"
#include "ui/grid_window.h"
#include "ui/query_window.h"

#include <vector>

namespace {

// Each call of `create` makes a new, parentless W. `floating` is left false.
template <typename W>
WindowKind kind(const char *className, bool dialog = false, bool fillWorkArea = false)
{
    return {className, [] { return static_cast<QWidget *>(new W); }, dialog, fillWorkArea};
}

// Built on first call and never changed afterwards. The grid kinds in windowKinds capture
// references to these elements, so the vector must not be modified.
const std::vector<GridMember> &gridMembers()
{
    static const std::vector<GridMember> members = [] {
        std::vector<GridMember> m;
        // 员工资料: every employee but the administrator; a new one starts without rights.
        m.push_back({"TBM_YG", "员工资料", &EmployeeList::spec});
        // `setup` runs after createGridWindow has applied the feature flags, so the extra step
        // sees a finished window.
        m.back().setup = &addPasswordReset;
        // 会员级别: a small fixed window over the level ranges.
        m.push_back({"TBM_KHJB", "会员级别", &LevelList::spec, QSize(500, 300), false});
        // Packages, hotels and halls, points goods, suppliers.
        m.push_back({"TBM_TXLB", "套系名称", &PackageList::spec, QSize(540, 345), false});
        m.push_back({"TBMXM", "酒店、大厅", &HotelList::spec, QSize(758, 465), false});
        m.push_back({"TJFSP", "积分兑换商品", &PointsGoods::spec, QSize(800, 465), false});
        // Keeps every default: 800×500, fills the work area, and shows the navigator, filter and
        // export features.
        m.push_back({"TBM_GHS", "供货商信息", &SupplierList::spec});
        m.back().setup = &addSupplierCount;
        return m;
    }();
    return members;
}

// Both members keep the default fillWorkArea = true. Their spec lambdas call OrderReminders::spec
// each time a window is made, so no spec is cached.
const std::vector<QueryMember> &queryMembers()
{
    static const std::vector<QueryMember> members = {
        // 布场提醒 / 取件提醒: the orders falling due in the coming days.
        {"TbbxsdPSTX", "布场提醒", [] { return OrderReminders::spec(OrderReminders::Kind::Decoration); }},
        {"TbbxsdQXTX", "取件提醒", [] { return OrderReminders::spec(OrderReminders::Kind::PickUp); }},
    };
    return members;
}

// A floating window: the one window of the run.
template <typename W>
WindowKind floating(const char *className)
{
    // `create` returns W::instance() on every call, so repeated opens yield the same object. The
    // fifth field sets `floating`.
    return {className, [] { return static_cast<QWidget *>(W::instance()); }, false, false, true};
}

} // namespace

void installPickers()
{
    registerCustomerPicker();
    registerItemPickers();
    registerPointsGoodsPicker();
    registerProductPicker();
    registerSupplierPicker();
}

namespace {

const std::vector<WindowKind> &windowKinds()
{
    static const std::vector<WindowKind> kinds = [] {
        std::vector<WindowKind> k = {
            kind<TGGQX>("TGGQX"),
            kind<Tggmm>("Tggmm", true),
            kind<TBM_GSXX>("TBM_GSXX"),
            kind<TBMSZ>("TBMSZ"),
            kind<TFormSP>("TFormSP", false, true),
            kind<TBM_SPLB>("TBM_SPLB"),
            kind<TTJKH>("TTJKH", true),
            kind<TBM_KH>("TBM_KH", false, true),
            kind<TBM_TX>("TBM_TX", false, true),
            kind<Txsd>("Txsd", false, true),
            kind<Tskd>("Tskd", false, true),
            kind<TCZD>("TCZD"),
            kind<TDXJFD>("TDXJFD"),
            kind<TBBHQTX>("TBBHQTX", false, true),
            // 生日提醒 and 客户流失提醒 stand free on top of every window and live for the whole run.
            floating<TSRTX>("TSRTX"),
            floating<TXFTX>("TXFTX"),
        };
        // Grid and query kinds follow the hand-written ones. findWindowKind returns the first
        // match, so a hand-written kind with the same class name would hide a member.
        for (const GridMember &member : gridMembers())
            k.push_back({member.className, [&member] { return static_cast<QWidget *>(createGridWindow(member)); },
                         false, member.fillWorkArea});
        for (const QueryMember &member : queryMembers())
            k.push_back({member.className, [&member] { return static_cast<QWidget *>(createQueryWindow(member)); },
                         false, member.fillWorkArea});
        return k;
    }();
    return kinds;
}

} // namespace

// A linear, case-sensitive comparison against the Latin-1 class names. A nullptr result means the
// entry opens nothing.
const WindowKind *findWindowKind(const QString &className)
{
    for (const WindowKind &k : windowKinds())
        if (className == QLatin1String(k.className))
            return &k;
    return nullptr;
}

const GridMember *findGridMember(const QString &className)
{
    for (const GridMember &m : gridMembers())
        if (className == QLatin1String(m.className))
            return &m;
    return nullptr;
}

GridWindow *createGridWindow(const GridMember &member, QWidget *parent)
{
    // member.spec() runs anew for each window. The caption is decoded as UTF-8 and the class name
    // as Latin-1.
    auto *window = new GridWindow(QString::fromUtf8(member.caption), member.spec(), parent);
    window->setObjectName(QString::fromLatin1(member.className));
    window->resize(member.size);
    // Each optional feature is set explicitly, so a member's false hides it. With the defaults,
    // all three features are shown.
    window->setFeatureShown(GridWindow::Feature::InsertDelete, member.insertDelete);
    window->setFeatureShown(GridWindow::Feature::Filter, member.filter);
    window->setFeatureShown(GridWindow::Feature::Export, member.exportButton);
    if (member.setup)
        member.setup(window);
    return window;
}

const QueryMember *findQueryMember(const QString &className)
{
    for (const QueryMember &m : queryMembers())
        if (className == QLatin1String(m.className))
            return &m;
    return nullptr;
}

QueryWindow *createQueryWindow(const QueryMember &member, QWidget *parent)
{
    // The spec is copied out of the member's factory, and its objectName and caption are then
    // overwritten, so any values the spec set for them are lost.
    QuerySpec spec = member.spec();
    spec.objectName = QString::fromLatin1(member.className);
    spec.caption = QString::fromUtf8(member.caption);
    return new QueryWindow(std::move(spec), parent);
}
