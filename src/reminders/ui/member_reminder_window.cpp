#include "reminders/ui/member_reminder_window.h"

#include "core/db/record_set.h"
#include "core/prompt.h"
#include "reminders/member_reminder_grid.h"
#include "ui/floating_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

MemberReminderWindow::MemberReminderWindow(const QString &objectName, const QString &caption, GridSpec spec,
                                           int maxDays, const QString &dayUnit)
    : GridWindow(caption, std::move(spec)), m_maxDays(maxDays)
{
    setObjectName(objectName);
    // Made once for the whole run, on top of the others: closing hides.
    FloatingWindow::prepare(this);

    // No navigator, filter, save or export: the list is the reminder's rows,
    // and each edit is written at once.
    setFeatureShown(Feature::InsertDelete, false);
    setFeatureShown(Feature::Filter, false);
    setFeatureShown(Feature::Export, false);
    if (auto *save = findChild<QPushButton *>(QStringLiteral("saveButton")))
        save->hide();
    for (QShortcut *shortcut : findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_S))
            shortcut->setEnabled(false);

    m_query = new QPushButton(QStringLiteral("查询[&H]"));
    m_query->setObjectName(QStringLiteral("queryButton"));
    m_query->setAutoDefault(false);
    addToolWidget(m_query);

    m_dayBox = new QLineEdit(this);
    m_dayBox->setObjectName(QStringLiteral("dayBox"));
    m_dayBox->setMaximumWidth(60);
    m_countBox = new QLineEdit(this);
    m_countBox->setObjectName(QStringLiteral("countBox"));
    m_countBox->setReadOnly(true);
    m_countBox->setMaximumWidth(90);

    m_options = new QHBoxLayout;
    m_options->addWidget(new QLabel(QStringLiteral("查询范围："), this));
    m_options->addWidget(m_dayBox);
    m_options->addWidget(new QLabel(dayUnit, this));
    m_options->addSpacing(16);
    m_options->addWidget(new QLabel(QStringLiteral("客户数量："), this));
    m_options->addWidget(m_countBox);
    m_options->addStretch(1);
    if (auto *rows = qobject_cast<QVBoxLayout *>(layout()))
        rows->insertLayout(1, m_options);

    connect(m_query, &QPushButton::clicked, this, &MemberReminderWindow::query);
    connect(m_dayBox, &QLineEdit::textChanged, this, &MemberReminderWindow::checkDays);
    connect(&records(), &RecordSet::changed, this, &MemberReminderWindow::writeSoon);
    resize(900, 500);
}

void MemberReminderWindow::showCentred() { FloatingWindow::show(this); }

void MemberReminderWindow::checkDays(const QString &text)
{
    const QString refusal = MemberReminderGrid::dayRefusal(text, m_maxDays);
    if (refusal.isEmpty()) {
        daysAccepted(text);
        return;
    }
    prompt().info(refusal);
    // Setting "1" comes back here and is accepted.
    m_dayBox->setText(QStringLiteral("1"));
    if (refusal.contains(QLatin1Char('\n')))
        m_dayBox->setFocus();
}

void MemberReminderWindow::query()
{
    commitEdits();
    writeEdits();
    if (!MemberReminderGrid::dayRefusal(m_dayBox->text(), m_maxDays).isEmpty()) {
        checkDays(m_dayBox->text());
        return;
    }
    std::vector<GridCondition> conditions;
    const Outcome listed = listConditions(m_dayBox->text().trimmed().toInt(), &conditions);
    if (!listed) {
        prompt().message(listed.text(), QString(), Prompt::Icon::Critical);
        closeList();
        return;
    }
    records().setConditions(std::move(conditions));
    // A failing read is shown by reload() and leaves the grid empty.
    if (reload())
        m_countBox->setText(QString::number(records().rowCount()));
    else
        m_countBox->clear();
}

void MemberReminderWindow::closeList()
{
    // Reading no row only empties the set; should even that fail (the list
    // itself just failed), the set is empty all the same and one message is enough.
    records().setConditions(MemberReminderGrid::noRows());
    records().load();
    m_countBox->clear();
}

void MemberReminderWindow::writeSoon()
{
    // After the edit and the changes its rules make (简拼, price tier) are all in the row.
    if (m_writeQueued)
        return;
    m_writeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_writeQueued = false;
        writeEdits();
    });
}

bool MemberReminderWindow::writeEdits()
{
    if (!records().isDirty())
        return true;
    const Outcome written = records().save();
    if (written)
        return true;
    const int row = currentRow();
    const QModelIndex at = view()->currentIndex();
    saveFailed(written);
    // Nothing of the refused change stays: the list shows what is stored.
    if (reload()) {
        m_countBox->setText(QString::number(records().rowCount()));
        if (row >= 0 && row < records().rowCount())
            view()->setCurrentIndex(view()->model()->index(row, at.column()));
    } else {
        m_countBox->clear();
    }
    return false;
}

void MemberReminderWindow::closeEvent(QCloseEvent *event)
{
    commitEdits();
    writeEdits();
    closeList();
    event->accept();
    afterClose();
}
