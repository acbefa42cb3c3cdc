#pragma once
#include "core/db/grid_spec.h"
#include "core/outcome.h"
#include "ui/grid_window.h"

#include <vector>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

// A member reminder (生日提醒, 客户流失提醒): a free-standing window that stays
// on top of the others and opens in the centre of the screen. It is made
// once and lives for the whole run; closing it only hides it and closes its
// list (grid and count box empty until "查询[&H]").
//
// Its grid edits members like the member list, with the same rules, but
// without a save button: every change is written as soon as it is made. A
// refused write is told and the list is read again, so the row shows what
// the database holds.
//
// Controls: "查询[&H]" ("queryButton"), "退出[&E]" ("exitButton"), the day box
// ("dayBox", validated on every change: a whole number from 1 to the
// window's maximum, else a message and "1") and the count box ("countBox").
class MemberReminderWindow : public GridWindow
{
    Q_OBJECT
public:
    MemberReminderWindow(const QString &objectName, const QString &caption, GridSpec spec, int maxDays,
                         const QString &dayUnit);

    QLineEdit *dayBox() const { return m_dayBox; }
    QLineEdit *countBox() const { return m_countBox; }

    // Shows the window in the centre of the screen and brings it forward.
    void showCentred();
    // Writes a change still waiting (each edit is written right after it is
    // made); false when the write was refused (it was told).
    bool writeEdits();

public Q_SLOTS:
    // "查询[&H]": reads the list for the day box.
    void query();

protected:
    // The rows of the list for N days.
    virtual Outcome listConditions(int days, std::vector<GridCondition> *conditions) = 0;
    // The day box holds an accepted text (after a refusal: "1").
    virtual void daysAccepted(const QString &) {}
    // After the window was hidden and its list closed.
    virtual void afterClose() {}

    // The row under the toolbar, for the day box and a member's own controls.
    QHBoxLayout *optionsRow() const { return m_options; }
    QPushButton *queryButton() const { return m_query; }
    // Empties grid and count box.
    void closeList();

    void closeEvent(QCloseEvent *event) override;

private:
    void checkDays(const QString &text);
    void writeSoon();

    int m_maxDays;
    QLineEdit *m_dayBox = nullptr;
    QLineEdit *m_countBox = nullptr;
    QPushButton *m_query = nullptr;
    QHBoxLayout *m_options = nullptr;
    bool m_writeQueued = false;
};
