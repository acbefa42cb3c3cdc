#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// Never destroyed: libFuzzer leaves through exit(), after Qt's own globals may
// be gone, and the application must not outlive them in its destructor.
QCoreApplication *g_app = nullptr;
std::unique_ptr<QTemporaryDir> g_scratch;
} // namespace

void Fuzz::init()
{
    if (g_app)
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    g_app = new QCoreApplication(argc, argv);
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_scratch = std::make_unique<QTemporaryDir>(base + QStringLiteral("/helan-fuzz-XXXXXX"));
    if (!g_scratch->isValid())
        g_scratch = std::make_unique<QTemporaryDir>();
    // The temporary folder goes with the process; libFuzzer leaves through exit().
    std::atexit([] { g_scratch.reset(); });
}

QString Fuzz::scratchDir() { return g_scratch ? g_scratch->path() : QDir::tempPath(); }

void Fuzz::fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz property failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

QByteArray Fuzz::Input::bytesUntilNul()
{
    const size_t from = m_pos;
    while (m_pos < m_size && m_data[m_pos] != 0)
        ++m_pos;
    QByteArray out(reinterpret_cast<const char *>(m_data + from), qsizetype(m_pos - from));
    if (m_pos < m_size)
        ++m_pos;
    return out;
}

QByteArray Fuzz::Input::rest()
{
    QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(m_size - m_pos));
    m_pos = m_size;
    return out;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::init();
    return 0;
}
