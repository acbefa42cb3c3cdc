/*
 * Turns a print template and a ReportData into HTML with the Mustache library, then lays that HTML
 * out and paints it page by page onto a PDF or another paged device. render builds a context from
 * the data (formatted and raw values, line numbers, column totals and a barcode section) and fills
 * the template, which is found through the gg_dj row of a print code. The HTML is laid out in a
 * QTextDocument at a fixed 96 dpi, and its page height is the body left between the header and
 * footer bands. paint, pageCount and pagesContaining each rebuild that same layout from a
 * PrintJob, so they agree on where the pages break.
 */
#include "print/report_engine.h"

#include "core/db/database.h"
#include "core/home.h"
#include "core/session.h"
#include "core/clock.h"
#include "print/print_format_list.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <kainjow/mustache.hpp>

namespace mu = kainjow::mustache;

namespace {

// Mustache works on std::string, so every key and value crosses into it as UTF-8 bytes and comes
// back through fromUtf8.
std::string utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

QString fromUtf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Both spellings of every value: {{NAME}} formatted, {{NAME_raw}} as stored.
void putValues(mu::data &target, const QVariantMap &values)
{
    // Keys are visited in sorted order, so a real field named "X_raw" comes after "X" and replaces
    // the raw spelling made for "X".
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        target.set(utf8(it.key()), utf8(ReportData::formatValue(it.key(), it.value())));
        target.set(utf8(it.key() + QStringLiteral("_raw")), utf8(ReportData::rawValue(it.value())));
    }
}

mu::data objectOf(const QVariantMap &values)
{
    mu::data obj(mu::data::type::object);
    putValues(obj, values);
    return obj;
}

// Used on the output of a rendered section, where {{…}} tags have HTML-escaped their values.
// "&amp;" is undone last, so an escaped "&amp;lt;" ends as the literal text "&lt;" and not as "<".
QString unescapeHtml(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

mu::data contextOf(const ReportData &data)
{
    mu::data root(mu::data::type::object);
    // A later set replaces an earlier key. So variables can override _today and _user, a named row
    // overrides a variable of the same name, and header, company, lines, _count, sum and barcode
    // override any row or variable that shares their names.
    root.set("_today", utf8(Clock::today().toString(QStringLiteral("yyyy-MM-dd"))));
    root.set("_user", utf8(App::session().currentUserName));
    putValues(root, data.variables);
    // A variable set to a bool is a Mustache truth value, so that a template
    // can show a part only when it holds: {{#deposit_taken}}…{{/deposit_taken}}.
    for (auto it = data.variables.constBegin(); it != data.variables.constEnd(); ++it)
        if (it.value().metaType().id() == QMetaType::Bool)
            root.set(utf8(it.key()), mu::data(it.value().toBool()));
    for (auto it = data.rows.constBegin(); it != data.rows.constEnd(); ++it)
        root.set(utf8(it.key()), objectOf(it.value()));
    root.set("header", objectOf(data.header));
    root.set("company", objectOf(data.company));
    mu::data lines(mu::data::type::list);
    int number = 0;
    for (const QVariantMap &line : data.lines) {
        mu::data row = objectOf(line);
        // ++number makes the first line "1" and the fifth "5"; _count below is the plain line
        // count, "0" when there are no lines.
        row.set("_no", std::to_string(++number));
        lines.push_back(row);
    }
    root.set("lines", lines);
    root.set("_count", std::to_string(data.lines.size()));
    // Column totals of the lines: {{sum.JE}}. Only columns whose every value is
    // a number take part, so a code column never gets a "total".
    QVariantMap sums;
    // Once a column lands here, its later values are skipped without being converted, and
    // sums.remove drops whatever it had added up so far.
    QSet<QString> notNumeric;
    for (const QVariantMap &line : data.lines) {
        for (auto it = line.constBegin(); it != line.constEnd(); ++it) {
            // Nulls are skipped without counting against the column: 2.5, null and 3 total 5.5. A
            // column holding only nulls gets no sum entry at all.
            if (notNumeric.contains(it.key()) || it.value().isNull())
                continue;
            bool ok = false;
            const double v = it.value().toDouble(&ok);
            const int id = it.value().metaType().id();
            const bool numberType = id == QMetaType::Double || id == QMetaType::Float || id == QMetaType::Int ||
                                    id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong;
            // A value counts when it converts to double and either has a number type or sits in a
            // schema decimal column, which admits decimal text such as "12.50". Text in any other
            // column, such as a code "001", removes the whole column.
            if (!ok || (!numberType && !ReportData::isDecimalField(it.key()))) {
                notNumeric.insert(it.key());
                sums.remove(it.key());
                continue;
            }
            sums[it.key()] = sums.value(it.key()).toDouble() + v;
        }
    }
    mu::data sumObject(mu::data::type::object);
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        sumObject.set(utf8(it.key()), utf8(ReportData::formatValue(QString(), it.value())));
    root.set("sum", sumObject);
    // The section's contents are rendered first against the current context, so {{header.ID}} is
    // resolved and escaped. They are then unescaped back to the original text before encoding, and
    // barcodeHtml escapes again for its text fallback.
    root.set("barcode", mu::lambda2{[](const std::string &text, const mu::renderer &render) {
                 return utf8(ReportData::barcodeHtml(unescapeHtml(fromUtf8(render(text)))));
             }});
    return root;
}

// The document is laid out at 96 dots per inch whatever the screen, so that a
// template breaks into the same pages on every machine; painting scales it to
// the device.
constexpr double layoutDpi = 96.0;

QPaintDevice *layoutDevice()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        // 96 dots per inch over 0.0254 m per inch gives 3779.5, stored as 3780 dots per metre; the
        // document layout takes its font metrics from this image and not from the screen.
        const int dpm = qRound(layoutDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &image;
}

// A point-sized font as the same font in layout pixels, so that the painter's
// scale applies to it like to the document.
QFont layoutFont(QFont f)
{
    // Fonts sized in pixels (no positive point size) pass unchanged; 10.5 pt becomes 10.5 × 96 /
    // 72 = 14 px.
    if (f.pointSizeF() > 0)
        f.setPixelSize(qMax(1, qRound(f.pointSizeF() * layoutDpi / 72.0)));
    return f;
}

struct Geometry
{
    QSizeF page;     // printable area in layout pixels
    double headerHeight = 0;
    double footerHeight = 0;
    QSizeF body() const { return {page.width(), page.height() - headerHeight - footerHeight}; }
};

Geometry geometryOf(const PrintJob &job, const QPageLayout &layout)
{
    Geometry g;
    const QRectF points = layout.paintRect(QPageLayout::Point);
    // Points at 72 per inch become layout pixels: A4 portrait with 10 mm margins is 190 mm = 538.6
    // pt wide, which is 718.1 px.
    g.page = QSizeF(points.width() * layoutDpi / 72.0, points.height() * layoutDpi / 72.0);
    if (!job.decoration.header.isEmpty())
        g.headerHeight = QFontMetricsF(layoutFont(job.decoration.headerFont)).height() * 1.6;
    if (!job.decoration.footer.isEmpty())
        g.footerHeight = QFontMetricsF(layoutFont(job.decoration.footerFont)).height() * 1.6;
    // A header or footer larger than the page leaves at least a third for the body.
    const double limit = g.page.height() / 3.0;
    g.headerHeight = qMin(g.headerHeight, limit);
    g.footerHeight = qMin(g.footerHeight, limit);
    return g;
}

std::unique_ptr<QTextDocument> laidOut(const PrintJob &job, const Geometry &g)
{
    // The paint device fixes measurements at 96 dpi, and setPageSize with the body size makes the
    // document break into pages exactly one body tall, which paint, pageCount and pagesContaining
    // all count on.
    auto doc = ReportEngine::createDocument(job.html);
    doc->documentLayout()->setPaintDevice(layoutDevice());
    doc->setPageSize(g.body());
    return doc;
}

QPageSize::PageSizeId namedPaper(const QString &name)
{
    // Names match without regard to case ("letter", "a5"); QPageSize::Custom also serves as the
    // "no such name" answer.
    static const struct { const char *name; QPageSize::PageSizeId id; } papers[] = {
        {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5},
        {"B5", QPageSize::B5}, {"LETTER", QPageSize::Letter},
    };
    for (const auto &p : papers)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return p.id;
    return QPageSize::Custom;
}

QString metaContent(const QString &html, const QString &name)
{
    // The name goes into the pattern unescaped. The attributes must come in the order name, then
    // content, both quoted, and only the first matching meta counts.
    const QRegularExpression re(
        QStringLiteral("<meta\\s+name\\s*=\\s*[\"']%1[\"']\\s+content\\s*=\\s*[\"']([^\"']*)[\"']").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

RenderResult ReportEngine::render(const QString &templateText, const ReportData &data)
{
    RenderResult result;
    try {
        mu::mustache tmpl(utf8(templateText));
        // A parse fault, such as an unclosed section, shows on is_valid before rendering;
        // rendering can set an error of its own, hence the second check.
        if (!tmpl.is_valid()) {
            result.error = fromUtf8(tmpl.error_message());
            return result;
        }
        const std::string out = tmpl.render(contextOf(data));
        if (!tmpl.is_valid()) {
            result.error = fromUtf8(tmpl.error_message());
            return result;
        }
        result.html = fromUtf8(out);
    } catch (const std::exception &e) {
        // html is cleared so that a caller never gets partial output together with an error;
        // what() is read in the local 8-bit encoding.
        result.html.clear();
        result.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.html.clear();
        result.error = QStringLiteral("打印格式无法解析");
    }
    return result;
}

QString ReportEngine::templatePath(const QString &code)
{
    // DM is declared without regard to ASCII case, so "skd" finds "SKD".
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT DZ FROM gg_dj WHERE DM = ?"), {code});
    // Only the first matching row counts; with no row the path is empty.
    if (!q.next())
        return QString();
    return PrintFormatList::templateFile(q.value(0).toString());
}

QString ReportEngine::assignTemplateFile(const QString &code)
{
    const QString existing = templatePath(code);
    if (!existing.isEmpty())
        return existing;
    // Reached only when no path came back. An invalid scalar is taken as no row, and then nothing
    // is written.
    if (!Db::scalarSql(QStringLiteral("SELECT 1 FROM gg_dj WHERE DM = ?"), {code}).isValid())
        return QString();
    const QString name = PrintFormatList::proposedFileName(code);
    if (name.isEmpty())
        return QString();
    // The proposed name is written into DZ first, so the next templatePath call for this code
    // finds the same file.
    Db::execSql(QStringLiteral("UPDATE gg_dj SET DZ = ? WHERE DM = ?"), {name, code});
    return PrintFormatList::templateFile(name);
}

QString ReportEngine::loadTemplate(const QString &code)
{
    const QString path = templatePath(code);
    if (path.isEmpty())
        return QString();
    QFile file(path);
    // An unreadable file gives the same empty template as a missing one; the contents are read as
    // UTF-8.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QFont ReportEngine::defaultFont()
{
    QFont f(QString::fromLatin1(fontFamily));
    // 10.5 pt is the body size of any HTML that sets none of its own.
    f.setPointSizeF(10.5);
    // Shaped with its OpenType features, this font draws digits that follow a
    // letter ("SKD001") with glyphs outside its character map, and a PDF then
    // loses them from its text: searching and copying the number fail.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

std::unique_ptr<QTextDocument> ReportEngine::createDocument(const QString &html)
{
    auto doc = std::make_unique<QTextDocument>();
    // The default font is set before setHtml, so that text without a font of its own takes it.
    doc->setDefaultFont(defaultFont());
    doc->setHtml(html);
    return doc;
}

QPageLayout ReportEngine::pageLayout(const QPageSize &size, QPageLayout::Orientation orientation)
{
    // Uses the same 10 mm margins on every side; geometryOf sees them through paintRect.
    return QPageLayout(size, orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

QPageLayout ReportEngine::pageLayoutFor(const QString &html)
{
    QPageSize size(QPageSize::A4);
    const QString paper = metaContent(html, QStringLiteral("paper"));
    if (!paper.isEmpty()) {
        const QPageSize::PageSizeId id = namedPaper(paper);
        if (id != QPageSize::Custom) {
            size = QPageSize(id);
        } else {
            // Accepts forms such as "241x140", "241 X 140 mm", "210*297" and "210×297", with
            // decimals allowed. A side outside 30–2000 mm, or any other text, leaves A4.
            static const QRegularExpression mm(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*[xX*×]\\s*(\\d+(?:\\.\\d+)?)\\s*(?:mm)?$"));
            const auto m = mm.match(paper);
            if (m.hasMatch()) {
                const QSizeF s(m.captured(1).toDouble(), m.captured(2).toDouble());
                if (s.width() >= 30 && s.height() >= 30 && s.width() <= 2000 && s.height() <= 2000)
                    size = QPageSize(s, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
            }
        }
    }
    // Only "landscape", in any case, turns the page; any other value or no meta gives portrait.
    const bool landscape =
        metaContent(html, QStringLiteral("orientation")).compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
    return pageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

PrintJob ReportEngine::documentJob(const QString &title, const QString &html)
{
    PrintJob job;
    job.title = title;
    job.html = html;
    job.layout = pageLayoutFor(html);
    return job;
}

int ReportEngine::pageCount(const PrintJob &job)
{
    const Geometry g = geometryOf(job, job.layout);
    // The job is laid out afresh on job.layout, not on a device's layout, so the count matches
    // paint only when the device uses that same layout.
    return laidOut(job, g)->pageCount();
}

QList<int> ReportEngine::pagesContaining(const PrintJob &job, const QString &text)
{
    QList<int> pages;
    // An empty text would match everywhere, so it yields no pages.
    if (text.isEmpty())
        return pages;
    const Geometry g = geometryOf(job, job.layout);
    auto doc = laidOut(job, g);
    const double pageHeight = g.body().height();
    QTextCursor found = doc->find(text);
    while (!found.isNull()) {
        const QTextBlock block = found.block();
        QRectF rect = doc->documentLayout()->blockBoundingRect(block);
        if (QTextLayout *layout = block.layout()) {
            // A block can run over several lines and pages, so the y of the line holding the start
            // of the match is added to the block's top. With a body 690 px tall, a match at y 1500
            // falls on page 2.
            const QTextLine line = layout->lineForTextPosition(found.selectionStart() - block.position());
            if (line.isValid())
                rect.translate(0, line.y());
        }
        const int page = qMax(0, int(rect.top() / pageHeight));
        // This skips a repeat of the last page cheaply; the sort and unique below keep the list
        // ascending and free of any other repeats.
        if (pages.isEmpty() || pages.last() != page)
            pages.append(page);
        // Searching from the previous cursor goes on after that match; a null cursor ends the
        // loop.
        found = doc->find(text, found);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

int ReportEngine::paint(const PrintJob &job, QPagedPaintDevice *device)
{
    if (!device)
        return 0;
    // The geometry follows the device's own page layout, so a device set to other paper gets its
    // own page breaks.
    const Geometry g = geometryOf(job, device->pageLayout());
    if (g.page.isEmpty() || g.body().height() <= 0)
        return 0;
    auto doc = laidOut(job, g);
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    // This scales layout pixels to device pixels: a 300 dpi PDF with a 190 mm wide area is 2244
    // device px over 718.1 layout px, about 3.125, which is 300 / 96.
    const double sx = device->width() / g.page.width();
    const double sy = device->height() / g.page.height();
    const QSizeF body = g.body();
    const int pages = doc->pageCount();
    const PageDecoration &deco = job.decoration;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device->newPage())
            break;
        // save and restore around each page reset the scale, translation and clip before the next
        // page.
        painter.save();
        painter.scale(sx, sy);
        painter.setPen(Qt::black);
        if (!deco.header.isEmpty()) {
            painter.setFont(layoutFont(deco.headerFont));
            painter.drawText(QRectF(0, 0, g.page.width(), g.headerHeight),
                             int(deco.headerAlignment | Qt::AlignVCenter) | Qt::TextSingleLine, deco.header);
        }
        if (!deco.footer.isEmpty()) {
            QString footer = deco.footer;
            // Pages are numbered from 1 in the footer.
            footer.replace(QLatin1String("[PAGE#]"), QString::number(page + 1));
            painter.setFont(layoutFont(deco.footerFont));
            painter.drawText(QRectF(0, g.page.height() - g.footerHeight, g.page.width(), g.footerHeight),
                             int(deco.footerAlignment | Qt::AlignVCenter) | Qt::TextSingleLine, footer);
        }
        // The body: the slice of the long laid-out document that falls on this page.
        const QRectF view(0, page * body.height(), body.width(), body.height());
        // This shifts the document so that the slice starting at view.top() lands just below the
        // header band. The clip, in document coordinates, hides the text of neighbouring pages,
        // and ctx.clip lets the layout skip drawing outside it.
        painter.translate(0, g.headerHeight - view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        // The text colour is fixed to black, so the palette in use never colours the print.
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, ctx);
        painter.restore();
    }
    painter.end();
    return pages;
}

bool ReportEngine::printToPdf(const PrintJob &job, const QString &pdfPath)
{
    QPdfWriter writer(pdfPath);
    // The PDF is drawn at 300 dpi while the layout stays at 96, so page breaks match those of
    // pageCount for the same layout.
    writer.setResolution(300);
    writer.setTitle(job.title);
    writer.setCreator(QStringLiteral("helan"));
    // A layout the writer rejects gives false before anything is painted; a job that paints no
    // page gives false as well.
    if (!writer.setPageLayout(job.layout))
        return false;
    return paint(job, &writer) > 0;
}

bool ReportEngine::printToPdf(const QString &html, const QString &pdfPath, const QPageSize &pageSize,
                              QPageLayout::Orientation orientation)
{
    // This job has no title and no header or footer, so no page numbers are printed.
    PrintJob job;
    job.html = html;
    job.layout = pageLayout(pageSize, orientation);
    return printToPdf(job, pdfPath);
}

QString ReportEngine::formatName(const QString &code)
{
    const QVariant name = Db::scalarSql(QStringLiteral("SELECT MC FROM gg_dj WHERE DM = ?"), {code});
    // A missing row or an empty MC gives the code back.
    return name.isValid() && !name.toString().isEmpty() ? name.toString() : code;
}
