/*
 * Checks Worker, which runs one WorkJob at a time off the owner's thread and passes its WorkResult
 * to an answer callback on the owner's thread. Each test makes a Worker on a local QObject owner,
 * calls start with a text, a job and an answer, and blocks in waitForIdle until the answer has
 * run. The cases cover progress reports, a refused second start, cancels before and after the work
 * is done, destroying the owner mid-run, and a job writing through its own database connection
 * while the program's connection reads. members counts bm_kh through the program's connection.
 */
#include "core/worker.h"

#include "core/db/database.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

class WorkerTest : public TempHome
{
protected:
    // A job that holds until released, so that a test decides when it ends.
    struct Gate
    {
        // The job releases entered once it is running, then blocks on release until the test
        // releases it; both semaphores start at zero.
        QSemaphore entered, release;
    };
    // The gate is shared by pointer, so the copy of the job held by the worker and the test use
    // the same semaphores; outcome is captured by value.
    WorkJob heldJob(std::shared_ptr<Gate> gate, Outcome outcome = Outcome::success())
    {
        return [gate, outcome](WorkContext &) {
            gate->entered.release();
            gate->release.acquire();
            return WorkResult::of(outcome);
        };
    }
    int members() { return Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM bm_kh")).toInt(); }
};

TEST_F(WorkerTest, ProgressAndResultReachTheOwnersThreadWhileTheJobRunsOnItsOwn)
{
    QObject owner;
    Worker worker(&owner);
    QThread *jobThread = nullptr;
    // Every progressed report, in the order of arrival.
    std::vector<std::tuple<int, int, QString>> seen;
    QObject::connect(&worker, &Worker::progressed,
                     [&](int value, int maximum, const QString &text) { seen.emplace_back(value, maximum, text); });
    std::optional<WorkResult> answer;
    QThread *answerThread = nullptr;

    // start returns true at once, and the job then runs on another thread while the test goes on.
    ASSERT_TRUE(worker.start(
        QStringLiteral("开始"),
        [&jobThread](WorkContext &work) {
            jobThread = QThread::currentThread();
            work.setProgress(0, 3, QStringLiteral("第一步"));
            QThread::msleep(20);
            // setValue keeps the maximum 3 and the text from setProgress, and setText then keeps
            // value 2 and maximum 3, so the last report must be (2, 3, "最后").
            work.setValue(2);
            QThread::msleep(20);
            work.setText(QStringLiteral("最后"));
            return WorkResult::of(Outcome::success(), 42);
        },
        [&](const WorkResult &r) {
            answer = r;
            answerThread = QThread::currentThread();
        }));
    // Right after start the worker is busy, before the job has ended.
    EXPECT_TRUE(worker.busy());
    // Once this returns true, the answer has already run on this thread and no job is running.
    ASSERT_TRUE(worker.waitForIdle());

    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->outcome.ok);
    EXPECT_FALSE(answer->cancelled);
    EXPECT_EQ(answer->payload.toInt(), 42);
    EXPECT_EQ(answerThread, QCoreApplication::instance()->thread());
    // The job ran on a thread other than the application's, while the answer ran on the
    // application's.
    EXPECT_NE(jobThread, QCoreApplication::instance()->thread());
    // Reports may merge, but the last one always arrives, with the text kept.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_tuple(2, 3, QStringLiteral("最后")));
    EXPECT_FALSE(worker.busy());
}

TEST_F(WorkerTest, ASecondStartWhileOneRunsIsRefusedAndNeverRuns)
{
    QObject owner;
    Worker worker(&owner);
    auto gate = std::make_shared<Gate>();
    int answers = 0;
    std::atomic<bool> secondRan{false};
    ASSERT_TRUE(worker.start(QString(), heldJob(gate), [&](const WorkResult &) { ++answers; }));
    // Waits until the held job is inside its body, so that the second start meets a busy worker.
    gate->entered.acquire();

    // The refused start never calls its job or its answer, so answers counts only the first.
    EXPECT_FALSE(worker.start(
        QString(), [&](WorkContext &) { secondRan = true; return WorkResult::of(Outcome::success()); },
        [&](const WorkResult &) { ++answers; }));

    gate->release.release();
    ASSERT_TRUE(worker.waitForIdle());
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(secondRan);

    // Once answered, the next request runs; the answer itself may start it.
    bool chained = false;
    ASSERT_TRUE(worker.start(
        QString(), [](WorkContext &) { return WorkResult::of(Outcome::success()); },
        [&](const WorkResult &) {
            // Inside the answer the worker already reports idle, so a start made there is
            // accepted.
            EXPECT_FALSE(worker.busy());
            chained = worker.start(
                QString(), [](WorkContext &) { return WorkResult::of(Outcome::success()); }, [&](const WorkResult &) { ++answers; });
        }));
    EXPECT_FALSE(worker.waitForIdle()); // the first answered, the chained one runs
    ASSERT_TRUE(worker.waitForIdle());
    EXPECT_TRUE(chained);
    // One answer from the first job and one from the chained job.
    EXPECT_EQ(answers, 2);
}

TEST_F(WorkerTest, ACancelStopsTheJobButNeverHidesWhatWasDone)
{
    QObject owner;
    Worker worker(&owner);

    // A job that looks at the flag, and a long statement that SQLite stops.
    const std::pair<const char *, WorkJob> stoppable[] = {
        {"loop",
         [](WorkContext &work) {
             // The job polls the flag every millisecond and returns only once it is set.
             while (!work.cancelled())
                 QThread::msleep(1);
             // The outcome is a failure, yet the answer has to be marked cancelled.
             return WorkResult::of(Outcome::failure(QStringLiteral("停止")));
         }},
        {"statement", [](WorkContext &work) {
             // Counts far beyond any test's patience unless interrupted.
             Db::execSql(work.db(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                   "WHERE i < 1000000000000) SELECT COUNT(*) FROM n"));
             return WorkResult::of(Outcome::success());
         }}};
    for (const auto &[name, job] : stoppable) {
        SCOPED_TRACE(name);
        std::optional<WorkResult> answer;
        ASSERT_TRUE(worker.start(QString(), job, [&](const WorkResult &r) { answer = r; }));
        // The pause lets the job get under way before the cancel.
        QThread::msleep(30);
        worker.cancel();
        // A 10-second limit gives the interrupted statement time to stop.
        ASSERT_TRUE(worker.waitForIdle(10000));
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->cancelled);
    }

    // A cancel that comes after the work succeeded does not pass it off as undone.
    auto gate = std::make_shared<Gate>();
    std::optional<WorkResult> answer;
    ASSERT_TRUE(worker.start(QString(), heldJob(gate), [&](const WorkResult &r) { answer = r; }));
    gate->entered.acquire();
    // The cancel arrives while the job is held and before it returns success, so the answer keeps
    // cancelled false and ok true.
    worker.cancel();
    gate->release.release();
    ASSERT_TRUE(worker.waitForIdle());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->cancelled);
    EXPECT_TRUE(answer->outcome.ok);
}

TEST_F(WorkerTest, DestroyingTheOwnerMidRunCancelsTheJobAndNeverAnswersIt)
{
    auto owner = std::make_unique<QObject>();
    // The test never deletes the worker; owner is its parent.
    auto *worker = new Worker(owner.get());
    std::atomic<bool> sawCancel{false};
    bool answered = false;
    QSemaphore entered;
    ASSERT_TRUE(worker->start(
        QString(),
        [&](WorkContext &work) {
            entered.release();
            while (!work.cancelled())
                QThread::msleep(1);
            sawCancel = true;
            work.setProgress(1, 1); // a report on its way to a worker that is going
            return WorkResult::of(Outcome::failure(QStringLiteral("停止")));
        },
        [&](const WorkResult &) { answered = true; }));
    entered.acquire();

    owner.reset(); // the window closes

    // By the time reset has returned, the job has already seen the cancel, so destroying the owner
    // waits for the job.
    EXPECT_TRUE(sawCancel);
    QCoreApplication::processEvents();
    // Posted events are delivered, including the late progress report and any answer; none of them
    // may call the answer.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(answered);
}

TEST_F(WorkerTest, AJobWritesOnItsOwnConnectionWhileTheWindowsConnectionReads)
{
    const int before = members();
    // The window's connection is in the middle of a read.
    QSqlQuery reading(Database::db());
    // A forward-only query stepped once keeps a read open on the program's connection for the
    // whole job.
    reading.setForwardOnly(true);
    ASSERT_TRUE(reading.exec(QStringLiteral("SELECT BM FROM bm_kh")));
    ASSERT_TRUE(reading.next());

    QObject owner;
    Worker worker(&owner);
    std::optional<WorkResult> answer;
    ASSERT_TRUE(worker.start(
        QString(),
        [](WorkContext &work) {
            QSqlDatabase db = work.db();
            // The job must be given a connection other than the one named
            // Database::connectionName.
            if (db.connectionName() == QLatin1String(Database::connectionName))
                return WorkResult::of(Outcome::failure(QStringLiteral("the program's connection")));
            // Fifty inserts in one transaction, committed while the window's read is still
            // unfinished.
            Transaction tx(db);
            for (int i = 0; i < 50; ++i)
                Db::execSql(db, QStringLiteral("INSERT INTO bm_kh (BM, MC) VALUES (?, ?)"),
                            {QStringLiteral("W%1").arg(i), QStringLiteral("后台")});
            QString error;
            return WorkResult::of(tx.commit(&error) ? Outcome::success() : Outcome::failure(error));
        },
        [&](const WorkResult &r) { answer = r; }));
    ASSERT_TRUE(worker.waitForIdle());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->outcome.ok) << answer->outcome.text().toStdString();
    // The read is ended before counting, and then all fifty new rows are seen.
    reading.finish();
    EXPECT_EQ(members(), before + 50);

    // A database error of the job is its outcome, classified.
    ASSERT_TRUE(worker.start(
        QString(), [](WorkContext &work) {
            // W1 was inserted by the first job, so this insert breaks a constraint. The error
            // raised inside the job becomes the result's outcome, with fromDatabase set and the
            // Constraint message.
            Db::execSql(work.db(), QStringLiteral("INSERT INTO bm_kh (BM, MC) VALUES ('W1', 'again')"));
            return WorkResult::of(Outcome::success());
        },
        [&](const WorkResult &r) { answer = r; }));
    ASSERT_TRUE(worker.waitForIdle());
    EXPECT_FALSE(answer->outcome.ok);
    EXPECT_TRUE(answer->outcome.fromDatabase);
    EXPECT_EQ(answer->outcome.message, DbError::messageOf(DbError::Kind::Constraint));
    // The failed insert added no row.
    EXPECT_EQ(members(), before + 50);
}

} // namespace
