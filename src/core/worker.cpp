#include "core/worker.h"

#include "core/db/database.h"

#include <QAtomicInt>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <sqlite3.h>

namespace WorkDetail {
// Shared by the Worker (window's thread) and its job (worker thread).
struct State
{
    Worker *worker = nullptr; // outlives the thread: ~Worker waits for it
    QString file;
    std::atomic<bool> cancelled{false};
    // A progress event is on its way to the window's thread: later reports
    // only update the figures, so a job reporting every row floods nothing.
    std::atomic<bool> progressPending{false};
    QMutex mutex;
    int value = 0;
    int maximum = 0;
    QString text;
};
} // namespace WorkDetail

namespace {

int stopWhenCancelled(void *state)
{
    return static_cast<WorkDetail::State *>(state)->cancelled.load() ? 1 : 0;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

QString connectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("helan_work_%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

WorkContext::WorkContext(std::shared_ptr<WorkDetail::State> state) : m_state(std::move(state)) {}

WorkContext::~WorkContext()
{
    if (!m_connection.isEmpty())
        Database::closeOther(m_connection);
}

QSqlDatabase WorkContext::db()
{
    if (m_connection.isEmpty()) {
        if (m_state->file.isEmpty())
            return QSqlDatabase();
        m_connection = connectionName();
        QSqlDatabase opened = Database::openAnother(m_connection, m_state->file);
        watch(opened);
        return opened;
    }
    return QSqlDatabase::database(m_connection, false);
}

QString WorkContext::file() const { return m_state->file; }

void WorkContext::setProgress(int value, int maximum, const QString &text)
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->value = value;
        m_state->maximum = maximum;
        if (!text.isNull())
            m_state->text = text;
    }
    if (!m_state->progressPending.exchange(true)) {
        Worker *worker = m_state->worker;
        QMetaObject::invokeMethod(worker, [worker] { worker->showProgress(); }, Qt::QueuedConnection);
    }
}

void WorkContext::setValue(int value)
{
    int maximum = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        maximum = m_state->maximum;
    }
    setProgress(value, maximum);
}

void WorkContext::setText(const QString &text)
{
    int value = 0, maximum = 0;
    {
        QMutexLocker lock(&m_state->mutex);
        value = m_state->value;
        maximum = m_state->maximum;
    }
    setProgress(value, maximum, text);
}

bool WorkContext::cancelled() const { return m_state->cancelled.load(); }

void WorkContext::watch(QSqlDatabase db) const
{
    // SQLite asks the handler every thousand steps of a statement; a non-zero
    // answer stops the statement with SQLITE_INTERRUPT.
    if (sqlite3 *handle = sqliteHandle(db))
        sqlite3_progress_handler(handle, 1000, stopWhenCancelled, m_state.get());
}

Worker::Worker(QObject *owner) : QObject(owner)
{
    static const int registered = qRegisterMetaType<WorkResult>();
    Q_UNUSED(registered);
}

Worker::~Worker()
{
    if (!m_thread)
        return;
    // The window is going: the job stops, and its answer (queued to this
    // object) dies with it.
    m_state->cancelled = true;
    m_thread->wait();
    delete m_thread;
}

bool Worker::start(const QString &text, WorkJob job, std::function<void(const WorkResult &)> done)
{
    if (m_thread)
        return false;
    m_state = std::make_shared<WorkDetail::State>();
    m_state->worker = this;
    m_state->file = Database::isOpen() ? Database::file() : QString();
    m_state->text = text;
    m_done = std::move(done);
    m_value = 0;
    m_maximum = 0;
    m_text = text;

    std::shared_ptr<WorkDetail::State> state = m_state;
    m_thread = QThread::create([this, state, job = std::move(job)] {
        WorkResult result;
        {
            WorkContext context(state);
            try {
                result = job(context);
            } catch (const DbError &e) {
                result = WorkResult::of(e.outcome());
            } catch (const std::exception &e) {
                result = WorkResult::of(Outcome::failure(QString::fromUtf8(e.what())));
            }
        } // the job's connection closes here, on its own thread
        // A job that failed after a cancel was stopped by it. One that got
        // through (the cancel came after its effects were committed) reports
        // its success: what was done is never passed off as not done.
        if (!result.outcome.ok && state->cancelled.load())
            result.cancelled = true;
        QMetaObject::invokeMethod(this, [this, result] { deliver(result); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("helan_worker"));
    emit started(text);
    m_thread->start();
    return true;
}

void Worker::cancel()
{
    if (m_state)
        m_state->cancelled = true;
}

void Worker::showProgress()
{
    if (!m_state)
        return;
    m_state->progressPending = false;
    {
        QMutexLocker lock(&m_state->mutex);
        m_value = m_state->value;
        m_maximum = m_state->maximum;
        m_text = m_state->text;
    }
    emit progressed(m_value, m_maximum, m_text);
}

void Worker::deliver(const WorkResult &result)
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_state.reset();
    // Cleared first: the answer may start the next job, whose start then
    // follows this finish.
    const std::function<void(const WorkResult &)> done = std::move(m_done);
    m_done = nullptr;
    const QPointer<Worker> alive(this);
    emit finished(result);
    if (done && alive)
        done(result);
}

bool Worker::waitForIdle(int msecs)
{
    if (!busy())
        return true;
    QEventLoop loop;
    connect(this, &Worker::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
    return !busy();
}
