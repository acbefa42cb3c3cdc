// The reminder lists on a large data set at the benchmark's fixed today
// (LargeDataset::today()), each loaded as its window loads it: 生日提醒 in
// both modes, 布场提醒 and 取件提醒, 婚期提醒's member grid over 30 coming
// days, and 客户流失提醒 (ZJRQ outside [today − 365, today]).
// The rows come from the large-dataset generator in a fresh home
// (HELAN_BENCH_MEMBERS members, 100 000 unless set; 20 000 products;
// HELAN_BENCH_ORDERS orders, 500 000 unless set, of six lines each). Every
// figure is wall time.
//
// The machine is shared and noisy, so each list runs beside its raw baseline,
// timed in the same benchmark just before it: SQLite's own prepare and step
// over one SELECT of the same rows with the same binds, every column read
// (raw_ms; the member grids read the matched codes first, then their rows), and
// the ratio to it (x_raw). target_ms is the time the list should stay within
// (indicative; 0 where it is only measured).
#include "bench_support.h"
#include "large_dataset.h"

#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/query_result.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "reminders/birthday_list.h"
#include "reminders/birthday_match.h"
#include "reminders/lapsed_list.h"
#include "reminders/order_reminders.h"
#include "reminders/wedding_reminder.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>

#include <algorithm>

namespace {

using BenchSupport::rawRun;

// The raw baseline of a SELECT: the median of five runs, in milliseconds.
double rawMs(const QueryText &t, int *rows)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        *rows = rawRun(t.sql.toUtf8(), t.binds);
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

// Times a list as its window loads it (`load` returns its rows, -1 on an
// error) beside the raw baseline of the SELECT that gives the same rows.
void timeList(benchmark::State &state, const QueryText &baseline, const std::function<int()> &load, double targetMs)
{
    int rawRows = 0;
    const double raw = rawMs(baseline, &rawRows);
    if (rawRows < 0) {
        state.SkipWithError("raw run failed");
        return;
    }
    int rows = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        rows = load();
        if (rows < 0) {
            state.SkipWithError("list failed");
            return;
        }
    }
    const double x = ratio(timer, state, raw);
    if (rows != rawRows)
        state.SkipWithError("the list and its baseline differ");
    state.counters["rows"] = rows;
    state.counters["raw_ms"] = raw;
    state.counters["x_raw"] = x;
    state.counters["target_ms"] = targetMs;
}

// A query window's rows (布场提醒, 取件提醒).
int loadQuery(const QueryText &t)
{
    QueryResult result(t.sql, t.binds);
    return result.load() ? result.rowCount() : -1;
}

// A member grid's record set over the given conditions.
int loadGrid(GridSpec spec)
{
    RecordSet set(std::move(spec));
    return set.load() ? set.rowCount() : -1;
}

// 生日提醒: the members matched by BirthdayMatch, loaded into the grid's record set.
void BirthdayList(benchmark::State &state)
{
    const auto mode = state.range(0) == 0 ? BirthdayMatch::Mode::Birthday : BirthdayMatch::Mode::Wedding;
    state.SetLabel(state.range(0) == 0 ? "生日提醒 birthday (SR, SRBAK), N=30" : "生日提醒 wedding anniversary (HQ), N=30");
    timeList(state, BirthdayMatch::query(mode, BirthdayMatch::upcoming(30)),
             [mode] {
                 GridSpec spec = BirthdayList::spec();
                 if (!BirthdayList::conditions(mode, 30, &spec.conditions))
                     return -1;
                 return loadGrid(std::move(spec));
             },
             300);
}
BENCHMARK(BirthdayList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void DecorationReminder(benchmark::State &state)
{
    state.SetLabel("布场提醒 N=30");
    const QueryText t = OrderReminders::query(OrderReminders::Kind::Decoration, OrderReminders::coming(30));
    timeList(state, t, [&t] { return loadQuery(t); }, 200);
}
BENCHMARK(DecorationReminder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void PickUpReminder(benchmark::State &state)
{
    state.SetLabel("取件提醒 N=30");
    const QueryText t = OrderReminders::query(OrderReminders::Kind::PickUp, OrderReminders::coming(30));
    timeList(state, t, [&t] { return loadQuery(t); }, 200);
}
BENCHMARK(PickUpReminder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// 婚期提醒: the member grid's record set over HQ in the next 30 days.
void WeddingReminderGrid(benchmark::State &state)
{
    state.SetLabel("婚期提醒 N=30");
    const OrderReminders::Days days = OrderReminders::coming(30);
    const QueryText raw{QStringLiteral("SELECT * FROM bm_kh WHERE HQ >= ? AND HQ < ? ORDER BY BM"),
                        {days.first.toString(Qt::ISODate), days.last.addDays(1).toString(Qt::ISODate)}};
    timeList(state, raw, [] { return loadGrid(WeddingReminder::spec(QStringLiteral("30"))); }, 0);
}
BENCHMARK(WeddingReminderGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// 客户流失提醒: last purchase before today − 365 or after today, loaded into the grid's record set.
void LapsedCustomers(benchmark::State &state)
{
    state.SetLabel("客户流失提醒 N=365");
    const QDate today = Clock::today();
    const QueryText raw{QStringLiteral("SELECT * FROM bm_kh WHERE ZJRQ < ? OR ZJRQ >= ? ORDER BY BM"),
                        {today.addDays(-365).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate)}};
    timeList(state, raw,
             [] {
                 GridSpec spec = LapsedList::spec();
                 if (!LapsedList::conditions(365, &spec.conditions))
                     return -1;
                 return loadGrid(std::move(spec));
             },
             0);
}
BENCHMARK(LapsedCustomers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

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
    const qint64 generated = BenchSupport::generateDataset(options);
    if (generated < 0)
        return 1;
    Clock::setFixed(QDateTime(LargeDataset::today(), QTime(9, 0)));
    if (!BenchSupport::signInAsAdministrator())
        return 1;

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
