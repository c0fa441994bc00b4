/*
 * Holds the input rules that forms share and runs a list of them before a write. The rule
 * functions only judge text, the builders pair their results with messages and field ids, and
 * passInputChecks alerts the first failure. The results are computed when the list is built, so
 * order decides only which message appears.
 */
#include "core/kit/input_checks.h"

#include "core/screen_base/screen_host.h"

namespace tavlin {

bool passInputChecks(ScreenHost &host, const QList<InputCheck> &checks, Callback<int> focus)
{
    for (const InputCheck &check : checks) {
        if (check.passed)
            continue;
        const int field = check.field;
        Callback<int> bound = std::move(focus).boundTo(host.life());
        // Taken before bound is moved into the lambda, which leaves it unusable here.
        QObject *receiver = bound.receiver();
        host.alert(check.message, {receiver, [bound = std::move(bound), field] { bound(field); }});
        return false;
    }
    return true;
}

bool atLeastTwo(const QString &text)
{
    return text.trimmed().size() >= 2;
}

bool withinLimit(const QString &text, int limit, const QString &stored)
{
    // A stored text of 120 characters passes a limit of 100 while untouched, but any edit must
    // bring it down to 100.
    return text.size() <= limit || text == stored;
}

QString tooLongText(const QString &subject, int limit, int length)
{
    return QStringLiteral("%1 최대 %2자까지 쓸 수 있습니다. 지금 %3자입니다.").arg(subject).arg(limit).arg(length);
}

bool phoneOk(const QString &phone)
{
    return QString(phone.trimmed()).remove(u'-').size() >= 7;
}

bool passwordOk(const QString &password)
{
    return password.trimmed().size() >= 4;
}

QList<InputCheck> nameAndPhoneChecks(const QString &name, const QString &phone, int nameField,
                                     int phoneField)
{
    // The phone is reduced to digits first, so "(02)123-4567" is judged as "021234567", 9
    // characters, and other punctuation cannot help reach 7.
    return {{atLeastTwo(name), kNameTooShortText, nameField},
            {phoneOk(phoneDigits(phone)), kPhoneInvalidText, phoneField}};
}

QList<InputCheck> newPasswordChecks(const QString &pwd, const QString &confirm, int pwdField,
                                    int confirmField)
{
    return {{passwordOk(pwd), kPasswordTooShortText, pwdField},
            {confirm.trimmed() == pwd.trimmed(), kPasswordsDifferText, confirmField}};
}

QString phoneDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

} // namespace tavlin
