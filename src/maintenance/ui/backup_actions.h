#pragma once
#include "core/outcome.h"

#include <QString>

#include <functional>

class Worker;

// The backup, restore and compaction commands as the user meets them: the
// questions, the file dialogs and the answers around the work in Backup.
namespace BackupActions {

// 账套备份: asks for a name (".bak" is always appended) and copies the
// database there on worker; the window stays usable meanwhile, and the answer
// ("备份成功！" or "备份失败，请重试！") comes when the copy is done. A
// cancelled backup leaves no file and says nothing.
void runMenuBackup(Worker &worker);

// At every close attempt of the main window: the dated backup when the user
// answered Yes (dated), then always the rotating weekday backup.
void runClosingBackups(bool dated);

// 账套恢复: asks for a backup and restores it on worker (the check, the
// staging copy, the safety copy and the copy-in all run off the window's
// thread); "成功恢复数据！" only once it worked, then restored() is called.
void runRestore(Worker &worker, std::function<void()> restored = {});

// At start-up, for a data file that is damaged or not of this program (why
// says which): asks whether to restore it from a backup now and does so.
// True when the file was replaced.
bool offerStartupRestore(const QString &file, const Outcome &why);

// 压缩修复: rebuilds the open database in place after the user confirms.
void runCompaction();

} // namespace BackupActions
