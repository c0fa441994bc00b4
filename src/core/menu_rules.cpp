/*
 * Decides which menu entries are shown and whether a chosen one opens. Branch switches hide
 * entries in menuItemsFor, while staff rights hide nothing: decideMenuChoice tests them on the
 * press and answers with an alert text or with navigation. Those two work from their arguments
 * alone; the signedIn functions at the end read the current member and root branch from DataHome
 * to supply such arguments.
 */
#include "core/menu_rules.h"

#include "core/data_home.h"
#include "models/model_branch.h"
#include "models/model_staff.h"

namespace tavlin {

namespace {

enum class Right { none, manStaff, manStat, manCall, manConf };

struct Rule
{
    Right right = Right::none;
    bool needsCallableBranch = false;
};

Rule ruleFor(SceneId id)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point at
    // a new scene. A scene left out would get the empty rule below and open for every member.
    switch (id) {
    case SceneId::callList:
    case SceneId::autoExport:
    case SceneId::manCallPortConf:
        return {Right::manCall, true};
    case SceneId::manFcm:
    case SceneId::manMileage:
        return {Right::manCall, false};
    case SceneId::manBranchConf:
    case SceneId::manNotice:
    case SceneId::manAppService:
        return {Right::manConf, false};
    case SceneId::manReferral:
        return {Right::manStat, false};
    case SceneId::manStaff:
        return {Right::manStaff, false};
    case SceneId::none:
    case SceneId::home:
    case SceneId::myInfo:
    case SceneId::manDriver:
    case SceneId::manCustomer:
    case SceneId::suggestion:
        break;
    }
    return {};
}

bool holds(const StaffRights &rights, Right right)
{
    switch (right) {
    case Right::none:
        // Holds even for a member with no rights, which is what opens home, myInfo and the other
        // scenes without a rule.
        return true;
    case Right::manStaff:
        return rights.manStaff;
    case Right::manStat:
        return rights.manStat;
    case Right::manCall:
        return rights.manCall;
    case Right::manConf:
        return rights.manConf;
    }
    return false;
}

QString missingRightText(Right right)
{
    switch (right) {
    case Right::manStaff:
        return QStringLiteral("직원관리 권한이 없습니다");
    case Right::manStat:
        return QStringLiteral("통계열람 권한이 없습니다");
    case Right::manCall:
        return QStringLiteral("콜관리 권한이 없습니다");
    case Right::manConf:
        return QStringLiteral("설정관리 권한이 없습니다");
    case Right::none:
        break;
    }
    return {};
}

MenuChoice alert(const QString &text)
{
    return {MenuChoice::Action::alert, text};
}

} // namespace

QString pendingCardPaymentText()
{
    return QStringLiteral("먼저 접수에 적용하지않은 카드결제를 취소하세요.");
}

QString gatewayInFlightText()
{
    return QStringLiteral("카드 결제 요청의 결과를 기다리고 있습니다. 결과를 받은 뒤에 종료하세요.");
}

const QList<MenuItem> &allMenuItems()
{
    static const QList<MenuItem> items = {
        {SceneId::home, QStringLiteral("홈")},
        {SceneId::callList, QStringLiteral("접수")},
        {SceneId::autoExport, QStringLiteral("자동전송")},
        {SceneId::manCallPortConf, QStringLiteral("전송설정")},
        {SceneId::manBranchConf, QStringLiteral("지사설정")},
        {SceneId::manAppService, QStringLiteral("앱설정")},
        {SceneId::manCustomer, QStringLiteral("고객")},
        {SceneId::manDriver, QStringLiteral("기사")},
        {SceneId::manFcm, QStringLiteral("푸시알림")},
        {SceneId::manNotice, QStringLiteral("공지")},
        {SceneId::manStaff, QStringLiteral("직원")},
        {SceneId::myInfo, QStringLiteral("내정보")},
        {SceneId::suggestion, QStringLiteral("신고")},
    };
    return items;
}

QList<MenuItem> menuItemsFor(const std::optional<BranchSwitches> &ownBranch)
{
    // A copy, so the removals below leave the shared static list whole.
    QList<MenuItem> items = allMenuItems();
    // With no branch known nothing is hidden. With one, useAutoExport off and setFunEn on drops
    // autoExport alone, leaving 12 of the 13 entries; setFunEn off drops three.
    if (!ownBranch)
        return items;
    items.removeIf([&](const MenuItem &item) {
        switch (item.sceneId) {
        case SceneId::autoExport:
            return !ownBranch->useAutoExport;
        case SceneId::manCallPortConf:
        case SceneId::manBranchConf:
        case SceneId::manAppService:
            return !ownBranch->setFunEn;
        default:
            return false;
        }
    });
    return items;
}

MenuChoice decideMenuChoice(SceneId id, int pendingCardPaymentResultId, const StaffRights &rights,
                            bool callableBranchExists)
{
    // Comes before everything else, so an unapplied card payment raises the alert even for
    // SceneId::none.
    if (!windowMayClose(pendingCardPaymentResultId))
        return alert(pendingCardPaymentText());
    if (id == SceneId::none)
        return {};
    const Rule rule = ruleFor(id);
    if (!holds(rights, rule.right))
        return alert(missingRightText(rule.right));
    // Tested after the right: a member without manCall who picks callList reads about the missing
    // right, whether or not a branch exists.
    if (rule.needsCallableBranch && !callableBranchExists)
        return alert(QStringLiteral("관리가능한 지사가 없습니다"));
    return {MenuChoice::Action::navigate, {}};
}

bool windowMayClose(int pendingCardPaymentResultId)
{
    // Ids start at 1 here: 0 and -1 mean nothing is pending, 1 blocks.
    return pendingCardPaymentResultId < 1;
}

std::optional<BranchSwitches> signedInOwnBranchSwitches()
{
    const Staff *staff = DataHome::signedInStaff.get();
    if (!staff)
        return std::nullopt;
    const BranchInfoPtr own = staff->findBranch(staff->idbranch);
    // The member's own branch may be absent from their branches; the empty result then makes
    // menuItemsFor show the full menu.
    if (!own)
        return std::nullopt;
    return BranchSwitches{own->useAutoExport, own->setFunEn};
}

StaffRights signedInRights()
{
    const Staff *staff = DataHome::signedInStaff.get();
    if (!staff)
        return {};
    // Filled by position, so the order has to follow the member order of StaffRights; swapping two
    // would compile and grant the wrong right.
    return {staff->manStaff, staff->manStat, staff->manCall, staff->manConf};
}

bool signedInCallableBranchExists()
{
    const BranchInfo *root = DataHome::rootBranch.get();
    // A root of grade 1 is enough by itself; otherwise at least one callable branch has to be
    // counted. No root means false.
    return root && (root->grade == 1 || root->getCallableBranchCount() >= 1);
}

} // namespace tavlin
