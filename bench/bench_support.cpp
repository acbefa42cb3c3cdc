/*
 * Gives the benchmarks direct SQLite access and a few setup helpers. connection() unwraps the
 * sqlite3 handle behind the program's Qt database, and rawRun and rawScan use it to prepare, bind
 * and step statements without the program's own query layers. generateDataset applies the
 * environment sizes, then runs the generator and times it. signInAsAdministrator fills the session
 * before any window that checks rights is loaded. RatioReporter keeps the first RawSqliteScan time
 * it sees and divides every later run by it, so that scan has to be reported before the runs it
 * scales.
 */
#include "bench_support.h"

#include "core/db/database.h"
#include "core/session.h"

#include <sqlite3.h>

#include <cstdio>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QSqlDriver>

namespace BenchSupport {

sqlite3 *connection()
{
    // The Qt SQLite driver hands out its handle as a QVariant holding a sqlite3 pointer, and the
    // cast reads that pointer out of the variant's storage; this relies on the driver being the
    // SQLite one.
    const QVariant h = Database::db().driver()->handle();
    return *static_cast<sqlite3 *const *>(h.constData());
}

int rawRun(const QByteArray &sql, const QVariantList &binds, std::vector<QVariantList> *rows)
{
    sqlite3 *db = connection();
    sqlite3_stmt *stmt = nullptr;
    // A failed prepare returns at once, before any bind, with no statement left to finalize.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return -1;
    // SQLite binds are 1-based, hence i + 1. Doubles and integral types (bool as 0 or 1) keep
    // their number types. Everything else, dates included, goes in as UTF-8 text, which
    // SQLITE_TRANSIENT copies before the temporary QByteArray is destroyed.
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        if (v.isNull())
            sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Bool)
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else
            sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    // rc keeps the last step result so the return can tell a clean end (SQLITE_DONE) from an error
    // that stopped the loop; on an error the rows counted so far are dropped and -1 returned.
    int count = 0, rc;
    const int columns = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++count;
        QVariantList row;
        for (int c = 0; c < columns; ++c) {
            // Each column is read by its stored type, as a converting reader would read it;
            // without a rows vector the value goes to DoNotOptimize so the read cannot be dropped.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                if (rows)
                    row << qlonglong(sqlite3_column_int64(stmt, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                break;
            case SQLITE_FLOAT:
                if (rows)
                    row << sqlite3_column_double(stmt, c);
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT: {
                // Text is read as UTF-16, which QString holds natively; halving the byte count
                // gives the QChar length, e.g. 6 bytes make 3 characters.
                const void *text = sqlite3_column_text16(stmt, c);
                const int bytes = sqlite3_column_bytes16(stmt, c);
                if (rows)
                    row << QString(static_cast<const QChar *>(text), bytes / 2);
                else
                    benchmark::DoNotOptimize(text);
                break;
            }
            // NULL and blob columns read nothing; they appear as an invalid QVariant only when
            // rows are collected.
            default:
                if (rows)
                    row << QVariant();
                break;
            }
        }
        if (rows)
            rows->push_back(row);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? count : -1;
}

// Prepares the statement anew in every iteration, so preparation is part of each timed figure.
// rows is reset per iteration, and the counter reports the last iteration's count. A failed
// prepare ends the loop with the benchmark marked as an error.
void rawScan(benchmark::State &state, const QByteArray &sql)
{
    sqlite3 *db = connection();
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError("prepare failed");
            break;
        }
        rows = 0;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, c)); break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text16(stmt, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes16(stmt, c));
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(stmt);
    }
    state.counters["rows"] = double(rows);
}

qint64 generateDataset(LargeDataset::Options &options)
{
    // A variable that is unset, not a number or not positive gives 0 or less and leaves the option
    // as the caller set it.
    if (const int n = qEnvironmentVariableIntValue("HELAN_BENCH_MEMBERS"); n > 0)
        options.members = n;
    if (const int n = qEnvironmentVariableIntValue("HELAN_BENCH_ORDERS"); n > 0)
        options.orders = n;
    QElapsedTimer t;
    t.start();
    QString error;
    if (!LargeDataset::generate(options, &error)) {
        std::fprintf(stderr, "cannot generate the data set: %s\n", qPrintable(error));
        return -1;
    }
    return t.elapsed();
}

bool signInAsAdministrator()
{
    Session &session = App::session();
    // The code and name are set first; the check then needs refreshUserRow to succeed and the
    // refreshed session to hold right 12, and either failure prints the same message.
    session.currentUserCode = QStringLiteral("000");
    session.currentUserName = QStringLiteral("系统管理员");
    if (!session.refreshUserRow() || !session.hasRight(QStringLiteral("12"))) {
        std::fprintf(stderr, "the administrator's row lacks right 12\n");
        return false;
    }
    return true;
}

void readFirstScreen(const QAbstractItemModel &model)
{
    // Reads every column of at most the first 40 rows through data() with its default role; a
    // model with fewer rows is read whole.
    for (int r = 0; r < qMin(40, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

void RatioReporter::ReportRuns(const std::vector<Run> &reports)
{
    // The reports arrive const, so they are copied and the counters are added to the copy before
    // the console reporter prints it.
    std::vector<Run> runs = reports;
    for (Run &run : runs) {
        if (run.error_occurred)
            continue;
        // GetAdjustedRealTime is per iteration in the run's own time unit; dividing by the unit's
        // multiplier gives seconds, so runs in different units compare.
        const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // Only the first error-free RawSqliteScan run sets the baseline; that run itself gets
        // x_raw 1, and runs reported before it get none.
        if (run.run_name.function_name == "RawSqliteScan" && m_raw == 0)
            m_raw = seconds;
        if (m_raw > 0)
            run.counters["x_raw"] = seconds / m_raw;
    }
    ConsoleReporter::ReportRuns(runs);
}

} // namespace BenchSupport
