/*
 * Tests for fixed-layout receipts. A single layout line's bracketed placeholders are filled into
 * GBK bytes fitted to optional widths. A sectioned layout file is composed into a whole receipt
 * wrapped in a fixed opening and closing byte pair. The composed bytes are printed to the file
 * that the port setting names. Every failure returns an Outcome with ok false and a message naming
 * the faulty line or Count, and the tests check that no partial output is left behind. sampleOrder
 * fixes the header, two lines, the user and the clock so every expected byte is exact.
 */
#include "support/pdf_text.h"
#include "support/temp_home.h"

#include "core/settings.h"
#include "core/session.h"
#include "core/text/text_utils.h"
#include "orders/fixed_receipt.h"

#include <QFile>

namespace {

// BZ holds brackets to prove that values are not expanded a second time. DJ 156.333 shows money
// printed with two decimals as 156.33.
ReceiptContext sampleOrder()
{
    ReceiptContext c;
    c.header = {{"ID", "XSD20240101-0001"}, {"KHBM", "0123"}, {"KHMC", "张三"}, {"ZJE", 1234.5},
                {"SS", 1000.0},           {"QK", 234.5},     {"QX", "F"}};
    c.lines = {{{"SPBM", "P01"}, {"SPMC", "婚礼布置"}, {"SL", 2.0}, {"DJ", 500.0}, {"JE", 1000.0}, {"BZ", "含[x]"}},
               {{"SPBM", "P02"}, {"SPMC", "花车"}, {"SL", 1.5}, {"DJ", 156.333}, {"JE", 234.5}, {"BZ", ""}}};
    c.userCode = QStringLiteral("000");
    // A fixed time makes the [now] placeholder print the same text on every run.
    c.now = QDateTime(QDate(2024, 1, 2), QTime(9, 5, 7));
    return c;
}

// Expected text is written in UTF-8 and converted here, so comparisons are made on bytes, where
// one Chinese character takes two bytes.
QByteArray gbk(const char *utf8) { return Text::toGbk(QString::fromUtf8(utf8)); }

// lineIndex -1 fills from the header alone, and 0 or 1 also makes that order line's values
// available. Money is right-aligned with two decimals: [zje,10] gives 1234.50, seven bytes padded
// by three spaces on the left. Text is left-aligned and padded on the right.
TEST(FixedReceiptFill, PlaceholdersAreFilledInGbkBytes)
{
    struct Case
    {
        const char *line;
        int lineIndex;
        const char *expected; // UTF-8 of the printed text
    };
    const Case cases[] = {
        // Width counts GBK bytes: two characters take four of eight.
        {"[khmc,8]", -1, "张三    "},
        {"合计：[zje,10]", -1, "合计：   1234.50"},
        {"[spmc]", 0, "婚礼布置"},
        {"[spmc,6]|[sl,4]|[dj,8]|[je]", 1, "花车  | 1.5|  156.33|234.50"},
        {"[id] [now] [czybm] [khbm] [qx] [QK] [ss]", -1,
         "XSD20240101-0001 2024-01-02 09:05:07 000 0123 F 234.50 1000.00"},
        // Outside Data the line values are empty; names compare with their case.
        {"<[spmc,4]>[ZJE][Khmc]", -1, "<    >ZJEKhmc"},
        {"[ khmc , 6 ]!", -1, "张三  !"},
        // An unknown name stands for itself, fitted like any value.
        {"[abc,5]|[]", -1, "abc  |"},
        // A "[" without a closing "]" is text, and so is what follows it.
        {"客户[khmc] [未完", -1, "客户张三 [未完"},
        {"a]b[khmc]", -1, "a]b张三"},
        // A value that holds brackets is printed, not read again.
        {"[bz]/[spbm]", 0, "含[x]/P01"},
        // A right-aligned value keeps its last characters when cut.
        {"[zje,4]", -1, "4.50"},
    };
    const ReceiptContext c = sampleOrder();
    // A failing case prints the layout line and the decoded output, so it can be found in the
    // table.
    for (const Case &k : cases) {
        QByteArray out;
        const Outcome o = FixedReceipt::fill(QString::fromUtf8(k.line), c, k.lineIndex, &out);
        EXPECT_TRUE(o.ok) << k.line << " " << o.text().toStdString();
        EXPECT_EQ(out, gbk(k.expected)) << k.line << " gave " << Text::fromGbk(out).toStdString();
    }
}

TEST(FixedReceiptFill, AWidthThatIsNoNumberFailsNamingTheLine)
{
    // Covers trailing letters, an empty width and a non-ASCII numeral. In each case the output
    // buffer keeps its earlier content.
    for (const char *line : {"[khmc,8x]", "总计[zje,]", "[khmc,八]"}) {
        QByteArray out("unchanged");
        const Outcome o = FixedReceipt::fill(QString::fromUtf8(line), sampleOrder(), -1, &out);
        EXPECT_FALSE(o.ok) << line;
        EXPECT_TRUE(o.text().contains(QString::fromUtf8(line))) << o.text().toStdString();
        EXPECT_EQ(out, QByteArray("unchanged"));
    }
}

// A width or a line count far beyond any paper is a layout fault, not a
// request for gigabytes of spaces or hours of paper.
TEST(FixedReceiptFill, AWidthBeyondAnyPaperFailsNamingTheLine)
{
    QByteArray out;
    // 1000 is still accepted: the short name is padded to exactly 1000 bytes. One more byte, or an
    // enormous width on a line value, fails.
    EXPECT_TRUE(FixedReceipt::fill(QStringLiteral("[khmc,1000]"), sampleOrder(), -1, &out).ok);
    EXPECT_EQ(out.size(), 1000);
    for (const char *line : {"[khmc,1001]", "[je,2000000000]"}) {
        out = "unchanged";
        const Outcome o = FixedReceipt::fill(QString::fromUtf8(line), sampleOrder(), 0, &out);
        EXPECT_FALSE(o.ok) << line;
        EXPECT_TRUE(o.text().contains(QString::fromUtf8(line))) << o.text().toStdString();
        EXPECT_EQ(out, QByteArray("unchanged"));
    }
}

class FixedReceiptTest : public TempHome
{
protected:
    // Every call overwrites the same layout.piv in the temporary home.
    QString writeLayout(const QString &text)
    {
        const QString path = homePath(QStringLiteral("layout.piv"));
        EXPECT_TRUE(writeTextFile(path, text));
        return path;
    }
};

// Section and key names match regardless of case. Unquoted values are trimmed, and quotes keep
// their leading spaces. A key missing below Count, here T1, prints an empty line. Data is repeated
// for each order line, Footer stops at its Count so F1 never prints, and every line ends in CR LF.
TEST_F(FixedReceiptTest, ComposeFramesTitleDataPerLineAndFooter)
{
    const QString layout = writeLayout(QStringLiteral(
        "[title]\ncount=3\nT0=  单号[id]  \nT2=\"  [khmc]\"\n"
        "[Data]\nCount=2\nD0=[spmc]\nD1=[sl,3][je,8]\n"
        "[Footer]\nCount=1\nF0=合计[zje,9]\nF1=never printed\n"));
    QByteArray bytes;
    ASSERT_TRUE(FixedReceipt::compose(layout, sampleOrder(), &bytes).ok);
    const QByteArray expected = QByteArray("\x1c&") + gbk("单号XSD20240101-0001\r\n") + "\r\n" + gbk("  张三\r\n") +
                                gbk("婚礼布置\r\n") + "  2 1000.00\r\n" + gbk("花车\r\n") + "1.5  234.50\r\n" +
                                gbk("合计  1234.50\r\n") + "\x1c.";
    EXPECT_EQ(bytes, expected) << Text::fromGbk(bytes).toStdString();

    // No lines: the Data part is simply absent; a missing Count prints nothing of its section.
    ReceiptContext empty = sampleOrder();
    empty.lines.clear();
    // With no order lines the Data section prints nothing. A Footer without Count prints nothing
    // either.
    const QString noFooter = writeLayout(QStringLiteral("[Title]\nCount=1\nT0=[khmc]\n[Data]\nCount=1\nD0=x\n[Footer]\nF0=y\n"));
    ASSERT_TRUE(FixedReceipt::compose(noFooter, empty, &bytes).ok);
    EXPECT_EQ(bytes, QByteArray("\x1c&") + gbk("张三\r\n") + "\x1c.");
}

TEST_F(FixedReceiptTest, ShippedLayoutFitsThirtyTwoColumns)
{
    ASSERT_TRUE(QFile::exists(FixedReceipt::layoutPath()));
    ReceiptContext c = sampleOrder();
    // A name far wider than the shipped layout allows must be cut for each row to fit.
    c.lines[0][QStringLiteral("SPMC")] = QStringLiteral("一个很长很长的商品名称超过宽度");
    QByteArray bytes;
    ASSERT_TRUE(FixedReceipt::compose(FixedReceipt::layoutPath(), c, &bytes).ok);
    ASSERT_TRUE(bytes.startsWith("\x1c&") && bytes.endsWith("\x1c."));
    // The two framing bytes at each end are removed before splitting. The piece after the last
    // newline is empty and is skipped. Each remaining row is measured without its CR against 32
    // bytes.
    const QList<QByteArray> rows = bytes.mid(2, bytes.size() - 4).split('\n');
    for (const QByteArray &row : rows.mid(0, rows.size() - 1)) {
        EXPECT_TRUE(row.endsWith('\r'));
        EXPECT_LE(row.size() - 1, 32) << Text::fromGbk(row).toStdString();
    }
    const QString text = Text::fromGbk(bytes);
    for (const char *shown : {"XSD20240101-0001", "张三", "花车", "234.50", "1234.50", "2024-01-02 09:05:07"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
}

// A fault in D0 stops printing before the port file is created. Line counts that are too large
// (999999999, 1001) fail, name Count= and leave the output buffer empty, unlike fill, which leaves
// its buffer as it was.
TEST_F(FixedReceiptTest, ALayoutFaultWritesNothing)
{
    const QString port = homePath(QStringLiteral("lpt1.out"));
    App::settings().setValue(QStringLiteral("port"), QStringLiteral("LPT1"), port);
    const QString layout = writeLayout(QStringLiteral("[Title]\nCount=1\nT0=ok\n[Data]\nCount=1\nD0=[je,x]\n"));
    const Outcome o = FixedReceipt::print(layout, sampleOrder());
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.text().contains(QStringLiteral("D0"))) << o.text().toStdString();
    EXPECT_FALSE(QFile::exists(port));

    for (const char *huge : {"[Title]\nCount=999999999\n", "[Data]\nCount=1001\nD0=x\n"}) {
        QByteArray bytes("unchanged");
        const Outcome tooLong = FixedReceipt::compose(writeLayout(QString::fromUtf8(huge)), sampleOrder(), &bytes);
        EXPECT_FALSE(tooLong.ok) << huge;
        EXPECT_TRUE(tooLong.text().contains(QStringLiteral("Count="))) << tooLong.text().toStdString();
        EXPECT_TRUE(bytes.isEmpty());
    }

    const Outcome missing = FixedReceipt::print(homePath(QStringLiteral("none.piv")), sampleOrder());
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(QFile::exists(port));
}

// The port setting is pointed at a file in the temporary home. The file is first filled with
// longer text, so an equal result proves the file is replaced and not partly overwritten.
TEST_F(FixedReceiptTest, PortReceivesTheWholeReceiptOrTheFaultIsReported)
{
    const QString layout = writeLayout(QStringLiteral("[Title]\nCount=1\nT0=[khmc,6]|\n"));
    QByteArray composed;
    ASSERT_TRUE(FixedReceipt::compose(layout, sampleOrder(), &composed).ok);

    const QString port = homePath(QStringLiteral("lpt1.out"));
    App::settings().setValue(QStringLiteral("port"), QStringLiteral("LPT1"), port);
    ASSERT_TRUE(writeTextFile(port, QStringLiteral("an older, much longer receipt that must not survive")));
    const Outcome o = FixedReceipt::print(layout, sampleOrder());
    ASSERT_TRUE(o.ok) << o.text().toStdString();
    QFile f(port);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), composed);

    // A path inside a folder that does not exist cannot be opened. The failure message names the
    // path and carries a non-empty detail.
    const QString unwritable = homePath(QStringLiteral("no-such-folder/lp0"));
    App::settings().setValue(QStringLiteral("port"), QStringLiteral("LPT1"), unwritable);
    const Outcome failed = FixedReceipt::print(layout, sampleOrder());
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.text().contains(unwritable)) << failed.text().toStdString();
    EXPECT_FALSE(failed.detail.isEmpty());
}

} // namespace
