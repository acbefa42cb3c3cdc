/*
 * Ties a code box, a "..." pick button and a name box to a party that is read and set through
 * caller-supplied Hooks. Leaving the code box runs lookup(), which asks hooks.find and, by how
 * many parties match, clears the party, applies the single match, or opens a picker started from
 * the typed text. The button runs choose() with an unfiltered picker. Both paths end in apply(),
 * which hands the code to hooks.apply and redraws the code box from hooks.current. m_busy keeps a
 * lookup or pick from starting again while a message box or picker from one is still open.
 */
#include "ui/party_box.h"

#include "core/prompt.h"
#include "ui/form_boxes.h"
#include "ui/pickers.h"

#include <QLineEdit>
#include <QToolButton>

namespace {
const QString hint = QStringLiteral("提示");
}

PartyBox::PartyBox(Hooks hooks, QWidget *parent, const char *codeName, const char *nameName, bool nameReadOnly)
    : QObject(parent), m_hooks(std::move(hooks))
{
    m_code = FormBoxes::lineBox(codeName, parent);
    m_pick = new QToolButton(parent);
    m_pick->setObjectName(QStringLiteral("khxz"));
    m_pick->setText(QStringLiteral("..."));
    m_name = FormBoxes::lineBox(nameName, parent, nameReadOnly);
    connect(m_code, &QLineEdit::editingFinished, this, &PartyBox::lookup);
    connect(m_pick, &QToolButton::clicked, this, &PartyBox::choose);
}

void PartyBox::setEditable(bool editable)
{
    m_code->setEnabled(editable);
    m_pick->setEnabled(editable);
}

// Shows an empty box when no current hook is set.
void PartyBox::showCode() { m_code->setText(m_hooks.current ? m_hooks.current() : QString()); }

void PartyBox::lookup()
{
    // A missing mayLookUp hook means lookups are always allowed.
    if (m_busy || (m_hooks.mayLookUp && !m_hooks.mayLookUp()))
        return;
    const QString typed = m_code->text().trimmed();
    const QString current = m_hooks.current ? m_hooks.current() : QString();
    // A code equal to the current one, ignoring case and surrounding spaces, does nothing, so
    // leaving an unchanged box never calls find.
    if (typed.compare(current, Qt::CaseInsensitive) == 0)
        return;
    // Emptying the box does not clear the party; the current code is put back instead.
    if (typed.isEmpty()) {
        showCode();
        return;
    }
    m_busy = true;
    const Found found = m_hooks.find(typed);
    switch (found.match) {
    case Match::None:
        prompt().info(QStringLiteral("您所输入的编码不存在！"), hint);
        // Nothing stays of the party shown before: a save must not go to it.
        if (m_hooks.reset)
            m_hooks.reset();
        m_code->clear();
        m_code->setFocus();
        emit partyReset();
        break;
    case Match::One:
        apply(found.code);
        break;
    case Match::Several: {
        // The typed text is the picker's starting filter; a cancel, or a pick with an empty "BM"
        // value, puts the current code back.
        const std::optional<QVariantMap> picked = Pickers::pick(m_hooks.picker, m_code->parentWidget(), typed);
        const QString code = picked ? picked->value(QStringLiteral("BM")).toString() : QString();
        if (code.isEmpty())
            showCode();
        else
            apply(code);
        break;
    }
    }
    m_busy = false;
}

void PartyBox::choose()
{
    if (m_busy || (m_hooks.mayPick && !m_hooks.mayPick()))
        return;
    m_busy = true;
    // A missing mayPick hook means picking is always allowed.
    const std::optional<QVariantMap> picked = Pickers::pick(m_hooks.picker, m_code->parentWidget());
    // The picked party is taken by its exact code.
    if (picked)
        apply(picked->value(QStringLiteral("BM")).toString());
    m_busy = false;
}

void PartyBox::apply(const QString &code)
{
    const Outcome o = m_hooks.apply(code);
    // A failure with no text stays silent.
    if (!o && !o.text().isEmpty())
        prompt().info(o.text(), hint);
    // The box shows whatever hooks.current returns after the apply, whether it succeeded or
    // failed.
    showCode();
    emit partyApplied(o.ok);
}
