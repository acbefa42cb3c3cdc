#pragma once
#include <QPointer>
#include <QWidget>

#include <vector>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class Worker;
struct WorkResult;

// The window's side of a Worker: what the job is doing, a bar and 取消. It
// shows only when a job has run for a short while, so that a quick job does
// not flash, and hides at the answer. Meanwhile the window stays usable and
// the request buttons and entries given to it are disabled; at the answer
// they return to the state they had.
class WorkProgress : public QWidget
{
    Q_OBJECT
public:
    // How long a job runs before the bar shows.
    static constexpr int showDelayMs = 400;

    WorkProgress(Worker *worker, QWidget *parent);

    void disableWhileBusy(QWidget *widget);
    void disableWhileBusy(QAction *action);

    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *label() const { return m_label; }

private:
    void begin(const QString &text);
    void progress(int value, int maximum, const QString &text);
    void end(const WorkResult &result);

    Worker *m_worker = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_delay = nullptr;
    std::vector<QPointer<QWidget>> m_widgets;
    std::vector<QPointer<QAction>> m_actions;
    std::vector<bool> m_widgetsWere;
    std::vector<bool> m_actionsWere;
};
