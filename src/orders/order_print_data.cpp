/*
 * Builds the ReportData that the order templates print from. The header and lines pass through
 * unchanged. Three truth variables are derived from the header's stage flags, and the member row
 * is looked up by the order's member code. Header fields are found by name in any letter case, so
 * a header keyed "khbm" or "KHBM" gives the same member.
 */
#include "orders/order_print_data.h"

#include "core/db/database.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A stage flag counts only as the exact "T": an empty or missing flag is not taken.
QVariant fieldOf(const QVariantMap &header, const QString &name)
{
    // A linear scan rather than a map lookup, because the key may differ in letter case. The first
    // matching key wins, and no match gives a null QVariant.
    for (auto it = header.constBegin(); it != header.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

bool flagSet(const QVariantMap &header, const QString &name)
{
    // A null QVariant converts to an empty string, so a missing flag reads as false, just like "F"
    // or a lower-case "t".
    return fieldOf(header, name).toString() == QLatin1String("T");
}

QVariantMap memberRow(const QString &code)
{
    // An order without a member code skips the query and prints with an empty customer row.
    if (code.isEmpty())
        return QVariantMap();
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT * FROM bm_kh WHERE BM = ?"), {code});
    // Only the first row with that code is used. No row gives an empty map, which leaves every
    // {{customer.…}} field blank.
    return q.next() ? ReportData::rowFrom(q.record()) : QVariantMap();
}

} // namespace

ReportData OrderPrintData::make(const QVariantMap &header, const QList<QVariantMap> &lines)
{
    ReportData data;
    data.header = header;
    data.lines = lines;
    data.setVariable(QStringLiteral("deposit_taken"), flagSet(header, QStringLiteral("YYSH")));
    data.setVariable(QStringLiteral("decorated"), flagSet(header, QStringLiteral("SH")));
    data.setVariable(QStringLiteral("paid"), flagSet(header, QStringLiteral("QX")));
    data.setRow(QStringLiteral("customer"), memberRow(fieldOf(header, QStringLiteral("KHBM")).toString()));
    return data;
}
