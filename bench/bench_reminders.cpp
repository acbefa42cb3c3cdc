// The reminder lists on a large data set, at the benchmark's fixed today
// (LargeDataset::today()): the birthday list in both modes, 布场提醒 and
// 取件提醒, 婚期提醒's member grid and the lapsed customers (ZJRQ outside
// [today − 365, today]), each over 30 coming days where it has a day count.
// The rows come from the large-dataset generator in a fresh home
// (HELAN_BENCH_MEMBERS members, 100 000 unless set; 20 000 products;
// HELAN_BENCH_ORDERS orders, 500 000 unless set, of six lines each). Every
// figure is wall time.
//
// The machine is shared and noisy, so each list runs beside its raw baseline,
// timed in the same benchmark just before it: SQLite's own prepare and step
// over the same SELECT with the same binds, every column read (raw_ms), and
// the ratio to it (x_raw). target_ms is the time the list should stay within
// (indicative; 0 where it is only measured).
#include "bench_support.h"
#include "large_dataset.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/query_result.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "reminders/birthday_match.h"
#include "reminders/order_reminders.h"
#include "reminders/wedding_reminder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>

#include <algorithm>

namespace {

sqlite3 *handle()
{
    const QVariant h = Database::db().driver()->handle();
    return *static_cast<sqlite3 *const *>(h.constData());
}

// One raw run of a SELECT: prepared, bound, stepped to the end with every
// column read as its stored type. Returns the rows, -1 on an error.
int rawRun(const QString &sql, const QVariantList &binds)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle(), text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        return -1;
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &v = binds[i];
        if (v.isNull())
            sqlite3_bind_null(stmt, i + 1);
        else if (v.typeId() == QMetaType::Double)
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        else
            sqlite3_bind_text(stmt, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    int rows = 0, rc;
    const int columns = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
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
    return rc == SQLITE_DONE ? rows : -1;
}

// The raw baseline of a SELECT: the median of five runs, in milliseconds.
double rawMs(const QueryText &t, int *rows)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        *rows = rawRun(t.sql, t.binds);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

// The wall time of one iteration of the loop just run, over the raw baseline's.
double ratio(const QElapsedTimer &timer, const benchmark::State &state, double rawMs)
{
    const double perIteration = double(timer.nsecsElapsed()) / 1e6 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    return rawMs > 0 ? perIteration / rawMs : 0;
}

// Times loading a query's rows as the list windows hold them, beside its raw baseline.
void timeList(benchmark::State &state, const QueryText &t, double targetMs)
{
    int rawRows = 0;
    const double raw = rawMs(t, &rawRows);
    if (rawRows < 0) {
        state.SkipWithError("raw run failed");
        return;
    }
    int rows = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        QueryResult result(t.sql, t.binds);
        if (!result.load()) {
            state.SkipWithError("list failed");
            return;
        }
        rows = result.rowCount();
    }
    if (rows != rawRows)
        state.SkipWithError("the list and its baseline differ");
    state.counters["rows"] = rows;
    state.counters["raw_ms"] = raw;
    state.counters["x_raw"] = ratio(timer, state, raw);
    state.counters["target_ms"] = targetMs;
}

void BirthdayList(benchmark::State &state)
{
    const auto mode = state.range(0) == 0 ? BirthdayMatch::Mode::Birthday : BirthdayMatch::Mode::Wedding;
    state.SetLabel(state.range(0) == 0 ? "birthday (SR, SRBAK), N=30" : "wedding anniversary (HQ), N=30");
    timeList(state, BirthdayMatch::query(mode, BirthdayMatch::upcoming(30)), 300);
}
BENCHMARK(BirthdayList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void DecorationReminder(benchmark::State &state)
{
    state.SetLabel("布场提醒 N=30");
    timeList(state, OrderReminders::query(OrderReminders::Kind::Decoration, OrderReminders::coming(30)), 200);
}
BENCHMARK(DecorationReminder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void PickUpReminder(benchmark::State &state)
{
    state.SetLabel("取件提醒 N=30");
    timeList(state, OrderReminders::query(OrderReminders::Kind::PickUp, OrderReminders::coming(30)), 200);
}
BENCHMARK(PickUpReminder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The lapsed customers: last purchase before today − N or after today (N = 365).
void LapsedCustomers(benchmark::State &state)
{
    state.SetLabel("客户流失提醒 N=365");
    const QDate today = Clock::today();
    QueryText t;
    t.sql = QStringLiteral("SELECT * FROM bm_kh WHERE ZJRQ < ? OR ZJRQ >= ? ORDER BY BM");
    t.binds = {today.addDays(-365).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)};
    timeList(state, t, 0);
}
BENCHMARK(LapsedCustomers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// 婚期提醒: the member grid's record set (every column, editable) over HQ in the next 30 days.
void WeddingReminderGrid(benchmark::State &state)
{
    state.SetLabel("婚期提醒 N=30 (record set)");
    const OrderReminders::Days days = OrderReminders::coming(30);
    QueryText t;
    t.sql = QStringLiteral("SELECT * FROM bm_kh WHERE HQ >= ? AND HQ < ? ORDER BY BM");
    t.binds = {days.first.toString(Qt::ISODate), days.last.addDays(1).toString(Qt::ISODate)};
    int rawRows = 0;
    const double raw = rawMs(t, &rawRows);
    int rows = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        RecordSet set(WeddingReminder::spec(QStringLiteral("30")));
        if (!set.load()) {
            state.SkipWithError("load failed");
            return;
        }
        rows = set.rowCount();
    }
    if (rows != rawRows)
        state.SkipWithError("the grid and its baseline differ");
    state.counters["rows"] = rows;
    state.counters["raw_ms"] = raw;
    state.counters["x_raw"] = ratio(timer, state, raw);
    state.counters["target_ms"] = 0;
}
BENCHMARK(WeddingReminderGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    BenchSupport::AnsweringPrompt yes(Prompt::Answer::Yes);
    installPrompt(&yes);
    LargeDataset::FreshHome home;
    if (!home.isOpen()) {
        std::fprintf(stderr, "cannot open a fresh home: %s\n", qPrintable(home.error()));
        return 1;
    }
    LargeDataset::Options options;
    options.members = 100000;
    options.products = 20000;
    options.orders = 500000;
    options.linesPerOrder = 6;
    if (const int n = qEnvironmentVariableIntValue("HELAN_BENCH_MEMBERS"); n > 0)
        options.members = n;
    if (const int n = qEnvironmentVariableIntValue("HELAN_BENCH_ORDERS"); n > 0)
        options.orders = n;
    QElapsedTimer t;
    t.start();
    QString error;
    if (!LargeDataset::generate(options, &error)) {
        std::fprintf(stderr, "cannot generate the data set: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 generated = t.elapsed();
    Clock::setFixed(QDateTime(LargeDataset::today(), QTime(9, 0)));
    Session &session = App::session();
    session.currentUserCode = QStringLiteral("000");
    session.currentUserName = QStringLiteral("系统管理员");
    session.refreshUserRow();

    benchmark::AddCustomContext(
        "dataset", QStringLiteral("%1 members, %2 products, %3 orders × %4 lines, generated in %5 ms; today %6")
                       .arg(options.members)
                       .arg(options.products)
                       .arg(options.orders)
                       .arg(options.linesPerOrder)
                       .arg(generated)
                       .arg(LargeDataset::today().toString(Qt::ISODate))
                       .toStdString());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
