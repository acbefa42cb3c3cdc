#pragma once

class QTreeWidget;

namespace CategoryTree {
// Fills tree with the root "商品类别" and one child per product category
// ("code.name", the code as the item's data), expanded, the root current. A
// failed read is said and leaves the root alone.
void fill(QTreeWidget *tree);
} // namespace CategoryTree
