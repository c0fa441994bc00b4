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

// The labels the desk's own texts put before an approval or a gateway order number.
constexpr auto kSecretLabels = "승인번호|주문번호";

// A value in quotes, also with its quotes escaped inside a JSON text carried as a string.
constexpr auto kQuoted = R"(\\"(?:[^"\\]|\\\\.)*?\\"|"(?:[^"\\]|\\.)*")";

enum class Quote { always, asWritten };

// Replaces every match's value group (2) with "***". Quote::always quotes it as JSON does
// (escaped when the value was); Quote::asWritten keeps the value's own quoting.
QString maskValues(const QString &text, const QRegularExpression &pair, Quote quote)
{
    QString out;
    qsizetype last = 0;
    auto it = pair.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString value = m.captured(2);
        QString around;
        if (value.startsWith(QLatin1Char('\\')))
            around = QStringLiteral("\\\"");
        else if (quote == Quote::always || value.startsWith(QLatin1Char('"')))
            around = QStringLiteral("\"");
        out += QStringView(text).mid(last, m.capturedStart(2) - last);
        out += around + QStringLiteral("***") + around;
        last = m.capturedEnd(2);
    }
    out += QStringView(text).mid(last);
    return out;
}

// The pattern with {keys}, {quoted} and {labels} filled in.
QRegularExpression secretPattern(const char *pattern)
{
    return QRegularExpression(
        QString::fromUtf8(pattern)
            .replace(QLatin1String("{keys}"), QLatin1String(kSecretWords))
            .replace(QLatin1String("{quoted}"), QLatin1String(kQuoted))
            .replace(QLatin1String("{labels}"), QString::fromUtf8(kSecretLabels)),
        QRegularExpression::CaseInsensitiveOption);
}

} // namespace

QString maskForLog(const QString &text)
{
    // "key": value, also as \"key\": \"value\" inside a JSON text carried as a string.
    static const QRegularExpression jsonPair =
        secretPattern(R"RX((\\?"[^"\\]*(?:{keys})[^"\\]*\\?"\s*:\s*)({quoted}|-?[0-9.]+))RX");
    // Qt's debug form of a map or a pair: ("key", value), the value maybe a QVariant.
    static const QRegularExpression debugPair = secretPattern(
        R"RX((\(\s*"[^"\\]*(?:{keys})[^"\\]*"\s*,\s*)(QVariant\([^(),]*,\s*(?:{quoted}|[^()]*)\)|{quoted}|-?[0-9.]+))RX");
    // key: value and key=value in free text (a record's console line, a query, a text inside
    // a JSON string): the value runs to the next separator, blanks included up to the next key.
    static const QRegularExpression barePair = secretPattern(
        R"RX(((?<!\w)\w*(?:{keys})\w*\s*[:=]\s*)({quoted}|[^\s,;&"\\)}\]]+(?:[ \t]+[^\s,;&"\\)}\]:=]+(?=[\s,;&"\\)}\]]|$)(?!\s*[:=]))*))RX");
    // 승인번호 X, 주문번호: X.
    static const QRegularExpression labelled =
        secretPattern(R"RX(((?:{labels})\s*:?\s*)({quoted}|[^\s,;"\\)}\]]+))RX");
    // Phone numbers written with dashes, dots or blanks (02-123-4567, 010 1234 5678).
    static const QRegularExpression dashedPhone(
        QStringLiteral(R"((?<!\d)0\d{1,2}[-. ]\d{3,4}[-. ]\d{4}(?!\d))"));
    // Card numbers in groups (9410-1234-1234-1234, 9410 1234 1234 123).
    static const QRegularExpression groupedCard(
        QStringLiteral(R"((?<!\d)\d{4}[- ]\d{4,6}[- ]\d{4,5}(?:[- ]\d{1,4})?(?!\d))"));
    static const QRegularExpression longDigits(QStringLiteral("[0-9]{7,}"));
    QString masked = maskValues(text, jsonPair, Quote::always);
    masked = maskValues(masked, debugPair, Quote::asWritten);
    masked = maskValues(masked, barePair, Quote::asWritten);
    masked = maskValues(masked, labelled, Quote::asWritten);
    masked.replace(dashedPhone, QStringLiteral("***"));
    masked.replace(groupedCard, QStringLiteral("***"));
    masked.replace(longDigits, QStringLiteral("***"));
    return masked;
}

} // namespace tavlin
