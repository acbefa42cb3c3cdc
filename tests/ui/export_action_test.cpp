#include "support/temp_home.h"
#include "support/workbook_reader.h"

#include "core/export/excel_export.h"
#include "ui/export_action.h"

#include <QFile>

// The export button's dialogs: the right check, the save question and the
// failure box around the workbook the core writes.
namespace {

using Kind = ExportTable::Kind;

ExportTable sampleTable()
{
    ExportTable t;
    t.title = QStringLiteral("订单明细查询");
    t.columns = {{QStringLiteral("单号"), Kind::Text}, {QStringLiteral("金额"), Kind::Number}};
    t.rows = {{QStringLiteral("00123"), 1234.5}};
    return t;
}

class ExportActionTest : public TempHome
{
protected:
    QString file(const QString &name) const { return homePath(name); }
};

} // namespace

TEST_F(ExportActionTest, UserWithoutExportRightIsRefused)
{
    addEmployee("101", "张三");
    loginAs("101");
    Export::ExportToExcel(sampleTable(), QStringLiteral("订单明细查询"), QStringLiteral("黑体"), 18);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("您没有导出权！"));
    EXPECT_EQ(prompt->shown[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompt->fileDialogs.isEmpty()); // not even asked for a file
}

TEST_F(ExportActionTest, ExportWritesTheChosenFileAsXlsx)
{
    loginAs("000");
    prompt->chooseFile(file("订单")); // typed without an extension
    Export::ExportToExcel(sampleTable(), QStringLiteral("订单明细查询（2024）"), QStringLiteral("黑体"), 18);
    EXPECT_TRUE(prompt->shown.empty()) << prompt->last().toStdString();
    EXPECT_EQ(prompt->fileDialogs, QStringList{"另存为"});
    ASSERT_TRUE(QFile::exists(file("订单.xlsx")));
    EXPECT_FALSE(QFile::exists(file("订单")));
    // The title argument is the one shown, whatever the table carried.
    EXPECT_EQ(readWorkbook(file("订单.xlsx")).at("A1").value, QStringLiteral("订单明细查询（2024）"));
}

TEST_F(ExportActionTest, CancelWritesNothingAndFailureIsShown)
{
    loginAs("000");
    Export::ExportToExcel(sampleTable(), QStringLiteral("订单"), QStringLiteral("黑体"), 18); // dialog cancelled
    EXPECT_TRUE(prompt->shown.empty());

    const QString unwritable = file("no/such/folder/订单.xlsx");
    prompt->chooseFile(unwritable);
    Export::ExportToExcel(sampleTable(), QStringLiteral("订单"), QStringLiteral("黑体"), 18);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->shown[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(prompt->shown[0].text.contains(unwritable)) << prompt->last().toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));
}
