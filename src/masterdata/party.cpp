/*
 * Lets the documents treat customers and suppliers alike by mapping a PartyKind to its table,
 * picker name and query. Customer lookups go through CustomerSearch. Supplier lookups run a query
 * here and return the same Result shape, so callers need not tell the two apart.
 */
#include "masterdata/party.h"

#include "core/db/database.h"
#include "masterdata/product_search.h"

#include <QSqlQuery>

namespace Party {

QString table(PartyKind kind)
{
    return kind == PartyKind::Customer ? QStringLiteral("bm_kh") : QStringLiteral("bm_ghs");
}

QString picker(PartyKind kind)
{
    return kind == PartyKind::Customer ? QStringLiteral("customer") : QStringLiteral("supplier");
}

std::optional<Account> read(PartyKind kind, const QString &code)
{
    // bm_ghs has no balance or points columns, so the supplier query selects 0 for both. Both
    // kinds then read back through the same five columns.
    const QString sql = kind == PartyKind::Customer
                            ? QStringLiteral("SELECT BM, MC, ZHYE, ZHQK, SYJF FROM bm_kh WHERE BM = ?")
                            : QStringLiteral("SELECT BM, MC, 0, ZHQK, 0 FROM bm_ghs WHERE BM = ?");
    QSqlQuery q = Db::execSql(sql, {code});
    if (!q.next())
        return std::nullopt;
    return Account{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                   q.value(4).toDouble()};
}

CustomerSearch::Result find(PartyKind kind, const QString &text, bool exact)
{
    if (kind == PartyKind::Customer)
        return CustomerSearch::find(text, exact);
    QSqlQuery q;
    if (exact) {
        // LIMIT 2 is enough to tell one match from several without reading further.
        q = Db::execSql(QStringLiteral("SELECT BM FROM bm_ghs WHERE BM = ? LIMIT 2"), {text});
    } else {
        // Wrapping the text in % makes it a contains match on code or name.
        const QString like = QLatin1Char('%') + ProductSearch::likeLiteral(text) + QLatin1Char('%');
        q = Db::execSql(QStringLiteral("SELECT BM FROM bm_ghs WHERE BM LIKE ? ESCAPE '\\' OR MC LIKE ? ESCAPE '\\' "
                                       "LIMIT 2"),
                        {like, like});
    }
    CustomerSearch::Result result;
    int n = 0;
    while (q.next()) {
        if (n == 0)
            result.code = q.value(0).toString();
        ++n;
    }
    result.match = n == 0 ? CustomerSearch::Match::None
                          : (n == 1 ? CustomerSearch::Match::One : CustomerSearch::Match::Several);
    // Only a single match keeps its code. With several matches the caller gets Several and an
    // empty code.
    if (n != 1)
        result.code.clear();
    return result;
}

} // namespace Party
