/*
 * Gives each grid cell an editor chosen by its column's EditorKind and moves text between that
 * editor and the model. Every index is first mapped through any proxies to the RowModel, so the
 * delegate works under filtered views; cells of other models get the default editor. Combo boxes
 * and line edits, including the inner edit of a LookupEditor, are handled here, and other editors
 * fall back to QStyledItemDelegate. The "..." button runs pick(), which writes the picked row into
 * the record set and then commits and closes the editor.
 */
#include "ui/cell_delegate.h"
#include "core/db/record_set.h"
#include "ui/button_line_edit.h"
#include "ui/pickers.h"
#include "ui/row_model.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// The cell's model index in the RowModel, through any proxies between.
QModelIndex sourceIndex(QModelIndex index)
{
    // Unwraps one proxy per pass, so a filter stacked over another proxy is followed down to the
    // RowModel.
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        index = proxy->mapToSource(index);
    return index;
}

// A line edit with a "..." button that opens the column's picker.
class LookupEditor : public ButtonLineEdit
{
public:
    explicit LookupEditor(QWidget *parent)
        : ButtonLineEdit(QStringLiteral("lookupEdit"), QStringLiteral("lookupButton"), parent)
    {
    }
};

QLineEdit *lineEditOf(QWidget *editor)
{
    // LookupEditor declares no Q_OBJECT, so dynamic_cast rather than qobject_cast tells it apart;
    // its inner edit holds the text.
    if (auto *lookup = dynamic_cast<LookupEditor *>(editor))
        return lookup->edit;
    return qobject_cast<QLineEdit *>(editor);
}

} // namespace

CellDelegate::CellDelegate(RowModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QModelIndex cell = sourceIndex(index);
    if (cell.model() != m_model)
        return QStyledItemDelegate::createEditor(parent, option, index);
    const int column = cell.column();
    switch (m_model->editorKind(column)) {
    case EditorKind::Flag:
        // With no editor, the view toggles the check state itself.
        return nullptr; // the check box is the editor
    case EditorKind::PickList: {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("pickListEditor"));
        // Editable, so a value outside the column's list can still be typed.
        box->setEditable(true);
        box->addItems(m_model->column(column).pickList);
        return box;
    }
    case EditorKind::Lookup: {
        auto *editor = new LookupEditor(parent);
        const Pickers::Picker picker = Pickers::find(m_model->column(column).lookup);
        // The button is disabled when no picker is known under the column's lookup name.
        editor->button->setEnabled(bool(picker));
        // A persistent index still points at the right cell if rows move while the editor is open,
        // and becomes invalid if its row goes.
        const QPersistentModelIndex at(index);
        // The editor is the connection's context, so the connection ends when the editor is
        // destroyed.
        QObject::connect(editor->button, &QToolButton::clicked, editor, [this, editor, at] { pick(editor, at); });
        return editor;
    }
    case EditorKind::Number: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("numberEditor"));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFrame(false);
        return edit;
    }
    case EditorKind::Date: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("dateEditor"));
        edit->setFrame(false);
        return edit;
    }
    case EditorKind::Auto:
    case EditorKind::Text:
        break;
    }
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("textEditor"));
    edit->setFrame(false);
    return edit;
}

void CellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setCurrentText(text);
        return;
    }
    if (QLineEdit *edit = lineEditOf(editor)) {
        const QModelIndex cell = sourceIndex(index);
        // At most the column's width; a longer value stored by an older
        // program is shown whole rather than cut on the way into the editor.
        if (const int width = cell.model() == m_model ? m_model->maxLength(cell.column()) : 0; width > 0)
            edit->setMaxLength(qMax(width, int(text.size())));
        edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // Only text goes to the model; whether it is accepted is decided there.
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    if (QLineEdit *edit = lineEditOf(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void CellDelegate::pick(QWidget *editor, const QPersistentModelIndex &index) const
{
    const QModelIndex cell = sourceIndex(index);
    RecordSet *set = m_model->recordSet();
    // Without a record set, or for a cell of another model, the click does nothing.
    if (!set || cell.model() != m_model)
        return;
    const GridColumn &column = m_model->column(cell.column());
    const Pickers::Picker picker = Pickers::find(column.lookup);
    if (!picker)
        return;
    // alive becomes null if the editor is destroyed during the picker call, and the checks below
    // then stop before touching it.
    QPointer<QWidget> alive = editor;
    const std::optional<QVariantMap> picked = picker(editor->window(), lineEditOf(editor)->text());
    if (!picked || !alive || !index.isValid())
        return;
    const int row = cell.row();
    const QPersistentModelIndex at(cell);
    // A lookupPicked hook in the spec takes the whole picked row; without one, the row's "BM"
    // value goes into the cell's field through editValue.
    const EditVerdict verdict =
        set->spec().lookupPicked ? set->spec().lookupPicked(*set, row, column.field, *picked)
                                 : set->editValue(row, m_model->fieldOf(cell.column()), picked->value(QStringLiteral("BM")));
    // Told once the editor has closed (a refused product takes its line with it).
    m_model->reportRefusal(at, verdict);
    if (!alive || !index.isValid())
        return;
    // The editor now shows what the row holds; closing it writes nothing more.
    lineEditOf(editor)->setText(index.data(Qt::EditRole).toString());
    // pick() is const but signals are not, so the signals are emitted through a non-const pointer.
    auto *self = const_cast<CellDelegate *>(this);
    emit self->commitData(editor);
    // NoHint closes the editor without moving the current cell.
    emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
