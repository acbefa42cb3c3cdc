/*
 * Turns a ReceiptContext and an INI-like layout file into the GBK bytes of a receipt and writes
 * them to a printer port. parseLayout reads the file into a map of sections to keys to raw values.
 * compose then emits a start sequence, the Title lines once, the Data lines once per order line,
 * the Footer lines once and an end sequence. appendSection feeds each layout line to fillLine,
 * which replaces placeholders with text from valueOf and pads them to their GBK width. print
 * composes the whole receipt before it touches the port, so a layout fault sends nothing.
 */
#include "orders/fixed_receipt.h"

#include "core/clock.h"
#include "core/devices/cash_drawer.h"
#include "core/home.h"
#include "core/session.h"
#include "core/text/money.h"
#include "core/text/text_utils.h"

#include <QFile>
#include <QHash>


namespace {

// Every receipt line ends CR LF, whatever line ends the layout file uses.
const QByteArray lineEnd("\r\n");

// Far beyond any receipt paper, yet small enough that a slip of the keyboard
// in the layout (a width or Count of 2000000000) fails instead of filling the
// memory or sending the printer paper for hours.
constexpr int maxWidth = 1000;
constexpr int maxLines = 1000;

// Sections by upper-case name, keys by upper-case name, as an INI reader
// treats them. Only what the receipt needs: no escapes, no continuation lines.
using Layout = QHash<QString, QHash<QString, QString>>;

// Quotes are removed only when both ends are quotes after trimming, so the spaces inside survive:
// `"  Total"` becomes `  Total`. A lone `"` has size 1 and stays as it is.
QString unquoted(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

Layout parseLayout(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // A UTF-8 byte-order mark is removed; otherwise the first row would not start with '[' and the
    // first section header would be lost.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    Layout layout;
    QString section;
    // Rows are split on LF, and the trailing CR is chopped below, so LF and CRLF files both parse.
    const QStringList rows = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (QString row : rows) {
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        const QString trimmed = row.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Section names are trimmed and upper-cased, so "[ title ]" becomes "TITLE". Keys that
        // come before any section go under the empty name.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toUpper();
            continue;
        }
        // The value is everything after the first '=', so "T0=a=b" gives key T0 and value "a=b".
        // Rows without '=' are skipped.
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = row.left(eq).trimmed().toUpper();
        auto &keys = layout[section];
        if (!keys.contains(key)) // the first of duplicate keys counts, as INI readers do
            keys.insert(key, unquoted(row.mid(eq + 1)));
    }
    return layout;
}

QVariant field(const QVariantMap &row, const QString &name)
{
    // The exact name is tried first, then the first case-insensitive match in the map's key order.
    // A missing field gives a null QVariant, which text() prints as empty.
    const auto exact = row.constFind(name);
    if (exact != row.constEnd())
        return exact.value();
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QString money(const QVariant &v) { return Money::formatMoney(v.toDouble()); }

// Numbers go through formatNumber. Text that is not a number prints as it is, and a null value
// prints as empty.
QString quantity(const QVariant &v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? Money::formatNumber(d, -1) : v.toString();
}

enum class Align { Left, Right };

struct Value
{
    QString text;
    Align align = Align::Left;
};

Value valueOf(const QString &name, const ReceiptContext &c, int lineIndex)
{
    const QVariantMap none;
    // An index outside the lines, such as the -1 used for Title and Footer, binds line to the
    // local empty map. Line placeholders then print empty while header placeholders still fill.
    const QVariantMap &line = lineIndex >= 0 && lineIndex < c.lines.size() ? c.lines.at(lineIndex) : none;
    // Comparing addresses tells whether line is an order line or the local empty map.
    const bool onLine = &line != &none;
    auto lineText = [&](const char *f) { return onLine ? text(field(line, QLatin1String(f))) : QString(); };
    auto lineMoney = [&](const char *f) { return onLine ? money(field(line, QLatin1String(f))) : QString(); };

    if (name == QLatin1String("id"))
        return {text(field(c.header, QStringLiteral("ID")))};
    if (name == QLatin1String("now")) {
        // An invalid now is replaced by the clock's time at the moment of filling.
        const QDateTime at = c.now.isValid() ? c.now : Clock::now();
        return {at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    }
    if (name == QLatin1String("czybm"))
        return {c.userCode};
    if (name == QLatin1String("khbm"))
        return {text(field(c.header, QStringLiteral("KHBM")))};
    if (name == QLatin1String("khmc"))
        return {text(field(c.header, QStringLiteral("KHMC")))};
    if (name == QLatin1String("spbm"))
        return {lineText("SPBM")};
    if (name == QLatin1String("spmc"))
        return {lineText("SPMC")};
    if (name == QLatin1String("sl"))
        return {onLine ? quantity(field(line, QStringLiteral("SL"))) : QString(), Align::Right};
    if (name == QLatin1String("dj"))
        return {lineMoney("DJ"), Align::Right};
    if (name == QLatin1String("je"))
        return {lineMoney("JE"), Align::Right};
    if (name == QLatin1String("bz"))
        return {lineText("BZ")};
    if (name == QLatin1String("zje"))
        return {money(field(c.header, QStringLiteral("ZJE"))), Align::Right};
    if (name == QLatin1String("ss"))
        return {money(field(c.header, QStringLiteral("SS"))), Align::Right};
    if (name == QLatin1String("QK"))
        return {money(field(c.header, QStringLiteral("QK"))), Align::Right};
    if (name == QLatin1String("qx"))
        return {text(field(c.header, QStringLiteral("QX")))};
    // Any other name prints as itself, left-aligned, so a bracketed word such as "[Total]" prints
    // "Total".
    return {name};
}

// label names the layout line in a failure ("T2"); empty when unknown.
Outcome fillLine(const QString &line, const ReceiptContext &context, int lineIndex, const QString &label,
                 QByteArray *out)
{
    // Bytes collect locally and *out is written only on success, so a failure leaves the caller's
    // buffer untouched.
    QByteArray bytes;
    qsizetype from = 0;
    // Left to right, each placeholder once: what a value brings in is printed
    // as it is, never taken for another placeholder.
    while (from < line.size()) {
        const qsizetype open = line.indexOf(QLatin1Char('['), from);
        // ']' is searched for only after the '['. Given "a]b[c]", "a]b" is plain text and c is a
        // placeholder; "x[y" with no closing bracket prints as "x[y".
        const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char(']'), open + 1);
        if (open < 0 || close < 0) {
            bytes += Text::toGbk(line.mid(from));
            break;
        }
        bytes += Text::toGbk(line.mid(from, open - from));
        // Name and width are both trimmed, so "[ sl , 6 ]" is sl with width 6.
        const QString inside = line.mid(open + 1, close - open - 1).trimmed();
        QString name = inside;
        int width = 0;
        const qsizetype comma = inside.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            name = inside.left(comma).trimmed();
            bool ok = false;
            // A width of zero or below parses as a number but pads nothing: "[sl,-3]" prints the
            // plain value.
            width = inside.mid(comma + 1).trimmed().toInt(&ok);
            const QString where = label.isEmpty() ? QStringLiteral("小票格式中") : QStringLiteral("小票格式%1行").arg(label);
            if (!ok)
                return Outcome::failure(QStringLiteral("%1的宽度不是数字：%2").arg(where, line));
            if (width > maxWidth)
                return Outcome::failure(
                    QStringLiteral("%1的宽度超过%2：%3").arg(where, QString::number(maxWidth), line));
        }
        const Value v = valueOf(name, context, lineIndex);
        // Left-aligned values pad on the right and right-aligned ones on the left, within width
        // GBK bytes; "[je,8]" puts 12.50 at the right of eight bytes.
        bytes += width > 0 ? Text::PadTextGbk(v.text, width, v.align == Align::Left ? QStringLiteral("L")
                                                                                    : QStringLiteral("R"))
                           : Text::toGbk(v.text);
        // Scanning resumes after the ']', so text brought in by a value is never read as a
        // placeholder.
        from = close + 1;
    }
    if (out)
        *out = bytes;
    return Outcome::success();
}

Outcome appendSection(const Layout &layout, const char *section, QChar letter, const ReceiptContext &context,
                      int lineIndex, QByteArray *bytes)
{
    // A missing section gives an empty hash. A missing or non-numeric Count leaves ok false, and a
    // Count of zero or below gives no lines; each of these succeeds with nothing added.
    const auto &keys = layout.value(QString::fromLatin1(section).toUpper());
    bool ok = false;
    const QString countText = keys.value(QStringLiteral("COUNT")).trimmed();
    const int count = countText.toInt(&ok);
    if (ok && count > maxLines)
        return Outcome::failure(QStringLiteral("小票格式[%1]的行数超过%2：Count=%3")
                                    .arg(QString::fromLatin1(section), QString::number(maxLines), countText));
    for (int i = 0; ok && i < count; ++i) {
        // Keys are the letter plus the index, such as "D0" and "D1", in upper case as the parser
        // stores them. A missing key fills as empty text, giving a bare CR LF.
        const QString key = QString(letter) + QString::number(i);
        QByteArray filled;
        // The key is passed as the label, so an error names the line, such as "D1".
        const Outcome o = fillLine(keys.value(key), context, lineIndex, key, &filled);
        if (!o)
            return o;
        *bytes += filled;
        *bytes += lineEnd;
    }
    return Outcome::success();
}

} // namespace

QString FixedReceipt::layoutPath() { return App::home().printFormatDir() + QStringLiteral("/xpjhl.piv"); }

Outcome FixedReceipt::fill(const QString &line, const ReceiptContext &context, int lineIndex, QByteArray *out)
{
    return fillLine(line, context, lineIndex, QString(), out);
}

Outcome FixedReceipt::compose(const QString &layoutPath, const ReceiptContext &context, QByteArray *bytes)
{
    // bytes is emptied first so that every failure below leaves it empty.
    if (bytes)
        bytes->clear();
    QFile file(layoutPath);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("无法读取小票格式文件：%1").arg(layoutPath), file.errorString());
    // Parsing cannot fail: rows it cannot read are skipped.
    const Layout layout = parseLayout(file.readAll());

    QByteArray receipt;
    receipt += char(28);
    receipt += '&';
    // Title and Footer are filled with index -1, and Data once per order line: three order lines
    // with a Data Count of 2 give six Data lines. The chain stops at the first failure.
    Outcome o = appendSection(layout, "Title", QLatin1Char('T'), context, -1, &receipt);
    for (int i = 0; o && i < context.lines.size(); ++i)
        o = appendSection(layout, "Data", QLatin1Char('D'), context, i, &receipt);
    if (o)
        o = appendSection(layout, "Footer", QLatin1Char('F'), context, -1, &receipt);
    if (!o)
        return o;
    receipt += char(28);
    receipt += '.';
    if (bytes)
        *bytes = receipt;
    return Outcome::success();
}

Outcome FixedReceipt::print(const QString &layoutPath, const ReceiptContext &context, const QString &port)
{
    QByteArray receipt;
    const Outcome composed = compose(layoutPath, context, &receipt);
    if (!composed)
        return composed;

    // The device path is used only in the messages.
    const QString device = Devices::portDeviceFile(port);
    const Devices::PortWriteError e = Devices::writeToPort(port, receipt);
    // opening tells a port that could not be opened apart from a write that failed part way.
    if (e.opening)
        return Outcome::failure(QStringLiteral("无法打开小票打印机端口%1（%2）").arg(port, device), e.reason);
    if (!e.ok())
        return Outcome::failure(QStringLiteral("小票打印机端口%1（%2）写入失败").arg(port, device), e.reason);
    return Outcome::success();
}
