/*
 * Keeps a product code from being deleted or renamed while any document line or 套系 still names it,
 * and wires these guards into a product grid. firstUse probes the tables of lineKinds in order and
 * yields the first one's display name; refusedFor turns that name into a refusal, and checkDelete,
 * checkCodeChange and checkPending build on it. applyTo chains the checks onto a GridSpec's
 * existing callbacks. pasteRow copies another product's row into a grid row, skipping notCopied
 * fields, and clearUnused deletes, inside one transaction, every product that no listed table
 * names.
 */
#include "masterdata/product_rules.h"

#include "core/db/code_check.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/db/transaction.h"
#include "core/session.h"
#include "core/text/pinyin.h"

#include <QSqlRecord>

namespace ProductRules {
namespace {

// One table that names products: its table name, the column holding the product code, and the
// document name the refusal shows.
struct LineKind
{
    const char *table;
    const char *column;
    const char *name;
};

// Every table whose rows name a product by its code, in the order the refusal names them.
constexpr LineKind lineKinds[] = {
    {"rkd_mx", "SPBM", "入库单"}, {"thd_mx", "SPBM", "采购退货单"}, {"xsd_mx", "SPBM", "销售单"},
    {"xtd_mx", "SPBM", "销售退货单"}, {"pdd_mx", "SPBM", "盘点单"}, {"bm_tx", "BM", "套系"},
};

// Caption of every warning verdict applyTo gives.
const QString refusalCaption = QStringLiteral("提示：");

// Success when no listed table uses the code; otherwise a failure naming the first table found,
// followed by ending. A code used in both xsd_mx and rkd_mx gives "当前商品在入库单使用过，无法删除！", because
// rkd_mx is probed first. A DbError from the probe becomes a "保存失败！" outcome.
Outcome refusedFor(const QString &code, const QString &ending)
{
    QString kind;
    try {
        kind = firstUse(code);
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("保存失败！"));
    }
    if (kind.isEmpty())
        return Outcome::success();
    return Outcome::failure(QStringLiteral("当前商品在") + kind + QStringLiteral("使用过，") + ending);
}

} // namespace

QString firstUse(const QString &code)
{
    // An empty code is reported as unused, so checks on a row with no loaded key pass.
    if (code.isEmpty())
        return QString();
    // Stops at the first table with a match, so this runs at most six queries and the list order
    // decides which name appears.
    for (const LineKind &k : lineKinds) {
        // Table and column come from the list above, never from the user.
        const QString sql = QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE %2 = ?) THEN 1 ELSE 0 END")
                                .arg(QLatin1String(k.table), QLatin1String(k.column));
        // The CASE/EXISTS query yields 1 or 0. A DbError from scalarSql reaches the caller;
        // refusedFor catches it.
        if (Db::scalarSql(sql, {code}).toInt() != 0)
            return QString::fromUtf8(k.name);
    }
    return QString();
}

Outcome checkDelete(const QString &code) { return refusedFor(code, QStringLiteral("无法删除！")); }

Outcome checkCodeChange(const QString &oldCode) { return refusedFor(oldCode, QStringLiteral("无法修改编码！")); }

// Deleted keys are checked first, then modified rows whose code was changed; the first refusal is
// returned. failedRow is set only for a refused code change, never for a refused deletion.
Outcome checkPending(const RecordSet &set, int *failedRow)
{
    for (const QVariant &code : set.deletedKeys())
        if (Outcome refused = checkDelete(code.toString()); !refused)
            return refused;
    const int bm = set.fieldIndex(QStringLiteral("BM"));
    for (int row : set.changedRows()) {
        // Inserted rows have no code that documents could know them by, so they need no check.
        if (set.rowState(row) != RecordSet::RowState::Modified)
            continue;
        const QString loaded = set.loadedKey(row).toString();
        if (loaded == set.value(row, bm).toString())
            continue;
        if (Outcome refused = checkCodeChange(loaded); !refused) {
            if (failedRow)
                *failedRow = row;
            return refused;
        }
    }
    return Outcome::success();
}

// Each hook calls the spec's earlier hook first, and a refusal from it wins, except beforeWrite,
// where this file's pending check runs before the earlier one.
void applyTo(GridSpec &spec)
{
    auto previousAccept = spec.acceptEdit;
    spec.acceptEdit = [previousAccept](const RecordSet &set, int row, const QString &field, const QVariant &value) {
        if (previousAccept)
            if (EditVerdict verdict = previousAccept(set, row, field, value); !verdict)
                return verdict;
        if (field.compare(QLatin1String("BM"), Qt::CaseInsensitive) != 0)
            return EditVerdict::accept();
        const QString typed = value.toString().trimmed();
        const QString current = set.value(row, set.fieldIndex(QStringLiteral("BM"))).toString();
        if (typed.isEmpty())
            return EditVerdict::silent(); // an emptied code box keeps the code it had
        // A change of letter case only, such as "abc" to "ABC", is accepted without the in-use or
        // uniqueness checks.
        if (typed.compare(current, Qt::CaseInsensitive) == 0)
            return EditVerdict::accept();
        // A row read from the database still carries the code documents know it by.
        if (set.rowState(row) != RecordSet::RowState::Inserted) {
            // A code that documents already use is refused with a warning; otherwise the typed
            // code must still pass the uniqueness check against BM_SP.
            if (Outcome refused = checkCodeChange(set.loadedKey(row).toString()); !refused)
                return EditVerdict::warning(refused.message, refusalCaption);
        }
        return Db::CheckCodeUnique(QStringLiteral("BM_SP"), typed);
    };

    auto previousChanged = spec.fieldChanged;
    spec.fieldChanged = [previousChanged](RecordSet &set, int row, const QString &field) {
        if (previousChanged)
            previousChanged(set, row, field);
        // Editing MC refills JP from the new name's pinyin initials, after any earlier
        // fieldChanged has run.
        if (field.compare(QLatin1String("MC"), Qt::CaseInsensitive) == 0)
            set.setValue(row, QStringLiteral("JP"), Text::PinyinInitials(set.value(row, set.fieldIndex(QStringLiteral("MC"))).toString()));
    };

    auto previousRemove = spec.acceptRemove;
    spec.acceptRemove = [previousRemove](const RecordSet &set, int row) {
        if (previousRemove)
            if (EditVerdict verdict = previousRemove(set, row); !verdict)
                return verdict;
        // A row that was never saved cannot be named by any document, so removing it is always
        // allowed.
        if (set.rowState(row) == RecordSet::RowState::Inserted)
            return EditVerdict::accept();
        if (Outcome refused = checkDelete(set.loadedKey(row).toString()); !refused)
            return EditVerdict::warning(refused.message, refusalCaption);
        return EditVerdict::accept();
    };

    auto previousBeforeWrite = spec.beforeWrite;
    spec.beforeWrite = [previousBeforeWrite](const RecordSet &set, int *failedRow) {
        if (Outcome refused = checkPending(set, failedRow); !refused)
            return refused;
        return previousBeforeWrite ? previousBeforeWrite(set, failedRow) : Outcome::success();
    };
}

// The code and the fields KCSL, KCJE and CBJJ stay as the target row has them when a product is
// pasted.
const QStringList &notCopied()
{
    static const QStringList fields = {QStringLiteral("BM"), QStringLiteral("KCSL"), QStringLiteral("KCJE"),
                                       QStringLiteral("CBJJ")};
    return fields;
}

// Returns false, leaving the row untouched, when no product has sourceCode. Otherwise it copies
// each column of that product into the row's field of the same name. Columns the set lacks
// (fieldIndex < 0) are skipped, and notCopied is matched case-insensitively.
bool pasteRow(RecordSet &set, int row, const QString &sourceCode)
{
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT * FROM bm_sp WHERE BM = ?"), {sourceCode});
    if (!q.next())
        return false;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.fieldName(i);
        if (notCopied().contains(name, Qt::CaseInsensitive))
            continue;
        const int field = set.fieldIndex(name);
        if (field >= 0)
            set.setValue(row, field, r.value(i));
    }
    return true;
}

Outcome clearUnused(int *kept)
{
    // The session's user row is refreshed before the right is tested, so hasRight works on the row
    // as it is now.
    App::session().refreshUserRow();
    if (!App::session().hasRight(QStringLiteral("13")))
        return Outcome::failure(QStringLiteral("您没有权操作，请联系管理员！"));
    QString unused;
    // Builds one NOT EXISTS per listed table, joined by AND, for example "NOT EXISTS (SELECT 1
    // FROM rkd_mx WHERE rkd_mx.SPBM = bm_sp.BM) AND …". A product is deleted only when no listed
    // table names it.
    for (const LineKind &k : lineKinds) {
        unused += unused.isEmpty() ? QString() : QStringLiteral(" AND ");
        unused += QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE %1.%2 = bm_sp.BM)")
                      .arg(QLatin1String(k.table), QLatin1String(k.column));
    }
    try {
        // The delete and the count share one transaction, so stayed is the number of products left
        // after the delete.
        Transaction tx;
        Db::execSql(QStringLiteral("DELETE FROM bm_sp WHERE ") + unused);
        const int stayed = Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM bm_sp")).toInt();
        // When the commit fails, kept is not written and the commit's text is returned as the
        // detail.
        if (Outcome committed = tx.commit(); !committed)
            return Outcome::failure(QStringLiteral("清空失败！"), committed.text());
        if (kept)
            *kept = stayed;
        // For example, 3 products left gives "清空成功！有3个商品在单据或套系中使用过，已保留。".
        if (stayed == 0)
            return Outcome::success(QStringLiteral("清空成功！"));
        return Outcome::success(QStringLiteral("清空成功！有%1个商品在单据或套系中使用过，已保留。").arg(stayed));
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("清空失败！"));
    }
}

} // namespace ProductRules
