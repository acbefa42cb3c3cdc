#pragma once
#include "core/db/grid_spec.h"
#include "core/db/query_spec.h"
#include "core/outcome.h"

#include <QString>
#include <QStringList>
#include <vector>

// The quick entry of a product by what the counter staff type or scan: a
// product matches a text T when its pinyin initials (JP) contain T, its bar
// code (TXM) contains T, or its code (BM) equals T. Letters match regardless
// of case. T is always bound and taken literally: "%", "_" and "\" in it are
// plain characters, never patterns.
namespace ProductSearch {

struct Matches
{
    int total = 0;     // every product that matches
    QStringList codes; // the first of them in code order, at most the limit asked for
};

// Counts the matches of `typed` and returns the codes of the first `limit`
// of them (code order). An empty text matches nothing. A search that could
// not run fails with the quick entry's "您输入的编码不存在3！" and the database's
// text as the detail.
Outcome find(const QString &typed, int limit, Matches *matches);

// The SELECT of the matching products with the columns of listColumns(), in
// code order, for the short product list.
QueryText listQuery(const QString &typed);

// The short product list's columns: 编码, 名称, 面积, 数量审算, 型号, 单位, 附加信息,
// 备注, 库存数量, 零售价, 售价一 … 售价五, 简拼, 类别; all read-only.
std::vector<GridColumn> listColumns();

// `text` as a LIKE pattern that matches it literally, with '\' as the escape character.
QString likeLiteral(const QString &text);

} // namespace ProductSearch
