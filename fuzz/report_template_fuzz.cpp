// Print templates: HTML with Mustache tags as a user edits them in the
// designer. The input is the template; it is rendered with a small order and
// its paper is read from its meta tags.
#include "fuzz_support.h"
#include "print/report_data.h"
#include "print/report_engine.h"

#include <QDate>

namespace {

ReportData sampleData()
{
    ReportData d;
    d.header = {{QStringLiteral("ID"), QStringLiteral("XS20261212001")},
                {QStringLiteral("KHMC"), QStringLiteral("张三<&>\"'")},
                {QStringLiteral("RQ"), QDate(2026, 12, 12)},
                {QStringLiteral("ZJE"), 12880.5},
                {QStringLiteral("QK"), QVariant()}};
    d.lines = {{{QStringLiteral("SPMC"), QStringLiteral("婚纱摄影")}, {QStringLiteral("SL"), 1}, {QStringLiteral("JE"), 9999.0}},
               {{QStringLiteral("SPMC"), QStringLiteral("头纱")}, {QStringLiteral("SL"), 2.5}, {QStringLiteral("JE"), 2881.5}}};
    d.company = {{QStringLiteral("GSMC"), QStringLiteral("禾岚婚庆")}};
    d.setVariable(QStringLiteral("ksrq"), QDate(2026, 1, 1));
    d.setVariable(QStringLiteral("deposit_taken"), true);
    d.setVariable(QStringLiteral("note"), QStringLiteral("{{header.ID}}"));
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ReportData sample = sampleData();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const RenderResult r = ReportEngine::render(text, sample);
    Fuzz::check(r.ok() || r.html.isEmpty(), "a template fault renders nothing", r.error);
    const QPageLayout layout = ReportEngine::pageLayoutFor(text);
    Fuzz::check(layout.isValid(), "every template gets a valid paper");
    // A value is never taken for template text.
    if (text == QStringLiteral("{{note}}"))
        Fuzz::check(r.html == QStringLiteral("{{header.ID}}"), "a value is printed as it is", r.html);
    return 0;
}
