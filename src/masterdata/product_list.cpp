/*
 * Serves the product window: reading the categories and their points rules from bm_splb, the rows
 * for each tree key, code proposals, and the bm_sp grid spec. The grid's row conditions are fixed
 * when spec() runs. Its new-row and code hooks read the shared Selection at each call, so they
 * follow the category the window has selected.
 */
#include "masterdata/product_list.h"

#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/text/pinyin.h"
#include "masterdata/product_rules.h"

namespace ProductList {

Outcome categories(std::vector<Category> *out)
{
    out->clear();
    try {
        QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, MC, JFGZ FROM bm_splb ORDER BY BM"));
        while (q.next())
            out->push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("读取商品类别失败！"));
    }
    return Outcome::success();
}

// The rule is cleared first, so a failed read returns it empty alongside the failure. A category
// with no row reads as an empty rule.
Outcome pointsRuleOf(const QString &category, QString *rule)
{
    rule->clear();
    try {
        *rule = Db::scalarSql(QStringLiteral("SELECT JFGZ FROM bm_splb WHERE BM = ?"), {category}).toString();
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("读取类别的积分规则失败！"));
    }
    return Outcome::success();
}

std::vector<GridCondition> conditionsFor(const QString &key)
{
    using Op = GridCondition::Op;
    // At the root, any non-null LB counts, whatever category it names.
    if (key == rootKey)
        return {{QStringLiteral("LB"), Op::IsNotNull, QVariant()}};
    // A prefix as a range, so that "_" or "%" in a code stay plain characters:
    // every text beginning with the key sorts between the key and the key
    // followed by the greatest character.
    return {{QStringLiteral("LB"), Op::GreaterOrEqual, key},
            {QStringLiteral("LB"), Op::Less, key + QString(QChar::highSurrogate(0x10FFFF)) + QChar::lowSurrogate(0x10FFFF)}};
}

// Digits are checked before anything changes, so non-digit input returns empty. The carry walks
// from the right: 0199 → 0200.
QString incrementCode(const QString &code)
{
    if (code.isEmpty())
        return QString();
    QString next = code;
    for (QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    for (qsizetype i = next.size() - 1; i >= 0; --i) {
        if (next[i] != QLatin1Char('9')) {
            // A digit other than 9 becomes the next one up, because the digit characters are
            // consecutive.
            next[i] = QChar(next[i].unicode() + 1);
            return next;
        }
        next[i] = QLatin1Char('0'); // the carry past the width is lost
    }
    return next;
}

// With category "01": no rows gives "010001", "010009" gives "010010", "020005" gives "020006" and
// "01AB" gives empty. The category match ignores case.
QString proposeCode(const QString &category, const QVariant &lastCode)
{
    if (lastCode.isNull())
        return category + QStringLiteral("0001");
    const QString last = lastCode.toString();
    if (!last.startsWith(category, Qt::CaseInsensitive))
        return incrementCode(last);
    const qsizetype n = last.size() - category.size();
    if (n == 0)
        return last; // the save then reports the duplicate
    const QString serial = incrementCode(last.right(n));
    return serial.isEmpty() ? QString() : category + serial;
}

GridSpec spec(std::shared_ptr<Selection> selection)
{
    GridSpec s;
    s.table = QStringLiteral("bm_sp");
    // The conditions come from the category selected when the spec is built. Selecting another
    // category later does not change the rows of this spec.
    s.conditions = conditionsFor(selection->category);
    s.order = {{QStringLiteral("BM")}};
    s.keyColumn = QStringLiteral("BM");
    s.filterFields = {QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("JP")};

    const auto col = &GridColumn::of;
    auto money = [&](const char *field, const char *title) {
        GridColumn c = col(field, title, 70);
        c.format = QStringLiteral("#0.00");
        return c;
    };
    auto hiddenStock = [&](const char *field, const char *title) {
        GridColumn c = col(field, title, 70);
        c.hidden = true;
        c.readOnly = true; // the trade documents keep the stock
        return c;
    };
    s.columns.push_back(col("BM", "商品编码", 90));
    s.columns.push_back(col("MC", "商品名称", 150));
    s.columns.push_back(col("MJ", "面积", 50));
    s.columns.push_back(col("SLHS", "数量核算", 60));
    GridColumn barcode = col("TXM", "条形码", 100);
    barcode.hidden = true;
    s.columns.push_back(barcode);
    s.columns.push_back(col("XH", "型号", 70));
    s.columns.push_back(col("DW", "单位", 50));
    s.columns.push_back(col("SCCJ", "附加信息", 100));
    s.columns.push_back(col("BZ", "备注", 120));
    s.columns.push_back(col("TDZ", "打折", 40));
    s.columns.push_back(col("TJF", "积分", 40));
    s.columns.push_back(hiddenStock("KCSL", "库存数量"));
    s.columns.push_back(hiddenStock("CBJJ", "成本均价"));
    s.columns.push_back(hiddenStock("KCJE", "库存金额"));
    s.columns.push_back(money("JJ", "进价"));
    s.columns.push_back(money("LSJ", "零售价"));
    s.columns.push_back(money("SJ1", "售价一"));
    s.columns.push_back(money("SJ2", "售价二"));
    s.columns.push_back(money("SJ3", "售价三"));
    s.columns.push_back(money("SJ4", "售价四"));
    s.columns.push_back(money("SJ5", "售价五"));
    s.columns.push_back(col("JP", "简拼", 70));
    s.columns.push_back(col("LB", "类别", 50));
    s.columns.push_back(col("JFGZ", "积分规则", 60));

    // A row added at the root gets no defaults, not even a category. Under a category, the row
    // takes that category, its points rule and the switch defaults: no quantity accounting,
    // discount and points on.
    s.newRowDefaults = [selection](RecordSet &set, int row) {
        if (selection->isRoot())
            return;
        set.setValue(row, QStringLiteral("LB"), selection->category);
        set.setValue(row, QStringLiteral("SLHS"), false);
        set.setValue(row, QStringLiteral("TDZ"), true);
        set.setValue(row, QStringLiteral("TJF"), true);
        // Balances start at 0: a relative update of an empty one stays empty.
        for (const char *f : {"MJ", "KCSL", "KCJE", "CBJJ"})
            set.setValue(row, QString::fromLatin1(f), 0.0);
        // The points rule is copied from the selected category when the row is added. Later
        // changes to the category do not reach this row.
        set.setValue(row, QStringLiteral("JFGZ"), selection->pointsRule);
    };
    s.proposeCode = [selection](const QVariant &lastCode) -> QVariant {
        // At the root nothing is proposed (a null QVariant).
        if (selection->isRoot())
            return QVariant();
        return proposeCode(selection->category, lastCode);
    };
    // The shared product refusals are attached after the columns and hooks above are set.
    ProductRules::applyTo(s);
    return s;
}

} // namespace ProductList
