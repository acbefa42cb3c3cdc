#include "core/db/code_check.h"
#include "core/db/database.h"
#include "support/temp_home.h"

using CodeCheckTest = TempHome;

// A used code is refused with the words and box the window shows; the check
// itself shows nothing.
TEST_F(CodeCheckTest, UsedCodeIsRefused)
{
    const EditVerdict used = Db::CheckCodeUnique("bm_kh", "999");
    EXPECT_FALSE(used);
    EXPECT_EQ(used.message, QString::fromUtf8("您输入的编码已存在，请更改编码!"));
    EXPECT_EQ(used.caption, QString::fromUtf8("提示："));
    EXPECT_EQ(used.box, EditVerdict::Box::Warning);

    EXPECT_TRUE(Db::CheckCodeUnique("BM_KH", "998"));
    EXPECT_TRUE(Db::CheckCodeUnique("bm_kh", "999' OR '1'='1"));
    EXPECT_TRUE(prompt->shown.empty());
}

TEST_F(CodeCheckTest, OnlyTablesWithACodeAreAccepted)
{
    EXPECT_THROW(Db::CheckCodeUnique("bm_kh; DROP TABLE bm_kh", "1"), DbError);
    EXPECT_THROW(Db::CheckCodeUnique("GG_XZ", "1"), DbError);
    EXPECT_EQ(Db::scalarSql("SELECT COUNT(*) FROM bm_kh").toInt(), 1);
}
