/*
 * Builds the decoration and pick-up order lists. query writes a SELECT over xsd_zb, left-joined to
 * bm_kh for the telephone, over a window of whole days, with the approval and pick-up filters of
 * each kind. spec wraps it in a QuerySpec. The spec's sql callback feeds the query window's from
 * and to to query; the spec also supplies the day box, columns and footers, print variables, and
 * the form opened on double-click. The kinds share one column set but differ in date field,
 * filters, titles and column order.
 */
#include "reminders/order_reminders.h"

#include "core/clock.h"

namespace OrderReminders {

namespace {

// A stored flag shown as its word: "T" is done, anything else (empty too) is not.
void flagWord(QueryText &t, const char *field, const char *done, const char *notDone)
{
    // Only the field name is pasted into the SQL; "T" and the two words go in as binds in the
    // order of the three placeholders. The alias keeps the field's name, so the grid's SH, WC and
    // QX columns show the word instead of the stored flag.
    t.sql += QStringLiteral(", CASE WHEN x.%1 = ? THEN ? ELSE ? END AS %1").arg(QLatin1String(field));
    t.binds << QStringLiteral("T") << QString::fromUtf8(done) << QString::fromUtf8(notDone);
}

GridColumn column(const char *field, const char *title, int width = 0)
{
    return GridColumn::of(field, title, width);
}

GridColumn money(const char *field, const char *title, bool sum = false)
{
    // Money columns are 80 wide and shown with two decimals. With sum set, they also get a sum
    // footer.
    GridColumn c = column(field, title, 80);
    c.format = QStringLiteral("#0.00");
    if (sum)
        c.footer = FooterKind::Sum;
    return c;
}

GridColumn date(const char *field, const char *title)
{
    GridColumn c = column(field, title, 90);
    c.format = QStringLiteral("yyyy-MM-dd");
    return c;
}

GridColumn hidden(GridColumn c)
{
    c.hidden = true;
    return c;
}

} // namespace

Days coming(int days)
{
    const QDate today = Clock::today();
    // The sum is taken in 64 bits. For example, days 3 on 2024-05-10 gives 05-10 to 05-12. Days 0
    // gives last = yesterday, so the bound range in query is empty.
    return {today, today.addDays(qint64(days) - 1)};
}

std::optional<int> dayCount(const QString &text) { return QueryDayBox::count(text); }

QueryText query(Kind kind, const Days &days)
{
    QueryText t;
    t.sql = QStringLiteral("SELECT x.ID, x.RQ, x.SJ, x.KHBM, x.KHMC, k.DH AS dh, x.JBR, x.ZDR, x.SYR, x.SYZL, x.HQR, "
                           "x.HZR, x.TXMC, x.JDMC, x.YYRQ, x.QXRQ, x.QXSJ, x.ZSL, x.ZMJ, x.ZJE, x.ZML, x.JF, x.YYSK, "
                           "x.YYSK_RQ, x.YYSK_FS, x.YYSH, x.SS, x.SS_RQ, x.SS_FS, x.QXSK, x.QXSK_RQ, x.QXSK_FS, x.QK, "
                           "x.HK, x.BZ");
    // The flag columns come before FROM, so their binds must be appended before the WHERE binds to
    // keep placeholder order.
    flagWord(t, "SH", "已审核", "未审核");
    flagWord(t, "WC", "已完成", "未完成");
    flagWord(t, "QX", "已取相", "未取相");
    // LEFT JOIN: an order whose member row is gone still falls due.
    t.sql += QStringLiteral(" FROM xsd_zb x LEFT JOIN bm_kh k ON k.BM = x.KHBM WHERE ");
    // Whole days on the date's index: from the first day's start to the start
    // of the day after the last, so a stored time of day never drops an order.
    const QString dateField = kind == Kind::Decoration ? QStringLiteral("x.YYRQ") : QStringLiteral("x.QXRQ");
    t.sql += QStringLiteral("%1 >= ? AND %1 < ?").arg(dateField);
    // Days 05-10 to 05-12 bind "2024-05-10" and "2024-05-13". A stored "2024-05-12 18:00" still
    // falls below the upper bound.
    t.binds << days.first.toString(Qt::ISODate) << days.last.addDays(1).toString(Qt::ISODate);
    if (kind == Kind::Decoration) {
        // The NULL test is needed because NULL <> 'T' is not true in SQL, and an unset flag must
        // still list the order.
        t.sql += QStringLiteral(" AND (x.SH IS NULL OR x.SH <> ?)");
        t.binds << QStringLiteral("T");
    } else {
        // Pick-up requires SH exactly "T", while QX may be NULL or anything but "T".
        t.sql += QStringLiteral(" AND x.SH = ? AND (x.QX IS NULL OR x.QX <> ?)");
        t.binds << QStringLiteral("T") << QStringLiteral("T");
    }
    // ID breaks ties between orders of the same date, so the order of the list is stable.
    t.sql += QStringLiteral(" ORDER BY x.RQ, x.ID");
    return t;
}

QuerySpec spec(Kind kind)
{
    const bool decoration = kind == Kind::Decoration;
    QuerySpec q;
    q.objectName = objectName(kind);
    q.caption = caption(kind);
    q.dateRange = false;
    q.dayBox = QueryDayBox{kind == Kind::Decoration ? Ini::Reminders::decorationDays : Ini::Reminders::pickupDays,
                           QStringLiteral("显示最近"), daysLabel(kind)};
    q.toolbar.queryButton = QStringLiteral("查询");
    q.toolbar.summaryRepeatsLast = true;
    q.gridHint = QStringLiteral("双击可打开对应单据");
    // The callback captures kind by value, and each run rebuilds the SQL from the parameters of
    // that moment.
    q.sql = [kind](const QueryParams &p) { return query(kind, {p.from, p.to}); };
    q.fields = {{QStringLiteral("SH"), Schema::Type::Text, 0},
                {QStringLiteral("WC"), Schema::Type::Text, 0},
                {QStringLiteral("QX"), Schema::Type::Text, 0}};

    GridColumn id = column("ID", "单号", 130);
    // The count footer fills %1 in the label with the number of rows.
    id.footer = FooterKind::Count;
    id.footerLabel = QStringLiteral("合计:(%1条)");
    GridColumn shot = date("YYRQ", "拍摄日期");
    GridColumn pickDay = date("QXRQ", "取相日期");
    GridColumn pickTime = column("QXSJ", "取相时间", 70);
    GridColumn sum = column("ZSL", "总数量", 60);
    sum.footer = FooterKind::Sum;
    GridColumn profit = money("ZML", "总毛利", true);
    // The grid, the export and the print all require right "10" to show the profit column.
    profit.viewRight = QStringLiteral("10");

    std::vector<GridColumn> &c = q.columns;
    c.push_back(id);
    // The decoration list shows the shoot date next to the number and keeps the pick-up fields as
    // hidden columns. The pick-up list shows pick-up date and time there and puts the shoot date
    // last.
    if (decoration) {
        c.push_back(shot);
        c.push_back(hidden(pickDay));
        c.push_back(hidden(pickTime));
    } else {
        c.push_back(pickDay);
        c.push_back(pickTime);
    }
    c.push_back(date("RQ", "日期"));
    c.push_back(column("KHBM", "客户编码", 80));
    c.push_back(column("KHMC", "客户名称", 90));
    c.push_back(column("dh", "电话", 110));
    c.push_back(column("JBR", "接单人", 70));
    c.push_back(column("ZDR", "制单人", 70));
    c.push_back(column("SYR", "摄影师", 70));
    c.push_back(column("SYZL", "摄影助理", 70));
    c.push_back(column("HQR", "设计师", 70));
    c.push_back(column("HZR", "化妆师", 70));
    c.push_back(column("TXMC", "套系名称", 120));
    c.push_back(sum);
    c.push_back(money("ZJE", "总金额", true));
    if (decoration) {
        // The payment columns have the same fields in both kinds; only their titles differ.
        c.push_back(money("YYSK", "预收订金"));
        c.push_back(date("YYSK_RQ", "预收订金日期"));
        c.push_back(column("YYSK_FS", "收款方式", 70));
        c.push_back(money("SS", "布场收款", true));
        c.push_back(date("SS_RQ", "布场收款款日期"));
        c.push_back(column("SS_FS", "收款方式", 70));
        c.push_back(money("QXSK", "收取尾款", true));
        c.push_back(date("QXSK_RQ", "收取尾款日期"));
        c.push_back(column("QXSK_FS", "收款方式", 70));
    } else {
        c.push_back(money("YYSK", "预约收款"));
        c.push_back(date("YYSK_RQ", "预约收款日期"));
        c.push_back(column("YYSK_FS", "收款方式", 70));
        c.push_back(money("SS", "照相收款", true));
        c.push_back(date("SS_RQ", "实收收款日期"));
        c.push_back(column("SS_FS", "收款方式", 70));
        c.push_back(money("QXSK", "取件收款", true));
        c.push_back(date("QXSK_RQ", "取件收款日期"));
        c.push_back(column("QXSK_FS", "收款方式", 70));
    }
    c.push_back(money("QK", "欠款", true));
    c.push_back(money("HK", "还款", true));
    c.push_back(profit);
    c.push_back(column("JF", "本单积分", 60));
    c.push_back(column("BZ", "备注", 150));
    c.push_back(column("SH", "审核", 60));
    c.push_back(column("WC", "是否完成", 60));
    c.push_back(column("QX", "取相", 60));
    if (!decoration)
        c.push_back(shot);

    q.printCode = printCode();
    // kdrq1 and kdrq2 are read from the parameters at print time, while kdSH and kdSK are fixed
    // text per kind.
    q.printVariables = {
        {QStringLiteral("kdrq1"), [](const QueryParams &p) { return QVariant(p.from); }},
        {QStringLiteral("kdrq2"), [](const QueryParams &p) { return QVariant(p.to); }},
        {QStringLiteral("kdSH"), [kind](const QueryParams &) { return QVariant(approvalState(kind)); }},
        {QStringLiteral("kdSK"), [](const QueryParams &) { return QVariant(paymentState()); }},
    };
    // Together with gridHint, the list opens form Txsd by the row's ID.
    q.targetWindow = QStringLiteral("Txsd");
    q.numberField = QStringLiteral("ID");
    return q;
}

QString objectName(Kind kind)
{
    return kind == Kind::Decoration ? QStringLiteral("TbbxsdPSTX") : QStringLiteral("TbbxsdQXTX");
}

QString caption(Kind kind)
{
    return kind == Kind::Decoration ? QStringLiteral("布场提醒") : QStringLiteral("取件提醒");
}

QString daysLabel(Kind kind)
{
    return kind == Kind::Decoration ? QStringLiteral("天以内要拍摄的单据") : QStringLiteral("天以内要取件的单据");
}

QString approvalState(Kind kind)
{
    return kind == Kind::Decoration ? QStringLiteral("未审核") : QStringLiteral("已审核未取件");
}

QString paymentState() { return QStringLiteral("全部"); }

QString printCode() { return QStringLiteral("bb_xsd"); }

} // namespace OrderReminders
