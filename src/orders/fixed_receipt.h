#pragma once
#include "core/outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

// What the fixed receipt is filled from: the order's header row (ID, KHBM,
// KHMC, ZJE, SS, QK, QX), its lines (SPBM, SPMC, SL, DJ, JE, BZ), the user
// who prints and the moment printed (the clock's now when left invalid).
struct ReceiptContext
{
    QVariantMap header;
    QList<QVariantMap> lines;
    QString userCode;
    QDateTime now;
};

// The plain-text receipt sent straight to a receipt printer port when
// [xsd] gdxp is "T". Its layout is PrintFormat/xpjhl.piv (UTF-8, INI form):
// sections Title, Data and Footer, each with Count and the lines T0…, D0…,
// F0… (a missing line prints empty). A value in double quotes keeps its
// spaces, so a title can be indented. The Data lines repeat for every order
// line.
//
// A line may hold placeholders [name] or [name,width]:
//   id, now, czybm, khbm, khmc, spbm, spmc, bz, qx    left-aligned
//   sl, dj, je, zje, ss, QK                           right-aligned
// (dj, je, zje, ss and QK as "0.00"). Names compare exactly, case included;
// any other name prints as itself. The width counts GBK bytes, so a Chinese
// character takes two. A width above 1000 or a Count above 1000 is a layout
// fault, as a width that is not a number is.
namespace FixedReceipt {

// PrintFormat/xpjhl.piv of the home folder.
QString layoutPath();

// Fills one layout line into the GBK bytes of the printed line (no line end).
// lineIndex is the order line a Data line is filled for; -1 outside Data,
// where the line placeholders are empty. A "[" without a closing "]" is
// plain text, and a filled-in value is never read again for placeholders. A
// width that is not a number fails, naming the line.
Outcome fill(const QString &line, const ReceiptContext &context, int lineIndex, QByteArray *out);

// The whole receipt: FS & (Chinese mode on), the Title lines, the Data lines
// for every order line, the Footer lines, FS . (Chinese mode off); every
// line GBK ending CR LF. Fails when the layout cannot be read or a line
// cannot be filled, and then leaves bytes empty.
Outcome compose(const QString &layoutPath, const ReceiptContext &context, QByteArray *bytes);

// Composes the receipt and only then writes it to the port's device file
// ([port] of Default.ini; "LPT1" is /dev/usb/lp0 unless set). A layout
// fault writes nothing; a port that cannot be opened or written is reported
// with the system's reason.
Outcome print(const QString &layoutPath, const ReceiptContext &context, const QString &port = QStringLiteral("LPT1"));

} // namespace FixedReceipt
