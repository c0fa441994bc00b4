/*
 * Turns a staff form into an ordered list of checks, each holding its verdict, message and field.
 * Both lists are worked out in full when built, so an early failure does not spare the later
 * tests; whoever walks the list decides where to stop. Adding tests login id and passwords as
 * well, while a change tests name and phone alone.
 */
#include "core/man_staff_form.h"

namespace tavlin {

namespace {

const QString kNoEightZeros = QStringLiteral("00000000");

InputCheck check(bool passed, const QString &message, StaffField field)
{
    // The field travels as a plain int, so the reader of a failed check has to cast it back to
    // StaffField.
    return {passed, message, int(field)};
}

} // namespace

QList<InputCheck> staffAddChecks(const StaffForm &form)
{
    const QString loginId = form.loginId.trimmed();
    const QString phone = phoneDigits(form.telno);
    // Trimmed like the confirmation below, so "abcd " and "abcd" count as equal.
    const QString pwd = form.pwd.trimmed();
    return {
        check(loginId.size() >= 4, QStringLiteral("로그인ID는 최소 4자 이상입니다."), StaffField::loginId),
        check(atLeastTwo(form.name.trimmed()), kNameTooShortText, StaffField::name),
        check(phoneOk(phone), kPhoneInvalidText, StaffField::telno),
        check(passwordOk(pwd), kPasswordTooShortText, StaffField::pwd),
        check(form.pwdConfirm.trimmed() == pwd, kPasswordsDifferText, StaffField::pwdConfirm),
        // Checked after the passwords, as the operator's desk always did.
        check(!loginId.toLower().contains(QLatin1String("admin")),
              QStringLiteral("로그인ID에 admin이 들어가는 것을 제한합니다."), StaffField::loginId),
        check(!phone.contains(kNoEightZeros), QStringLiteral("전화번호에 [00000000]을 사용할 수 없습니다."),
              StaffField::telno),
    };
}

QList<InputCheck> staffChangeChecks(const StaffForm &form)
{
    const QString phone = phoneDigits(form.telno);
    return {
        check(atLeastTwo(form.name.trimmed()), kNameTooShortText, StaffField::name),
        check(phoneOk(phone), kPhoneInvalidText, StaffField::telno),
        check(!phone.contains(kNoEightZeros), QStringLiteral("전화번호에 [00000000]을 사용할 수 없습니다."),
              StaffField::telno),
    };
}

QString dropOwnStaffRightQuestion()
{
    return QStringLiteral("자신의 직원관리권한을 해제하면 더 이상 직원을 관리할 수 없습니다. "
                          "계속하시겠습니까?");
}

} // namespace tavlin
