/*
 * Wraps the Backup operations in the dialogs the user sees, so that each command asks first, runs
 * the work and then reports. The menu backup and the restore run on the Worker as a start text, a
 * job that gets a WorkContext, and a completion that shows the result; both do nothing while
 * worker.busy() is true. The closing backups, the start-up restore and the compaction run on the
 * calling thread. A blank name from a file dialog is taken as no choice, and the command stops
 * there.
 */
#include "maintenance/ui/backup_actions.h"

#include "core/clock.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/worker.h"
#include "maintenance/backup.h"

namespace BackupActions {
namespace {
// What the progress bar says while the work starts.
const QString backingUpText = QStringLiteral("正在备份数据…");
// The restore's start text speaks of checking, because checking the chosen file is the first thing
// its work does.
const QString checkingText = QStringLiteral("正在检查备份文件…");

QString askForBackup()
{
    // Starts in the backup folder with .bak files offered first; the callers treat a blank result
    // as no choice.
    return prompt().openFile(QStringLiteral("打开"), Backup::backupFolder(), QStringLiteral("打开 (*.bak);;所有文件 (*)"));
}
} // namespace

void runMenuBackup(Worker &worker)
{
    if (worker.busy())
        return;
    // The suggested name is today's date written as eight digits (year, month, day).
    const QString name = prompt().saveFile(QStringLiteral("保存为"), Backup::backupFolder(),
                                           Clock::today().toString(QStringLiteral("yyyyMMdd")),
                                           QStringLiteral("保存为 (*.bak);;所有文件 (*)"));
    if (name.trimmed().isEmpty())
        return;
    // menuBackupTarget appends .bak, and places a bare name in the backup folder.
    const QString target = Backup::menuBackupTarget(name);
    // The job captures target by value because it runs after this function has returned.
    worker.start(
        backingUpText, [target](WorkContext &work) { return WorkResult::of(Backup::backUpTo(target, work)); },
        [](const WorkResult &result) {
            // A cancelled backup leaves no file, so nothing is said.
            if (result.cancelled)
                return;
            // The sentence alone: the reason stays out of the box.
            prompt().plain(result.outcome.message);
        });
}

void runClosingBackups(bool dated)
{
    if (dated) {
        // This only informs the user: closingBackup itself falls back to the home's backup folder
        // when the company folder is unusable.
        if (Backup::companyBackupFolder().isEmpty())
            prompt().plain(QStringLiteral("备份路径错，自动备份到软件安装目录下面\"backup\""));
        if (!Backup::closingBackup(Clock::today().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".bak")))
            prompt().plain(QStringLiteral("备份失败！"));
    }
    // Named by weekday, so each closing backup replaces the one made on the same weekday of the
    // previous week.
    if (!Backup::closingBackup(Clock::weekdayName(Clock::today()) + QStringLiteral(".bak")))
        prompt().plain(QStringLiteral("备份失败，请重试！"));
}

void runRestore(Worker &worker, std::function<void()> restored)
{
    if (worker.busy())
        return;
    const QString chosen = askForBackup();
    if (chosen.trimmed().isEmpty())
        return;
    worker.start(
        checkingText,
        [chosen](WorkContext &work) {
            // work.db() and work.file() are the worker's own connection and file, so the copy-in
            // runs entirely on the worker thread.
            return WorkResult::of(Backup::restoreInto(work.db(), work.file(), chosen, &work));
        },
        [restored = std::move(restored)](const WorkResult &result) {
            if (result.cancelled)
                return;
            // Unlike the backup, a failed restore shows text(), which includes the reason.
            if (!result.outcome) {
                prompt().plain(result.outcome.text());
                return;
            }
            // The rights held for the menu must come from the restored data, not the replaced file.
            App::session().refreshUserRow();
            prompt().plain(QStringLiteral("成功恢复数据！"));
            // restored defaults to an empty function, so it is called only when one was given.
            if (restored)
                restored();
        });
}

// Returns true only when replaceUnusable succeeded; a No answer, an empty choice and a failed
// replacement all return false.
bool offerStartupRestore(const QString &file, const Outcome &why)
{
    if (prompt().question(why.text() + QStringLiteral("\n\n是否现在选择备份文件恢复？"), QStringLiteral("提示"),
                          Prompt::YesNo, Prompt::Icon::Critical, Prompt::Answer::Yes) != Prompt::Answer::Yes)
        return false;
    const QString chosen = askForBackup();
    if (chosen.trimmed().isEmpty())
        return false;
    // Works on the file path rather than an open connection, because at start-up the file is not
    // usable.
    const Outcome replaced = Backup::replaceUnusable(file, chosen);
    if (!replaced) {
        prompt().plain(replaced.text());
        return false;
    }
    prompt().plain(QStringLiteral("成功恢复数据！"));
    return true;
}

void runCompaction()
{
    // The default answer is No, so pressing Enter leaves the database as it is.
    if (prompt().question(QStringLiteral("您确信要压缩、修复帐套吗？"), QStringLiteral("提示"), Prompt::YesNo,
                          Prompt::Icon::Question, Prompt::Answer::No) != Prompt::Answer::Yes)
        return;
    // Runs on the calling thread, so the window waits until the rebuild has finished.
    const Outcome compacted = Backup::compact();
    if (compacted)
        prompt().info(compacted.message, QStringLiteral("提示"));
    else
        prompt().warn(compacted.message, QStringLiteral("提示："));
}

} // namespace BackupActions
