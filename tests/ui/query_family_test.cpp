/*
 * Tests QueryWindow as built from a QuerySpec. fixtureQuery describes an order query with a date
 * basis, choices that add conditions, a field chooser, footers, a column behind right 10 and print
 * variables; boxesReport describes a report of figures only. SetUp fixes the clock, seeds bm_xm
 * names, gg_dj print codes and three xsd_zb orders, and installs a RecordingPrintOutput. The tests
 * trace each input into the rows shown, follow the text filter and footers, and check that a
 * column the user's rights hide is absent from the grid, the footers, the export, the print data
 * and the plain-table fallback.
 */
#include "support/pdf_text.h"
#include "support/temp_home.h"
#include "support/workbook_reader.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/query_result.h"
#include "print/report_data.h"
#include "print/report_engine.h"
#include "ui/print_sequences.h"
#include "ui/grid_filter.h"
#include "ui/grid_footer.h"
#include "ui/query_window.h"
#include "ui/row_model.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

// A member of the family as the order query will be one: a date basis, a
// fixed choice with conditions (its initial text none of its items), a
// hotel list filled when shown, a field chooser, print variables, and
// 总毛利 behind right 10.
QuerySpec fixtureQuery()
{
    QuerySpec q;
    q.objectName = "Tbbfixture";
    q.caption = u("订单查询");
    // Each basis pairs a label with the field that the sql function splices into the date range as
    // p.dateField.
    q.dateBasis = {{u("按开单日期"), "x.RQ"}, {u("按婚礼日期"), "x.YYRQ"}};
    q.fromLabel = u("开单日期：");
    q.toLabel = u("至");
    q.datesTodayOnShow = true;
    QueryChoice debt;
    debt.name = "debtState";
    debt.label = u("收款状态：");
    // Each item is a label, then an optional condition with its binds; 全部 has no condition.
    debt.items = {{u("全部")}, {u("欠款单据"), "x.QK > ?", {0}}, {u("未欠款单据"), "x.QK <= ?", {0}}};
    debt.initialText = u("已审核"); // none of the items: no condition
    QueryChoice hotel;
    hotel.name = "hotel";
    hotel.label = u("酒店、大厅：");
    hotel.items = {{u("全部")}};
    // Appends the names in BM order after 全部 and returns the load outcome; on a failed load
    // nothing is appended and the window shows fillFailureText instead.
    hotel.fill = [](QStringList *items) {
        QueryResult names("SELECT MC FROM bm_xm ORDER BY BM");
        const Outcome read = names.load();
        for (int r = 0; read && r < names.rowCount(); ++r)
            *items << names.value(r, 0).toString();
        return read;
    };
    hotel.fillFailureText = u("您没有设置套系");
    // Applies when a filled name is chosen, with that name as the bind.
    hotel.filledCondition = "x.JDMC = ?";
    q.choices = {debt, hotel};
    q.sql = [](const QueryParams &p) {
        QueryText t;
        t.sql = QStringLiteral("SELECT x.ID, x.RQ, x.KHMC, x.JBR, x.JDMC, x.ZJE, x.ZML FROM xsd_zb x WHERE %1 >= ? AND %1 < ?")
                    .arg(p.dateField);
        // The range is half-open up to the day after the end date, so an order timed late on the
        // last day (A2 at 17:00) is still included.
        t.binds = {p.from.toString(Qt::ISODate), p.to.addDays(1).toString(Qt::ISODate)};
        t.append(p.conditions);
        t.sql += " ORDER BY x.ID";
        return t;
    };
    GridColumn id = GridColumn::of("ID", "单号", 100);
    id.footer = FooterKind::Count;
    id.footerLabel = u("合计:(%1条)");
    GridColumn amount = GridColumn::of("ZJE", "总金额", 80);
    amount.format = "#0.00";
    amount.footer = FooterKind::Sum;
    GridColumn profit = GridColumn::of("ZML", "总毛利", 80);
    profit.format = "#0.00";
    profit.footer = FooterKind::Sum;
    // The column is shown only to users holding right 10.
    profit.viewRight = "10";
    q.columns = {id, GridColumn::of("KHMC", "客户名称"), GridColumn::of("JBR", "接单人"), GridColumn::of("JDMC", "酒店、大厅"),
                 amount, profit};
    // Each entry is a label and the fields it searches; the true flag makes matching start at the
    // beginning of the text.
    q.filterChooser = {{u("全部"), {"ID", "KHMC", "JBR"}}, {u("单号"), {"ID"}}, {u("接单人"), {"JBR"}, true}};
    q.printCode = "bb_fixture";
    q.designCode = "bb_fixture_design";
    // Variables are computed from the query's parameters at print time.
    q.printVariables = {{"kdSK", [](const QueryParams &p) { return QVariant(p.choice("debtState")); }},
                        {"kdrq1", [](const QueryParams &p) { return QVariant(p.from); }}};
    q.targetWindow = "Txsd";
    q.numberField = "ID";
    return q;
}

// Today is 2024-05-20; three orders of today, one of them married in June.
class QueryFamilyTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // With the clock fixed, A1 and A2 are dated today; A3 is dated earlier but its wedding
        // date is today, while A1's wedding is later.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        Db::execSql("INSERT INTO bm_xm (BM, MC) VALUES ('01', ?), ('02', ?)", {u("金海湾"), u("银河厅")});
        // The print codes need gg_dj rows for templatePath and the print title.
        Db::execSql("INSERT INTO gg_dj (DM, MC, DZ) VALUES ('bb_fixture', 'fixture', 'bb_fixture.html'), "
                    "('bb_boxes', 'boxes', 'bb_boxes.html')");
        const char *insert = "INSERT INTO xsd_zb (ID, RQ, YYRQ, KHMC, JBR, JDMC, ZJE, QK, ZML) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        Db::execSql(insert, {"A1", "2024-05-20", "2024-06-01", u("张三"), u("王五"), u("金海湾"), 1000.5, 100, 412.25});
        Db::execSql(insert, {"A2", "2024-05-20 17:00:00", "2024-05-20", u("李四"), u("小王"), u("银河厅"), 200, 0, 77.75});
        Db::execSql(insert, {"A3", "2024-05-01", "2024-05-20", u("王二"), u("赵六"), u("金海湾"), 300, 50, 99.5});
        output = std::make_unique<RecordingPrintOutput>(homePath());
        installPrintOutput(output.get());
    }
    void TearDown() override
    {
        // The window is freed first, while the recorder and the fixed clock are still in place.
        delete window.data();
        installPrintOutput(nullptr);
        output.reset();
        Clock::clearFixed();
        TempHome::TearDown();
    }

    // A clerk with the export right and without right 10.
    void loginClerk()
    {
        addEmployee("001", u("小王"));
        // qxqt lists 18 but not 10.
        Db::execSql("UPDATE bm_yg SET qxqt = '18,' WHERE BM = '001'");
        loginAs("001");
    }
    QueryWindow *open()
    {
        window = new QueryWindow(fixtureQuery());
        window->show();
        return window;
    }
    template <class W = QPushButton> W *child(const char *name) const
    {
        W *w = window->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList shownIds() const
    {
        QStringList ids;
        const QAbstractItemModel *shown = window->filterModel();
        for (int r = 0; r < shown->rowCount(); ++r)
            ids << shown->index(r, 0).data().toString();
        return ids;
    }
    // Returns the footer text for a field's column, which is empty when the column is hidden.
    QString footer(const char *field) const { return window->footer()->text(window->model()->columnOf(field)); }
    bool columnShown(const char *field) const
    {
        const int c = window->model()->columnOf(field);
        // Returns false both when the field has no column and when its column is hidden.
        return c >= 0 && !window->view()->isColumnHidden(c);
    }

    std::unique_ptr<RecordingPrintOutput> output;
    QPointer<QueryWindow> window;
};

} // namespace

TEST_F(QueryFamilyTest, TheInputsAreBuiltFromTheDescriptionAndEachAddsItsCondition)
{
    loginAs("000");
    open();
    QStringList buttons;
    for (const char *name : {"summaryButton", "exportButton", "designButton", "printButton", "exitButton"})
        buttons << child(name)->text();
    EXPECT_EQ(buttons, QStringList({u("汇总[&H]"), u("导出[&O]"), u("设计[&J]"), u("打印[&P]"), u("退出[&E]")}));
    // There is no query button: the query runs on opening and on 汇总.
    EXPECT_EQ(window->findChild<QPushButton *>("queryButton"), nullptr);

    // Run on opening over today; the initial "已审核" is none of the items and adds nothing.
    auto *debt = child<QComboBox>("debtState");
    EXPECT_EQ(debt->currentText(), u("已审核"));
    // The initial text adds no condition, so today's orders show in ID order.
    EXPECT_EQ(shownIds(), QStringList({"A1", "A2"}));

    // The hotel list was filled when shown; a filled item adds its condition.
    auto *hotel = child<QComboBox>("hotel");
    QStringList hotels;
    for (int i = 0; i < hotel->count(); ++i)
        hotels << hotel->itemText(i);
    EXPECT_EQ(hotels, QStringList({u("全部"), u("金海湾"), u("银河厅")}));
    struct Case
    {
        const char *basis, *debt, *hotel;
        QStringList ids;
    };
    // Worked case: wedding basis with 欠款 and 金海湾 drops A1 (wedding later), drops A2 (银河厅, no debt)
    // and keeps A3 (QK 50 > 0).
    const Case cases[] = {
        {"按开单日期", "欠款单据", "全部", {"A1"}},
        {"按开单日期", "未欠款单据", "全部", {"A2"}},
        {"按开单日期", "全部", "银河厅", {"A2"}},
        {"按婚礼日期", "全部", "全部", {"A2", "A3"}},
        {"按婚礼日期", "欠款单据", "金海湾", {"A3"}},
    };
    for (const Case &c : cases) {
        child<QComboBox>("dateBasis")->setCurrentText(u(c.basis));
        debt->setCurrentIndex(debt->findText(u(c.debt)));
        hotel->setCurrentIndex(hotel->findText(u(c.hotel)));
        child("summaryButton")->click();
        EXPECT_EQ(shownIds(), c.ids) << c.basis << " " << c.debt << " " << c.hotel;
    }

    // A list that cannot be read shows its failure text, which adds no condition.
    Db::execSql("ALTER TABLE bm_xm RENAME TO bm_xm_away");
    window->hide();
    window->show();
    EXPECT_EQ(hotel->currentText(), u("您没有设置套系"));
    EXPECT_EQ(hotel->count(), 1);
    child<QComboBox>("dateBasis")->setCurrentIndex(0);
    debt->setCurrentIndex(0);
    child("summaryButton")->click();
    // The failure text adds no condition, so basis and debt at index 0 give today's two orders.
    EXPECT_EQ(shownIds(), QStringList({"A1", "A2"}));
    Db::execSql("ALTER TABLE bm_xm_away RENAME TO bm_xm");
}

TEST_F(QueryFamilyTest, TheFieldChooserSearchesAnywhereOrFromTheStart)
{
    loginAs("000");
    open();
    auto *field = child<QComboBox>("filterField");
    auto *filter = child<QLineEdit>("filterBox");
    filter->setText(u("王"));
    // Under 全部 the text can appear anywhere in ID, KHMC or JBR.
    EXPECT_EQ(shownIds(), QStringList({"A1", "A2"})); // 全部: 王五 and 小王 as 接单人
    field->setCurrentText(u("接单人"));
    EXPECT_EQ(shownIds(), QStringList({"A1"})); // from the start: 王五, not 小王
    field->setCurrentText(u("单号"));
    EXPECT_EQ(shownIds(), QStringList());
    // Under 单号, "2" matches only A2.
    filter->setText("2");
    EXPECT_EQ(shownIds(), QStringList({"A2"}));
    // The count footer follows the filtered rows.
    EXPECT_EQ(footer("ID"), u("合计:(1条)"));
}

TEST_F(QueryFamilyTest, AColumnARightHidesIsAbsentFromGridFootersExportAndPrint)
{
    loginClerk();
    open();
    ASSERT_EQ(shownIds(), QStringList({"A1", "A2"}));

    // Grid and footers.
    EXPECT_FALSE(columnShown("ZML"));
    EXPECT_TRUE(columnShown("ZJE"));
    EXPECT_EQ(footer("ZML"), "");
    // Today's totals are 1000.5 + 200 = 1200.50.
    EXPECT_EQ(footer("ZJE"), "1200.50");

    // The export, read back.
    const QString file = homePath("fixture.xlsx");
    prompt->chooseFile(file);
    child("exportButton")->click();
    const Workbook wb = readWorkbook(file);
    QStringList values;
    for (const Workbook::Cell &cell : wb.cells)
        values << cell.value;
    EXPECT_TRUE(values.contains(u("总金额")));
    // The export holds raw values, not the grid's #0.00 text.
    EXPECT_TRUE(values.contains("1000.5"));
    for (const char *absent : {"总毛利", "412.25", "77.75"})
        EXPECT_FALSE(values.contains(u(absent))) << absent;

    // The print data: no line carries the field, whatever the template asks;
    // the declared variables are there.
    const ReportData data = window->printData();
    ASSERT_EQ(data.lines.size(), 2);
    for (const QVariantMap &line : data.lines) {
        EXPECT_FALSE(line.contains("ZML"));
        EXPECT_TRUE(line.contains("ZJE"));
    }
    // The debt choice's current text is passed as the variable even though it is none of the
    // items.
    EXPECT_EQ(data.variables.value("kdSK").toString(), u("已审核"));
    EXPECT_EQ(data.variables.value("kdrq1").toDate(), QDate(2024, 5, 20));
    // The template asks for ZML and its sum, yet both render empty; 490 would be 412.25 + 77.75.
    writeTextFile(ReportEngine::templatePath("bb_fixture"),
                  "<p>{{kdSK}}{{#lines}} {{ID}}={{ZJE}}/{{ZML}}{{/lines}} {{sum.ZML}}</p>");
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    const QString html = output->entries[0].job.html;
    EXPECT_TRUE(html.contains(u("已审核 A1=1000.50/ A2=200.00/")));
    for (const char *absent : {"412", "77.75", "490"})
        EXPECT_FALSE(html.contains(u(absent))) << absent << "\n" << html.toStdString();

    // The plain-table fallback.
    writeTextFile(ReportEngine::templatePath("bb_fixture"), "<p>{{#lines}}{{ID}}</p>");
    output->entries.clear();
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    const QString table = pdfText(output->entries[0].pdf);
    EXPECT_TRUE(table.contains(u("总金额"))) << table.toStdString();
    for (const char *absent : {"总毛利", "412.25", "77.75"})
        EXPECT_FALSE(table.contains(u(absent))) << absent;
}

TEST_F(QueryFamilyTest, WithTheRightTheColumnIsEverywhere)
{
    addEmployee("002", u("老板"));
    // With 10 listed, the column appears in the grid, the footer (490.00), the print lines and the
    // export.
    Db::execSql("UPDATE bm_yg SET qxqt = '10,18,' WHERE BM = '002'");
    loginAs("002");
    open();
    EXPECT_TRUE(columnShown("ZML"));
    EXPECT_EQ(footer("ZML"), "490.00");
    EXPECT_TRUE(window->printData().lines.front().contains("ZML"));
    const QString file = homePath("boss.xlsx");
    prompt->chooseFile(file);
    child("exportButton")->click();
    QStringList values;
    for (const Workbook::Cell &cell : readWorkbook(file).cells)
        values << cell.value;
    EXPECT_TRUE(values.contains(u("总毛利")));
}

namespace {

// A boxes report: the amounts of the orders dated in the range, and the
// debts; a failure after the first figure leaves it in its box.
QuerySpec boxesReport(bool failAfterFirst)
{
    QuerySpec q;
    q.objectName = "Tbbboxes";
    q.caption = u("现金日报表");
    q.fromLabel = u("收款日期：");
    q.toLabel = u("至");
    // Nothing runs until 汇总 is clicked.
    q.runOnOpen = false;
    q.toolbar.exportButton = false;
    q.figureGroups = {{u(" 汇总情况 "), {{"XSJE", u("销售出库单：")}, {"QKJE", u("欠款：")}}}};
    q.figures = [failAfterFirst](const QueryParams &p, Figures *figures) {
        // Sums a field over the half-open date range; a failed load or no row gives 0, and the
        // load outcome is returned.
        auto sum = [&p](const char *field, double *value) {
            QueryResult r(QStringLiteral("SELECT SUM(%1) FROM xsd_zb WHERE RQ >= ? AND RQ < ?").arg(field),
                          {p.from.toString(Qt::ISODate), p.to.addDays(1).toString(Qt::ISODate)});
            const Outcome read = r.load();
            *value = read && r.rowCount() ? r.value(0, 0).toDouble() : 0;
            return read;
        };
        double value = 0;
        // The first failed read is returned at once, before any figure is set.
        if (Outcome read = sum("ZJE", &value); !read)
            return read;
        figures->set("XSJE", u("销售出库单："), value);
        // The failure comes after XSJE is set, so that box keeps its value and QKJE stays
        // untouched.
        if (failAfterFirst)
            return Outcome::failure(u("汇总失败"), "no such column");
        if (Outcome read = sum("QK", &value); !read)
            return read;
        figures->set("QKJE", u("欠款："), value);
        return Outcome::success();
    };
    q.printCode = "bb_boxes";
    q.printVariables = {{"kdrq1", [](const QueryParams &p) { return QVariant(p.from); }}};
    return q;
}

} // namespace

TEST_F(QueryFamilyTest, ABoxesReportShowsItsFiguresAndPrintsThemAsVariablesOrAsATable)
{
    loginAs("000");
    window = new QueryWindow(boxesReport(false));
    window->show();
    auto *sales = child<QLineEdit>("XSJE");
    auto *debts = child<QLineEdit>("QKJE");
    // Before 汇总 the boxes show 0.00.
    EXPECT_EQ(sales->text(), "0.00"); // nothing runs before 汇总
    EXPECT_EQ(window->findChild<QPushButton *>("exportButton"), nullptr);
    // The spec has no columns, and the grid stays hidden.
    EXPECT_FALSE(window->view()->isVisible());

    child("summaryButton")->click();
    // Today: sales 1000.5 + 200 and debts 100 + 0.
    EXPECT_EQ(sales->text(), "1200.50");
    EXPECT_EQ(debts->text(), "100.00");
    // The earlier start date adds A3, giving sales 1500.50 and debts 150.00.
    child<QDateEdit>("fromDate")->setDate(QDate(2024, 5, 1));
    child("summaryButton")->click();
    EXPECT_EQ(sales->text(), "1500.50");

    // Figures reach the template as variables under their names, next to kdrq1.
    writeTextFile(ReportEngine::templatePath("bb_boxes"), "<p>{{kdrq1}}:{{XSJE}}/{{QKJE}}</p>");
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    EXPECT_TRUE(output->entries[0].job.html.contains("2024-05-01:1500.50/150.00")) << output->entries[0].job.html.toStdString();

    // An unclosed section prints the caption, the labels and the values as a table.
    writeTextFile(ReportEngine::templatePath("bb_boxes"), "<p>{{#lines}}</p>");
    output->entries.clear();
    child("printButton")->click();
    ASSERT_EQ(output->entries.size(), 1u);
    const QString table = pdfText(output->entries[0].pdf);
    for (const char *expected : {"现金日报表", "销售出库单", "1500.50", "欠款", "150.00"})
        EXPECT_TRUE(table.contains(u(expected))) << expected << "\n" << table.toStdString();
}

TEST_F(QueryFamilyTest, AFailingBoxesReportSaysWhyAndShowsWhatItHadComputed)
{
    loginAs("000");
    window = new QueryWindow(boxesReport(true));
    window->show();
    // summary returns false and shows one message containing the failure text; the figure computed
    // before the failure stays in its box.
    EXPECT_FALSE(window->summary());
    EXPECT_EQ(prompt->texts_shown().size(), 1);
    EXPECT_TRUE(prompt->last().contains(u("汇总失败")));
    EXPECT_EQ(child<QLineEdit>("XSJE")->text(), "1200.50");
    EXPECT_EQ(child<QLineEdit>("QKJE")->text(), "0.00");
}
