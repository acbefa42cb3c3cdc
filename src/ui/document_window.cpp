/*
 * A window for one Document: a header of boxes, a grid of its lines and rows of buttons. Windows
 * built on it place their header boxes in headerArea and tie them to header fields with bindField.
 * writeField pushes an edit into the document, and refreshField pulls a value back; m_refreshing
 * and m_writing keep the two from feeding each other. loadNumber, newDocument and browse all pass
 * through mayDiscardEdits and the m_loading guard, and onLoaded then brings boxes, grid and
 * buttons up to date before calling afterLoad. Keys reach keyPressed through an application-wide
 * event filter.
 */
#include "ui/document_window.h"

#include "core/text/money.h"

#include "core/db/document.h"
#include "core/db/record_set.h"
#include "core/prompt.h"
#include "core/session.h"
#include "ui/cell_delegate.h"
#include "ui/grid_filter.h"
#include "ui/grid_footer.h"
#include "ui/grid_view.h"
#include "ui/row_model.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString caption = QStringLiteral("提示");

// The keypad modifier is ignored, so the keypad's Enter counts, but Enter with Shift or Ctrl does
// not.
bool isPlainEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *e = static_cast<const QKeyEvent *>(event);
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A button as narrow as its caption allows, so that a row of them fits a
// counter's screen (the style's own minimum is wider than most captions).
void fitCaption(QPushButton *b)
{
    QString shown = b->text();
    // '&' only marks the shortcut and is not drawn, so "保存[&S]" is measured as "保存[S]", with 14
    // pixels added for the frame.
    shown.remove(QLatin1Char('&'));
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(shown) + 14);
}

QPushButton *toolButtonOf(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    fitCaption(b);
    return b;
}

// QDate and QDateTime values give their date; any other value has its first ten characters parsed
// as an ISO date, and text that does not parse gives an invalid date.
QDate dateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// The cells of a column the user may not change for want of its right: the
// usual editor choice, on a light grey ground that says so.
class ShadedCellDelegate : public CellDelegate
{
public:
    using CellDelegate::CellDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        CellDelegate::initStyleOption(option, index);
        // Only the background changes; the editor is still the one CellDelegate chooses.
        option->backgroundBrush = option->palette.brush(QPalette::Midlight);
    }
};

} // namespace

DocumentWindow::DocumentWindow(const QString &windowCaption, Document *document, QWidget *parent)
    : QWidget(parent), m_doc(document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(windowCaption);
    // The document is owned by the window from here on and is deleted with it.
    m_doc->setParent(this);

    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("Edit_id"));
    m_number->setMaxLength(longestNumber);
    // Wide enough for the numbers the signed-in employee makes.
    const int shown = std::max<int>(16, 8 + int(App::session().currentUserCode.size()) + 5);
    m_number->setMinimumWidth(m_number->fontMetrics().horizontalAdvance(QString(shown, QLatin1Char('0'))) + 16);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(6, 4, 6, 4);
    // m_tools is created inside buildTools, so this call must come before the layout adds it.
    buildTools();
    layout->addLayout(m_tools);
    m_headerArea = new QWidget(this);
    m_headerArea->setObjectName(QStringLiteral("headerArea"));
    layout->addWidget(m_headerArea);
    // With no lines record set, buildGrid returns early and no view, model, filter or footer is
    // made; the code below checks m_view before using any of them.
    buildGrid(layout);
    m_bottomArea = new QWidget(this);
    m_bottomArea->setObjectName(QStringLiteral("bottomArea"));
    layout->addWidget(m_bottomArea);
    m_stepRow = new QHBoxLayout;
    for (const DocumentStepButton &step : m_doc->spec().steps) {
        auto *b = toolButtonOf(step.caption, "", this);
        b->setObjectName(step.objectName);
        b->setVisible(step.visible);
        // Step buttons stay disabled until refreshStageButtons runs after a load.
        b->setEnabled(false);
        const QString name = step.name;
        // The action is looked up by step name at click time, so setStepAction may be called after
        // construction; a step with no action does nothing.
        connect(b, &QPushButton::clicked, this, [this, name] {
            if (const auto action = m_stepActions.value(name))
                action();
        });
        m_stepRow->addWidget(b);
        m_steps.push_back(b);
    }
    m_stepRow->addStretch(1);
    layout->addLayout(m_stepRow);

    connect(m_number, &QLineEdit::editingFinished, this, &DocumentWindow::typedNumber);
    connect(m_doc, &Document::loaded, this, &DocumentWindow::onLoaded);
    connect(m_doc, &Document::headerChanged, this, &DocumentWindow::onHeaderChanged);

    // The window sees every key typed in it before its boxes do: a line
    // edit would take Ctrl+Up for itself, and members add keys of their own.
    qApp->installEventFilter(this);

    // Before any load, this disables the header boxes and, when the document is not editable, the
    // grid edits.
    updateEditState();
    resize(1000, 640);
}

// The application-wide filter must be removed, or it would keep calling into a destroyed window.
DocumentWindow::~DocumentWindow() { qApp->removeEventFilter(this); }

bool DocumentWindow::keyPressed(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // F1 starts a new document, which may first ask whether to drop unsaved edits.
    if (event->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        newDocument();
        return true;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::ControlModifier) {
        // An open cell editor is written first, so its edit counts when mayDiscardEdits asks
        // whether anything is unsaved. Ctrl+Up browses with +1 and Ctrl+Down with -1.
        commitLineEdit();
        browse(event->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    // Returning false lets the key go on to its target.
    return false;
}

void DocumentWindow::buildTools()
{
    m_tools = new QHBoxLayout;
    QPushButton *add = toolButtonOf(QStringLiteral("新增[&A]"), "addButton", this);
    QPushButton *saveButton = toolButtonOf(QStringLiteral("保存[&S]"), "saveButton", this);
    QPushButton *del = toolButtonOf(QStringLiteral("删除[&D]"), "deleteButton", this);
    QPushButton *design = toolButtonOf(QStringLiteral("设计[&J]"), "designButton", this);
    QPushButton *print = toolButtonOf(QStringLiteral("打印[&P]"), "printButton", this);
    m_exit = toolButtonOf(QStringLiteral("退出[&E]"), "exitButton", this);
    for (QPushButton *b : {add, saveButton, del, design, print})
        m_tools->addWidget(b);
    m_tools->addStretch(1);
    m_tools->addWidget(m_exit);

    connect(add, &QPushButton::clicked, this, [this] { newDocument(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(del, &QPushButton::clicked, this, &DocumentWindow::deleteDocument);
    connect(design, &QPushButton::clicked, this, [this] {
        // Committing first lets design and print see the value still in an open cell editor.
        commitLineEdit();
        designRequested();
    });
    connect(print, &QPushButton::clicked, this, [this] {
        commitLineEdit();
        printRequested();
    });
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
}

void DocumentWindow::buildGrid(QVBoxLayout *layout)
{
    RecordSet *lines = m_doc->lines();
    if (!lines)
        return;
    // Rights of the columns are the user's as the window opens.
    App::session().refreshUserRow();
    m_model = new RowModel(lines, this);
    m_filter = new GridFilterModel(m_model, {}, this);
    m_view = new GridView(this);
    // Lines a little closer than in the lists, so that a counter's screen shows eight of them.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 5);
    m_view->showRows(m_filter);
    const Session &session = App::session();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &column = m_model->column(c);
        // Columns that could be edited but need a right the user lacks get the shaded delegate;
        // all other columns keep the view's own.
        if (!column.readOnly && !column.editRight.isEmpty() && !session.hasRight(column.editRight))
            m_view->setItemDelegateForColumn(c, new ShadedCellDelegate(m_model, m_view));
    }
    m_footer = new GridFooter(m_view, m_filter, this);
    m_footer->setObjectName(QStringLiteral("footer"));
    // The footer is hidden when no column has a footer.
    m_footer->setVisible(m_footer->hasFooters());

    auto *nav = new QHBoxLayout;
    m_navigatorRow = nav;
    struct Nav
    {
        const char *name;
        const char *text;
        const char *tip;
    };
    // The order matters: updateEditState enables and disables entries 4 and 5 as insert and
    // delete.
    const Nav navs[] = {{"navFirst", "|◀", "第一条"}, {"navPrior", "◀", "上一条"},  {"navNext", "▶", "下一条"},
                        {"navLast", "▶|", "最后一条"}, {"navInsert", "+", "插入记录"}, {"navDelete", "−", "删除记录"}};
    for (const Nav &n : navs) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setText(QString::fromUtf8(n.text));
        b->setToolTip(QString::fromUtf8(n.tip));
        b->setFocusPolicy(Qt::NoFocus);
        nav->addWidget(b);
        m_navigator.push_back(b);
    }
    nav->addStretch(1);
    connect(m_navigator[0], &QToolButton::clicked, this, [this] { setCurrentLine(0); });
    connect(m_navigator[1], &QToolButton::clicked, this, [this] { setCurrentLine(qMax(0, currentLine() - 1)); });
    connect(m_navigator[2], &QToolButton::clicked, this, [this] {
        setCurrentLine(qMin(m_doc->lineCount() - 1, currentLine() + 1));
    });
    connect(m_navigator[3], &QToolButton::clicked, this, [this] { setCurrentLine(m_doc->lineCount() - 1); });
    connect(m_navigator[4], &QToolButton::clicked, this, &DocumentWindow::insertLine);
    connect(m_navigator[5], &QToolButton::clicked, this, &DocumentWindow::deleteCurrentLine);

    layout->addLayout(nav);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    m_view->installEventFilter(this);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The row is mapped through the filter, so lineActivated gets the document's line number.
        if (index.isValid())
            lineActivated(m_filter->mapToSource(index).row());
    });
}

void DocumentWindow::addToolWidget(QWidget *widget)
{
    widget->setParent(this);
    if (auto *b = qobject_cast<QPushButton *>(widget))
        fitCaption(b);
    // The tools row is [add, save, delete, design, print, stretch, exit]: indexOf(exit) is 6, so
    // the widget goes in at 5, after the earlier tools and before the stretch.
    m_tools->insertWidget(m_tools->indexOf(m_exit) - 1, widget);
}

QPushButton *DocumentWindow::toolButton(const char *objectName) const
{
    // Searches all children by object name, so step buttons can be found here too; gives nullptr
    // when none matches.
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

QPushButton *DocumentWindow::stepButton(const QString &stepName) const
{
    const auto &steps = m_doc->spec().steps;
    // m_steps was filled in the same order as spec().steps, so index i in one is index i in the
    // other.
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].name == stepName)
            return m_steps[i];
    return nullptr;
}

void DocumentWindow::setStepAction(const QString &stepName, std::function<void()> action)
{
    m_stepActions.insert(stepName, std::move(action));
}

bool DocumentWindow::triggerStep(const QString &stepName)
{
    QPushButton *b = stepButton(stepName);
    // Code that triggers a step obeys the same enabling as a click. The result is true even when
    // no action is registered.
    if (!b || !b->isEnabled())
        return false;
    if (const auto action = m_stepActions.value(stepName))
        action();
    return true;
}

// ---- Header boxes ----

void DocumentWindow::bindField(const QString &field, QWidget *box)
{
    // Fields are keyed in upper case, so "bz" and "BZ" name the same box; refreshField upper-cases
    // in the same way.
    const QString key = field.toUpper();
    m_boxes.insert(key, box);
    if (auto *edit = qobject_cast<QLineEdit *>(box)) {
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { writeField(key, text); });
        connect(edit, &QLineEdit::editingFinished, this, [this, key, edit] {
            // A money box is reformatted only when editing ends, not while the user types.
            if (edit->property(moneyProperty).toBool())
                refreshField(key);
        });
    } else if (auto *combo = qobject_cast<QComboBox *>(box)) {
        // An editable combo reports every typed change, while a fixed one reports only a change of
        // choice.
        if (combo->isEditable())
            connect(combo, &QComboBox::editTextChanged, this, [this, key](const QString &text) { writeField(key, text); });
        else
            connect(combo, &QComboBox::currentTextChanged, this, [this, key](const QString &text) { writeField(key, text); });
    } else if (auto *date = qobject_cast<QDateEdit *>(box)) {
        // A date not given shows as an empty box (the earliest date stands for it).
        date->setMinimumDate(QDate(1900, 1, 1));
        // The blank special text is shown at the minimum date, so the earliest date reads as an
        // empty box.
        date->setSpecialValueText(QStringLiteral(" "));
        connect(date, &QDateEdit::dateChanged, this, [this, key, date](const QDate &d) {
            // The minimum date is written as null; any other date is written as ISO text.
            writeField(key, d == date->minimumDate() ? QVariant() : QVariant(d.toString(Qt::ISODate)));
        });
    } else if (auto *moment = qobject_cast<QDateTimeEdit *>(box)) {
        connect(moment, &QDateTimeEdit::dateTimeChanged, this, [this, key](const QDateTime &d) {
            writeField(key, d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(box)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, key, memo] { writeField(key, memo->toPlainText()); });
    }
    // The box shows the document's current value as soon as it is bound.
    refreshField(key);
}

void DocumentWindow::writeField(const QString &field, const QVariant &value)
{
    // Changes that refreshField makes to a box are not written back, and nothing is written before
    // a document is loaded.
    if (m_refreshing > 0 || !m_doc->isLoaded())
        return;
    // While setHeader runs, m_writing names this field, so the headerChanged refresh it triggers
    // leaves a money box unformatted while the user is typing in it.
    m_writing = field;
    m_doc->setHeader(field, value);
    m_writing.clear();
}

void DocumentWindow::refreshField(const QString &field)
{
    QWidget *box = m_boxes.value(field.toUpper());
    if (!box)
        return;
    // A counter rather than a flag keeps the guard up until the outermost refresh ends.
    ++m_refreshing;
    const QVariant v = m_doc->header(field);
    if (auto *edit = qobject_cast<QLineEdit *>(box)) {
        // A money box shows "0.00" except while the user is typing in it (and empty when no amount is given).
        const bool money = box->property(moneyProperty).toBool() && !v.isNull() && !edit->hasFocus() &&
                           m_writing != field.toUpper();
        const QString text = money ? Money::formatMoney(v.toDouble()) : v.toString();
        // Setting unchanged text would move the cursor to the end in a box being typed in.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(box)) {
        const QString text = v.toString();
        if (combo->isEditable()) {
            if (combo->currentText() != text)
                combo->setEditText(text);
        } else {
            // findText gives -1 for text not in the list, which leaves the combo with no choice.
            combo->setCurrentIndex(combo->findText(text));
        }
    } else if (auto *date = qobject_cast<QDateEdit *>(box)) {
        const QDate d = dateOf(v);
        // An invalid or missing date shows the minimum, and so an empty box.
        date->setDate(d.isValid() ? d : date->minimumDate());
    } else if (auto *moment = qobject_cast<QDateTimeEdit *>(box)) {
        moment->setDateTime(QDateTime::fromString(v.toString(), Qt::ISODate));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(box)) {
        if (memo->toPlainText() != v.toString())
            memo->setPlainText(v.toString());
    }
    --m_refreshing;
}

void DocumentWindow::onHeaderChanged(const QString &field) { refreshField(field); }

void DocumentWindow::onLoaded()
{
    // The number box, every header box, the edit state and the step buttons follow the newly
    // loaded document, before afterLoad runs.
    if (m_number->text() != m_doc->number())
        m_number->setText(m_doc->number());
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        refreshField(it.key());
    updateEditState();
    refreshStageButtons();
    // The first line becomes current only when no cell is current yet.
    if (m_view && m_doc->lineCount() > 0 && !m_view->currentIndex().isValid())
        setCurrentLine(0);
    afterLoad();
}

bool DocumentWindow::linesEditable() const { return m_doc->isEditable(); }

void DocumentWindow::updateEditState()
{
    // The number box stays usable: a number typed there opens a document.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (it.value())
            it.value()->setEnabled(m_doc->isLoaded());
    if (!m_view)
        return;
    // Lines can be edited only while the document says it is editable; otherwise no key or click
    // opens an editor, and insert and delete are disabled.
    const bool editable = linesEditable();
    m_view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                     : QAbstractItemView::NoEditTriggers);
    m_navigator[4]->setEnabled(editable);
    m_navigator[5]->setEnabled(editable);
}

void DocumentWindow::refreshStageButtons()
{
    const auto &steps = m_doc->spec().steps;
    const QVariantMap &stored = m_doc->storedHeader();
    for (size_t i = 0; i < steps.size(); ++i)
        m_steps[i]->setEnabled(m_doc->isLoaded() && (!steps[i].enabledWhen || steps[i].enabledWhen(stored)));
    updateEditState();
}

// ---- Lines ----

int DocumentWindow::currentLine() const
{
    // -1 means no grid or no current cell.
    if (!m_view)
        return -1;
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? m_filter->mapToSource(i).row() : -1;
}

void DocumentWindow::setCurrentLine(int row, const QString &field)
{
    if (!m_view || row < 0 || row >= m_model->rowCount())
        return;
    // A known, visible field picks the column. Otherwise the current column is kept while it is
    // visible, or else the first visible column is used: with columns 0 and 1 hidden and no
    // current cell, the column is 2. If every column is hidden, the last one is used.
    int column = field.isEmpty() ? -1 : m_model->columnOf(field);
    if (column < 0 || m_view->isColumnHidden(column)) {
        const QModelIndex current = m_view->currentIndex();
        column = current.isValid() && !m_view->isColumnHidden(current.column()) ? current.column() : 0;
        while (column < m_model->columnCount() - 1 && m_view->isColumnHidden(column))
            ++column;
    }
    const QModelIndex i = m_filter->mapFromSource(m_model->index(row, column));
    // The filter may hide the row, and then the current cell is not moved.
    if (!i.isValid())
        return;
    m_view->setCurrentIndex(i);
    m_view->scrollTo(i);
}

void DocumentWindow::commitLineEdit()
{
    if (m_view)
        m_view->commitOpenEditor();
}

void DocumentWindow::insertLine()
{
    if (!m_doc->lines() || !m_doc->isLoaded() || !linesEditable())
        return;
    commitLineEdit();
    const int row = m_doc->lines()->insertRow();
    setCurrentLine(row, m_doc->lines()->spec().columns.empty() ? QString()
                                                               : m_doc->lines()->spec().columns.front().field);
    m_view->setFocus();
}

void DocumentWindow::deleteCurrentLine()
{
    if (!m_doc->lines() || !linesEditable())
        return;
    commitLineEdit();
    const int row = currentLine();
    if (row < 0)
        return;
    if (const EditVerdict removed = m_doc->lines()->removeRow(row); !removed) {
        // A refused removal is told through GridView and the line stays.
        GridView::tell(removed);
        return;
    }
    if (m_doc->lineCount() > 0)
        setCurrentLine(qMin(row, m_doc->lineCount() - 1));
}

void DocumentWindow::moveToNextColumn()
{
    if (!m_view)
        return;
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    int row = current.row();
    // Hidden columns are skipped. Past the last column, the move goes to the first visible column
    // of the next row; on the last row it stops.
    int column = current.column() + 1;
    while (column < m_filter->columnCount() && m_view->isColumnHidden(column))
        ++column;
    if (column >= m_filter->columnCount()) {
        if (row + 1 >= m_filter->rowCount())
            return;
        ++row;
        column = 0;
        while (column < m_filter->columnCount() - 1 && m_view->isColumnHidden(column))
            ++column;
    }
    m_view->setCurrentIndex(m_filter->index(row, column));
}

// ---- Loading ----

bool DocumentWindow::mayDiscardEdits()
{
    // The open cell editor is written first, so its edit counts as unsaved.
    commitLineEdit();
    if (!m_doc->isUnsaved())
        return true;
    return prompt().question(QStringLiteral("当前还没有保存，是否放弃修改？"), caption, Prompt::YesNo) ==
           Prompt::Answer::Yes;
}

bool DocumentWindow::loadNumber(const QString &number)
{
    // A call made while a load is under way returns false at once.
    if (m_loading)
        return false;
    m_loading = true;
    bool loaded = false;
    if (mayDiscardEdits()) {
        const Outcome o = m_doc->load(number);
        if (!o)
            showFailure(o);
        loaded = o.ok;
    }
    // The box shows the number of what is shown: a refused or failed load puts it back.
    if (m_number->text() != m_doc->number())
        m_number->setText(m_doc->number());
    m_loading = false;
    return loaded;
}

void DocumentWindow::typedNumber()
{
    const QString typed = m_number->text().trimmed();
    // A read-only number box, held by a user without right "17", never loads, and retyping the
    // shown number does nothing.
    if (m_loading || m_number->isReadOnly() || typed == m_doc->number())
        return;
    if (typed.isEmpty()) {
        // An emptied box gets the shown number back instead of loading.
        m_number->setText(m_doc->number());
        return;
    }
    loadNumber(typed);
}

void DocumentWindow::openNumber(const QString &number)
{
    // The same number is skipped only when a document is already loaded, so it can still be opened
    // into an empty window.
    if (number.trimmed().isEmpty() || (m_doc->isLoaded() && number == m_doc->number()))
        return;
    loadNumber(number.trimmed());
}

void DocumentWindow::browse(int delta)
{
    if (!m_doc->isLoaded())
        return;
    const QString next = m_doc->neighbourNumber(delta);
    // An empty neighbour, or the same number, means there is nowhere to move.
    if (next.isEmpty() || next == m_doc->number())
        return;
    loadNumber(next);
}

Outcome DocumentWindow::createDocument() { return m_doc->newDocument(); }

bool DocumentWindow::newDocument()
{
    if (m_loading || !mayDiscardEdits())
        return false;
    m_loading = true;
    const Outcome o = createDocument();
    m_loading = false;
    // The number box follows the document whether or not creation worked, and afterNew runs only
    // on success.
    if (m_number->text() != m_doc->number())
        m_number->setText(m_doc->number());
    if (!o) {
        showFailure(o);
        return false;
    }
    afterNew();
    return true;
}

// ---- Save and delete ----

void DocumentWindow::showFailure(const Outcome &outcome, const QString &boxCaption)
{
    // Failures with no text are silent.
    if (!outcome.ok && !outcome.text().isEmpty())
        prompt().info(outcome.text(), boxCaption);
}

bool DocumentWindow::saveQuietly()
{
    commitLineEdit();
    const Outcome o = m_doc->save();
    if (!o) {
        showFailure(o);
        return false;
    }
    // Any notice the document left about its number is shown after a successful save.
    if (!m_doc->numberNotice().isEmpty())
        prompt().info(m_doc->numberNotice(), caption);
    return true;
}

bool DocumentWindow::save()
{
    if (!saveQuietly())
        return false;
    prompt().info(QStringLiteral("保存成功！"), caption);
    return true;
}

Outcome DocumentWindow::removeDocument() { return m_doc->remove(); }

void DocumentWindow::deleteDocument()
{
    if (!m_doc->isLoaded())
        return;
    commitLineEdit();
    const Outcome o = removeDocument();
    if (!o) {
        showFailure(o);
        return;
    }
    // After deletion the number box is emptied, and a message is shown only when the document gave
    // one.
    m_number->clear();
    if (!o.message.isEmpty())
        prompt().info(o.message, caption);
}

// ---- Window ----

void DocumentWindow::applyNumberRight()
{
    // Read from the user's row now, so a right granted meanwhile applies.
    m_number->setReadOnly(!App::session().hasCurrentRight(QStringLiteral("17")));
}

void DocumentWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring from the taskbar, do not re-read the right; shows made
    // by the program do.
    if (!event->spontaneous())
        applyNumberRight();
}

void DocumentWindow::closeEvent(QCloseEvent *event)
{
    commitLineEdit();
    // With unsaved edits, answering anything but Yes keeps the window open.
    if (m_doc->isUnsaved() &&
        prompt().question(QStringLiteral("当前还没有保存，是否关闭当前窗口？"), caption, Prompt::YesNo) !=
            Prompt::Answer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

bool DocumentWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees events of every object in the application, so only widgets inside this
    // window are passed to keyPressed.
    if (event->type() == QEvent::KeyPress) {
        // Keys typed anywhere in this window (not in a dialog it opened).
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)) && keyPressed(static_cast<QKeyEvent *>(event)))
            return true;
    }
    if (m_view && watched == m_view && isPlainEnter(event)) {
        // Enter in a cell editor reaches the grid after the editor has asked
        // to write its value; the move waits for that write.
        if (m_view->indexWidget(m_view->currentIndex())) {
            // Repeated Enters before the queued move runs give a single move; the zero timer runs
            // after the current event, when the editor's write has landed.
            if (!m_movePending) {
                m_movePending = true;
                QTimer::singleShot(0, this, [this] {
                    m_movePending = false;
                    moveToNextColumn();
                });
            }
        } else {
            moveToNextColumn();
        }
        // Enter is consumed, so the view does not act on it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
