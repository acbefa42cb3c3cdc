/*
 * Builds the pieces of a query window's SELECT. Each condition is appended as " AND …" with its
 * binds in the same order, the day box's text is read as a whole number, and a choice box's shown
 * text is turned into its condition.
 */
#include "core/db/query_spec.h"

void QueryText::addCondition(const QString &condition, const QVariantList &conditionBinds)
{
    if (condition.isEmpty())
        return;
    sql += QStringLiteral(" AND ") + condition;
    binds += conditionBinds;
}

void QueryText::append(const QueryText &piece)
{
    sql += piece.sql;
    binds += piece.binds;
}

std::optional<int> QueryDayBox::count(const QString &text)
{
    bool ok = false;
    // Surrounding spaces are dropped, so " 7 " reads as 7, while "7.5" or an empty box reads as
    // nothing.
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QString QueryDayBox::refusal(const QString &text) { return QStringLiteral("“%1”不是有效的天数").arg(text); }

QueryText QueryChoice::condition(const QString &text, const QStringList &filled) const
{
    QueryText t;
    // A fixed item wins over a filled item with the same text. A text matching neither, such as
    // the fill-failure text, yields an empty piece.
    for (const QueryChoiceItem &item : items)
        if (item.text == text) {
            t.addCondition(item.condition, item.binds);
            return t;
        }
    if (filled.contains(text))
        t.addCondition(filledCondition, {text});
    return t;
}
