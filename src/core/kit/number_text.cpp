/*
 * Turns the text of number fields into values and values back into text. The readers strip
 * separators through numberFieldText, then test for empty, for non-digits and for too large, in
 * that order, and return either the value or the alert text naming the field. reformatNumberField
 * chains a reader with the matching formatter. No state is kept between calls.
 */
#include "core/kit/number_text.h"

#include "common/public.h"

#include <cmath>

namespace tavlin {

namespace {

// Empty text passes, which readDecimalField needs for "5." and ".5". A minus sign fails, so
// negative input is refused as not a number.
bool allDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString notNumberMessage(const QString &label)
{
    return QStringLiteral("[%1] 항목은 숫자로 입력하세요.").arg(label);
}

QString tooLargeMessage(const QString &label)
{
    return QStringLiteral("[%1] 항목의 값이 너무 큽니다.").arg(label);
}

} // namespace

QString numberFieldText(const QString &text)
{
    return QString(text).remove(u',').trimmed();
}

std::variant<std::int64_t, QString> readWholeField(const QString &text, const QString &label)
{
    const QString digits = numberFieldText(text);
    if (digits.isEmpty())
        return emptyFieldMessage(label);
    if (!allDigits(digits))
        return notNumberMessage(label);
    bool ok = false;
    // Nineteen digits fit an unsigned 64-bit integer. Longer text skips the conversion, leaves ok
    // false and so is reported as too large.
    const qulonglong value = digits.size() <= 19 ? digits.toULongLong(&ok) : 0;
    if (!ok || value > qulonglong(kWholeFieldMax))
        return tooLargeMessage(label);
    return std::int64_t(value);
}

std::variant<double, QString> readDecimalField(const QString &text, const QString &label)
{
    const QString number = numberFieldText(text);
    if (number.isEmpty())
        return emptyFieldMessage(label);
    const qsizetype dot = number.indexOf(u'.');
    const QString whole = dot < 0 ? number : number.left(dot);
    const QString fraction = dot < 0 ? QString() : number.mid(dot + 1);
    // A second dot stays in the fraction and fails there: "1.2.3" splits into "1" and "2.3". A
    // lone "." has both parts empty.
    if ((whole.isEmpty() && fraction.isEmpty()) || !allDigits(whole) || !allDigits(fraction))
        return notNumberMessage(label);
    const double value = number.toDouble();
    if (whole.size() > 10 || value > double(kWholeFieldMax))
        return tooLargeMessage(label);
    return value;
}

QString formatWholeField(std::int64_t value)
{
    return formatNumber(0, double(value));
}

QString formatDecimalField(double value)
{
    if (std::abs(value - std::round(value)) < 1e-9)
        return formatNumber(0, std::round(value));
    QString text = formatNumber(2, value);
    // The dot stops this loop, so zeros of the whole part survive: "10.00" would shrink to "10.",
    // then "10".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString keepNumberCharacters(const QString &text, bool decimal)
{
    QString kept;
    bool dotSeen = false;
    // Other characters are dropped, not refused: with decimal set, "-1.2.3" becomes "1.23".
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            kept.append(c);
        } else if (decimal && c == u'.' && !dotSeen) {
            kept.append(c);
            dotSeen = true;
        }
    }
    return kept;
}

QString reformatNumberField(const QString &text, bool decimal)
{
    const QString number = numberFieldText(text);
    if (number.isEmpty())
        return {};
    if (decimal) {
        // The label is empty because a failed read discards the alert and returns the stripped
        // text: "1,2x" gives "12x".
        const auto value = readDecimalField(number, {});
        return std::holds_alternative<double>(value) ? formatDecimalField(std::get<double>(value)) : number;
    }
    const auto value = readWholeField(number, {});
    return std::holds_alternative<std::int64_t>(value) ? formatWholeField(std::get<std::int64_t>(value))
                                                       : number;
}

QString emptyFieldMessage(const QString &label)
{
    return QStringLiteral("[%1] 항목을 입력하세요.").arg(label);
}

} // namespace tavlin
