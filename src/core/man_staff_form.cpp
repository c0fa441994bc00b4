#include "core/man_staff_form.h"

#include <initializer_list>

namespace tavlin {

namespace {

struct Check
{
    bool passes;
    StaffField field;
    const char *text;
};

std::optional<StaffCheckFailure> firstFailure(std::initializer_list<Check> checks)
{
    for (const Check &c : checks) {
        if (!c.passes)
            return StaffCheckFailure{c.field, QString::fromUtf8(c.text)};
    }
    return std::nullopt;
}

} // namespace

QString staffPhoneDigits(const QString &phone)
{
    return phone.trimmed().remove(QLatin1Char('-'));
}

std::optional<StaffCheckFailure> checkStaffAdd(const StaffForm &form)
{
    const QString loginId = form.loginId.trimmed();
    const QString phone = staffPhoneDigits(form.telno);
    const QString pwd = form.pwd.trimmed();
    return firstFailure({
        {loginId.size() >= 4, StaffField::loginId, "로그인ID는 최소 4자 이상입니다."},
        {form.name.trimmed().size() >= 2, StaffField::name, "이름은 최소 2자 이상입니다."},
        {phone.size() >= 7, StaffField::telno, "전화번호를 다시 확인하세요."},
        {pwd.size() >= 4, StaffField::pwd, "비밀번호는 최소 4자 이상입니다."},
        {form.pwdConfirm.trimmed() == pwd, StaffField::pwdConfirm, "두 비밀번호가 같지 않습니다."},
        {!loginId.toLower().contains(QLatin1String("admin")), StaffField::loginId,
         "로그인ID에 admin이 들어가는 것을 제한합니다."},
        {!phone.contains(QLatin1String("00000000")), StaffField::telno,
         "전화번호에 [00000000]을 사용할 수 없습니다."},
    });
}

std::optional<StaffCheckFailure> checkStaffChange(const StaffForm &form)
{
    const QString phone = staffPhoneDigits(form.telno);
    return firstFailure({
        {form.name.trimmed().size() >= 2, StaffField::name, "이름은 최소 2자 이상입니다."},
        {phone.size() >= 7, StaffField::telno, "전화번호를 다시 확인하세요."},
        {!phone.contains(QLatin1String("00000000")), StaffField::telno,
         "전화번호에 [00000000]을 사용할 수 없습니다."},
    });
}

QString dropOwnStaffRightQuestion()
{
    return QStringLiteral("자신의 직원관리권한을 해제하면 더 이상 직원을 관리할 수 없습니다. "
                          "계속하시겠습니까?");
}

} // namespace tavlin
