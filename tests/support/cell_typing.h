#pragma once
// Typing into a grid cell as the user does, for the window tests: the view
// opens its real editor, the keys go into it, Enter ends it, and the events
// the commit queued (a refusal's box among them) run before the test looks.
#include "scripted_prompt.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace CellTyping {

// The line edit of the cell's open editor (a lookup cell's own edit included), or nullptr.
inline QLineEdit *openEditor(QAbstractItemView *view, const QModelIndex &cell)
{
    QWidget *editor = view->indexWidget(cell);
    if (!editor)
        return nullptr;
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        return edit;
    return editor->findChild<QLineEdit *>();
}

// Opens the cell's editor, replaces its text by `text` (typed key by key, or
// pasted at once) and presses Enter; then lets the queued events run. False
// when the cell opened no line editor.
inline bool typeIntoCell(QAbstractItemView *view, const QModelIndex &cell, const QString &text, bool paste = false)
{
    view->setFocus();
    view->setCurrentIndex(cell);
    view->edit(cell);
    QLineEdit *edit = openEditor(view, cell);
    if (!edit)
        return false;
    edit->selectAll();
    if (paste) {
        edit->insert(text);
    } else {
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(edit, c.toLatin1());
            else // what an input method hands over: the text without a key
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    QTest::keyClick(edit, Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// Notes whether a box is ever shown while a cell editor of the view is still
// open: a box shown inside the editor's commit runs its own event loop while
// the view tears the editor down under it.
inline void watchForBoxOverEditor(ScriptedPrompt &prompt, QAbstractItemView *view, bool *boxOverEditor)
{
    QPointer<QAbstractItemView> watched(view);
    prompt.onShown = [watched, boxOverEditor](const ScriptedPrompt::Shown &) {
        if (watched && watched->indexWidget(watched->currentIndex()))
            *boxOverEditor = true;
    };
}

} // namespace CellTyping
