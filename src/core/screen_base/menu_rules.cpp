/*
 * Decides what a menu press leads to and words the alerts and questions shown before leaving a
 * screen, closing a tab or quitting. decideMenuChoice runs its checks in a fixed order and the
 * first that fails gives the answer; menuEntryShown separately decides whether an entry appears.
 * The texts about held payments read DataHome::pendingCardPayments when called, so they show its
 * state at that moment.
 */
#include "core/screen_base/menu_rules.h"

#include "core/desk/held_payments.h"

#include <QStringList>

#include "core/home/data_home.h"

namespace tavlin {

namespace {

MenuChoice alert(const QString &text)
{
    return {MenuChoice::Action::alert, text};
}

// Every held payment that has a name, one to a line.
QString heldList()
{
    // Each name brings its own leading line break, so the result can follow a sentence directly: A
    // and B give "\n- A\n- B", and no names give "".
    QString list;
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
        if (const QString name = HeldPayments::nameOf(holder); !name.isEmpty())
            list += QStringLiteral("\n- ") + name;
    return list;
}

} // namespace

bool holds(const StaffRights &rights, StaffRight right)
{
    switch (right) {
    case StaffRight::none:
        return true;
    case StaffRight::manStaff:
        return rights.manStaff;
    case StaffRight::manStat:
        return rights.manStat;
    case StaffRight::manCall:
        return rights.manCall;
    case StaffRight::manConf:
        return rights.manConf;
    }
    // Reached only by a value outside the enum, which is denied.
    return false;
}

QString missingRightText(StaffRight right)
{
    switch (right) {
    case StaffRight::manStaff:
        return QStringLiteral("직원관리 권한이 없습니다");
    case StaffRight::manStat:
        return QStringLiteral("통계열람 권한이 없습니다");
    case StaffRight::manCall:
        return QStringLiteral("콜관리 권한이 없습니다");
    case StaffRight::manConf:
        return QStringLiteral("설정관리 권한이 없습니다");
    case StaffRight::none:
        break;
    }
    return {};
}

QString pendingCardPaymentText()
{
    QString text = QStringLiteral("먼저 접수에 적용하지않은 카드결제를 취소하세요.");
    // Each payment an editor holds that the operator can look up at the gateway is listed.
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value()) {
        // Listed only when an editor holds the payment and it has an authno or an orderNo. If none
        // qualifies, the opening sentence stands alone.
        if (!HeldPayments::byEditor(holder) || (held.authno.isEmpty() && held.orderNo.isEmpty()))
            continue;
        text += QStringLiteral("\n- ") + HeldPayments::nameOf(holder);
    }
    return text;
}

QString gatewayInFlightText()
{
    return QStringLiteral("카드 결제 요청의 결과를 기다리고 있습니다. 결과를 받은 뒤에 종료하세요.");
}

QString waitInFlightText()
{
    return QStringLiteral("요청의 결과를 기다리고 있습니다. 결과를 받은 뒤에 종료하세요.");
}

QString closeWithHeldPaymentsText()
{
    return QStringLiteral("처리를 마치지 못한 결제가 있습니다.%1\n"
                          "결제 기록 파일에 남아 있어 다음 로그인 때 다시 표시됩니다.\n"
                          "종료하시겠습니까?")
        .arg(heldList());
}

namespace {

// names must not be empty, or the text shows a bare "- ". The first dash is in the text and the
// join adds the others. Passing both values to one arg() call keeps a "%2" inside a name from
// being replaced.
QString unknownRegistrationsText(const QStringList &names, const QString &then)
{
    return QStringLiteral("접수 여부를 확인하지 못한 호출이 있습니다.\n- %1\n이미 호출 목록에 있을 수 있습니다. %2")
        .arg(names.join(QStringLiteral("\n- ")), then);
}

} // namespace

QString closeWithUnknownRegistrationsText(const QStringList &names)
{
    return unknownRegistrationsText(names, QStringLiteral("다음 로그인 때 다시 표시되며, 다시 접수하면 보내기 "
                                                          "전에 접수 여부를 다시 확인합니다.\n종료하시겠습니까?"));
}

// Ends in an instruction, not a question, because closing now would lose the check made before
// these calls are sent again.
QString unknownRegistrationsNotJournaledText(const QStringList &names)
{
    return QStringLiteral("접수 여부를 확인하지 못한 호출을 접수 확인 기록 파일에 쓸 수 없습니다.\n- %1\n"
                          "종료하면 다음 로그인 때 표시되지 않고, 다시 접수할 때 보내기 전에 확인하지 않습니다. "
                          "호출 목록의 '접수 확인'에서 확인하거나 디스크 공간과 폴더 권한을 확인한 뒤 종료하세요.")
        .arg(names.join(QStringLiteral("\n- ")));
}

namespace {

// Leaving what sent them: `question` asks about what is left.
QString leavingUnknownText(const QStringList &names, const QString &question)
{
    return unknownRegistrationsText(
        names, QStringLiteral("다시 접수하면 보내기 전에 접수 여부를 다시 확인합니다.\n") + question);
}

} // namespace

QString leaveWithUnknownRegistrationsText(const QStringList &names)
{
    return leavingUnknownText(names, QStringLiteral("이 화면을 떠나시겠습니까?"));
}

QString closeTabWithUnknownRegistrationsText(const QStringList &names)
{
    return leavingUnknownText(names, QStringLiteral("이 탭을 닫으시겠습니까?"));
}

QString heldPaymentsNotJournaledText()
{
    return QStringLiteral("처리를 마치지 못한 결제를 결제 기록 파일에 쓸 수 없습니다.%1\n"
                          "종료하면 다음 로그인 때 표시되지 않으니, 호출 목록의 '미처리 결제'를 "
                          "정리하거나 디스크 공간과 폴더 권한을 확인한 뒤 종료하세요.")
        .arg(heldList());
}

bool menuEntryShown(const MenuRule &rule, const std::optional<BranchSwitches> &ownBranch)
{
    // While the own branch's switches are not known, every entry is shown.
    if (!ownBranch)
        return true;
    switch (rule.shownWhen) {
    case BranchSwitch::useAutoExport:
        return ownBranch->useAutoExport;
    case BranchSwitch::setFunEn:
        return ownBranch->setFunEn;
    case BranchSwitch::none:
        break;
    }
    return true;
}

// The order sets which obstacle the operator hears of first. With no card payment pending, a
// missing manStat right and one name in leftUnknown, the answer is the alert about the right, and
// the question about leaving isn't asked.
MenuChoice decideMenuChoice(SceneId id, const MenuRule &rule, bool cardPaymentPending,
                            const StaffRights &rights, bool callableBranchExists,
                            const QStringList &leftUnknown)
{
    // Comes before the check for SceneId::none, so a pending payment also blocks entries that open
    // no scene.
    if (cardPaymentPending)
        return alert(pendingCardPaymentText());
    if (id == SceneId::none)
        return {};
    if (!holds(rights, rule.right))
        return alert(missingRightText(rule.right));
    if (rule.needsCallableBranch && !callableBranchExists)
        return alert(QStringLiteral("관리가능한 지사가 없습니다"));
    // Last, so the operator is asked about leaving only when the chosen screen could really open.
    if (!leftUnknown.isEmpty())
        return {MenuChoice::Action::ask, leaveWithUnknownRegistrationsText(leftUnknown)};
    return {MenuChoice::Action::navigate, {}};
}

} // namespace tavlin
