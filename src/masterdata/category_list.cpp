/*
 * Describes the product category grid over bm_splb, keyed and ordered by BM, and applies its
 * points rule to the products. When a save renames category codes, the afterWrite hook moves every
 * bm_sp row whose LB held an old code over to the new code. applyPointsRules saves any pending
 * edits and then copies each category's JFGZ to its products, both inside one Transaction.
 */
#include "masterdata/category_list.h"

#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/db/transaction.h"

namespace CategoryList {
namespace {

// One statement for all renames, so that codes swapped between two
// categories move their products to the right one.
Outcome carryRenames(const SavedCodes &codes)
{
    // When nothing was renamed, no statement is sent.
    if (codes.renamed.empty())
        return Outcome::success();
    QString cases;
    QString in;
    QVariantList caseBinds;
    QVariantList inBinds;
    // Example: the renames A→B and B→A give "CASE LB WHEN ? THEN ? WHEN ? THEN ? END WHERE LB IN
    // (?, ?)". Each row is matched on its old value, so the swap is correct; two separate updates
    // would merge both groups into one. The case binds come first, to match the order of the
    // placeholders.
    for (const auto &[oldCode, newCode] : codes.renamed) {
        cases += QStringLiteral(" WHEN ? THEN ?");
        caseBinds << oldCode << newCode;
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        inBinds << oldCode;
    }
    try {
        Db::execSql(QStringLiteral("UPDATE bm_sp SET LB = CASE LB%1 END WHERE LB IN (%2)").arg(cases, in),
                    caseBinds + inBinds);
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("保存失败！"));
    }
    return Outcome::success();
}

} // namespace

GridSpec spec()
{
    GridSpec s;
    s.table = QStringLiteral("bm_splb");
    s.order = {{QStringLiteral("BM")}};
    s.keyColumn = QStringLiteral("BM");
    s.columns.push_back(GridColumn::of("BM", "编码", 100));
    s.columns.push_back(GridColumn::of("MC", "名称", 180));
    s.columns.push_back(GridColumn::of("JFGZ", "消费多少元积1分", 140));
    s.afterWrite = [](const RecordSet &, const SavedCodes &codes) { return carryRenames(codes); };
    return s;
}

Outcome applyPointsRules(RecordSet &categories)
{
    try {
        Transaction tx;
        // The save is skipped when nothing was edited; otherwise the save and the copy share tx.
        if (categories.isDirty())
            if (Outcome saved = categories.save(); !saved)
                return saved;
        // Products whose LB matches no category keep their JFGZ.
        Db::execSql(QStringLiteral("UPDATE bm_sp SET JFGZ = bm_splb.JFGZ FROM bm_splb WHERE bm_sp.LB = bm_splb.BM"));
        if (Outcome committed = tx.commit(); !committed)
            return Outcome::failure(QStringLiteral("修改失败！"), committed.text(), true);
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("修改失败！"));
    }
    return Outcome::success(QStringLiteral("修改成功！"));
}

} // namespace CategoryList
