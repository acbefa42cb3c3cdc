/*
 * The 生日提醒 window is a single instance, held in a guarded pointer. It lists members by birthday or
 * wedding day on the shared member-reminder grid. Two radio buttons pick the mode, and each click
 * reruns the base query, which asks listConditions for the rows. The day box's accepted text is
 * stored back through BirthdayList. Every close, like the 自动短信 button, runs the automatic
 * messages.
 */
#include "reminders/ui/birthday_window.h"

#include "core/prompt.h"
#include "reminders/birthday_list.h"
#include "reminders/birthday_messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {
QPointer<TSRTX> &theWindow()
{
    // QPointer turns null once the window is deleted at quit, so a later instance() makes a new
    // window rather than returning a dangling pointer.
    static QPointer<TSRTX> window;
    return window;
}
} // namespace

TSRTX *TSRTX::instance()
{
    QPointer<TSRTX> &window = theWindow();
    if (!window) {
        window = new TSRTX;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
        // Unlike the lapsed window, the list is read at creation, while the window is still
        // hidden.
        window->query();
    }
    return window;
}

TSRTX *TSRTX::existing() { return theWindow(); }

TSRTX::TSRTX()
    : MemberReminderWindow(QStringLiteral("TSRTX"), QStringLiteral("生日提醒"), BirthdayList::spec(),
                           BirthdayList::maxDays, QStringLiteral("天以内"))
{
    m_birthday = new QRadioButton(QStringLiteral("按生日查询"), this);
    m_birthday->setObjectName(QStringLiteral("birthdayMode"));
    m_birthday->setChecked(true);
    m_wedding = new QRadioButton(QStringLiteral("按婚期查询"), this);
    m_wedding->setObjectName(QStringLiteral("weddingMode"));
    auto *sms = new QPushButton(QStringLiteral("自动短信"), this);
    sms->setObjectName(QStringLiteral("autoSmsButton"));
    sms->setAutoDefault(false);
    // Inserted at 0 and 1, the radio buttons stand before the day box's label; the button is added
    // after the row's stretch, at its right end.
    optionsRow()->insertWidget(0, m_birthday);
    optionsRow()->insertWidget(1, m_wedding);
    optionsRow()->insertSpacing(2, 16);
    optionsRow()->addWidget(sms);

    connect(m_birthday, &QRadioButton::clicked, this, &TSRTX::query);
    connect(m_wedding, &QRadioButton::clicked, this, &TSRTX::query);
    connect(sms, &QPushButton::clicked, this, &TSRTX::sendAutomaticMessages);

    // Validated and written back like any change of the box.
    dayBox()->setText(BirthdayList::storedDays());
}

Outcome TSRTX::listConditions(int days, std::vector<GridCondition> *conditions)
{
    return BirthdayList::conditions(m_wedding->isChecked() ? BirthdayMatch::Mode::Wedding
                                                           : BirthdayMatch::Mode::Birthday,
                                    days, conditions);
}

void TSRTX::daysAccepted(const QString &text)
{
    if (const Outcome stored = BirthdayList::storeDays(text); !stored)
        prompt().warn(stored.text());
}

void TSRTX::sendAutomaticMessages()
{
    const BirthdayMessages::Run run = BirthdayMessages::run();
    if (!run.outcome)
        prompt().warn(run.outcome.text());
}

void TSRTX::afterClose() { sendAutomaticMessages(); }
