/*
 * Computes a sales line's derived fields inside the line set: a product's bm_sp columns fill the
 * line at the chosen price level and discount rate, and a changed field recomputes price, amount,
 * margin, area and points. apply() picks the rule by field name and fillFromProduct() handles a
 * new product code. Every write goes through set(), which holds a depth counter above zero so
 * isApplying() reports the rules' own writes. Points are worked out last on each path, from the
 * amount as it ends up.
 */
#include "orders/order_line_rules.h"

#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/text/money.h"
#include "core/text/text_utils.h"

#include <QSqlQuery>
#include <QStringList>
#include <cmath>

namespace {
// Null cells count as 0, so empty prices, quantities or costs add nothing.
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }
} // namespace

// Returns an empty map when no product has that code; callers treat that as "not found".
QVariantMap OrderLineRules::productRow(const QString &code)
{
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, MC, JJ, CBJJ, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, MJ, SLHS, TXM, XH, "
                                             "DW, SCCJ, TDZ, TJF, JFGZ FROM bm_sp WHERE BM = ?"),
                              {code});
    QVariantMap row;
    if (!q.next())
        return row;
    // The names must keep the order of the SELECT list, because values are read by position.
    static const char *names[] = {"BM", "MC", "JJ", "CBJJ", "LSJ", "SJ1", "SJ2", "SJ3", "SJ4", "SJ5",
                                  "MJ", "SLHS", "TXM", "XH", "DW", "SCCJ", "TDZ", "TJF", "JFGZ"};
    for (int i = 0; i < int(std::size(names)); ++i)
        row.insert(QString::fromLatin1(names[i]), q.value(i));
    return row;
}

// Out-of-range levels are ignored, which keeps levels[m_priceLevel] in fillFromProduct within its
// six entries.
void OrderLineRules::setPriceLevel(int level)
{
    if (level >= 0 && level <= 5)
        m_priceLevel = level;
}

// The position in the list is the level, e.g. "售价三" gives 3; an unknown or empty tier gives -1.
int OrderLineRules::priceLevelOfTier(const QString &tier)
{
    static const QStringList tiers = {QStringLiteral("原价"), QStringLiteral("售价一"), QStringLiteral("售价二"),
                                      QStringLiteral("售价三"), QStringLiteral("售价四"), QStringLiteral("售价五")};
    return int(tiers.indexOf(tier));
}

double OrderLineRules::number(int row, const QString &field) const
{
    return num(m_lines->value(row, m_lines->fieldIndex(field)));
}

// A counter rather than a flag, so a write made during another write keeps isApplying() true until
// the outermost one returns.
void OrderLineRules::set(int row, const QString &field, const QVariant &value)
{
    ++m_depth;
    m_lines->setValue(row, field, value);
    --m_depth;
}

double OrderLineRules::singlePoints(int row) const
{
    const double amount = number(row, QStringLiteral("TJFJE"));
    const QString own = m_lines->value(row, m_lines->fieldIndex(QStringLiteral("JFGZ"))).toString().trimmed();
    double rule = 0;
    // The line's own JFGZ wins over the store's rule, e.g. TJFJE 200 with JFGZ "50" earns 4
    // points.
    if (Text::IsNumberText(own))
        rule = own.toDouble();
    else if (Text::IsNumberText(m_storeRule))
        rule = m_storeRule.toDouble();
    // No usable rule, or a rule of 0, earns nothing rather than dividing by zero.
    if (rule <= 0)
        return 0;
    return amount / rule;
}

void OrderLineRules::applyPoints(int row)
{
    // Only with TJF is the points amount refreshed from the current JE; otherwise TJFJE keeps its
    // earlier value.
    if (m_lines->value(row, m_lines->fieldIndex(QStringLiteral("TJF"))).toBool())
        set(row, QStringLiteral("TJFJE"), number(row, QStringLiteral("JE")));
    // Doubling is read from m_doublePoints at write time, so a line keeps its old points until a
    // rule runs on it again.
    const double single = singlePoints(row);
    set(row, QStringLiteral("MXJF"), m_doublePoints ? 2 * single : single);
}

bool OrderLineRules::linesHoldDoublePoints() const
{
    // Lines earning nothing are skipped, so an order with no earning line reports false rather
    // than doubled.
    bool any = false, all = true;
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        const double single = singlePoints(r);
        if (std::abs(single) < 1e-9)
            continue;
        any = true;
        // The 1e-4 tolerance absorbs floating-point differences between MXJF and twice the
        // recomputed single points.
        all = all && std::abs(number(r, QStringLiteral("MXJF")) - 2 * single) < 1e-4;
    }
    return any && all;
}

void OrderLineRules::adjustAndMargin(int row)
{
    // A negative amount takes one cent more.
    const double je = number(row, QStringLiteral("JE"));
    // For example, an amount of -10.00 is stored as -10.01.
    if (je < 0)
        set(row, QStringLiteral("JE"), je - 0.01);
    // The margin comes from DJ and JJ rather than JE, so the cent taken off a negative amount does
    // not change it.
    const double sl = number(row, QStringLiteral("SL"));
    set(row, QStringLiteral("ML"), Money::R2(sl * (number(row, QStringLiteral("DJ")) - number(row, QStringLiteral("JJ")))));
}

void OrderLineRules::apply(int row, const QString &fieldName)
{
    // Upper-casing lets field names match whatever case the caller uses.
    const QString field = fieldName.toUpper();
    const double sl = number(row, QStringLiteral("SL"));
    // For example, ZK 0.8 and ZQDJ 25 give DJ 20; with SL 3 that is JE 60, and with JJ 12 it is ML
    // 24.
    if (field == QLatin1String("ZQDJ") || field == QLatin1String("ZK")) {
        const double dj = Money::R2(number(row, QStringLiteral("ZK")) * number(row, QStringLiteral("ZQDJ")));
        set(row, QStringLiteral("DJ"), dj);
        set(row, QStringLiteral("JE"), Money::R2(sl * dj));
        adjustAndMargin(row);
        applyPoints(row);
    } else if (field == QLatin1String("DJ")) {
        set(row, QStringLiteral("JE"), Money::R2(sl * number(row, QStringLiteral("DJ"))));
        adjustAndMargin(row);
        applyPoints(row);
    } else if (field == QLatin1String("SL")) {
        set(row, QStringLiteral("JE"), Money::R2(sl * number(row, QStringLiteral("DJ"))));
        // The area follows the product's area per unit, so changing the
        // quantity twice does not multiply it twice.
        const QString code = m_lines->value(row, m_lines->fieldIndex(QStringLiteral("SPBM"))).toString();
        // The unit area is read again from bm_sp on each change; a line without a product code
        // gets area 0.
        const double unitArea = code.isEmpty() ? 0.0 : num(productRow(code).value(QStringLiteral("MJ")));
        set(row, QStringLiteral("MJ"), Money::R2(unitArea * sl));
        adjustAndMargin(row);
        applyPoints(row);
    } else if (field == QLatin1String("JE")) {
        set(row, QStringLiteral("ML"), Money::R2(number(row, QStringLiteral("JE")) - sl * number(row, QStringLiteral("JJ"))));
        applyPoints(row);
    } else if (field == QLatin1String("SPBM")) {
        const QString code = m_lines->value(row, m_lines->fieldIndex(QStringLiteral("SPBM"))).toString().trimmed();
        const QVariantMap product = productRow(code);
        // An unknown code leaves the line as it stands.
        if (!product.isEmpty())
            fillFromProduct(row, product);
    }
}

void OrderLineRules::fillFromProduct(int row, const QVariantMap &p)
{
    // Cost falls back to JJ when CBJJ is zero or empty.
    const double cost = num(p.value(QStringLiteral("CBJJ"))) != 0 ? num(p.value(QStringLiteral("CBJJ")))
                                                                    : num(p.value(QStringLiteral("JJ")));
    static const char *levels[] = {"LSJ", "SJ1", "SJ2", "SJ3", "SJ4", "SJ5"};
    const double price = num(p.value(QString::fromLatin1(levels[m_priceLevel])));
    set(row, QStringLiteral("SPBM"), p.value(QStringLiteral("BM")));
    set(row, QStringLiteral("SPMC"), p.value(QStringLiteral("MC")));
    set(row, QStringLiteral("JJ"), cost);
    set(row, QStringLiteral("ZQDJ"), price);
    set(row, QStringLiteral("MJ"), p.value(QStringLiteral("MJ")));
    for (const char *f : {"SLHS", "TXM", "XH", "DW", "SCCJ", "TDZ", "TJF", "JFGZ"})
        set(row, QString::fromLatin1(f), p.value(QString::fromLatin1(f)));
    // An empty "takes the discount" flag takes it; only a product marked otherwise keeps its price.
    const QVariant tdz = p.value(QStringLiteral("TDZ"));
    // Only a TDZ that is set and false keeps the full price; an empty TDZ takes the discount rate.
    const double zk = (!tdz.isNull() && !tdz.toBool()) ? 1.0 : m_discountRate;
    set(row, QStringLiteral("ZK"), zk);
    const double dj = Money::R2(zk * price);
    set(row, QStringLiteral("DJ"), dj);
    set(row, QStringLiteral("SL"), 1);
    set(row, QStringLiteral("JE"), dj);
    // JE is read back after the write and gets the same one-cent adjustment as adjustAndMargin,
    // while the margin here is one unit's DJ minus cost.
    const double je = number(row, QStringLiteral("JE"));
    if (je < 0)
        set(row, QStringLiteral("JE"), je - 0.01);
    set(row, QStringLiteral("ML"), dj - cost);
    // A product that earns no points has no points amount on its line.
    set(row, QStringLiteral("TJFJE"), p.value(QStringLiteral("TJF")).toBool() ? number(row, QStringLiteral("JE")) : 0.0);
    // Points run last, after TJFJE has been set from the product's TJF flag.
    applyPoints(row);
}
