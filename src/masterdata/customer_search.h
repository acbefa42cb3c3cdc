#pragma once
#include <QString>

// Finding a member from what was typed into a document's customer box: the
// code exactly, or any member whose code, card number, name, pinyin initials
// or telephone contains the text. The text is bound and taken literally.
namespace CustomerSearch {

enum class Match { None, One, Several };

struct Result
{
    Match match = Match::None;
    QString code; // the member, when exactly one matches
};

// exact: the code only (after the customer picker returned, and for the walk-in "999").
Result find(const QString &text, bool exact);

} // namespace CustomerSearch
