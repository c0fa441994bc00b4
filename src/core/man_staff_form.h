#pragma once

#include "core/menu_rules.h"

#include <QString>

#include <optional>

namespace tavlin {

// What a staff panel holds when its confirm button is pressed. The edit panel has no
// password fields; its login id is shown only.
struct StaffForm
{
    QString loginId;
    QString name;
    QString telno;
    QString pwd;
    QString pwdConfirm;
    StaffRights rights;
};

enum class StaffField { loginId, name, telno, pwd, pwdConfirm };

struct StaffCheckFailure
{
    StaffField field;
    QString text;
};

// The checks before a write, in the order they run; the first failure or nothing.
// Values are trimmed, the phone also without "-".
std::optional<StaffCheckFailure> checkStaffAdd(const StaffForm &form);
std::optional<StaffCheckFailure> checkStaffChange(const StaffForm &form);

// The phone as sent: trimmed, without "-".
QString staffPhoneDigits(const QString &phone);

// The question before dropping one's own staff right.
QString dropOwnStaffRightQuestion();

} // namespace tavlin
