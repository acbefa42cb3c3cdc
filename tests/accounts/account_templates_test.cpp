/*
 * Renders the shipped "czd" and "djf" templates with ReportEngine, prints each one to a PDF in the
 * temporary home, and checks that the text extracted from the PDF holds the values put into its
 * ReportData. printed() runs this render, print and extract path for both documents.
 */
#include "support/pdf_text.h"
#include "support/temp_home.h"

#include "print/report_engine.h"

#include <QFile>

// The shipped top-up and redemption templates print what their documents hold.
class AccountTemplatesTest : public TempHome
{
protected:
    QString printed(const QString &code, const ReportData &data)
    {
        const RenderResult r = ReportEngine::render(ReportEngine::loadTemplate(code), data);
        // A failed render reports its error text, and the test goes on so that the print step
        // reports as well.
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        const QString pdf = homePath(code + QStringLiteral(".pdf"));
        EXPECT_TRUE(ReportEngine::printToPdf(ReportEngine::documentJob(code, r.html), pdf));
        // When HELAN_KEEP_PDF names a directory, the PDF is also copied there as <code>.pdf; when
        // it is unset or empty, only the temporary copy is made.
        if (const QByteArray keep = qgetenv("HELAN_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(keep) + QLatin1Char('/') + code + QStringLiteral(".pdf"));
        // simplified() trims the text and collapses runs of whitespace, so the layout's line
        // breaks do not upset the contains() checks.
        return pdfText(pdf).simplified();
    }
};

TEST_F(AccountTemplatesTest, TopUpAndRedemptionPrintTheirAmountsAndPoints)
{
    ReportData topUp;
    topUp.loadCompany();
    topUp.header = {{"ID", "20240101000CZD7"}, {"RQ", "2024-01-01"}, {"KHBM", "K1"}, {"KH", "张三丰"},
                    {"JE", 1000.0},          {"ZS", 200.0},       {"ZJE", 1200.0}, {"ZSJF", 50.0}, {"BZ", "春节活动"}};
    // The balance and the points reach the template as variables that are already text, not as
    // header fields.
    topUp.setVariable("balance", "1500.00");
    topUp.setVariable("points", "550");
    const QString t = printed("czd", topUp);
    // The header amounts, given as doubles such as 1000.0, are expected to be shown with two
    // decimals, as "1000.00".
    for (const char *shown : {"充值单", "张三丰", "1000.00", "200.00", "1200.00", "1500.00", "550", "春节活动"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(shown))) << shown << " in " << t.toStdString();

    ReportData redemption;
    redemption.loadCompany();
    redemption.header = {{"ID", "2024010100DJF3"}, {"RQ", "2024-01-01"}, {"KHBM", "K1"}, {"KH", "张三丰"},
                         {"JBR", "王经办"},       {"BCJF", 400.0},     {"ZSL", 2.0}};
    redemption.lines = {{{"SPBM", "G1"}, {"SPMC", "保温杯"}, {"DW", "个"}, {"SL", 2.0}, {"JF", 400.0}}};
    redemption.setVariable("points", "100");
    const QString d = printed("djf", redemption);
    // The points are looked for as plain integers: BCJF 400 and the variable 100.
    for (const char *shown : {"兑换积分单", "保温杯", "王经办", "400", "100"})
        EXPECT_TRUE(d.contains(QString::fromUtf8(shown))) << shown << " in " << d.toStdString();
}
