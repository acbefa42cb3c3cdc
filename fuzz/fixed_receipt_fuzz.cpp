// The receipt layout file (PrintFormat/xpjhl.piv) and its placeholders: the
// input is the layout file; every line of it is also filled on its own, as a
// Data line and outside Data.
#include "fuzz_support.h"
#include "orders/fixed_receipt.h"
#include "core/text/text_utils.h"

#include <QFile>

namespace {

// Built once per process; the header, two lines and fixed user and time let every input be
// composed against the same values, with non-ASCII text and an empty QVariant for one BZ.
ReceiptContext sampleContext()
{
    ReceiptContext c;
    c.header = {{QStringLiteral("ID"), QStringLiteral("XS20261212001")},
                {QStringLiteral("KHBM"), QStringLiteral("000123")},
                {QStringLiteral("KHMC"), QStringLiteral("张三与李四")},
                {QStringLiteral("ZJE"), 12880.5},
                {QStringLiteral("SS"), 3000.0},
                {QStringLiteral("QK"), 9880.5},
                {QStringLiteral("QX"), QStringLiteral("2026-12-20")}};
    c.lines = {{{QStringLiteral("SPBM"), QStringLiteral("P01")},
                {QStringLiteral("SPMC"), QStringLiteral("婚纱摄影套系（豪华）")},
                {QStringLiteral("SL"), 1},
                {QStringLiteral("DJ"), 9999.0},
                {QStringLiteral("JE"), 9999.0},
                {QStringLiteral("BZ"), QStringLiteral("含相册")}},
               {{QStringLiteral("SPBM"), QStringLiteral("P02")},
                {QStringLiteral("SPMC"), QStringLiteral("Veil")},
                {QStringLiteral("SL"), 2.5},
                {QStringLiteral("DJ"), 1152.2},
                {QStringLiteral("JE"), 2881.5},
                {QStringLiteral("BZ"), QVariant()}}};
    c.userCode = QStringLiteral("000");
    c.now = QDateTime(QDate(2026, 12, 12), QTime(9, 30, 0));
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ReceiptContext context = sampleContext();
    static const QString path = Fuzz::scratchDir() + QStringLiteral("/xpjhl.piv");
    // Wraps the fuzzer's bytes without changing them; the same bytes are written as the layout
    // file and later split into single lines.
    const QByteArray layout(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        // The inner scope closes the file before compose opens it, so the written bytes are
        // flushed to disk.
        QFile file(path);
        // Truncate matters because the path is reused for every input; a shorter layout must not
        // keep the tail of the previous one.
        Fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch layout writable");
        file.write(layout);
    }

    // Pre-filled so that the failure check proves compose empties the output rather than leaving
    // it untouched.
    QByteArray receipt("left over");
    const Outcome composed = FixedReceipt::compose(path, context, &receipt);
    if (composed) {
        Fuzz::check(receipt.startsWith(QByteArray("\x1c&")) && receipt.endsWith(QByteArray("\x1c.")),
                    "a composed receipt is framed by FS & … FS .");
    } else {
        Fuzz::check(receipt.isEmpty(), "a failed compose leaves no bytes", composed.text());
        Fuzz::check(!composed.message.isEmpty(), "a failed compose says why");
    }

    const QStringList lines = QString::fromUtf8(layout).split(QLatin1Char('\n'));
    // Only the first 64 lines are filled, which bounds the work spent on one input.
    for (const QString &line : lines.mid(0, 64)) {
        // Each line is filled at three line indexes, -1 among them.
        for (int lineIndex : {-1, 1, 2}) {
            QByteArray filled;
            const Outcome o = FixedReceipt::fill(line, context, lineIndex, &filled);
            // Only a successful fill of a line with no '[' is checked; any other outcome is
            // accepted.
            if (o && !line.contains(QLatin1Char('[')))
                Fuzz::check(filled == Text::toGbk(line), "a line without placeholders prints as it is", line);
        }
    }
    return 0;
}
