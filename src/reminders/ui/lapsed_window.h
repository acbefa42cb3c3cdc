#pragma once
#include "reminders/ui/member_reminder_window.h"

// 客户流失提醒: the members who bought nothing in the last N days (the day box,
// "365" at first, 1 to 1000). The list is read when the window is first
// shown; a close sets the day box to "1".
class TXFTX : public MemberReminderWindow
{
    Q_OBJECT
public:
    // The one window of the run, made on first use.
    static TXFTX *instance();
    // The instance when it has been made, else nullptr.
    static TXFTX *existing();

    TXFTX();

protected:
    Outcome listConditions(int days, std::vector<GridCondition> *conditions) override;
    void afterClose() override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_listed = false;
};
