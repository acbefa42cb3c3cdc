/*
 * Tests the two order reminder lists, decoration and pick-up, built as QueryWindow instances from
 * the window catalog under OrderReminders::objectName. SetUp fixes the clock, stores a 3-day range
 * under both day settings, seeds one member and five xsd_zb orders dated around today, and
 * installs a RecordingPrintOutput so printing produces PDFs in the temporary home. Tests read the
 * filtered grid, its footers, the print data and exported workbooks, and log in employees with
 * different rights texts to see where profit appears. TearDown deletes any window still held, then
 * uninstalls the print output before destroying it.
 */
#include "support/pdf_text.h"
#include "support/temp_home.h"
#include "support/workbook_reader.h"

#include "app/main_window.h"
#include "app/window_catalog.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/query_result.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/settings.h"
#include "orders/ui/order_window.h"
#include "reminders/order_reminders.h"
#include "print/report_data.h"
#include "print/report_engine.h"
#include "ui/print_format_window.h"
#include "ui/print_sequences.h"
#include "ui/app_events.h"
#include "orders/order_document.h"
#include "ui/grid_filter.h"
#include "ui/grid_footer.h"
#include "ui/grid_view.h"
#include "ui/query_window.h"
#include "ui/row_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using OrderReminders::Kind;

// Turns a UTF-8 literal into a QString; the Chinese captions and messages below need it.
QString u(const char *text) { return QString::fromUtf8(text); }

// Today is 2024-05-20; the day boxes remember 3 days (05-20 … 05-22).
class OrderReminderWindowTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        loginAs("000");
        // PSTX and QXTX hold the decoration and pick-up ranges; 3 means today through two days on.
        ASSERT_TRUE(App::settings().setValue("XSD", "PSTX", "3"));
        ASSERT_TRUE(App::settings().setValue("XSD", "QXTX", "3"));
        Db::execSql("INSERT INTO bm_kh (BM, MC, DH) VALUES ('K1', ?, '13800000001')", {u("张三")});
        // Every order gets NULL for WC, 2 for ZSL, 10 for SS, 5 for QXSK and 0 for HK, so with two
        // orders listed the SS footer is 20.00.
        const char *insert = "INSERT INTO xsd_zb (ID, RQ, KHBM, KHMC, YYRQ, QXRQ, SH, QX, WC, ZSL, ZJE, SS, QXSK, QK, "
                             "HK, ZML) VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, 2, ?, 10, 5, ?, 0, ?)";
        struct Order
        {
            const char *id, *rq, *khbm, *yyrq, *qxrq, *sh, *qx;
            double zje, qk, zml;
        };
        // D1 is booked today and unapproved; D2 on the last day of the range with SH left null and
        // an unknown customer; D3 one day past the range; P1 and P2 are approved with pick-up
        // tomorrow, and P2 is already marked by QX.
        const Order orders[] = {
            {"D1", "2024-05-01", "K1", "2024-05-20", nullptr, "F", nullptr, 1000.10, 300, 400.5},
            {"D2", "2024-05-02", "GONE", "2024-05-22 18:00:00", nullptr, nullptr, nullptr, 200.20, 100, 50.25},
            {"D3", "2024-05-03", "K1", "2024-05-23", nullptr, "F", nullptr, 99, 0, 1},
            {"P1", "2024-04-01", "K1", nullptr, "2024-05-21", "T", nullptr, 500, 0, 200},
            {"P2", "2024-04-02", "K1", nullptr, "2024-05-21", "T", "T", 500, 0, 200},
        };
        for (const Order &o : orders) {
            // A null pointer becomes a null QVariant, so the column is stored as NULL rather than
            // as empty text.
            auto v = [](const char *s) { return s ? QVariant(u(s)) : QVariant(); };
            Db::execSql(insert, {v(o.id), v(o.rq), v(o.khbm), u("张三"), v(o.yyrq), v(o.qxrq), v(o.sh), v(o.qx), o.zje,
                                 o.qk, o.zml});
        }
        output = std::make_unique<RecordingPrintOutput>(homePath());
        installPrintOutput(output.get());
    }
    void TearDown() override
    {
        // QPointer turns null once the window has been deleted, so a window already gone is not
        // deleted twice.
        delete window.data();
        // The print output is uninstalled before it is destroyed, so nothing is left holding a
        // pointer to it.
        installPrintOutput(nullptr);
        output.reset();
        TempHome::TearDown();
    }

    // A user of the counter with the given other-rights text.
    void loginWithRights(const QString &rights)
    {
        addEmployee("001", u("小王"));
        Db::execSql("UPDATE bm_yg SET qxqt = ? WHERE BM = '001'", {rights});
        // Logging in after the update lets the session pick up the new rights text.
        loginAs("001");
    }

    QueryWindow *open(Kind kind)
    {
        // Looks the window up by object name in the catalog, the way the main window opens it.
        const WindowKind *k = findWindowKind(OrderReminders::objectName(kind));
        EXPECT_NE(k, nullptr);
        window = qobject_cast<QueryWindow *>(k->create());
        EXPECT_TRUE(window);
        window->show();
        return window;
    }
    template <class W = QPushButton> W *child(const char *name) const
    {
        W *w = window->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString footer(const char *field) const { return window->footer()->text(window->model()->columnOf(field)); }
    QStringList shownIds() const
    {
        QStringList ids;
        // Reads the filter model, which is what the grid shows; column 0 holds the order ID.
        const QAbstractItemModel *shown = window->filterModel();
        for (int r = 0; r < shown->rowCount(); ++r)
            ids << shown->index(r, 0).data().toString();
        return ids;
    }
    QString cell(int row, const char *field) const
    {
        return window->model()->index(row, window->model()->columnOf(field)).data().toString();
    }
    bool columnShown(const char *field) const
    {
        const int c = window->model()->columnOf(field);
        // columnOf gives -1 for a field the model lacks, which counts as not shown.
        return c >= 0 && !window->view()->isColumnHidden(c);
    }

    std::unique_ptr<RecordingPrintOutput> output;
    QPointer<QueryWindow> window;
};

TEST_F(OrderReminderWindowTest, ShowingRunsTheListOfTheRememberedDaysWithItsFooters)
{
    open(Kind::Decoration);
    // Fatal mode stops the test at the first inconsistency the model shows.
    QAbstractItemModelTester tester(window->filterModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(window->objectName(), "TbbxsdPSTX");
    EXPECT_EQ(window->windowTitle(), u("布场提醒"));
    EXPECT_EQ(child<QLineEdit>("dayBox")->text(), "3");
    EXPECT_EQ(shownIds(), QStringList({"D1", "D2"})); // D2: late on the last day, SH never set, member gone
    EXPECT_EQ(footer("ID"), u("合计:(2条)"));
    // 1000.10 plus 200.20; QK is 300 plus 100, and ZML 400.5 plus 50.25.
    EXPECT_EQ(footer("ZJE"), "1200.30");
    EXPECT_EQ(footer("SS"), "20.00");
    EXPECT_EQ(footer("QK"), "400.00");
    EXPECT_EQ(footer("ZML"), "450.75"); // the administrator holds every right
    EXPECT_EQ(cell(0, "dh"), "13800000001");
    // D2's customer has no bm_kh row, so the phone column is empty.
    EXPECT_EQ(cell(1, "dh"), "");
    EXPECT_EQ(cell(1, "SH"), u("未审核"));
    EXPECT_EQ(cell(0, "WC"), u("未完成"));
    EXPECT_EQ(cell(0, "ZJE"), "1000.10");
    // The booking time of day is dropped and only the date shown.
    EXPECT_EQ(cell(1, "YYRQ"), "2024-05-22");
    EXPECT_FALSE(columnShown("QXRQ"));
    EXPECT_FALSE(columnShown("QXSJ"));
    EXPECT_EQ(window->view()->toolTip(), u("双击可打开对应单据"));

    // The day box is remembered keystroke by keystroke, 查询 reads it, 汇总 repeats the last days.
    auto *days = child<QLineEdit>("dayBox");
    // Each keystroke is saved at once: 4, then 40.
    days->selectAll();
    QTest::keyClicks(days, "4");
    EXPECT_EQ(App::settings().value("XSD", "PSTX"), "4");
    QTest::keyClick(days, Qt::Key_0);
    EXPECT_EQ(App::settings().value("XSD", "PSTX"), "40");
    EXPECT_EQ(shownIds(), QStringList({"D1", "D2"})); // nothing runs before 查询
    days->setText("4");
    child("queryButton")->click();
    EXPECT_EQ(shownIds(), QStringList({"D1", "D2", "D3"}));
    // Four days from today end three days on, which takes in D3.
    EXPECT_EQ(window->lastParams().to, QDate(2024, 5, 23));
    Db::execSql("UPDATE xsd_zb SET SH = 'T' WHERE ID = 'D3'");
    days->setText("0");
    // Summary reuses the four days of the last query despite the 0 in the box, and D3 drops out
    // because it is now approved.
    child("summaryButton")->click(); // the days of the last 查询
    EXPECT_EQ(shownIds(), QStringList({"D1", "D2"}));
    child("queryButton")->click();
    EXPECT_EQ(shownIds(), QStringList());
    EXPECT_EQ(footer("ID"), u("合计:(0条)"));

    // Not a number: said, and the list stays as it was.
    days->setText("4");
    child("queryButton")->click();
    days->setText("abc");
    prompt->clear();
    // query() reports failure and leaves the previous list in place.
    EXPECT_FALSE(window->query());
    EXPECT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(shownIds(), QStringList({"D1", "D2"}));
}

TEST_F(OrderReminderWindowTest, PickUpListsBookedOrdersNotPickedUp)
{
    open(Kind::PickUp);
    EXPECT_EQ(window->windowTitle(), u("取件提醒"));
    // P2 is left out because QX already marks it.
    EXPECT_EQ(shownIds(), QStringList({"P1"}));
    EXPECT_EQ(cell(0, "QX"), u("未取相"));
    EXPECT_EQ(cell(0, "SH"), u("已审核"));
    EXPECT_TRUE(columnShown("QXRQ"));
    EXPECT_TRUE(columnShown("QXSJ"));
    const RowModel *model = window->model();
    // In the pick-up list QXRQ comes right after the ID, and YYRQ moves to the end.
    EXPECT_EQ(model->column(1).field, "QXRQ");
    EXPECT_EQ(model->column(model->columnCount() - 1).field, "YYRQ");
}

TEST_F(OrderReminderWindowTest, ProfitNeedsRightTenInGridExportAndPrint)
{
    struct Case
    {
        const char *rights;
        bool profit;
    };
    // Rights are a comma-ended list of numbers; only the second case holds 10, and both hold 18 so
    // export is allowed.
    const Case cases[] = {{"18,", false}, {"10,18,", true}};
    for (const Case &c : cases) {
        loginWithRights(u(c.rights));
        for (Kind kind : {Kind::Decoration, Kind::PickUp}) {
            open(kind);
            EXPECT_EQ(columnShown("ZML"), c.profit) << c.rights << int(kind);
            EXPECT_EQ(footer("ZML").isEmpty(), !c.profit) << c.rights << int(kind);
            const ReportData data = window->printData();
            ASSERT_FALSE(data.lines.isEmpty());
            // The first print line lists the fields, so ZML appears there only with the right.
            EXPECT_EQ(data.lines.front().contains("ZML"), c.profit) << c.rights << int(kind);

            // Export: the columns in sight, 总毛利 only with the right.
            const QString file = homePath(QStringLiteral("r%1.xlsx").arg(int(kind)));
            prompt->chooseFile(file);
            child("exportButton")->click();
            const Workbook wb = readWorkbook(file);
            EXPECT_EQ(wb.at("A1").value, OrderReminders::caption(kind));
            EXPECT_EQ(wb.at("A1").fontName, u("黑体"));
            EXPECT_EQ(wb.at("A1").fontSize, 18);
            QStringList titles;
            // Row 2 holds the titles; the key check covers both one-letter (A2) and two-letter
            // (AA2) column names.
            for (auto it = wb.cells.begin(); it != wb.cells.end(); ++it)
                if (it.key().mid(1) == "2" || it.key().mid(2) == "2")
                    titles << it.value().value;
            EXPECT_TRUE(titles.contains(u("单号")));
            EXPECT_EQ(titles.contains(u("总毛利")), c.profit) << c.rights << int(kind);
            // The QPointer turns null, so the next kind can be opened and TearDown finds nothing.
            delete window.data();
        }
        // Removing the employee lets the next case add 001 again.
        Db::execSql("DELETE FROM bm_yg WHERE BM = '001'");
    }
}

TEST_F(OrderReminderWindowTest, ExportWithoutRightEighteenIsRefused)
{
    loginWithRights("10,");
    open(Kind::Decoration);
    child("exportButton")->click();
    // Refused before any file dialog opens.
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("您没有导出权！")});
    EXPECT_TRUE(prompt->fileDialogs.isEmpty());
}

TEST_F(OrderReminderWindowTest, AFailingListShowsTheDatabaseMessageAndEmptiesGridAndCount)
{
    open(Kind::Decoration);
    ASSERT_EQ(shownIds().size(), 2);
    Db::execSql("ALTER TABLE xsd_zb RENAME TO xsd_zb_away");
    prompt->clear();
    // summary() fails as query() does once the table is missing, and empties the grid and footers.
    EXPECT_FALSE(window->summary());
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_TRUE(prompt->last().contains("xsd_zb")) << prompt->last().toStdString();
    EXPECT_EQ(shownIds(), QStringList());
    EXPECT_EQ(footer("ID"), u("合计:(0条)"));
    EXPECT_EQ(footer("ZJE"), "");
    // Puts the table back for TearDown.
    Db::execSql("ALTER TABLE xsd_zb_away RENAME TO xsd_zb");
}

TEST_F(OrderReminderWindowTest, DoubleClickOpensTheOrderInTxsdThroughTheMainWindow)
{
    // With F the main window does not open the birthday reminder on showing, so only this list is
    // open.
    ASSERT_TRUE(App::settings().setValue("dl", "srtx", "F"));
    Tform1 main;
    main.show();
    window = qobject_cast<QueryWindow *>(main.openWindow("TbbxsdPSTX", u("布场提醒")));
    ASSERT_TRUE(window);
    ASSERT_EQ(shownIds(), QStringList({"D1", "D2"}));
    QSignalSpy requests(&AppEvents::instance(), &AppEvents::openDocument);
    QTableView *grid = window->view();
    const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
    // A single click first selects the row, then the double-click asks for that row's order.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][0].toString(), "Txsd");
    EXPECT_EQ(requests[0][1].toString(), "D2");
    const QList<Txsd *> orders = main.findChildren<Txsd *>();
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.front()->order().number(), "D2");
    // The main window owns the reminder, so TearDown must not delete it.
    window = nullptr; // the main window owns it
}

TEST_F(OrderReminderWindowTest, PrintsTheShippedTemplateWithItsVariablesOrThePlainTable)
{
    open(Kind::Decoration);
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_EQ(prompt->texts_shown(), QStringList{u("打印成功")});
    ASSERT_FALSE(output->entries[0].pdf.isEmpty());
    // Keeps a copy of the PDF when an environment variable names a folder.
    if (const QByteArray keep = qgetenv("HELAN_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(output->entries[0].pdf, QString::fromLocal8Bit(keep) + QStringLiteral("/bb_xsd.pdf"));
    const QString text = pdfText(output->entries[0].pdf).simplified();
    for (const char *expected : {"2024-05-20 至 2024-05-22", "审核状态:未审核", "收款状态:全部", "D1", "D2",
                                 "1000.10", "1200.30", "合计:(2条)"})
        EXPECT_TRUE(text.contains(u(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(output->entries[0].job.layout.orientation(), QPageLayout::Landscape);

    // The variables as the template gets them.
    writeTextFile(ReportEngine::templatePath("bb_xsd"), "<p>{{kdrq1}}|{{kdrq2}}|{{kdSH}}|{{kdSK}}</p>");
    output->entries.clear();
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_TRUE(output->entries[0].job.html.contains(u("2024-05-20|2024-05-22|未审核|全部")))
        << output->entries[0].job.html.toStdString();

    // A broken template: the grid as a plain landscape table titled with the caption, silently.
    writeTextFile(ReportEngine::templatePath("bb_xsd"), "<p>{{#lines}}{{ID}}</p>");
    output->entries.clear();
    prompt->clear();
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_TRUE(prompt->shown.empty());
    const RecordingPrintOutput::Entry &e = output->entries[0];
    EXPECT_EQ(e.job.layout.orientation(), QPageLayout::Landscape);
    const QString table = pdfText(e.pdf);
    for (const char *expected : {"布场提醒", "D1", "D2", "第1页"})
        EXPECT_TRUE(table.contains(u(expected))) << expected << "\n" << table.toStdString();
}

} // namespace

namespace {

TEST_F(OrderReminderWindowTest, DesignOpensTheOrderListFormatWithTheReminderAsSample)
{
    open(Kind::PickUp);
    bool seen = false;
    // The design button blocks in the format window, so a zero-interval timer that fires inside it
    // does the checking and then closes it.
    auto *timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, timer] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *formats = qobject_cast<TGG_DJ *>(w); formats && formats->isVisible()) {
                timer->stop();
                timer->deleteLater();
                seen = true;
                EXPECT_EQ(formats->records().rowCount(), 1);
                EXPECT_EQ(formats->records().value(0, "DM").toString().toLower(), "bb_xsd");
                // The format window gets the reminder's rows and variables as its sample: the
                // pick-up list's one row and its approval and end-date values.
                const ReportData sample = formats->designerData();
                EXPECT_EQ(sample.lines.size(), 1);
                EXPECT_EQ(sample.variables.value("kdSH").toString(), u("已审核未取件"));
                EXPECT_EQ(sample.variables.value("kdrq2").toDate(), QDate(2024, 5, 22));
                formats->close();
                return;
            }
    });
    timer->start();
    child("designButton")->click();
    // Only true if the format window was found open while the click was running.
    EXPECT_TRUE(seen);
}

} // namespace
