// Crash test: a child process (this test binary again, running
// Soundness.CrashChild) runs a seeded sequence of user operations on a store
// of its own and is killed with SIGKILL — at a random moment, or from inside
// SQLite at the k-th row change or the k-th commit of a booking. The child
// logs "begin i" / "end i" around each operation (written straight to the
// file, so they survive the kill). After each kill the parent opens the
// child's database as the program would (recovering its journal), checks
// PRAGMA integrity_check and compares every balance with the reference run of
// the same sequence: the state after the last operation that ended, or, for
// the operation under way, any state it passes through when it commits.
// Kills land inside a transaction (the k-th row change), inside a commit, just
// after an action of the program returned (committed, its "end" not logged)
// and at random moments.
//
// SOUNDNESS_KILLS (default 300) and SOUNDNESS_CRASH_OPS (operations per
// sequence, default 30) set the budget; scripts/soundness_long.sh runs more.
#include "soundness/sound_home.h"
#include "soundness/sound_runner.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/home.h"
#include "core/session.h"
#include "support/scripted_prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sqlite3.h>
#include <unistd.h>

using namespace Soundness;

namespace {

int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int n = qgetenv(name).toInt(&ok);
    return ok && n >= 0 ? n : fallback;
}

// ---- The child ----

int g_log = -1;
long long g_killAt = 0;
long long g_count = 0;

void logLine(const QByteArray &line)
{
    const QByteArray l = line + '\n';
    // One write per line straight to the file: it survives the kill.
    if (::write(g_log, l.constData(), size_t(l.size())) != l.size())
        std::abort();
}

void killOnChange(void *, int, const char *, const char *, sqlite3_int64)
{
    if (++g_count == g_killAt)
        std::raise(SIGKILL);
}

int killOnCommit(void *)
{
    if (++g_count == g_killAt)
        std::raise(SIGKILL);
    return 0;
}

sqlite3 *handle()
{
    const QVariant v = Database::db().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A copy of the prepared store, opened as the program opens its home, logged in as the administrator.
class StoreCopy
{
public:
    StoreCopy(const QString &templateDir, const QString &home)
    {
        QDir().mkpath(home + QStringLiteral("/data"));
        for (const QString &f : {QStringLiteral("Default.ini"), QStringLiteral("data/data.db")})
            if (QFile::exists(templateDir + QLatin1Char('/') + f))
                QFile::copy(templateDir + QLatin1Char('/') + f, home + QLatin1Char('/') + f);
        open(home);
    }
    explicit StoreCopy(const QString &home) { open(home); }
    ~StoreCopy()
    {
        Database::close();
        App::reset();
        Clock::clearFixed();
    }
    bool ok = false;

private:
    void open(const QString &home)
    {
        App::reset();
        App::setHome(home);
        QString error;
        ok = App::home().prepare(&error) && Database::open(App::home().defaultDataFile());
        if (!ok)
            return;
        Session &s = App::session();
        s.currentUserCode = QStringLiteral("000");
        s.currentUserName = Db::scalarSql(QStringLiteral("SELECT MC FROM bm_yg WHERE BM = '000'")).toString();
        s.currentUserRights = Db::scalarSql(QStringLiteral("SELECT qxqt FROM bm_yg WHERE BM = '000'")).toString();
        s.refreshUserRow();
    }
    ScriptedPrompt m_prompt;
};

// ---- The parent ----

// The fixture's store with what the sequences need, made once and copied for every run.
QString makeTemplate(const QString &dir)
{
    SoundHome home;
    Soundness::Runner runner;
    runner.prepareStore();
    Database::close();
    QDir().mkpath(dir + QStringLiteral("/data"));
    QFile::copy(home.home() + QStringLiteral("/data/data.db"), dir + QStringLiteral("/data/data.db"));
    QFile::copy(home.home() + QStringLiteral("/Default.ini"), dir + QStringLiteral("/Default.ini"));
    return dir;
}

struct Reference
{
    // states[i]: the state before operation i (and after the last one at the end);
    // passing[i]: every state operation i commits on its way.
    std::vector<MoneyState> states;
    std::vector<std::vector<MoneyState>> passing;
    double millis = 0;
    long long changes = 0; // row changes and commits the whole sequence makes
    long long commits = 0;
    long long actions = 0; // actions of the program (a save, a step, an audit …)
};

Reference referenceRun(const QString &templateDir, const QString &home, quint64 seed, int count, QString *failure)
{
    Reference ref;
    StoreCopy store(templateDir, home);
    if (!store.ok) {
        *failure = QStringLiteral("the store copy could not be opened");
        return ref;
    }
    Runner runner;
    runner.startModel();
    const std::vector<Op> ops = opsFromSeed(seed, count);
    runner.settled = [&] { ref.passing.back().push_back(MoneyState::read()); };
    sqlite3 *db = handle();
    g_killAt = 0;
    g_count = 0;
    long long commits = 0;
    sqlite3_update_hook(db, killOnChange, nullptr);
    sqlite3_commit_hook(
        db, [](void *c) { ++*static_cast<long long *>(c); return 0; }, &commits);
    QElapsedTimer timer;
    timer.start();
    for (const Op &op : ops) {
        ref.states.push_back(MoneyState::read());
        ref.passing.emplace_back();
        const QString f = runner.run(op);
        if (!f.isEmpty() && failure->isEmpty())
            *failure = QStringLiteral("seed %1: %2").arg(seed).arg(f);
    }
    ref.millis = timer.elapsed();
    sqlite3_update_hook(db, nullptr, nullptr);
    sqlite3_commit_hook(db, nullptr, nullptr);
    ref.changes = g_count;
    ref.commits = commits;
    ref.actions = runner.steps();
    ref.states.push_back(MoneyState::read());
    return ref;
}

struct ChildLog
{
    QString home;
    bool ready = false;
    bool done = false;
    int lastBegun = -1;
    int lastEnded = -1;
};

ChildLog readLog(const QString &file)
{
    ChildLog log;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return log;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("home "))
            log.home = QString::fromUtf8(line.mid(5));
        else if (line == "ready")
            log.ready = true;
        else if (line == "done")
            log.done = true;
        else if (line.startsWith("begin "))
            log.lastBegun = line.mid(6).toInt();
        else if (line.startsWith("end "))
            log.lastEnded = line.mid(4).toInt();
    }
    return log;
}

bool sameState(const MoneyState &a, const MoneyState &b) { return MoneyState::diff(a, b).isEmpty(); }

} // namespace

// Runs in the child only (the parent sets SOUNDNESS_CHILD); skipped otherwise.
TEST(Soundness, CrashChild)
{
    if (qgetenv("SOUNDNESS_CHILD") != "1")
        GTEST_SKIP() << "runs as the crash test's child process";
    g_log = ::open(qgetenv("SOUNDNESS_LOG").constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(g_log, 0);
    const QString home = QString::fromUtf8(qgetenv("SOUNDNESS_HOME"));
    logLine("home " + home.toUtf8());
    StoreCopy store(QString::fromUtf8(qgetenv("SOUNDNESS_TEMPLATE")), home);
    ASSERT_TRUE(store.ok);
    Runner runner;
    runner.startModel();
    g_killAt = qgetenv("SOUNDNESS_KILL_AT").toLongLong();
    g_count = 0;
    const QByteArray mode = qgetenv("SOUNDNESS_KILL_MODE");
    sqlite3 *db = handle();
    ASSERT_NE(db, nullptr);
    if (mode == "change")
        sqlite3_update_hook(db, killOnChange, nullptr);
    else if (mode == "commit")
        sqlite3_commit_hook(db, killOnCommit, nullptr);
    else if (mode == "after")
        runner.settled = [] { killOnCommit(nullptr); }; // the action returned, its commit done, "end" not yet logged
    runner.beforeOp = [](int i) { logLine("begin " + QByteArray::number(i)); };
    runner.afterOp = [](int i) { logLine("end " + QByteArray::number(i)); };
    logLine("ready");
    for (const Op &op : opsFromSeed(qgetenv("SOUNDNESS_SEED").toULongLong(), envNumber("SOUNDNESS_CRASH_OPS", 30)))
        runner.run(op);
    logLine("done");
}

TEST(Soundness, KilledAtAnyMomentTheDatabaseHoldsWhatCommitted)
{
    if (qgetenv("SOUNDNESS_CHILD") == "1")
        GTEST_SKIP();
    const int kills = envNumber("SOUNDNESS_KILLS", 300);
    const int count = envNumber("SOUNDNESS_CRASH_OPS", 30);
    const int killsPerSeed = 10;
    const quint64 firstSeed = quint64(envNumber("SOUNDNESS_CRASH_SEED", 1));
    std::mt19937_64 rng(firstSeed * 7919);
    QElapsedTimer timer;
    timer.start();
    int killed = 0, runs = 0, finished = 0, opsRun = 0, midOp = 0;
    // The stores live in memory when the machine offers it: a SIGKILL loses
    // nothing the kernel holds, so syncing to the disk would only cost time.
    QTemporaryDir logs(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/soundness-XXXXXX")
                                                                  : QDir::tempPath() + QStringLiteral("/soundness-XXXXXX"));
    ASSERT_TRUE(logs.isValid());
    const QString templateDir = makeTemplate(logs.filePath(QStringLiteral("template")));
    for (quint64 seed = firstSeed; killed < kills; ++seed) {
        QString failure;
        const Reference ref =
            referenceRun(templateDir, logs.filePath(QStringLiteral("reference%1").arg(seed)), seed, count, &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        QDir(logs.filePath(QStringLiteral("reference%1").arg(seed))).removeRecursively();
        if (ref.commits == 0)
            continue;
        for (int k = 0; k < killsPerSeed && killed < kills; ++k, ++runs) {
            const QString logFile = logs.filePath(QStringLiteral("child%1.log").arg(runs));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SOUNDNESS_CHILD"), QStringLiteral("1"));
            env.insert(QStringLiteral("SOUNDNESS_SEED"), QString::number(seed));
            env.insert(QStringLiteral("SOUNDNESS_CRASH_OPS"), QString::number(count));
            env.insert(QStringLiteral("SOUNDNESS_LOG"), logFile);
            env.insert(QStringLiteral("SOUNDNESS_TEMPLATE"), templateDir);
            env.insert(QStringLiteral("SOUNDNESS_HOME"), logs.filePath(QStringLiteral("child%1").arg(runs)));
            // Inside a transaction at a row change, inside the commit, just after an
            // action returned (committed, its end not logged), or at a random moment.
            const int how = runs % 4;
            static const char *const modes[] = {"change", "commit", "timer", "after"};
            const long long at = std::uniform_int_distribution<long long>(
                1, std::max(1LL, how == 0 ? ref.changes : how == 3 ? ref.actions : ref.commits))(rng);
            env.insert(QStringLiteral("SOUNDNESS_KILL_MODE"), QString::fromLatin1(modes[how]));
            env.insert(QStringLiteral("SOUNDNESS_KILL_AT"), QString::number(at));
            QProcess child;
            child.setProcessEnvironment(env);
            child.setStandardOutputFile(QProcess::nullDevice());
            child.setStandardErrorFile(QProcess::nullDevice());
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=Soundness.CrashChild")});
            ASSERT_TRUE(child.waitForStarted(10000));
            if (how == 2) {
                // A random moment once the store is ready.
                QElapsedTimer wait;
                wait.start();
                while (!readLog(logFile).ready && child.state() != QProcess::NotRunning && wait.elapsed() < 20000)
                    QThread::usleep(200);
                const int delay = std::uniform_int_distribution<int>(0, int(ref.millis) + 1)(rng);
                child.waitForFinished(delay);
                if (child.state() != QProcess::NotRunning)
                    child.kill();
            }
            if (child.state() != QProcess::NotRunning)
                ASSERT_TRUE(child.waitForFinished(60000));
            const ChildLog log = readLog(logFile);
            ASSERT_FALSE(log.home.isEmpty()) << "the child wrote no home folder";
            if (!log.ready) {
                QDir(log.home).removeRecursively();
                continue; // killed before its store was open: nothing to check
            }
            const bool wasKilled = !log.done;
            if (wasKilled)
                ++killed;
            else
                ++finished;

            // The program's next start: the journal left behind is recovered on open.
            MoneyState stored;
            {
                StoreCopy reopened(log.home);
                ASSERT_TRUE(reopened.ok) << Database::lastError().toStdString();
                QSqlQuery integrity = Db::execSql(QStringLiteral("PRAGMA integrity_check"));
                ASSERT_TRUE(integrity.next());
                EXPECT_EQ(integrity.value(0).toString(), QStringLiteral("ok")) << "seed " << seed << " kill " << runs;
                integrity.finish();
                stored = MoneyState::read();
            }

            // The operations that ended are in; the one under way is in or out, or stopped between its transactions.
            const int ended = log.done ? count - 1 : log.lastEnded;
            opsRun += ended + 1;
            std::vector<const MoneyState *> allowed{&ref.states[size_t(ended + 1)]};
            if (!log.done && log.lastBegun > log.lastEnded) {
                ++midOp;
                for (const MoneyState &s : ref.passing[size_t(log.lastBegun)])
                    allowed.push_back(&s);
            }
            const bool matches = std::any_of(allowed.begin(), allowed.end(),
                                             [&](const MoneyState *s) { return sameState(*s, stored); });
            EXPECT_TRUE(matches) << "seed " << seed << ", kill " << runs << " (" << modes[how] << " " << at << "), last op begun " << log.lastBegun << ", ended " << log.lastEnded << ":\n"
                                 << MoneyState::diff(*allowed.front(), stored).join(QLatin1Char('\n')).toStdString();
            QDir(log.home).removeRecursively();
            if (::testing::Test::HasFailure())
                return;
        }
    }
    std::printf("[soundness] crash test: %d kills (%d inside an operation), %d child runs finished unkilled, %d operations "
                "replayed, %.1f s\n",
                killed, midOp, finished, opsRun, timer.elapsed() / 1000.0);
}
