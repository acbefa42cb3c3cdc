/*
 * Tests that WorkProgress, tied to a Worker, turns off registered buttons and actions while a
 * background job runs. It shows its bar only after showDelayMs, returns each control to its
 * earlier enabled state, and lets its cancel button stop the job. Each Window owns all its pieces
 * as children of one widget, so destroying it tears them down together.
 */
#include "ui/work_progress.h"

#include "core/worker.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

struct Window
{
    QWidget widget;
    Worker *worker = new Worker(&widget);
    WorkProgress *progress = new WorkProgress(worker, &widget);
    QPushButton *send = new QPushButton(QStringLiteral("发  送"), &widget);
    QPushButton *alreadyOff = new QPushButton(QStringLiteral("余额查询"), &widget);
    QAction *entry = new QAction(QStringLiteral("账套备份"), &widget);

    Window()
    {
        // Turned off before registration, so the tests can check that controls come back to their
        // earlier state rather than all being enabled.
        alreadyOff->setEnabled(false);
        progress->disableWhileBusy(send);
        progress->disableWhileBusy(alreadyOff);
        progress->disableWhileBusy(entry);
        widget.show();
    }
    // True only when all three registered controls are off at once.
    bool requestsOff() const { return !send->isEnabled() && !alreadyOff->isEnabled() && !entry->isEnabled(); }
};

TEST(WorkProgressTest, AQuickJobNeverShowsTheBarAndRequestsComeBackAsTheyWere)
{
    Window w;
    bool shownMeanwhile = false;
    // Samples visibility on every progress signal, so a brief flash of the bar would be caught
    // even though it is hidden by the end.
    QObject::connect(w.worker, &Worker::progressed, [&] { shownMeanwhile |= w.progress->isVisible(); });
    ASSERT_TRUE(w.worker->start(
        QStringLiteral("正在备份数据…"),
        [](WorkContext &work) {
            work.setProgress(1, 2);
            return WorkResult::of(Outcome::success());
        },
        [&](const WorkResult &) { EXPECT_TRUE(w.send->isEnabled()); }));
    // The controls go off as soon as start returns, before the job has finished.
    EXPECT_TRUE(w.requestsOff());
    ASSERT_TRUE(w.worker->waitForIdle());
    // Waits past the show delay so that any pending delayed show would have fired by now.
    QTest::qWait(WorkProgress::showDelayMs + 100);

    EXPECT_FALSE(shownMeanwhile);
    EXPECT_FALSE(w.progress->isVisible());
    EXPECT_TRUE(w.send->isEnabled());
    EXPECT_FALSE(w.alreadyOff->isEnabled()); // it was off before the job
    EXPECT_TRUE(w.entry->isEnabled());
}

TEST(WorkProgressTest, ASlowJobShowsItsProgressAndStopsAtCancel)
{
    Window w;
    std::atomic<bool> stopped{false};
    std::optional<WorkResult> answer;
    ASSERT_TRUE(w.worker->start(
        QStringLiteral("正在检查备份文件…"),
        [&](WorkContext &work) {
            // Loops until cancelled, so the job outlives the show delay and the bar must appear.
            for (int i = 0; !work.cancelled(); ++i) {
                work.setProgress(i % 100, 100, QStringLiteral("正在恢复数据…"));
                QThread::msleep(5);
            }
            stopped = true;
            return WorkResult::of(Outcome::failure(QStringLiteral("interrupted")));
        },
        [&](const WorkResult &r) { answer = r; }));
    EXPECT_FALSE(w.progress->isVisible()); // not at once
    QTest::qWait(WorkProgress::showDelayMs + 200);

    ASSERT_TRUE(w.progress->isVisible());
    EXPECT_EQ(w.progress->bar()->maximum(), 100);
    // The label shows the latest setProgress text, not the text given to start.
    EXPECT_EQ(w.progress->label()->text(), QStringLiteral("正在恢复数据…"));
    EXPECT_TRUE(w.requestsOff());
    // The window answers meanwhile: a click on another button gets through.
    QPushButton other(QStringLiteral("其他"), &w.widget);
    other.show();
    bool clicked = false;
    QObject::connect(&other, &QPushButton::clicked, [&] { clicked = true; });
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_TRUE(clicked);

    QTest::mouseClick(w.progress->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(w.worker->waitForIdle());
    EXPECT_TRUE(stopped);
    ASSERT_TRUE(answer);
    // The result is flagged cancelled even though the job returned a failure.
    EXPECT_TRUE(answer->cancelled);
    EXPECT_FALSE(w.progress->isVisible());
    EXPECT_TRUE(w.send->isEnabled());
}

TEST(WorkProgressTest, ClosingTheWindowMidRunStopsTheJobWithoutTouchingIt)
{
    auto w = std::make_unique<Window>();
    QSemaphore entered;
    std::atomic<bool> stopped{false};
    bool answered = false;
    ASSERT_TRUE(w->worker->start(
        QString(),
        [&](WorkContext &work) {
            entered.release();
            while (!work.cancelled()) {
                work.setValue(1);
                QThread::msleep(2);
            }
            stopped = true;
            return WorkResult::of(Outcome::failure(QString()));
        },
        [&](const WorkResult &) { answered = true; }));
    // Blocks until the job is inside its loop, so the reset below happens mid-run.
    entered.acquire();
    w.reset();
    // Destroying the window must cancel and wait for the job before reset returns.
    EXPECT_TRUE(stopped);
    QTest::qWait(50);
    // The completion callback must not run once the window is gone.
    EXPECT_FALSE(answered);
}

} // namespace
