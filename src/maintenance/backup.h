#pragma once
#include "core/outcome.h"

#include <QSqlDatabase>
#include <QString>

class WorkContext;

// Backups, restore and compaction of the database file the program has open.
// Every copy of the open file is taken through SQLite (VACUUM INTO), never by
// copying a file that is in use, so that a backup is always a whole database.
namespace Backup {

// Writes a consistent copy of the open database to target, replacing it.
// The copy is built beside the target and renamed over it, so that a failed
// backup never leaves a half-written file under the target's name.
bool copyDatabaseTo(const QString &target, QString *error);
// The same for the database file source, on a connection of its own, so that
// it can run on a worker thread; work (when given) stops it on a cancel.
bool copyFileTo(const QString &source, const QString &target, QString *error, WorkContext *work = nullptr);

// The home's backup folder (made when missing); empty when it cannot be made.
QString backupFolder();

// 账套备份: the file a name typed in the save dialog stands for (".bak" is
// always appended; a bare name goes to the backup folder).
QString menuBackupTarget(const QString &name);
// Copies the worker's database file to target: "备份成功！" or "备份失败，请重试！"
// with the reason.
Outcome backUpTo(const QString &target, WorkContext &work);

// A closing backup of the open database under fileName, into the company's
// backup folder or, without one, the home's. False when it failed.
bool closingBackup(const QString &fileName);

// Whether file is a sound database this program can take: SQLite's full
// integrity check, the version row (not newer than the program) and every
// table of the program.
Outcome checkBackup(const QString &file, WorkContext *work = nullptr);

// Replaces the content of the open database by the backup chosen, after
// checkBackup() and after keeping the replaced content in backup/ as
// "恢复前_<time>.bak". The content is copied into the open file through
// SQLite's backup interface in one write transaction, so that every program
// that has the file open sees the old data or the restored data, and a crash
// leaves the old. The file itself is never renamed or removed.
Outcome restoreFrom(const QString &chosen);
// The same into the database file behind target (a connection of the calling
// thread); work (when given) gets the progress and may cancel until the copy
// has been committed.
Outcome restoreInto(QSqlDatabase target, const QString &file, const QString &chosen, WorkContext *work = nullptr);

// At start-up, for a data file that is damaged or not of this program: the
// file is replaced by a checked copy of the backup chosen; the replaced file
// is kept in backup/ as "损坏_<time>.db".
Outcome replaceUnusable(const QString &file, const QString &chosen);

// 压缩修复: rebuilds the open database in place: "帐套压缩修复成功！", or
// "帐套压缩修复失败，原因：" with the reason.
Outcome compact();

// The folder a closing backup goes to: BF of the company row when it names an
// existing folder, otherwise empty (the caller falls back to the home's backup folder).
QString companyBackupFolder();

} // namespace Backup
