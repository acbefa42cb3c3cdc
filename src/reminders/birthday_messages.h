#pragma once
#include "core/outcome.h"

#include <QDate>
#include <QStringList>
#include <functional>

// The automatic birthday messages: 生日提醒's "自动短信" button and every close
// of that window. Once a day, when [dxqf] T_ZD is "T", the members whose
// birthday (solar or lunar, matched like the birthday list) falls exactly on
// day D = today + K − 1 (K = [dxqf] T_SRTS) are handed to the bulk-message
// window's "查询并发送", which selects them again, sends the greeting and
// records today in [dxqf] T_SRTSRQ. Nothing here sends a message itself.
namespace BirthdayMessages {

enum class Result {
    RanToday,      // T_SRTSRQ is today: the messages went out already
    NotAutomatic,  // T_ZD is not "T"
    BadDays,       // T_SRTS is not a whole number of days; the outcome says so
    Failed,        // the members could not be read; the outcome has the database's message
    NoneDue,       // nobody has a birthday on day D
    HandedOver,    // the sender was asked to send for day D
    NoSender,      // someone is due, but no sender is connected
};

struct Run
{
    Result result = Result::NoneDue;
    Outcome outcome;   // a failure for BadDays and Failed, shown by the caller
    QDate day;         // D, once known
    QStringList codes; // the members due on D, in code order
};

// The bulk-message window's "查询并发送" for day D; connected by that window.
using Sender = std::function<void(const QDate &day)>;
void setSender(Sender sender);

// The members whose birthday falls on `day` (both calendars), in code order.
Outcome dueOn(const QDate &day, QStringList *codes);

// Algorithm of the automatic messages, read from the settings at the time of
// the call.
Run run();

} // namespace BirthdayMessages
