/*
 * Checks the Backup functions that do the work and report back without a window: where a menu
 * backup goes and what compaction answers. A bare name is placed in the home's backup folder with
 * .bak added, even when it already ends in .bak, and a path elsewhere keeps its folder and gets
 * .bak. TempHome provides the home, its database and a recording prompt, which must stay unused
 * here.
 */
#include "maintenance/backup.h"

#include "core/db/database.h"
#include "core/db/transaction.h"
#include "core/home.h"
#include "core/session.h"
#include "support/temp_home.h"

#include <QDir>

// The backup work tells its caller what happened and shows nothing itself;
// the commands around it are tested in tests/maintenance/ui.
namespace {

class BackupWorkTest : public TempHome
{
};

TEST_F(BackupWorkTest, AMenuBackupNameAlwaysGetsBakAndABareNameGoesToTheBackupFolder)
{
    const QString folder = Backup::backupFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QDir(folder), QDir(App::home().backupDir()));
    EXPECT_EQ(Backup::menuBackupTarget(QStringLiteral("20250314")), QDir(folder).filePath(QStringLiteral("20250314.bak")));
    // A name already ending in .bak still gets another one.
    EXPECT_EQ(Backup::menuBackupTarget(QStringLiteral("x.bak")), QDir(folder).filePath(QStringLiteral("x.bak.bak")));
    const QString elsewhere = homePath(QStringLiteral("elsewhere/a"));
    EXPECT_EQ(Backup::menuBackupTarget(elsewhere), elsewhere + QStringLiteral(".bak"));
}

TEST_F(BackupWorkTest, CompactionAnswersWithItsSentence)
{
    {
        Transaction tx; // a rebuild cannot run inside an open transaction
        const Outcome failed = Backup::compact();
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.message.startsWith(QStringLiteral("帐套压缩修复失败，原因：")));
        EXPECT_GT(failed.message.size(), QStringLiteral("帐套压缩修复失败，原因：").size());
    }
    const Outcome compacted = Backup::compact();
    EXPECT_TRUE(compacted.ok) << compacted.text().toStdString();
    EXPECT_EQ(compacted.message, QStringLiteral("帐套压缩修复成功！"));
    // Neither the failed nor the successful compaction showed anything through the prompt.
    EXPECT_TRUE(prompt->shown.empty());
}

} // namespace
