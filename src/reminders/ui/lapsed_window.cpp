/*
 * The 客户流失提醒 window is a single instance on the member-reminder grid whose rows come from
 * LapsedList for the day box's count; the list is read on the first show, and each close resets
 * the box to one day.
 */
#include "reminders/ui/lapsed_window.h"

#include "reminders/lapsed_list.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace {
QPointer<TXFTX> &theWindow()
{
    static QPointer<TXFTX> window;
    return window;
}
} // namespace

TXFTX *TXFTX::instance()
{
    QPointer<TXFTX> &window = theWindow();
    if (!window) {
        window = new TXFTX;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    return window;
}

TXFTX *TXFTX::existing() { return theWindow(); }

TXFTX::TXFTX()
    : MemberReminderWindow(QStringLiteral("TXFTX"), QStringLiteral("客户流失提醒"), LapsedList::spec(),
                           LapsedList::maxDays, QStringLiteral("天内未消费"))
{
    dayBox()->setText(QString::number(LapsedList::initialDays));
}

Outcome TXFTX::listConditions(int days, std::vector<GridCondition> *conditions)
{
    return LapsedList::conditions(days, conditions);
}

void TXFTX::showEvent(QShowEvent *event)
{
    // The list is worth its query only once somebody looks at it.
    if (!m_listed) {
        // Set before query(), so only the first show queries, whatever the query itself does.
        m_listed = true;
        query();
    }
    MemberReminderWindow::showEvent(event);
}

// Setting "1" passes through the base's day check, which accepts it; this class adds nothing on
// acceptance, so nothing is stored.
void TXFTX::afterClose() { dayBox()->setText(QStringLiteral("1")); }
