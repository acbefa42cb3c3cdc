/*
 * Holds SQLite's write lock from a second named connection on the program's file, and shortens the
 * program connection's busy_timeout so its writes give up quickly. release rolls back, removes the
 * connection and restores a 5000 ms wait.
 */
#include "support/write_lock.h"

#include "core/db/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
void setProgramWait(int ms)
{
    QSqlQuery q(Database::db());
    q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(ms));
}
} // namespace

WriteLockHolder::WriteLockHolder(int programWaitMs) : m_name(QStringLiteral("write_lock_holder"))
{
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    other.setDatabaseName(Database::file());
    if (other.open()) {
        QSqlQuery q(other);
        m_holding = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    setProgramWait(programWaitMs);
}

WriteLockHolder::~WriteLockHolder() { release(); }

void WriteLockHolder::release()
{
    // An empty name means already released, so the destructor after an explicit release does
    // nothing.
    if (m_name.isEmpty())
        return;
    {
        // The handle lives in its own block so it is gone before removeDatabase, which Qt expects
        // of a connection it removes.
        QSqlDatabase other = QSqlDatabase::database(m_name, false);
        if (other.isOpen()) {
            QSqlQuery q(other);
            q.exec(QStringLiteral("ROLLBACK"));
            q.finish();
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_holding = false;
    if (Database::isOpen())
        setProgramWait(5000);
}
