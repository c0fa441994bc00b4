#include "core/screen_base/menu_rules.h"

#include "core/payment/payment_journal.h"

#include <QStringList>

#include "core/home/data_home.h"

namespace tavlin {

namespace {

MenuChoice alert(const QString &text)
{
    return {MenuChoice::Action::alert, text};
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
    // Each held payment the operator can look up at the gateway is listed.
    bool orphaned = false;
    for (const auto &[holder, held] : DataHome::pendingCardPayments.value()) {
        const bool orphan = HeldPayments::detail(holder).orphan;
        orphaned = orphaned || orphan;
        if (held.authno.isEmpty() && held.orderNo.isEmpty() && !orphan)
            continue;
        text += QStringLiteral("\n- ") + HeldPayments::nameOf(holder);
    }
    // No screen works on these any more: their way out is the board's chip.
    if (orphaned)
        text += QStringLiteral("\n호출 목록의 '미처리 결제'를 눌러 정리하세요.");
    return text;
}

QString gatewayInFlightText()
{
    return QStringLiteral("카드 결제 요청의 결과를 기다리고 있습니다. 결과를 받은 뒤에 종료하세요.");
}

bool menuEntryShown(const MenuRule &rule, const std::optional<BranchSwitches> &ownBranch)
{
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

MenuChoice decideMenuChoice(SceneId id, const MenuRule &rule, bool cardPaymentPending,
                            const StaffRights &rights, bool callableBranchExists)
{
    if (cardPaymentPending)
        return alert(pendingCardPaymentText());
    if (id == SceneId::none)
        return {};
    if (!holds(rights, rule.right))
        return alert(missingRightText(rule.right));
    if (rule.needsCallableBranch && !callableBranchExists)
        return alert(QStringLiteral("관리가능한 지사가 없습니다"));
    return {MenuChoice::Action::navigate, {}};
}

} // namespace tavlin
