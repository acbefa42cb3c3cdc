#pragma once
#include "core/db/query_spec.h"
#include "core/db/visible_columns.h"

#include <QWidget>

class GridFooter;
class GridView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;
class QueryFilterModel;
class QueryResult;
class ReportData;
struct TableData;
class RowModel;
class GridFilterModel;

// The query window family: one QuerySpec shown as a window, built from it
// alone (members add nothing of their own).
// - the tool bar the description asks for: "汇总[&H]" ("summaryButton") reads
//   the inputs and runs the SELECT (or repeats the last run's inputs),
//   "导出[&O]" ("exportButton") the columns in sight of the rows in sight to
//   Excel, typed, "设计[&J]" ("designButton") the print format of the design
//   key, "打印[&P]" ("printButton") the template of the print key with the rows
//   in sight as its lines, or the plain table when the template cannot be
//   used, "退出[&E]" ("exitButton");
// - the inputs: the date basis ("dateBasis"), the first and last day
//   ("fromDate", "toDate"), the day box ("dayBox", kept in its setting as
//   typed), a check box per state flag (named by the flag), the choice boxes
//   (named by the choice; lists filled each time the window is shown), a text
//   box ("textBox"), and "查询" ("queryButton") when described; Enter moves on
//   from box to box and from the last box runs the query;
// - the rows in a read-only grid ("grid") with a quick filter ("filterBox",
//   with the field chooser "filterField" when described) over the loaded
//   rows, and the counts and sums of the rows in sight under it ("footer");
// - a double click asks, through AppEvents::openDocument, for the target
//   window on the row's number.
// Which columns the user may see is decided once (VisibleColumns) and the
// grid, footers, export, table print and print data all follow it.
// The window deletes itself when closed.
class QueryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QueryWindow(QuerySpec spec, QWidget *parent = nullptr);
    ~QueryWindow() override;

    const QuerySpec &spec() const { return m_spec; }
    // The inputs as they stand; `refusal` (when given) receives why they
    // cannot run (a day box that holds no whole number), else stays empty.
    QueryParams params(QString *refusal = nullptr) const;
    // The inputs of the last run (the inputs as they stand before the first).
    QueryParams lastParams() const;
    // A boxes report: the figures of the last run.
    const Figures &figures() const { return m_figures; }
    // The rows of the last query (nullptr before the first).
    QueryResult *result() const { return m_result; }
    RowModel *model() const { return m_model; }
    GridFilterModel *filterModel() const;
    GridFooter *footer() const { return m_footer; }
    QTableView *view() const;
    const VisibleColumns &visibleColumns() const { return m_visible; }
    // The rows in sight, in the order shown.
    std::vector<int> rowsInSight() const;
    // The print data: the rows in sight as lines (every result field the user
    // may read), the first and last day as ksrq/jsrq, the text box as cxnr,
    // and the description's variables, all of the last run's inputs.
    ReportData printData() const;

public Q_SLOTS:
    // Reads the inputs and runs the SELECT; false when they are refused or the
    // query failed (either is said; a refused input keeps the rows shown).
    bool query();
    // "汇总[&H]".
    bool summary();
    // Runs the SELECT for given inputs; false after an error, which is shown.
    bool run(const QueryParams &params);
    void exportRows();
    void printRows();
    void design();
    // A double click on a row of the result.
    void openRow(int resultRow);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildInputs(class QHBoxLayout *row);
    void fillChoices();
    void applyVisibleColumns();
    void chooseFilterField(int entry);
    QWidget *buildBoxes();
    bool runFigures(const QueryParams &params);
    TableData figureTable() const;

    QuerySpec m_spec;
    QueryResult *m_result = nullptr;
    RowModel *m_model = nullptr;
    QueryFilterModel *m_filter = nullptr;
    GridView *m_view = nullptr;
    GridFooter *m_footer = nullptr;
    VisibleColumns m_visible;
    QComboBox *m_dateBasis = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QLineEdit *m_dayBox = nullptr;
    std::vector<QCheckBox *> m_flags;
    std::vector<QComboBox *> m_choices;
    std::vector<QStringList> m_filled; // per choice: the items its fill added
    QLineEdit *m_text = nullptr;
    QComboBox *m_filterField = nullptr;
    QLineEdit *m_filterBox = nullptr;
    Figures m_figures;
    std::vector<std::pair<QString, QLineEdit *>> m_boxes; // figure key → its box
    std::optional<QueryParams> m_last;
    bool m_ranOnOpen = false;
};
