#pragma once
#include "core/ini.h"
#include "core/db/figures.h"
#include "core/db/grid_spec.h"
#include "core/db/query_result.h"
#include "core/outcome.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

// A SELECT (or a piece of one) and the values bound to its '?' in order.
struct QueryText
{
    QString sql;
    QVariantList binds;

    // Adds " AND <condition>" with its binds; an empty condition adds nothing.
    void addCondition(const QString &condition, const QVariantList &conditionBinds = {});
    // Adds another piece as it stands.
    void append(const QueryText &piece);
};

// What the inputs of a query window hold when the query runs.
struct QueryParams
{
    QDate from; // the first day (从, or today for a day box)
    QDate to;   // the last day (到; the whole day counts)
    QString dateField; // the field of the chosen date basis; empty without a basis choice
    std::optional<int> days; // the day box as read
    QStringList flags; // names of the state flags ticked
    QString text;      // the text box, trimmed
    QMap<QString, QString> choices; // choice box name → the text it shows
    // The conditions of the choice boxes, each " AND …", binds in order: the
    // SQL builder puts them where its WHERE wants them.
    QueryText conditions;

    bool flag(const QString &name) const { return flags.contains(name); }
    QString choice(const QString &name) const { return choices.value(name); }
};

// A state filter of a query window: a check box ("已审核", "未结清").
struct QueryFlag
{
    QString name;    // what the SQL builder asks QueryParams::flag() for; the check box's objectName
    QString caption; // the check box's text
    bool checked = false;
};

// One entry of the date-basis choice: its text and the field the dates test.
struct QueryDateBasis
{
    QString text;  // "按开单日期"
    QString field; // "x.RQ"
};

// "显示最近" [N] "天以内…": a day box whose text is kept in a setting as typed,
// keystroke by keystroke. Read, a whole number N gives the days today through
// today + N − 1 (none when N < 1); any other text is refused.
struct QueryDayBox
{
    Ini::Text setting;    // where the text is kept, with its default ([XSD] PSTX, "30")
    QString labelBefore;  // "显示最近"
    QString labelAfter;   // "天以内要拍摄的单据"

    // A whole number, or nothing.
    static std::optional<int> count(const QString &text);
    // The refusal of a text that is no day count.
    static QString refusal(const QString &text);
};

// One item of a choice box and the condition it adds when chosen.
struct QueryChoiceItem
{
    QString text;
    QString condition; // "x.qk > ?" ; empty: adds nothing ("全部")
    QVariantList binds;
};

// A choice box ("审核状态：", "酒店、大厅："). Its fixed items come first; a box
// with `fill` adds, each time the window is shown, the items read then (the
// hotel names), each adding `filledCondition` with its own text bound. When
// the read fails the box shows `fillFailureText`. A text that is none of the
// items (the initial "已审核" of the order query, the failure text) adds no
// condition.
struct QueryChoice
{
    QString name;  // the box's objectName and its key in QueryParams::choices
    QString label; // "审核状态："
    std::vector<QueryChoiceItem> items;
    QString initialText; // empty: the first item
    std::function<Outcome(QStringList *items)> fill;
    QString fillFailureText;
    QString filledCondition; // "x.JDMC = ?"

    // The condition the box adds while it shows `text`, given the items it was filled with.
    QueryText condition(const QString &text, const QStringList &filled = {}) const;
};

// An entry of the quick filter's field chooser: the fields it searches and
// how ("全部" searches several fields for the text anywhere; "接单人" one
// field from its start).
struct QueryFilterChoice
{
    QString text;
    QStringList fields;
    bool startsWith = false;
};

// A variable a print template reads ({{kdSH}}), its value from the inputs.
struct QueryPrintVariable
{
    QString name;
    std::function<QVariant(const QueryParams &params)> value;
};

// The buttons of a query window's tool bar, in the order they stand:
// "汇总[&H]" ("summaryButton"), "导出[&O]" ("exportButton"), "设计[&J]"
// ("designButton"), "打印[&P]" ("printButton"), "退出[&E]" ("exitButton").
struct QueryToolbar
{
    bool summary = true;
    bool exportButton = true;
    bool design = true; // shown only when the query has a design key
    bool print = true;
    bool exit = true;
    // A button at the end of the inputs ("查询", "queryButton") that reads them
    // and runs; empty: none.
    QString queryButton;
    // 汇总 runs again with the inputs the last run read (the days last
    // computed) instead of reading them anew.
    bool summaryRepeatsLast = false;
};

// A query or report window described as data: its inputs, the SELECT they
// make, the columns shown, and where printing and a double click lead. Each
// area writes the specs of its query windows in its logic files; the one
// QueryWindow does the rest (inputs, quick filter on the loaded rows, count
// and sum footers, export, print with the plain table as fallback, design of
// the print format, opening the document of a row).
struct QuerySpec
{
    QString objectName; // the window's name in the data model ("Tskd_cx")
    QString caption;    // its title, the export's and the print's title

    // ---- Inputs, in the order they stand ----
    std::vector<QueryDateBasis> dateBasis; // the date-basis choice before the dates; empty: none
    bool dateRange = true;  // the first and last day boxes ("fromDate", "toDate")
    QString fromLabel = QStringLiteral("从"); // "开单日期："
    QString toLabel = QStringLiteral("到");   // "至"
    int defaultDays = 0;    // the first day starts this many days before today; the last is today
    bool datesTodayOnShow = false; // both become today each time the window is shown
    std::optional<QueryDayBox> dayBox;
    std::vector<QueryFlag> flags;
    std::vector<QueryChoice> choices;
    QString textLabel;      // the label of a text box (a name, a number); empty: no box

    // The SELECT for the inputs. Values always go in as binds, never as text.
    std::function<QueryText(const QueryParams &params)> sql;
    // Types of result columns the schema cannot tell (computed ones).
    std::vector<QueryField> fields;

    // A "boxes" report instead of rows: the routine computes one set of
    // figures for the inputs, shown in labelled boxes ("0.00") by group and
    // printed through the template with each figure as the variable of its
    // key, or as a plain table of the boxes. A failed routine is said and
    // the boxes show what it had computed.
    std::function<Outcome(const QueryParams &params, Figures *figures)> figures;
    std::vector<FigureGroup> figureGroups;

    std::vector<GridColumn> columns; // title, format, width, footer, right of each column
    // The quick filter ("filterBox"): without a chooser it searches these
    // fields (empty: every shown column) for the text anywhere; with one
    // ("filterField") the chosen entry decides.
    QStringList filterFields;
    std::vector<QueryFilterChoice> filterChooser;
    bool runOnOpen = true; // run once when the window is first shown
    QString gridHint;      // the grid's tool tip ("双击可打开对应单据")

    QueryToolbar toolbar;
    QString printCode;  // the gg_dj code of the print template; empty: the plain table only
    QString designCode; // the code 设计 edits; empty: printCode
    // Variables of the print beyond the family's own (ksrq, jsrq, cxnr).
    std::vector<QueryPrintVariable> printVariables;

    // A double click opens this window (its class name, "Txsd") on the row's
    // value of numberField; empty: a double click does nothing.
    QString targetWindow;
    QString numberField;

    QString designKey() const { return designCode.isEmpty() ? printCode : designCode; }
};
