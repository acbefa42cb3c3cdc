/*
 * Checks the print data built for an order. OrderPrintData::make turns a header map and its line
 * maps into ReportData, whose variables and customer fields a template then fills in. The data is
 * either rendered directly with a small inline template, or passed through printed, which renders
 * a shipped template, prints it to a PDF and reads the PDF's text back. The flags YYSH, SH and QX
 * decide which stage amounts a page shows. The customer fields come from the bm_kh row as it
 * stands when make is called.
 */
#include "support/pdf_text.h"
#include "support/temp_home.h"

#include "core/db/database.h"
#include "orders/order_print_data.h"
#include "print/report_engine.h"

#include <QFile>

namespace {

class OrderPrintDataTest : public TempHome
{
protected:
    // Stage amounts no other figure on the page shares, so each is found only where it is shown.
    static QVariantMap header(const char *yysh, const char *sh, const char *qx)
    {
        // QK is given as 3210, which is ZJE 9876 less the three stage amounts 1111 + 2222 + 3333.
        return {{"ID", "XSD20240101-0007"}, {"RQ", "2024-01-01 10:00:00"}, {"SJ", "10:00"}, {"KHBM", "0123"},
                {"KHMC", "王小美"}, {"JBR", "接单甲"}, {"ZDR", "制单乙"}, {"SYR", "摄影丙"}, {"SYZL", "摄像丁"},
                {"HQR", "设计戊"}, {"HZR", "化妆己"}, {"TXMC", "浪漫套系"}, {"JDMC", "金海湾酒店宴会厅"},
                {"YYRQ", "2024-05-20 00:00:00"}, {"QXRQ", "2024-06-01 00:00:00"}, {"ZSL", 3.0}, {"ZJE", 9876.0},
                {"YYSK", 1111.0}, {"YYSK_RQ", "2024-01-01"}, {"YYSK_FS", "现金"}, {"YYSH", yysh},
                {"SS", 2222.0}, {"SS_RQ", "2024-05-20"}, {"SS_FS", "刷卡"}, {"SH", sh},
                {"QXSK", 3333.0}, {"QXSK_RQ", "2024-06-01"}, {"QXSK_FS", "转账"}, {"QX", qx},
                {"HK", 0.0}, {"QK", 3210.0}, {"BZ", "备注文字"}};
    }
    static QList<QVariantMap> lines()
    {
        // The line amounts total 8876 + 1000 = 9876, the header's ZJE, and ZSL 3 is the sum of the
        // quantities 1 + 2.
        return {{{"SPBM", "P01"}, {"SPMC", "主舞台布置"}, {"SL", 1.0}, {"DJ", 8876.0}, {"JE", 8876.0}, {"DW", "套"}},
                {{"SPBM", "P02"}, {"SPMC", "鲜花拱门"}, {"SL", 2.0}, {"DJ", 500.0}, {"JE", 1000.0}, {"DW", "个"}}};
    }

    QString printed(const QString &code, const QVariantMap &h)
    {
        // loadCompany is called only on this path; the inline-template tests render without the
        // company data.
        ReportData data = OrderPrintData::make(h, lines());
        data.loadCompany();
        const QString path = ReportEngine::templatePath(code);
        EXPECT_TRUE(QFile::exists(path)) << code.toStdString();
        const RenderResult r = ReportEngine::render(ReportEngine::loadTemplate(code), data);
        EXPECT_TRUE(r.ok()) << code.toStdString() << ": " << r.error.toStdString();
        const QString pdf = homePath(code + QStringLiteral(".pdf"));
        EXPECT_TRUE(ReportEngine::printToPdf(ReportEngine::documentJob(code, r.html), pdf));
        return pdfText(pdf);
    }
};

TEST_F(OrderPrintDataTest, StageFlagsBecomeTruthValues)
{
    // The flags map in order: YYSH "T" becomes deposit_taken true, SH "F" becomes decorated false,
    // and QX "" becomes paid false, so an empty flag counts as not taken.
    const ReportData d = OrderPrintData::make(header("T", "F", ""), lines());
    EXPECT_EQ(d.variables.value(QStringLiteral("deposit_taken")), QVariant(true));
    EXPECT_EQ(d.variables.value(QStringLiteral("decorated")), QVariant(false));
    EXPECT_EQ(d.variables.value(QStringLiteral("paid")), QVariant(false));
    // A section tag shows its text when the variable is true, and an inverted tag shows it when
    // the variable is false: A shows, B is hidden, and C shows because paid is false, giving "AC".
    const RenderResult r = ReportEngine::render(
        QStringLiteral("{{#deposit_taken}}A{{/deposit_taken}}{{#decorated}}B{{/decorated}}{{^paid}}C{{/paid}}"), d);
    EXPECT_EQ(r.html, QStringLiteral("AC"));
}

// A designed template shows the member of the order: telephone, balance,
// points, as the member's row holds them now.
TEST_F(OrderPrintDataTest, TheMemberOfTheOrderIsTheCustomerRow)
{
    Db::execSql("INSERT INTO bm_kh (BM, MC, DH, ZHYE, ZHQK, SYJF) VALUES ('0123', ?, '13912345678', 1500.5, 300, 88)",
                {QString::fromUtf8("王小美")});
    const QString tpl = QStringLiteral("{{customer.MC}}|{{customer.DH}}|{{customer.ZHYE}}|{{customer.ZHQK}}|"
                                       "{{customer.SYJF_raw}}|{{header.KHMC}}");
    const RenderResult r = ReportEngine::render(tpl, OrderPrintData::make(header("T", "F", ""), lines()));
    // ZHYE 1500.5 and ZHQK 300 come out with two decimals, while SYJF_raw prints 88 exactly as
    // stored.
    EXPECT_EQ(r.html, QString::fromUtf8("王小美|13912345678|1500.50|300.00|88|王小美"));

    // A member deleted since: the row is empty, the rest prints as before.
    Db::execSql("DELETE FROM bm_kh WHERE BM = '0123'");
    // make is called again after the delete because the customer row is read each time the data is
    // built.
    const ReportData gone = OrderPrintData::make(header("T", "F", ""), lines());
    EXPECT_EQ(ReportEngine::render(tpl, gone).html, QString::fromUtf8("|||||王小美"));
    EXPECT_EQ(gone.variables.value(QStringLiteral("deposit_taken")), QVariant(true));
}

TEST_F(OrderPrintDataTest, ShippedTemplatesShowTheOrderAndOnlyTakenStages)
{
    struct Case
    {
        const char *code;
        bool showsDecorationAndFinal; // the deposit receipt names only the deposit
    };
    // Only XSD_Y leaves out the decoration and final amounts even when their flags are T.
    const Case cases[] = {{"XSD", true}, {"XSD_L", true}, {"XSD_Y", false}, {"XSD_Q", true}};
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        const QString none = printed(code, header("F", "F", "F"));
        for (const char *shown : {"禾岚婚庆摄影", "王小美", "0123", "主舞台布置", "鲜花拱门", "9876.00", "3210.00",
                                  "XSD20240101-0007", "2024-05-20", "金海湾酒店宴会厅", "浪漫套系", "接单甲"})
            EXPECT_TRUE(none.contains(QString::fromUtf8(shown))) << c.code << " lacks " << shown << "\n"
                                                                  << none.toStdString();
        for (const char *stage : {"1111.00", "2222.00", "3333.00"})
            EXPECT_FALSE(none.contains(QString::fromUtf8(stage))) << c.code << " shows " << stage;

        const QString all = printed(code, header("T", "T", "T"));
        EXPECT_TRUE(all.contains(QStringLiteral("1111.00"))) << c.code << "\n" << all.toStdString();
        // 现金 is the deposit's method (YYSK_FS), expected wherever the deposit amount is shown.
        EXPECT_TRUE(all.contains(QStringLiteral("现金"))) << c.code;
        EXPECT_EQ(all.contains(QStringLiteral("2222.00")), c.showsDecorationAndFinal) << c.code;
        EXPECT_EQ(all.contains(QStringLiteral("3333.00")), c.showsDecorationAndFinal) << c.code;
    }
}

} // namespace
