/*
 * Holds one document in memory, a header row plus a RecordSet of lines when the spec names a lines
 * table, and moves it between the database and the window. loadNumber reads the stored header and
 * lines into m_stored and m_storedLines as a snapshot, fills m_header, and takes m_baseline from
 * it for edit detection. save and runStep both go through writeAndThen: it opens a Transaction,
 * and writeInTransaction checks the snapshot against the rows stored now and then writes the
 * header and all lines whole. After that the step's effects run, the transaction commits and the
 * document is reloaded. remove checks the snapshot the same way before deleting. Every value
 * passes through typed(), so values read from the database and values held in memory compare with
 * the same types.
 */
#include "core/db/document.h"

#include "core/db/database.h"
#include "core/db/document_number.h"
#include "core/db/record_set.h"
#include "core/db/row_store.h"
#include "core/db/schema.h"
#include "core/db/transaction.h"
#include "core/session.h"
#include "core/text/money.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Returned whenever the rows stored now no longer match the snapshot taken at load, by both save
// and remove.
const QString changedElsewhere = QStringLiteral("当前单据已被其他窗口修改，请重新打开！");

// Throws DbError for a table the schema lacks, so a misnamed spec table surfaces through the
// callers' DbError handling as a read or save failure.
const Schema::Table &tableOf(const QString &name)
{
    const Schema::Table *t = Schema::findTable(name);
    if (!t)
        throw DbError(QStringLiteral("unknown table %1").arg(name));
    return *t;
}

// Matches without regard to case and returns the schema's own column, so callers key m_header by
// the schema's spelling whatever case the field was given in.
const Schema::Column *columnOf(const Schema::Table &t, const QString &field)
{
    for (const Schema::Column &c : t.columns)
        if (field.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The order is t.columns' order, which rowMap relies on when it reads q.value(i) by position.
QString columnList(const Schema::Table &t)
{
    QStringList names;
    for (const Schema::Column &c : t.columns)
        names << QString::fromLatin1(c.name);
    return names.join(QStringLiteral(", "));
}

// A value as the document keeps it: the column's type, a Decimal at its scale.
QVariant typed(const Schema::Column &c, const QVariant &value)
{
    QVariant v = RowStore::normalized(c.type, value);
    if (c.type == Schema::Type::Decimal && !v.isNull())
        v = Money::roundTo(v.toDouble(), c.size);
    return v;
}

// Every schema column becomes a key, null ones included, so rows read here and rows built by
// lineRows have the same key set.
QVariantMap rowMap(const Schema::Table &t, const QSqlQuery &q)
{
    QVariantMap row;
    for (int i = 0; i < int(t.columns.size()); ++i)
        row.insert(QString::fromLatin1(t.columns[i].name), typed(t.columns[i], q.value(i)));
    return row;
}

// Null equals only null. If either side is a Double both compare as doubles, so an int 5 read from
// the driver and a double 5.0 in memory count as equal.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    return a == b;
}

// A key of a that b lacks reads as an invalid QVariant, which matches only a null value in a.
bool sameRow(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!sameValue(it.value(), b.value(it.key())))
            return false;
    return true;
}

// Compares position by position, so the same lines in another order count as a change.
bool sameRows(const QList<QVariantMap> &a, const QList<QVariantMap> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (!sameRow(a[i], b[i]))
            return false;
    return true;
}

// The counter is the last 5 characters of a number, or the last 4 when the session uses short
// numbers.
int counterWidth() { return App::session().shortNumbers() ? 4 : 5; }

} // namespace

Document::Document(DocumentSpec spec, QObject *parent) : QObject(parent), m_spec(std::move(spec))
{
    // The grid spec's own table is overwritten with linesTable, and each change in the grid is
    // forwarded as editStateChanged so isUnsaved() is asked again.
    if (!m_spec.linesTable.isEmpty()) {
        m_spec.lines.table = m_spec.linesTable;
        m_lines = std::make_unique<RecordSet>(m_spec.lines);
        connect(m_lines.get(), &RecordSet::changed, this, &Document::editStateChanged);
    }
}

Document::~Document() = default;

Outcome Document::printCheck() const
{
    return m_spec.printCheck ? m_spec.printCheck(*this) : Outcome::success();
}

QStringList Document::extraPrintouts() const
{
    return m_spec.extraPrintouts ? m_spec.extraPrintouts() : QStringList();
}

bool Document::isEditable() const
{
    if (!m_loaded)
        return false;
    // With no editableWhen hook, every loaded document is editable.
    return !m_spec.editableWhen || m_spec.editableWhen(m_stored);
}

int Document::lineCount() const { return m_lines ? m_lines->rowCount() : 0; }

QVariant Document::header(const QString &field) const
{
    // A linear search that ignores case, since keys carry the schema's spelling. An unknown field
    // gives an invalid QVariant.
    for (auto it = m_header.cbegin(); it != m_header.cend(); ++it)
        if (it.key().compare(field, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QString Document::headerText(const QString &field) const { return header(field).toString(); }

double Document::headerNumber(const QString &field) const { return header(field).toDouble(); }

bool Document::setHeader(const QString &field, const QVariant &value)
{
    if (!m_loaded)
        return false;
    const Schema::Column *c = columnOf(tableOf(m_spec.headerTable), field);
    if (!c)
        return false;
    const QString name = QString::fromLatin1(c->name);
    const QVariant v = typed(*c, value);
    // An unchanged value emits nothing and does not count as an edit.
    if (sameValue(m_header.value(name), v) && m_header.value(name).isNull() == v.isNull())
        return false;
    m_header.insert(name, v);
    Q_EMIT headerChanged(name);
    Q_EMIT editStateChanged();
    return true;
}

bool Document::isUnsaved() const
{
    if (!m_loaded)
        return false;
    // m_baseline is taken after newDefaults and afterLoad, so the values those hooks set never
    // count as unsaved.
    return !sameRow(m_header, m_baseline) || (m_lines && m_lines->isDirty());
}

QVariantMap Document::readStoredHeader(const QString &number) const
{
    const Schema::Table &t = tableOf(m_spec.headerTable);
    QSqlQuery q = Db::execSql(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columnList(t), m_spec.headerTable), {number});
    // Only the first row is used. No row gives an empty map, which the callers treat as "no stored
    // document"; a DbError passes through to the caller.
    if (!q.next())
        return {};
    return rowMap(t, q);
}

QList<QVariantMap> Document::readStoredLines(const QString &number) const
{
    QList<QVariantMap> rows;
    // A document without a lines table has no stored lines, so comparisons against m_storedLines
    // see two empty lists.
    if (m_spec.linesTable.isEmpty())
        return rows;
    const Schema::Table &t = tableOf(m_spec.linesTable);
    QSqlQuery q = Db::execSql(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columnList(t), m_spec.linesTable), {number});
    while (q.next())
        rows << rowMap(t, q);
    return rows;
}

QList<QVariantMap> Document::lineRows() const
{
    QList<QVariantMap> rows;
    if (!m_lines)
        return rows;
    const Schema::Table &t = tableOf(m_spec.linesTable);
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        QVariantMap row;
        for (const Schema::Column &c : t.columns) {
            const QString name = QString::fromLatin1(c.name);
            row.insert(name, typed(c, m_lines->value(r, m_lines->fieldIndex(name))));
        }
        // ID is forced to m_number, so after a save is renumbered the lines are written under the
        // new number.
        row.insert(QStringLiteral("ID"), m_number);
        rows << row;
    }
    return rows;
}

Outcome Document::loadNumber(const QString &number, bool asNew)
{
    QVariantMap stored;
    QList<QVariantMap> storedLines;
    try {
        // A new number is not looked up at all; an empty stored map then marks the document as
        // new.
        if (!asNew) {
            stored = readStoredHeader(number);
            if (!stored.isEmpty())
                storedLines = readStoredLines(number);
        }
        if (m_lines) {
            m_lines->setConditions({GridCondition{QStringLiteral("ID"), GridCondition::Op::Equal, number}});
            if (stored.isEmpty()) {
                // A number without a header is a new document: lines left
                // behind under it belong to nobody and are not shown.
                m_lines->setConditions({GridCondition{QStringLiteral("ID"), GridCondition::Op::Equal, number},
                                        GridCondition{QStringLiteral("ID"), GridCondition::Op::IsNull, {}}});
            }
            const Outcome o = m_lines->load();
            if (!o)
                return Outcome::failure(QStringLiteral("读取单据失败：") + o.text(), o.detail);
        }
    } catch (const DbError &e) {
        return Outcome::failure(QStringLiteral("读取单据失败：") + e.text(), e.text());
    }

    // State changes only after every read has succeeded, so a failed read leaves the document
    // shown before untouched.
    m_loaded = true;
    m_number = number;
    m_stored = stored;
    m_storedLines = storedLines;
    m_numberNotice.clear();
    if (stored.isEmpty()) {
        m_header.clear();
        // Every column is present as a null, so the header has the same key set as a stored row
        // and sameRow compares like with like.
        for (const Schema::Column &c : tableOf(m_spec.headerTable).columns)
            m_header.insert(QString::fromLatin1(c.name), QVariant());
        m_header.insert(QStringLiteral("ID"), number);
        if (m_spec.newDefaults)
            m_spec.newDefaults(*this);
    } else {
        m_header = stored;
    }
    if (m_spec.afterLoad)
        m_spec.afterLoad(*this);
    m_baseline = m_header;
    Q_EMIT loaded();
    Q_EMIT editStateChanged();
    return Outcome::success();
}

Outcome Document::load(const QString &number)
{
    // A blank or whitespace-only number clears the window instead of showing a new document under
    // an empty number.
    if (number.trimmed().isEmpty()) {
        clear();
        return Outcome::success();
    }
    return loadNumber(number, false);
}

Outcome Document::reload()
{
    if (!m_loaded)
        return Outcome::success();
    return loadNumber(m_number, false);
}

void Document::clear()
{
    m_loaded = false;
    m_number.clear();
    m_header.clear();
    m_baseline.clear();
    m_stored.clear();
    m_storedLines.clear();
    if (m_lines) {
        m_lines->setConditions({GridCondition{QStringLiteral("ID"), GridCondition::Op::IsNull, {}},
                                GridCondition{QStringLiteral("ID"), GridCondition::Op::IsNotNull, {}}});
        m_lines->load();
    }
    Q_EMIT loaded();
    Q_EMIT editStateChanged();
}

QString Document::neighbourNumber(int delta) const
{
    const int width = counterWidth();
    if (m_number.size() < width)
        return {};
    const QString tail = m_number.right(width);
    for (const QChar ch : tail)
        if (!ch.isDigit())
            return {};
    // With width 5, "XS00042" and delta -1 give tail 42, then 41, then "XS00041". A delta of -100
    // stops at 1, giving "XS00001". From "XS99999" with delta +1 the digits grow to "100000",
    // giving "XS100000".
    const long long next = std::max(1LL, tail.toLongLong() + delta);
    QString digits = QString::number(next);
    if (digits.size() < width)
        digits = QString(width - digits.size(), QLatin1Char('0')) + digits;
    return m_number.left(m_number.size() - width) + digits;
}

QString Document::freeNumberFrom(const QString &number) const
{
    QString n = number;
    const int width = counterWidth();
    // Probes the header table for n and, while it is taken, adds 1 to the counter. If "XS00042" is
    // taken and "XS00043" is free, the result is "XS00043". A tail that is not all digits, or
    // 100000 probes without a gap, gives an empty string.
    for (int guard = 0; guard < 100000; ++guard) {
        if (Db::scalarSql(QStringLiteral("SELECT 1 FROM %1 WHERE ID = ?").arg(m_spec.headerTable), {n}).isNull())
            return n;
        const QString tail = n.right(width);
        bool digits = n.size() >= width;
        for (const QChar ch : tail)
            digits = digits && ch.isDigit();
        if (!digits)
            return {};
        QString next = QString::number(tail.toLongLong() + 1);
        if (next.size() < width)
            next = QString(width - next.size(), QLatin1Char('0')) + next;
        n = n.left(n.size() - width) + next;
    }
    return {};
}

Outcome Document::newDocument()
{
    QString number;
    try {
        // The counter's proposal may already have a header row from another counter, so it is
        // moved on to the first free number. A DbError from the probe becomes a read failure.
        number = freeNumberFrom(Documents::NewDocumentNumber(m_spec.numberType));
    } catch (const DbError &e) {
        return Outcome::failure(QStringLiteral("读取单据失败：") + e.text(), e.text());
    }
    if (number.isEmpty())
        return Outcome::failure(QStringLiteral("读取单据失败：没有可用的单号"));
    return loadNumber(number, true);
}

Outcome Document::writeInTransaction()
{
    // Runs inside the caller's transaction, so the check of what is stored and the writes that
    // follow see the same database state.
    const QVariantMap stored = readStoredHeader(m_number);
    const bool wasNew = m_stored.isEmpty();
    QString number = m_number;
    if (wasNew) {
        if (!stored.isEmpty()) {
            // Another window or counter saved a document under this number
            // since it was handed out: this one takes the next free number.
            number = freeNumberFrom(m_number);
            if (number.isEmpty())
                return Outcome::failure(QStringLiteral("保存失败！"), QStringLiteral("没有可用的单号"));
        }
    } else if (stored.isEmpty() || !sameRow(stored, m_stored) || !sameRows(readStoredLines(m_number), m_storedLines)) {
        return Outcome::failure(changedElsewhere);
    }
    if (m_spec.checkStored) {
        // checkStored gets an empty map for a new document even when its number turned out to be
        // taken.
        const Outcome o = m_spec.checkStored(*this, wasNew ? QVariantMap() : stored);
        if (!o)
            return o;
    }
    // The number changes only after every check has passed; writeAndThen restores the old number
    // if the transaction fails later.
    if (number != m_number) {
        m_number = number;
        m_header.insert(QStringLiteral("ID"), number);
        m_numberNotice = QStringLiteral("单号已被占用，已改为") + number;
    }

    const Schema::Table &t = tableOf(m_spec.headerTable);
    QStringList names, marks, sets;
    QVariantList values;
    for (const Schema::Column &c : t.columns) {
        const QString name = QString::fromLatin1(c.name);
        names << name;
        marks << QStringLiteral("?");
        values << typed(c, m_header.value(name));
        if (name != QLatin1String("ID"))
            sets << name + QStringLiteral(" = ?");
    }
    if (wasNew) {
        Db::execSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(m_spec.headerTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    values);
    } else {
        // values.mid(1) drops the first column's value to pair with sets, which skip ID. The two
        // line up only while ID is the header table's first column.
        QVariantList updateValues = values.mid(1);
        updateValues << m_number;
        QSqlQuery q = Db::execSql(
            QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(m_spec.headerTable, sets.join(QStringLiteral(", "))),
            updateValues);
        // No row updated means the document vanished between the check and the write.
        if (q.numRowsAffected() != 1)
            return Outcome::failure(changedElsewhere);
    }

    if (m_lines) {
        const Schema::Table &lt = tableOf(m_spec.linesTable);
        // Lines are deleted and inserted again whole, so removed, reordered and edited lines are
        // all handled by the same path.
        Db::execSql(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(m_spec.linesTable), {m_number});
        QStringList lnames, lmarks;
        for (const Schema::Column &c : lt.columns) {
            lnames << QString::fromLatin1(c.name);
            lmarks << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(m_spec.linesTable, lnames.join(QStringLiteral(", ")),
                                        lmarks.join(QStringLiteral(", ")));
        for (const QVariantMap &row : lineRows()) {
            QVariantList lv;
            for (const QString &n : lnames)
                lv << row.value(n);
            Db::execSql(insert, lv);
        }
    }

    if (m_spec.afterWrite) {
        const Outcome o = m_spec.afterWrite(*this);
        if (!o)
            return o;
    }
    // The counter is committed only for a new document, after every write and afterWrite, still
    // inside the transaction.
    if (wasNew)
        Documents::CommitDocumentNumber(m_spec.numberType, m_number);
    return Outcome::success();
}

Outcome Document::save()
{
    if (!m_loaded)
        return Outcome::failure(QStringLiteral("保存失败！"));
    Outcome result = writeAndThen(nullptr);
    // A DbError of kind Constraint or Other reaches here with an empty message, and the save
    // sentence fills it. On success the reload detail set by writeAndThen is dropped.
    if (!result && result.message.isEmpty())
        result.message = QStringLiteral("保存失败！");
    return result.ok ? Outcome::success() : result;
}

Outcome Document::runStep(const std::function<Outcome(Document &, const QVariantMap &)> &effects)
{
    // The empty message leaves the step's caller to say what failed.
    if (!m_loaded)
        return Outcome::failure(QString());
    return writeAndThen(effects);
}

Outcome Document::writeAndThen(const std::function<Outcome(Document &, const QVariantMap &)> &effects)
{
    // prepareSave runs before the transaction opens, so its tidying of rows stays in memory even
    // if the write later fails.
    if (m_spec.prepareSave) {
        const Outcome o = m_spec.prepareSave(*this);
        if (!o)
            return o;
    }
    const QString numberBefore = m_number;
    const QVariantMap headerBefore = m_header;
    Outcome result;
    try {
        Transaction tx;
        result = writeInTransaction();
        if (result && effects)
            result = effects(*this, readStoredHeader(m_number));
        if (result) {
            const Outcome committed = tx.commit();
            if (!committed)
                result = committed;
        }
    } catch (const DbError &e) {
        // An empty operation sentence lets save and each step put their own failure sentence in
        // front.
        result = e.outcome(QString());
    }
    if (!result) {
        // Nothing was written: the window keeps what the user typed, under its number.
        m_number = numberBefore;
        m_header = headerBefore;
        m_numberNotice.clear();
        return result;
    }
    // What was written is committed: a failure to read it back is said, but
    // the step is never reported as failed.
    const QString notice = m_numberNotice;
    // loadNumber clears m_numberNotice, so the notice is saved before the reload and put back
    // after it.
    const Outcome reloaded = loadNumber(m_number, false);
    m_numberNotice = notice;
    if (!reloaded)
        result.detail = reloaded.text();
    return result;
}

Outcome Document::remove()
{
    if (!m_loaded)
        return Outcome::failure(QStringLiteral("删除失败！"));
    try {
        Transaction tx;
        const QVariantMap stored = readStoredHeader(m_number);
        // A document never saved has nothing to delete: a header under its
        // number is another window's document, saved meanwhile.
        if (m_stored.isEmpty() ? !stored.isEmpty() : (stored.isEmpty() || !sameRow(stored, m_stored)))
            return Outcome::failure(changedElsewhere);
        if (m_spec.canDelete) {
            const Outcome o = m_spec.canDelete(*this, stored);
            if (!o)
                return o;
        }
        Db::execSql(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(m_spec.headerTable), {m_number});
        if (!m_spec.linesTable.isEmpty())
            Db::execSql(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(m_spec.linesTable), {m_number});
        // The transaction's own failure sentence for a save is replaced with the delete sentence,
        // keeping the detail.
        const Outcome committed = tx.commit();
        if (!committed)
            return committed.message == QStringLiteral("保存失败！")
                       ? Outcome::failure(QStringLiteral("删除失败！"), committed.detail, true)
                       : committed;
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("删除失败！"));
    }
    // After a delete the window shows nothing, and the success sentence is returned for the user.
    clear();
    return Outcome::success(QStringLiteral("删除成功!"));
}
