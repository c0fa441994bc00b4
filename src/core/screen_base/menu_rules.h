#pragma once

#include "core/screen_base/model_scene_arguments.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavlin {

// One entry of the menu bar.
struct MenuItem
{
    SceneId sceneId = SceneId::none;
    QString label;

    bool operator==(const MenuItem &) const = default;
};

// The two function switches of the staff member's own branch that shape the menu.
struct BranchSwitches
{
    bool useAutoExport = false;
    bool setFunEn = false;
};

// The staff rights the menu checks.
struct StaffRights
{
    bool manStaff = false;
    bool manStat = false;
    bool manCall = false;
    bool manConf = false;
};

// The right a screen's menu entry needs.
enum class StaffRight { none, manStaff, manStat, manCall, manConf };
// Whether rights include right (none is always held).
bool holds(const StaffRights &rights, StaffRight right);
// The alert for a missing right ("직원관리 권한이 없습니다"); empty for none.
QString missingRightText(StaffRight right);
// The own branch's switch a menu entry needs to be shown.
enum class BranchSwitch { none, useAutoExport, setFunEn };

// How the menu treats one screen's entry (a column of the screen registry).
struct MenuRule
{
    StaffRight right = StaffRight::none;
    bool needsCallableBranch = false;
    BranchSwitch shownWhen = BranchSwitch::none;
};

// What a menu press leads to.
struct MenuChoice
{
    // ask: navigate only on 네 to the question in alertText.
    enum class Action { navigate, alert, ask, nothing };
    Action action = Action::nothing;
    QString alertText; // for alert and ask

    bool operator==(const MenuChoice &) const = default;
};

// Shown whenever a card payment taken in a call editor is not yet applied to a saved call.
QString pendingCardPaymentText();
// Shown when the window is to close while a card-gateway request awaits its answer.
QString gatewayInFlightText();
// Shown when the window is to close while the wait dialog stands over a request: a write
// ended unanswered could not be looked up after the restart.
QString waitInFlightText();
// The question before the window closes with payments held (each named), safe in the
// journal, and the refusal when they cannot be written there.
QString closeWithHeldPaymentsText();
QString heldPaymentsNotJournaledText();
// What the operator already agreed the window's close leaves behind.
struct CloseLeaving
{
    bool unknownRegistrations = false;
    bool heldPayments = false;
};

// The question before the window closes on registrations whose outcome is unknown (each
// named): the journal keeps them for the next sign-in.
QString closeWithUnknownRegistrationsText(const QStringList &names);
// The refusal of the window's close when those registrations cannot be written to the journal:
// closed, they would be neither named at the next sign-in nor looked up before a resend.
QString unknownRegistrationsNotJournaledText(const QStringList &names);
// The question before a screen or tab that sent registrations left unknown (each named) is
// left: 아니오 stays.
QString leaveWithUnknownRegistrationsText(const QStringList &names);
// The same before a call tab that sent them is closed.
QString closeTabWithUnknownRegistrationsText(const QStringList &names);

// Whether an entry is shown for a staff member whose own branch has these switches; every
// entry is when nobody is signed in or the own branch is unknown.
bool menuEntryShown(const MenuRule &rule, const std::optional<BranchSwitches> &ownBranch);

// A press on the entry of id with its rule: the pending card payment blocks everything,
// then the right, then the branch condition (a callable branch for the call screens); a
// screen left that sent registrations still unknown (`leftUnknown`, named) asks first.
MenuChoice decideMenuChoice(SceneId id, const MenuRule &rule, bool cardPaymentPending,
                            const StaffRights &rights, bool callableBranchExists,
                            const QStringList &leftUnknown = {});

} // namespace tavlin
