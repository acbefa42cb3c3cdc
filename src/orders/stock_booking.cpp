/*
 * Applies the stock effect of booked lines in two passes. First the lines are grouped by
 * upper-cased product code, summing quantity and cost value for tracked lines only. Then each
 * tracked product's KCSL and KCJE are moved by the signed sums in one UPDATE. After each product,
 * its average cost CBJJ is recomputed from the stored totals.
 */
#include "orders/stock_booking.h"

#include "core/db/database.h"
#include "core/text/money.h"

#include <QSqlQuery>
#include <map>

Outcome StockBooking::apply(const std::vector<Line> &lines, bool out, bool noNegative)
{
    struct Sum
    {
        double quantity = 0;
        double value = 0;
        bool tracked = false;
    };
    // A std::map keeps the products in code order, so the updates always run in the same sequence.
    std::map<QString, Sum> perProduct;
    for (const Line &l : lines) {
        // Lines without a product code are skipped.
        if (l.code.isEmpty())
            continue;
        // Codes that differ only in letter case share one entry. An untracked line still creates
        // an entry, so its product's CBJJ is refreshed without any stock move.
        Sum &s = perProduct[l.code.toUpper()];
        if (l.tracked) {
            s.quantity += l.quantity;
            // The value is taken at the line's own cost. For example, 3 at 20 and 2 at 25 give
            // quantity 5 and value 110.
            s.value += l.cost * l.quantity;
            s.tracked = true;
        }
    }
    const double sign = out ? -1.0 : 1.0;
    for (const auto &[code, s] : perProduct) {
        if (s.tracked) {
            QString sql = QStringLiteral("UPDATE bm_sp SET KCSL = COALESCE(KCSL, 0) + ?, KCJE = %1 WHERE BM = ?")
                              .arg(Dialect::money(QStringLiteral("COALESCE(KCJE, 0) + ?")));
            // Taking out 5 worth 110 binds -5 and -110; bringing them back binds +5 and +110.
            QVariantList binds{sign * s.quantity, Money::roundMoney(sign * s.value), code};
            if (out && noNegative) {
                sql += QStringLiteral(" AND COALESCE(KCSL, 0) >= ?");
                // The guard compares the stock held before the move. With KCSL 4, taking out 5
                // matches no row.
                binds << s.quantity;
            }
            QSqlQuery q = Db::execSql(sql, binds);
            if (q.numRowsAffected() != 1) {
                // With the guard on, a missing product also matches no row and gets the shortage
                // message.
                if (out && noNegative)
                    return Outcome::failure(QStringLiteral("当前行数量不足，操作后库存将为负！"));
                return Outcome::failure(QStringLiteral("商品“%1”不存在！").arg(code));
            }
        }
        // The average cost follows the stock value while there is stock.
        QSqlQuery stock = Db::execSql(QStringLiteral("SELECT KCSL, KCJE FROM bm_sp WHERE BM = ?"), {code});
        if (!stock.next())
            continue;
        const double kcsl = stock.value(0).toDouble();
        const double kcje = stock.value(1).toDouble();
        // Ends the SELECT before the next statement runs.
        stock.finish();
        // With no stock left the old CBJJ stays and no division by zero happens. For example, KCJE
        // 110 over KCSL 5 gives 22.
        if (kcsl > 0)
            Db::execSql(QStringLiteral("UPDATE bm_sp SET CBJJ = ? WHERE BM = ?"), {Money::R2(kcje / kcsl), code});
    }
    return Outcome::success();
}
