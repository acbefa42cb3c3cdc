#include "orders/order_print_data.h"

namespace {

// A stage flag counts only as the exact "T": an empty or missing flag is not taken.
bool flagSet(const QVariantMap &header, const QString &name)
{
    for (auto it = header.constBegin(); it != header.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString() == QLatin1String("T");
    return false;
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
    return data;
}
