#include "masterdata/member_level.h"

#include "core/db/database.h"

#include <QSqlQuery>
#include <cmath>

namespace {

// Points come from divisions (amount / points rule) that land a hair below a
// whole number (0.29 / 0.01 = 28.999…); those count as the whole number.
double wholePoints(double points)
{
    return std::trunc(std::round(points * 1e6) / 1e6);
}

} // namespace

bool MemberLevel::RecalcMemberLevel(const QString &code, bool add, double points, double debt, double spending)
{
    const double sign = add ? 1.0 : -1.0;
    const double p = sign * wholePoints(points);
    // Relative updates: another counter may book on the same member at the
    // same time, so nothing read here is written back. Balances are rounded
    // to the cent the ordinary way (the line rounding would move a negative
    // whole amount by a cent).
    QSqlQuery moved = Db::execSql(
        QStringLiteral("UPDATE bm_kh SET LJXF = %1, ZJF = COALESCE(ZJF, 0) + ?, "
                       "ZHQK = %2, SYJF = COALESCE(ZJF, 0) + ? - COALESCE(DXJF, 0) WHERE BM = ?")
            .arg(Dialect::money(QStringLiteral("COALESCE(LJXF, 0) + ?")),
                 Dialect::money(QStringLiteral("COALESCE(ZHQK, 0) + ?"))),
        {sign * spending, p, sign * debt, p, code});
    if (moved.numRowsAffected() != 1)
        return false;
    moved.finish();

    // For members who follow the levels: the highest level whose lower bound
    // the points reach; a level's ZJF is its exclusive upper bound, 0 meaning
    // open. No level gives an empty JB and ZK 0.
    const QString level = QStringLiteral("FROM BM_KHJB L WHERE L.QJF <= bm_kh.ZJF AND (L.ZJF > bm_kh.ZJF OR L.ZJF = 0) "
                                         "ORDER BY L.QJF DESC, L.BM LIMIT 1");
    Db::execSql(QStringLiteral("UPDATE bm_kh SET JB = COALESCE((SELECT L.MC %1), ''), "
                               "ZK = COALESCE((SELECT L.ZK %1), 0) WHERE BM = ? AND TSJ = 1")
                    .arg(level),
                {code});
    return true;
}
