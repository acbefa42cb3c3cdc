/*
 * OrderDocument fits the generic Document to sales orders stored in xsd_zb and xsd_mx. makeSpec
 * wires the line grid, edit checks, workflow steps, new-order defaults and save hooks to this
 * object's methods. Price and points arithmetic on lines is left to OrderLineRules (m_rules), and
 * header totals come from recalcTotals. m_ruleDepth is shared state: code that writes lines itself
 * raises it, so the fieldChanged and rowRemoved callbacks skip re-applying rules and totals, and
 * the writer recalculates once at the end. The customer's discount, debt, balance and price level
 * are loaded by loadAccount after a load and on each change of customer.
 */
#include "orders/order_document.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/employees.h"
#include "core/home.h"
#include "core/ini.h"
#include "core/settings.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/text/money.h"
#include "core/text/text_utils.h"
#include "masterdata/customer_search.h"
#include "masterdata/product_search.h"
#include "orders/order_line_rules.h"

#include <QSqlQuery>
#include <cmath>

namespace {

// Customer code of the walk-in customer: such an order earns no points, gets price level 0, and
// may still change KHMC after booking.
const QString walkIn = QStringLiteral("999");

// Only the exact text "T" counts as set; null, "F" and "t" are all false.
bool isT(const QVariant &v) { return v.toString() == QLatin1String("T"); }

GridColumn col(const char *field, const char *title, int width = 0)
{
    return GridColumn::of(field, title, width);
}

GridSpec lineGrid()
{
    GridSpec g;
    GridColumn id = col("ID", "单号");
    id.hidden = true;
    GridColumn spbm = col("SPBM", "商品编码", 90);
    spbm.editor = EditorKind::Lookup;
    spbm.lookup = QStringLiteral("product");
    spbm.footer = FooterKind::Count;
    spbm.footerLabel = QStringLiteral("合 计：");
    GridColumn spmc = col("SPMC", "商品名称", 120);
    spmc.readOnly = true;
    GridColumn slhs = col("SLHS", "数量审算", 60);
    slhs.readOnly = true;
    GridColumn txm = col("TXM", "条形码");
    txm.hidden = true;
    GridColumn sccj = col("SCCJ", "附加信息", 72);
    sccj.readOnly = true;
    // Money columns get the #0.00 format, and a footer sum when sum is true. editRight "14" on
    // price columns is the same right that editLine and quickEntry check before prices change.
    auto money = [](const char *f, const char *t, int w, bool sum) {
        GridColumn c = col(f, t, w);
        c.format = QStringLiteral("#0.00");
        if (sum)
            c.footer = FooterKind::Sum;
        return c;
    };
    GridColumn zqdj = money("ZQDJ", "原价", 70, false);
    zqdj.editRight = QStringLiteral("14");
    GridColumn sl = col("SL", "数量", 55);
    sl.footer = FooterKind::Sum;
    GridColumn mj = money("MJ", "面积", 55, true);
    mj.hidden = true;
    mj.readOnly = true;
    GridColumn zk = col("ZK", "折扣率（%）", 70);
    zk.editRight = QStringLiteral("14");
    GridColumn dj = money("DJ", "单价", 70, false);
    dj.editRight = QStringLiteral("14");
    GridColumn je = money("JE", "金额", 80, true);
    je.editRight = QStringLiteral("14");
    GridColumn jj = money("JJ", "进价", 70, true);
    jj.readOnly = true;
    jj.viewRight = QStringLiteral("10");
    GridColumn ml = money("ML", "毛利", 70, true);
    ml.readOnly = true;
    ml.viewRight = QStringLiteral("10");
    GridColumn tjfje = money("TJFJE", "积分金额", 70, true);
    tjfje.hidden = true;
    GridColumn mxjf = money("MXJF", "单品积分", 70, true);
    mxjf.readOnly = true;
    g.columns = {id, spbm, spmc, slhs, txm, col("XH", "型号", 56), col("DW", "单位", 44), sccj, zqdj, sl, mj,
                 zk, dj, je, jj, ml, col("BZ", "备注", 120), tjfje, mxjf};
    return g;
}

double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A stored-value deposit or a repayment stands on the order: its money is
// booked on the customer, who therefore cannot change.
bool paymentStands(const QVariantMap &stored)
{
    // The 0.005 bound treats rounding residue as zero: an HK of 0.004 is no repayment.
    return (isT(stored.value(QStringLiteral("YYSH"))) &&
            stored.value(QStringLiteral("YYSK_FS")).toString() == QStringLiteral("充值抵扣")) ||
           std::abs(num(stored.value(QStringLiteral("HK")))) >= 0.005;
}

QString companyValue(const char *field)
{
    // field is put into the SQL text as given; every call here passes a fixed literal.
    return Db::scalarSql(QStringLiteral("SELECT %1 FROM bm_gsxx").arg(QLatin1String(field))).toString();
}

} // namespace

const QStringList &OrderDocument::paymentMethods()
{
    static const QStringList methods = {QStringLiteral("现金"),     QStringLiteral("刷卡"),
                                        QStringLiteral("充值抵扣"), QStringLiteral("微信支付"),
                                        QStringLiteral("支付宝支付"), QStringLiteral("转账"),
                                        QStringLiteral("微信、支付宝条码支付")};
    return methods;
}

bool OrderDocument::userHasRight(const QString &code)
{ return App::session().hasCurrentRight(code); }

DocumentSpec OrderDocument::makeSpec(OrderDocument *self)
{
    DocumentSpec s;
    s.numberType = QString::fromLatin1(numberType);
    s.headerTable = QStringLiteral("xsd_zb");
    s.linesTable = QStringLiteral("xsd_mx");
    s.lines = lineGrid();
    // Each new line gets the order's number in ID, which ties it to this order's header.
    s.lines.newRowDefaults = [self](RecordSet &set, int row) {
        set.setValue(row, QStringLiteral("ID"), self->number());
    };
    s.lines.fieldChanged = [self](RecordSet &set, int row, const QString &field) {
        self->onLineChanged(set, row, field);
    };
    s.lines.acceptEdit = [self](const RecordSet &set, int row, const QString &field, const QVariant &value) {
        // A booked order refuses edits silently. An SPBM value is checked before it is accepted: a
        // blank code, an unknown code or a database error marks the row for removal if SPBM stays
        // empty, and the failure is shown in an information box. Every other field is accepted.
        if (!self->isEditable())
            return EditVerdict::silent();
        if (field.compare(QLatin1String("SPBM"), Qt::CaseInsensitive) == 0) {
            const QString code = value.toString().trimmed();
            QVariantMap product;
            try {
                if (!code.isEmpty())
                    product = OrderLineRules::productRow(code);
            } catch (const DbError &e) {
                set.removeLaterIfEmpty(row, QStringLiteral("SPBM"));
                return EditVerdict::of(Outcome::failure(QStringLiteral("您输入的编码不存在1！"), e.text()),
                                       EditVerdict::Box::Information);
            }
            if (product.isEmpty()) {
                // A line that never got a product goes, as a line with an unknown code does.
                set.removeLaterIfEmpty(row, QStringLiteral("SPBM"));
                return EditVerdict::information(QStringLiteral("您输入的编码不存在0！"));
            }
        }
        return EditVerdict::accept();
    };
    s.lines.acceptRemove = [self](const RecordSet &, int) {
        return self->isEditable() ? EditVerdict::accept() : EditVerdict::silent();
    };
    s.lines.lookupPicked = [self](RecordSet &, int row, const QString &, const QVariantMap &picked) {
        // A product picked from the lookup goes through setLineProduct, which either fills the
        // line or removes it.
        return EditVerdict::of(self->setLineProduct(row, picked.value(QStringLiteral("BM")).toString()),
                               EditVerdict::Box::Information);
    };
    s.headerFields = {QStringLiteral("RQ"),   QStringLiteral("SJ"),   QStringLiteral("KHBM"), QStringLiteral("KHMC"),
                      QStringLiteral("JBR"),  QStringLiteral("SYR"),  QStringLiteral("SYZL"), QStringLiteral("HQR"),
                      QStringLiteral("HZR"),  QStringLiteral("ZDR"),  QStringLiteral("JDMC"), QStringLiteral("TXMC"),
                      QStringLiteral("YYRQ"), QStringLiteral("BZ")};

    // Each step is offered when its test on the stored header holds. With SH "F" and YYSH "T",
    // cancelDeposit and decoration are offered; deposit is not, and the steps that need SH are
    // not.
    auto flag = [](const QVariantMap &stored, const char *f) { return isT(stored.value(QString::fromLatin1(f))); };
    s.steps = {
        {QStringLiteral("deposit"), QStringLiteral("预收订金"), QStringLiteral("BitBtn_YY"), true,
         [flag](const QVariantMap &st) { return !flag(st, "SH") && !flag(st, "YYSH"); }},
        {QStringLiteral("cancelDeposit"), QStringLiteral("取消预约"), QStringLiteral("BitBtn_FYY"), true,
         [flag](const QVariantMap &st) { return !flag(st, "SH") && flag(st, "YYSH"); }},
        {QStringLiteral("decoration"), QStringLiteral("完成场布"), QStringLiteral("BitBtn_sh"), true,
         [flag](const QVariantMap &st) { return !flag(st, "SH"); }},
        {QStringLiteral("cancelDecoration"), QStringLiteral("取消完成"), QStringLiteral("BitBtn_fsh"), true,
         [flag](const QVariantMap &st) { return flag(st, "SH") && !flag(st, "QX"); }},
        {QStringLiteral("finalPayment"), QStringLiteral("收取尾款"), QStringLiteral("BitBtn_qx"), true,
         [flag](const QVariantMap &st) { return flag(st, "SH") && !flag(st, "QX"); }},
        {QStringLiteral("cancelFinalPayment"), QStringLiteral("取消收款"), QStringLiteral("BitBtn_fqx"), true,
         [flag](const QVariantMap &st) { return flag(st, "SH") && flag(st, "QX"); }},
        {QStringLiteral("complete"), QStringLiteral("完成"), QStringLiteral("BitBtn_WC"), false,
         [flag](const QVariantMap &st) { return flag(st, "SH") && !flag(st, "WC"); }},
        {QStringLiteral("uncomplete"), QStringLiteral("取消"), QStringLiteral("BitBtn_WWC"), false,
         [flag](const QVariantMap &st) { return flag(st, "WC"); }},
    };

    s.newDefaults = [](Document &doc) {
        const QDate today = Clock::today();
        doc.setHeader(QStringLiteral("RQ"), today);
        doc.setHeader(QStringLiteral("SJ"), Clock::now().toString(QStringLiteral("hh:mm")));
        // QXRQ is today plus QXTS days: with QXTS 3 it is three days on, and a blank QXTS converts
        // to 0, giving today.
        doc.setHeader(QStringLiteral("QXRQ"), today.addDays(companyValue("QXTS").toInt()));
        doc.setHeader(QStringLiteral("QXSJ"), companyValue("QXSJ"));
        doc.setHeader(QStringLiteral("SH"), QStringLiteral("F"));
        doc.setHeader(QStringLiteral("KHBM"), companyValue("MR_KH"));
        doc.setHeader(QStringLiteral("KHMC"), companyValue("MR_KHMC"));
        // The logged-in user takes the order and makes it out; the staff boxes start with it too.
        QString user = Db::scalarSql(QStringLiteral("SELECT MC FROM bm_yg WHERE BM = ?"),
                                     {App::session().currentUserCode})
                           .toString();
        // The session's user name stands in when the code has no row in bm_yg.
        if (user.isEmpty())
            user = App::session().currentUserName;
        for (const char *f : {"JBR", "SYR", "SYZL", "HQR", "HZR", "ZDR"})
            doc.setHeader(QString::fromLatin1(f), user);
    };
    s.afterLoad = [self](Document &) {
        // The account is loaded first, so the discount rate and price level are set before the
        // doubled-points flag is read back.
        self->loadAccount(self->headerText(QStringLiteral("KHBM")));
        // Doubled points are read back from the lines.
        self->m_rules.setDoublePoints(self->m_rules.linesHoldDoublePoints());
    };
    s.prepareSave = [self](Document &) { return self->prepare(); };
    s.checkStored = [self](Document &doc, const QVariantMap &stored) -> Outcome {
        // An empty stored header means the order has never been saved, so nothing is compared.
        if (stored.isEmpty())
            return Outcome::success();
        if (isT(stored.value(QStringLiteral("SH")))) {
            // A booked order keeps what was booked: only its staff, dates,
            // hotel, remark and the walk-in customer's name may change.
            static const QStringList free = {"JBR", "SYR", "SYZL", "HQR", "HZR", "RQ",   "SJ",
                                             "YYRQ", "QXRQ", "QXSJ", "JDMC", "BZ", "ZDR"};
            const bool walkInName = stored.value(QStringLiteral("KHBM")).toString() == walkIn;
            // Every stored field outside the free list is written back over the document. Other
            // header changes to a booked order are quietly dropped rather than refused.
            for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
                if (free.contains(it.key()) || (walkInName && it.key() == QLatin1String("KHMC")))
                    continue;
                doc.setHeader(it.key(), it.value());
            }
            return Outcome::success();
        }
        // The customer code is compared without regard to case, so "k01" and "K01" count as the
        // same customer.
        if (paymentStands(stored) && stored.value(QStringLiteral("KHBM")).toString().compare(doc.headerText(QStringLiteral("KHBM")),
                                                                             Qt::CaseInsensitive) != 0)
            return Outcome::failure(QStringLiteral("当前单据已收款，不能更换客户！"));
        return Outcome::success();
    };
    s.afterWrite = [](Document &doc) -> Outcome {
        // While a deposit stands the amount owed follows the lines.
        if (!isT(doc.header(QStringLiteral("YYSH"))) && !isT(doc.header(QStringLiteral("SH"))))
            return Outcome::success();
        // QK = ZJE − YYSK − SS − QXSK − HK, rounded and written straight to this order's row: 1000
        // − 300 − 0 − 0 − 100 gives 600.
        const double qk = Money::roundMoney(doc.headerNumber(QStringLiteral("ZJE")) - doc.headerNumber(QStringLiteral("YYSK")) -
                                            doc.headerNumber(QStringLiteral("SS")) - doc.headerNumber(QStringLiteral("QXSK")) -
                                            doc.headerNumber(QStringLiteral("HK")));
        Db::execSql(QStringLiteral("UPDATE xsd_zb SET QK = ? WHERE ID = ?"), {qk, doc.number()});
        return Outcome::success();
    };
    s.canDelete = [](const Document &, const QVariantMap &stored) -> Outcome {
        // Any one of SH, YYSH or QX set blocks deletion.
        if (isT(stored.value(QStringLiteral("SH"))) || isT(stored.value(QStringLiteral("YYSH"))) ||
            isT(stored.value(QStringLiteral("QX"))))
            return Outcome::failure(QStringLiteral("当前单据已“审核”不能删除！"));
        if (std::abs(num(stored.value(QStringLiteral("HK")))) >= 0.005)
            return Outcome::failure(QStringLiteral("当前单据已有还款，不能删除！"));
        return Outcome::success();
    };
    s.editableWhen = [](const QVariantMap &stored) { return !isT(stored.value(QStringLiteral("SH"))); };
    // With [xsd] dyqx an order prints once it is booked or a deposit stands, as stored.
    s.printCheck = [](const Document &doc) -> Outcome {
        const QVariantMap &stored = doc.storedHeader();
        if (Ini::Xsd::noPrintUnaudited.get() && !isT(stored.value(QStringLiteral("SH"))) &&
            !isT(stored.value(QStringLiteral("YYSH"))))
            return Outcome::failure(QStringLiteral("本单据未审核，不能打印！"));
        return Outcome::success();
    };
    // [xsd] dyld1 / dyld2 name further templates in the print formats folder,
    // read from the settings file as it is now.
    s.extraPrintouts = [] {
        // The settings are reloaded so that a change made to the file while the program runs takes
        // effect here.
        App::settings().reload();
        QStringList files;
        // Each pair is an on/off setting and a file name; the file is added only when the setting
        // is on and the trimmed name is not blank.
        for (const auto &[flag, fileKey] : {std::pair{Ini::Xsd::extraPrint1, Ini::Xsd::extraPrint1File},
                                            std::pair{Ini::Xsd::extraPrint2, Ini::Xsd::extraPrint2File}}) {
            const QString file = fileKey.get().trimmed();
            if (flag.get() && !file.isEmpty())
                files << App::home().printFormatDir() + QLatin1Char('/') + file;
        }
        return files;
    };
    return s;
}

// m_rules works on lines(), which exists once the Document base has been built from the spec.
OrderDocument::OrderDocument(QObject *parent) : Document(makeSpec(this), parent), m_rules(lines())
{
    // A row removed by the user updates the totals. Removals made inside m_ruleDepth
    // (setLineProduct, prepare) skip this and recalculate once themselves.
    connect(lines(), &RecordSet::rowRemoved, this, [this] {
        if (m_ruleDepth == 0 && isEditable())
            recalcTotals();
    });
}

void OrderDocument::readStoreSettings()
{
    m_rules.setStoreRule(companyValue("XJF").trimmed());
    const QVariant tzk = Db::scalarSql(QStringLiteral("SELECT TZK FROM bm_gsxx"));
    // A null or blank TZK gives 1.0; otherwise its number is used, so 0.9 gives 0.9. The value is
    // kept so loadAccount can restore it.
    m_storeDiscount = (tzk.isNull() || tzk.toString().trimmed().isEmpty()) ? 1.0 : tzk.toDouble();
    m_rules.setDiscountRate(m_storeDiscount);
}

void OrderDocument::setPriceLevel(int level) { m_rules.setPriceLevel(level); }

OrderDocument::Lists OrderDocument::readLists() const
{
    Lists l;
    // A failed employee read, or a current user with no bm_yg row, makes employeesRead a failure.
    // Packages and hotels report their own failures independently, so each list may come back
    // partly filled.
    l.employeesRead = Employees::names(&l.employees);
    if (l.employeesRead) {
        try {
            l.currentEmployee = Db::scalarSql(QStringLiteral("SELECT MC FROM bm_yg WHERE BM = ?"),
                                              {App::session().currentUserCode})
                                    .toString();
            if (l.currentEmployee.isEmpty())
                l.employeesRead = Outcome::failure(Employees::noneMessage());
        } catch (const DbError &e) {
            l.employeesRead = e.outcome(QStringLiteral("读取员工资料失败！"));
        }
    }
    auto names = [](const char *table, QStringList *out) {
        try {
            QSqlQuery q = Db::execSql(QStringLiteral("SELECT MC FROM %1 ORDER BY BM").arg(QLatin1String(table)));
            while (q.next())
                *out << q.value(0).toString();
            return true;
        } catch (const DbError &) {
            return false;
        }
    };
    l.packagesOk = names("bm_txlb", &l.packages);
    l.hotelsOk = names("bm_xm", &l.hotels);
    return l;
}

Outcome OrderDocument::newOrder()
{
    const Outcome o = newDocument();
    if (!o)
        return o;
    return Outcome::success();
}

// ---- Customer ----

OrderDocument::CustomerSearch OrderDocument::findCustomer(const QString &text, bool exact) const
{
    return ::CustomerSearch::find(text, exact);
}

bool OrderDocument::isWalkIn() const { return headerText(QStringLiteral("KHBM")) == walkIn; }

void OrderDocument::loadAccount(const QString &code)
{
    // Debt, balance and discount are reset first, so an empty or unknown code leaves the store's
    // defaults. The price level is 0 for walk-in, the tier's level when priceLevelOfTier knows it
    // (≥ 0), and otherwise stays as it was.
    m_customerDebt = 0;
    m_customerBalance = 0;
    m_rules.setDiscountRate(m_storeDiscount);
    if (code.isEmpty())
        return;
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT ZK, ZHQK, ZHYE, JG FROM bm_kh WHERE BM = ?"), {code});
    if (!q.next())
        return;
    // A customer without a discount of its own gets the store's.
    if (num(q.value(0)) > 0)
        m_rules.setDiscountRate(q.value(0).toDouble());
    m_customerDebt = num(q.value(1));
    m_customerBalance = num(q.value(2));
    const int tier = OrderLineRules::priceLevelOfTier(q.value(3).toString());
    if (code == walkIn)
        m_rules.setPriceLevel(0);
    else if (tier >= 0)
        m_rules.setPriceLevel(tier);
}

Outcome OrderDocument::setCustomer(const QString &code)
{
    // An empty failure message means there is nothing to tell the user.
    if (!isLoaded())
        return Outcome::failure(QString());
    if (!isEditable())
        return Outcome::failure(QStringLiteral("当前单据已审核，不能更换客户！"));
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, MC, HQ FROM bm_kh WHERE BM = ?"), {code});
    if (!q.next())
        return Outcome::failure(QStringLiteral("您所输入的编码不存在！"));
    const QString bm = q.value(0).toString();
    const QVariantMap &stored = storedHeader();
    if (paymentStands(stored) && bm.compare(stored.value(QStringLiteral("KHBM")).toString(), Qt::CaseInsensitive) != 0)
        return Outcome::failure(QStringLiteral("当前单据已收款，不能更换客户！"));
    setHeader(QStringLiteral("KHBM"), bm);
    setHeader(QStringLiteral("KHMC"), q.value(1));
    // HQ is copied into YYRQ only when it holds a value; otherwise the date already there stays.
    if (!q.value(2).isNull() && !q.value(2).toString().isEmpty())
        setHeader(QStringLiteral("YYRQ"), q.value(2));
    // The query is finished before loadAccount runs its own query.
    q.finish();
    loadAccount(bm);
    // The totals are redone so that JF follows whether the new customer is walk-in.
    recalcTotals();
    return Outcome::success();
}

// ---- Lines ----

double OrderDocument::lineNumber(int row, const QString &field) const
{
    return num(lines()->value(row, lines()->fieldIndex(field)));
}

void OrderDocument::setLine(int row, const QString &field, const QVariant &value)
{
    // The raised depth makes onLineChanged ignore this write.
    ++m_ruleDepth;
    lines()->setValue(row, field, value);
    --m_ruleDepth;
}

void OrderDocument::onLineChanged(RecordSet &, int row, const QString &field)
{
    // Skipping while depth is raised or the rules are applying keeps the rules' own writes from
    // re-entering apply.
    if (m_ruleDepth > 0 || m_rules.isApplying())
        return;
    m_rules.apply(row, field);
    recalcTotals();
}

void OrderDocument::fillFromProduct(int row, const QVariantMap &product)
{
    setLine(row, QStringLiteral("ID"), number());
    m_rules.fillFromProduct(row, product);
}

int OrderDocument::appendLine()
{
    if (!isLoaded() || !isEditable())
        return -1;
    ++m_ruleDepth;
    // Both the insert and the ID write happen under the raised depth, so no rule runs on a row
    // that has no product yet.
    const int row = lines()->insertRow();
    lines()->setValue(row, QStringLiteral("ID"), number());
    --m_ruleDepth;
    return row;
}

Outcome OrderDocument::setLineProduct(int row, const QString &code)
{
    // On a database error the row is removed outside m_ruleDepth, so rowRemoved updates the
    // totals. An unknown code removes it inside the depth and recalculates explicitly. Either way,
    // the caller's row index no longer refers to that line.
    if (!isLoaded() || !isEditable() || row < 0 || row >= lineCount())
        return Outcome::failure(QString());
    QVariantMap product;
    try {
        product = OrderLineRules::productRow(code.trimmed());
    } catch (const DbError &e) {
        lines()->removeRow(row);
        return Outcome::failure(QStringLiteral("您输入的编码不存在1！"), e.text());
    }
    if (product.isEmpty()) {
        ++m_ruleDepth;
        lines()->removeRow(row);
        --m_ruleDepth;
        recalcTotals();
        return Outcome::failure(QStringLiteral("您输入的编码不存在0！"));
    }
    fillFromProduct(row, product);
    recalcTotals();
    return Outcome::success();
}

EditVerdict OrderDocument::editLine(int row, const QString &field, const QVariant &value)
{
    if (!isEditable())
        return EditVerdict::silent();
    static const QStringList prices = {QStringLiteral("ZQDJ"), QStringLiteral("ZK"), QStringLiteral("DJ"),
                                       QStringLiteral("JE")};
    // The field is upper-cased first, so "je" needs right 14 just as "JE" does.
    if (prices.contains(field.toUpper()) && !userHasRight(QStringLiteral("14")))
        return EditVerdict::silent();
    return lines()->editValue(row, lines()->fieldIndex(field), value);
}

int OrderDocument::placeProduct(const QString &code, int currentRow, Outcome *why)
{
    if (why)
        *why = Outcome::success();
    if (!isLoaded() || !isEditable()) {
        if (why)
            *why = Outcome::failure(QString());
        return -1;
    }
    int row = currentRow;
    // The current row is reused only when it has no product yet; otherwise a new line is appended.
    // When the product fails, setLineProduct has already removed that row.
    const bool free = row >= 0 && row < lineCount() &&
                      lines()->value(row, lines()->fieldIndex(QStringLiteral("SPBM"))).toString().isEmpty();
    if (!free)
        row = appendLine();
    if (Outcome placed = setLineProduct(row, code); !placed) {
        if (why)
            *why = placed;
        return -1;
    }
    return row;
}

OrderDocument::QuickEntry OrderDocument::quickEntry(const QString &typed, int currentRow)
{
    QuickEntry r;
    if (!isLoaded() || !isEditable())
        return r;
    const QString text = typed.trimmed();
    // Empty input asks the caller to open the product picker.
    if (text.isEmpty()) {
        r.result = QuickEntry::Result::Picker;
        return r;
    }
    // A bare number below 90000 is the current line's list price when its
    // quantity is 1 and the user may set prices; otherwise it is a code.
    if (Text::IsNumberText(text) && text.toDouble() < 90000 && currentRow >= 0 && currentRow < lineCount() &&
        lineNumber(currentRow, QStringLiteral("SL")) == 1 &&
        !lines()->value(currentRow, lines()->fieldIndex(QStringLiteral("SPBM"))).toString().isEmpty() &&
        userHasRight(QStringLiteral("14"))) {
        lines()->setValue(currentRow, QStringLiteral("ZQDJ"), text.toDouble());
        r.result = QuickEntry::Result::Priced;
        r.row = currentRow;
        return r;
    }
    const QString notFound = QStringLiteral("您输入的商品不存在！");
    const QString failed = QStringLiteral("您输入的编码不存在3！");
    ProductSearch::Matches found;
    if (const Outcome searched = ProductSearch::find(text, 1, &found); !searched) {
        r.result = QuickEntry::Result::Failed;
        // The search's detail is reported when it has one, and its message otherwise.
        r.outcome = Outcome::failure(failed, searched.detail.isEmpty() ? searched.message : searched.detail);
        return r;
    }
    if (found.total == 0) {
        r.result = QuickEntry::Result::NotFound;
        r.outcome = Outcome::failure(notFound);
    } else if (found.total > 1) {
        r.result = QuickEntry::Result::Several;
        r.text = text;
    } else {
        Outcome placed;
        r.row = placeProduct(found.codes.first(), currentRow, &placed);
        if (r.row >= 0) {
            // placed.detail is filled only by setLineProduct's database-error branch; an unknown
            // product leaves it empty.
            r.result = QuickEntry::Result::Placed;
        } else if (!placed.detail.isEmpty()) {
            // The product was found but its line could not be filled.
            r.result = QuickEntry::Result::Failed;
            r.outcome = Outcome::failure(failed, placed.detail);
        } else {
            // Gone between the search and the reading of its row.
            r.result = QuickEntry::Result::NotFound;
            r.outcome = Outcome::failure(notFound);
        }
    }
    return r;
}

Outcome OrderDocument::expandPackage(const QString &packageName)
{
    if (!isLoaded() || !isEditable())
        return Outcome::failure(QString());
    const QString code =
        Db::scalarSql(QStringLiteral("SELECT BM FROM bm_txlb WHERE MC = ?"), {packageName}).toString();
    // A package name with no code in bm_txlb fails before any line is added.
    if (code.isEmpty())
        return Outcome::failure(QStringLiteral("您没有设置套系"));
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, DJ, SL FROM bm_tx WHERE LB = ? ORDER BY ID"), {code});
    struct Item { QString bm; double dj, sl; };
    std::vector<Item> items;
    // All items are read and the query is finished before any line is added, because
    // setLineProduct runs queries of its own.
    while (q.next())
        items.push_back({q.value(0).toString(), num(q.value(1)), num(q.value(2))});
    q.finish();
    Outcome result = Outcome::success();
    for (const Item &it : items) {
        const int row = appendLine();
        const Outcome o = setLineProduct(row, it.bm);
        // A failing item is skipped and the rest are still added; the last failure is what is
        // returned.
        if (!o) {
            result = o;
            continue;
        }
        // ZQDJ, SL and DJ are set in that order, each followed by its own rule, so the package's
        // DJ is applied last.
        ++m_ruleDepth;
        lines()->setValue(row, QStringLiteral("ZQDJ"), it.dj);
        m_rules.apply(row, QStringLiteral("ZQDJ"));
        lines()->setValue(row, QStringLiteral("SL"), it.sl);
        m_rules.apply(row, QStringLiteral("SL"));
        lines()->setValue(row, QStringLiteral("DJ"), it.dj);
        m_rules.apply(row, QStringLiteral("DJ"));
        --m_ruleDepth;
    }
    // TXMC is set even when some items failed.
    setHeader(QStringLiteral("TXMC"), packageName);
    recalcTotals();
    return result;
}

void OrderDocument::recalcTotals()
{
    // Only an editable order is summed, so the stored totals of a booked order are never
    // rewritten.
    if (!isLoaded() || !isEditable())
        return;
    double zje = 0, zsl = 0, zml = 0, zmj = 0, points = 0;
    for (int r = 0; r < lineCount(); ++r) {
        zje += lineNumber(r, QStringLiteral("JE"));
        zsl += lineNumber(r, QStringLiteral("SL"));
        zml += lineNumber(r, QStringLiteral("ML"));
        zmj += lineNumber(r, QStringLiteral("MJ"));
        points += lineNumber(r, QStringLiteral("MXJF"));
    }
    setHeader(QStringLiteral("ZJE"), Money::roundMoney(zje));
    setHeader(QStringLiteral("ZSL"), Money::roundMoney(zsl));
    setHeader(QStringLiteral("ZML"), Money::roundMoney(zml));
    setHeader(QStringLiteral("ZMJ"), Money::roundMoney(zmj));
    // Sums of points land a hair below a whole number (2.4 + 2.6); those count whole.
    const double whole = std::trunc(std::round(points * 1e6) / 1e6);
    setHeader(QStringLiteral("JF"), isWalkIn() ? 0.0 : whole);
}

bool OrderDocument::isDoublePoints() const { return m_rules.doublePoints(); }

Outcome OrderDocument::setDoublePoints(bool doubled)
{
    if (!isLoaded() || !isEditable())
        return Outcome::failure(QString());
    // Asking for the current setting changes nothing. A change re-applies the points on every
    // line, then updates JF.
    if (doubled == m_rules.doublePoints())
        return Outcome::success();
    m_rules.setDoublePoints(doubled);
    for (int r = 0; r < lineCount(); ++r)
        m_rules.applyPoints(r);
    recalcTotals();
    return Outcome::success();
}

Outcome OrderDocument::prepare()
{
    // Customer code and name are required even on a booked order; such an order then skips the
    // line checks below.
    if (headerText(QStringLiteral("KHBM")).trimmed().isEmpty() || headerText(QStringLiteral("KHMC")).trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("请输入客户编码和姓名!"));
    if (!isEditable())
        return Outcome::success();
    int withProduct = 0;
    for (int r = 0; r < lineCount(); ++r)
        if (!lines()->value(r, lines()->fieldIndex(QStringLiteral("SPBM"))).toString().isEmpty())
            ++withProduct;
    if (withProduct == 0)
        return Outcome::failure(QStringLiteral("请先选择商品！"));
    ++m_ruleDepth;
    // Blank lines are removed from the end backwards so the indices still to visit stay valid: for
    // rows A, blank, B only index 1 goes. The raised depth limits the totals to the single
    // recalculation after the loop.
    for (int r = lineCount() - 1; r >= 0; --r)
        if (lines()->value(r, lines()->fieldIndex(QStringLiteral("SPBM"))).toString().isEmpty())
            lines()->removeRow(r);
    --m_ruleDepth;
    recalcTotals();
    return Outcome::success();
}

// Deletion goes through Document::remove, which is subject to the spec's canDelete.
Outcome OrderDocument::deleteOrder() { return remove(); }
