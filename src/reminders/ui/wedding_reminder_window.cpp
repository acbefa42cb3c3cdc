/*
 * The 婚期提醒 grid window is built on WeddingReminder's member spec, with its first conditions taken
 * from the stored day count. A row above the grid holds 汇总 and the day box. Typing stores the
 * box's text in the ini file. 汇总 or Enter turns that text into HQ conditions and reloads, after
 * asking about unsaved edits.
 */
#include "reminders/ui/wedding_reminder_window.h"

#include "core/ini.h"

#include "core/db/record_set.h"
#include "core/prompt.h"
#include "core/session.h"
#include "core/settings.h"
#include "reminders/wedding_reminder.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString storedDays() { return Ini::Reminders::weddingDays.get(); }

} // namespace

TBBHQTX::TBBHQTX(QWidget *parent) : GridWindow(QStringLiteral("婚期提醒"), WeddingReminder::spec(storedDays()), parent)
{
    setObjectName(QStringLiteral("TBBHQTX"));

    auto *row = new QHBoxLayout;
    auto *summaryButton = new QPushButton(QStringLiteral("汇总[&H]"), this);
    summaryButton->setObjectName(QStringLiteral("summaryButton"));
    summaryButton->setAutoDefault(false);
    row->addWidget(summaryButton);
    auto *label = new QLabel(QStringLiteral("显示最近"), this);
    // Starts with the stored text, the same one the spec's first conditions came from, so the box
    // and the rows agree.
    auto *days = new QLineEdit(storedDays(), this);
    days->setObjectName(QStringLiteral("dayBox"));
    days->setMaximumWidth(60);
    label->setBuddy(days);
    row->addWidget(label);
    row->addWidget(days);
    row->addWidget(new QLabel(QStringLiteral("天以内要拍摄的单据"), this));
    row->addStretch(1);
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, row);

    connect(summaryButton, &QPushButton::clicked, this, &TBBHQTX::summary);
    connect(days, &QLineEdit::textEdited, this, [](const QString &text) {
        if (Outcome written = Ini::Reminders::weddingDays.set(text); !written)
            prompt().warn(written.text());
    });
    connect(days, &QLineEdit::returnPressed, this, &TBBHQTX::summary);
}

bool TBBHQTX::summary()
{
    const auto *days = findChild<QLineEdit *>(QStringLiteral("dayBox"));
    const std::optional<std::vector<GridCondition>> conditions = WeddingReminder::conditions(days->text());
    // When the text is not a whole number, this returns without a message and the grid keeps its
    // rows.
    if (!conditions)
        return false;
    // Checked after the conditions, so an invalid box never asks about edits.
    if (!mayDropEdits(true))
        return false;
    records().setConditions(*conditions);
    return reload();
}

void TBBHQTX::exportRequested()
{
    // Asked here, before the workbook's file is chosen.
    if (!App::session().hasCurrentRight(QStringLiteral("18"))) {
        prompt().info(QStringLiteral("您没有导出权！"), QStringLiteral("提示"));
        return;
    }
    GridWindow::exportRequested();
}
