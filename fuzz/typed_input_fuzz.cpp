// Text typed into the boxes of a grid or form: number, date and money columns
// (RecordSet::parseTyped for every column type), the company and system
// settings boxes, member codes and discounts, and how a value is then shown
// under a display format.
#include "fuzz_support.h"
#include "core/db/record_set.h"
#include "core/export/shown_text.h"
#include "core/text/money.h"
#include "masterdata/member_add.h"
#include "masterdata/member_rules.h"
#include "system/company_info.h"
#include "system/system_settings.h"

#include <cmath>

namespace {

// The selector picks an entry by selector % 5; for example, 6 gives Decimal and 7 gives DateTime.
constexpr Schema::Type types[] = {Schema::Type::Text, Schema::Type::Decimal, Schema::Type::DateTime,
                                  Schema::Type::Bool, Schema::Type::Integer};

void typedValue(Schema::Type type, int size, const QString &text)
{
    // Starts non-empty, so an empty message afterwards means parseTyped cleared it. If it is left
    // untouched, the call counts as a refusal and must give an invalid value.
    QString message = QStringLiteral("left over");
    const QVariant v = RecordSet::parseTyped(type, size, text, &message);
    Fuzz::check(message.isEmpty() || !v.isValid(), "a refusal gives no value", text);
    if (!message.isEmpty())
        return;
    const QString t = text.trimmed();
    switch (type) {
    case Schema::Type::Text:
        Fuzz::check(v.toString() == text, "text is kept as typed", text);
        // The length is counted in code points through toUcs4, so a character outside the BMP
        // counts once; a size of 0 or −1 means no limit is checked.
        Fuzz::check(size <= 0 || text.toUcs4().size() <= size, "text longer than its column is refused", text);
        break;
    case Schema::Type::Decimal: {
        if (t.isEmpty()) {
            Fuzz::check(v.isNull(), "an empty number is NULL", text);
            break;
        }
        const double d = v.toDouble();
        Fuzz::check(std::isfinite(d), "a number is finite", text);
        // The value must already sit at the column's scale, so rounding it again changes nothing.
        Fuzz::check(Money::roundTo(d, size) == d, "a number takes its column's scale once", text);
        const double typed = t.toDouble();
        // One step of the last kept decimal, with the size clamped to 0..8. For example, size 2
        // gives 0.01, allowing 0.005 plus a 1e-12 relative slack; size −1 is clamped to 0 and
        // gives 1.
        const double unit = std::pow(10.0, -std::clamp(size, 0, 8));
        Fuzz::check(std::fabs(d - typed) <= unit / 2 + std::fabs(typed) * 1e-12, "rounding moves by half a unit at most",
                    text + QStringLiteral(" → ") + QString::number(d, 'g', 17));
        break;
    }
    case Schema::Type::Integer: {
        if (t.isEmpty()) {
            Fuzz::check(v.isNull(), "an empty number is NULL", text);
            break;
        }
        Fuzz::check(v.typeId() == QMetaType::LongLong, "a whole number is an integer", text);
        const double typed = t.toDouble();
        // For example, "2.5" may store 2 or 3, since both are within 0.5 of the typed number.
        Fuzz::check(std::fabs(double(v.toLongLong()) - typed) <= 0.5 + std::fabs(typed) * 1e-12,
                    "a whole number is the typed one, rounded",
                    text + QStringLiteral(" → ") + QString::number(v.toLongLong()));
        break;
    }
    case Schema::Type::DateTime: {
        if (t.isEmpty()) {
            Fuzz::check(v.isNull(), "an empty date is NULL", text);
            break;
        }
        QString again;
        // Parsing the stored form again must give the same value and no message, so a stored date
        // reads back unchanged.
        const QVariant w = RecordSet::parseTyped(type, size, v.toString(), &again);
        Fuzz::check(again.isEmpty() && w == v, "a stored date reads back as itself",
                    text + QStringLiteral(" → ") + v.toString() + QStringLiteral(" → ") + w.toString());
        // The display results are discarded; these calls only have to survive.
        QStringView shown;
        Export::dateShownAsStored(v.toString(), QString(), &shown);
        break;
    }
    case Schema::Type::Bool:
        break;
    }
    Export::shownText(v, type, QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::Input in(data, size);
    const int selector = in.byte();
    const int columnSize = in.intIn(-1, 40);
    const QString format = in.textUntilNul();
    const QString text = in.restText();

    // Selectors below 200 test column parsing and display; the others test the form boxes.
    if (selector < 200) {
        const Schema::Type type = types[selector % 5];
        typedValue(type, columnSize, text);
        // The same text as a stored value shown under a format.
        QStringView shown;
        Export::dateShownAsStored(text, format, &shown);
        Export::shownText(text, type, format);
        Export::shownText(text.toDouble(), type, format);
        const int decimals = Money::decimalsOf(format);
        // A format's decimals must never be below −1.
        Fuzz::check(decimals >= -1, "decimals of a format");
        Money::formatNumber(text.toDouble(), decimals);
        return 0;
    }
    // Boxes of the company, system settings and member forms.
    // A box that takes the text must hold a value in its range, as saved.
    const QString t = text.trimmed();
    // Parsed once from the trimmed text and shared by every whole-number range check below.
    bool whole = false;
    const int n = t.toInt(&whole);
    // A false result from these check functions is treated as the box taking the text. A points
    // rule must then be a whole number from 0 to 10000.
    if (!Company::checkPointsRule(text))
        Fuzz::check(whole && n >= 0 && n <= 10000, "a points rule is 0 to 10000", text);
    // Pick-up days also accept an empty box.
    if (!Company::checkPickUpDays(text))
        Fuzz::check(t.isEmpty() || (whole && n >= 0 && n <= 9999), "pick-up days are 0 to 9999", text);
    if (!Company::checkDiscount(text)) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        Fuzz::check(t.isEmpty() || (ok && std::isfinite(d) && d >= 0), "a discount is a number not below 0", text);
    }
    if (!SystemSettings::checkIntroducerPoints(text))
        Fuzz::check(whole && n >= 0 && n <= 10000, "introducer points are 0 to 10000", text);
    // An empty refusal means the discount is accepted. It is read from the untrimmed text and must
    // be within 0.1..1, with 1e-9 slack.
    if (MemberRules::discountRefusal(text).isEmpty()) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        Fuzz::check(ok && d >= 0.1 - 1e-9 && d <= 1 + 1e-9, "a member discount is 0.1 to 1", text);
    }
    // A derived code is either empty or has the same length as the text; for example, "0099" must
    // give an empty code or a four-character one.
    const QString next = MemberRules::nextCode(text);
    Fuzz::check(next.isEmpty() || next.size() == text.size(), "a next code keeps its width", text + QStringLiteral(" → ") + next);
    const QString incremented = MemberAdd::incrementCode(text);
    Fuzz::check(incremented.isEmpty() || incremented.size() == text.size(), "an incremented code keeps its width",
                text + QStringLiteral(" → ") + incremented);
    return 0;
}
