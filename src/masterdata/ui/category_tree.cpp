/*
 * Fills a tree with a root whose item data is ProductList::rootKey and one child per category read
 * from ProductList. A failed read is reported, and the root stays childless but is still expanded
 * and current.
 */
#include "masterdata/ui/category_tree.h"

#include "core/prompt.h"
#include "masterdata/product_list.h"

#include <QTreeWidget>

namespace CategoryTree {

void fill(QTreeWidget *tree)
{
    auto *root = new QTreeWidgetItem(tree, {QStringLiteral("商品类别")});
    root->setData(0, Qt::UserRole, ProductList::rootKey);
    std::vector<ProductList::Category> categories;
    if (const Outcome read = ProductList::categories(&categories); !read)
        prompt().message(read.text(), QString(), Prompt::Icon::Critical);
    for (const ProductList::Category &c : categories) {
        auto *item = new QTreeWidgetItem(root, {c.code + QLatin1Char('.') + c.name});
        item->setData(0, Qt::UserRole, c.code);
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
}

} // namespace CategoryTree
