#include "masterdata/product_search.h"

#include "core/db/database.h"

namespace {

// The match as one WHERE clause and its three binds. LIKE leaves ASCII case
// aside, and BM is a NOCASE column, so "abc" finds the product coded "ABC".
const QString matchClause = QStringLiteral(
    "(JP LIKE ? ESCAPE '\\' OR BM = ? OR TXM LIKE ? ESCAPE '\\')");

QVariantList matchBinds(const QString &typed)
{
    const QString contains = QLatin1Char('%') + ProductSearch::likeLiteral(typed) + QLatin1Char('%');
    return {contains, typed, contains};
}

} // namespace

QString ProductSearch::likeLiteral(const QString &text)
{
    QString pattern = text;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('%'), QLatin1String("\\%"))
        .replace(QLatin1Char('_'), QLatin1String("\\_"));
    return pattern;
}

Outcome ProductSearch::find(const QString &typed, int limit, Matches *matches)
{
    *matches = Matches();
    if (typed.isEmpty())
        return Outcome::success();
    try {
        // One pass over the products: the codes are counted as they come, so
        // a fragment that matches thousands costs no second scan.
        QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM FROM bm_sp WHERE ") + matchClause +
                                      QStringLiteral(" ORDER BY BM"),
                                  matchBinds(typed));
        while (q.next()) {
            if (matches->total < limit)
                matches->codes << q.value(0).toString();
            ++matches->total;
        }
    } catch (const DbError &e) {
        *matches = Matches();
        // The quick entry's own words for a search that could not run.
        return Outcome::failure(QStringLiteral("您输入的编码不存在3！"), e.text());
    }
    return Outcome::success();
}

QueryText ProductSearch::listQuery(const QString &typed)
{
    if (typed.isEmpty())
        return {QStringLiteral("SELECT BM, MC, MJ, SLHS, XH, DW, SCCJ, BZ, KCSL, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, "
                               "JP, LB FROM bm_sp WHERE 1 = 0"),
                {}};
    return {QStringLiteral("SELECT BM, MC, MJ, SLHS, XH, DW, SCCJ, BZ, KCSL, LSJ, SJ1, SJ2, SJ3, SJ4, SJ5, JP, LB "
                           "FROM bm_sp WHERE ") +
                matchClause + QStringLiteral(" ORDER BY BM"),
            matchBinds(typed)};
}

std::vector<GridColumn> ProductSearch::listColumns()
{
    const auto col = &GridColumn::of;
    auto money = [&](const char *field, const char *title) {
        GridColumn c = col(field, title, 60);
        c.format = QStringLiteral("#0.00");
        return c;
    };
    std::vector<GridColumn> c = {
        col("BM", "编码", 80),      col("MC", "名称", 130),     col("MJ", "面积", 45),
        col("SLHS", "数量审算", 55), col("XH", "型号", 60),      col("DW", "单位", 40),
        col("SCCJ", "附加信息", 80), col("BZ", "备注", 80),      col("KCSL", "库存数量", 60),
        money("LSJ", "零售价"),     money("SJ1", "售价一"),     money("SJ2", "售价二"),
        money("SJ3", "售价三"),     money("SJ4", "售价四"),     money("SJ5", "售价五"),
        col("JP", "简拼", 60),      col("LB", "类别", 45),
    };
    for (GridColumn &column : c)
        column.readOnly = true;
    return c;
}
