/*
 * Shows a Worker's job as a label, a bar and a 取消 button, and reveals them only after showDelayMs
 * so that a quick job does not flash. The constructor connects the worker's started, progressed
 * and finished signals to begin, progress and end. begin records the enabled state of each
 * registered widget and action and then disables them; end puts the recorded states back. The
 * recorded states are held in m_widgetsWere and m_actionsWere, which match m_widgets and m_actions
 * index by index.
 */
#include "ui/work_progress.h"

#include "core/worker.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

WorkProgress::WorkProgress(Worker *worker, QWidget *parent) : QWidget(parent), m_worker(worker)
{
    setObjectName(QStringLiteral("workProgress"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(2, 0, 2, 0);
    m_label = new QLabel(this);
    m_bar = new QProgressBar(this);
    m_bar->setMinimumWidth(160);
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancelWork"));
    line->addWidget(m_label);
    line->addWidget(m_bar, 1);
    line->addWidget(m_cancel);
    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    m_delay->setInterval(showDelayMs);
    // The bar shows only if the worker is still busy when the delay runs out; end also stops the
    // timer, so a job that has finished does not show.
    connect(m_delay, &QTimer::timeout, this, [this] {
        if (m_worker->busy())
            show();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The button is disabled at once so that a second click does not cancel again; begin
        // enables it for the next job.
        m_cancel->setEnabled(false);
        m_worker->cancel();
    });
    connect(worker, &Worker::started, this, &WorkProgress::begin);
    connect(worker, &Worker::progressed, this, &WorkProgress::progress);
    connect(worker, &Worker::finished, this, &WorkProgress::end);
    hide();
}

void WorkProgress::disableWhileBusy(QWidget *widget) { m_widgets.emplace_back(widget); }
void WorkProgress::disableWhileBusy(QAction *action) { m_actions.emplace_back(action); }

void WorkProgress::begin(const QString &text)
{
    // The states are cleared so that they describe only this job, index by index with the
    // registered lists.
    m_widgetsWere.clear();
    m_actionsWere.clear();
    for (const QPointer<QWidget> &w : m_widgets) {
        // A widget destroyed since it was registered records false and is skipped, but it keeps
        // its slot so the indices stay aligned.
        m_widgetsWere.push_back(w && w->isEnabled());
        if (w)
            w->setEnabled(false);
    }
    for (const QPointer<QAction> &a : m_actions) {
        m_actionsWere.push_back(a && a->isEnabled());
        if (a)
            a->setEnabled(false);
    }
    m_label->setText(text);
    // A range of 0 to 0 gives a busy bar until progress reports a maximum.
    m_bar->setRange(0, 0);
    m_cancel->setEnabled(true);
    m_delay->start();
}

void WorkProgress::progress(int value, int maximum, const QString &text)
{
    m_label->setText(text);
    // A job that cannot tell how far it is has a bar that only moves.
    m_bar->setRange(0, maximum > 0 ? maximum : 0);
    if (maximum > 0)
        m_bar->setValue(value);
}

void WorkProgress::end(const WorkResult &)
{
    m_delay->stop();
    hide();
    // The loop is bounded by both sizes: an item registered during a job has no recorded state and
    // is left as it is.
    for (size_t i = 0; i < m_widgets.size() && i < m_widgetsWere.size(); ++i)
        if (m_widgets[i])
            m_widgets[i]->setEnabled(m_widgetsWere[i]);
    for (size_t i = 0; i < m_actions.size() && i < m_actionsWere.size(); ++i)
        if (m_actions[i])
            m_actions[i]->setEnabled(m_actionsWere[i]);
}
