/*
 * Keeps one table's rows in memory for editing: load() builds a parameterised SELECT from the
 * description's conditions and order and fills the row store, while a per-row info vector beside
 * it records whether each row is unchanged, appended or modified. Typed edits pass through
 * editValue() (text parsing, column validator, acceptEdit hook) into setValue(), which marks the
 * row dirty and keeps its key as loaded, and removeRow() moves loaded keys into the deletion list.
 * save() checks the dirty rows, then runs beforeWrite, write() and afterWrite inside one
 * transaction and commits. markSaved() clears the pending state only after the outermost commit,
 * and only if the change serial shows no edit since.
 */
#include "core/db/record_set.h"
#include "core/db/database.h"
#include "core/db/row_reader.h"
#include "core/db/transaction.h"
#include "core/text/money.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// SQLite names the violated unique index in its message; the extended codes
// 2067 (unique) and 1555 (primary key) say the same where the driver passes them.
// A NOT NULL or CHECK failure is a constraint failure too, but not a duplicate.
bool isDuplicate(const QSqlError &e)
{
    // Either the driver's extended code or the message text marks a duplicate, so a driver that
    // passes no native code is still recognised by the text.
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("2067") || code == QLatin1String("1555") ||
           e.databaseText().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive) ||
           e.text().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

// Two nulls count as equal whatever their types, and a null never equals a non-null, so an empty
// text and NULL stay different values.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// NULL and a string of only whitespace count as empty; a zero number or false does not.
bool isEmptyValue(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Headline shared by the save failures whose detail carries the database's own text.
const QString saveFailed = QStringLiteral("保存失败！");

} // namespace

// Field indexes are positions in the schema's column list, so m_fields, the store's column types
// and the SELECT's column list all line up one to one.
RecordSet::RecordSet(GridSpec spec, QObject *parent) : RowSource(parent), m_spec(std::move(spec))
{
    m_table = Schema::findTable(m_spec.table);
    std::vector<std::optional<Schema::Type>> types;
    if (m_table) {
        m_fields.reserve(m_table->columns.size());
        for (const Schema::Column &c : m_table->columns) {
            m_fields.push_back(&c);
            types.emplace_back(c.type);
        }
    }
    // An unknown table leaves the store with no fields; load() and save() then fail on the missing
    // table.
    m_store.setFields(std::move(types));
    // A code column named by the description wins over the schema's key; if it names no column of
    // the table, m_keyField stays -1 and rows cannot be found for UPDATE or DELETE.
    if (!m_spec.keyColumn.isEmpty()) {
        m_keyField = fieldIndex(m_spec.keyColumn);
    } else if (m_table) {
        if (const char *key = Schema::keyColumn(*m_table))
            m_keyField = fieldIndex(QLatin1String(key));
    }
}

RecordSet::~RecordSet() = default;

// Takes effect only at the next load(); rows already held are not filtered again.
void RecordSet::setConditions(std::vector<GridCondition> conditions) { m_spec.conditions = std::move(conditions); }

void RecordSet::setOrder(std::vector<GridOrder> order) { m_spec.order = std::move(order); }

int RecordSet::fieldIndex(const QString &name) const
{
    // Linear scan returning the first case-insensitive match, e.g. "code" finds a column spelled
    // "CODE".
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (name.compare(QLatin1String(m_fields[i]->name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString RecordSet::fieldName(int field) const
{
    // Out-of-range indexes give an empty name, Text type and size 0 instead of failing.
    return field >= 0 && field < fieldCount() ? QString::fromLatin1(m_fields[size_t(field)]->name) : QString();
}

Schema::Type RecordSet::fieldType(int field) const
{
    return field >= 0 && field < fieldCount() ? m_fields[size_t(field)]->type : Schema::Type::Text;
}

int RecordSet::fieldSize(int field) const
{
    return field >= 0 && field < fieldCount() ? m_fields[size_t(field)]->size : 0;
}

QVariant RecordSet::value(int row, int field) const { return m_store.value(row, field); }

QStringView RecordSet::textView(int row, int field) const { return m_store.textView(row, field); }

// The SELECT of the description: every name is one of the table's own (spelled as
// the schema spells it), every value a bound parameter.
Outcome RecordSet::buildSelect(QString *sql, QVariantList *binds) const
{
    // Columns are selected in schema order so each result column lands in the store field of the
    // same index.
    QStringList cols;
    for (const Schema::Column *c : m_fields)
        cols << QLatin1String(c->name);
    QStringList where;
    for (const GridCondition &c : m_spec.conditions) {
        const int f = fieldIndex(c.field);
        // A condition on a name the table lacks fails the whole query, so a user's search text
        // never becomes SQL.
        if (f < 0)
            return Outcome::failure(QStringLiteral("查询条件中的字段不存在：%1").arg(c.field));
        // The schema's spelling is used in the SQL, not the caller's, which may differ in case.
        const QString name = fieldName(f);
        using Op = GridCondition::Op;
        // Converts the condition's value to the column type; a value that converts to NULL is
        // treated as a wrong value rather than bound.
        auto bound = [&](const QVariant &v, QVariant *out) {
            *out = normalized(fieldType(f), v);
            return !out->isNull();
        };
        QVariant v;
        switch (c.op) {
        case Op::IsNull:
            where << name + QStringLiteral(" IS NULL");
            continue;
        case Op::IsNotNull:
            where << name + QStringLiteral(" IS NOT NULL");
            continue;
        // Each list item gets its own placeholder and bind, in list order, so the binds follow the
        // placeholders' order in the finished SQL.
        case Op::In:
        case Op::NotIn: {
            const QVariantList values = c.value.toList();
            // An empty NotIn adds no clause at all.
            if (values.isEmpty()) {
                // Nothing is in an empty list: In loads no row, NotIn every row.
                if (c.op == Op::In)
                    where << QStringLiteral("1 = 0");
                continue;
            }
            QStringList marks;
            for (const QVariant &item : values) {
                if (!bound(item, &v))
                    return Outcome::failure(QStringLiteral("查询条件的值不正确：%1").arg(c.field));
                marks << QStringLiteral("?");
                *binds << v;
            }
            where << QStringLiteral("%1 %2 (%3)")
                         .arg(name, c.op == Op::In ? QStringLiteral("IN") : QStringLiteral("NOT IN"),
                              marks.join(QStringLiteral(", ")));
            continue;
        }
        // A two-item range [from, to] selects values outside the half-open interval, e.g. [10, 20]
        // keeps 9 and 20 but not 10 or 19.
        case Op::Outside: {
            const QVariantList range = c.value.toList();
            QVariant from, to;
            if (range.size() != 2 || !bound(range[0], &from) || !bound(range[1], &to))
                return Outcome::failure(QStringLiteral("查询条件的值不正确：%1").arg(c.field));
            where << QStringLiteral("(%1 < ? OR %1 >= ?)").arg(name);
            *binds << from << to;
            continue;
        }
        default:
            break;
        }
        // Only a null value on Equal or NotEqual is turned into a NULL test; other operators with
        // a null value fail in bound() below.
        if (c.value.isNull() && (c.op == Op::Equal || c.op == Op::NotEqual)) {
            // A bound NULL never equals anything; NULL is asked for by name.
            where << name + (c.op == Op::Equal ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
            continue;
        }
        if (!bound(c.value, &v))
            return Outcome::failure(QStringLiteral("查询条件的值不正确：%1").arg(c.field));
        // The operator's enumerator value indexes this table, so the first six Op enumerators must
        // stay in this order.
        static const char *const ops[] = {"=", "<>", "<", "<=", ">", ">="};
        where << QStringLiteral("%1 %2 ?").arg(name, QLatin1String(ops[int(c.op)]));
        *binds << v;
    }
    QStringList order;
    for (const GridOrder &o : m_spec.order) {
        const int f = fieldIndex(o.field);
        if (f < 0)
            return Outcome::failure(QStringLiteral("排序字段不存在：%1").arg(o.field));
        order << fieldName(f) + (o.descending ? QStringLiteral(" DESC") : QString());
    }
    *sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), QLatin1String(m_table->name));
    if (!where.isEmpty())
        *sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!order.isEmpty())
        *sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return Outcome::success();
}

Outcome RecordSet::load()
{
    if (!m_table)
        return Outcome::failure(QStringLiteral("未知的表：%1").arg(m_spec.table));
    QString sql;
    QVariantList binds;
    // The query is built before the set is cleared, but the set is cleared and reloaded() emitted
    // even when building failed, so views always see the emptied state.
    Outcome out = buildSelect(&sql, &binds);
    // Views are told before any row disappears, so they never read rows that are being cleared.
    emit aboutToReload();
    m_store.clear();
    m_info.clear();
    m_deletedKeys.clear();
    m_dirty.clear();
    m_failedRow = -1;
    // Bumping the serial makes any markSaved still waiting on an outer commit skip, since the rows
    // it refers to are gone.
    ++m_serial;
    if (out) {
        const std::unique_ptr<RowReader> reader = RowReader::forConnection(Database::db());
        out = reader->read(
            sql, binds,
            [](const QStringList &names, RowStore &store) {
                // The reader is refused when the result's column count differs from the store's
                // field count.
                return names.size() == store.fieldCount() ? QString() : QStringLiteral("列数不符");
            },
            m_store);
        // A failed read may leave part of the rows; clearing keeps the rule that a failed load
        // holds no rows.
        if (!out)
            m_store.clear();
        // Every row read starts Unchanged, with no pending record.
        m_info.resize(size_t(m_store.rowCount()));
    }
    emit reloaded();
    return out;
}

QVariant RecordSet::withScale(int field, const QVariant &v) const
{
    // Only non-null Decimal values are rounded, to the column's size in decimals; e.g. with size
    // 2, 3.14159 becomes 3.14.
    if (v.isNull() || fieldType(field) != Schema::Type::Decimal)
        return v;
    return Money::roundTo(v.toDouble(), fieldSize(field));
}

// A loaded row about to change: keeps its key as loaded for the UPDATE.
void RecordSet::markDirty(int row)
{
    RowInfo &info = m_info[size_t(row)];
    // Appended and already modified rows are in m_dirty already; only the first change of a loaded
    // row records anything.
    if (info.state != RowState::Unchanged)
        return;
    info.pending = std::make_unique<Pending>();
    // Called before the store is overwritten, so the key captured is the one the database still
    // holds.
    info.pending->key = m_keyField >= 0 ? m_store.value(row, m_keyField) : QVariant();
    info.pending->modified.assign(size_t(fieldCount()), false);
    info.state = RowState::Modified;
    // Sorted insertion keeps m_dirty ascending, which changedRows() promises and removeRow()
    // relies on when shifting indexes.
    m_dirty.insert(std::lower_bound(m_dirty.begin(), m_dirty.end(), row), row);
}

bool RecordSet::setValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return false;
    // The value is normalized and rounded before comparing, so setting 3.141 on a 2-decimal column
    // holding 3.14 reports no change and leaves the row clean.
    const QVariant v = withScale(field, normalized(fieldType(field), value));
    if (sameValue(m_store.value(row, field), v))
        return false;
    // Marking precedes the store write so markDirty() sees the value as loaded.
    markDirty(row);
    m_store.setValue(row, field, v);
    // Appended rows have no pending record, so only loaded rows track which columns changed.
    if (Pending *p = m_info[size_t(row)].pending.get())
        p->modified[size_t(field)] = true;
    ++m_serial;
    emit valueChanged(row, field);
    emit changed();
    // Changes the hook makes itself do not run it again.
    if (m_spec.fieldChanged && m_hookDepth == 0) {
        // The depth guard lets the hook call setValue() on other fields without its own changes
        // running it again.
        ++m_hookDepth;
        m_spec.fieldChanged(*this, row, fieldName(field));
        --m_hookDepth;
    }
    return true;
}

bool RecordSet::setValue(int row, const QString &field, const QVariant &value)
{
    return setValue(row, fieldIndex(field), value);
}

QVariant RecordSet::parseTyped(Schema::Type type, int size, const QString &text, QString *message)
{
    QString refused;
    QVariant out;
    // The trimmed text decides emptiness and is parsed; Text keeps the text as typed, spaces
    // included.
    const QString t = text.trimmed();
    switch (type) {
    case Schema::Type::Text:
        // Counted as characters, as the database counts a VARCHAR's width.
        if (size > 0 && text.toUcs4().size() > size)
            refused = QStringLiteral("输入内容过长，最多%1个字符！").arg(size);
        else
            out = text;
        break;
    case Schema::Type::Integer:
    case Schema::Type::Decimal: {
        // Blank numeric input is accepted as NULL, not refused.
        if (t.isEmpty())
            break;
        bool ok = false;
        // The double parse checks that the text is a finite number at all, before the
        // type-specific parse below.
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            refused = QStringLiteral("请输入数字！");
            break;
        }
        if (type == Schema::Type::Decimal) {
            const std::optional<double> held = Money::parseTyped(t, size, &refused);
            if (!held)
                break;
            // Money::parseTyped may refuse the text with its own message in refused; an accepted
            // value is rounded to the column's size.
            out = Money::roundTo(*held, size);
        } else {
            // The exact integer parse is tried first so large whole numbers keep every digit; a
            // fraction such as "12.6" falls back to llround and becomes 13.
            const qlonglong i = t.toLongLong(&ok);
            // Beyond the range of an integer column there is no whole number to keep
            // (llround would give an arbitrary one).
            if (!ok && !(std::fabs(d) < 9223372036854775808.0)) {
                refused = QStringLiteral("请输入数字！");
                break;
            }
            out = ok ? i : qlonglong(std::llround(d));
        }
        break;
    }
    case Schema::Type::DateTime: {
        if (t.isEmpty())
            break;
        // Four date spellings, each with three capture groups (1–3, 4–6, 7–9, 10–12), then an
        // optional time in groups 13–15 after spaces or a T.
        static const QRegularExpression form(QStringLiteral(
            "^(?:(\\d{4})-(\\d{1,2})-(\\d{1,2})|(\\d{4})/(\\d{1,2})/(\\d{1,2})|(\\d{4})\\.(\\d{1,2})\\.(\\d{1,2})|"
            "(\\d{4})(\\d{2})(\\d{2}))(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
        const QRegularExpressionMatch m = form.match(t);
        QDate date;
        QTime time;
        bool timeOk = true;
        if (m.hasMatch()) {
            // Visits groups 1, 4, 7 and 10; only the alternative that matched has a non-empty
            // year, e.g. "2024/3/5" fills groups 4–6 and gives 2024-03-05.
            for (int g = 1; g <= 10; g += 3)
                if (!m.captured(g).isEmpty())
                    date = QDate(m.captured(g).toInt(), m.captured(g + 1).toInt(), m.captured(g + 2).toInt());
            if (!m.captured(13).isEmpty()) {
                // Missing seconds capture as empty and toInt gives 0, so "8:30" becomes 08:30:00;
                // an hour such as 25 makes the time invalid.
                time = QTime(m.captured(13).toInt(), m.captured(14).toInt(), m.captured(15).toInt());
                timeOk = time.isValid();
            }
        }
        if (!date.isValid() || !timeOk) {
            refused = QStringLiteral("日期格式不正确！");
            break;
        }
        // A date alone is kept as yyyy-MM-dd; with a time as yyyy-MM-dd HH:mm:ss.
        out = time.isValid() ? QStringLiteral("%1 %2").arg(date.toString(QStringLiteral("yyyy-MM-dd")),
                                                           time.toString(QStringLiteral("HH:mm:ss")))
                             : date.toString(QStringLiteral("yyyy-MM-dd"));
        break;
    }
    case Schema::Type::Bool:
        // Bool text is not refused; the store's conversion decides its value.
        out = normalized(type, text);
        break;
    }
    // The message is set on success too, to empty, so a caller's stale text is cleared.
    if (message)
        *message = refused;
    // A refused text yields an invalid QVariant, while blank numeric or date input yields a valid
    // value that is NULL.
    return refused.isEmpty() ? out : QVariant();
}

EditVerdict RecordSet::editValue(int row, int field, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return EditVerdict::silent();
    const QString name = fieldName(field);
    const GridColumn *column = m_spec.column(name);
    // A read-only column refuses silently, with no warning to show.
    if (column && column->readOnly)
        return EditVerdict::silent();
    QVariant v;
    // Only strings are parsed as typed text; other values, such as a checkbox's bool, are
    // converted and rounded directly.
    if (value.typeId() == QMetaType::QString) {
        QString refused;
        v = parseTyped(fieldType(field), fieldSize(field), value.toString(), &refused);
        if (!refused.isEmpty())
            return EditVerdict::warning(refused);
    } else {
        v = withScale(field, normalized(fieldType(field), value));
    }
    // The hooks read the database (a code already used, the product of a
    // line); a failed read refuses the value, it never escapes into the
    // editor's commit.
    try {
        if (column && column->validator) {
            const QString refused = column->validator(v);
            if (!refused.isEmpty())
                return EditVerdict::warning(refused);
        }
        // The hook sees the converted value, and a refusal from it is returned as given.
        if (m_spec.acceptEdit)
            if (EditVerdict verdict = m_spec.acceptEdit(*this, row, name, v); !verdict)
                return verdict;
        // The result is ignored: a value equal to the stored one still reports acceptance, without
        // running the fieldChanged hook.
        setValue(row, field, v);
    } catch (const DbError &e) {
        return EditVerdict::critical(e.text());
    }
    return EditVerdict::accept();
}

int RecordSet::insertRow()
{
    // The previous last row's code is read before the append, so proposeCode sees the code to
    // follow rather than the new empty row.
    const QVariant lastCode =
        isCodeKey() && rowCount() > 0 ? m_store.value(rowCount() - 1, m_keyField) : QVariant();
    const int row = rowCount();
    emit rowAboutToBeInserted(row);
    m_store.appendEmptyRow();
    // An appended row gets no pending record; markDirty() ignores it and write() inserts all its
    // non-null columns.
    m_info.emplace_back().state = RowState::Inserted;
    // The new row has the highest index, so appending keeps m_dirty ascending.
    m_dirty.push_back(row);
    ++m_serial;
    emit rowInserted(row);
    emit changed();
    // Defaults set through setValue() do not make the row Modified, since markDirty() returns for
    // Inserted rows.
    if (m_spec.newRowDefaults)
        m_spec.newRowDefaults(*this, row);
    // Only a code key is proposed; a table key is left NULL for the database to assign on insert.
    if (m_spec.proposeCode && isCodeKey())
        setValue(row, m_keyField, m_spec.proposeCode(lastCode));
    return row;
}

EditVerdict RecordSet::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return EditVerdict::silent();
    if (m_spec.acceptRemove) {
        try {
            // The hook runs before anything changes, so a refusal leaves the row and its pending
            // state as they were.
            if (EditVerdict verdict = m_spec.acceptRemove(*this, row); !verdict)
                return verdict;
        } catch (const DbError &e) {
            return EditVerdict::critical(e.text());
        }
    }
    emit rowAboutToBeRemoved(row);
    // The row's info is moved out before erasing, so its pending key survives to be queued for
    // deletion.
    const RowInfo info = std::move(m_info[size_t(row)]);
    // An unchanged row's current key is its loaded key; a modified row's may have been edited, so
    // the loaded one is taken from its pending record; an appended row queues nothing.
    if (info.state == RowState::Unchanged)
        m_deletedKeys.push_back(m_keyField >= 0 ? m_store.value(row, m_keyField) : QVariant());
    else if (info.state == RowState::Modified)
        m_deletedKeys.push_back(info.pending->key);
    m_store.removeRow(row);
    m_info.erase(m_info.begin() + row);
    // Drops the row from m_dirty and shifts later indexes down, e.g. {2, 5, 7} with row 5 removed
    // becomes {2, 6}.
    auto it = std::lower_bound(m_dirty.begin(), m_dirty.end(), row);
    if (it != m_dirty.end() && *it == row)
        it = m_dirty.erase(it);
    for (; it != m_dirty.end(); ++it)
        --*it;
    ++m_serial;
    emit rowRemoved(row);
    emit changed();
    return EditVerdict::accept();
}

void RecordSet::removeLaterIfEmpty(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= rowCount() || f < 0 || !isEmptyValue(m_store.value(row, f)))
        return;
    // The const cast lets a const caller, such as an acceptEdit hook, schedule the removal.
    auto *self = const_cast<RecordSet *>(this);
    // With the set as the timer's context, Qt drops the call if the set is destroyed first.
    QTimer::singleShot(0, self, [self, row, f] {
        // The check is by index only: if rows were removed meanwhile it tests whatever row now has
        // that index, and removeRow() still asks acceptRemove.
        if (row < self->rowCount() && isEmptyValue(self->m_store.value(row, f)))
            self->removeRow(row);
    });
}

QVariant RecordSet::loadedKey(int row) const
{
    if (row < 0 || row >= rowCount() || m_keyField < 0)
        return QVariant();
    const RowInfo &info = m_info[size_t(row)];
    switch (info.state) {
    case RowState::Inserted:
        return QVariant();
    case RowState::Modified:
        return info.pending->key;
    case RowState::Unchanged:
        break;
    }
    // For an unchanged row the stored key is the loaded one.
    return m_store.value(row, m_keyField);
}

void RecordSet::setStoredValue(int row, const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (row < 0 || row >= rowCount() || f < 0)
        return;
    // Converted and rounded like setValue(), but the row is not marked dirty, the serial is not
    // bumped and no changed() or hook runs, so the window stays unmodified.
    const QVariant v = withScale(f, normalized(fieldType(f), value));
    if (sameValue(m_store.value(row, f), v))
        return;
    m_store.setValue(row, f, v);
    emit valueChanged(row, f);
}

RecordSet::RowState RecordSet::rowState(int row) const
{
    // An out-of-range row reports Unchanged rather than failing.
    return row >= 0 && row < rowCount() ? m_info[size_t(row)].state : RowState::Unchanged;
}

// What stops a row from being saved before anything is written, if anything.
Outcome RecordSet::refusal(int row) const
{
    // A code key must be non-blank before any write; a table key may be NULL and is assigned on
    // insert.
    if (isCodeKey() && isEmptyValue(m_store.value(row, m_keyField)))
        return Outcome::failure(QStringLiteral("编码不能为空！"));
    // Required columns are checked in the description's order, so the first empty one names the
    // message; a required column the table lacks is skipped.
    for (const GridColumn &c : m_spec.columns) {
        if (!c.required)
            continue;
        const int f = fieldIndex(c.field);
        if (f >= 0 && isEmptyValue(m_store.value(row, f)))
            return Outcome::failure(c.title + QStringLiteral("不能为空！"));
    }
    return Outcome::success();
}

Outcome RecordSet::save()
{
    // Reset first so a success leaves no stale row to select.
    m_failedRow = -1;
    if (!m_table)
        return Outcome::failure(saveFailed, QStringLiteral("未知的表：%1").arg(m_spec.table));
    // Dirty rows are checked in ascending order, so the topmost offending row is selected; deleted
    // rows are not checked.
    for (int row : m_dirty)
        if (Outcome refused = refusal(row); !refused) {
            m_failedRow = row;
            return refused;
        }
    // Deletions and updates find rows by key; appends alone need none, so a keyless table can
    // still take new rows.
    const bool needsKey = !m_deletedKeys.empty() || std::any_of(m_dirty.begin(), m_dirty.end(), [this](int row) {
                              return m_info[size_t(row)].state == RowState::Modified;
                          });
    if (needsKey && m_keyField < 0)
        return Outcome::failure(saveFailed, QStringLiteral("表 %1 没有找到行的键列").arg(m_spec.table));

    std::vector<QVariant> newKeys;
    try {
        // The guard rolls back on any return before commit() succeeds, so every early return below
        // writes nothing.
        Transaction tx(Database::db());
        if (m_spec.beforeWrite) {
            int row = -1;
            // The hook may name the row to select through row; it stays -1 when it names none.
            if (Outcome refused = m_spec.beforeWrite(*this, &row); !refused) {
                m_failedRow = row;
                return refused; // the guard undoes whatever the hook wrote
            }
        }
        if (Outcome written = write(&newKeys); !written)
            return written; // the guard undoes this save's part
        // savedCodes() is read while pending keys are still held, so the hook sees each renamed
        // row's old and new code.
        if (m_spec.afterWrite)
            if (Outcome followed = m_spec.afterWrite(*this, savedCodes()); !followed)
                return followed;
        if (Outcome committed = tx.commit(); !committed)
            return committed;
    } catch (const DbError &e) {
        // The guard could not begin (another counter writing), or a hook's read failed.
        return e.outcome(saveFailed);
    }
    // Saved for good only when the caller's transaction (if any) commits too;
    // a change made to the set meanwhile keeps it pending.
    const quint64 serial = m_serial;
    // newKeys is captured by copy; its entries line up with m_dirty as it was during write(),
    // which the serial check keeps true.
    Transaction::whenCommitted(Database::db(), this, [this, serial, newKeys] {
        if (m_serial == serial)
            markSaved(newKeys);
    });
    return Outcome::success(QStringLiteral("保存成功！"));
}

// Runs the statements of a save inside the transaction the caller opened.
Outcome RecordSet::write(std::vector<QVariant> *newKeys)
{
    QSqlDatabase db = Database::db();
    const QString table = QLatin1String(m_table->name);
    const QString keyName = fieldName(m_keyField);

    // The cache is keyed by the exact SQL text, so UPDATEs touching different column sets prepare
    // separately.
    QHash<QString, QSqlQuery> prepared;
    QSqlError failure;
    // Runs one statement, reusing its prepared form: a save of many rows costs
    // one prepare per statement shape.
    auto run = [&](const QString &sql, const QVariantList &binds) -> QSqlQuery * {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            QSqlQuery q(db);
            if (!q.prepare(sql)) {
                failure = q.lastError();
                return nullptr;
            }
            it = prepared.insert(sql, q);
        }
        // Binds are positional and fully replaced on each run of the same statement.
        for (int i = 0; i < binds.size(); ++i)
            it->bindValue(i, binds.at(i));
        if (!it->exec()) {
            failure = it->lastError();
            return nullptr;
        }
        // The returned pointer is used at once by the caller, before run() is called again.
        return &*it;
    };
    auto failed = [&](int row) {
        m_failedRow = row;
        // A duplicate is the user's to mend and its sentence says all; SQLite's
        // English words are kept for the failures nobody expects.
        if (isDuplicate(failure))
            return Outcome::failure(QStringLiteral("编码存在重复无法保存，请删除重复后重试"));
        // Any other failure keeps the database's text as the detail under the shared headline.
        return DbError(failure).outcome(saveFailed);
    };
    auto gone = [&](int row) {
        // Zero rows affected means no row carries the loaded key any longer.
        m_failedRow = row;
        return Outcome::failure(QStringLiteral("记录已被他人修改或删除，请重新打开！"));
    };
    // A row loaded with a NULL code is found by "IS NULL"; a bound NULL never equals.
    auto keyCondition = [&](const QVariant &key, QVariantList &binds) {
        if (key.isNull())
            return keyName + QStringLiteral(" IS NULL");
        // The key bind is appended after any SET binds, matching the placeholder order of "SET …
        // WHERE key = ?".
        binds << key;
        return keyName + QStringLiteral(" = ?");
    };
    // A table key is assigned by the database, so an appended row with a NULL key learns it after
    // its insert.
    const bool autoKey = m_keyField >= 0 && !isCodeKey();

    // Deletions first: a code deleted and typed again on a new row saves cleanly.
    for (const QVariant &key : m_deletedKeys) {
        QVariantList binds;
        const QString cond = keyCondition(key, binds);
        QSqlQuery *q = run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, cond), binds);
        if (!q)
            return failed(-1);
        if (q->numRowsAffected() == 0)
            return gone(-1);
    }
    // Only the rows that changed are visited: saving one edit in a long list
    // costs the same as in a short one.
    for (int row : m_dirty) {
        const RowInfo &info = m_info[size_t(row)];
        if (info.state != RowState::Modified)
            continue;
        QStringList sets;
        QVariantList binds;
        // Only flagged columns are written, so a concurrent change to another column is not
        // overwritten.
        for (int f = 0; f < fieldCount(); ++f)
            if (info.pending->modified[size_t(f)]) {
                sets << fieldName(f) + QStringLiteral(" = ?");
                binds << m_store.value(row, f);
            }
        const QString cond = keyCondition(info.pending->key, binds);
        QSqlQuery *q =
            run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), cond), binds);
        if (!q)
            return failed(row);
        if (q->numRowsAffected() == 0)
            return gone(row);
    }
    // newKeys has one slot per entry of m_dirty, left null for rows that are not inserts or learn
    // no key.
    newKeys->assign(m_dirty.size(), QVariant());
    for (size_t d = 0; d < m_dirty.size(); ++d) {
        const int row = m_dirty[d];
        if (m_info[size_t(row)].state != RowState::Inserted)
            continue;
        QStringList cols, marks;
        QVariantList binds;
        // NULL columns are left out, so the database's defaults apply, including the value it
        // assigns to the table key.
        for (int f = 0; f < fieldCount(); ++f) {
            const QVariant v = m_store.value(row, f);
            if (!v.isNull()) {
                cols << fieldName(f);
                marks << QStringLiteral("?");
                binds << v;
            }
        }
        // A row with every column NULL needs DEFAULT VALUES, since an empty column list is not
        // valid SQL.
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        QSqlQuery *q = run(sql, binds);
        if (!q)
            return failed(row);
        // Only an automatic key still NULL is read back; a key the user typed is kept as typed.
        if (autoKey && m_store.value(row, m_keyField).isNull())
            (*newKeys)[d] = q->lastInsertId();
    }
    // Finishing the cached queries releases their statements before the transaction is committed.
    for (QSqlQuery &q : prepared)
        q.finish();
    return Outcome::success();
}

SavedCodes RecordSet::savedCodes() const
{
    SavedCodes codes;
    // Deleted keys are passed as loaded; without a key column no renames can be told.
    codes.deleted = m_deletedKeys;
    if (m_keyField < 0)
        return codes;
    for (int row : m_dirty) {
        const RowInfo &info = m_info[size_t(row)];
        // A row counts as renamed only when its key column itself was edited; the pair is (code as
        // loaded, code now).
        if (info.state == RowState::Modified && info.pending->modified[size_t(m_keyField)])
            codes.renamed.emplace_back(info.pending->key, m_store.value(row, m_keyField));
    }
    return codes;
}

void RecordSet::markSaved(const std::vector<QVariant> &newKeys)
{
    m_deletedKeys.clear();
    // Runs only after the outer commit, when m_dirty is still the list write() walked, so d
    // indexes newKeys and m_dirty alike.
    for (size_t d = 0; d < m_dirty.size(); ++d) {
        const int row = m_dirty[d];
        RowInfo &info = m_info[size_t(row)];
        // An appended row learns the key the database gave it, by which it is found from now on.
        if (d < newKeys.size() && newKeys[d].isValid() && !newKeys[d].isNull()) {
            // The store is written directly, so taking the new key makes no pending change;
            // normalizing turns lastInsertId's value into the key column's type.
            m_store.setValue(row, m_keyField, normalized(fieldType(m_keyField), newKeys[d]));
            emit valueChanged(row, m_keyField);
        }
        // Each saved row becomes a loaded row again, its pending key dropped, so later edits
        // capture the new stored key.
        info.state = RowState::Unchanged;
        info.pending.reset();
    }
    m_dirty.clear();
    emit saved();
}
