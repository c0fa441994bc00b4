/*
 * Masks text in two passes: first the values of JSON keys containing a listed fragment, then
 * remaining runs of seven or more digits.
 */
#include "core/log_mask.h"

#include <QRegularExpression>

namespace tavlin {

QString maskForLog(const QString &text)
{
    // "key": "value" or "key": number, where the key names something secret.
    static const QRegularExpression secretPair(
        QStringLiteral(
            R"RX(("[^"]*(?:pwd|pass|card|cvc|expir|auth|appr|approv|key|secret|token|mid|tid|tel|phone|cid|did|private|note)[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*"|-?[0-9.]+))RX"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression longDigits(QStringLiteral("[0-9]{7,}"));
    QString masked = text;
    // Group 1 keeps the key and colon; a number also becomes a quoted string: "key": 12 turns into
    // "key": "***".
    masked.replace(secretPair, QStringLiteral(R"(\1"***")"));
    masked.replace(longDigits, QStringLiteral("***"));
    return masked;
}

} // namespace tavlin
