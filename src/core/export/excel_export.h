#pragma once
#include "core/outcome.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

class QMetaType;
class RowSource;
struct GridColumn;

// Rows as the export sees them: the shown columns in order, with the kind
// that chooses each column's number format, and the rows' typed values.
struct ExportTable
{
    enum class Kind { Date, DateTime, Time, Number, Integer, Text, Other };
    struct Column
    {
        QString label;
        Kind kind = Kind::Text;
        int decimals = 2; // Number: places of its format; -1: the general format
    };

    QString title;
    // Row 1 holds the title; without it the labels head the sheet (a file
    // read back by field names).
    bool titleRow = true;
    QList<Column> columns;
    QList<QVariantList> rows; // one value per column; a missing or null value leaves the cell empty

    // The kind a value type exports as (QDate → Date, double → Number, QString → Text, …).
    static Kind kindOf(const QMetaType &type);
    // The given rows of a row source (the rows in sight, in the order shown)
    // in the given columns (the shown ones), typed by the source's fields,
    // never by the texts on screen: a Decimal is a number with the column's
    // decimals (its format's, else the field's scale), an Integer an integer,
    // a DateTime a date (a date and time when the column's format or the
    // stored values carry a time), Text text, and a flag the text the grid
    // stands for ("√" when set).
    static ExportTable fromRows(const RowSource &source, const std::vector<GridColumn> &columns,
                                const std::vector<int> &rows, const QString &title);
};

namespace Export {
// Writes the table as an .xlsx workbook: row 1 the title merged over the
// columns, centred, in the given font (left out without titleRow, the rows
// below moving up by one); row 2 the labels; then one row per
// record with the number format of its column, thin borders from row 2 down
// and columns wide enough for their texts. False with a readable reason on failure.
bool writeWorkbook(const QString &path, const ExportTable &table, const QString &fontName, double fontSize,
                   QString *error);

// The folder the save dialog of an export opens in: the last export's in
// this run, the documents folder before that.
QString lastExportFolder();
// A window caption as a file name (characters other systems refuse in names replaced).
QString proposedFileName(const QString &title);
// Writes the table under the given title to the chosen file, made .xlsx
// whatever extension was typed, and remembers its folder for the next
// export. A failure carries the readable reason.
Outcome exportWorkbook(QString path, const ExportTable &table, const QString &title, const QString &fontName,
                       double fontSize);
} // namespace Export
