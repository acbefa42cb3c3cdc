/*
 * Checks Home against a fresh temporary folder for each test: the lock that keeps one program per
 * home, the first start that delivers a database, the removal of files left by interrupted writes,
 * and the permissions of what the home creates. The HomeTest fixture resets the App state before
 * and after each test, and closes the Database first, so no connection or session carries over
 * into the next test. Most tests build a Home on the fixture's folder, call takeLock, prepare or
 * removeLeftovers, and then check the files on disk or open the database.
 */
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/home.h"
#include "core/session.h"
#include "core/settings.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Replaces the file's whole content with bytes, and an empty array leaves an empty file.
// ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on but is
// marked failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class HomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Shared application state left by an earlier test is cleared before this one starts.
        App::reset();
    }
    void TearDown() override
    {
        // The connection is closed before the reset and before dir, a member, deletes the
        // temporary folder with the fixture, so no database in that folder is still open when it
        // goes.
        Database::close();
        App::reset();
    }
    // Absolute path inside the temporary folder, where relative may hold subfolders, e.g. "data/x"
    // gives dir.path() + "/data/x".
    QString at(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QTemporaryDir dir;
};

// ---- the one-program-per-home lock

TEST_F(HomeTest, ALockLeftByACrashIsTakenOver)
{
    // A process that has ended, for a lock written by a program that died.
    QProcess gone;
    // `true` exits at once, and its pid is read between waitForStarted and waitForFinished,
    // because QProcess reports no pid once the process has ended.
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());

    struct Case
    {
        const char *what;
        QByteArray content;
    };
    // Each case is written in turn over the same lock file. The third holds a pid line, a name
    // line and this machine's host name, so it looks like a lock from this host whose process has
    // ended.
    const Case cases[] = {
        {"empty (crash while it was written)", QByteArray()},
        {"unreadable garbage", QByteArray("\xff\xfe garbage")},
        {"of a process that is gone",
         QByteArray::number(deadPid) + "\nhelan\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
    };
    const Home home(dir.path());
    // The QLockFile is made anew in each pass and unlocks when it is destroyed at the end of the
    // pass, so the next case meets no holder.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(home.lockFile(), c.content);
        QLockFile lock(home.lockFile());
        // All three contents are expected to be taken over: an empty or unparsable file is treated
        // like one whose owner has died.
        const Outcome taken = home.takeLock(lock);
        EXPECT_TRUE(taken.ok) << taken.text().toStdString();
        EXPECT_TRUE(lock.isLocked());
    }
}

TEST_F(HomeTest, ARunningProgramKeepsItsLock)
{
    const Home home(dir.path());
    QLockFile first(home.lockFile());
    // first keeps the lock until the unlock further down.
    ASSERT_TRUE(home.takeLock(first).ok);

    QLockFile second(home.lockFile());
    // A second QLockFile, even in the same process, is refused with the already-running message,
    // and the existing lock file stays on disk.
    const Outcome refused = home.takeLock(second);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, QStringLiteral("程序已运行！"));
    EXPECT_TRUE(QFileInfo::exists(home.lockFile()));

    // An empty lock file that a living program holds (it is still writing it) stays too.
    first.unlock();
    writeFile(home.lockFile(), QByteArray());
    // The test itself holds an exclusive, non-blocking flock on the empty file, so the file has a
    // living holder; takeLock must refuse rather than read the emptiness as a crash.
    const int fd = ::open(QFile::encodeName(home.lockFile()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QLockFile third(home.lockFile());
    EXPECT_EQ(home.takeLock(third).message, QStringLiteral("程序已运行！"));
    ::close(fd);
}

TEST_F(HomeTest, AHomeThatCannotBeWrittenIsSaidSo)
{
    // A home below a plain file can never be made, whoever runs the test.
    writeFile(at(QStringLiteral("plain")), "x");
    // plain is a file, so the folder plain/home can never be created; the message names the home's
    // root.
    const Home below(at(QStringLiteral("plain/home")));
    QLockFile lock(below.lockFile());
    EXPECT_EQ(below.takeLock(lock).message, QStringLiteral("程序目录不可写：") + below.root());

    // A process running as root ignores permission bits, so the read-only case below would not
    // fail for it.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator writes into read-only folders";
    QDir().mkpath(at(QStringLiteral("ro")));
    // The owner may list and enter the folder but not write into it.
    QFile::setPermissions(at(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
    const Home readOnly(at(QStringLiteral("ro")));
    QLockFile roLock(readOnly.lockFile());
    EXPECT_EQ(readOnly.takeLock(roLock).message, QStringLiteral("程序目录不可写：") + readOnly.root());
    // Write permission is given back so that QTemporaryDir can delete the folder when the fixture
    // ends.
    QFile::setPermissions(at(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---- the first start

TEST_F(HomeTest, AFirstStartInterruptedByACrashIsCompletedNextTime)
{
    // What a crash while the delivered database was being built leaves: the
    // data folder with a half-built database under its temporary name.
    const Home home(dir.path());
    QDir().mkpath(at(QStringLiteral("data")));
    // A hidden temporary name made from the database's name plus a hex part, with a journal beside
    // it; prepare has to look past both and leave a complete database.
    writeFile(at(QStringLiteral("data/.data.db.0badf00d.tmp")), QByteArray(8192, '\0'));
    writeFile(at(QStringLiteral("data/.data.db.0badf00d.tmp-journal")), "half");

    QString error;
    ASSERT_TRUE(home.prepare(&error)) << error.toStdString();
    // defaultDataFile is expected to open at the current schema version after prepare, whatever
    // lay in the folder.
    ASSERT_TRUE(Database::open(home.defaultDataFile())) << Database::lastError().toStdString();
    EXPECT_EQ(Schema::version(Database::db()), Schema::currentVersion);
    // A row of the delivered data, which shows that the file holds its delivered content and not
    // only an empty schema.
    EXPECT_EQ(Db::scalarSql(QStringLiteral("SELECT DLMC FROM bm_yg WHERE BM = '000'")).toString(), QStringLiteral("sa"));
}

TEST_F(HomeTest, AHomeInUseThatLostItsDatabaseGetsNoEmptyOne)
{
    const Home home(dir.path());
    QDir().mkpath(at(QStringLiteral("data")));
    // Writing a setting creates the ini file, so the home reads as one that was in use before,
    // although its data folder holds no database.
    Settings(home.iniFile()).setInt(QStringLiteral("dl"), QStringLiteral("cs"), 12);
    QString error;
    ASSERT_TRUE(home.prepare(&error)) << error.toStdString();
    // prepare succeeds but creates no database file for a home that was already in use.
    EXPECT_FALSE(QFileInfo::exists(home.defaultDataFile()));
    EXPECT_FALSE(Database::open(home.defaultDataFile()));
    // The failed open is classified as Missing, and no empty file is created.
    EXPECT_EQ(Database::lastProblem(), Database::Problem::Missing);
}

TEST_F(HomeTest, TheDeliveredDatabaseAppearsWholeUnderItsName)
{
    const QString file = at(QStringLiteral("new/data.db"));
    QDir().mkpath(at(QStringLiteral("new")));
    QString error;
    ASSERT_TRUE(Database::createDelivered(file, &error)) << error.toStdString();
    // Nothing beside it: no journal, no temporary file.
    EXPECT_EQ(QDir(at(QStringLiteral("new"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.db")});
    ASSERT_TRUE(Database::open(file)) << Database::lastError().toStdString();
    EXPECT_EQ(Schema::version(Database::db()), Schema::currentVersion);
    // The delivered file carries rows in gg_dj, not only tables.
    EXPECT_GT(Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM gg_dj")).toInt(), 0);
}

// ---- leftovers of interrupted work

TEST_F(HomeTest, LeftoversOfInterruptedWorkAreRemovedAndNothingElse)
{
    const Home home(dir.path());
    // elsewhere holds a database outside the home, named by the argument of removeLeftovers.
    for (const char *folder : {"data", "backup", "elsewhere"})
        QDir().mkpath(at(QString::fromLatin1(folder)));
    // Each leftover is a dot, the full name of a file, a dot, eight hex digits and .tmp, with
    // -journal after it for a journal; e.g. .data.db.00ff00ff.tmp goes with data.db. Non-Latin
    // names match too.
    const QStringList leftovers = {
        QStringLiteral(".Default.ini.1a2b3c4d.tmp"),           QStringLiteral("data/.data.db.00ff00ff.tmp"),
        QStringLiteral("data/.data.db.00ff00ff.tmp-journal"), QStringLiteral("backup/.星期五.bak.deadbeef.tmp"),
        QStringLiteral("backup/.恢复前_20250314_183005.bak.0000abcd.tmp"),
    };
    // Each kept name misses that pattern in one way: x.tmp has no leading dot, .a.bak.xyz.tmp has
    // no eight hex digits, .data.db.12345678.tmp.old has text after .tmp, and .hidden has no .tmp
    // at all. data.db-wal is live data.
    const QStringList kept = {
        QStringLiteral("Default.ini"),          QStringLiteral("data/data.db"),       QStringLiteral("data/data.db-wal"),
        QStringLiteral("backup/星期五.bak"),     QStringLiteral("backup/x.tmp"),        QStringLiteral("backup/.hidden"),
        QStringLiteral("backup/.a.bak.xyz.tmp"), QStringLiteral("data/.data.db.12345678.tmp.old"),
    };
    // Every file gets the same content, so only the name decides what goes.
    for (const QString &f : leftovers + kept)
        writeFile(at(f), "x");
    // Beside a database kept elsewhere another program may be at work: only old leftovers go.
    const QString fresh = at(QStringLiteral("elsewhere/.shared.db.11111111.tmp"));
    const QString stale = at(QStringLiteral("elsewhere/.shared.db.22222222.tmp"));
    writeFile(fresh, "x");
    writeFile(stale, "x");
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // stale is set two hours back, while fresh keeps the time it was written, so age is the
        // only difference between the two.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 3600), QFileDevice::FileModificationTime));
    }

    // Files in the home's own folders are removed however new they are, but beside the outside
    // database only the old one goes.
    const QStringList removed = home.removeLeftovers(at(QStringLiteral("elsewhere/shared.db")));

    for (const QString &f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(at(f))) << f.toStdString();
    for (const QString &f : kept)
        EXPECT_TRUE(QFileInfo::exists(at(f))) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(stale));
    // The returned list holds each removed file: the five leftovers and the stale file, six in
    // all.
    EXPECT_EQ(removed.size(), leftovers.size() + 1);
}

} // namespace

// ---- who may read the home

namespace {
// An empty set of flags when the path does not exist, so a missing file fails the comparison.
QFile::Permissions permissionsOf(const QString &path) { return QFile::permissions(path); }
// Read and write for the owner, with no group or other bits. Qt sets the *User flags alongside the
// *Owner flags when the current user owns the file, so both appear.
const QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
// Folders also need execute so that they can be entered.
const QFile::Permissions ownerFolder = ownerFile | QFile::ExeOwner | QFile::ExeUser;
} // namespace

// Members' phones, addresses and ID numbers: a new home, its folders, the
// delivered files and the database with its log are the owner's alone.
TEST_F(HomeTest, ANewHomeAndWhatTheProgramWritesThereAreTheOwnersAlone)
{
    // Neither new nor new/home exists yet, so the home creates both, and both must come out
    // owner-only.
    const Home home(at(QStringLiteral("new/home")));
    QLockFile lock(home.lockFile());
    // The Outcome is tested as a bool here.
    ASSERT_TRUE(home.takeLock(lock));
    QString error;
    ASSERT_TRUE(home.prepare(&error)) << error.toStdString();
    ASSERT_TRUE(Database::open(home.defaultDataFile())) << Database::lastError().toStdString();
    // The insert goes through the log, so the -wal file exists beside the database when its
    // permissions are checked.
    Db::execSql(QStringLiteral("INSERT INTO bm_xm (BM, MC) VALUES ('x', 'x')"));

    // Every folder the home created is checked, including the parent new.
    for (const QString &folder : {at(QStringLiteral("new")), at(QStringLiteral("new/home")),
                                  home.path(QStringLiteral("data")), home.path(QStringLiteral("PrintFormat")),
                                  home.backupDir()})
        EXPECT_EQ(permissionsOf(folder), ownerFolder) << folder.toStdString();
    QStringList files{home.defaultDataFile(), home.defaultDataFile() + QStringLiteral("-wal")};
    // Only the files directly in PrintFormat are taken; the iterator is not recursive.
    QDirIterator delivered(home.path(QStringLiteral("PrintFormat")), QDir::Files);
    while (delivered.hasNext())
        files << delivered.next();
    // The list must hold more than the two database files, so PrintFormat did receive delivered
    // files.
    ASSERT_GT(files.size(), 2);
    for (const QString &file : files)
        EXPECT_EQ(permissionsOf(file), ownerFile) << file.toStdString();
}

// A folder the user made, or shares on purpose, keeps what the user gave it.
TEST_F(HomeTest, AFolderThatExistedKeepsItsOwnPermissions)
{
    // Group and others may read and enter, as in a folder that a user shares.
    const QFile::Permissions shared = ownerFolder | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(dir.path(), shared);
    const Home home(dir.path());
    QString error;
    ASSERT_TRUE(home.prepare(&error)) << error.toStdString();
    // The existing folder keeps the bits given above, while data, which prepare created, is
    // owner-only.
    EXPECT_EQ(permissionsOf(dir.path()), shared);
    EXPECT_EQ(permissionsOf(home.path(QStringLiteral("data"))), ownerFolder);
}
