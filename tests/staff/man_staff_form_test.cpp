/*
 * Checks the rules for the staff forms as plain data, without a controller or a screen. The
 * functions under test return a list of checks in a fixed order, and the first failed one decides
 * which message is shown and which field gets the focus. The tests therefore pin the order as well
 * as the rules.
 */
#include "core/staff/man_staff_form.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Mirrors how such a list is used: later failures stay hidden behind the first one. An empty
// result means that all checks passed.
std::optional<InputCheck> firstFailed(const QList<InputCheck> &checks)
{
    for (const InputCheck &c : checks)
        if (!c.passed)
            return c;
    return std::nullopt;
}

// Passes every add check, so a failure in a case can come only from what that case changes.
StaffForm goodAdd()
{
    StaffForm f;
    f.loginId = QStringLiteral("kim01");
    f.name = QStringLiteral("김직원");
    f.telno = QStringLiteral("010-1234-5678");
    f.pwd = QStringLiteral("pass");
    f.pwdConfirm = QStringLiteral("pass");
    return f;
}

struct AddCase
{
    const char *what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(StaffForm &);
    std::optional<StaffField> field; // nothing: every check passes
    const char *text;
};

TEST(ManStaffFormTest, AddChecksRunInOrderAndNameTheFieldToFocus)
{
    // Lengths count after tidying: " kim " has 3 characters, and 010-123 becomes 010123 with 6
    // digits. The zeros are counted across the dashes: 010-0000-0000 has nine in a row after the 1
    // and fails, while 010-2000-0000 has seven after the 2 and passes.
    const AddCase cases[] = {
        {"all good", [](StaffForm &) {}, std::nullopt, ""},
        {"login id of 3", [](StaffForm &f) { f.loginId = " kim "; }, StaffField::loginId,
         "로그인ID는 최소 4자 이상입니다."},
        {"login id short beats a short name",
         [](StaffForm &f) { f.loginId = "ab"; f.name = "김"; }, StaffField::loginId,
         "로그인ID는 최소 4자 이상입니다."},
        {"name of one after trimming", [](StaffForm &f) { f.name = "  김 "; }, StaffField::name,
         "이름은 최소 2자 이상입니다."},
        {"phone of 6 digits once dashes go", [](StaffForm &f) { f.telno = "010-123"; },
         StaffField::telno, "전화번호를 다시 확인하세요."},
        {"phone of 7 digits passes", [](StaffForm &f) { f.telno = "123-4567"; }, std::nullopt, ""},
        {"password of 3", [](StaffForm &f) { f.pwd = f.pwdConfirm = " abc "; }, StaffField::pwd,
         "비밀번호는 최소 4자 이상입니다."},
        {"confirmation differs", [](StaffForm &f) { f.pwdConfirm = "pasS"; }, StaffField::pwdConfirm,
         "두 비밀번호가 같지 않습니다."},
        {"blanks around the passwords are trimmed before comparing",
         [](StaffForm &f) { f.pwd = " pass"; f.pwdConfirm = "pass  "; }, std::nullopt, ""},
        {"admin in any case", [](StaffForm &f) { f.loginId = "myAdMin"; }, StaffField::loginId,
         "로그인ID에 admin이 들어가는 것을 제한합니다."},
        {"admin is checked only after the passwords",
         [](StaffForm &f) { f.loginId = "admin1"; f.pwdConfirm = "other"; }, StaffField::pwdConfirm,
         "두 비밀번호가 같지 않습니다."},
        {"eight zeros in a row", [](StaffForm &f) { f.telno = "010-0000-0000"; }, StaffField::telno,
         "전화번호에 [00000000]을 사용할 수 없습니다."},
        {"seven zeros in a row pass", [](StaffForm &f) { f.telno = "010-2000-0000"; }, std::nullopt, ""},
        {"admin comes before the zeros",
         [](StaffForm &f) { f.loginId = "ADMIN"; f.telno = "0100000000"; }, StaffField::loginId,
         "로그인ID에 admin이 들어가는 것을 제한합니다."},
    };
    for (const AddCase &c : cases) {
        StaffForm f = goodAdd();
        c.change(f);
        const auto failure = firstFailed(staffAddChecks(f));
        // Must stop the test on a mismatch, because the lines below read c.field whenever there is
        // a failure.
        ASSERT_EQ(failure.has_value(), c.field.has_value()) << c.what;
        if (failure) {
            EXPECT_EQ(failure->field, int(*c.field)) << c.what;
            EXPECT_EQ(failure->message, QString::fromUtf8(c.text)) << c.what;
        }
    }
}

TEST(ManStaffFormTest, ChangeChecksLookAtNameAndPhoneOnly)
{
    StaffForm f; // no login id and no passwords on the edit panel
    f.name = QStringLiteral("이직원");
    f.telno = QStringLiteral(" 010-9999-1234 ");
    EXPECT_FALSE(firstFailed(staffChangeChecks(f)));

    f.name = QStringLiteral("이");
    // Both fields are wrong now, and the name is reported because it is checked first.
    f.telno = QStringLiteral("12");
    ASSERT_TRUE(firstFailed(staffChangeChecks(f)));
    EXPECT_EQ(firstFailed(staffChangeChecks(f))->field, int(StaffField::name));

    f.name = QStringLiteral("이직원");
    // The phone is still "12" from above; with the name repaired, its failure comes to light.
    EXPECT_EQ(firstFailed(staffChangeChecks(f))->message, QStringLiteral("전화번호를 다시 확인하세요."));
    f.telno = QStringLiteral("010-00000000");
    EXPECT_EQ(firstFailed(staffChangeChecks(f))->message, QStringLiteral("전화번호에 [00000000]을 사용할 수 없습니다."));
    EXPECT_EQ(firstFailed(staffChangeChecks(f))->field, int(StaffField::telno));
}

} // namespace
} // namespace tavlin
