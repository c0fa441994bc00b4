/*
 * Builds the lists of input checks for the add and edit panels of the staff register. Each entry
 * pairs a result already worked out with its message and the field to focus, so the order of the
 * list decides which complaint comes first.
 */
#include "core/staff/man_staff_form.h"

namespace tavlin {

namespace {

const QString kNoEightZeros = QStringLiteral("00000000");

InputCheck check(bool passed, const QString &message, StaffField field)
{
    return {passed, message, int(field)};
}

// Expects bare digits: "010-0000-0000" becomes 01000000000 and is refused, but with its hyphens
// the run of zeros would go unnoticed.
InputCheck noEightZeros(const QString &phone)
{
    return check(!phone.contains(kNoEightZeros), QStringLiteral("전화번호에 [00000000]을 사용할 수 없습니다."),
                 StaffField::telno);
}

} // namespace

QList<InputCheck> staffAddChecks(const StaffForm &form)
{
    // Trimmed first, so " abc " counts as 3 characters and is too short.
    const QString loginId = form.loginId.trimmed();
    const QString phone = phoneDigits(form.telno);
    QList<InputCheck> checks{
        check(loginId.size() >= 4, QStringLiteral("로그인ID는 최소 4자 이상입니다."), StaffField::loginId)};
    checks << nameAndPhoneChecks(form.name, phone, int(StaffField::name), int(StaffField::telno))
           << newPasswordChecks(form.pwd, form.pwdConfirm, int(StaffField::pwd), int(StaffField::pwdConfirm));
    // Checked after the passwords, as the operator's desk always did.
    checks << check(!loginId.toLower().contains(QLatin1String("admin")),
                    QStringLiteral("로그인ID에 admin이 들어가는 것을 제한합니다."), StaffField::loginId)
           << noEightZeros(phone);
    return checks;
}

// No login id or password checks, since the edit panel changes neither.
QList<InputCheck> staffChangeChecks(const StaffForm &form)
{
    const QString phone = phoneDigits(form.telno);
    return nameAndPhoneChecks(form.name, phone, int(StaffField::name), int(StaffField::telno))
           << noEightZeros(phone);
}

QString dropOwnStaffRightQuestion()
{
    return QStringLiteral("자신의 직원관리권한을 해제하면 더 이상 직원을 관리할 수 없습니다. "
                          "계속하시겠습니까?");
}

} // namespace tavlin
