#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets: the process set-up a parser needs and a reader
// that splits the fuzzer's bytes into the arguments of one call.
namespace Fuzz {

// Creates the QCoreApplication once and a private scratch folder (on tmpfs
// when the machine has one, so that file writes stay cheap). Every target
// gets it through LLVMFuzzerInitialize, defined in fuzz_support.cpp.
void init();
// The scratch folder made by init().
QString scratchDir();

// Stops the run with a message when a property of the parser does not hold;
// libFuzzer keeps the input that got there.
[[noreturn]] void fail(const char *what, const QString &detail);
inline void check(bool holds, const char *what, const QString &detail = QString())
{
    if (!holds)
        fail(what, detail);
}

// Takes the arguments of one call from the front of the input; what is left
// is usually the text under test.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A number in [low, high].
    int intIn(int low, int high) { return low + int(byte() % unsigned(high - low + 1)); }
    bool flag() { return byte() & 1; }
    // Up to the next NUL (or the end) as bytes; the NUL is skipped.
    QByteArray bytesUntilNul();
    QByteArray rest();
    QString textUntilNul() { return QString::fromUtf8(bytesUntilNul()); }
    QString restText() { return QString::fromUtf8(rest()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace Fuzz
