/*
 * Keeps the program's one named SQLite connection. Database::open checks that a file belongs to
 * this data model before writing any file-level settings or migrating it. Each failure is recorded
 * in file-scope state, which lastProblem, lastFailure and lastError read back later. DbError sorts
 * driver errors into Busy, Constraint, Lost or Other, each with a message for the user.
 * createDelivered builds a fresh database in a temporary file beside the target and then swaps it
 * in. Db::execSql prepares, binds and runs a statement, throwing DbError on any failure, and
 * Dialect supplies SQL fragments that differ by driver.
 */
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/home.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>

#include <sqlite3.h>

namespace {
// g_lastError holds the text of the last open failure, which execSql also reports when no
// connection is open. g_file is set only by a successful open.
QString g_lastError;
QString g_file;
Outcome g_failure;
Database::Problem g_problem = Database::Problem::None;

// Prefers the driver's own wording and falls back to Qt's text when the driver gave none.
QString sqlReason(const QSqlError &e) { return e.databaseText().isEmpty() ? e.text() : e.databaseText(); }

// SQLite's words for a file whose content is broken (the extended codes share the low byte).
bool meansDamaged(const QSqlError &e)
{
    // Masking keeps the primary code, e.g. SQLITE_CORRUPT_VTAB (267) & 0xff = 11 = SQLITE_CORRUPT.
    // A non-numeric code converts to 0 and is not treated as damage.
    const int code = e.nativeErrorCode().toInt() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool runPragmas(QSqlDatabase db, std::initializer_list<const char *> pragmas, QSqlError *failed)
{
    QSqlQuery q(db);
    for (const char *pragma : pragmas) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            if (failed)
                *failed = q.lastError();
            return false;
        }
    }
    return true;
}

// Settings of the connection alone: they write nothing into the file.
// The log is cut back to 64 MB after each checkpoint instead of keeping the
// size of its largest write (a restore writes the whole database through it).
constexpr std::initializer_list<const char *> connectionPragmas = {"PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=5000",
                                                                   "PRAGMA journal_size_limit=67108864"};
// Settings kept in the file, made only once it is known to be ours.
constexpr std::initializer_list<const char *> filePragmas = {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"};

QString notOurs(const QString &file) { return QStringLiteral("不是本系统的数据库文件：") + file; }
QString unreadable(const QString &file) { return QStringLiteral("无法打开数据文件：") + file; }
} // namespace

DbError::DbError(const QSqlError &error) : DbError(sqlReason(error), classify(error)) {}

// Only codes that do not parse as an integer reach the SQLSTATE branch (e.g. "55P03").
DbError::Kind DbError::classify(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    bool numeric = false;
    const int sqlite = code.toInt(&numeric) & 0xff;
    if (numeric) {
        switch (sqlite) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Kind::Busy;
        case SQLITE_CONSTRAINT:
            return Kind::Constraint;
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
            return Kind::Lost;
        default:
            break;
        }
    } else if (code.size() == 5) {
        // A server's SQLSTATE: lock waits, serialization failures and deadlocks
        // mean another counter is writing; class 08 is a lost connection.
        if (code == QLatin1String("55P03") || code == QLatin1String("40001") || code == QLatin1String("40P01"))
            return Kind::Busy;
        if (code.startsWith(QLatin1String("23")))
            return Kind::Constraint;
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01"))
            return Kind::Lost;
    }
    // A connection error that carries no code at all is treated as a lost connection.
    if (error.type() == QSqlError::ConnectionError && !numeric && code.isEmpty())
        return Kind::Lost;
    return Kind::Other;
}

// Function-local static, so the returned reference remains valid.
const QString &DbError::busyMessage()
{
    static const QString text = QStringLiteral("数据库正忙（其他收银台或备份正在写入），请稍后再试！");
    return text;
}

QString DbError::messageOf(Kind kind)
{
    switch (kind) {
    case Kind::Busy:
        return busyMessage();
    case Kind::Constraint:
        return QStringLiteral("数据与已有记录冲突或缺少必填内容，未能保存！");
    case Kind::Lost:
        return QStringLiteral("无法读写数据库（连接已断开、文件不可用或磁盘已满），请检查后重试！");
    case Kind::Other:
        break;
    }
    return QStringLiteral("数据库操作失败！");
}

QString Database::damagedMessage(const QString &file)
{
    return QStringLiteral("数据文件已损坏：%1\n请用 backup 文件夹中的备份恢复（账套恢复）："
                          "启动程序时在提示中选择备份文件。")
        .arg(file);
}

// Checks run in this order: list the tables, require helan_schema, read its version, compare it
// with Schema::currentVersion, then require every table of Schema::tables(), with names compared
// in lower case. For example, version 0 is Foreign, and currentVersion + 1 is Newer. `problem` is
// reset to None and is overwritten only on refusal.
Outcome Database::checkFile(QSqlDatabase db, const QString &file, Problem *problem)
{
    const auto refuse = [problem](Problem kind, const QString &message, const QString &detail) {
        if (problem)
            *problem = kind;
        return Outcome::failure(message, detail);
    };
    const auto refuseRead = [&](const QSqlError &e) {
        return meansDamaged(e) ? refuse(Problem::Damaged, damagedMessage(file), sqlReason(e))
                               : refuse(Problem::Unusable, unreadable(file), sqlReason(e));
    };
    if (problem)
        *problem = Problem::None;

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file of another kind opens fine in SQLite; the first read tells.
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return refuseRead(q.lastError());
    QSet<QString> present;
    while (q.next())
        present.insert(q.value(0).toString().toLower());
    // An error can also stop the loop partway, so it is checked after the rows have run out.
    if (q.lastError().isValid())
        return refuseRead(q.lastError());
    // Releases the statement before the same query object runs the next one.
    q.finish();
    if (!present.contains(QStringLiteral("helan_schema")))
        return refuse(Problem::Foreign, notOurs(file), QStringLiteral("缺少表 helan_schema"));

    if (!q.exec(QStringLiteral("SELECT version FROM helan_schema")))
        return refuseRead(q.lastError());
    // No row is either a read error or an empty helan_schema; only the empty table is called
    // Foreign.
    if (!q.next())
        return q.lastError().isValid() ? refuseRead(q.lastError())
                                       : refuse(Problem::Foreign, notOurs(file), QStringLiteral("helan_schema 中没有版本"));
    const int version = q.value(0).toInt();
    q.finish();
    if (version > Schema::currentVersion)
        return refuse(Problem::Newer, QStringLiteral("数据文件的版本比本程序新，请升级程序后再打开。\n") + file,
                      QStringLiteral("数据文件版本 %1，本程序版本 %2").arg(version).arg(Schema::currentVersion));
    if (version <= 0)
        return refuse(Problem::Foreign, notOurs(file), QStringLiteral("版本 %1").arg(version));

    QStringList missing;
    for (const Schema::Table &t : Schema::tables())
        if (!present.contains(QString::fromLatin1(t.name).toLower()))
            missing << QString::fromLatin1(t.name);
    if (!missing.isEmpty())
        return refuse(Problem::Foreign, notOurs(file), QStringLiteral("缺少表：") + missing.join(QStringLiteral(", ")));
    return Outcome::success();
}

bool Database::open(const QString &file)
{
    // Drops any previous connection first, so addDatabase can reuse connectionName.
    close();
    const auto failWith = [](Problem problem, const Outcome &failure) {
        g_problem = problem;
        g_failure = failure;
        g_lastError = failure.text();
        return false;
    };
    // Clears the last result, so a success leaves no stale failure behind.
    g_problem = Problem::None;
    g_failure = Outcome::success();
    g_lastError.clear();
    if (!QFileInfo(file).isFile())
        return failWith(Problem::Missing, Outcome::failure(QStringLiteral("数据库文件不存在：%1").arg(file)));

    Problem problem = Problem::None;
    Outcome failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
        db.setDatabaseName(file);
        QSqlError e;
        QString error;
        if (!db.open()) {
            problem = Problem::Unusable;
            failure = Outcome::failure(unreadable(file), sqlReason(db.lastError()));
        } else if (!runPragmas(db, connectionPragmas, &e)) {
            problem = Problem::Unusable;
            failure = Outcome::failure(unreadable(file), sqlReason(e));
        } else if (failure = checkFile(db, file, &problem); !failure) {
            // Refused before anything was written: the file stays as it was.
        } else if (!runPragmas(db, filePragmas, &e)) {
            problem = meansDamaged(e) ? Problem::Damaged : Problem::Unusable;
            failure = Outcome::failure(problem == Problem::Damaged ? damagedMessage(file) : unreadable(file), sqlReason(e));
        } else if (!Schema::migrate(db, &error)) {
            problem = Problem::Unusable;
            failure = Outcome::failure(QStringLiteral("数据文件无法升级到本程序的版本：") + file, error);
        }
        // On success the connection stays open and the absolute path is stored; on failure only
        // the connection is closed.
        if (failure)
            g_file = QFileInfo(file).absoluteFilePath();
        else
            db.close();
    }
    // The handle scope has ended, so the connection name can be removed. failWith records the
    // failure and returns false.
    if (!failure) {
        QSqlDatabase::removeDatabase(QLatin1String(connectionName));
        return failWith(problem, failure);
    }
    return true;
}

Database::Problem Database::lastProblem() { return g_problem; }
Outcome Database::lastFailure() { return g_failure; }

bool Database::createDelivered(const QString &file, QString *error)
{
    // An empty path means no temporary file could be made next to the target.
    const QString temp = Files::temporaryBeside(file);
    if (temp.isEmpty()) {
        if (error)
            *error = QStringLiteral("无法在%1中建立临时文件").arg(QFileInfo(file).absolutePath());
        return false;
    }
    const QString name = QStringLiteral("helan_create");
    bool ok = false;
    {
        // A separate connection name, so the main connection is untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        QSqlError e;
        if (!db.open() || !runPragmas(db, connectionPragmas, &e)) {
            if (error)
                *error = sqlReason(db.isOpen() ? e : db.lastError());
        } else {
            // Tables and content in one transaction, in a file of its own
            // (rollback journal, so that nothing stands beside it once closed).
            try {
                Transaction tx(db);
                // commit is reached only when create and seed both returned true.
                ok = Schema::create(db, error) && Schema::seed(db, error) && tx.commit(error);
            } catch (const DbError &e) {
                if (error)
                    *error = e.text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (ok) {
        // The permissions are narrowed before the file takes the target's place.
        Files::makePrivate(temp);
        ok = Files::replace(temp, file, error);
    }
    // On any failure, both the temporary file and its rollback journal are deleted.
    if (!ok) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    }
    return ok;
}

void Database::close()
{
    // Without a registered connection there is nothing to close.
    if (!QSqlDatabase::contains(QLatin1String(connectionName)))
        return;
    {
        // Passing `false` fetches the handle without reopening it.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(connectionName), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
}

bool Database::isOpen()
{
    return QSqlDatabase::contains(QLatin1String(connectionName)) &&
           QSqlDatabase::database(QLatin1String(connectionName), false).isOpen();
}

QString Database::file() { return g_file; }
QString Database::lastError() { return g_lastError; }

// Returns an unopened handle when no connection exists, and execSql then throws Lost.
QSqlDatabase Database::db() { return QSqlDatabase::database(QLatin1String(connectionName), false); }

// Applies none of connectionPragmas. The result of open() is not reported, so the caller must
// check isOpen().
QSqlDatabase Database::openOther(const QString &name, const QString &file, bool readOnly)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    db.open();
    return db;
}

QSqlDatabase Database::openAnother(const QString &name, const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (db.open())
        runPragmas(db, connectionPragmas, nullptr);
    return db;
}

void Database::closeOther(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlQuery Db::execSql(QSqlDatabase db, const QString &sql, const QVariantList &binds)
{
    // With a closed connection, the error carries the last open failure's text when there is one.
    if (!db.isOpen())
        throw DbError(g_lastError.isEmpty() ? QStringLiteral("数据库未打开") : g_lastError, DbError::Kind::Lost);
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DbError(q.lastError());
    // Values bind in list order to the positional `?` placeholders.
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError());
    // The returned query is positioned before its first row.
    return q;
}

QSqlQuery Db::execSql(const QString &sql, const QVariantList &binds) { return Db::execSql(Database::db(), sql, binds); }

QVariant Db::scalarSql(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = Db::execSql(sql, binds);
    // Returns the first column of the first row, or a null QVariant when there is no row.
    return q.next() ? q.value(0) : QVariant();
}

namespace Dialect {
// For example, '2020-03-07' becomes '03-07', so dates compare by month and day regardless of year.
QString monthDay(const QString &column) { return QStringLiteral("strftime('%m-%d', %1)").arg(column); }

QString money(const QString &expr)
{
    if (Database::db().driverName() == QLatin1String("QSQLITE"))
        return QStringLiteral("ROUND(%1, 2)").arg(expr);
    // Other drivers get a cast to numeric before ROUND(…, 2).
    return QStringLiteral("ROUND(CAST(%1 AS numeric), 2)").arg(expr);
}

QString beginTransaction(const QSqlDatabase &db)
{
    // In SQLite, BEGIN IMMEDIATE takes the write lock at the start, so a busy database fails at
    // BEGIN rather than partway through the transaction.
    return db.driverName() == QLatin1String("QSQLITE") ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}
} // namespace Dialect
