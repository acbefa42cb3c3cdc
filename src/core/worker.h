#pragma once
#include "core/outcome.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QThread;

// What a long job hands back: its outcome, and whatever it produced (a file
// name, figures, rows …). cancelled tells that the user stopped it before it
// was done: the outcome is then of no interest and nothing is shown. A job
// that finished despite a late cancel hands back its success.
struct WorkResult
{
    Outcome outcome;
    QVariant payload;
    bool cancelled = false;

    static WorkResult of(const Outcome &outcome, const QVariant &payload = QVariant())
    {
        return WorkResult{outcome, payload, false};
    }
};

namespace WorkDetail {
struct State;
}

// A job's side of its run, used on the worker thread only: its own database
// connection, the progress it reports and whether the user cancelled.
class WorkContext
{
public:
    explicit WorkContext(std::shared_ptr<WorkDetail::State> state);
    ~WorkContext();
    WorkContext(const WorkContext &) = delete;
    WorkContext &operator=(const WorkContext &) = delete;

    // A connection of this job alone on the program's data file, with the
    // program's connection settings (busy wait, foreign keys). Opened on first
    // use and closed when the job ends; invalid when no data file is open.
    // SQLite connections never cross threads: the job uses this one, never
    // Database::db().
    QSqlDatabase db();
    // The data file the program had open when the job started.
    QString file() const;

    // Progress for the bar: a maximum of 0 shows a bar that only moves.
    void setProgress(int value, int maximum, const QString &text = QString());
    void setValue(int value);
    void setText(const QString &text);

    bool cancelled() const;
    // Makes a long statement on db stop soon after a cancel (it then fails
    // with "interrupted"). db() is watched already; connections the job opens
    // itself on this thread may be watched too.
    void watch(QSqlDatabase db) const;

private:
    std::shared_ptr<WorkDetail::State> m_state;
    QString m_connection;
};

using WorkJob = std::function<WorkResult(WorkContext &)>;

// Runs long work off the window's thread. A window (or any QObject living on
// the window's thread) makes one Worker as its child; the Worker runs one job
// at a time on a thread of its own and hands the result back on the window's
// thread. A second start while a job runs is refused (start returns false):
// a request button pressed twice must never send or write twice.
//
// Destroying the Worker (its window closed) cancels the job and waits for it
// to stop; the window's answer is then never called, so a job never reaches a
// window that is gone. Database statements of the job stop at once on cancel.
class Worker : public QObject
{
    Q_OBJECT
public:
    explicit Worker(QObject *owner);
    ~Worker() override;

    // Starts job on the worker thread; done is called on this object's
    // thread with the result, also after a cancel (result.cancelled). False,
    // and nothing started, while another job of this Worker runs.
    bool start(const QString &text, WorkJob job, std::function<void(const WorkResult &)> done);
    bool busy() const { return m_thread != nullptr; }
    // Asks the running job to stop; done still follows.
    void cancel();
    // Runs the events of this thread until the running job's answer has been
    // handed back (or msecs passed). True when idle. For closing and tests.
    bool waitForIdle(int msecs = 30000);

    // The latest progress of the running job.
    int value() const { return m_value; }
    int maximum() const { return m_maximum; }
    QString text() const { return m_text; }

signals:
    void started(const QString &text);
    void progressed(int value, int maximum, const QString &text);
    // Just before done is called.
    void finished(const WorkResult &result);

private:
    friend class WorkContext;
    void showProgress();
    void deliver(const WorkResult &result);

    QThread *m_thread = nullptr;
    std::shared_ptr<WorkDetail::State> m_state;
    std::function<void(const WorkResult &)> m_done;
    int m_value = 0;
    int m_maximum = 0;
    QString m_text;
};

Q_DECLARE_METATYPE(WorkResult)
