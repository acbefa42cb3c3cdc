#include "reminders/birthday_messages.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/session.h"
#include "core/settings.h"
#include "reminders/birthday_match.h"

namespace BirthdayMessages {
namespace {

Sender &sender()
{
    static Sender s;
    return s;
}

QString setting(const char *key, const char *defaultValue)
{
    return App::settings().value(QStringLiteral("dxqf"), QLatin1String(key), QLatin1String(defaultValue)).trimmed();
}

} // namespace

void setSender(Sender s) { sender() = std::move(s); }

Outcome dueOn(const QDate &day, QStringList *codes)
{
    const QueryText q = BirthdayMatch::query(BirthdayMatch::Mode::Birthday, BirthdayMatch::window(day, 1),
                                             QStringLiteral("BM"));
    try {
        QSqlQuery rows = Db::execSql(q.sql, q.binds);
        while (rows.next())
            *codes << rows.value(0).toString();
    } catch (const DbError &e) {
        return Outcome::failure(e.text());
    }
    return Outcome::success();
}

Run run()
{
    Run out;
    const QDate today = Clock::today();
    // The day of the last run is only a marker: a value that is no date (an
    // empty or damaged entry) means the messages have not run today, instead
    // of stopping them for good.
    const QDate last = QDate::fromString(setting("T_SRTSRQ", "2010-01-01").left(10), Qt::ISODate);
    if (last.isValid() && last == today) {
        out.result = Result::RanToday;
        return out;
    }
    if (setting("T_ZD", "F") != QLatin1String("T")) {
        out.result = Result::NotAutomatic;
        return out;
    }
    // K − 1 days ahead; K below 1 would greet after the birthday, so it is refused like a non-number.
    const QString daysText = setting("T_SRTS", "7");
    bool whole = false;
    const int k = daysText.toInt(&whole);
    if (!whole || k < 1 || k > 366) {
        out.result = Result::BadDays;
        out.outcome = Outcome::failure(
            QStringLiteral("短信群发中的生日提前天数“%1”不是1至366之间的整数，自动短信没有发送！").arg(daysText));
        return out;
    }
    out.day = today.addDays(k - 1);
    if (Outcome read = dueOn(out.day, &out.codes); !read) {
        out.result = Result::Failed;
        out.outcome = read;
        return out;
    }
    if (out.codes.isEmpty()) {
        out.result = Result::NoneDue;
        return out;
    }
    if (!sender()) {
        out.result = Result::NoSender;
        return out;
    }
    out.result = Result::HandedOver;
    sender()(out.day);
    return out;
}

} // namespace BirthdayMessages
