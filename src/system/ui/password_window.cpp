/*
 * A dialog that changes the signed-in user's password. Three starred boxes take the old password,
 * the new one and a repeat; confirm hands all three to PasswordChange::change and shows its
 * answer. Enter steps from one box to the next and finally to OK.
 */
#include "system/ui/password_window.h"

#include "core/prompt.h"
#include "system/password_change.h"
#include "ui/enter_moves_focus.h"
#include "ui/password_stars.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tggmm::Tggmm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tggmm"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto makeBox = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        usePasswordStars(e);
        return e;
    };
    m_old = makeBox("oldPassword");
    m_new = makeBox("newPassword");
    m_repeat = makeBox("repeatPassword");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("原 密 码"), m_old);
    form->addRow(QStringLiteral("新 密 码"), m_new);
    form->addRow(QStringLiteral("重新输入"), m_repeat);

    auto *ok = m_ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // Without auto-default, Enter in a box does not press OK; EnterMovesFocus moves focus instead.
    ok->setAutoDefault(false);
    auto *exit = new QPushButton(QStringLiteral("退 出"), this);
    exit->setObjectName(QStringLiteral("exitButton"));
    exit->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &Tggmm::confirm);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    EnterMovesFocus *enter = EnterMovesFocus::install(this);
    enter->setNext(m_old, m_new);
    enter->setNext(m_new, m_repeat);
    // Enter in the repeat box moves focus to OK, and a further Enter is needed to confirm.
    enter->setNext(m_repeat, m_ok);
}

void Tggmm::showEvent(QShowEvent *event)
{
    // The title set in the constructor is replaced by PasswordChange's caption on every show.
    setWindowTitle(PasswordChange::windowCaption());
    QDialog::showEvent(event);
}

void Tggmm::confirm()
{
    // The window stays open whatever the answer.
    const PasswordChange::Answer answer = PasswordChange::change(m_old->text(), m_new->text(), m_repeat->text());
    // Only a Failed answer gets the critical icon; every other outcome is shown as information.
    prompt().message(answer.text, QStringLiteral("提示："),
                     answer.outcome == PasswordChange::Outcome::Failed ? Prompt::Icon::Critical
                                                                       : Prompt::Icon::Information);
}
