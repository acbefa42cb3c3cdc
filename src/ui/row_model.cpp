/*
 * Presents the rows of a RowSource as a Qt table with one column per GridColumn, hiding the values
 * of columns the user may not see and offering edits only when the source is an editable RecordSet
 * whose column rights the user holds. Each column is mapped to a source field index by mapFields,
 * which runs again whenever the source or its layout changes. The source's reset, insert, remove
 * and change signals keep views and a per-row cache of searchable text in step. rowContains serves
 * a quick filter: each row's searchable columns are joined, case-folded and cached, and a key
 * folded by searchKey is looked up in them.
 */
#include "ui/row_model.h"

#include "core/db/visible_columns.h"
#include "core/db/record_set.h"
#include "core/db/row_source.h"
#include "core/session.h"
#include "core/export/shown_text.h"
#include "core/text/money.h"


namespace {

// A right (a qxqt code) of the logged-in user. Column rights bind the
// administrator too: he sees cost and edits prices only when granted them.
bool userHolds(const QString &right)
{
    // An empty right means the column needs none.
    return right.isEmpty() || App::session().hasRight(right);
}

// Shown texts are put together in a plain UTF-16 buffer: a search makes one
// for every row of the list.
using Text16 = std::u16string;

void append(Text16 &out, QStringView text)
{
    out.append(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

QString toQString(const Text16 &text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

// Simple case folding of every character, as QString's case-insensitive
// search compares them (the length stays the same).
void foldInPlace(char16_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        // ASCII is folded directly: 'A' (0x41) becomes 'a' (0x61).
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                p[i] = char16_t(c + 32);
        } else if (c >= 0x3000 && c < 0xA000) {
            // CJK punctuation, kana and ideographs have no case: most of a Chinese list.
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, p[i + 1]));
            if (QChar::requiresSurrogates(folded)) {
                p[i] = QChar::highSurrogate(folded);
                p[i + 1] = QChar::lowSurrogate(folded);
            }
            ++i;
        } else {
            // A single unit is replaced only when its folded form also fits in one unit.
            const char32_t folded = QChar::toCaseFolded(char32_t(c));
            if (!QChar::requiresSurrogates(folded))
                p[i] = char16_t(folded);
        }
    }
}

// Ends the searched text of each column, so that no match spans two columns.
constexpr char16_t kColumnEnd = u'\0';

} // namespace

RowModel::RowModel(RowSource *source, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
    // Visibility and edit rights are fixed at construction for the logged-in user, one entry per
    // column in column order.
    for (const GridColumn &c : m_columns) {
        m_viewable.push_back(userMaySee(c));
        m_editAllowed.push_back(userHolds(c.editRight));
    }
    m_source = source;
    mapFields();
    bindSource();
}

RowModel::RowModel(RecordSet *set, QObject *parent) : RowModel(set, set->spec().columns, parent) {}

void RowModel::mapFields()
{
    // Edits go through m_set, which is set only when the source says it is editable and is a
    // RecordSet; any other source leaves the model read-only.
    m_set = m_source && m_source->isEditable() ? qobject_cast<RecordSet *>(m_source.data()) : nullptr;
    m_fieldIndex.clear();
    for (const GridColumn &c : m_columns)
        m_fieldIndex.push_back(m_source ? m_source->fieldIndex(c.field) : -1);
    m_search.clear();
    // Search columns that are unmapped or hidden are left out, so hidden values never match a
    // filter.
    for (int c : m_searchColumns) {
        const int field = m_fieldIndex[size_t(c)];
        if (field >= 0 && m_viewable[size_t(c)])
            m_search.push_back({c, field, typeOf(c), decimals(c)});
    }
    // The cached texts were built under the old mapping and are dropped.
    m_searchText.clear();
}

void RowModel::bindSource()
{
    if (!m_source)
        return;
    // A reload is wrapped in a model reset, with the fields remapped between its two halves.
    connect(m_source, &RowSource::aboutToReload, this, [this] { beginResetModel(); });
    connect(m_source, &RowSource::reloaded, this, [this] {
        // A query result learns its field types from the rows it read.
        mapFields();
        endResetModel();
    });
    // When the source is destroyed the model resets and remaps its fields.
    connect(m_source, &QObject::destroyed, this, [this] {
        beginResetModel();
        mapFields();
        endResetModel();
    });
    // Row-level signals are connected only for an editable record set.
    if (!m_set)
        return;
    connect(m_set, &RecordSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(m_set, &RecordSet::rowInserted, this, [this](int row) {
        // A cache entry is inserted only once the cache is built, keeping it at one string per
        // row; the null string marks the new row to be built on demand.
        if (!m_searchText.empty())
            m_searchText.insert(m_searchText.begin() + row, QString());
        endInsertRows();
    });
    connect(m_set, &RecordSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(m_set, &RecordSet::rowRemoved, this, [this](int row) {
        if (size_t(row) < m_searchText.size())
            m_searchText.erase(m_searchText.begin() + row);
        endRemoveRows();
    });
    connect(m_set, &RecordSet::valueChanged, this, [this](int row, int field) {
        // The row's cached text is cleared so the next search rebuilds it; every column showing
        // the changed field is redrawn, as several columns may share one field.
        if (size_t(row) < m_searchText.size())
            m_searchText[size_t(row)] = QString();
        for (size_t c = 0; c < m_fieldIndex.size(); ++c)
            if (m_fieldIndex[c] == field) {
                const QModelIndex i = index(row, int(c));
                emit dataChanged(i, i);
            }
    });
}

void RowModel::setSource(RowSource *source)
{
    beginResetModel();
    // All connections from the old source to this model are cut so its signals no longer reach it.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    mapFields();
    bindSource();
    endResetModel();
}

int RowModel::columnOf(const QString &field) const
{
    // Case-insensitive; the first matching column wins and -1 means none.
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

Schema::Type RowModel::typeOf(int column) const
{
    const int field = m_fieldIndex[size_t(column)];
    // Unmapped columns count as text.
    return field >= 0 ? m_source->fieldType(field) : Schema::Type::Text;
}

EditorKind RowModel::editorKind(int column) const
{
    const GridColumn &c = m_columns[size_t(column)];
    // An explicit editor wins, then a pick list, then the field type.
    if (c.editor != EditorKind::Auto)
        return c.editor;
    if (!c.pickList.isEmpty())
        return EditorKind::PickList;
    switch (typeOf(column)) {
    case Schema::Type::Decimal:
    case Schema::Type::Integer: return EditorKind::Number;
    case Schema::Type::DateTime: return EditorKind::Date;
    case Schema::Type::Bool: return EditorKind::Flag;
    case Schema::Type::Text: break;
    }
    return EditorKind::Text;
}

int RowModel::maxLength(int column) const
{
    const int field = m_fieldIndex[size_t(column)];
    // 0 for unmapped or non-text fields; otherwise the source's field size.
    if (field < 0 || m_source->fieldType(field) != Schema::Type::Text)
        return 0;
    return m_source->fieldSize(field);
}

int RowModel::decimals(int column) const
{
    return Export::shownDecimals(typeOf(column), m_columns[size_t(column)].format);
}

bool RowModel::isCell(const QModelIndex &index) const
{
    // Only indexes of this model within the current row and column counts are cells.
    return index.isValid() && index.model() == this && index.row() < rowCount() && index.column() < columnCount();
}

int RowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int RowModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QString RowModel::displayText(int row, int column) const
{
    const int field = m_fieldIndex[size_t(column)];
    // Unmapped and hidden columns show nothing, and flags are drawn as check boxes, so they have
    // no text.
    if (field < 0 || !m_viewable[size_t(column)])
        return {};
    const Schema::Type type = m_source->fieldType(field);
    if (type == Schema::Type::Bool)
        return {}; // a check box
    return Export::shownText(m_source->value(row, field), type, m_columns[size_t(column)].format);
}

void RowModel::setSearchColumns(std::vector<int> columns)
{
    m_searchColumns = std::move(columns);
    mapFields();
}

// Keys are folded the same way as the cached row texts, so rowContains can use a plain
// case-sensitive search.
QString RowModel::searchKey(QStringView text)
{
    Text16 key;
    append(key, text);
    foldInPlace(key.data(), key.size());
    return toQString(key);
}

void RowModel::appendSearched(Text16 &out, int row, const SearchColumn &c) const
{
    switch (c.type) {
    case Schema::Type::Text:
        // Text is appended as stored, without formatting.
        append(out, m_source->textView(row, c.field));
        return;
    case Schema::Type::DateTime:
        // A date is searched by its stored text when the format shows it unchanged; otherwise it
        // falls through to the formatted display text below.
        if (QStringView shown;
            Export::dateShownAsStored(m_source->textView(row, c.field), m_columns[size_t(c.column)].format, &shown)) {
            append(out, shown);
            return;
        }
        break;
    case Schema::Type::Decimal:
    case Schema::Type::Integer:
        // Numbers are written with the column's shown decimals; a null number adds nothing.
        if (const QVariant v = m_source->value(row, c.field); !v.isNull())
            Money::appendNumber(out, v.toDouble(), c.decimals);
        return;
    case Schema::Type::Bool:
        return; // shown as a check box: no text
    }
    append(out, displayText(row, c.column));
}

QString RowModel::searchTextOf(int row) const
{
    // Made in a reused buffer, kept in a string of its exact size.
    m_searchBuffer.clear();
    for (const SearchColumn &c : m_search) {
        appendSearched(m_searchBuffer, row, c);
        // Each column ends with a NUL, so columns "Ab" and "12" give ab, NUL, 12, NUL before
        // folding of the whole buffer.
        m_searchBuffer += kColumnEnd;
    }
    foldInPlace(m_searchBuffer.data(), m_searchBuffer.size());
    return toQString(m_searchBuffer);
}

bool RowModel::rowContains(int row, const QString &key) const
{
    if (m_search.empty() || row < 0 || row >= rowCount())
        return false;
    if (key.contains(QChar(kColumnEnd))) {
        // Such a text could match across two columns: each column on its own.
        for (const SearchColumn &c : m_search) {
            Text16 text;
            appendSearched(text, row, c);
            if (QStringView(text).contains(key, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // The cache is resized, and so emptied, whenever its size differs from the row count.
    if (m_searchText.size() != size_t(rowCount()))
        m_searchText.assign(size_t(rowCount()), QString());
    QString &text = m_searchText[size_t(row)];
    // A null entry means not built yet; a built text holds at least one column end, so it is never
    // null.
    if (text.isNull())
        text = searchTextOf(row);
    // The key is compared as given, so it is expected to be folded with searchKey first.
    return text.contains(key);
}

QVariant RowModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return {};
    const int field = m_fieldIndex[size_t(index.column())];
    if (field < 0 || !m_viewable[size_t(index.column())])
        return {};
    const Schema::Type type = m_source->fieldType(field);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        // Editors get a bool for flags and the shown text otherwise.
        if (type == Schema::Type::Bool)
            return m_source->value(index.row(), field).toBool();
        return displayText(index.row(), index.column());
    case RawValueRole:
        // RawValueRole gives the unformatted source value.
        return m_source->value(index.row(), field);
    case Qt::CheckStateRole:
        if (type == Schema::Type::Bool)
            return m_source->value(index.row(), field).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // Numbers are right-aligned.
        if (type == Schema::Type::Decimal || type == Schema::Type::Integer)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

bool RowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Edits need an editable record set and a cell flagged as editable or checkable.
    if (!isCell(index) || !m_set)
        return false;
    if (!(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const int field = m_fieldIndex[size_t(index.column())];
    const bool flag = m_set->fieldType(field) == Schema::Type::Bool;
    QVariant typed;
    if (role == Qt::CheckStateRole) {
        if (!flag)
            return false;
        // A check state becomes a bool: Checked gives true, anything else false.
        typed = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        if (flag) {
            typed = value.toBool();
        } else {
            // An editor closed on the text it was given changes nothing: a date shown
            // without its time must not lose the time, and the row stays unchanged.
            if (value.typeId() == QMetaType::QString && value.toString() == displayText(index.row(), index.column()))
                return true;
            typed = value;
        }
    } else {
        return false;
    }
    // The record set reports the change back through valueChanged → dataChanged.
    const EditVerdict verdict = m_set->editValue(index.row(), field, typed);
    // editRefused is emitted whenever the verdict has something to say, and the verdict's accepted
    // flag is the result.
    reportRefusal(index, verdict);
    return verdict.accepted;
}

void RowModel::reportRefusal(const QModelIndex &cell, const EditVerdict &verdict)
{
    if (verdict.speaks())
        emit editRefused(cell, verdict);
}

Qt::ItemFlags RowModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const size_t c = size_t(index.column());
    const int field = m_fieldIndex[c];
    // Cells stay only selectable when there is no record set, no field, a read-only or hidden
    // column, or a missing edit right.
    if (!m_set || field < 0 || m_columns[c].readOnly || !m_viewable[c] || !m_editAllowed[c])
        return f;
    // Flag fields are toggled by check box instead of an editor.
    if (m_set->fieldType(field) == Schema::Type::Bool)
        return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row headers number the rows from 1.
        if (role == Qt::DisplayRole && section >= 0 && section < rowCount())
            return section + 1;
        return {};
    }
    if (section < 0 || section >= columnCount())
        return {};
    const GridColumn &c = m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return c.title;
    case GroupTitleRole:
        // An empty group title gives an invalid QVariant rather than an empty string.
        return c.groupTitle.isEmpty() ? QVariant() : QVariant(c.groupTitle);
    case FieldRole:
        return c.field;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default:
        return {};
    }
}
