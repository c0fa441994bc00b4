#pragma once

#include "core/kit/input_checks.h"
#include "core/screen_base/menu_rules.h"

#include <QList>
#include <QString>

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

// The fields a failed check puts the focus on (InputCheck::field).
enum class StaffField { loginId, name, telno, pwd, pwdConfirm };

// The checks before a write, in the order they run (see passInputChecks), on trimmed
// input and the phone's digits.
QList<InputCheck> staffAddChecks(const StaffForm &form);
QList<InputCheck> staffChangeChecks(const StaffForm &form);

// The question before a member drops their own staff right.
QString dropOwnStaffRightQuestion();

} // namespace tavlin
