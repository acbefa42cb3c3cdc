#pragma once
#include "core/outcome.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

#include "core/db/transaction.h"

class QSqlError;

// A database error. Its class decides the sentence the user reads; the
// database's own words go beneath it as the technical reason. Logic turns it
// into an Outcome at the edge of each operation (outcome()); an error that no
// caller handled reaches the window boundary, which shows the same texts.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        Constraint, // a key, NOT NULL or CHECK refused the write
        Busy,       // another connection held the write lock past the busy timeout
        Lost,       // the connection or the file went away (closed, I/O error, disk full)
        Other
    };

    explicit DbError(const QString &message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString()), m_kind(kind)
    {}
    // Classified from the driver's error.
    explicit DbError(const QSqlError &error);

    QString text() const { return QString::fromStdString(what()); }
    Kind kind() const { return m_kind; }
    // The user's sentence of this error's class.
    QString userMessage() const { return messageOf(m_kind); }
    // The failure of an operation that met this error: the class sentence, the reason below.
    Outcome outcome() const { return Outcome::failure(userMessage(), text(), true); }
    // The same as the operation's own failure ("保存失败！", "删除失败！" …; may
    // be empty for the caller to fill): where the user must act on the class
    // (wait for the other counter, check the file or the network) its sentence
    // leads; otherwise the operation's failure leads, the class sentence and
    // the reason below.
    Outcome outcome(const QString &operationFailed) const
    {
        if (m_kind == Kind::Busy || m_kind == Kind::Lost)
            return outcome();
        const QString detail = m_kind == Kind::Other ? text() : userMessage() + QLatin1Char('\n') + text();
        return Outcome::failure(operationFailed, detail, true);
    }

    static QString messageOf(Kind kind);
    static Kind classify(const QSqlError &error);
    static const QString &busyMessage();

private:
    Kind m_kind;
};

// The one connection of the program.
class Database
{
public:
    static constexpr const char *connectionName = "helan";

    // Opens an existing database file of this program; never creates one.
    // A file that is damaged, not of this program or written by a newer
    // program is refused before anything is written to it. On failure returns
    // false and keeps the reason in lastFailure() / lastError().
    static bool open(const QString &file);
    // Creates a new file from the schema with the delivered content. It is
    // built under a temporary name and renamed into place, so that a crash
    // leaves either no file or a whole one.
    static bool createDelivered(const QString &file, QString *error);

    // Why the last open() failed.
    enum class Problem { None, Missing, Damaged, Foreign, Newer, Unusable };
    static Problem lastProblem();
    static Outcome lastFailure();
    // Whether file, open on db, can serve as this program's database: readable,
    // not damaged, a database of this program with all its tables, and not of a
    // newer version. Only reads. problem, when given, tells the kind of refusal.
    static Outcome checkFile(QSqlDatabase db, const QString &file, Problem *problem = nullptr);
    // The sentence shown for a damaged data file, with what the user can do.
    static QString damagedMessage(const QString &file);
    static void close();
    static bool isOpen();
    static QString file();
    static QString lastError();
    static QSqlDatabase db();
    // Opens a separate connection on another file (backups, checks); close with closeOther.
    static QSqlDatabase openOther(const QString &name, const QString &file, bool readOnly);
    static void closeOther(const QString &name);
    // Opens a further connection on the program's data file with the settings
    // of the program's own connection (busy wait, foreign keys, log limit), for
    // work on another thread. Close with closeOther, on the same thread.
    static QSqlDatabase openAnother(const QString &name, const QString &file);
};

namespace Db {
// Runs a statement with bound values; throws DbError on failure.
QSqlQuery execSql(const QString &sql, const QVariantList &binds = {});
QSqlQuery execSql(QSqlDatabase db, const QString &sql, const QVariantList &binds = {});
// The first column of the first row, or an invalid QVariant when there is none.
QVariant scalarSql(const QString &sql, const QVariantList &binds = {});
} // namespace Db

// The SQL that differs between SQLite and a later server backend.
namespace Dialect {
// Month and day of a date column as "MM-DD".
QString monthDay(const QString &column);
// A money expression rounded to the cent in SQL, whatever the types meeting in
// it: on SQLite ROUND(expr, 2); a server without ROUND over doubles gets the
// expression as numeric first.
QString money(const QString &expr);
// The statement that begins a transaction: on SQLite "BEGIN IMMEDIATE", so
// that a writer holds the write lock from its first read on.
QString beginTransaction(const QSqlDatabase &db);
} // namespace Dialect
