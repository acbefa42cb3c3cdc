// The member accounts' logic on a large data set: a receipt filled from a
// customer's open orders, a 10-line receipt audited, cancelled and loaded by
// number, the customer search of the top-up, a top-up and a redemption
// audited. The rows come from the large-dataset generator in a fresh home
// (HELAN_BENCH_MEMBERS members, 100 000 unless set; 20 000 products;
// HELAN_BENCH_ORDERS orders, 500 000 unless set, of six lines each; 200
// points goods; one member with ten booked orders owing and its receipt,
// top-up and redemption, none audited). Every figure is wall time.
//
// As in the order benchmark, each operation runs right after its nearest raw
// baseline ("Raw" + its name): SQLite's own prepare and step over the same
// rows, or the least the operation writes in one transaction. The
// operation's line shows that baseline (raw_ms), its ratio (x_raw) and the
// time it should stay within (target_ms, indicative).
#include "bench_support.h"
#include "large_dataset.h"

#include "accounts/receipt_document.h"
#include "accounts/redemption_document.h"
#include "accounts/topup_document.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "masterdata/customer_search.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>

#include <map>
#include <unistd.h>

namespace {

using BenchSupport::rawRun;

const int kReceiptLines = 10;

// What the operations work on, read from the generated rows before the run.
struct Fixture
{
    QString member;      // the member of the receipt, top-up and redemption
    QString oneText;     // the shortest tail of its phone that no other member's searched columns contain
    QString severalText; // a phone prefix many members share
    int severalMatches = 0;
};
Fixture g_fixture;

// One transaction of raw writes: `body` false rolls it back.
template <typename Body> bool rawTransaction(Body body)
{
    if (rawRun("BEGIN IMMEDIATE") != 0)
        return false;
    const bool ok = body();
    return rawRun(ok ? "COMMIT" : "ROLLBACK") == 0 && ok;
}

// An operation timed with the step that puts its rows back, or gets them
// ready for it, untimed: `undo` after it, or `prepare` before it.
template <typename Timed, typename Undo> void timedThenUndone(benchmark::State &state, Timed timed, Undo undo)
{
    for (auto _ : state) {
        const bool done = timed();
        state.PauseTiming();
        const bool undone = undo();
        state.ResumeTiming();
        if (!done || !undone) {
            if (!state.error_occurred())
                state.SkipWithError("the operation or its reversal failed");
            break;
        }
    }
}

template <typename Prepare, typename Timed> void preparedThenTimed(benchmark::State &state, Prepare prepare, Timed timed)
{
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = prepare();
        state.ResumeTiming();
        const bool done = timed();
        if (!ready || !done) {
            if (!state.error_occurred())
                state.SkipWithError("the operation or its preparation failed");
            break;
        }
    }
}

bool succeeded(const Outcome &o, benchmark::State &state)
{
    if (!o)
        state.SkipWithError(qPrintable(QStringLiteral("failed: ") + o.text()));
    return bool(o);
}

// ---- Filling a receipt from the customer's open orders ----

void RawFillReceipt(benchmark::State &state)
{
    for (auto _ : state) {
        const int member = rawRun("SELECT MC, ZHYE, SYJF FROM bm_kh WHERE BM = ?", {g_fixture.member});
        const int orders = rawRun("SELECT ID, RQ, JBR, ZDR, ZSL, ZJE, QK, SS, BZ FROM xsd_zb WHERE KHBM = ? "
                                  "AND (YYSH = 'T' OR SH = 'T') AND ABS(ROUND(COALESCE(QK, 0), 2)) >= 0.005 ORDER BY ID",
                                  {g_fixture.member});
        const int returns = rawRun("SELECT ID, RQ, JBR, ZDR, ZSL, ZJE, QK, SF, BZ FROM xtd_zb WHERE KHBM = ? "
                                   "AND SH = 'T' AND ABS(ROUND(COALESCE(QK, 0), 2)) >= 0.005 ORDER BY ID",
                                   {g_fixture.member});
        if (member != 1 || orders != kReceiptLines || returns != 0) {
            state.SkipWithError("raw read failed");
            break;
        }
    }
}
BENCHMARK(RawFillReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void FillReceipt(benchmark::State &state)
{
    ReceiptDocument doc;
    if (!succeeded(doc.newDocument(), state))
        return;
    for (auto _ : state) {
        if (!succeeded(doc.setCustomer(g_fixture.member), state))
            break;
        if (doc.lineCount() != kReceiptLines) {
            state.SkipWithError("the receipt has not one line per open order");
            break;
        }
    }
}
BENCHMARK(FillReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- Auditing and cancelling the 10-line receipt ----

// The least a receipt's audit (sign 1) or cancel (−1) does in one
// transaction: header and lines read, each order read and its debt moved,
// the member's debt, the receipt's flag.
bool rawReceiptBooking(int sign)
{
    const QString number = LargeDataset::receiptNumber();
    return rawTransaction([&] {
        std::vector<QVariantList> lines;
        bool ok = rawRun("SELECT * FROM skd_zb WHERE ID = ?", {number}) == 1 &&
                  rawRun("SELECT DJ_ID, BCSK FROM skd_mx WHERE ID = ?", {number}, &lines) == kReceiptLines;
        double debt = 0;
        for (const QVariantList &l : lines) {
            const double amount = sign * l[1].toDouble();
            ok = ok && rawRun("SELECT KHBM, YYSH, SH, QK FROM xsd_zb WHERE ID = ?", {l[0]}) == 1 &&
                 rawRun("UPDATE xsd_zb SET QK = ROUND(COALESCE(QK, 0) - ?, 2), HK = ROUND(COALESCE(HK, 0) + ?, 2) "
                        "WHERE ID = ?",
                        {amount, amount, l[0]}) == 0;
            debt += amount;
        }
        return ok &&
               rawRun("UPDATE bm_kh SET ZHQK = ROUND(COALESCE(ZHQK, 0) - ?, 2), ZHYE = ROUND(COALESCE(ZHYE, 0) - ?, 2) "
                      "WHERE BM = ?",
                      {debt, 0.0, g_fixture.member}) == 0 &&
               rawRun("UPDATE skd_zb SET SH = ? WHERE ID = ?",
                      {sign > 0 ? QStringLiteral("T") : QStringLiteral("F"), number}) == 0;
    });
}

void RawAuditReceipt(benchmark::State &state)
{
    timedThenUndone(state, [] { return rawReceiptBooking(1); }, [] { return rawReceiptBooking(-1); });
}
BENCHMARK(RawAuditReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The receipt as its window holds it after loading it by number.
template <typename Doc> bool loadDocument(Doc &doc, const QString &number, benchmark::State &state)
{
    if (!succeeded(doc.load(number), state))
        return false;
    if (doc.isNew()) {
        state.SkipWithError("the generated document is missing");
        return false;
    }
    return true;
}

void AuditReceipt(benchmark::State &state)
{
    ReceiptDocument doc;
    if (!loadDocument(doc, LargeDataset::receiptNumber(), state))
        return;
    timedThenUndone(state, [&] { return succeeded(doc.audit(), state); }, [&] { return succeeded(doc.cancelAudit(), state); });
}
BENCHMARK(AuditReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void RawCancelReceipt(benchmark::State &state)
{
    preparedThenTimed(state, [] { return rawReceiptBooking(1); }, [] { return rawReceiptBooking(-1); });
}
BENCHMARK(RawCancelReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void CancelReceipt(benchmark::State &state)
{
    ReceiptDocument doc;
    if (!loadDocument(doc, LargeDataset::receiptNumber(), state))
        return;
    preparedThenTimed(state, [&] { return succeeded(doc.audit(), state); },
                      [&] { return succeeded(doc.cancelAudit(), state); });
}
BENCHMARK(CancelReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- Loading the receipt by its number ----

void RawLoadReceipt(benchmark::State &state)
{
    const QString number = LargeDataset::receiptNumber();
    for (auto _ : state) {
        if (rawRun("SELECT * FROM skd_zb WHERE ID = ?", {number}) != 1 ||
            rawRun("SELECT * FROM skd_mx WHERE ID = ?", {number}) != kReceiptLines ||
            rawRun("SELECT MC, ZHYE, SYJF FROM bm_kh WHERE BM = ?", {g_fixture.member}) != 1) {
            state.SkipWithError("raw read failed");
            break;
        }
    }
}
BENCHMARK(RawLoadReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void LoadReceipt(benchmark::State &state)
{
    ReceiptDocument doc;
    for (auto _ : state) {
        if (!loadDocument(doc, LargeDataset::receiptNumber(), state))
            break;
        if (doc.lineCount() != kReceiptLines) {
            state.SkipWithError("lines missing");
            break;
        }
    }
}
BENCHMARK(LoadReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- The top-up's customer search ----

// Every member's five searched columns compared with the text, every match read.
void rawSearch(benchmark::State &state, const QString &text)
{
    const QString like = QLatin1Char('%') + text + QLatin1Char('%');
    int rows = 0;
    for (auto _ : state)
        rows = rawRun("SELECT BM FROM bm_kh WHERE BM LIKE ? OR KH LIKE ? OR MC LIKE ? OR JP LIKE ? OR DH LIKE ?",
                      {like, like, like, like, like});
    state.counters["rows"] = rows;
}

void search(benchmark::State &state, const QString &text, CustomerSearch::Match expected)
{
    for (auto _ : state) {
        const CustomerSearch::Result found = CustomerSearch::find(text, false);
        if (found.match != expected ||
            (expected == CustomerSearch::Match::One && found.code != g_fixture.member)) {
            state.SkipWithError("unexpected match");
            break;
        }
    }
}

void RawFindCustomerOne(benchmark::State &state) { rawSearch(state, g_fixture.oneText); }
BENCHMARK(RawFindCustomerOne)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A text only one member's columns contain: every member is read to be sure of it.
void FindCustomerOne(benchmark::State &state) { search(state, g_fixture.oneText, CustomerSearch::Match::One); }
BENCHMARK(FindCustomerOne)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void RawFindCustomerSeveral(benchmark::State &state) { rawSearch(state, g_fixture.severalText); }
BENCHMARK(RawFindCustomerSeveral)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A text many members' columns contain: the search stops at the second and the picker takes over.
void FindCustomerSeveral(benchmark::State &state)
{
    search(state, g_fixture.severalText, CustomerSearch::Match::Several);
}
BENCHMARK(FindCustomerSeveral)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- Auditing a top-up ----

// The least a top-up's audit (sign 1) or cancel (−1) does in one transaction:
// header read, balance and points moved, the level following the points, the flag.
bool rawTopUpBooking(int sign)
{
    const QString number = LargeDataset::topUpNumber();
    return rawTransaction([&] {
        std::vector<QVariantList> header;
        if (rawRun("SELECT KHBM, ZJE, ZSJF FROM czd_zb WHERE ID = ?", {number}, &header) != 1)
            return false;
        const QVariant member = header[0][0];
        const double total = sign * header[0][1].toDouble(), points = sign * header[0][2].toDouble();
        return rawRun("UPDATE bm_kh SET ZHYE = ROUND(COALESCE(ZHYE, 0) + ?, 2), ZJF = COALESCE(ZJF, 0) + ?, "
                      "SYJF = COALESCE(ZJF, 0) + ? - COALESCE(DXJF, 0) WHERE BM = ?",
                      {total, points, points, member}) == 0 &&
               rawRun("UPDATE bm_kh SET JB = COALESCE((SELECT L.MC FROM BM_KHJB L WHERE L.QJF <= bm_kh.ZJF AND "
                      "(L.ZJF > bm_kh.ZJF OR L.ZJF = 0) ORDER BY L.QJF DESC, L.BM LIMIT 1), '') WHERE BM = ? AND TSJ = 1",
                      {member}) == 0 &&
               rawRun("UPDATE czd_zb SET SH = ? WHERE ID = ?",
                      {sign > 0 ? QStringLiteral("T") : QStringLiteral("F"), number}) == 0;
    });
}

void RawAuditTopUp(benchmark::State &state)
{
    timedThenUndone(state, [] { return rawTopUpBooking(1); }, [] { return rawTopUpBooking(-1); });
}
BENCHMARK(RawAuditTopUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void AuditTopUp(benchmark::State &state)
{
    TopUpDocument doc;
    if (!loadDocument(doc, LargeDataset::topUpNumber(), state))
        return;
    timedThenUndone(state, [&] { return succeeded(doc.audit(), state); }, [&] { return succeeded(doc.cancelAudit(), state); });
}
BENCHMARK(AuditTopUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// ---- Auditing a redemption ----

// The least a redemption's audit (sign 1) or cancel (−1) does in one
// transaction: header and lines read, each good's stock, the member's points
// checked and moved, the flag.
bool rawRedemptionBooking(int sign)
{
    const QString number = LargeDataset::redemptionNumber();
    return rawTransaction([&] {
        std::vector<QVariantList> header, lines;
        if (rawRun("SELECT KHBM, BCJF FROM djf_zb WHERE ID = ?", {number}, &header) != 1 ||
            rawRun("SELECT SPBM, SUM(SL) FROM djf_mx WHERE ID = ? GROUP BY SPBM", {number}, &lines) != 3)
            return false;
        bool ok = true;
        for (const QVariantList &l : lines)
            ok = ok && rawRun("UPDATE bm_jfsp SET KCSL = COALESCE(KCSL, 0) - ? WHERE BM = ?",
                              {sign * l[1].toDouble(), l[0]}) == 0;
        const double points = header[0][1].toDouble();
        // An audit moves the points only while enough remain.
        QVariantList binds{sign * points, sign * points, header[0][0]};
        if (sign > 0)
            binds << points;
        return ok &&
               rawRun(sign > 0 ? "UPDATE bm_kh SET SYJF = COALESCE(SYJF, 0) - ?, DXJF = COALESCE(DXJF, 0) + ? "
                                 "WHERE BM = ? AND COALESCE(SYJF, 0) >= ?"
                               : "UPDATE bm_kh SET SYJF = COALESCE(SYJF, 0) - ?, DXJF = COALESCE(DXJF, 0) + ? "
                                 "WHERE BM = ?",
                      binds) == 0 &&
               sqlite3_changes(BenchSupport::connection()) == 1 &&
               rawRun("UPDATE djf_zb SET SH = ? WHERE ID = ?",
                      {sign > 0 ? QStringLiteral("T") : QStringLiteral("F"), number}) == 0;
    });
}

void RawAuditRedemption(benchmark::State &state)
{
    timedThenUndone(state, [] { return rawRedemptionBooking(1); }, [] { return rawRedemptionBooking(-1); });
}
BENCHMARK(RawAuditRedemption)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void AuditRedemption(benchmark::State &state)
{
    RedemptionDocument doc;
    if (!loadDocument(doc, LargeDataset::redemptionNumber(), state))
        return;
    timedThenUndone(state, [&] { return succeeded(doc.audit(), state); }, [&] { return succeeded(doc.cancelAudit(), state); });
}
BENCHMARK(AuditRedemption)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Each operation's line with its own raw baseline, ratio and target.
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

// Members any of whose searched columns contain the text.
int customerMatches(const QString &text)
{
    const QString like = QLatin1Char('%') + text + QLatin1Char('%');
    return Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM bm_kh WHERE BM LIKE ? OR KH LIKE ? OR MC LIKE ? "
                                        "OR JP LIKE ? OR DH LIKE ?"),
                         {like, like, like, like, like})
        .toInt();
}

bool chooseFixture(QString *error)
{
    Fixture &f = g_fixture;
    f.member = Db::scalarSql(QStringLiteral("SELECT KHBM FROM skd_zb WHERE ID = ?"), {LargeDataset::receiptNumber()})
                   .toString();
    const QString phone = Db::scalarSql(QStringLiteral("SELECT DH FROM bm_kh WHERE BM = ?"), {f.member}).toString();
    if (f.member.isEmpty() || phone.size() < 5) {
        *error = QStringLiteral("the receipt or its member is missing");
        return false;
    }
    for (int n = 5; n <= phone.size() && f.oneText.isEmpty(); ++n)
        if (customerMatches(phone.right(n)) == 1)
            f.oneText = phone.right(n);
    f.severalText = QStringLiteral("138");
    f.severalMatches = customerMatches(f.severalText);
    if (f.oneText.isEmpty() || f.severalMatches < 2) {
        *error = QStringLiteral("no phone tail names the member alone, or \"138\" names fewer than two");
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
    options.pointsGoods = 200;
    options.receiptLines = kReceiptLines;
    const qint64 generated = BenchSupport::generateDataset(options);
    if (generated < 0)
        return 1;

    // The administrator works the counter: cancelling an audit needs right 12.
    if (!BenchSupport::signInAsAdministrator())
        return 1;
    QString error;
    if (!chooseFixture(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    benchmark::AddCustomContext(
        "dataset", QStringLiteral("%1 members, %2 products, %3 orders × %4 lines, %5 points goods, generated in %6 ms")
                       .arg(options.members)
                       .arg(options.products)
                       .arg(options.orders)
                       .arg(options.linesPerOrder)
                       .arg(options.pointsGoods)
                       .arg(generated)
                       .toStdString());
    benchmark::AddCustomContext(
        "searched", QStringLiteral("\"%1\" (member %2 alone); \"%3\" (%4 members)")
                        .arg(g_fixture.oneText, g_fixture.member, g_fixture.severalText)
                        .arg(g_fixture.severalMatches)
                        .toStdString());
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
