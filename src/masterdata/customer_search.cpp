/*
 * Resolves what was typed in a customer box to one member code. An exact search (or the walk-in
 * "999") matches BM only; any other text is escaped for LIKE and searched as a substring in five
 * columns. LIMIT 2 is enough to tell none, one and several apart, and the code is kept only for
 * exactly one match.
 */
#include "masterdata/customer_search.h"

#include "core/db/database.h"
#include "masterdata/product_search.h"

#include <QSqlQuery>

CustomerSearch::Result CustomerSearch::find(const QString &text, bool exact)
{
    Result result;
    QSqlQuery q;
    // "999" is always matched exactly, so typing it does not also match every code that contains
    // 999.
    if (exact || text == QLatin1String("999")) {
        q = Db::execSql(QStringLiteral("SELECT BM FROM bm_kh WHERE BM = ? LIMIT 2"), {text});
    } else {
        const QString like = QLatin1Char('%') + ProductSearch::likeLiteral(text) + QLatin1Char('%');
        q = Db::execSql(QStringLiteral("SELECT BM FROM bm_kh WHERE BM LIKE ? ESCAPE '\\' OR KH LIKE ? ESCAPE '\\' "
                                       "OR MC LIKE ? ESCAPE '\\' OR JP LIKE ? ESCAPE '\\' OR DH LIKE ? ESCAPE '\\' "
                                       "LIMIT 2"),
                        {like, like, like, like, like});
    }
    int n = 0;
    while (q.next()) {
        if (n == 0)
            result.code = q.value(0).toString();
        ++n;
    }
    // Because of LIMIT 2, n is at most 2.
    result.match = n == 0 ? Match::None : (n == 1 ? Match::One : Match::Several);
    if (n != 1)
        result.code.clear();
    return result;
}
