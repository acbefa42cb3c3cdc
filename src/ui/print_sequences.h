#pragma once
#include "print/report_engine.h"
#include "print/table_report.h"

#include <QString>
#include <vector>

// Where a print goes: the preview window or the default printer. The program
// uses the Qt dialogs; tests install a recorder and see which way was taken.
class PrintOutput
{
public:
    virtual ~PrintOutput() = default;
    // Shows the job in the preview; true when the user printed from it,
    // false when the preview was closed without printing.
    virtual bool preview(const PrintJob &job) = 0;
    // Prints at once on the default printer, all pages, one copy. False with
    // the reason when nothing could be printed.
    virtual bool print(const PrintJob &job, QString *error) = 0;
};

// QPrintPreviewDialog and the default QPrinter.
class DialogPrintOutput : public PrintOutput
{
public:
    bool preview(const PrintJob &job) override;
    bool print(const PrintJob &job, QString *error) override;
};

// Records every job; writes each one as a PDF when a folder is given.
class RecordingPrintOutput : public PrintOutput
{
public:
    struct Entry
    {
        bool previewed; // false: printed directly
        PrintJob job;
        QString pdf;
    };

    explicit RecordingPrintOutput(const QString &pdfFolder = QString()) : m_pdfFolder(pdfFolder) {}
    bool preview(const PrintJob &job) override
    {
        record(true, job);
        return previewPrints;
    }
    bool print(const PrintJob &job, QString *error) override;

    std::vector<Entry> entries;
    // Makes direct printing fail with this reason (no printer, printer off).
    QString printFailure;
    // Whether the user prints from a preview (false: closes it without printing).
    bool previewPrints = true;

private:
    void record(bool previewed, const PrintJob &job);
    QString m_pdfFolder;
};

// The installed output; the dialogs unless a test installed its own.
PrintOutput &printOutput();
// Passing nullptr restores the dialogs. The caller keeps ownership.
void installPrintOutput(PrintOutput *output);

// How one template print ended. A fault has been shown to the user already.
enum class PrintResult {
    Printed,        // sent to the printer, directly or from the preview
    NotPrinted,     // the preview was closed without printing
    Failed,         // a template fault or a printer that refused the job
};

// Prints a template file through the preview, or straight to the default
// printer when [xsd] yl is "T". The company row is added when the data has
// none; a missing file prints as an empty page. Shows a template fault or a
// printer failure, never a success message: a sequence of prints says
// "打印成功" once, after the last.
PrintResult printTemplateFile(const QString &templatePath, const ReportData &data, const QString &title);

// Prints a document (receipt, top-up, redemption, trade documents) through
// the template of its print code, as printTemplateFile, then "打印成功" when
// the print went out (a preview closed without printing says nothing).
// Returns whether it went out.
bool printDocument(const QString &code, const ReportData &data, const QString &title = QString());

// Prints a query window's result: the template of its code in the preview,
// then "打印成功" when the user printed from it. When the template cannot be used, the window's grid is
// printed as a plain landscape A4 table titled with the caption, silently.
void printQuery(const QString &code, const ReportData &data, const QString &caption, const TableData &fallback);

// The plain grid print: a framed table in the preview.
void printTable(const TableData &table, const TablePrintOptions &options);
