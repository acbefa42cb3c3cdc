/*
 * Tests the print sequences: printDocument, printQuery and printTemplateFile, the ReportPreview
 * dialog, and the ReportDesigner. SetUp installs a RecordingPrintOutput, so each job is recorded
 * (its HTML, title, layout, PDF and whether it was previewed) rather than reaching a printer, and
 * TearDown uninstalls it before freeing it. Templates are written into the print format directory
 * under the file name templatePath gives for a code. The xsd/yl setting picks preview or direct
 * print for documents, and the tests check that "打印成功" appears only when something printed and
 * that faults are reported to the user.
 */
#include "support/pdf_text.h"
#include "support/temp_home.h"

#include "core/db/database.h"
#include "core/db/grid_spec.h"
#include "core/db/query_result.h"
#include "core/home.h"
#include "core/session.h"
#include "core/settings.h"
#include "ui/print_sequences.h"
#include "ui/report_preview.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>

namespace {

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    // An ASSERT inside a void helper returns from the helper only; the failure is still recorded
    // against the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

QString readFile(const QString &path)
{
    QFile f(path);
    // Returns an empty string when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class PrintSequencesTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        loginAs(QStringLiteral("000"));
        // A fresh recorder per test keeps entries from leaking between tests.
        output = std::make_unique<RecordingPrintOutput>(homePath());
        installPrintOutput(output.get());
    }
    void TearDown() override
    {
        // Uninstalling before reset keeps a freed recorder from staying installed.
        installPrintOutput(nullptr);
        output.reset();
        TempHome::TearDown();
    }

    void useTemplate(const QString &code, const QString &text)
    {
        // section('/', -1) keeps just the file name of the code's template path, so the file lands
        // in printFormatDir under the name the engine looks for.
        writeFile(App::home().printFormatDir() + QLatin1Char('/') + ReportEngine::templatePath(code).section('/', -1),
                  text);
    }

    ReportData receipt() const
    {
        ReportData d;
        // SS is a double; templates render it as 88.00.
        d.header = {{"ID", "SKD001"}, {"KHMC", "李四"}, {"SS", 88.0}};
        d.lines = {{{"DJ_ID", "XSD9"}, {"BCSK", 88.0}}};
        return d;
    }

    // A query window's grid: the rows of a row source in its shown columns.
    TableData grid() const
    {
        // skd_mx is emptied first so the grid holds exactly the two rows inserted here.
        Db::execSql(QStringLiteral("DELETE FROM skd_mx"));
        Db::execSql(QStringLiteral("INSERT INTO skd_mx (ID, DJ_ID, RQ, BCSK) VALUES ('S1', 'XSD9', '2024-01-02 08:00:00', 88), "
                                   "('S2', 'XSD10', '2024-01-03 09:00:00', 12.005)"));
        QueryResult rows(QStringLiteral("SELECT DJ_ID, RQ, BCSK FROM skd_mx ORDER BY ID"));
        EXPECT_TRUE(rows.load().ok);
        GridColumn day = GridColumn::of("RQ", "日期");
        day.format = QStringLiteral("yyyy-MM-dd");
        GridColumn amount = GridColumn::of("BCSK", "金额");
        amount.format = QStringLiteral("0.00");
        // The date format drops the time of day, and "0.00" formats 88 as 88.00 and rounds 12.005
        // up to 12.01.
        const TableData t = TableData::fromRows(rows, {GridColumn::of("DJ_ID", "单号"), day, amount}, {0, 1});
        EXPECT_EQ(t.rows, (QList<QStringList>{{"XSD9", "2024-01-02", "88.00"}, {"XSD10", "2024-01-03", "12.01"}}));
        // Only the amount column counts as numeric, and numeric cells are later right-aligned in
        // the plain table.
        EXPECT_FALSE(t.columns[1].numeric);
        EXPECT_TRUE(t.columns[2].numeric);
        return t;
    }

    std::unique_ptr<RecordingPrintOutput> output;
};

TEST_F(PrintSequencesTest, DocumentPreviewOrDirectPrintFollowsTheSetting)
{
    useTemplate(QStringLiteral("SKD"), QStringLiteral("<p>{{company.GSMC}} {{header.ID}} {{header.SS}}</p>"));
    struct Case { const char *yl; bool previewed; };
    // Only an exact "T" prints directly; an unset value (the first case runs before any setValue),
    // "F", lower-case "t" and an empty string all preview.
    const Case cases[] = {{nullptr, true}, {"F", true}, {"t", true}, {"", true}, {"T", false}};
    for (const Case &c : cases) {
        if (c.yl)
            App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("yl"), QString::fromLatin1(c.yl));
        output->entries.clear();
        prompt->clear();
        // The lower-case code still finds the SKD template and the gg_dj title.
        EXPECT_TRUE(printDocument(QStringLiteral("skd"), receipt()));
        ASSERT_EQ(output->entries.size(), 1u) << (c.yl ? c.yl : "unset");
        EXPECT_EQ(output->entries[0].previewed, c.previewed) << (c.yl ? c.yl : "unset");
        EXPECT_TRUE(output->entries[0].job.html.contains(QStringLiteral("禾岚婚庆摄影 SKD001 88.00")));
        EXPECT_EQ(output->entries[0].job.title, QStringLiteral("收款单打印格式"));
        ASSERT_EQ(prompt->shown.size(), 1u);
        EXPECT_EQ(prompt->shown[0].text, QStringLiteral("打印成功"));
        // The success message carries no caption.
        EXPECT_TRUE(prompt->shown[0].caption.isEmpty());
    }
}

TEST_F(PrintSequencesTest, DocumentPrintNeverReportsSuccessWhenNothingWasPrinted)
{
    // No printer: the user learns why, not "打印成功".
    useTemplate(QStringLiteral("SKD"), QStringLiteral("<p>{{header.ID}}</p>"));
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("yl"), QStringLiteral("T"));
    // With printFailure set, a direct print records nothing and the message is 打印失败： followed by
    // the reason.
    output->printFailure = QStringLiteral("没有可用的打印机");
    EXPECT_FALSE(printDocument(QStringLiteral("SKD"), receipt()));
    EXPECT_TRUE(output->entries.empty());
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("打印失败：没有可用的打印机")});

    // A broken template prints nothing and says so.
    prompt->clear();
    output->printFailure.clear();
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("yl"), QStringLiteral("F"));
    // The section is never closed, so rendering fails. "F" selects preview, yet nothing is
    // recorded and the message starts with 打印格式有误.
    useTemplate(QStringLiteral("SKD"), QStringLiteral("{{#lines}}<p>{{DJ_ID}}</p>"));
    EXPECT_FALSE(printDocument(QStringLiteral("SKD"), receipt()));
    EXPECT_TRUE(output->entries.empty());
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->shown[0].text.startsWith(QStringLiteral("打印格式有误")));

    // A missing file is an empty page, and that still prints.
    prompt->clear();
    // The setting is still "F", so the empty page goes through the preview, and the recorder
    // counts it as printed.
    QFile::remove(ReportEngine::templatePath(QStringLiteral("SKD")));
    EXPECT_TRUE(printDocument(QStringLiteral("SKD"), receipt()));
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_TRUE(output->entries[0].previewed);
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("打印成功")});
}

TEST_F(PrintSequencesTest, SuccessIsReportedOnlyWhenThePreviewPrinted)
{
    useTemplate(QStringLiteral("SKD"), QStringLiteral("<p>{{header.ID}}</p>"));
    TableData noGrid;
    struct Case { bool printsFromPreview; bool printed; QStringList shown; };
    // When the preview closes without printing, printDocument returns false and no message
    // appears. When it prints, each of the two calls below shows "打印成功" once, so the expected list
    // is the case's messages twice.
    const Case cases[] = {{false, false, {}}, {true, true, {QStringLiteral("打印成功")}}};
    for (const Case &c : cases) {
        output->previewPrints = c.printsFromPreview;
        output->entries.clear();
        prompt->clear();
        EXPECT_EQ(printDocument(QStringLiteral("SKD"), receipt()), c.printed);
        printQuery(QStringLiteral("SKD"), receipt(), QStringLiteral("收款单"), noGrid);
        // Each call records a previewed entry whether or not it printed.
        EXPECT_EQ(output->entries.size(), 2u);
        QStringList expected = c.shown + c.shown;
        EXPECT_EQ(prompt->texts_shown(), expected) << c.printsFromPreview;
    }
}

TEST_F(PrintSequencesTest, TemplateFilePrintsWithoutSuccessMessage)
{
    // An order's sequence prints several files and says "打印成功" once itself.
    const QString file = App::home().printFormatDir() + QStringLiteral("/extra.html");
    writeFile(file, QStringLiteral("<p>附加{{header.ID}} {{company.GSMC}}</p>"));
    // Preview that prints gives Printed; preview closed unprinted gives NotPrinted; direct print
    // gives Printed without a preview.
    struct Case { const char *yl; bool previewPrints; PrintResult result; bool previewed; };
    const Case cases[] = {{"F", true, PrintResult::Printed, true},
                          {"F", false, PrintResult::NotPrinted, true},
                          {"T", false, PrintResult::Printed, false}};
    for (const Case &c : cases) {
        App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("yl"), QString::fromLatin1(c.yl));
        output->previewPrints = c.previewPrints;
        output->entries.clear();
        EXPECT_EQ(printTemplateFile(file, receipt(), QStringLiteral("附加")), c.result) << c.yl;
        ASSERT_EQ(output->entries.size(), 1u);
        EXPECT_EQ(output->entries[0].previewed, c.previewed);
        EXPECT_TRUE(output->entries[0].job.html.contains(QStringLiteral("附加SKD001 禾岚婚庆摄影")));
        EXPECT_EQ(output->entries[0].job.title, QStringLiteral("附加"));
    }
    // None of the cases shows a message, because the calling sequence reports success itself.
    EXPECT_TRUE(prompt->shown.empty());

    // Faults are shown and count as failures, with nothing printed.
    output->entries.clear();
    output->printFailure = QStringLiteral("没有可用的打印机");
    // The title may be empty. A print failure returns Failed and shows the reason.
    EXPECT_EQ(printTemplateFile(file, receipt(), QString()), PrintResult::Failed);
    output->printFailure.clear();
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("yl"), QStringLiteral("F"));
    writeFile(file, QStringLiteral("{{#lines}}"));
    EXPECT_EQ(printTemplateFile(file, receipt(), QString()), PrintResult::Failed);
    EXPECT_TRUE(output->entries.empty());
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("打印失败：没有可用的打印机"));
    EXPECT_TRUE(prompt->shown[1].text.startsWith(QStringLiteral("打印格式有误")));
}

TEST_F(PrintSequencesTest, QueryAlwaysPreviewsAndFallsBackToThePlainTable)
{
    // Query windows preview even when documents print directly.
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("yl"), QStringLiteral("T"));
    // The template reads the top-level variable ksrq and loops over the lines section.
    useTemplate(QStringLiteral("bb_skd"), QStringLiteral("<p>{{ksrq}}{{#lines}} {{DJ_ID}}{{/lines}}</p>"));
    ReportData d = receipt();
    // The date variable renders in ISO form.
    d.setVariable(QStringLiteral("ksrq"), QDate(2024, 1, 1));
    // The upper-case code finds the template written under the lower-case code.
    printQuery(QStringLiteral("BB_SKD"), d, QStringLiteral("收款单查询"), grid());
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_TRUE(output->entries[0].previewed);
    EXPECT_TRUE(output->entries[0].job.html.contains(QStringLiteral("2024-01-01 XSD9")));
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("打印成功")});

    // A broken template: the grid as a landscape A4 table titled with the caption, no message.
    output->entries.clear();
    prompt->clear();
    // An unclosed section makes printQuery fall back to the plain table of the grid.
    useTemplate(QStringLiteral("bb_skd"), QStringLiteral("<p>{{#lines}}{{DJ_ID}}</p>"));
    printQuery(QStringLiteral("bb_skd"), d, QStringLiteral("收款单查询"), grid());
    ASSERT_EQ(output->entries.size(), 1u);
    const RecordingPrintOutput::Entry &e = output->entries[0];
    EXPECT_TRUE(e.previewed);
    EXPECT_TRUE(prompt->shown.empty());
    EXPECT_EQ(e.job.layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(e.job.layout.pageSize().id(), QPageSize::A4);
    EXPECT_TRUE(e.job.decoration.header.isEmpty());
    // The page placeholder in the footer becomes the page number in the PDF, checked below as 第1页.
    EXPECT_EQ(e.job.decoration.footer, QStringLiteral("第[PAGE#]页"));
    EXPECT_TRUE(e.job.html.contains(QStringLiteral("<p align=\"left\"")));
    // The fallback's content is checked in the rendered PDF text, not just in the HTML.
    ASSERT_FALSE(e.pdf.isEmpty());
    const QString text = pdfText(e.pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("收款单查询"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("XSD10")));
    EXPECT_TRUE(text.contains(QStringLiteral("12.01")));
    // The numeric amount column is right-aligned and keeps the grid's formatting.
    EXPECT_TRUE(e.job.html.contains(QStringLiteral("<td align=\"right\">88.00</td>"))) << e.job.html.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第1页")));
}

TEST_F(PrintSequencesTest, PreviewOffersPdfAndSearch)
{
    PrintJob job = ReportEngine::documentJob(QStringLiteral("测试/预览"), QStringLiteral("<p>第一页内容</p>"));
    // The dialog is created but not shown, so its actions can be triggered directly.
    std::unique_ptr<QPrintPreviewDialog> dialog(ReportPreview::create(job));
    auto *savePdf = dialog->findChild<QAction *>(QStringLiteral("savePdfAction"));
    ASSERT_TRUE(savePdf);
    EXPECT_TRUE(dialog->findChild<QLineEdit *>(QStringLiteral("findEdit")));
    EXPECT_TRUE(dialog->findChild<QAction *>(QStringLiteral("findAction")));

    const QString pdf = homePath(QStringLiteral("saved.pdf"));
    // Saving as PDF asks for a file through a dialog titled 保存PDF, writes the pages there, and
    // reports success.
    prompt->chooseFile(pdf);
    savePdf->trigger();
    EXPECT_EQ(prompt->fileDialogs, QStringList{QStringLiteral("保存PDF")});
    EXPECT_EQ(prompt->last(), QStringLiteral("保存成功！"));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("第一页内容")));

    // The preview's own painting goes through the same pages.
    QSignalSpy painted(dialog.get(), &QPrintPreviewDialog::paintRequested);
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_GE(painted.count(), 1);
    dialog->hide();

    // Search finds the page that holds the text.
    QString html = QStringLiteral("<p>开头</p>");
    // Eighty paragraphs push the end marker past the first page.
    for (int i = 0; i < 80; ++i)
        html += QStringLiteral("<p>第%1行</p>").arg(i);
    html += QStringLiteral("<p>结尾标记</p>");
    const PrintJob longJob = ReportEngine::documentJob(QString(), html);
    // pagesContaining returns zero-based page indexes: the end marker is found only on the last
    // page, the opening text on page 0, and absent text gives an empty list.
    const QList<int> pages = ReportEngine::pagesContaining(longJob, QStringLiteral("结尾标记"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0], ReportEngine::pageCount(longJob) - 1);
    EXPECT_GT(pages[0], 0);
    EXPECT_EQ(ReportEngine::pagesContaining(longJob, QStringLiteral("开头")), QList<int>{0});
    EXPECT_TRUE(ReportEngine::pagesContaining(longJob, QStringLiteral("没有的字")).isEmpty());
}

TEST_F(PrintSequencesTest, PreviewCountsAsPrintedOnlyWhenItsPrintRan)
{
    const PrintJob job = ReportEngine::documentJob(QStringLiteral("预览"), QStringLiteral("<p>预览内容</p>"));

    // Closed without printing.
    QTimer::singleShot(0, [] {
        if (auto *d = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    EXPECT_FALSE(ReportPreview::show(job));

    // Printed from the preview: its print dialog accepted, the pages written.
    const QString pdf = homePath(QStringLiteral("printed.pdf"));
    QTimer::singleShot(0, [pdf] {
        auto *d = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        // The preview's printer is pointed at a PDF file, so accepting its print dialog writes
        // pages that can be read back.
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(pdf);
        // Armed before the print action runs: if the print dialog becomes the active modal widget
        // it is accepted, and otherwise the preview is rejected so the test cannot hang.
        QTimer::singleShot(0, [d] {
            QWidget *printDialog = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QDialog *>(printDialog); dialog && dialog != d)
                dialog->accept();
            else
                d->reject();
        });
        // Picks the first action whose text mentions Print but not Setup. If none matches, the
        // preview is rejected and show() returns false.
        for (QAction *a : d->findChildren<QAction *>())
            if (a->text().contains(QStringLiteral("Print"), Qt::CaseInsensitive) && !a->text().contains(QStringLiteral("Setup"), Qt::CaseInsensitive)) {
                a->trigger();
                return;
            }
        d->reject();
    });
    EXPECT_TRUE(ReportPreview::show(job));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("预览内容")));
}

TEST_F(PrintSequencesTest, DesignerPreviewsLiveAndSurvivesBrokenTemplates)
{
    useTemplate(QStringLiteral("SKD"), QStringLiteral("<p>单号{{header.ID}}</p>"));
    // forCode takes the code in any case and renders an initial preview from the file on
    // construction.
    std::unique_ptr<ReportDesigner> designer(ReportDesigner::forCode(QStringLiteral("skd"), receipt()));
    EXPECT_EQ(designer->objectName(), QStringLiteral("ReportDesigner"));
    auto *browser = designer->findChild<QTextBrowser *>(QStringLiteral("previewBrowser"));
    auto *edit = designer->findChild<QPlainTextEdit *>(QStringLiteral("templateEdit"));
    auto *timer = designer->findChild<QTimer *>(QStringLiteral("renderTimer"));
    ASSERT_TRUE(browser && edit && timer);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("单号SKD001")));

    // Typing re-renders after the pause.
    edit->setPlainText(QStringLiteral("<p>{{company.GSMC}} 客户{{header.KHMC}}{{#barcode}}{{header.ID}}{{/barcode}}</p>"));
    // Editing starts the render timer; the preview changes once it stops, and the wait gives up
    // after three seconds.
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 3000));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("禾岚婚庆摄影 客户李四")));
    EXPECT_FALSE(designer->status().contains(QStringLiteral("格式错误")));

    // A fault is reported in the status line; the last good preview stays.
    edit->setPlainText(QStringLiteral("<p>{{#lines}}"));
    // refresh renders at once instead of waiting for the timer.
    designer->refresh();
    EXPECT_TRUE(designer->status().startsWith(QStringLiteral("格式错误")));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("客户李四")));

    // Closing with unsaved edits asks; Cancel keeps the window.
    designer->show();
    prompt->answer(Prompt::Answer::Cancel);
    designer->close();
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(prompt->saw(QStringLiteral("当前还没有保存，是否现在保存？")));

    // 保存 writes the template file itself.
    edit->setPlainText(QStringLiteral("<p>新格式{{header.ID}}</p>"));
    prompt->clear();
    // Saving writes the editor text unchanged to the code's template path and shows one message.
    QTest::mouseClick(designer->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(readFile(ReportEngine::templatePath(QStringLiteral("SKD"))), QStringLiteral("<p>新格式{{header.ID}}</p>"));
    // After the save there are no pending edits, so closing asks nothing and the designer hides.
    designer->close();
    EXPECT_FALSE(designer->isVisible());
}

TEST_F(PrintSequencesTest, DesignerForACodeWithoutFileGetsOne)
{
    Db::execSql(QStringLiteral("INSERT INTO gg_dj (DM, MC, DZ) VALUES ('NEW_X', '新格式', '')"));
    // DZ is empty, so forCode falls back to the lower-case code plus .html in printFormatDir, and
    // templatePath for the same code gives the same path.
    std::unique_ptr<ReportDesigner> designer(ReportDesigner::forCode(QStringLiteral("new_x"), ReportData()));
    EXPECT_EQ(designer->templateFile(), App::home().printFormatDir() + QStringLiteral("/new_x.html"));
    EXPECT_EQ(ReportEngine::templatePath(QStringLiteral("NEW_X")), designer->templateFile());
}

} // namespace
