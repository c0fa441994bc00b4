/*
 * Checks the menu's decisions without opening a window: which entries a branch gets, whether a
 * press navigates or alerts, and how held card payments are worded. The first two tests run tables
 * of inputs through functions that take everything as arguments. The last one reads static payment
 * state instead, so it fills that state first and resets it at the end.
 */
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "app/screen_registry.h"
#include "records/people/branch.h"
#include "records/people/staff.h"

#include <gtest/gtest.h>

using tavlin::BranchSwitches;
using tavlin::MenuChoice;
using tavlin::SceneId;
using tavlin::StaffRights;

namespace {

QStringList labels(const QList<tavlin::MenuItem> &items)
{
    QStringList out;
    for (const auto &item : items)
        out << item.label;
    return out;
}

// In display order, which the comparisons check too. Four of the thirteen depend on a switch: the
// first switch governs "자동전송", the second the three settings entries after it. With no branch
// given, both count as on.
const QStringList kAll = {"홈", "접수", "자동전송", "전송설정", "지사설정", "앱설정", "고객",
                          "기사", "푸시알림", "공지", "직원", "내정보", "신고"};

MenuChoice go() { return {MenuChoice::Action::navigate, {}}; }
MenuChoice alert(const char *text) { return {MenuChoice::Action::alert, QString::fromUtf8(text)}; }

} // namespace

TEST(MenuRules, EntriesFollowTheOwnBranchSwitches)
{
    const struct { std::optional<BranchSwitches> own; QStringList expected; } cases[] = {
        {std::nullopt, kAll}, // nobody signed in, or the own branch is not in the list
        {BranchSwitches{true, true}, kAll},
        {BranchSwitches{false, false},
         {"홈", "접수", "고객", "기사", "푸시알림", "공지", "직원", "내정보", "신고"}},
        {BranchSwitches{false, true},
         {"홈", "접수", "전송설정", "지사설정", "앱설정", "고객", "기사", "푸시알림", "공지", "직원",
          "내정보", "신고"}},
        {BranchSwitches{true, false},
         {"홈", "접수", "자동전송", "고객", "기사", "푸시알림", "공지", "직원", "내정보", "신고"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labels(tavlin::menuItemsFor(c.own)), c.expected);
    EXPECT_EQ(tavlin::allMenuItems().at(6).sceneId, SceneId::manCustomer);
}

TEST(MenuRules, PressChecksRightThenBranch)
{
    const StaffRights none;
    const StaffRights all{true, true, true, true};
    // The fields are positional: the rows below show that the first opens the staff screen, the
    // second the referral screen and the third the call screens.
    const StaffRights callOnly{false, false, true, false};
    // A row that fails both checks shows their order: callList with no right and no callable
    // branch gets the text about the right. An id of none yields a default choice even with all
    // rights.
    const struct { SceneId id; StaffRights rights; bool callable; MenuChoice expected; } cases[] = {
        {SceneId::home, none, false, go()},
        {SceneId::myInfo, none, false, go()},
        {SceneId::manDriver, none, false, go()},
        {SceneId::manCustomer, none, false, go()},
        {SceneId::suggestion, none, false, go()},
        // The right is checked before the branch condition.
        {SceneId::callList, none, false, alert("콜관리 권한이 없습니다")},
        {SceneId::callList, callOnly, false, alert("관리가능한 지사가 없습니다")},
        {SceneId::callList, callOnly, true, go()},
        {SceneId::autoExport, callOnly, false, alert("관리가능한 지사가 없습니다")},
        {SceneId::manCallPortConf, none, true, alert("콜관리 권한이 없습니다")},
        {SceneId::manCallPortConf, callOnly, true, go()},
        {SceneId::manFcm, callOnly, false, go()}, // no branch condition
        {SceneId::manMileage, none, true, alert("콜관리 권한이 없습니다")},
        {SceneId::manBranchConf, callOnly, true, alert("설정관리 권한이 없습니다")},
        {SceneId::manNotice, callOnly, true, alert("설정관리 권한이 없습니다")},
        {SceneId::manAppService, all, false, go()},
        {SceneId::manReferral, callOnly, true, alert("통계열람 권한이 없습니다")},
        {SceneId::manReferral, StaffRights{false, true, false, false}, false, go()},
        {SceneId::manStaff, callOnly, true, alert("직원관리 권한이 없습니다")},
        {SceneId::manStaff, StaffRights{true, false, false, false}, false, go()},
        {SceneId::none, all, true, MenuChoice{}},
    };
    // The second argument says that a card payment is pending; it stays false here because true
    // refuses the press even with all rights.
    for (const auto &c : cases)
        EXPECT_EQ(tavlin::decideMenuChoice(c.id, false, c.rights, c.callable), c.expected)
            << tavlin::sceneIdText(c.id).toStdString();
}

TEST(MenuRules, PendingCardPaymentBlocksEveryEntry)
{
    // With all rights granted and a callable branch, nothing but the payment can refuse.
    const StaffRights all{true, true, true, true};
    for (const auto &item : tavlin::allMenuItems())
        EXPECT_EQ(tavlin::decideMenuChoice(item.sceneId, true, all, true),
                  alert("먼저 접수에 적용하지않은 카드결제를 취소하세요."));
}

TEST(MenuRules, PendingCardPaymentTextListsEachPaymentAnEditorHoldsWithItsAmountGrouped)
{
    using tavlin::DataHome;
    using tavlin::HeldPayments;
    // Being marked here as an editor's is what gets a holder into the text: holder 4 has an
    // approval number and an amount but stays out.
    for (const quint64 editor : {1, 2, 3})
        HeldPayments::editorWorksOn(editor);
    DataHome::holdCardPayment(1, {0, QStringLiteral("30012345"), QStringLiteral("T-77"), 20900});
    DataHome::holdCardPayment(2, {0, {}, {}, 5000}); // nothing to look it up by: not listed
    DataHome::holdCardPayment(3, {0, QStringLiteral("30012346"), {}, 0});
    // No editor's: not what the menu waits for.
    DataHome::holdCardPayment(4, {0, QStringLiteral("30012399"), {}, 9900});
    // Empty parts are left out of a line: 20900 becomes "20,900원", while the third payment, with
    // no order number and amount 0, shows its approval number alone.
    EXPECT_EQ(tavlin::pendingCardPaymentText(),
              QStringLiteral("먼저 접수에 적용하지않은 카드결제를 취소하세요.\n"
                             "- 승인번호 30012345, 주문번호 T-77, 20,900원\n"
                             "- 승인번호 30012346"));
    DataHome::reset();
}

