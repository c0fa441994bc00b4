/*
 * Formats text for logs and display, with independent helpers that split long debug output,
 * hyphenate phone numbers and group digits.
 */
#include "common/public.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>

namespace tavlin {

void printLongtext(const QString &text)
{
    constexpr qsizetype piece = 1000;
    qsizetype from = 0;
    // Strictly greater, so a text of exactly 1000 units prints once with no empty line after it;
    // 2500 units print as 1000, 1000 and 500.
    while (text.size() - from > piece) {
        qDebug().noquote() << text.mid(from, piece);
        from += piece;
    }
    qDebug().noquote() << text.mid(from);
}

QString formatPhoneNo(const QString &phone)
{
    // Only the length is looked at, not the characters: "01012345678" becomes "010-1234-5678",
    // while that 13-character result would pass through unchanged.
    switch (phone.size()) {
    case 8:
        return phone.left(4) + u'-' + phone.mid(4);
    case 10:
        return phone.left(3) + u'-' + phone.mid(3, 3) + u'-' + phone.mid(6);
    case 11:
        return phone.left(3) + u'-' + phone.mid(3, 4) + u'-' + phone.mid(7);
    default:
        return phone;
    }
}

QString formatNumber(int fractionDigits, double value)
{
    const int digits = std::max(0, fractionDigits);
    static const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    QString text = enUs.toString(value, 'f', digits);
    // A negative value that rounds to zero reads as zero, not "-0".
    const bool allZero =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    if (allZero && text.startsWith(u'-'))
        text.remove(0, 1);
    return text;
}

} // namespace tavlin
