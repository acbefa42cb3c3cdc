// The GBK text routines behind the receipt printer and fixed-width layouts:
// bytes read back from GBK, padding and cutting to a width, the number test
// of price and points boxes, and numbers shown with a number of decimals.
#include "fuzz_support.h"
#include "core/text/money.h"
#include "core/text/text_utils.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Input in(data, size);
    const int width = in.intIn(-2, 80);
    const bool left = in.flag();
    const int decimals = in.intIn(-1, 16);
    const QByteArray raw = in.rest();

    // GBK bytes as a device or an old file gives them.
    const QString decoded = Text::fromGbk(raw);
    const QString utf8 = QString::fromUtf8(raw);
    for (const QString &text : {decoded, utf8}) {
        const QString align = left ? QStringLiteral("L") : QStringLiteral("R");
        const QString padded = Text::PadText(text, width, align);
        const QByteArray paddedGbk = Text::PadTextGbk(text, width, align);
        if (width > 0) {
            Fuzz::check(paddedGbk.size() == width, "padding makes exactly the width",
                        text + QStringLiteral(" / ") + QString::number(width));
            Fuzz::check(Text::toGbk(padded) == paddedGbk, "the padded text and its bytes agree", text);
        } else {
            Fuzz::check(padded == text, "no width leaves the text as it is", text);
        }
        if (Text::IsNumberText(text)) {
            bool ok = false;
            const double d = text.toDouble(&ok);
            Fuzz::check(ok && std::isfinite(d) && d >= 0, "a number text is a number", text);
        }
    }

    // Eight bytes as a double: every value formats, none as "-0".
    double x = 0;
    if (raw.size() >= qsizetype(sizeof x)) {
        std::memcpy(&x, raw.constData(), sizeof x);
        const QString shown = Money::formatNumber(x, decimals);
        if (std::isfinite(x)) {
            Fuzz::check(!shown.startsWith(QStringLiteral("-0")) || shown.toDouble() != 0, "never a negative zero", shown);
            Money::roundTo(x, decimals);
            Money::R2(x);
            const QString money = Money::formatMoney(x);
            Fuzz::check(money.contains(QLatin1Char('.')) || std::fabs(x) >= 1e15, "money shows its cents", money);
        }
    }
    return 0;
}
