#pragma once
#include "core/prompt.h"
#include "large_dataset.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QVariantList>

#include <vector>

struct sqlite3;

class QAbstractItemModel;

// What the window benchmarks share: the raw baseline, the reporter that sets
// each figure beside it, and a prompt that answers without a person.
namespace BenchSupport {

// The program's SQLite connection, for the raw baselines.
sqlite3 *connection();

// A statement of the raw baseline: prepared, bound, stepped to its end with
// every column read as its stored type, finalized. The rows go into `rows`
// when asked for. Returns the number of rows, -1 on an error.
int rawRun(const QByteArray &sql, const QVariantList &binds = {}, std::vector<QVariantList> *rows = nullptr);

// The raw baseline: SQLite's own prepare and step over `sql` on the program's
// connection, every column of every row read as its stored type.
void rawScan(benchmark::State &state, const QByteArray &sql);

// Generates the data set into the open home: `options`, with the sizes
// HELAN_BENCH_MEMBERS and HELAN_BENCH_ORDERS name when set. Returns the
// milliseconds it took, or -1 with the reason written to stderr.
qint64 generateDataset(LargeDataset::Options &options);

// The administrator at the counter (taking a booking back needs right 12).
// False, said on stderr, when the delivered row lacks the right.
bool signInAsAdministrator();

// What a first screen of a grid asks of its model.
void readFirstScreen(const QAbstractItemModel &model);

// The console output with each figure's ratio to the first benchmark named
// RawSqliteScan, which runs first ("x_raw").
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override;

private:
    double m_raw = 0;
};

// Messages go nowhere; every question gets the same answer.
class AnsweringPrompt : public Prompt
{
public:
    explicit AnsweringPrompt(Answer answer) : m_answer(answer) {}
    void message(const QString &, const QString &, Icon) override {}
    Answer question(const QString &, const QString &, Buttons, Icon, Answer) override { return m_answer; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QString> textInput(const QString &, const QString &, const QString &) override { return {}; }

private:
    Answer m_answer;
};

} // namespace BenchSupport
