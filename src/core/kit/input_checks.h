#pragma once

#include "core/screen_base/callback.h"

#include <QList>
#include <QString>

namespace tavlin {

class ScreenHost;

// One input check before a write: whether it passed, its alert text and the field the
// focus goes to when it failed (the screen's own field id).
struct InputCheck
{
    bool passed = true;
    QString message;
    int field = 0;
};

// Runs the checks in order: the first that failed is alerted and, once the alert is
// closed, focus gets its field. True when every check passed (then nothing is shown).
//
//     if (!passInputChecks(m_host, {{nameOk(name), kNameTooShortText, Field::name},
//                                   {phoneOk(phone), kPhoneInvalidText, Field::phone}},
//                          {this, [this](int field) { emit focusRequested(field); }}))
//         return;
bool passInputChecks(ScreenHost &host, const QList<InputCheck> &checks, Callback<int> focus);

// The checks the management screens share, on trimmed input, and their texts.
inline const QString kNameTooShortText = QStringLiteral("이름은 최소 2자 이상입니다.");
inline const QString kPhoneInvalidText = QStringLiteral("전화번호를 다시 확인하세요.");
inline const QString kTitleTooShortText = QStringLiteral("제목은 최소 2자 이상입니다.");
inline const QString kContentTooShortText = QStringLiteral("내용은 최소 2자 이상입니다.");
inline const QString kPasswordTooShortText = QStringLiteral("비밀번호는 최소 4자 이상입니다.");
inline const QString kPasswordsDifferText = QStringLiteral("두 비밀번호가 같지 않습니다.");
// At least 2 characters (names, titles, contents).
bool atLeastTwo(const QString &text);
// Within the field's limit, or the stored text left as it was loaded: the limit holds for
// what the operator writes, not for what another client stored.
bool withinLimit(const QString &text, int limit, const QString &stored = {});
// The alert of a field past its limit; subject carries its particle ("제목은", "내부메모는").
QString tooLongText(const QString &subject, int limit, int length);
// At least 7 characters once every "-" is removed.
bool phoneOk(const QString &phone);
bool passwordOk(const QString &password);

// The checks of a person's name and phone number, in this order (register and own forms).
QList<InputCheck> nameAndPhoneChecks(const QString &name, const QString &phone, int nameField,
                                     int phoneField);
// The checks of a new password and its confirmation, in this order: at least 4 characters,
// then equal to the letter (case counts); both trimmed of blanks first.
QList<InputCheck> newPasswordChecks(const QString &pwd, const QString &confirm, int pwdField,
                                    int confirmField);

// A phone input as digits only, whatever it was written with ("010 1234 5678",
// "(02)123-4567", "010.1234.5678").
QString phoneDigits(const QString &text);

} // namespace tavlin
