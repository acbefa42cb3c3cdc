#pragma once
#include "core/outcome.h"

#include <QString>
#include <vector>

// Stock moved by a booked document (an order's decoration stage, a sales
// return): each line takes its quantity out (or brings it back) at the
// line's own cost, for the lines whose product tracks stock.
namespace StockBooking {

struct Line
{
    QString code;
    double quantity = 0;
    double cost = 0;      // the line's unit cost, not the product's current one
    bool tracked = false; // the product's stock is tracked (the caller decides which flag counts)
};

// out = true takes the quantities out of stock, false brings them back.
// Quantities are summed per product first, so a product on two lines moves
// by both. With noNegative, taking out more than a product holds is refused
// ("当前行数量不足，操作后库存将为负！"); bringing stock back is never refused.
// Each product's average cost CBJJ follows KCJE / KCSL while stock stays
// above 0. Call it inside the caller's transaction: a refusal leaves the
// caller to roll back what it already moved.
Outcome apply(const std::vector<Line> &lines, bool out, bool noNegative);

} // namespace StockBooking
