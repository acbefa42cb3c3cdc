// The wedding order's logic on a large data set: a 30-line order opened,
// 新增, saved after a line changed, the decoration booked and reversed, a
// product placed by its pinyin initials, a customer found by phone digits.
// The rows come from the large-dataset generator in a fresh home
// (HELAN_BENCH_MEMBERS members, 100 000 unless set; 20 000 products;
// HELAN_BENCH_ORDERS orders, 500 000 unless set, of six lines each; one order
// of 30 lines). Every figure is wall time.
//
// The machine is shared and noisy, so each operation runs beside its nearest
// raw baseline, timed just before it ("Raw" + its name): SQLite's own prepare
// and step over the same rows, or the same writes in one transaction. The
// operation's line shows that baseline (raw_ms), its ratio to it (x_raw) and
// the time it should stay within (target_ms, indicative).
#include "bench_support.h"
#include "large_dataset.h"

#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "orders/order_document.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <unistd.h>

namespace {

using BenchSupport::rawRun;

// What the operations work on, chosen from the generated rows before the run.
struct Fixture
{
    QString order;         // the 30-line order, deposit taken, not booked
    QString customer;      // its member
    QString phoneDigits;   // the last four digits of that member's phone
    int phoneDigitMatches = 0;
    QString phoneFragment; // the shortest tail of that phone naming that member alone
    QString pinyin;        // pinyin initials of exactly one product
};
Fixture g_fixture;

std::vector<QVariantList> readRows(const QString &sql, const QVariantList &binds, QStringList *names = nullptr)
{
    QSqlQuery q = Db::execSql(sql, binds);
    std::vector<QVariantList> rows;
    if (names) {
        names->clear();
        for (int c = 0; c < q.record().count(); ++c)
            *names << q.record().fieldName(c);
    }
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << q.value(c);
        rows.push_back(row);
    }
    return rows;
}

// A document on the 30-line order, as the order window holds it.
struct LoadedOrder
{
    OrderDocument doc;
    bool ok = false;
    LoadedOrder()
    {
        doc.readStoreSettings();
        ok = bool(doc.load(g_fixture.order)) && doc.lineCount() == 30;
    }
};

// ---- Opening the order ----

void RawOpenOrder30Lines(benchmark::State &state)
{
    for (auto _ : state) {
        const int header = rawRun("SELECT * FROM xsd_zb WHERE ID = ?", {g_fixture.order});
        const int lines = rawRun("SELECT * FROM xsd_mx WHERE ID = ?", {g_fixture.order});
        const int member = rawRun("SELECT * FROM bm_kh WHERE BM = ?", {g_fixture.customer});
        if (header != 1 || lines != 30 || member != 1) {
            state.SkipWithError("raw read failed");
            break;
        }
    }
}
BENCHMARK(RawOpenOrder30Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void OpenOrder30Lines(benchmark::State &state)
{
    OrderDocument doc;
    doc.readStoreSettings();
    for (auto _ : state) {
        const Outcome o = doc.load(g_fixture.order);
        if (!o || doc.lineCount() != 30) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
BENCHMARK(OpenOrder30Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- 新增 ----

// The counter of the day, the number checked against stored orders, its (absent) lines.
void RawNewOrder(benchmark::State &state)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString number = day + QStringLiteral("00000001");
    for (auto _ : state) {
        rawRun("SELECT DJSL FROM GG_XZ WHERE YGBM = ? AND DJLX = ? AND RQ = ?",
               {QStringLiteral("000"), QStringLiteral("XSD"), day});
        rawRun("SELECT 1 FROM xsd_zb WHERE ID = ?", {number});
        rawRun("SELECT * FROM xsd_mx WHERE ID = ?", {number});
    }
}
BENCHMARK(RawNewOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void NewOrder(benchmark::State &state)
{
    OrderDocument doc;
    doc.readStoreSettings();
    for (auto _ : state) {
        const Outcome o = doc.newOrder();
        if (!o || !doc.isNew()) {
            state.SkipWithError("新增 failed");
            break;
        }
    }
}
BENCHMARK(NewOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- Saving after a line changed ----

// The same rows written back in one transaction: the header, the lines deleted and inserted.
void RawSaveOrder(benchmark::State &state)
{
    QStringList headerNames, lineNames;
    const auto header = readRows(QStringLiteral("SELECT * FROM xsd_zb WHERE ID = ?"), {g_fixture.order}, &headerNames);
    const auto lines = readRows(QStringLiteral("SELECT * FROM xsd_mx WHERE ID = ?"), {g_fixture.order}, &lineNames);
    QStringList sets, marks;
    for (const QString &n : headerNames)
        sets << n + QStringLiteral(" = ?");
    for (int i = 0; i < lineNames.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray update = QStringLiteral("UPDATE xsd_zb SET %1 WHERE ID = ?").arg(sets.join(QStringLiteral(", "))).toUtf8();
    const QByteArray insert = QStringLiteral("INSERT INTO xsd_mx (%1) VALUES (%2)")
                                  .arg(lineNames.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                  .toUtf8();
    QVariantList headerBinds = header.at(0);
    headerBinds << g_fixture.order;
    for (auto _ : state) {
        bool ok = rawRun("BEGIN IMMEDIATE") == 0 && rawRun(update.constData(), headerBinds) == 0 &&
                  rawRun("DELETE FROM xsd_mx WHERE ID = ?", {g_fixture.order}) == 0;
        for (const QVariantList &line : lines)
            ok = ok && rawRun(insert.constData(), line) == 0;
        ok = rawRun(ok ? "COMMIT" : "ROLLBACK") == 0 && ok;
        if (!ok) {
            state.SkipWithError("raw write failed");
            break;
        }
    }
}
BENCHMARK(RawSaveOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void SaveOrder(benchmark::State &state)
{
    LoadedOrder order;
    if (!order.ok) {
        state.SkipWithError("load failed");
        return;
    }
    const double quantity = order.doc.lines()->value(0, order.doc.lines()->fieldIndex(QStringLiteral("SL"))).toDouble();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool edited = order.doc.editLine(0, QStringLiteral("SL"), ++n % 2 ? quantity + 1 : quantity).accepted;
        state.ResumeTiming();
        const Outcome o = order.doc.save();
        if (!edited || !o) {
            state.SkipWithError(qPrintable(QStringLiteral("save failed: ") + o.text()));
            break;
        }
    }
    // The order as generated for the operations after this one.
    if (n % 2 && order.doc.editLine(0, QStringLiteral("SL"), quantity))
        order.doc.save();
}
BENCHMARK(SaveOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- Booking the decoration and its reversal ----

// The least a booking writes, in one transaction: header and lines read,
// each line's product stock moved, the member's spending, points and debt,
// the order's flags. `book` false moves everything back.
bool rawBooking(bool book)
{
    const auto header =
        readRows(QStringLiteral("SELECT KHBM, ZJE, JF, QK, SS FROM xsd_zb WHERE ID = ?"), {g_fixture.order});
    if (rawRun("BEGIN IMMEDIATE") != 0)
        return false;
    bool ok = rawRun("SELECT * FROM xsd_zb WHERE ID = ?", {g_fixture.order}) == 1;
    const auto lines = readRows(QStringLiteral("SELECT SPBM, SL, JJ FROM xsd_mx WHERE ID = ?"), {g_fixture.order});
    const double sign = book ? -1.0 : 1.0;
    for (const QVariantList &l : lines)
        ok = ok && rawRun("UPDATE bm_sp SET KCSL = COALESCE(KCSL, 0) + ?, KCJE = ROUND(COALESCE(KCJE, 0) + ?, 2) "
                          "WHERE BM = ?",
                          {sign * l[1].toDouble(), sign * l[1].toDouble() * l[2].toDouble(), l[0]}) == 0;
    const QVariantList &h = header.at(0);
    ok = ok && rawRun("UPDATE bm_kh SET LJXF = ROUND(COALESCE(LJXF, 0) + ?, 2), ZJF = COALESCE(ZJF, 0) + ?, "
                      "ZHQK = ROUND(COALESCE(ZHQK, 0) + ?, 2) WHERE BM = ?",
                      {-sign * h[1].toDouble(), -sign * h[2].toDouble(), -sign * h[3].toDouble(), h[0]}) == 0;
    ok = ok && rawRun("UPDATE xsd_zb SET SH = ?, SS = ?, QK = ? WHERE ID = ?",
                      {book ? QStringLiteral("T") : QStringLiteral("F"), h[4], h[3], g_fixture.order}) == 0;
    return rawRun(ok ? "COMMIT" : "ROLLBACK") == 0 && ok;
}

void RawBookDecoration(benchmark::State &state)
{
    for (auto _ : state) {
        const bool booked = rawBooking(true);
        state.PauseTiming();
        const bool back = rawBooking(false);
        state.ResumeTiming();
        if (!booked || !back) {
            state.SkipWithError("raw booking failed");
            break;
        }
    }
}
BENCHMARK(RawBookDecoration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BookDecoration(benchmark::State &state)
{
    LoadedOrder order;
    if (!order.ok) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        const Outcome booked = order.doc.completeDecoration(1000, QStringLiteral("现金"));
        state.PauseTiming();
        const Outcome back = order.doc.cancelDecoration();
        state.ResumeTiming();
        if (!booked || !back) {
            state.SkipWithError(qPrintable(QStringLiteral("booking failed: ") + booked.text() + back.text()));
            break;
        }
    }
}
BENCHMARK(BookDecoration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void RawReverseDecoration(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool booked = rawBooking(true);
        state.ResumeTiming();
        const bool back = rawBooking(false);
        if (!booked || !back) {
            state.SkipWithError("raw booking failed");
            break;
        }
    }
}
BENCHMARK(RawReverseDecoration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void ReverseDecoration(benchmark::State &state)
{
    LoadedOrder order;
    if (!order.ok) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const Outcome booked = order.doc.completeDecoration(1000, QStringLiteral("现金"));
        state.ResumeTiming();
        const Outcome back = order.doc.cancelDecoration();
        if (!booked || !back) {
            state.SkipWithError(qPrintable(QStringLiteral("booking failed: ") + booked.text() + back.text()));
            break;
        }
    }
}
BENCHMARK(ReverseDecoration)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- A product by its pinyin initials ----

// The products' pinyin scanned for the fragment, the one found read whole.
void RawPlaceProductByPinyin(benchmark::State &state)
{
    const QString like = QLatin1Char('%') + g_fixture.pinyin + QLatin1Char('%');
    for (auto _ : state) {
        if (rawRun("SELECT BM FROM bm_sp WHERE JP LIKE ?", {like}) != 1 ||
            rawRun("SELECT * FROM bm_sp WHERE JP = ?", {g_fixture.pinyin}) != 1) {
            state.SkipWithError("raw scan failed");
            break;
        }
    }
}
BENCHMARK(RawPlaceProductByPinyin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void PlaceProductByPinyin(benchmark::State &state)
{
    LoadedOrder order;
    if (!order.ok) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        const OrderDocument::QuickEntry r = order.doc.quickEntry(g_fixture.pinyin, order.doc.lineCount() - 1);
        state.PauseTiming();
        const bool placed = r.result == OrderDocument::QuickEntry::Result::Placed && order.doc.lineCount() == 31;
        if (r.row >= 0)
            order.doc.lines()->removeRow(r.row);
        state.ResumeTiming();
        if (!placed) {
            state.SkipWithError("the product was not placed");
            break;
        }
    }
}
BENCHMARK(PlaceProductByPinyin)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- A customer by phone digits ----

void rawPhoneScan(benchmark::State &state, const QString &digits)
{
    const QString like = QLatin1Char('%') + digits + QLatin1Char('%');
    int rows = 0;
    for (auto _ : state)
        rows = rawRun("SELECT BM FROM bm_kh WHERE DH LIKE ?", {like});
    state.counters["rows"] = rows;
}

void findCustomer(benchmark::State &state, const QString &digits, OrderDocument::CustomerMatch expected)
{
    OrderDocument doc;
    for (auto _ : state) {
        const OrderDocument::CustomerSearch found = doc.findCustomer(digits, false);
        if (found.match != expected) {
            state.SkipWithError("unexpected match");
            break;
        }
    }
}

void RawFindCustomerByFourDigits(benchmark::State &state) { rawPhoneScan(state, g_fixture.phoneDigits); }
BENCHMARK(RawFindCustomerByFourDigits)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Four digits of a phone stand in many members' phones and codes: the lookup
// stops at the second match and the picker takes over.
void FindCustomerByFourDigits(benchmark::State &state)
{
    findCustomer(state, g_fixture.phoneDigits,
                 g_fixture.phoneDigitMatches > 1 ? OrderDocument::CustomerMatch::Several
                                                 : OrderDocument::CustomerMatch::One);
}
BENCHMARK(FindCustomerByFourDigits)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void RawFindCustomerByPhoneTail(benchmark::State &state) { rawPhoneScan(state, g_fixture.phoneFragment); }
BENCHMARK(RawFindCustomerByPhoneTail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Digits that name one member: every member is read to be sure of it.
void FindCustomerByPhoneTail(benchmark::State &state)
{
    findCustomer(state, g_fixture.phoneFragment, OrderDocument::CustomerMatch::One);
}
BENCHMARK(FindCustomerByPhoneTail)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Each operation's line with its own raw baseline, ratio and target. The
// counters stay on their lines: a table would repeat its heading at every
// change between baselines and operations.
class PairReporter : public benchmark::ConsoleReporter
{
public:
    PairReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run> &reports) override
    {
        std::vector<Run> runs = reports;
        for (Run &run : runs) {
            if (run.error_occurred)
                continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.run_name.function_name;
            if (name.rfind("Raw", 0) == 0) {
                m_raw[name.substr(3)] = seconds;
                continue;
            }
            if (const auto it = m_raw.find(name); it != m_raw.end() && it->second > 0) {
                run.counters["raw_ms"] = it->second * 1e3;
                run.counters["x_raw"] = seconds / it->second;
            }
            run.counters["target_ms"] = name.rfind("FindCustomer", 0) == 0 ? 100 : 50;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, double> m_raw;
};

int countSql(const QString &sql, const QVariantList &binds) { return Db::scalarSql(sql, binds).toInt(); }

// Members any of whose searched columns contain the text, as the lookup matches them.
int customerMatches(const QString &text)
{
    const QString like = QLatin1Char('%') + text + QLatin1Char('%');
    return countSql(QStringLiteral("SELECT COUNT(*) FROM bm_kh WHERE BM LIKE ? OR KH LIKE ? OR MC LIKE ? "
                                   "OR JP LIKE ? OR DH LIKE ?"),
                    {like, like, like, like, like});
}

bool chooseFixture(QString *error)
{
    Fixture &f = g_fixture;
    f.order = LargeDataset::largeOrderNumber();
    f.customer = Db::scalarSql(QStringLiteral("SELECT KHBM FROM xsd_zb WHERE ID = ?"), {f.order}).toString();
    const QString phone = Db::scalarSql(QStringLiteral("SELECT DH FROM bm_kh WHERE BM = ?"), {f.customer}).toString();
    if (f.customer.isEmpty() || phone.size() < 5) {
        *error = QStringLiteral("the large order or its member is missing");
        return false;
    }
    f.phoneDigits = phone.right(4);
    f.phoneDigitMatches = customerMatches(f.phoneDigits);
    for (int n = 5; n <= phone.size() && f.phoneFragment.isEmpty(); ++n)
        if (customerMatches(phone.right(n)) == 1)
            f.phoneFragment = phone.right(n);
    // The pinyin initials of a product that no other product's contain.
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT JP FROM bm_sp ORDER BY BM DESC LIMIT 200"));
    QStringList candidates;
    while (q.next())
        candidates << q.value(0).toString();
    q.finish();
    for (const QString &jp : candidates) {
        const QString like = QLatin1Char('%') + jp + QLatin1Char('%');
        if (countSql(QStringLiteral("SELECT COUNT(*) FROM bm_sp WHERE JP LIKE ? OR BM = ? OR TXM LIKE ?"),
                     {like, jp, like}) == 1) {
            f.pinyin = jp;
            break;
        }
    }
    if (f.phoneFragment.isEmpty() || f.pinyin.isEmpty()) {
        *error = QStringLiteral("no phone fragment or pinyin names one row");
        return false;
    }
    return true;
}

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
    options.largeOrderLines = 30;
    const qint64 generated = BenchSupport::generateDataset(options);
    if (generated < 0)
        return 1;

    // The administrator works the counter: taking a booking back needs right 12.
    if (!BenchSupport::signInAsAdministrator())
        return 1;
    QString error;
    if (!chooseFixture(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::AddCustomContext(
        "dataset", QStringLiteral("%1 members, %2 products, %3 orders × %4 lines and one of %5, generated in %6 ms")
                       .arg(options.members)
                       .arg(options.products)
                       .arg(options.orders)
                       .arg(options.linesPerOrder)
                       .arg(options.largeOrderLines)
                       .arg(generated)
                       .toStdString());
    benchmark::AddCustomContext(
        "searched", QStringLiteral("pinyin \"%1\"; phone digits \"%2\" (%3 members match); phone tail \"%4\" (1 member)")
                        .arg(g_fixture.pinyin, g_fixture.phoneDigits)
                        .arg(g_fixture.phoneDigitMatches)
                        .arg(g_fixture.phoneFragment)
                        .toStdString());
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
