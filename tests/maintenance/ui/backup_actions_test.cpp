/*
 * Checks the backup commands of BackupActions end to end through a recording prompt: the backups
 * made when the program closes, the menu backup and the restore run on a Worker, and compaction.
 * The BackupTest fixture fixes the clock on a Friday, so the closing backups are named by that
 * day's date and weekday, and a restore's safety copy by the date and time to the second. Menu
 * backup and restore go through menuBackup and restore, which start the command and wait for the
 * worker to go idle. Results are read through inspect, on a connection of its own, and through the
 * texts the prompt recorded.
 */
#include "maintenance/backup.h"
#include "maintenance/ui/backup_actions.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/home.h"
#include "core/db/schema.h"
#include "core/session.h"
#include "core/worker.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The text shown when BF gives no usable folder and the closing backups fall back to the home's
// backup folder.
const QString pathError = QStringLiteral("备份路径错，自动备份到软件安装目录下面\"backup\"");
// The start of every refused restore's message; the reason follows it.
const QString restoreFailed = QStringLiteral("恢复失败，请重试!");

// Member count and whether the file is a sound database of this program, read
// on a connection of its own so that the program's connection is not involved.
struct FileState
{
    // sound is set only when quick_check answers "ok" and the schema version is above zero.
    // members and qxqt stay at -1 and empty unless the file is sound.
    bool sound = false;
    int members = -1;
    QString qxqt;
};

FileState inspect(const QString &file)
{
    FileState s;
    {
        // The inner scope destroys q and db before closeOther removes the connection, since Qt
        // warns when a connection is removed while a handle to it is still alive.
        QSqlDatabase db = Database::openOther(QStringLiteral("inspect"), file, true);
        QSqlQuery q(db);
        // A file that is not a database makes exec or next fail, so the && chain leaves sound
        // false without reading any value.
        s.sound = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() && q.value(0).toString() == "ok" &&
                  Schema::version(db) > 0;
        if (s.sound && q.exec(QStringLiteral("SELECT COUNT(*) FROM bm_kh")) && q.next())
            s.members = q.value(0).toInt();
        if (s.sound && q.exec(QStringLiteral("SELECT qxqt FROM bm_yg WHERE BM = '000'")) && q.next())
            s.qxqt = q.value(0).toString();
    }
    Database::closeOther(QStringLiteral("inspect"));
    return s;
}

int members() { return Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM bm_kh")).toInt(); }

// Inserts count members in one committed transaction, with codes padded to six digits and a note
// of noteSize x's; e.g. from 750 gives code K000750 and name 客户750.
void addMembers(int from, int count, int noteSize = 10)
{
    Transaction tx;
    for (int i = from; i < from + count; ++i)
        Db::execSql(QStringLiteral("INSERT INTO bm_kh (BM, MC, BZ) VALUES (?, ?, ?)"),
                {QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                 QString(noteSize, QLatin1Char('x'))});
    ASSERT_TRUE(tx.commit());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets BF on every bm_gsxx row; the closing backups take their folder from it.
void setBF(const QString &bf) { Db::execSql(QStringLiteral("UPDATE bm_gsxx SET BF = ?"), {bf}); }

QStringList filesIn(const QString &folder)
{
    // Names only, hidden files included, sorted by name so that lists compare in a fixed order.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class BackupTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // The clock stays fixed for the whole test unless a test sets another time, so the backup
        // names are known in advance.
        Clock::setFixed(QDateTime(QDate(2025, 3, 14), QTime(18, 30, 5))); // a Friday
    }
    QString backupDir() const { return App::home().backupDir(); }
    // The menu's backup and restore run on a worker; the window (here the
    // test) goes on until the answer.
    void menuBackup()
    {
        // runMenuBackup returns once the job has started, and waitForIdle then lets its answer
        // reach the prompt.
        BackupActions::runMenuBackup(worker);
        ASSERT_TRUE(worker.waitForIdle());
    }
    void restore()
    {
        BackupActions::runRestore(worker);
        ASSERT_TRUE(worker.waitForIdle());
    }
    QObject window;
    // Declared after window, so it is made with window already in place and destroyed before it.
    Worker worker{&window};
};

TEST_F(BackupTest, ClosingBackupsWithoutAUsableFolderGoToTheHomeBackupFolder)
{
    // An empty BF, a folder that does not exist, and a Windows drive path all fall back to the
    // home's backup folder.
    for (const QString &bf : {QString(), QStringLiteral("/no/such/folder\\"), QStringLiteral("C:\\备份\\")}) {
        SCOPED_TRACE(bf.toStdString());
        setBF(bf);
        // The home's backup folder may have been deleted by hand: it is made again.
        QDir(backupDir()).removeRecursively();
        prompt->clear();

        // With true both the dated and the weekday backup are written; the cancelled close below,
        // with false, writes only the weekday one.
        BackupActions::runClosingBackups(true);

        // Exactly one message, the path message; no failure is reported.
        EXPECT_EQ(prompt->texts_shown(), QStringList{pathError});
        // The backup folder is made again and holds exactly the two backups, and both must inspect
        // as sound databases.
        EXPECT_EQ(filesIn(backupDir()), (QStringList{QStringLiteral("20250314.bak"), QStringLiteral("星期五.bak")}));
        EXPECT_TRUE(inspect(backupDir() + QStringLiteral("/20250314.bak")).sound);
        EXPECT_TRUE(inspect(backupDir() + QStringLiteral("/星期五.bak")).sound);
    }
}

TEST_F(BackupTest, ClosingBackupsGoToTheCompanyFolderWhateverItsEnding)
{
    QDir(homePath()).mkpath(QStringLiteral("公司备份"));
    const QString folder = homePath(QStringLiteral("公司备份"));
    // A trailing backslash, a trailing slash, no ending at all, and the folder's name with a
    // backslash all lead to the same folder.
    for (const QString &bf : {folder + QStringLiteral("\\"), folder + QStringLiteral("/"), folder,
                              QStringLiteral("公司备份\\")}) {
        SCOPED_TRACE(bf.toStdString());
        setBF(bf);
        // Both folders are emptied in each pass, so any file found comes from this pass.
        QDir(folder).removeRecursively();
        QDir(homePath()).mkpath(QStringLiteral("公司备份"));
        QDir(backupDir()).removeRecursively();
        prompt->clear();

        BackupActions::runClosingBackups(true);

        EXPECT_TRUE(prompt->shown.empty()) << prompt->texts_shown().join('|').toStdString();
        EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("20250314.bak"), QStringLiteral("星期五.bak")}));
        // Nothing goes to the home's backup folder when BF is usable.
        EXPECT_TRUE(filesIn(backupDir()).isEmpty());
    }
}

TEST_F(BackupTest, CancelledCloseWritesOnlyTheWeekdayBackup)
{
    BackupActions::runClosingBackups(false);
    EXPECT_TRUE(prompt->shown.empty());
    // A close that was called off writes only the weekday backup and shows nothing.
    EXPECT_EQ(filesIn(backupDir()), QStringList{QStringLiteral("星期五.bak")});
}

TEST_F(BackupTest, WeekdayBackupIsOverwrittenTheNextWeek)
{
    // A Monday; the second run a week later falls on the same weekday name.
    Clock::setFixed(QDateTime(QDate(2025, 3, 17), QTime(9, 0)));
    addMembers(1, 3);
    BackupActions::runClosingBackups(false);
    const QString monday = backupDir() + QStringLiteral("/星期一.bak");
    EXPECT_EQ(inspect(monday).members, members());

    Clock::setFixed(QDateTime(QDate(2025, 3, 24), QTime(9, 0)));
    addMembers(10, 5);
    BackupActions::runClosingBackups(false);

    // The second run replaced the Monday file, which now holds the members added since the first
    // run.
    EXPECT_EQ(inspect(monday).members, members());
    EXPECT_EQ(filesIn(backupDir()), QStringList{QStringLiteral("星期一.bak")}); // nothing left over beside it
    EXPECT_TRUE(prompt->shown.empty());
}

TEST_F(BackupTest, ClosingBackupsReportFailures)
{
    // With no database open, both backups fail: the path message comes first, then two failure
    // texts.
    Database::close();
    BackupActions::runClosingBackups(true);
    EXPECT_EQ(prompt->texts_shown(),
              (QStringList{pathError, QStringLiteral("备份失败！"), QStringLiteral("备份失败，请重试！")}));
}

TEST_F(BackupTest, MenuBackupAlwaysAppendsBak)
{
    struct Case { QString given, written; };
    // x.bak gets a second .bak, and 月底 gets one.
    for (const Case &c : {Case{QStringLiteral("x.bak"), QStringLiteral("x.bak.bak")},
                          Case{QStringLiteral("月底"), QStringLiteral("月底.bak")}}) {
        SCOPED_TRACE(c.given.toStdString());
        const QString target = homePath(c.written);
        writeFile(target, "an older file of that name"); // replaced, not refused
        prompt->clear();
        // chooseFile sets the answer of the next file dialog; after clear none is set, and the
        // dialog counts as cancelled, as in the run further down.
        prompt->chooseFile(homePath(c.given));

        menuBackup();

        EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("备份成功！")});
        EXPECT_TRUE(inspect(target).sound);
        // No file is written under the exact name that was chosen.
        EXPECT_FALSE(QFileInfo::exists(homePath(c.given)));
    }

    prompt->clear();
    const QStringList before = filesIn(homePath());
    menuBackup(); // cancelled
    EXPECT_TRUE(prompt->shown.empty());
    // The cancelled run wrote nothing into the folder.
    EXPECT_EQ(filesIn(homePath()), before);

    prompt->chooseFile(homePath(QStringLiteral("no/such/folder/x")));
    menuBackup();
    // A folder that does not exist fails with the retry message.
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("备份失败，请重试！")});
}

TEST_F(BackupTest, AMenuBackupRunsOffTheWindowsThreadWhichKeepsAnswering)
{
    // Twenty thousand members with 200-character notes make the copy last long enough for the
    // timer to fire while it runs.
    addMembers(1, 20000, 200);
    const int committed = members();
    QStringList progress;
    QObject::connect(&worker, &Worker::progressed, [&](int, int, const QString &text) { progress << text; });
    int ticksWhileBusy = 0;
    QTimer tick;
    // Ticks count only while the worker is busy, and they can fire only if the window's thread
    // keeps running its event loop during the copy.
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { ticksWhileBusy += worker.busy() ? 1 : 0; });
    tick.start();

    prompt->chooseFile(homePath(QStringLiteral("big")));
    BackupActions::runMenuBackup(worker);
    EXPECT_TRUE(worker.busy()); // back at once, the copy still running
    // A second request while it runs asks nothing and starts nothing.
    BackupActions::runMenuBackup(worker);
    // Only the first request opened a file dialog.
    EXPECT_EQ(prompt->fileDialogs.size(), 1);
    ASSERT_TRUE(worker.waitForIdle());

    EXPECT_GT(ticksWhileBusy, 0);
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("备份成功！")});
    // The copy holds every committed member.
    EXPECT_EQ(inspect(homePath(QStringLiteral("big.bak"))).members, committed);

    // A cancelled backup leaves no file, half-written or whole, and says nothing.
    prompt->clear();
    const QStringList before = filesIn(homePath());
    prompt->chooseFile(homePath(QStringLiteral("stopped")));
    BackupActions::runMenuBackup(worker);
    worker.cancel();
    ASSERT_TRUE(worker.waitForIdle());
    EXPECT_TRUE(prompt->shown.empty());
    // The cancelled run left the folder as it was, and the prompt recorded nothing.
    EXPECT_EQ(filesIn(homePath()), before);
}

TEST_F(BackupTest, ARestoreOnTheWorkerReportsItsStepsAndACancelKeepsTheData)
{
    addMembers(1, 3000, 200);
    const QString saved = homePath(QStringLiteral("saved.bak"));
    QString error;
    // copyDatabaseTo copies directly, with no worker and no prompt.
    ASSERT_TRUE(Backup::copyDatabaseTo(saved, &error)) << error.toStdString();
    const int inBackup = members();
    // Three members added after the backup, so inBackup + 3 shows that the restore did not happen.
    addMembers(5000, 3);

    // Cancelled during the copy-in: the open data stays as it was.
    bool cancelledInCopy = false;
    // Any report with a positive maximum and a value below it counts as mid-copy, and it triggers
    // the cancel.
    auto stopInCopy = QObject::connect(&worker, &Worker::progressed, [&](int value, int maximum, const QString &) {
        if (maximum > 0 && value < maximum) {
            cancelledInCopy = true;
            worker.cancel();
        }
    });
    prompt->chooseFile(saved);
    restore();
    // Disconnected, so that the next restore runs without being cancelled.
    QObject::disconnect(stopInCopy);
    // The cancel may come after the last part went over: then the restore is
    // whole and said so. Never half, never done but called off.
    EXPECT_TRUE(cancelledInCopy);
    // An empty prompt means the cancel took hold, and the data must still hold the three extra
    // members; otherwise the restore finished and said so.
    if (prompt->shown.empty())
        EXPECT_EQ(members(), inBackup + 3);
    else
        EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("成功恢复数据！")});

    QStringList steps;
    QObject::connect(&worker, &Worker::progressed, [&](int, int, const QString &text) {
        // Repeats of the same text are merged, so steps lists each step once, in order.
        if (steps.isEmpty() || steps.back() != text)
            steps << text;
    });
    prompt->clear();
    prompt->chooseFile(saved);
    restore();
    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("成功恢复数据！")});
    EXPECT_EQ(members(), inBackup);
    EXPECT_TRUE(steps.contains(QStringLiteral("正在检查备份文件…")));
    // The copy-in is the last step reported.
    EXPECT_EQ(steps.back(), QStringLiteral("正在恢复数据…"));
}

TEST_F(BackupTest, BackupWhileQueriesAndATransactionAreOpenHoldsTheCommittedRows)
{
    addMembers(1, 200);
    const int committed = members();

    // A forward-only read is halfway through and a transaction holds an uncommitted row while the
    // backup runs.
    QSqlQuery reading(Database::db());
    reading.setForwardOnly(true);
    ASSERT_TRUE(reading.exec(QStringLiteral("SELECT BM FROM bm_kh ORDER BY BM")));
    ASSERT_TRUE(reading.next());
    Transaction tx;
    Db::execSql(QStringLiteral("INSERT INTO bm_kh (BM, MC) VALUES ('未提交', '未提交')"));

    const QString target = homePath(QStringLiteral("while-busy.bak"));
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(target, &error)) << error.toStdString();

    const FileState copy = inspect(target);
    EXPECT_TRUE(copy.sound);
    // Only committed rows are in the copy; the uncommitted one is missing.
    EXPECT_EQ(copy.members, committed);
    // The read on the program's connection can still step after the backup.
    EXPECT_TRUE(reading.next()); // the program's own work goes on undisturbed
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(members(), committed + 1);

    // Never over the file in use.
    EXPECT_FALSE(Backup::copyDatabaseTo(Database::file(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(members(), committed + 1);
}

TEST_F(BackupTest, RestoreRefusesFilesItCannotTakeAndChangesNothing)
{
    // Enough rows that the middle of the file holds them.
    addMembers(1, 1500);
    const int before = members();
    const QString sound = homePath(QStringLiteral("sound.bak"));
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(sound, &error)) << error.toStdString();
    const QByteArray soundBytes = readFile(sound);

    // Copies sound under name and changes the copy with one statement on a connection of its own,
    // closed again before the copy is used.
    const auto variant = [&](const QString &name, const QString &sql) {
        const QString file = homePath(name);
        QFile::copy(sound, file);
        {
            QSqlDatabase db = Database::openOther(QStringLiteral("variant"), file, false);
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        Database::closeOther(QStringLiteral("variant"));
    };
    // foreign.bak lacks the schema table, tables-missing.bak lacks bm_kh, and newer.bak claims a
    // version one above currentVersion.
    variant(QStringLiteral("foreign.bak"), QStringLiteral("DROP TABLE helan_schema"));
    variant(QStringLiteral("tables-missing.bak"), QStringLiteral("DROP TABLE bm_kh"));
    variant(QStringLiteral("newer.bak"), QStringLiteral("UPDATE helan_schema SET version = %1").arg(Schema::currentVersion + 1));
    writeFile(homePath(QStringLiteral("text.bak")), "这不是数据库，只是一些文字。 not a database at all");
    writeFile(homePath(QStringLiteral("empty.bak")), QByteArray());
    // Only the first third of the sound file.
    writeFile(homePath(QStringLiteral("truncated.bak")), soundBytes.left(soundBytes.size() / 3));
    // A page in the middle overwritten, the header and every other page intact.
    QByteArray page = soundBytes;
    const int pageBytes = 4096;
    // The middle is rounded down to a page boundary: for 40 pages (163840 bytes), 163840 / 4096 /
    // 2 = 20, so the page at byte 81920 is overwritten with 0x5a bytes.
    const qsizetype middle = (page.size() / pageBytes / 2) * pageBytes;
    page.replace(middle, pageBytes, QByteArray(pageBytes, '\x5a'));
    writeFile(homePath(QStringLiteral("page.bak")), page);
    // One member's code changed inside its row, the index still naming the old
    // one: the tree is sound, only the full check sees the row is not.
    QByteArray row = soundBytes;
    // The code and the name lie side by side in the row's record, so the pair is found in the raw
    // bytes. Its first byte becomes 'Z', which keeps the record's length while the index still
    // holds K000750.
    const QByteArray code = QStringLiteral("K000750客户750").toUtf8();
    const qsizetype at = row.indexOf(code);
    ASSERT_GE(at, 0);
    row[at] = 'Z';
    writeFile(homePath(QStringLiteral("row.bak")), row);

    // The only refusal whose message also names the chosen file.
    const QString newer = QStringLiteral("数据文件的版本比本程序新，请升级程序后再打开。");
    struct Case
    {
        const char *name;
        QString shownStart;
    };
    // missing.bak is never written, so readFile gives an empty array for it both before and after.
    for (const Case &c : {Case{"text.bak", restoreFailed}, Case{"empty.bak", restoreFailed},
                          Case{"foreign.bak", restoreFailed}, Case{"tables-missing.bak", restoreFailed},
                          Case{"truncated.bak", restoreFailed}, Case{"page.bak", restoreFailed},
                          Case{"row.bak", restoreFailed}, Case{"missing.bak", restoreFailed},
                          Case{"newer.bak", newer}}) {
        SCOPED_TRACE(c.name);
        const QString chosen = homePath(QString::fromLatin1(c.name));
        const QByteArray chosenBytes = readFile(chosen);
        prompt->clear();
        prompt->chooseFile(chosen);

        restore();

        // Exactly one message for each refused file.
        ASSERT_EQ(prompt->shown.size(), 1u);
        EXPECT_TRUE(prompt->last().startsWith(c.shownStart)) << prompt->last().toStdString();
        // The reason follows the message.
        EXPECT_GT(prompt->last().size(), c.shownStart.size());
        if (c.shownStart == newer)
            EXPECT_TRUE(prompt->last().contains(chosen));
        // After each refusal the program's file is still open and unchanged, the chosen file is
        // untouched, no safety copy was kept, and no temporary file lies beside the database.
        ASSERT_TRUE(Database::isOpen());
        EXPECT_EQ(members(), before);
        EXPECT_EQ(readFile(chosen), chosenBytes);
        EXPECT_TRUE(filesIn(backupDir()).isEmpty()); // nothing was replaced, so nothing kept
        EXPECT_EQ(filesIn(QFileInfo(Database::file()).absolutePath()).filter(QStringLiteral(".tmp")), QStringList());
    }

    prompt->clear();
    restore(); // cancelled
    // A restore whose dialog is cancelled shows nothing.
    EXPECT_TRUE(prompt->shown.empty());
}

TEST_F(BackupTest, RestoreBringsBackTheBackupAndKeepsTheReplacedData)
{
    // Logging in fills the session's qxqt from the database.
    loginAs(QStringLiteral("000"));
    addMembers(1, 2);
    const QString saved = backupDir() + QStringLiteral("/20250314.bak");
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(saved, &error)) << error.toStdString();
    const int inBackup = members();
    const QString rightsInBackup = App::session().qxqt;

    addMembers(100, 7);
    // The rights change after the backup and the user logs in again, so the session holds the new
    // value until the restore.
    Db::execSql(QStringLiteral("UPDATE bm_yg SET qxqt = 'QX-10,' WHERE BM = '000'"));
    loginAs(QStringLiteral("000"));
    const int replaced = members();
    const QString file = Database::file();

    prompt->chooseFile(saved);
    restore();

    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("成功恢复数据！")});
    ASSERT_TRUE(Database::isOpen());
    // The restore keeps the same file path open.
    EXPECT_EQ(Database::file(), file);
    EXPECT_EQ(members(), inBackup);
    // The session now carries the backup's rights, so it was read again after the restore.
    EXPECT_EQ(App::session().qxqt, rightsInBackup);
    // The restored database runs in WAL mode.
    EXPECT_EQ(Db::scalarSql(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    addMembers(500, 1); // writable again
    // No temporary or old file is left beside it.
    EXPECT_EQ(filesIn(QFileInfo(file).absolutePath()).filter(QRegularExpression(QStringLiteral("tmp|old"))),
              QStringList());

    // The safety copy is named by the fixed clock's date and time, and holds the replaced data
    // with the changed rights.
    const QString safety = backupDir() + QStringLiteral("/恢复前_20250314_183005.bak");
    const FileState kept = inspect(safety);
    EXPECT_TRUE(kept.sound);
    EXPECT_EQ(kept.members, replaced);
    EXPECT_EQ(kept.qxqt, QStringLiteral("QX-10,"));
    EXPECT_EQ(inspect(saved).members, inBackup); // the backup itself is left as it was
}

// The inode of a file: the same file, not merely one of the same name.
ino_t inode(const QString &path)
{
    struct stat st {};
    // 0 when stat fails, e.g. when the file is missing.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(BackupTest, TwoRestoresWithinOneSecondKeepBothReplacedFiles)
{
    const QString saved = homePath(QStringLiteral("saved.bak"));
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(saved, &error)) << error.toStdString();
    addMembers(1, 5);
    const int first = members();

    prompt->chooseFile(saved);
    restore();
    addMembers(100, 2);
    const int second = members();
    prompt->chooseFile(saved);
    restore(); // the clock stands still: the same second

    EXPECT_EQ(prompt->texts_shown(), (QStringList{QStringLiteral("成功恢复数据！"), QStringLiteral("成功恢复数据！")}));
    // The second safety copy in the same second gets _2 rather than overwriting the first.
    EXPECT_EQ(filesIn(backupDir()),
              (QStringList{QStringLiteral("恢复前_20250314_183005.bak"), QStringLiteral("恢复前_20250314_183005_2.bak")}));
    EXPECT_EQ(inspect(backupDir() + QStringLiteral("/恢复前_20250314_183005.bak")).members, first);
    EXPECT_EQ(inspect(backupDir() + QStringLiteral("/恢复前_20250314_183005_2.bak")).members, second);
}

TEST_F(BackupTest, AnotherProgramOnTheFileSeesTheRestoredDataAndSavesIntoIt)
{
    const QString saved = homePath(QStringLiteral("saved.bak"));
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(saved, &error)) << error.toStdString();
    const int inBackup = members();
    addMembers(1, 5);
    const QString file = Database::file();
    const ino_t before = inode(file);

    // A second counter with the same file open (another program, or [dbdz]).
    {
        // A second connection on the same file, apart from the program's, stays open through the
        // restore.
        QSqlDatabase other = Database::openOther(QStringLiteral("second_counter"), file, false);
        QSqlQuery q(other);
        // Waits up to five seconds on locks held by the other connection.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA busy_timeout=5000")));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM bm_kh")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), inBackup + 5);
        // Ends the read, so that no statement is open on this connection during the restore.
        q.finish();

        prompt->chooseFile(saved);
        restore();
        ASSERT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("成功恢复数据！")});

        // The same connection, without reopening, sees the restored rows.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM bm_kh")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), inBackup);
        q.finish();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO bm_kh (BM, MC) VALUES ('B0001', '另一台')")));
    }
    Database::closeOther(QStringLiteral("second_counter"));

    // Its save landed in the file this program has open, not in a replaced one.
    EXPECT_EQ(members(), inBackup + 1);
    // The file keeps its inode, so the restore wrote into it rather than putting another file in
    // its place.
    EXPECT_EQ(inode(file), before);
    Database::close();
    // Reopening shows the other connection's insert is in the file on disk.
    ASSERT_TRUE(Database::open(file)) << Database::lastError().toStdString();
    EXPECT_EQ(members(), inBackup + 1);
}

TEST_F(BackupTest, ABackupOfAnOlderVersionIsBroughtUpToDate)
{
    const QString old = homePath(QStringLiteral("old.bak"));
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(old, &error)) << error.toStdString();
    {
        QSqlDatabase db = Database::openOther(QStringLiteral("old"), old, false);
        QSqlQuery q(db);
        // Dropping DLLP and setting version 3 makes the copy look like one made by an older
        // schema.
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE bm_yg DROP COLUMN DLLP"))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE helan_schema SET version = 3")));
    }
    Database::closeOther(QStringLiteral("old"));

    prompt->chooseFile(old);
    restore();

    EXPECT_EQ(prompt->texts_shown(), QStringList{QStringLiteral("成功恢复数据！")});
    EXPECT_EQ(Schema::version(Database::db()), Schema::currentVersion);
    // The column exists again after the upgrade.
    EXPECT_NO_THROW(Db::execSql(QStringLiteral("UPDATE bm_yg SET DLLP = NULL")));
}

TEST_F(BackupTest, CompactionShrinksTheFileAndTheProgramWorksOn)
{
    // Each TRUNCATE checkpoint empties the log, so the file sizes measure the database alone.
    Db::execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 delivered = QFileInfo(Database::file()).size();
    addMembers(1, 3000, 400);
    Db::execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // Deleting the rows leaves free pages, and the file does not shrink.
    Db::execSql(QStringLiteral("DELETE FROM bm_kh WHERE BM LIKE 'K%'"));
    Db::execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 grown = QFileInfo(Database::file()).size();

    // With the answer No, only the question is shown and the file keeps its size.
    prompt->answer(Prompt::Answer::No);
    BackupActions::runCompaction();
    EXPECT_EQ(QFileInfo(Database::file()).size(), grown);
    ASSERT_EQ(prompt->shown.size(), 1u);
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("您确信要压缩、修复帐套吗？"));
    EXPECT_EQ(prompt->shown[0].caption, QStringLiteral("提示"));

    prompt->clear();
    prompt->answer(Prompt::Answer::Yes);
    BackupActions::runCompaction();
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_EQ(prompt->shown[1].text, QStringLiteral("帐套压缩修复成功！"));
    EXPECT_EQ(prompt->shown[1].caption, QStringLiteral("提示"));
    // The growth left after compaction must be under a quarter of the growth before it.
    EXPECT_LT(QFileInfo(Database::file()).size() - delivered, (grown - delivered) / 4);
    // The one row left is the only member whose code does not start with K.
    EXPECT_EQ(members(), 1);
    addMembers(1, 5);
    EXPECT_EQ(members(), 6);
}

TEST_F(BackupTest, CompactionReportsWhyItFailed)
{
    Transaction tx; // a rebuild cannot run inside an open transaction
    prompt->answer(Prompt::Answer::Yes);
    BackupActions::runCompaction();
    ASSERT_EQ(prompt->shown.size(), 2u);
    EXPECT_TRUE(prompt->shown[1].text.startsWith(QStringLiteral("帐套压缩修复失败，原因：")));
    EXPECT_GT(prompt->shown[1].text.size(), QStringLiteral("帐套压缩修复失败，原因：").size());
    // The failure carries a caption ending in a colon and a warning icon.
    EXPECT_EQ(prompt->shown[1].caption, QStringLiteral("提示："));
    EXPECT_EQ(prompt->shown[1].icon, Prompt::Icon::Warning);
}

} // namespace

// A backup holds every member: it is the owner's alone. A restore writes the
// whole database through the log; the log is cut back at once, not when the
// program closes.
TEST_F(BackupTest, BackupsAreTheOwnersAloneAndARestoreLeavesNoLargeLog)
{
    loginAs(QStringLiteral("000"));
    addMembers(1, 2000, 300);
    const QString saved = backupDir() + QStringLiteral("/20250314.bak");
    QString error;
    ASSERT_TRUE(Backup::copyDatabaseTo(saved, &error)) << error.toStdString();
    // The backup is readable and writable by its owner only.
    EXPECT_EQ(QFile::permissions(saved), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // restoreFrom runs directly, with no worker and no prompt.
    ASSERT_TRUE(Backup::restoreFrom(saved));
    const QString wal = Database::file() + QStringLiteral("-wal");
    // The log left after the restore is under a quarter of the database's size.
    EXPECT_LT(QFileInfo(wal).size(), QFileInfo(Database::file()).size() / 4)
        << QFileInfo(wal).size() << " of " << QFileInfo(Database::file()).size();
    // journal_size_limit is 64 MiB, counted as 64 × 1024 × 1024 bytes.
    EXPECT_EQ(Db::scalarSql(QStringLiteral("PRAGMA journal_size_limit")).toLongLong(), 64LL * 1024 * 1024);
}
