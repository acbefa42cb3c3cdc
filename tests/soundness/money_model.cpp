/*
 * Mirrors in memory the money effect each operation of the program should have, so a test can
 * compare it with what the database holds. MoneyState::read takes a snapshot of members, stock,
 * goods, and every order, receipt, top-up and redemption with their lines. diff lists every
 * difference between two snapshots, with a half-cent tolerance for money and a tiny one for
 * counts. MoneyModel::start loads m_s from the database and remembers each member's opening ZHQK.
 * Each later call applies one operation's expected effect to m_s, or returns false with nothing
 * changed when the program should refuse it, and invariantBroken checks a stored snapshot's ZHQK
 * against its booked orders.
 */
#include "soundness/money_model.h"

#include "core/db/database.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace Soundness {

namespace {

// The payment method whose amounts are taken from the member's ZHYE, and given back there when
// cancelled.
const QString storedValue = QStringLiteral("充值抵扣");

// Flags are stored as text; anything but "T", NULL included, reads as false.
bool isT(const QVariant &v) { return v.toString() == QLatin1String("T"); }

// Money within 0.004 counts as equal, which is less than half a cent; counts and points must agree
// to 1e-6.
bool sameMoney(double a, double b) { return std::abs(a - b) < 0.004; }
bool sameCount(double a, double b) { return std::abs(a - b) < 1e-6; }

// Four decimals, so a fractional mismatch hidden by cent display still shows in the message.
QString n(double v) { return QString::number(v, 'f', 4); }

// Picks the tolerance by the money flag and appends one line for each mismatch.
void compare(QStringList &out, const QString &where, const char *column, double expected, double stored, bool money)
{
    if (!(money ? sameMoney(expected, stored) : sameCount(expected, stored)))
        out << QStringLiteral("%1 %2: expected %3, stored %4").arg(where, QLatin1String(column), n(expected), n(stored));
}

void compareFlag(QStringList &out, const QString &where, const char *column, bool expected, bool stored)
{
    if (expected != stored)
        out << QStringLiteral("%1 %2: expected %3, stored %4")
                   .arg(where, QLatin1String(column), QLatin1String(expected ? "T" : "F"),
                        QLatin1String(stored ? "T" : "F"));
}

void compareText(QStringList &out, const QString &where, const char *column, const QString &expected,
                 const QString &stored)
{
    if (expected != stored)
        out << QStringLiteral("%1 %2: expected \"%3\", stored \"%4\"").arg(where, QLatin1String(column), expected, stored);
}

// Compares both ways by key: keys only in expected are reported missing, keys only in stored are
// reported extra, and matching pairs go to each with a "table key" label.
template <typename Map, typename F>
void compareRows(QStringList &out, const char *table, const Map &expected, const Map &stored, F each)
{
    for (const auto &[key, e] : expected) {
        const auto it = stored.find(key);
        if (it == stored.end())
            out << QStringLiteral("%1 %2: expected a row, none stored").arg(QLatin1String(table), key);
        else
            each(QStringLiteral("%1 %2").arg(QLatin1String(table), key), e, it->second);
    }
    for (const auto &[key, s] : stored)
        if (expected.find(key) == expected.end())
            out << QStringLiteral("%1 %2: stored a row the model does not have").arg(QLatin1String(table), key);
}

// NULL columns read as 0, so an unset balance equals a zero one.
double d(const QSqlQuery &q, int i) { return q.value(i).isNull() ? 0.0 : q.value(i).toDouble(); }

} // namespace

// Example: 2.675 is held as 2.67499999…; times 1e6 and rounded gives 2675000, divided by 1e4 gives
// 267.5, which rounds to 268, so the result is 2.68 (and -2.675 gives -2.68).
double cents(double v)
{
    // Half away from zero, after taking off the binary noise of the sum.
    const double scaled = std::round(v * 1e6) / 1e4;
    return std::round(scaled) / 100.0;
}

double wholePoints(double v) { return std::trunc(std::round(v * 1e6) / 1e6); }

// Rows are keyed by their BM or ID; line rows are appended under their document's ID in rowid
// order.
MoneyState MoneyState::read()
{
    MoneyState s;
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, ZJF, DXJF, SYJF, LJXF, ZHYE, ZHQK FROM bm_kh"));
    while (q.next())
        s.members[q.value(0).toString()] = {d(q, 1), d(q, 2), d(q, 3), d(q, 4), d(q, 5), d(q, 6)};
    q = Db::execSql(QStringLiteral("SELECT BM, KCSL, KCJE, SLHS FROM bm_sp"));
    while (q.next())
        s.products[q.value(0).toString()] = {d(q, 1), d(q, 2), q.value(3).toInt() != 0};
    q = Db::execSql(QStringLiteral("SELECT BM, KCSL FROM bm_jfsp"));
    while (q.next())
        s.goods[q.value(0).toString()] = d(q, 1);
    q = Db::execSql(QStringLiteral("SELECT ID, KHBM, ZJE, JF, YYSK, SS, QXSK, HK, QK, YYSH, SH, QX, YYSK_FS, SS_FS, "
                                   "QXSK_FS FROM xsd_zb"));
    while (q.next()) {
        OrderMoney &o = s.orders[q.value(0).toString()];
        o.khbm = q.value(1).toString();
        o.zje = d(q, 2);
        o.jf = d(q, 3);
        o.yysk = d(q, 4);
        o.ss = d(q, 5);
        o.qxsk = d(q, 6);
        o.hk = d(q, 7);
        o.qk = d(q, 8);
        o.yysh = isT(q.value(9));
        o.sh = isT(q.value(10));
        o.qx = isT(q.value(11));
        o.yyskFs = q.value(12).toString();
        o.ssFs = q.value(13).toString();
        o.qxskFs = q.value(14).toString();
    }
    q = Db::execSql(QStringLiteral("SELECT ID, SPBM, SL, JJ, JE, MXJF, SLHS FROM xsd_mx ORDER BY rowid"));
    while (q.next()) {
        // Lines left without a header would be a fault of their own: they show as an order row.
        OrderLine l{q.value(1).toString(), d(q, 2), d(q, 3), d(q, 4), d(q, 5), q.value(6).toInt() != 0};
        s.orders[q.value(0).toString()].lines.push_back(l);
    }
    q = Db::execSql(QStringLiteral("SELECT ID, KHBM, SS, CS, SH FROM skd_zb"));
    while (q.next())
        s.receipts[q.value(0).toString()] = {q.value(1).toString(), d(q, 2), d(q, 3), isT(q.value(4)), {}};
    // rowid order matters here, because diff compares receipt lines by position.
    q = Db::execSql(QStringLiteral("SELECT ID, DJ_ID, BCSK, QK FROM skd_mx ORDER BY rowid"));
    while (q.next())
        s.receipts[q.value(0).toString()].lines.push_back({q.value(1).toString(), d(q, 2), d(q, 3)});
    q = Db::execSql(QStringLiteral("SELECT ID, KHBM, JE, ZS, ZJE, ZSJF, SH FROM czd_zb"));
    while (q.next())
        s.topUps[q.value(0).toString()] = {q.value(1).toString(), d(q, 2), d(q, 3), d(q, 4), d(q, 5), isT(q.value(6))};
    q = Db::execSql(QStringLiteral("SELECT ID, KHBM, BCJF, SH FROM djf_zb"));
    while (q.next())
        s.redemptions[q.value(0).toString()] = {q.value(1).toString(), d(q, 2), isT(q.value(3)), {}};
    q = Db::execSql(QStringLiteral("SELECT ID, SPBM, SL FROM djf_mx ORDER BY rowid"));
    while (q.next())
        s.redemptions[q.value(0).toString()].lines.push_back({q.value(1).toString(), d(q, 2)});
    return s;
}

// e is the expected state and s the stored one; an empty result means they agree. Points and
// quantities use the count tolerance, and amounts use the money tolerance.
QStringList MoneyState::diff(const MoneyState &e, const MoneyState &s)
{
    QStringList out;
    compareRows(out, "bm_kh", e.members, s.members, [&](const QString &w, const MemberMoney &a, const MemberMoney &b) {
        compare(out, w, "ZJF", a.zjf, b.zjf, false);
        compare(out, w, "DXJF", a.dxjf, b.dxjf, false);
        compare(out, w, "SYJF", a.syjf, b.syjf, false);
        compare(out, w, "LJXF", a.ljxf, b.ljxf, true);
        compare(out, w, "ZHYE", a.zhye, b.zhye, true);
        compare(out, w, "ZHQK", a.zhqk, b.zhqk, true);
    });
    compareRows(out, "bm_sp", e.products, s.products, [&](const QString &w, const StockMoney &a, const StockMoney &b) {
        compare(out, w, "KCSL", a.kcsl, b.kcsl, false);
        compare(out, w, "KCJE", a.kcje, b.kcje, true);
    });
    compareRows(out, "bm_jfsp", e.goods, s.goods,
                [&](const QString &w, double a, double b) { compare(out, w, "KCSL", a, b, false); });
    compareRows(out, "xsd_zb", e.orders, s.orders, [&](const QString &w, const OrderMoney &a, const OrderMoney &b) {
        compareText(out, w, "KHBM", a.khbm, b.khbm);
        compare(out, w, "ZJE", a.zje, b.zje, true);
        compare(out, w, "JF", a.jf, b.jf, false);
        compare(out, w, "YYSK", a.yysk, b.yysk, true);
        compare(out, w, "SS", a.ss, b.ss, true);
        compare(out, w, "QXSK", a.qxsk, b.qxsk, true);
        compare(out, w, "HK", a.hk, b.hk, true);
        compare(out, w, "QK", a.qk, b.qk, true);
        compareFlag(out, w, "YYSH", a.yysh, b.yysh);
        compareFlag(out, w, "SH", a.sh, b.sh);
        compareFlag(out, w, "QX", a.qx, b.qx);
        // Order lines compare as a sorted multiset of (product, quantity in thousandths, amount in
        // cents), so their order does not matter and JJ, MXJF and SLHS are not compared; example:
        // SL 1.5 and JE 12.30 give (code, 1500, 1230).
        auto key = [](const std::vector<OrderLine> &ls) {
            std::vector<std::tuple<QString, long long, long long>> k;
            for (const OrderLine &l : ls)
                k.emplace_back(l.spbm, std::llround(l.sl * 1000), std::llround(l.je * 100));
            std::sort(k.begin(), k.end());
            return k;
        };
        if (key(a.lines) != key(b.lines))
            out << QStringLiteral("%1 xsd_mx: expected %2 lines, stored %3 lines, or their products, quantities or "
                                  "amounts differ")
                       .arg(w)
                       .arg(a.lines.size())
                       .arg(b.lines.size());
    });
    compareRows(out, "skd_zb", e.receipts, s.receipts, [&](const QString &w, const ReceiptMoney &a, const ReceiptMoney &b) {
        compareText(out, w, "KHBM", a.khbm, b.khbm);
        compare(out, w, "SS", a.ss, b.ss, true);
        compare(out, w, "CS", a.cs, b.cs, true);
        compareFlag(out, w, "SH", a.sh, b.sh);
        // A different line count is reported once, and the per-line checks are skipped; the lines'
        // QK is never compared.
        if (a.lines.size() != b.lines.size()) {
            out << QStringLiteral("%1 skd_mx: expected %2 lines, stored %3").arg(w).arg(a.lines.size()).arg(b.lines.size());
            return;
        }
        for (size_t i = 0; i < a.lines.size(); ++i) {
            const QString lw = QStringLiteral("%1 skd_mx line %2").arg(w).arg(i);
            compareText(out, lw, "DJ_ID", a.lines[i].djId, b.lines[i].djId);
            compare(out, lw, "BCSK", a.lines[i].bcsk, b.lines[i].bcsk, true);
        }
    });
    // Only ZJE is compared here, not JE or ZS separately.
    compareRows(out, "czd_zb", e.topUps, s.topUps, [&](const QString &w, const TopUpMoney &a, const TopUpMoney &b) {
        compareText(out, w, "KHBM", a.khbm, b.khbm);
        compare(out, w, "ZJE", a.zje, b.zje, true);
        compare(out, w, "ZSJF", a.zsjf, b.zsjf, false);
        compareFlag(out, w, "SH", a.sh, b.sh);
    });
    compareRows(out, "djf_zb", e.redemptions, s.redemptions,
                [&](const QString &w, const RedemptionMoney &a, const RedemptionMoney &b) {
                    compareText(out, w, "KHBM", a.khbm, b.khbm);
                    compare(out, w, "BCJF", a.bcjf, b.bcjf, false);
                    compareFlag(out, w, "SH", a.sh, b.sh);
                    // Redemption lines are checked by count only.
                    if (a.lines.size() != b.lines.size())
                        out << QStringLiteral("%1 djf_mx: expected %2 lines, stored %3")
                                   .arg(w)
                                   .arg(a.lines.size())
                                   .arg(b.lines.size());
                });
    return out;
}

// ---- The model ----

void MoneyModel::start()
{
    // m_startDebt keeps each member's ZHQK from this moment, which invariantBroken adds to what
    // booked orders owe.
    m_s = MoneyState::read();
    m_startDebt.clear();
    for (const auto &[code, m] : m_s.members)
        m_startDebt[code] = m.zhqk;
}

// Keeps SYJF equal to ZJF minus DXJF: with ZJF 10 and DXJF 4, booking 3 gives ZJF 13 and SYJF 9.
void MoneyModel::bookPoints(MemberMoney &m, double points)
{
    m.zjf += points;
    m.syjf = m.zjf - m.dxjf;
}

// Example: ZJE 100, YYSK 30, SS 50, QXSK 0 and HK 5 leave 15 owed.
static double owedOf(const OrderMoney &o)
{
    return cents(o.zje - o.yysk - o.ss - o.qxsk - o.hk);
}

// The order's lines and totals as written: ZJE the money-rounded sum of the
// lines' amounts, JF the whole part of their points (the walk-in earns none).
static void writeLines(OrderMoney &o, const std::vector<OrderLine> &lines, bool walkIn)
{
    // Amounts and points are summed unrounded and rounded once: line points 1.6 and 1.6 give JF 3,
    // and amounts 0.1 and 0.2 give ZJE 0.3.
    o.lines = lines;
    double zje = 0, points = 0;
    for (const OrderLine &l : lines) {
        zje += l.je;
        points += l.mxjf;
    }
    o.zje = cents(zje);
    o.jf = walkIn ? 0 : wholePoints(points);
}

// Per product, the quantity and the value at the lines' own cost of the lines that move stock.
static std::map<QString, std::pair<double, double>> stockMoved(const std::vector<OrderLine> &lines,
                                                               const std::function<bool(const OrderLine &)> &moves)
{
    // The value is the sum of SL times JJ, left unrounded; callers round it to cents once per
    // product.
    std::map<QString, std::pair<double, double>> out;
    for (const OrderLine &l : lines) {
        if (!moves(l))
            continue;
        out[l.spbm].first += l.sl;
        out[l.spbm].second += l.sl * l.jj;
    }
    return out;
}

// A new id is stored as given. A booked order keeps what was booked, and the save still reports
// success.
bool MoneyModel::saveOrder(const QString &id, const QString &khbm, const std::vector<OrderLine> &lines, bool walkIn)
{
    auto it = m_s.orders.find(id);
    if (it == m_s.orders.end()) {
        OrderMoney o;
        o.khbm = khbm;
        writeLines(o, lines, walkIn);
        m_s.orders[id] = o;
        return true;
    }
    OrderMoney &o = it->second;
    if (o.sh)
        return true; // a booked order keeps what was booked
    // Once a deposit was paid from ZHYE, or a receipt has paid part of the order (HK), the member
    // can no longer change; codes that differ only in case count as the same member.
    const bool paymentStands = (o.yysh && o.yyskFs == storedValue) || std::abs(o.hk) >= 0.005;
    if (paymentStands && o.khbm.compare(khbm, Qt::CaseInsensitive) != 0)
        return false;
    o.khbm = khbm;
    writeLines(o, lines, walkIn);
    // While a deposit stands the amount owed follows the lines.
    if (o.yysh)
        o.qk = owedOf(o);
    return true;
}

// Refused once a deposit was taken or the order is booked. Only a stored-value deposit is checked:
// it must not be negative and must fit in ZHYE, with 1e-9 slack for float noise.
bool MoneyModel::deposit(const QString &id, double amount, const QString &method)
{
    OrderMoney &o = m_s.orders.at(id);
    if (o.yysh || o.sh)
        return false;
    MemberMoney &m = m_s.members.at(o.khbm);
    if (method == storedValue && (amount < 0 || m.zhye + 1e-9 < amount))
        return false;
    o.yysk = amount;
    o.yysh = true;
    o.yyskFs = method;
    o.qk = owedOf(o);
    if (method == storedValue)
        m.zhye = cents(m.zhye - amount);
    return true;
}

// Needs the right, a deposit and no booking; the money returns to ZHYE only when it came from
// there.
bool MoneyModel::cancelDeposit(const QString &id, bool right)
{
    OrderMoney &o = m_s.orders.at(id);
    if (!right || !o.yysh || o.sh)
        return false;
    const double back = o.yysk;
    o.yysk = 0;
    o.yysh = false;
    o.qk = owedOf(o);
    if (o.yyskFs == storedValue) {
        MemberMoney &m = m_s.members.at(o.khbm);
        m.zhye = cents(m.zhye + back);
    }
    return true;
}

// Booking: the checks come first, then stock goes out, the order is marked booked, and the
// member's LJXF, ZHQK and points grow.
bool MoneyModel::decoration(const QString &id, double amount, const QString &method, bool noNegativeStock)
{
    OrderMoney &o = m_s.orders.at(id);
    if (o.sh)
        return false;
    MemberMoney &m = m_s.members.at(o.khbm);
    if (method == storedValue && (amount < 0 || m.zhye + 1e-9 < amount))
        return false;
    const auto out = stockMoved(o.lines, [&](const OrderLine &l) { return m_s.products.at(l.spbm).tracked; });
    // Stock is only checked when negative stock is forbidden; the check is per product, over all
    // of its tracked lines together.
    if (noNegativeStock)
        for (const auto &[code, q] : out)
            if (m_s.products.at(code).kcsl < q.first - 1e-9)
                return false;
    // Each line records whether its product was tracked when booked, so a cancel returns exactly
    // what left, even if tracking changes later.
    for (OrderLine &l : o.lines)
        l.tracked = m_s.products.at(l.spbm).tracked;
    for (const auto &[code, q] : out) {
        StockMoney &p = m_s.products.at(code);
        p.kcsl -= q.first;
        // Example: KCJE 100 with a line of SL 2 at JJ 3.335 removes cents(6.67), leaving 93.33.
        p.kcje = cents(p.kcje - cents(q.second));
    }
    o.ss = amount;
    o.sh = true;
    o.ssFs = method;
    o.qk = owedOf(o);
    m.ljxf = cents(m.ljxf + o.zje);
    // The member's debt grows by what the order still owes after booking: ZJE 100, YYSK 30 and SS
    // 50 add 20.
    m.zhqk = cents(m.zhqk + o.qk);
    bookPoints(m, wholePoints(o.jf));
    if (method == storedValue)
        m.zhye = cents(m.zhye - amount);
    return true;
}

// Needs the right and a booked order without a final payment, and undoes each part of decoration.
bool MoneyModel::cancelDecoration(const QString &id, bool right)
{
    OrderMoney &o = m_s.orders.at(id);
    if (!right || !o.sh || o.qx)
        return false;
    MemberMoney &m = m_s.members.at(o.khbm);
    // Exactly the lines the booking moved.
    const auto back = stockMoved(o.lines, [](const OrderLine &l) { return l.tracked; });
    for (const auto &[code, q] : back) {
        StockMoney &p = m_s.products.at(code);
        p.kcsl += q.first;
        p.kcje = cents(p.kcje + cents(q.second));
    }
    // LJXF and ZHQK come off before QK is recomputed: QK must still be the amount booked, because
    // once SS is zeroed owedOf would return a larger amount.
    m.ljxf = cents(m.ljxf - o.zje);
    m.zhqk = cents(m.zhqk - o.qk);
    bookPoints(m, -wholePoints(o.jf));
    const double paid = o.ss;
    o.ss = 0;
    o.sh = false;
    o.qk = owedOf(o);
    if (o.ssFs == storedValue)
        m.zhye = cents(m.zhye + paid);
    return true;
}

// Needs a booked order without a final payment. The amount comes off ZHQK whatever the method:
// with QK 20, paying 20 brings QK and the debt down by 20.
bool MoneyModel::finalPayment(const QString &id, double amount, const QString &method)
{
    OrderMoney &o = m_s.orders.at(id);
    if (!o.sh || o.qx)
        return false;
    MemberMoney &m = m_s.members.at(o.khbm);
    if (method == storedValue && (amount < 0 || m.zhye + 1e-9 < amount))
        return false;
    o.qxsk = amount;
    o.qx = true;
    o.qxskFs = method;
    o.qk = owedOf(o);
    if (method == storedValue)
        m.zhye = cents(m.zhye - amount);
    m.zhqk = cents(m.zhqk - amount);
    return true;
}

bool MoneyModel::cancelFinalPayment(const QString &id, bool right)
{
    OrderMoney &o = m_s.orders.at(id);
    if (!right || !o.qx)
        return false;
    MemberMoney &m = m_s.members.at(o.khbm);
    const double back = o.qxsk;
    o.qxsk = 0;
    o.qx = false;
    o.qk = owedOf(o);
    if (o.qxskFs == storedValue)
        m.zhye = cents(m.zhye + back);
    m.zhqk = cents(m.zhqk + back);
    return true;
}

// Only an order with no deposit, booking, final payment or receipt money can go.
bool MoneyModel::deleteOrder(const QString &id)
{
    const OrderMoney &o = m_s.orders.at(id);
    if (o.yysh || o.sh || o.qx || std::abs(o.hk) >= 0.005)
        return false;
    m_s.orders.erase(id);
    return true;
}

// Lists the member's orders with a deposit or a booking that still owe a nonzero cent amount; each
// line starts out paying the whole amount owed.
std::vector<ReceiptLine> MoneyModel::openDebts(const QString &khbm) const
{
    std::vector<ReceiptLine> lines;
    for (const auto &[id, o] : m_s.orders) // std::map: in number order
        if (o.khbm == khbm && (o.yysh || o.sh) && std::abs(cents(o.qk)) >= 0.005)
            lines.push_back({id, cents(o.qk), cents(o.qk)});
    return lines;
}

// Once audited, a receipt keeps its lines and the save still succeeds. A receipt with no lines is
// refused.
bool MoneyModel::saveReceipt(const QString &id, const ReceiptMoney &r)
{
    auto it = m_s.receipts.find(id);
    if (it != m_s.receipts.end() && it->second.sh)
        return true; // frozen: only 经办人 and 备注
    if (r.lines.empty())
        return false;
    // A line pays at most what its document owed when the receipt was filled,
    // in the direction of that debt.
    for (const ReceiptLine &l : r.lines) {
        const double bcsk = cents(l.bcsk), qk = cents(l.owedWhenFilled);
        // Example: owed 20 with a payment of 25 is refused for size; owed -10 with a payment of 5
        // is refused for direction; owed 0 refuses any nonzero payment.
        if (bcsk != 0 && ((qk >= 0) != (bcsk > 0) || std::abs(bcsk) > std::abs(qk) + 1e-9))
            return false;
    }
    m_s.receipts[id] = r;
    return true;
}

// Two passes: every line and ZHYE are checked before anything moves, so a refusal changes nothing.
bool MoneyModel::auditReceipt(const QString &id)
{
    ReceiptMoney &r = m_s.receipts.at(id);
    if (r.sh)
        return false;
    MemberMoney &m = m_s.members.at(r.khbm);
    for (const ReceiptLine &l : r.lines) {
        const double bcsk = cents(l.bcsk);
        if (bcsk == 0)
            continue;
        const auto it = m_s.orders.find(l.djId);
        if (it == m_s.orders.end())
            return false;
        const OrderMoney &o = it->second;
        // The check uses the order's QK now, which may differ from the amount owed when the
        // receipt was filled.
        const double qk = cents(o.qk);
        const bool owes = qk >= 0 ? (bcsk >= 0 && bcsk <= qk + 1e-9) : (bcsk <= 0 && bcsk >= qk - 1e-9);
        if (o.khbm.compare(r.khbm, Qt::CaseInsensitive) != 0 || !(o.yysh || o.sh) || !owes)
            return false;
    }
    // CS is taken from ZHYE, so a positive CS must fit in the balance.
    if (r.cs > 0 && m.zhye + 1e-9 < cents(r.cs))
        return false;
    double debt = 0;
    for (const ReceiptLine &l : r.lines) {
        const double bcsk = cents(l.bcsk);
        if (bcsk == 0)
            continue;
        OrderMoney &o = m_s.orders.at(l.djId);
        o.qk = cents(o.qk - bcsk);
        o.hk = cents(o.hk + bcsk);
        // Only a booked order's QK was added to ZHQK, so only its payments lower the debt: paying
        // 15 of a booked 20 leaves QK 5, HK 15 and ZHQK down 15, while a deposit-only order moves
        // only its own QK and HK.
        if (o.sh)
            debt += bcsk;
    }
    m.zhqk = cents(m.zhqk - debt);
    m.zhye = cents(m.zhye - cents(r.cs));
    r.sh = true;
    return true;
}

// Reverses an audited receipt, line by line; lines whose order no longer exists are skipped.
bool MoneyModel::cancelReceipt(const QString &id, bool right)
{
    ReceiptMoney &r = m_s.receipts.at(id);
    if (!right || !r.sh)
        return false;
    MemberMoney &m = m_s.members.at(r.khbm);
    double debt = 0;
    for (const ReceiptLine &l : r.lines) {
        const double bcsk = cents(l.bcsk);
        const auto it = m_s.orders.find(l.djId);
        if (bcsk == 0 || it == m_s.orders.end())
            continue;
        OrderMoney &o = it->second;
        o.qk = cents(o.qk + bcsk);
        o.hk = cents(o.hk - bcsk);
        if (o.sh)
            debt += bcsk;
    }
    m.zhqk = cents(m.zhqk + debt);
    m.zhye = cents(m.zhye + cents(r.cs));
    r.sh = false;
    return true;
}

// Audited receipts cannot be deleted.
bool MoneyModel::deleteReceipt(const QString &id)
{
    if (m_s.receipts.at(id).sh)
        return false;
    m_s.receipts.erase(id);
    return true;
}

bool MoneyModel::saveTopUp(const QString &id, const TopUpMoney &t)
{
    // Typed amounts are checked first, even on an audited top-up whose save keeps them.
    if (t.je < 0 || t.zs < 0 || t.zsjf < 0)
        return false;
    auto it = m_s.topUps.find(id);
    if (it != m_s.topUps.end() && it->second.sh)
        return true;
    TopUpMoney stored = t;
    // Example: JE 100 and ZS 20 store ZJE 120.
    stored.zje = cents(t.je + t.zs);
    m_s.topUps[id] = stored;
    return true;
}

// Puts ZJE into ZHYE and the whole part of ZSJF into the points; a top-up can be audited only
// once.
bool MoneyModel::auditTopUp(const QString &id)
{
    TopUpMoney &t = m_s.topUps.at(id);
    if (t.sh)
        return false;
    MemberMoney &m = m_s.members.at(t.khbm);
    m.zhye = cents(m.zhye + t.zje);
    bookPoints(m, wholePoints(t.zsjf));
    t.sh = true;
    return true;
}

bool MoneyModel::cancelTopUp(const QString &id)
{
    TopUpMoney &t = m_s.topUps.at(id);
    if (!t.sh)
        return false;
    MemberMoney &m = m_s.members.at(t.khbm);
    // The balance may go below 0: it then records what the member owes.
    m.zhye = cents(m.zhye - t.zje);
    bookPoints(m, -wholePoints(t.zsjf));
    t.sh = false;
    return true;
}

bool MoneyModel::deleteTopUp(const QString &id)
{
    if (m_s.topUps.at(id).sh)
        return false;
    m_s.topUps.erase(id);
    return true;
}

// Once audited, a redemption keeps its lines and the save still succeeds. pointsPerGood must hold
// every line's good, since at() throws for an unknown one.
bool MoneyModel::saveRedemption(const QString &id, const RedemptionMoney &r, const std::map<QString, double> &pointsPerGood)
{
    auto it = m_s.redemptions.find(id);
    if (it != m_s.redemptions.end() && it->second.sh)
        return true;
    if (r.lines.empty())
        return false;
    RedemptionMoney stored = r;
    double points = 0;
    for (const RedemptionLine &l : r.lines)
        points += l.sl * pointsPerGood.at(l.spbm);
    // The sum is only rounded to cents, so fractional points survive here: 3 of a good at 2.5
    // points gives BCJF 7.5, which the audit then refuses.
    stored.bcjf = cents(points);
    m_s.redemptions[id] = stored;
    return true;
}

bool MoneyModel::auditRedemption(const QString &id)
{
    RedemptionMoney &r = m_s.redemptions.at(id);
    if (r.sh)
        return false;
    MemberMoney &m = m_s.members.at(r.khbm);
    // Points are whole: a fractional booking could not be taken back exactly.
    if (std::abs(r.bcjf - std::round(r.bcjf)) > 1e-9 || m.syjf + 1e-9 < r.bcjf)
        return false;
    // Goods missing from bm_jfsp are still redeemed; only their stock is not moved.
    for (const RedemptionLine &l : r.lines)
        if (m_s.goods.count(l.spbm))
            m_s.goods[l.spbm] -= l.sl;
    // Points move from SYJF to DXJF with ZJF unchanged, so ZJF = DXJF + SYJF still holds.
    m.syjf -= r.bcjf;
    m.dxjf += r.bcjf;
    r.sh = true;
    return true;
}

// Needs the right and an audited redemption; it puts the stock and the points back.
bool MoneyModel::cancelRedemption(const QString &id, bool right)
{
    RedemptionMoney &r = m_s.redemptions.at(id);
    if (!right || !r.sh)
        return false;
    MemberMoney &m = m_s.members.at(r.khbm);
    for (const RedemptionLine &l : r.lines)
        if (m_s.goods.count(l.spbm))
            m_s.goods[l.spbm] += l.sl;
    m.syjf += r.bcjf;
    m.dxjf -= r.bcjf;
    r.sh = false;
    return true;
}

bool MoneyModel::deleteRedemption(const QString &id)
{
    if (m_s.redemptions.at(id).sh)
        return false;
    m_s.redemptions.erase(id);
    return true;
}

// The new values must be whole, non-negative and consistent (10, 4, 6 passes; 10, 4, 5 does not),
// and the member's current points must still equal seen, the values the editor started from.
bool MoneyModel::correctPoints(const QString &code, const MemberMoney &seen, double zjf, double dxjf, double syjf)
{
    auto whole = [](double v) { return v >= 0 && std::abs(v - std::round(v)) < 1e-9; };
    if (!whole(zjf) || !whole(dxjf) || !whole(syjf) || std::abs(zjf - dxjf - syjf) > 1e-9)
        return false;
    MemberMoney &m = m_s.members.at(code);
    if (!sameCount(m.zjf, seen.zjf) || !sameCount(m.dxjf, seen.dxjf) || !sameCount(m.syjf, seen.syjf))
        return false;
    m.zjf = zjf;
    m.dxjf = dxjf;
    m.syjf = syjf;
    return true;
}

// For each member of the given state, ZHQK must equal the debt at start() plus the QK of every
// booked order: a start of 50 with booked orders owing 20 and -5 expects 65. Members that did not
// exist at start() count a start of 0.
QStringList MoneyModel::invariantBroken(const MoneyState &stored) const
{
    QStringList out;
    std::map<QString, double> booked;
    for (const auto &[id, o] : stored.orders)
        if (o.sh)
            booked[o.khbm] += o.qk;
    for (const auto &[code, m] : stored.members) {
        const auto start = m_startDebt.find(code);
        const double expected = cents((start == m_startDebt.end() ? 0.0 : start->second) + booked[code]);
        if (!sameMoney(expected, m.zhqk))
            out << QStringLiteral("bm_kh %1 ZHQK: the booked orders owe %2 (plus the start %3), stored %4")
                       .arg(code, n(booked[code]), n(start == m_startDebt.end() ? 0.0 : start->second), n(m.zhqk));
    }
    return out;
}

} // namespace Soundness
