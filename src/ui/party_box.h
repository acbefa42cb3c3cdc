#pragma once
#include "core/outcome.h"

#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;
class QToolButton;
class QWidget;

// The party row of a document window: a customer or a supplier, named by a
// code box, a "..." button ("khxz") that opens the party's picker and a name
// box. The window lays the three out and says through hooks how a text is
// looked up and how a party goes onto its document:
//
// - the code box is looked up when it is left with a text other than the
//   document's party: one match becomes the party, several open the picker
//   on the text (cancel: the document's code shows again), none says
//   "您所输入的编码不存在！", empties code box, name and the document's party
//   (reset) and keeps the focus in the code box; an emptied box shows the
//   document's code again;
// - "..." opens the picker; the picked row's BM becomes the party;
// - a party that cannot go onto the document shows why, and the code box
//   shows the document's code.
//
// One lookup or picker at a time.
class PartyBox : public QObject
{
    Q_OBJECT
public:
    enum class Match { None, One, Several };
    struct Found
    {
        Match match = Match::None;
        QString code; // when exactly one matches
    };
    struct Hooks
    {
        QString picker;                                    // "customer" / "supplier" (Pickers::pick)
        std::function<Found(const QString &text)> find;    // what a typed text stands for
        std::function<QString()> current;                  // the document's party code
        std::function<bool()> mayLookUp;                   // a typed code is looked up (none: always)
        std::function<bool()> mayPick;                     // "..." opens the picker (none: always)
        std::function<Outcome(const QString &code)> apply; // puts the party on the document
        std::function<void()> reset;                       // the document without a party
    };

    // The code box and the name box take these object names.
    PartyBox(Hooks hooks, QWidget *parent, const char *codeName, const char *nameName, bool nameReadOnly);

    QLineEdit *codeBox() const { return m_code; }
    QToolButton *pickButton() const { return m_pick; }
    QLineEdit *nameBox() const { return m_name; }
    bool isBusy() const { return m_busy; }
    // Code box and "..." take input or not.
    void setEditable(bool editable);

public Q_SLOTS:
    // The code box was left.
    void lookup();
    // "...".
    void choose();
    // Shows the document's party code in the code box.
    void showCode();

Q_SIGNALS:
    // A party was put on the document (applied) or refused: the window shows
    // what goes with it (balances, focus).
    void partyApplied(bool applied);
    // A typed code stood for no party: the document has none now.
    void partyReset();

private:
    void apply(const QString &code);

    Hooks m_hooks;
    QLineEdit *m_code;
    QToolButton *m_pick;
    QLineEdit *m_name;
    bool m_busy = false;
};
