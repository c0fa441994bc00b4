#include "core/net/log_mask.h"

#include <QRegularExpression>

namespace tavlin {

namespace {

// Keys whose values are secrets or personal data: sign-in and card data (the expiry is
// "period"), approvals, merchant numbers ("apinumber", "seller_no"), phones, names, e-mail,
// business numbers and addresses.
constexpr auto kSecretWords =
    "pwd|pass|card|cvc|expir|period|auth|appr|approv|key|secret|token|mid|tid|tel|phone|cid|did|"
    "private|note|apinumber|seller|affiliate|name|email|bizno|addr|serial|controlno";

// Replaces every match's value group (2) with "***", quoted as the value was (a JSON text
// carried inside a string has its quotes escaped).
QString maskValues(const QString &text, const QRegularExpression &pair)
{
    QString out;
    qsizetype last = 0;
    auto it = pair.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString value = m.captured(2);
        const QString quote = value.startsWith(QLatin1Char('\\')) ? QStringLiteral("\\\"")
                                                                  : QStringLiteral("\"");
        out += QStringView(text).mid(last, m.capturedStart(2) - last);
        out += quote + QStringLiteral("***") + quote;
        last = m.capturedEnd(2);
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString maskForLog(const QString &text)
{
    // "key": value, also as \"key\": \"value\" inside a JSON text carried as a string.
    static const QRegularExpression secretPair(
        QStringLiteral(R"RX((\\?"[^"\\]*(?:%1)[^"\\]*\\?"\s*:\s*)(\\"(?:[^"\\]|\\\\.)*?\\"|"(?:[^"\\]|\\.)*"|-?[0-9.]+))RX")
            .arg(QLatin1String(kSecretWords)),
        QRegularExpression::CaseInsensitiveOption);
    // Phone numbers written with dashes, dots or blanks (02-123-4567, 010 1234 5678).
    static const QRegularExpression dashedPhone(
        QStringLiteral(R"((?<!\d)0\d{1,2}[-. ]\d{3,4}[-. ]\d{4}(?!\d))"));
    // Card numbers in groups (9410-1234-1234-1234, 9410 1234 1234 123).
    static const QRegularExpression groupedCard(
        QStringLiteral(R"((?<!\d)\d{4}[- ]\d{4,6}[- ]\d{4,5}(?:[- ]\d{1,4})?(?!\d))"));
    static const QRegularExpression longDigits(QStringLiteral("[0-9]{7,}"));
    QString masked = maskValues(text, secretPair);
    masked.replace(dashedPhone, QStringLiteral("***"));
    masked.replace(groupedCard, QStringLiteral("***"));
    masked.replace(longDigits, QStringLiteral("***"));
    return masked;
}

} // namespace tavlin
