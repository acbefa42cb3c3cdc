#pragma once
#include "reminders/ui/member_reminder_window.h"

class QRadioButton;

// 生日提醒: the members whose birthday (solar or lunar) or wedding day falls in
// the next N days, today the first of them; N is [XSD] srtxS (1 to 180),
// written again at every change of the day box. "自动短信" and every close run
// the automatic birthday messages (BirthdayMessages).
class TSRTX : public MemberReminderWindow
{
    Q_OBJECT
public:
    // The one window of the run, made (hidden, its list read) on first use.
    static TSRTX *instance();
    // The instance when it has been made, else nullptr.
    static TSRTX *existing();

    TSRTX();

    QRadioButton *birthdayMode() const { return m_birthday; }
    QRadioButton *weddingMode() const { return m_wedding; }

    // "自动短信".
    void sendAutomaticMessages();

protected:
    Outcome listConditions(int days, std::vector<GridCondition> *conditions) override;
    void daysAccepted(const QString &text) override;
    void afterClose() override;

private:
    QRadioButton *m_birthday = nullptr;
    QRadioButton *m_wedding = nullptr;
};
