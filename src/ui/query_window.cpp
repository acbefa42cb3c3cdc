/*
 * Builds a query window from a QuerySpec: toolbar buttons, input boxes, and either a filtered grid
 * of rows or read-only figure boxes. params reads the inputs into QueryParams, and query checks
 * them before run. run either computes figures or loads a QueryResult that becomes the RowModel's
 * source, and stores the params in m_last for summary, printing and designing. The filter model
 * sits between RowModel and GridView; a chosen filter entry switches its searched columns and
 * start-only matching. On each show, dates may reset and filled choices reload; a run-on-open
 * query runs once.
 */
#include "ui/query_window.h"
#include "core/clock.h"
#include "core/db/query_result.h"
#include "core/export/excel_export.h"
#include "ui/export_action.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "print/report_data.h"
#include "print/table_report.h"
#include "ui/print_format_window.h"
#include "ui/print_sequences.h"
#include "ui/app_events.h"
#include "ui/enter_moves_focus.h"
#include "ui/grid_filter.h"
#include "ui/grid_footer.h"
#include "ui/grid_view.h"
#include "ui/row_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The quick filter with a field chooser: an entry that searches from the
// start of one field looks at the field's text as shown; the others search
// their fields anywhere, as every grid's filter does.
class QueryFilterModel : public GridFilterModel
{
public:
    using GridFilterModel::GridFilterModel;

    // Searches the given fields (empty: every column not hidden).
    void searchFields(const QStringList &fields, bool startsWith)
    {
        // A column takes part only when viewable. With no fields, every column not hidden takes
        // part; otherwise only those whose field matches a listed one, case ignored, so {"bm"}
        // picks the BM column.
        RowModel *model = rowModel();
        std::vector<int> columns;
        for (int c = 0; c < model->columnCount(); ++c) {
            const GridColumn &column = model->column(c);
            if (model->isViewable(c) && (fields.isEmpty() ? !column.hidden : fields.contains(column.field, Qt::CaseInsensitive)))
                columns.push_back(c);
        }
        // Start-only matching covers exactly the searched columns. An entry that searches anywhere
        // leaves it empty, and filterAcceptsRow falls back to the grid's own match.
        m_startsWith.clear();
        if (startsWith)
            m_startsWith = columns;
        model->setSearchColumns(std::move(columns));
        // Sets the current text again, so the filter applies anew over the columns just chosen.
        setText(text());
    }

protected:
    // With start-only columns and some text, a row passes when any such column's shown text begins
    // with the text, case ignored. Text "ab" keeps a row showing "ABC" but not "CAB".
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (m_startsWith.empty() || text().isEmpty())
            return GridFilterModel::filterAcceptsRow(row, parent);
        for (int c : m_startsWith)
            if (rowModel()->displayText(row, c).startsWith(text(), Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    // Source-model columns matched from the start; empty when the chosen entry searches anywhere.
    std::vector<int> m_startsWith;
};

namespace {

// Date box under the given object name, shown as year-month-day with a popup calendar.
QDateEdit *dateBox(const char *name, const QDate &date, QWidget *parent)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    return box;
}

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A choice box shows any text (an initial one that is none of its items, the
// failure text of a list) but takes only its items.
QComboBox *choiceBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->lineEdit()->setReadOnly(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

QueryWindow::QueryWindow(QuerySpec spec, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(m_spec.objectName);
    setWindowTitle(m_spec.caption);

    // The model starts with no source; each run supplies a new QueryResult.
    m_model = new RowModel(nullptr, m_spec.columns, this);
    m_filter = new QueryFilterModel(m_model, m_spec.filterFields, this);
    m_view = new GridView(this);
    m_view->showRows(m_filter);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!m_spec.gridHint.isEmpty())
        m_view->setToolTip(m_spec.gridHint);
    m_footer = new GridFooter(m_view, m_filter, this);
    m_footer->setVisible(m_footer->hasFooters());
    // No result exists yet, so the described columns alone decide what shows.
    applyVisibleColumns();

    const QueryToolbar &bar = m_spec.toolbar;
    auto *tools = new QHBoxLayout;
    QPushButton *summaryButton = nullptr;
    if (bar.summary) {
        summaryButton = button(QStringLiteral("汇总[&H]"), "summaryButton", this);
        connect(summaryButton, &QPushButton::clicked, this, &QueryWindow::summary);
        tools->addWidget(summaryButton);
    }
    if (bar.exportButton) {
        QPushButton *b = button(QStringLiteral("导出[&O]"), "exportButton", this);
        connect(b, &QPushButton::clicked, this, &QueryWindow::exportRows);
        tools->addWidget(b);
    }
    // The button needs a design key as well as the toolbar flag; design checks the key again.
    if (bar.design && !m_spec.designKey().isEmpty()) {
        QPushButton *b = button(QStringLiteral("设计[&J]"), "designButton", this);
        connect(b, &QPushButton::clicked, this, &QueryWindow::design);
        tools->addWidget(b);
    }
    if (bar.print) {
        QPushButton *b = button(QStringLiteral("打印[&P]"), "printButton", this);
        connect(b, &QPushButton::clicked, this, &QueryWindow::printRows);
        tools->addWidget(b);
    }
    if (bar.exit) {
        QPushButton *b = button(QStringLiteral("退出[&E]"), "exitButton", this);
        connect(b, &QPushButton::clicked, this, &QWidget::close);
        tools->addWidget(b);
    }
    tools->addStretch(1);

    auto *inputs = new QHBoxLayout;
    buildInputs(inputs);
    // Kept so that Enter from the last input can press it; the summary button stands in when there
    // is none.
    QPushButton *queryButton = nullptr;
    if (!bar.queryButton.isEmpty()) {
        queryButton = button(bar.queryButton, "queryButton", this);
        connect(queryButton, &QPushButton::clicked, this, &QueryWindow::query);
        inputs->addWidget(queryButton);
    }
    inputs->addStretch(1);

    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(QStringLiteral("过滤："), this);
    filterRow->addWidget(filterLabel);
    if (!m_spec.filterChooser.empty()) {
        m_filterField = new QComboBox(this);
        m_filterField->setObjectName(QStringLiteral("filterField"));
        for (const QueryFilterChoice &c : m_spec.filterChooser)
            m_filterField->addItem(c.text);
        filterRow->addWidget(m_filterField);
        connect(m_filterField, &QComboBox::currentIndexChanged, this, &QueryWindow::chooseFilterField);
        // The first addItem made entry 0 current before this connection existed, so entry 0 is
        // applied by hand.
        chooseFilterField(0);
    }
    m_filterBox = new QLineEdit(this);
    m_filterBox->setObjectName(QStringLiteral("filterBox"));
    m_filterBox->setClearButtonEnabled(true);
    filterLabel->setBuddy(m_filterBox);
    filterRow->addWidget(m_filterBox, 1);
    filterRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(inputs);
    // The row widgets are still built, so their members are non-null, but they are hidden and the
    // boxes take the grid's place.
    if (m_spec.figures) {
        // A boxes report shows no rows.
        for (QWidget *w : {static_cast<QWidget *>(filterLabel), static_cast<QWidget *>(m_filterBox),
                           static_cast<QWidget *>(m_view), static_cast<QWidget *>(m_footer)})
            w->hide();
        if (m_filterField)
            m_filterField->hide();
        layout->addWidget(buildBoxes(), 1);
    } else {
        layout->addLayout(filterRow);
        layout->addWidget(m_view, 1);
        layout->addWidget(m_footer);
    }
    layout->setSpacing(4);

    // Enter moves from box to box; from the last input box it runs the query.
    EnterMovesFocus *enter = EnterMovesFocus::install(this);
    // From the day box or the text box, whichever exist, Enter presses the query button, or else
    // the summary button. With neither button, nothing is linked.
    if (QPushButton *runs = queryButton ? queryButton : summaryButton)
        for (QWidget *last : {static_cast<QWidget *>(m_dayBox), static_cast<QWidget *>(m_text)})
            if (last)
                enter->setNext(last, runs);

    // The text is trimmed, so surrounding spaces never narrow the rows.
    connect(m_filterBox, &QLineEdit::textChanged, this, [this](const QString &text) { m_filter->setText(text.trimmed()); });
    // The view shows filtered rows, so the index is mapped back to a result row before opening.
    connect(m_view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { openRow(m_filter->mapToSource(index).row()); });

    resize(900, 560);
}

QueryWindow::~QueryWindow() = default;

void QueryWindow::buildInputs(QHBoxLayout *row)
{
    // Puts a buddy label before the box; an empty label text adds the box alone.
    auto labelled = [this, row](const QString &text, QWidget *box) {
        if (!text.isEmpty()) {
            auto *label = new QLabel(text, this);
            label->setBuddy(box);
            row->addWidget(label);
        }
        row->addWidget(box);
    };
    if (!m_spec.dateBasis.empty()) {
        m_dateBasis = new QComboBox(this);
        m_dateBasis->setObjectName(QStringLiteral("dateBasis"));
        for (const QueryDateBasis &b : m_spec.dateBasis)
            m_dateBasis->addItem(b.text);
        row->addWidget(m_dateBasis);
    }
    if (m_spec.dateRange) {
        const QDate today = Clock::today();
        // With 7 default days and today the 10th, the range runs from the 3rd to the 10th.
        m_from = dateBox("fromDate", today.addDays(-m_spec.defaultDays), this);
        m_to = dateBox("toDate", today, this);
        labelled(m_spec.fromLabel, m_from);
        labelled(m_spec.toLabel, m_to);
    }
    if (m_spec.dayBox) {
        const QueryDayBox &d = *m_spec.dayBox;
        // Starts from the stored setting's text; each edit is written back at once.
        m_dayBox = new QLineEdit(d.setting.get(), this);
        m_dayBox->setObjectName(QStringLiteral("dayBox"));
        m_dayBox->setMaximumWidth(60);
        labelled(d.labelBefore, m_dayBox);
        if (!d.labelAfter.isEmpty())
            row->addWidget(new QLabel(d.labelAfter, this));
        connect(m_dayBox, &QLineEdit::textEdited, this, [this](const QString &text) {
            // Remembered as typed, even when the window closes without a query.
            const QueryDayBox &box = *m_spec.dayBox;
            if (Outcome written = box.setting.set(text); !written)
                prompt().warn(written.text());
        });
    }
    for (const QueryFlag &f : m_spec.flags) {
        auto *box = new QCheckBox(f.caption, this);
        box->setObjectName(f.name);
        box->setChecked(f.checked);
        row->addWidget(box);
        m_flags.push_back(box);
    }
    for (const QueryChoice &c : m_spec.choices) {
        QComboBox *box = choiceBox(c.name, this);
        for (const QueryChoiceItem &item : c.items)
            box->addItem(item.text);
        // With no initial text the first item shows; with no items either, the text stays empty.
        box->setCurrentText(c.initialText.isEmpty() && !c.items.empty() ? c.items.front().text : c.initialText);
        labelled(c.label, box);
        m_choices.push_back(box);
        // One filled list per choice, aligned by index with m_choices and m_spec.choices.
        m_filled.emplace_back();
    }
    if (!m_spec.textLabel.isEmpty()) {
        m_text = new QLineEdit(this);
        m_text->setObjectName(QStringLiteral("textBox"));
        labelled(m_spec.textLabel, m_text);
    }
}

// Only choices with a fill function reload. Their fixed items stay, and everything after them is
// replaced by the fresh fill.
void QueryWindow::fillChoices()
{
    for (size_t i = 0; i < m_spec.choices.size(); ++i) {
        const QueryChoice &c = m_spec.choices[i];
        if (!c.fill)
            continue;
        QComboBox *box = m_choices[i];
        // Taken before the refill, so a selection still on the new list survives; otherwise the
        // initial text or first item shows again.
        const QString shown = box->currentText();
        while (box->count() > int(c.items.size()))
            box->removeItem(box->count() - 1);
        QStringList items;
        const Outcome filled = c.fill(&items);
        // A failed fill adds nothing and shows the failure text, which the read-only line can show
        // although it is no item.
        m_filled[i] = filled ? items : QStringList();
        box->addItems(m_filled[i]);
        if (!filled)
            box->setCurrentText(c.fillFailureText);
        else if (box->findText(shown) >= 0)
            box->setCurrentText(shown);
        else
            box->setCurrentText(c.initialText.isEmpty() && !c.items.empty() ? c.items.front().text : c.initialText);
    }
}

GridFilterModel *QueryWindow::filterModel() const { return m_filter; }

QTableView *QueryWindow::view() const { return m_view; }

// Reads every input into QueryParams. refusal, when given, is cleared first and gets the day box's
// reason when its text is no valid count.
QueryParams QueryWindow::params(QString *refusal) const
{
    if (refusal)
        refusal->clear();
    QueryParams p;
    if (m_dateBasis)
        p.dateField = m_spec.dateBasis[size_t(std::max(0, m_dateBasis->currentIndex()))].field;
    if (m_from) {
        p.from = m_from->date();
        p.to = m_to->date();
    }
    if (m_dayBox) {
        p.days = QueryDayBox::count(m_dayBox->text());
        // A valid day count overrides any date range: from today over that many days, so 3 gives
        // today to today plus 2.
        if (p.days) {
            const QDate today = Clock::today();
            p.from = today;
            p.to = today.addDays(qint64(*p.days) - 1);
        } else if (refusal) {
            *refusal = QueryDayBox::refusal(m_dayBox->text());
        }
    }
    // Checked flags are listed by object name, which is the flag's name in the spec.
    for (QCheckBox *box : m_flags)
        if (box->isChecked())
            p.flags << box->objectName();
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const QString text = m_choices[i]->currentText();
        p.choices.insert(m_spec.choices[i].name, text);
        // Each choice turns its shown text and the items of its last fill into a condition.
        p.conditions.append(m_spec.choices[i].condition(text, m_filled[i]));
    }
    if (m_text)
        p.text = m_text->text().trimmed();
    return p;
}

// Before any run, the current inputs stand in without a refusal check.
QueryParams QueryWindow::lastParams() const { return m_last ? *m_last : params(); }

bool QueryWindow::query()
{
    QString refusal;
    const QueryParams p = params(&refusal);
    if (!refusal.isEmpty()) {
        // The list keeps what it shows until the inputs can run.
        prompt().warn(refusal);
        return false;
    }
    return run(p);
}

bool QueryWindow::summary()
{
    // With summaryRepeatsLast, a summary reruns the last params and ignores input edits made
    // since; before any run, it queries afresh.
    if (m_spec.toolbar.summaryRepeatsLast && m_last)
        return run(*m_last);
    return query();
}

// Builds one form per figure group, framed in a titled group box only when the group has a title.
// Each box starts at zero's text and is found again through its key in m_boxes.
QWidget *QueryWindow::buildBoxes()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("boxes"));
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    for (const FigureGroup &g : m_spec.figureGroups) {
        QWidget *frame = g.title.isEmpty() ? new QWidget(area) : new QGroupBox(g.title, area);
        auto *form = new QFormLayout(frame);
        for (const Figure &figure : g.boxes) {
            auto *box = new QLineEdit(Figures::text(0), frame);
            box->setObjectName(figure.key);
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignRight);
            m_boxes.emplace_back(figure.key, box);
            form->addRow(figure.label, box);
        }
        column->addWidget(frame);
    }
    column->addStretch(1);
    return area;
}

bool QueryWindow::runFigures(const QueryParams &params)
{
    // Stored before computing, so a failed run still counts as the last.
    m_last = params;
    Figures computed;
    const Outcome done = m_spec.figures(params, &computed);
    // Every run overwrites every box, with what was computed up to a failure.
    m_figures = computed;
    for (auto &[key, box] : m_boxes)
        box->setText(Figures::text(m_figures.value(key)));
    if (!done)
        prompt().warn(done.text());
    return done.ok;
}

// Figures print as an item and amount table with one row per box, in group order and with the text
// the box shows.
TableData QueryWindow::figureTable() const
{
    TableData table;
    table.columns = {{QStringLiteral("XM"), QStringLiteral("项目")}, {QStringLiteral("JE"), QStringLiteral("金额"), true}};
    for (const FigureGroup &g : m_spec.figureGroups)
        for (const Figure &box : g.boxes)
            table.rows.append({box.label, Figures::text(m_figures.value(box.key))});
    return table;
}

bool QueryWindow::run(const QueryParams &params)
{
    if (m_spec.figures)
        return runFigures(params);
    // A spec without sql changes nothing and returns false without a warning.
    if (!m_spec.sql)
        return false;
    m_last = params;
    const QueryText text = m_spec.sql(params);
    auto *result = new QueryResult(text.sql, text.binds, m_spec.fields, this);
    const Outcome loaded = result->load();
    // A failed query still replaces the rows: old rows under new inputs would mislead.
    m_model->setSource(result);
    // The old result is deleted only after the model has moved to the new source, so the model
    // never holds a deleted result.
    delete m_result;
    m_result = result;
    applyVisibleColumns();
    if (!loaded)
        prompt().warn(loaded.text());
    return loaded.ok;
}

void QueryWindow::applyVisibleColumns()
{
    // A failed query has no fields at all: its columns stay as they were described.
    m_visible = VisibleColumns(m_spec.columns, m_result && m_result->fieldCount() > 0 ? m_result : nullptr);
    // Every column is set shown or hidden, whatever the view held before; the footer is then
    // updated to match.
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->setColumnShown(c, m_visible.isShown(c));
    m_footer->update();
}

void QueryWindow::chooseFilterField(int entry)
{
    // Out-of-range entries, such as -1 on an emptied box, are ignored.
    if (entry < 0 || size_t(entry) >= m_spec.filterChooser.size())
        return;
    const QueryFilterChoice &c = m_spec.filterChooser[size_t(entry)];
    m_filter->searchFields(c.fields, c.startsWith);
}

std::vector<int> QueryWindow::rowsInSight() const { return m_filter->rowsInSight(); }

void QueryWindow::exportRows()
{
    // Before the first run no result exists, and a figures report never has one, so nothing is
    // exported.
    if (!m_result)
        return;
    // Exports only the shown columns of the rows in sight, in filter order, titled with the
    // caption.
    Export::ExportToExcel(ExportTable::fromRows(*m_result, m_visible.shown(), rowsInSight(), m_spec.caption),
                          m_spec.caption, QStringLiteral("黑体"), 18);
}

// Lines are the shown columns of the rows in sight. Dates come from the last run or the current
// inputs, with ksrq and jsrq set only when a range exists. The spec's variables follow, then each
// figure under its own key.
ReportData QueryWindow::printData() const
{
    ReportData data;
    if (m_result)
        for (int r : rowsInSight())
            data.lines.append(m_visible.line(*m_result, r));
    const QueryParams p = lastParams();
    if (p.from.isValid()) {
        data.setVariable(QStringLiteral("ksrq"), p.from);
        data.setVariable(QStringLiteral("jsrq"), p.to);
    }
    if (m_text)
        data.setVariable(QStringLiteral("cxnr"), p.text);
    for (const QueryPrintVariable &v : m_spec.printVariables)
        data.setVariable(v.name, v.value(p));
    for (const Figure &f : m_figures.items)
        data.setVariable(f.key, Figures::text(f.value));
    return data;
}

void QueryWindow::printRows()
{
    TableData table;
    if (m_spec.figures)
        table = figureTable();
    else if (m_result)
        table = TableData::fromRows(*m_result, m_visible.shown(), rowsInSight());
    // Without a print code the table goes straight to the preview; with one, the template is tried
    // and the table waits as the fallback.
    if (m_spec.printCode.isEmpty()) {
        TablePrintOptions options;
        options.title = m_spec.caption;
        options.landscape = true;
        options.paper = 9;
        printTable(table, options);
        return;
    }
    printQuery(m_spec.printCode, printData(), m_spec.caption, table);
}

void QueryWindow::design()
{
    // The designer previews the same data a print would use.
    if (!m_spec.designKey().isEmpty())
        openPrintFormats({m_spec.designKey()}, this, printData());
}

void QueryWindow::openRow(int resultRow)
{
    // Opens only for rows inside the result and only when the spec names a target window; an empty
    // number opens nothing.
    if (!m_result || m_spec.targetWindow.isEmpty() || resultRow < 0 || resultRow >= m_result->rowCount())
        return;
    const QString number = m_result->value(resultRow, m_spec.numberField).toString();
    if (!number.isEmpty())
        emit AppEvents::instance().openDocument(m_spec.targetWindow, number);
}

void QueryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reset on every show, not only the first.
    if (m_spec.datesTodayOnShow && m_from) {
        m_from->setDate(Clock::today());
        m_to->setDate(Clock::today());
    }
    // Filled choices reload on every show, so their lists follow data changed while the window was
    // hidden.
    fillChoices();
    // m_ranOnOpen limits the opening query to the first show; inputs that are refused only give a
    // warning.
    if (m_spec.runOnOpen && !m_ranOnOpen) {
        m_ranOnOpen = true;
        query();
    }
}
