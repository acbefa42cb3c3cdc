/*
 * Sends template and table prints to one output: the dialogs, or whatever output a test installed.
 * printTemplateFile reads and renders a template with the company row added. printRendered warns
 * on a fault, then previews or prints directly as the printWithoutPreview setting says.
 * printDocument adds the code's title, template path and one success message. printQuery falls
 * back to a plain table print.
 */
#include "ui/print_sequences.h"

#include "core/ini.h"
#include "core/db/database.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "ui/report_preview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Set by installPrintOutput and not owned here; null while the dialogs serve.
PrintOutput *installed = nullptr;

// Copies the data and loads the company row only when it is absent; loading errors are left to the
// caller.
ReportData withCompany(const ReportData &data)
{
    ReportData d = data;
    if (d.company.isEmpty())
        d.loadCompany();
    return d;
}

QString codeTitle(const QString &code, const QString &title)
{
    if (!title.isEmpty())
        return title;
    return ReportEngine::formatName(code);
}

} // namespace

bool DialogPrintOutput::preview(const PrintJob &job) { return ReportPreview::show(job); }

bool DialogPrintOutput::print(const PrintJob &job, QString *error) { return ReportPreview::printDirect(job, error); }

bool RecordingPrintOutput::print(const PrintJob &job, QString *error)
{
    if (!printFailure.isEmpty()) {
        if (error)
            *error = printFailure;
        return false;
    }
    record(false, job);
    return true;
}

// Numbers PDFs by position, so the third entry writes print3.pdf. A PDF that fails leaves pdf
// empty, but the job is still recorded.
void RecordingPrintOutput::record(bool previewed, const PrintJob &job)
{
    Entry e{previewed, job, QString()};
    if (!m_pdfFolder.isEmpty()) {
        e.pdf = QDir(m_pdfFolder).filePath(QStringLiteral("print%1.pdf").arg(entries.size() + 1));
        if (!ReportEngine::printToPdf(job, e.pdf))
            e.pdf.clear();
    }
    entries.push_back(std::move(e));
}

PrintOutput &printOutput()
{
    static DialogPrintOutput dialogs;
    return installed ? *installed : dialogs;
}

void installPrintOutput(PrintOutput *output) { installed = output; }

namespace {

// A render fault warns and fails before any output is touched. Otherwise the preview decides
// between Printed and NotPrinted, and a direct print either succeeds or warns with the printer's
// reason.
PrintResult printRendered(const QString &title, const RenderResult &rendered)
{
    // A faulty template must not pass for a print.
    if (!rendered.ok()) {
        prompt().warn(QStringLiteral("打印格式有误，无法打印：%1").arg(rendered.error));
        return PrintResult::Failed;
    }
    const PrintJob job = ReportEngine::documentJob(title, rendered.html);
    const bool direct =
        Ini::Xsd::printWithoutPreview.get();
    if (!direct)
        return printOutput().preview(job) ? PrintResult::Printed : PrintResult::NotPrinted;
    QString error;
    if (!printOutput().print(job, &error)) {
        prompt().warn(QStringLiteral("打印失败：%1").arg(error));
        return PrintResult::Failed;
    }
    return PrintResult::Printed;
}

QString readTemplate(const QString &path)
{
    QFile f(path);
    // An empty path or an unopenable file gives an empty template rather than an error.
    return !path.isEmpty() && f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

PrintResult printTemplateFile(const QString &templatePath, const ReportData &data, const QString &title)
{
    RenderResult rendered;
    try {
        rendered = ReportEngine::render(readTemplate(templatePath), withCompany(data));
    } catch (const DbError &e) {
        rendered.error = e.text();
    }
    // Without a title, the file's name minus its last extension names the job: /x/receipt.html
    // gives receipt.
    return printRendered(title.isEmpty() ? QFileInfo(templatePath).completeBaseName() : title, rendered);
}

bool printDocument(const QString &code, const ReportData &data, const QString &title)
{
    QString name;
    QString file;
    RenderResult rendered;
    // A database error here is kept in rendered, so printRendered warns about it and returns
    // Failed, as for a template fault.
    try {
        name = codeTitle(code, title);
        file = ReportEngine::templatePath(code);
    } catch (const DbError &e) {
        rendered.error = e.text();
    }
    const PrintResult result =
        rendered.ok() ? printTemplateFile(file, data, name) : printRendered(name, rendered);
    if (result != PrintResult::Printed)
        return false;
    prompt().plain(QStringLiteral("打印成功"));
    return true;
}

void printQuery(const QString &code, const ReportData &data, const QString &caption, const TableData &fallback)
{
    RenderResult rendered;
    try {
        rendered = ReportEngine::render(ReportEngine::loadTemplate(code), withCompany(data));
    } catch (const std::exception &e) {
        rendered.error = QString::fromLocal8Bit(e.what());
    }
    // Only the preview is used here, whatever the direct-print setting; a closed preview says
    // nothing.
    if (rendered.ok()) {
        if (printOutput().preview(ReportEngine::documentJob(caption, rendered.html)))
            prompt().plain(QStringLiteral("打印成功"));
        return;
    }
    TablePrintOptions options;
    options.title = caption;
    options.titleAlignment = 0;
    options.landscape = true;
    options.paper = 9;
    printTable(fallback, options);
}

void printTable(const TableData &table, const TablePrintOptions &options)
{
    printOutput().preview(TableReport::job(table, options));
}
