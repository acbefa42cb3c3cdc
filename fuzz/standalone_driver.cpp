// A seeded mutation loop for machines without libFuzzer: it takes the flags
// scripts/fuzz.sh gives libFuzzer (-runs=N, -max_total_time=S, -seed=S,
// -max_len=N, corpus folders or files) and drives LLVMFuzzerTestOneInput with
// the corpus inputs and mutations of them. A crash or sanitizer report ends
// the process as it would under libFuzzer; the input is written to
// crash-<hash> first so that it can be replayed (pass the file as argument).
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

namespace {

QByteArray g_current;

void saveCurrent()
{
    const QByteArray hash = QCryptographicHash::hash(g_current, QCryptographicHash::Sha1).toHex();
    const QByteArray name = "crash-" + hash;
    if (FILE *f = std::fopen(name.constData(), "wb")) {
        std::fwrite(g_current.constData(), 1, size_t(g_current.size()), f);
        std::fclose(f);
    }
    std::fprintf(stderr, "==standalone== the input was written to %s\n", name.constData());
}

extern "C" void onSignal(int sig)
{
    saveCurrent();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Tokens the parsers look for; inserting them gets past their first checks.
const char *const tokens[] = {"[", "]", "=", "\n", "\r\n", "\"", ",", ";", "#", "{{", "}}", "{{#", "{{/", "{{^",
                              "{{{", "}}}", "{{&", "{{!", "{{=", "=}}", "Count=", "[Title]", "[Data]", "[Footer]",
                              "SELECT", "UPDATE", "-", ".", "/", ":", " ", "0", "9", "2026-02-29", "12:30",
                              "\xEF\xBB\xBF", "\xE4\xB8\xAD", "\xFF", "\x00", "1e308", "-0", "999999999"};

QByteArray mutate(QByteArray in, std::mt19937_64 &rng, const std::vector<QByteArray> &corpus, int maxLen)
{
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        const auto pos = [&] { return in.isEmpty() ? 0 : qsizetype(rng() % quint64(in.size() + 1)); };
        switch (rng() % 7) {
        case 0: // flip a bit
            if (!in.isEmpty())
                in[qsizetype(rng() % quint64(in.size()))] ^= char(1u << (rng() % 8));
            break;
        case 1: // a random byte
            if (!in.isEmpty())
                in[qsizetype(rng() % quint64(in.size()))] = char(rng());
            break;
        case 2: // insert a byte
            in.insert(pos(), char(rng()));
            break;
        case 3: // erase a run
            if (!in.isEmpty()) {
                const qsizetype at = qsizetype(rng() % quint64(in.size()));
                in.remove(at, qsizetype(1 + rng() % 8));
            }
            break;
        case 4: { // insert a token
            const char *t = tokens[rng() % (sizeof tokens / sizeof *tokens)];
            in.insert(pos(), QByteArray(t, qsizetype(std::max<size_t>(1, std::strlen(t)))));
            break;
        }
        case 5: // repeat a run
            if (!in.isEmpty()) {
                const qsizetype at = qsizetype(rng() % quint64(in.size()));
                const QByteArray run = in.mid(at, qsizetype(1 + rng() % 16));
                in.insert(pos(), run);
            }
            break;
        case 6: // splice with another input
            if (!corpus.empty()) {
                const QByteArray &other = corpus[rng() % corpus.size()];
                in = in.left(pos()) + other.mid(other.isEmpty() ? 0 : qsizetype(rng() % quint64(other.size())));
            }
            break;
        }
    }
    return in.left(maxLen);
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    long long runs = -1;
    long long seconds = 0;
    unsigned long long seed = 1;
    int maxLen = 4096;
    std::vector<QByteArray> corpus;
    std::vector<QString> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](const char *flag) { return std::strtoll(a.c_str() + std::strlen(flag), nullptr, 10); };
        if (a.rfind("-runs=", 0) == 0)
            runs = number("-runs=");
        else if (a.rfind("-max_total_time=", 0) == 0)
            seconds = number("-max_total_time=");
        else if (a.rfind("-seed=", 0) == 0)
            seed = static_cast<unsigned long long>(number("-seed="));
        else if (a.rfind("-max_len=", 0) == 0)
            maxLen = int(number("-max_len="));
        else if (a.rfind("-", 0) == 0)
            continue; // other libFuzzer flags mean nothing here
        else if (QFileInfo(QString::fromLocal8Bit(argv[i])).isDir())
            for (const QFileInfo &f : QDir(QString::fromLocal8Bit(argv[i])).entryInfoList(QDir::Files, QDir::Name))
                files.push_back(f.filePath());
        else
            files.push_back(QString::fromLocal8Bit(argv[i]));
    }
    for (const QString &name : files) {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            corpus.push_back(f.readAll());
    }
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
        std::signal(sig, onSignal);

    long long executed = 0;
    auto runOne = [&](const QByteArray &input) {
        g_current = input;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ++executed;
    };
    // Every corpus input once as it is, then mutations until the budget is spent.
    runOne(QByteArray());
    for (const QByteArray &input : corpus)
        runOne(input);
    const bool replayOnly = runs < 0 && seconds <= 0;
    if (replayOnly) {
        std::fprintf(stderr, "stat::number_of_executed_units: %lld\n", executed);
        return 0;
    }
    std::mt19937_64 rng(seed);
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        if (runs >= 0 && executed >= runs)
            break;
        if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds))
            break;
        const QByteArray base = corpus.empty() ? QByteArray() : corpus[rng() % corpus.size()];
        runOne(mutate(base, rng, corpus, maxLen));
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "Done %lld runs in %.0f second(s)\n", executed, elapsed);
    std::fprintf(stderr, "stat::number_of_executed_units: %lld\n", executed);
    return 0;
}
