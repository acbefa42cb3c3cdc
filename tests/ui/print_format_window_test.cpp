/*
 * Tests the print-format settings window TGG_DJ: the gg_dj rows it shows for a list of codes, the
 * file chooser in the 位置 cell, saving, the question it asks on closing, and opening the designer.
 * The fixture logs in as 000 over a temporary home and holds the window in a QPointer, so tests
 * that close or delete it leave TearDown nothing to free. Cell edits go through the filter proxy
 * the view shows, which is the same path a user's typing takes. whenShown drives modal windows by
 * polling the top-level widgets from a zero-interval timer while the window under test blocks in
 * its own event loop.
 */
#include "support/temp_home.h"

#include "core/db/database.h"
#include "core/home.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "print/print_format_list.h"
#include "ui/print_format_window.h"
#include "ui/report_preview.h"
#include "ui/row_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// Records where the file dialog would open and what it offers.
class FileDialogPrompt : public ScriptedPrompt
{
public:
    // Records the folder and filter before handing over to the base class, so the scripted answer
    // still comes from ScriptedPrompt and the test can compare what the window asked for.
    QString openFile(const QString &title, const QString &folder, const QString &filter) override
    {
        folders << folder;
        filters << filter;
        return ScriptedPrompt::openFile(title, folder, filter);
    }
    // One entry per openFile call, in call order.
    QStringList folders, filters;
};

// Runs the check on the first top-level widget of type W that shows up while
// the code under test blocks in its own event loop, then closes it.
template <class W> void whenShown(std::function<void(W *)> check)
{
    auto *timer = new QTimer;
    // A zero interval makes the timer fire on each pass of whatever event loop is running,
    // including the nested loop of a modal exec.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<W *>(w); found && found->isVisible()) {
                // The timer is stopped before the check runs, so a check that spins the event loop
                // cannot fire the lambda again and run twice.
                timer->stop();
                timer->deleteLater();
                check(found);
                // Closing the found widget ends its modal loop, so the blocked call in the test
                // returns.
                found->close();
                return;
            }
        }
    });
    timer->start();
}

class PrintFormatWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        loginAs("000");
    }
    void TearDown() override
    {
        // The QPointer is null once the window is gone, and deleting a null pointer does nothing,
        // so this also covers tests that already freed the window.
        delete window.data();
        TempHome::TearDown();
    }

    TGG_DJ *open(const QStringList &codes)
    {
        window = new TGG_DJ(codes);
        window->show();
        return window;
    }
    template <class W> W *child(const char *name) const
    {
        // When the widget is absent, this records a non-fatal failure that carries the object name
        // and then returns nullptr.
        W *w = window->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    int rowOf(const QString &code) const
    {
        // Does a linear scan with an exact, case-sensitive compare on DM and returns -1 when no
        // row matches; tests find rows by code because row order is not fixed.
        for (int r = 0; r < window->records().rowCount(); ++r)
            if (window->records().value(r, "DM").toString() == code)
                return r;
        return -1;
    }
    bool type(int row, const QString &field, const QVariant &value)
    {
        // Maps the source row and field to the proxy index and writes with EditRole, returning the
        // proxy's setData result, so a refused edit shows up as false.
        QSortFilterProxyModel *shown = window->filterModel();
        const QModelIndex source = window->model()->index(row, window->model()->columnOf(field));
        return shown->setData(shown->mapFromSource(source), value, Qt::EditRole);
    }
    QModelIndex shownIndex(int row, const QString &field) const
    {
        // The view works on proxy indexes, so current-index comparisons need this mapping rather
        // than the model's own index.
        return window->filterModel()->mapFromSource(window->model()->index(row, window->model()->columnOf(field)));
    }
    // Closing frees the window; deletion happens when posted events run.
    bool closed()
    {
        window->close();
        // A close that is accepted frees the window through deleteLater; flushing DeferredDelete
        // here makes the QPointer null at once, so true means the window is gone and false means
        // the close was refused.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }
    static QString stored(const char *code, const char *field = "DZ")
    {
        // Reads the database directly to tell saved values from pending edits. The field name is
        // spliced into the SQL while the code is bound, and a NULL comes back as an empty string.
        return Db::scalarSql(QStringLiteral("SELECT %1 FROM gg_dj WHERE DM = ?").arg(QLatin1String(field)),
                         {QString::fromLatin1(code)})
            .toString();
    }

    QPointer<TGG_DJ> window;
};

} // namespace

TEST(PrintFormatList, KeepsOnlyTheFileNameOfAChosenPath)
{
    const struct { const char *chosen, *kept; } cases[] = {
        {"/some/other/folder/skd2.html", "skd2.html"},
        {"C:\\禾岚\\PrintFormat\\收款单.html", "收款单.html"},
        {"skd.html", "skd.html"},
        {"  /x/skd.html ", "skd.html"},
        {"/x/", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PrintFormatList::formatFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.kept)) << c.chosen;
}

TEST_F(PrintFormatWindowTest, ShowsTheRowsOfTheGivenCodesInAnyCase)
{
    // The codes come in mixed case plus one unknown code: matching ignores case, and NOPE has no
    // row, so the grid holds two rows.
    open({"skd", "Xsd_l", "NOPE"});
    EXPECT_EQ(window->objectName(), "TGG_DJ");
    EXPECT_EQ(window->windowTitle(), "打印格式设置");
    EXPECT_EQ(child<QPushButton>("designButton")->text(), "设计");
    EXPECT_EQ(child<QPushButton>("saveButton")->text(), "保存");
    EXPECT_EQ(child<QPushButton>("exitButton")->text(), "退出");
    // A fixed set of rows: nothing to append, delete or search.
    EXPECT_FALSE(child<QToolButton>("navInsert")->isVisible());
    EXPECT_FALSE(child<QWidget>("filterBox")->isVisible());
    // Insert is pressed before the tester is attached; the row count checked below stays at 2, so
    // the key appends nothing.
    QTest::keyClick(window->view(), Qt::Key_Insert);
    QAbstractItemModelTester tester(window->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    RowModel *model = window->model();
    ASSERT_EQ(model->rowCount(), 2);
    // Rows keep their codes in upper case whatever case was asked for.
    EXPECT_EQ(rowOf("SKD") >= 0 && rowOf("XSD_L") >= 0, true);
    QStringList visible;
    // Only headers of non-hidden columns are collected; DM is in the model but hidden.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!window->view()->isColumnHidden(c))
            visible << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(visible, QStringList({"名称", "位置"}));
    EXPECT_GE(model->columnOf("DM"), 0);
    EXPECT_EQ(model->index(rowOf("SKD"), model->columnOf("MC")).data().toString(), "收款单打印格式");
    EXPECT_EQ(window->currentRow(), 0);
    EXPECT_FALSE(window->isUnsaved());
}

TEST_F(PrintFormatWindowTest, TheEllipsisKeepsTheChosenFileNameAsPendingEdit)
{
    // Constructing the prompt replaces the fixture's prompt; the end of the test reinstalls the
    // fixture's prompt after this one is freed.
    auto owned = std::make_unique<FileDialogPrompt>(); // installs itself
    FileDialogPrompt &files = *owned;
    open({"SKD"});
    // The "..." sits in the 位置 cell's editor.
    const QModelIndex dz = shownIndex(0, "DZ");
    // The ellipsis button exists only inside the open DZ editor, so the cell is made current and
    // its editor opened first.
    window->view()->setCurrentIndex(dz);
    window->view()->edit(dz);
    auto *ellipsis = window->view()->findChild<QToolButton *>("chooseFormatButton");
    ASSERT_NE(ellipsis, nullptr);

    // This is the answer the next file dialog will give.
    files.chooseFile("/some/other/folder/skd2.html");
    ellipsis->click();
    EXPECT_EQ(files.fileDialogs, QStringList({"选择打印格式"}));
    EXPECT_EQ(files.folders, QStringList({App::home().printFormatDir()}));
    EXPECT_EQ(files.filters, QStringList({"打印格式 (*.html)"}));
    // The record keeps just the file name, as formatFileName gives it, not the chosen folder.
    EXPECT_EQ(window->records().value(0, "DZ").toString(), "skd2.html");
    EXPECT_TRUE(window->isUnsaved());
    EXPECT_EQ(stored("SKD"), "skd.html"); // pending until saved

    // A cancelled dialog changes nothing.
    EXPECT_FALSE(window->chooseFormatFile());
    EXPECT_EQ(window->records().value(0, "DZ").toString(), "skd2.html");

    // Saving writes the pending DZ and reports through the prompt.
    child<QPushButton>("saveButton")->click();
    ASSERT_FALSE(files.shown.empty());
    EXPECT_EQ(files.last(), "保存成功！");
    EXPECT_EQ(stored("SKD"), "skd2.html");
    EXPECT_FALSE(window->isUnsaved());
    // The window is deleted while this prompt is still installed; then the prompt is freed and the
    // fixture's prompt is put back for the rest of the run.
    delete window.data();
    owned.reset();
    installPrompt(prompt.get());
}

TEST_F(PrintFormatWindowTest, ClosingWithEditsAsksAndFollowsTheAnswer)
{
    open({"SKD"});
    ASSERT_TRUE(type(0, "MC", "收款单A"));
    // Cancel refuses the close and keeps the typed name as a pending edit.
    prompt->answer(Prompt::Answer::Cancel);
    EXPECT_FALSE(closed());
    EXPECT_EQ(prompt->last(), "当前还没有保存，是否现在保存？");
    EXPECT_EQ(window->records().value(0, "MC").toString(), "收款单A");

    // No closes the window without saving, so the database keeps the old name.
    prompt->answer(Prompt::Answer::No);
    EXPECT_TRUE(closed());
    EXPECT_EQ(stored("SKD", "MC"), "收款单打印格式");

    open({"SKD"});
    ASSERT_TRUE(type(0, "MC", "收款单B"));
    // The prompt is cleared first so that texts_shown holds only this close: the question appears,
    // and saving on close adds no success message.
    prompt->clear();
    prompt->answer(Prompt::Answer::Yes);
    EXPECT_TRUE(closed());
    EXPECT_EQ(stored("SKD", "MC"), "收款单B");
    EXPECT_EQ(prompt->texts_shown(), QStringList({"当前还没有保存，是否现在保存？"}));

    open({"SKD"}); // nothing edited: no question
    EXPECT_TRUE(closed());
}

TEST_F(PrintFormatWindowTest, AFailedSaveRollsBackAndKeepsTheEdits)
{
    // The trigger aborts every UPDATE of gg_dj, so any save fails inside the database.
    Db::execSql("CREATE TRIGGER gg_dj_locked BEFORE UPDATE ON gg_dj BEGIN SELECT RAISE(ABORT, 'x'); END");
    open({"SKD", "CZD"});
    ASSERT_TRUE(type(rowOf("SKD"), "MC", "收款单A"));
    // Two rows are edited so the failed save must undo both; neither value reaches the table.
    ASSERT_TRUE(type(rowOf("CZD"), "DZ", "czd2.html"));

    child<QPushButton>("saveButton")->click();
    // The failure is reported once, with the 提示 caption and the information icon.
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->shown[0].text, "保存失败！");
    EXPECT_EQ(prompt->shown[0].caption, "提示");
    EXPECT_EQ(prompt->shown[0].icon, Prompt::Icon::Information);
    EXPECT_EQ(stored("SKD", "MC"), "收款单打印格式");
    EXPECT_EQ(window->records().value(rowOf("SKD"), "MC").toString(), "收款单A");
    EXPECT_EQ(window->records().value(rowOf("CZD"), "DZ").toString(), "czd2.html");
    EXPECT_TRUE(window->isUnsaved());

    // Yes on closing fails the same way: the window stays with its edits.
    prompt->clear();
    prompt->answer(Prompt::Answer::Yes);
    // Answering Yes runs the same failing save, so the close is refused, and the question is
    // followed by the failure message.
    EXPECT_FALSE(closed());
    EXPECT_EQ(prompt->texts_shown(), QStringList({"当前还没有保存，是否现在保存？", "保存失败！"}));
    EXPECT_EQ(window->records().value(rowOf("SKD"), "MC").toString(), "收款单A");

    // With the trigger gone, the edits still pending from before save on the next click.
    Db::execSql("DROP TRIGGER gg_dj_locked");
    prompt->clear();
    child<QPushButton>("saveButton")->click();
    EXPECT_EQ(prompt->last(), "保存成功！");
    EXPECT_EQ(stored("SKD", "MC"), "收款单A");
    EXPECT_EQ(stored("CZD"), "czd2.html");
}

TEST_F(PrintFormatWindowTest, DesignOpensTheDesignerOnTheRowsFileWithSampleData)
{
    // With DZ set to NULL, designing CZD must fall back to a name made from the code.
    Db::execSql("UPDATE gg_dj SET DZ = NULL WHERE DM = 'CZD'");
    open({"SKD", "CZD"});
    ReportData sample;
    sample.header.insert("KHMC", "王小姐");
    // The sample's header fields reach the designer preview next to the company row.
    window->setSampleData(sample);

    QString file, preview;
    // Runs inside whenShown while design() blocks on the modal designer; it captures the template
    // path and the preview text before the designer is closed.
    auto look = [&](ReportDesigner *d) {
        file = d->templateFile();
        preview = d->previewBrowser()->toPlainText();
        EXPECT_TRUE(d->isModal());
    };

    window->setCurrentRow(rowOf("SKD"));
    // whenShown has to be armed before the click, because the click does not return until the
    // designer closes.
    whenShown<ReportDesigner>(look);
    child<QPushButton>("designButton")->click();
    EXPECT_EQ(file, App::home().printFormatDir() + "/skd.html");
    EXPECT_TRUE(preview.contains("禾岚婚庆摄影")) << preview.toStdString(); // the company row
    EXPECT_TRUE(preview.contains("王小姐")) << preview.toStdString();
    // Designing a row that already has a file leaves no pending edit.
    EXPECT_FALSE(window->isUnsaved());

    // A pending file name counts; a row without one gets "<code>.html", pending like any edit.
    ASSERT_TRUE(type(rowOf("SKD"), "DZ", "D:\\old\\skd9.html"));
    whenShown<ReportDesigner>(look);
    window->design();
    EXPECT_EQ(file, App::home().printFormatDir() + "/skd9.html");

    window->setCurrentRow(rowOf("CZD"));
    file.clear();
    whenShown<ReportDesigner>(look);
    // For CZD the designer gets the lower-case code plus .html, and the record takes that name as
    // a pending edit. The stored value stays NULL, which stored() reads as "".
    window->design();
    EXPECT_EQ(file, App::home().printFormatDir() + "/czd.html");
    EXPECT_EQ(window->records().value(rowOf("CZD"), "DZ").toString(), "czd.html");
    EXPECT_EQ(stored("CZD"), "");
}

TEST_F(PrintFormatWindowTest, DesignerDataHasTheCompanyAndStandInLines)
{
    open({"SKD"});
    // Without sample data, designerData still carries the company fields and a non-empty set of
    // lines.
    ReportData data = window->designerData();
    EXPECT_EQ(data.company.value("GSMC").toString(), "禾岚婚庆摄影");
    EXPECT_FALSE(data.lines.isEmpty());

    ReportData sample;
    sample.lines = {QVariantMap{{"SPMC", "婚纱照"}}};
    // Sample lines replace the default ones, leaving exactly the single line given here.
    window->setSampleData(sample);
    data = window->designerData();
    ASSERT_EQ(data.lines.size(), 1);
    EXPECT_EQ(data.lines[0].value("SPMC").toString(), "婚纱照");
}

TEST_F(PrintFormatWindowTest, EnterMovesThroughTheCellsAndEndsAnEditInPlace)
{
    open({"SKD", "CZD"});
    QTableView *grid = window->view();
    grid->setCurrentIndex(shownIndex(0, "MC"));
    // Return moves right through the visible cells and then wraps to the first visible column of
    // the next row.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), shownIndex(0, "DZ"));
    QTest::keyClick(grid, Qt::Key_Return); // the hidden code column is skipped
    EXPECT_EQ(grid->currentIndex(), shownIndex(1, "MC"));

    // Enter in an open editor writes the value and stays on the cell.
    grid->edit(grid->currentIndex());
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Return);
    // Processing events lets the editor commit and close before the cell and the record are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), shownIndex(1, "MC"));
    EXPECT_TRUE(window->records().value(1, "MC").toString().endsWith("X"));
}

TEST_F(PrintFormatWindowTest, OpenPrintFormatsIsModalAndReturnsWhenClosed)
{
    QWidget caller;
    caller.show();
    bool seen = false;
    // openPrintFormats blocks until the window closes, so the checks run inside whenShown; the
    // window must be an application-modal top-level window parented to the caller.
    whenShown<TGG_DJ>([&](TGG_DJ *w) {
        seen = true;
        EXPECT_EQ(w->parentWidget(), &caller);
        EXPECT_TRUE(w->isWindow());
        EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(w->records().rowCount(), 1);
    });
    openPrintFormats({"bb_skd"}, &caller);
    EXPECT_TRUE(seen);
    // Once openPrintFormats returns, the caller has no TGG_DJ children left, so closing the window
    // also freed it.
    EXPECT_TRUE(caller.findChildren<TGG_DJ *>().isEmpty());
}
