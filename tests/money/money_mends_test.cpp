#include <gtest/gtest.h>

#include "money_harness.h"

#include "demo/demo_reply.h"

#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_money.h"
#include "core/home/data_home.h"
#include "core/net/server_transport.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/desk/registration_look_up.h"
#include "core/desk/unknown_registrations.h"
#include "core/screen_base/menu_rules.h"
#include "core/screen_base/wall_clock.h"

#include <set>

namespace tavlin::money {
namespace {

using call_editor::DrCallViewController;
using Unresolved = DrCallViewController::Unresolved;
using Stage = QvrPaymentViewState::Stage;

// A save's reply lost: after the server stored it, or before it reached the server.
const struct
{
    Fault fault;
    bool stored;
} kLostSaveReplies[] = {{Fault::lose, true}, {Fault::status504, true}, {Fault::status502, false}};

// One fault at a time, each with the path the operator takes out of it.
class MoneyMendsTest : public MoneyHarness
{
protected:
    void TearDown() override
    {
        standin::demo::setServerClockOffset(std::chrono::seconds(0));
        m_server.setDateHeader({});
        MoneyHarness::TearDown();
    }
    // The office's clock three days behind this PC's, and no readable Date: a look-up after a
    // lost reply cannot tell from the days it reads.
    void officeDaysBehindWithNoDate()
    {
        standin::demo::setServerClockOffset(std::chrono::hours(-72));
        m_server.setDateHeader([] { return std::string(); });
        DataHome::transport().serverClock() = ServerClock();
        m_operator->clock = wallNow();
    }
    int sent(const std::string &key) const
    {
        int n = 0;
        for (const auto &r : m_server.requests())
            if (r.command == key || r.path == "/api" + key)
                ++n;
        return n;
    }
    bool shown(const QString &text) const { return m_shown.join(u'\n').contains(text); }
    std::string shownText() const { return m_shown.join(QStringLiteral(" | ")).toStdString(); }
    void expectReconciled()
    {
        for (const auto &p : reconcile(m_orderNos))
            ADD_FAILURE() << p << "\nshown: " << shownText();
    }
    // The editor of a regular's new call (on her trip, when asked), paid by card.
    std::unique_ptr<DrCallViewController> paidNewCall(bool onTheTrip = false)
    {
        auto ctl = regularsCall();
        if (onTheTrip)
            enterTrip(*ctl);
        ctl->onPayTypeSelect(2);
        payByCard(*ctl);
        EXPECT_TRUE(ctl->isPaid()) << shownText();
        return ctl;
    }
    // That call's registration meets `fault` with the office's clock days behind (`alongside`
    // runs right before it is sent): the look cannot tell, and its approval, `paid`, is left
    // to the desk's holds.
    std::unique_ptr<DrCallViewController> approvalLeftToTheDesk(Fault fault, PaymentResult &paid,
                                                                bool onTheTrip = false,
                                                                const std::function<void()> &alongside = {})
    {
        cleanUp();
        m_yes = true;
        m_server.clearRequests();
        officeDaysBehindWithNoDate();
        auto ctl = paidNewCall(onTheTrip);
        paid = *ctl->paymentResult();
        m_server.planFaults("DRCALLREG", {fault});
        if (alongside)
            alongside();
        ctl->onRegisterSelect(1);
        settle();
        EXPECT_TRUE(heldPaymentHolder(0, paid.idpaymentresult).has_value()) << "left to the desk: " << shownText();
        EXPECT_FALSE(ctl->isPaid());
        return ctl;
    }
    // A saved call's tab, loaded; its fare grown by 5,000 when asked, so its card share is owed
    // again.
    std::unique_ptr<DrCallViewController> savedCallsTab(const DrCall &saved, bool fareGrown)
    {
        auto ctl = openEditor(saved);
        EXPECT_TRUE(runUntil([&] { return ctl->customer().has_value(); }));
        if (fareGrown) {
            ctl->setAmountText(call_editor::feeIndex, QString::number(saved.payment->fee + 5000));
            ctl->onAmountFocusLost(call_editor::feeIndex);
        }
        return ctl;
    }
    // What stops a tab whose approval waits at the desk says first where it waits and what its
    // look there tells, then what to change; never that the payment must be completed, which no
    // card can do meanwhile.
    void expectWhereTheApprovalWaitsFirst() const
    {
        const QString told = m_shown.join(u'\n');
        const qsizetype waits = told.indexOf(QStringLiteral("'미처리 결제'에 보류되어 있습니다. 그 결제를 누르면 이 호출이 "
                                                            "이미 호출 목록에 있는지 확인"));
        EXPECT_GE(waits, 0) << shownText();
        EXPECT_LT(waits, told.indexOf(QStringLiteral("먼저 결제 방법을 바꾸세요"))) << shownText();
        EXPECT_FALSE(shown(QStringLiteral("결제를 완료하여야 접수할 수 있습니다"))) << shownText();
    }
    const standin::DemoStore::Ledger::Approval *approval(const std::string &orderNo, const standin::DemoStore::Ledger &l)
    {
        for (const auto &a : l.approvals)
            if (a.orderNo == orderNo)
                return &a;
        return nullptr;
    }
};

TEST_F(MoneyMendsTest, ALostCancelAnswerKeepsThePaymentUnresolvedUntilTheOperatorSettlesIt)
{
    auto ctl = paidNewCall();
    const std::string authno = ctl->paymentResult()->authno;
    m_server.planFaults("/card_cancel.php", {Fault::lose});
    ctl->cardCancelPaymentClicked(); // "결제를 취소하시겠습니까?" yes
    settle();
    EXPECT_EQ(ctl->unresolved(), Unresolved::cancelUnknown);
    EXPECT_TRUE(ctl->isPaid());
    EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "the window refuses to close";
    EXPECT_TRUE(shown(QString::fromStdString(authno))) << shownText();
    EXPECT_FALSE(shown(QStringLiteral("다시 취소하지"))) << "no text forbids what is then offered";

    // A possibly refunded payment is never saved as paid.
    ctl->onRegisterSelect(1);
    settle();
    EXPECT_EQ(sent("DRCALLREG"), 0);
    EXPECT_TRUE(m_shown.last().startsWith(QStringLiteral("결제 처리가 끝나지 않아 접수할 수 없습니다."))) << shownText();

    // The operator checks at the gateway: the cancellation went through.
    ctl->cardCancelPaymentClicked();
    settle();
    EXPECT_TRUE(shown(QStringLiteral("결제사에서 이 결제가 취소된 것을 확인하셨습니까?"))) << shownText();
    EXPECT_EQ(ctl->unresolved(), Unresolved::none);
    EXPECT_FALSE(ctl->isPaid());
    EXPECT_EQ(sent("QVRPAYMCNCL"), 1);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    expectReconciled();
}

// Whatever this PC's date says against the server's (the days asked are the server's): a
// stored call is found by its payment, one not stored is sent again on the operator's word.
TEST_F(MoneyMendsTest, ALostRegistrationReplyWithAPaymentHeldIsLookedUpNotCancelled)
{
    const struct Restore
    {
        ~Restore() { standin::demo::setServerClockOffset(std::chrono::seconds(0)); }
    } restore;
    for (const auto pcAhead : {std::chrono::hours(0), std::chrono::hours(-72), std::chrono::hours(48)}) {
        for (const auto &c : kLostSaveReplies) {
            SCOPED_TRACE(::testing::Message()
                         << int(c.fault) << ", this PC " << pcAhead.count() << " h ahead");
            standin::demo::setServerClockOffset(-pcAhead);
            cleanUp();
            m_server.clearRequests();
            auto ctl = paidNewCall();
            m_server.planFaults("DRCALLREG", {c.fault});
            ctl->onRegisterSelect(1); // not stored: "같은 결제로 다시 접수하시겠습니까?" yes
            settle();
            // The days around each clock the desk has; those far apart are read apart.
            EXPECT_GE(sent("CALLLISTGET"), 1);
            EXPECT_EQ(sent("/card_cancel.php"), 0) << "no payment is cancelled on a guess";
            EXPECT_EQ(sent("DRCALLREG"), c.stored ? 1 : 2);
            ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
            EXPECT_GT(m_handedBack[0].iddrcall, 0);
            EXPECT_FALSE(DataHome::hasPendingCardPayment());
            expectReconciled();
            ctl->dispose();
        }
    }
}

// A card-paid new call whose registration reply is lost, with a look-up that cannot tell (no
// readable Date, this PC three days ahead of the office): before anything is sent again or
// cancelled, the unused payments are read. Stored (the call carries the approval, and the days
// read miss it), the approval is never cancelled nor sent with a second registration: it is
// held for the desk, and the call goes again only without it, on 네. Not stored (listed
// unused), it is sent again with it or cancelled as ever. Whatever the operator answers, and
// after a crash at each step, every approval is cancelled, on exactly one live call, or held,
// journaled and named.
TEST_F(MoneyMendsTest, AnApprovalOnARegistrationLeftUnknownPaysOneCallOrNone)
{
    enum class Crash { none, afterTheFirstLook, afterTheSecondPress };
    for (const bool stored : {true, false}) {
        for (const bool yes : {true, false}) {
            for (const Crash crash : {Crash::none, Crash::afterTheFirstLook, Crash::afterTheSecondPress}) {
                SCOPED_TRACE(::testing::Message() << (stored ? "stored" : "not stored") << ", the operator says "
                                                  << (yes ? "네" : "아니오") << ", crash " << int(crash));
                cleanUp();
                m_yes = true;
                m_server.clearRequests();
                officeDaysBehindWithNoDate();
                auto ctl = paidNewCall();
                const int paid = ctl->paymentResult()->idpaymentresult;
                // Killed: nothing of it runs after; the journal holds what a new run finds.
                const auto crashNow = [&] {
                    DeskJournals::close();
                    ctl->dispose();
                    ctl.reset();
                    DataHome::transport().serverClock() = ServerClock();
                    DeskJournals::open(DataHome::serverRoot(), DataHome::signedInStaff->idstaff);
                    m_shown << DeskJournals::takeAlert();
                };
                m_server.planFaults("DRCALLREG", {stored ? Fault::status504 : Fault::status502});
                m_yes = yes;
                ctl->onRegisterSelect(1);
                settle();
                if (crash == Crash::afterTheFirstLook)
                    crashNow();
                if (ctl) {
                    ctl->onRegisterSelect(1);
                    settle();
                }
                if (crash == Crash::afterTheSecondPress && ctl)
                    crashNow();
                // The operator takes up what the desk holds on the board's 미처리 결제: a look that
                // cannot tell asks to look again, which is left for later here.
                CallMoney money(*m_operator, gatewayOf(), drCallLookup(*m_operator));
                m_yes = false;
                money.resolve();
                settle();
                int carrying = 0;
                for (const standin::Request &r : m_server.requests())
                    if (r.command == "DRCALLREG" &&
                        json::JsonOut::parse(r.body)["data"]["drcall"]["payment"].value("idpaymentresult", 0) == paid)
                        ++carrying;
                EXPECT_LE(carrying, stored ? 1 : 2) << "never sent with a second registration: " << shownText();
                if (stored) {
                    EXPECT_EQ(carrying, 1);
                    EXPECT_EQ(sent("/card_cancel.php"), 0) << "never cancelled while a call carries it: " << shownText();
                }
                expectReconciled();
                if (ctl)
                    ctl->dispose();
            }
        }
    }
}

// The same road, the operator following what the screen asks after each answer: the tab,
// still set to card where the branch takes no call unpaid, cannot go without the held
// approval, so no 네 is offered that could send nothing; the entry stays, a new charge is
// refused naming the hold and its way out, and 접수 looks again. Changed to cash, the call
// goes without the approval on 네, and only that send ends the entry.
TEST_F(MoneyMendsTest, ANeEndsNothingUntilWhatItPromisedGoesOut)
{
    for (const Fault lost : {Fault::lose, Fault::status504}) {
        SCOPED_TRACE(int(lost));
        PaymentResult paid;
        auto ctl = approvalLeftToTheDesk(lost, paid);
        ASSERT_FALSE(HasFailure());

        // 접수 again: the look cannot tell, and the tab as it stands cannot go.
        m_shown.clear();
        ctl->onRegisterSelect(1);
        settle();
        EXPECT_FALSE(shown(QStringLiteral("그래도 다시 접수하시겠습니까?"))) << shownText();
        EXPECT_TRUE(shown(QStringLiteral("결제 없이 다시 접수하려면 먼저 결제 방법을 바꾸세요"))) << shownText();
        expectWhereTheApprovalWaitsFirst();
        EXPECT_TRUE(ctl->registrationUnknown()) << "the entry stays";

        // What the screen asks next: 결제, card, 결제하기, 접수.
        m_shown.clear();
        ctl->cardPaymentClicked();
        if (ctl->paymentOverlayVisible())
            payByCard(*ctl);
        settle();
        EXPECT_TRUE(shown(QStringLiteral("'미처리 결제'에 보류되어 있습니다"))) << shownText();
        EXPECT_TRUE(shown(QString::fromStdString(paid.authno))) << "the hold is named: " << shownText();
        ctl->onRegisterSelect(1);
        settle();
        EXPECT_EQ(sent("/card_auth.php"), 1) << "the card is charged once: " << shownText();
        EXPECT_EQ(sent("DRCALLREG"), 1) << shownText();
        EXPECT_TRUE(ctl->registrationUnknown());

        // Changed to cash: asked, 아니오 sends nothing and keeps the entry; 네 sends it once.
        ctl->onPayTypeSelect(1);
        m_yes = false;
        ctl->onRegisterSelect(1);
        settle();
        EXPECT_TRUE(shown(QStringLiteral("다시 접수하면 보류된 카드 결제 없이 접수합니다"))) << shownText();
        EXPECT_EQ(sent("DRCALLREG"), 1);
        EXPECT_TRUE(ctl->registrationUnknown());
        m_yes = true;
        ctl->onRegisterSelect(1);
        settle();
        EXPECT_EQ(sent("DRCALLREG"), 2) << shownText();
        int carrying = 0;
        for (const standin::Request &r : m_server.requests())
            if (r.command == "DRCALLREG"
                && json::JsonOut::parse(r.body)["data"]["drcall"]["payment"].value("idpaymentresult", 0)
                       == paid.idpaymentresult)
                ++carrying;
        EXPECT_EQ(carrying, 1) << "the approval rides the first sending only";
        EXPECT_FALSE(UnknownRegistrations::any()) << "the send it was kept for went out";
        EXPECT_EQ(sent("/card_auth.php"), 1);
        EXPECT_EQ(sent("/card_cancel.php"), 0);
        EXPECT_TRUE(heldPaymentHolder(0, paid.idpaymentresult).has_value()) << "still held for its own look";
        expectReconciled();
        ctl->dispose();
    }
}

// A card-paid new call not stored, its reply lost, and the look after it unable to tell (the
// office's clock days behind, no Date, the server's unused payments not listing the approval
// yet): the approval goes to the desk's holds. 접수 again looks once more and finds it certainly
// not stored. The tab is still set to card, and no new charge is taken while its approval waits
// at the desk: "다시 접수하시겠습니까?" would lead only to "결제를 완료하여야 접수할 수 있습니다".
// What must change is said first; changed to cash, 접수 sends it once, with no second charge.
TEST_F(MoneyMendsTest, ANotStoredTabWhoseApprovalWaitsAtTheDeskIsToldWhatMustChangeFirst)
{
    PaymentResult paid;
    auto ctl = approvalLeftToTheDesk(Fault::status502, paid, false, [this] {
        m_server.onCommand("UNUSEPAYMLISTGET", [](const standin::Request &) {
            return standin::Reply::json(R"({"result":0,"message":"","data":[]})");
        });
    });
    m_demo.install(m_server);
    ASSERT_FALSE(HasFailure());

    m_shown.clear();
    ctl->onRegisterSelect(1);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("다시 접수하시겠습니까?"))) << "a 네 that cannot send: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("결제 없이 다시 접수하려면 먼저 결제 방법을 바꾸세요"))) << shownText();
    expectWhereTheApprovalWaitsFirst();
    EXPECT_EQ(sent("DRCALLREG"), 1);

    ctl->onPayTypeSelect(1);
    ctl->onRegisterSelect(1);
    settle();
    EXPECT_EQ(sent("DRCALLREG"), 2) << shownText();
    EXPECT_EQ(sent("/card_auth.php"), 1) << "the card is charged once: " << shownText();
    ctl->dispose();
}

// The board's read of the unused payments lands between a new call's card payment and its
// 접수 and lists the approval; the 접수's reply is lost after the office stored the call, the
// look cannot tell, and the approval waits at the desk as 미처리 결제. It is never offered as
// free to apply to another call: no 미사용결제 chip while the editor holds it, none beside its
// 미처리 결제 while that read is still the last, none once a later read leaves it out.
TEST_F(MoneyMendsTest, AnApprovalHeldAtTheDeskIsNeverAnUnusedPaymentsChip)
{
    DrCallListController board(*m_operator, DataHome::fieldDecoder());
    board.onInitState(m_operator->signedInState().callableBranchIds(), DataHome::signedInStaff->idstaff);
    board.onPaused(); // only the reads the test makes
    DrCallListMoney money(*m_operator, gatewayOf(), board);
    const auto ids = [](const std::vector<UnusedCardPaymentItem> &items) {
        std::set<int> out;
        for (const UnusedCardPaymentItem &item : items)
            out.insert(item.idpaymentresult);
        return out;
    };
    PaymentResult paid;
    auto ctl = approvalLeftToTheDesk(Fault::status504, paid, false, [&] {
        money.loadUnusedCardPaymentList();
        settle();
        EXPECT_TRUE(ids(money.unusedCardPayments()).contains(paid.idpaymentresult)) << "the read lists it";
        EXPECT_FALSE(ids(money.unusedCardPaymentChips()).contains(paid.idpaymentresult)) << "the editor holds it";
    });
    ASSERT_TRUE(ids(money.unusedCardPayments()).contains(paid.idpaymentresult)) << "that read is still the last";
    EXPECT_TRUE(money.money().heldApprovals().join(u'|').contains(QStringLiteral("결제번호 %1").arg(paid.idpaymentresult)))
        << "its 미처리 결제";
    EXPECT_FALSE(ids(money.unusedCardPaymentChips()).contains(paid.idpaymentresult)) << "held at the desk";

    money.loadUnusedCardPaymentList();
    settle();
    EXPECT_FALSE(ids(money.unusedCardPayments()).contains(paid.idpaymentresult)) << "the office stored the call";
    EXPECT_FALSE(ids(money.unusedCardPayments()).empty());
    EXPECT_EQ(ids(money.unusedCardPaymentChips()), ids(money.unusedCardPayments())) << "the rest are all chips";
    ctl->dispose();
}

// A card-paid new call whose registration cannot be told leaves its approval held at the desk.
// The operator closes that tab and takes the ride again in a new one, set to card: the held
// approval may already pay it, so no card is charged before that hold is named and the operator
// says 네. Another caller's trip of the same places is not asked about.
TEST_F(MoneyMendsTest, ANewTabOfARideWhoseApprovalIsHeldNamesItBeforeACharge)
{
    PaymentResult paid;
    approvalLeftToTheDesk(Fault::lose, paid, true)->dispose();
    ASSERT_FALSE(HasFailure());
    expectReconciled();

    const auto cardTab = [this](const char *phone) {
        DrCall call;
        call.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
        call.cid = phone;
        auto tab = openEditor(call);
        EXPECT_TRUE(runUntil([&] { return tab->customer().has_value(); }));
        enterTrip(*tab);
        tab->onPayTypeSelect(2);
        return tab;
    };
    const struct
    {
        const char *name;
        const char *phone;
        bool yes;
        bool asked;
    } cases[] = {
        {"the same ride, 아니오", "01055551001", false, true},
        {"the same ride, 네", "01055551001", true, true},
        {"another caller, the same places", "01055551005", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto tab = cardTab(c.phone);
        m_shown.clear();
        m_yes = c.yes;
        tab->cardPaymentClicked();
        settle();
        EXPECT_EQ(shown(QStringLiteral("그래도 새 카드 결제를 받으시겠습니까?")), c.asked) << shownText();
        if (c.asked) {
            EXPECT_TRUE(shown(QString::fromStdString(paid.authno))) << "the hold is named: " << shownText();
        }
        EXPECT_EQ(tab->paymentOverlayVisible(), c.yes || !c.asked) << shownText();
        tab->dispose();
    }
    EXPECT_EQ(sent("/card_auth.php"), 1) << "no card charged meanwhile";
}

// As above, the new tab asks before a charge. While that question is open, another look of the
// ride finds the call carrying the held approval. The 네 answered
// a ride not known to be paid: taken now, the card pays a ride the desk knows is on the board
// and paid, and the tab's 접수 then sends it a second time.
TEST_F(MoneyMendsTest, ANeToANewChargeTakesNoneOnceALookFoundTheRidePaidMeanwhile)
{
    PaymentResult paid;
    approvalLeftToTheDesk(Fault::status504, paid, true)->dispose();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(UnknownRegistrations::leftOver().size(), 1u) << shownText();
    const quint64 key = UnknownRegistrations::leftOver().front();

    auto tab = regularsCall();
    enterTrip(*tab);
    tab->onPayTypeSelect(2);
    m_shown.clear();
    m_prompts.clear();
    m_server.clearRequests();
    tab->cardPaymentClicked();
    const auto asked = [&] {
        return std::find_if(m_prompts.begin(), m_prompts.end(), [](const Prompt &p) {
            return p.question && p.text.contains(QStringLiteral("그래도 새 카드 결제를 받으시겠습니까?"));
        });
    };
    ASSERT_TRUE(runUntil([&] { return asked() != m_prompts.end(); })) << shownText();
    // Another look (the ride's own tab, the board's) finds the order carrying it, as the office
    // holds it, and ends the entry.
    int order = 0;
    for (const auto &c : m_demo.ledger().calls)
        order = std::max(order, c.iddrcall);
    ASSERT_NE(order, 0);
    UnknownRegistrations::end(key, {RegistrationTold::Kind::stored, order});

    Prompt question = *asked();
    m_prompts.erase(asked());
    question.answer(true);
    settle();
    EXPECT_FALSE(tab->paymentOverlayVisible()) << "a new charge for a ride found paid: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("카드 결제를 받지 않았습니다"))) << "told why: " << shownText();
    tab->dispose();
}

// A card-paid call is stored while the office's clock runs three days behind, its reply and look
// lost. The office's clock is then put right. The stored call's row keeps the day it was written
// on; the days around the office's now do not hold it: told not stored, it would be sent again.
TEST_F(MoneyMendsTest, AStoredCallIsNeverToldNotStoredAfterTheOfficesClockIsPutRight)
{
    PaymentResult paid;
    approvalLeftToTheDesk(Fault::status504, paid, true)->dispose();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(UnknownRegistrations::leftOver().size(), 1u) << shownText();
    const quint64 key = UnknownRegistrations::leftOver().front();
    standin::demo::setServerClockOffset(std::chrono::seconds(0));
    m_server.setDateHeader({});
    m_shown.clear();
    QObject board;
    lookUpLeftOver(*m_operator, &board, {key}, false);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("접수되지 않았습니다"))) << shownText();
}

// A card-paid call is stored while the office's clock runs three days behind this PC's, with no
// readable Date; its reply and look are lost and its approval waits in 미처리 결제. Its chip
// reads the payment's record, which bears the office's own day: the calls of that day hold the
// call carrying it. Searched on this PC's days alone, it is "not found" and the only way on is
// a second call for the ride. Found, the registration the approval rode is that call: its tab,
// still open, goes to it.
TEST_F(MoneyMendsTest, AHeldApprovalsLookReadsTheDayItsRecordNames)
{
    PaymentResult paid;
    auto tab = approvalLeftToTheDesk(Fault::status504, paid, true);
    ASSERT_FALSE(HasFailure());
    m_handedBack.clear();
    int carrier = 0;
    for (const auto &c : m_demo.ledger().calls)
        if (c.payment.idpaymentresult == paid.idpaymentresult)
            carrier = c.iddrcall;
    ASSERT_NE(carrier, 0) << "the call is stored, carrying the approval";
    const auto holder = heldPaymentHolder(0, paid.idpaymentresult);
    ASSERT_TRUE(holder.has_value());

    m_shown.clear();
    m_server.clearRequests();
    CallMoney money(*m_operator, gatewayOf(), drCallLookup(*m_operator));
    m_yes = false;
    money.resolveHolder(*holder);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("찾지 못했습니다"))) << shownText();
    EXPECT_TRUE(m_operator->notices.join(u'|').contains(QStringLiteral("호출 %1에 적용되어 있습니다").arg(carrier)))
        << m_operator->notices.join(u'|').toStdString();
    EXPECT_FALSE(heldPaymentHolder(0, paid.idpaymentresult).has_value()) << "settled by its own look";
    EXPECT_FALSE(UnknownRegistrations::any()) << "the registration it rode is that call";
    ASSERT_FALSE(m_handedBack.empty()) << "the tab goes to its call: " << shownText();
    EXPECT_EQ(m_handedBack.back().iddrcall, carrier);
    EXPECT_EQ(sent("DRCALLREG"), 0);
    EXPECT_EQ(sent("/card_cancel.php"), 0);
    expectReconciled();
    tab->dispose();
}

// A card-paid ride left unknown, its approval held at the desk; a second tab of the ride is
// asked before its card and answered 아니오. With that tab in front, the held approval's look
// finds the order carrying it and closes the first tab: the alert names that tab and its trip,
// not "this tab", and the order stands for the second: switched to cash, each 접수 asks about
// it (아니오 sending nothing), never a second dispatch of the ride with no question.
TEST_F(MoneyMendsTest, AnOrderAHeldApprovalsLookFoundStandsForTheOtherTabOfTheRide)
{
    PaymentResult paid;
    auto first = approvalLeftToTheDesk(Fault::status504, paid, true);
    ASSERT_FALSE(HasFailure());
    int carrier = 0;
    for (const auto &c : m_demo.ledger().calls)
        if (c.payment.idpaymentresult == paid.idpaymentresult)
            carrier = c.iddrcall;
    ASSERT_NE(carrier, 0) << "the call is stored, carrying the approval";

    auto second = regularsCall();
    enterTrip(*second);
    second->onPayTypeSelect(2);
    m_shown.clear();
    m_yes = false;
    second->cardPaymentClicked();
    settle();
    ASSERT_TRUE(shown(QStringLiteral("그래도 새 카드 결제를 받으시겠습니까?"))) << shownText();
    ASSERT_FALSE(second->paymentOverlayVisible());

    const auto holder = heldPaymentHolder(0, paid.idpaymentresult);
    ASSERT_TRUE(holder.has_value());
    m_shown.clear();
    m_handedBack.clear();
    m_server.clearRequests();
    CallMoney money(*m_operator, gatewayOf(), drCallLookup(*m_operator));
    money.resolveHolder(*holder);
    settle();
    ASSERT_FALSE(m_handedBack.empty()) << "the first tab goes to the order: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("보낸 호출은 이미 접수되어 있습니다. 오더번호: %1").arg(carrier))) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("보낸 호출: 010-5555-1001 "))) << "its trip named: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("[접수] 다른 곳에서 확인한 결과 신규1 탭에서 "))) << "the tab named: " << shownText();
    EXPECT_TRUE(shown(QStringLiteral("신규1 탭을 닫습니다."))) << shownText();
    EXPECT_FALSE(shown(QStringLiteral("이 탭"))) << shownText();

    second->onPayTypeSelect(1);
    for (int press = 0; press < 2; ++press) {
        m_shown.clear();
        second->onRegisterSelect(1);
        settle();
        EXPECT_TRUE(shown(QStringLiteral("오더번호: %1 (상태: ").arg(carrier))) << "press " << press << ": " << shownText();
    }
    EXPECT_EQ(sent("DRCALLREG"), 0) << "a second dispatch of the ride: " << shownText();
    EXPECT_EQ(sent("/card_auth.php"), 0);
    expectReconciled();
    first->dispose();
    second->dispose();
}

// Paid at 23:59, its registration's reply lost and looked up after midnight: the call stored
// the day before is found, and the payment goes on no second call.
TEST_F(MoneyMendsTest, ARegistrationWhoseReplyIsLostAtMidnightIsFoundAfterIt)
{
    const QDateTime before = wallNow();
    const struct Restore
    {
        QDateTime at;
        ~Restore() { setWallClock(at); }
    } restore{before};
    const auto moveTo = [this](const QDateTime &at) {
        setWallClock(at);
        m_operator->clock = wallNow();
    };
    moveTo(QDateTime(before.date(), QTime(23, 59, 0)));
    auto ctl = paidNewCall();
    const auto callsBefore = m_demo.ledger().calls.size();
    m_server.clearRequests();
    m_server.planFaults("DRCALLREG", {Fault::lose});
    ctl->onRegisterSelect(1);
    ASSERT_TRUE(runUntil([&] { return !m_prompts.empty(); })) << "the lost reply is told";
    moveTo(QDateTime(before.date().addDays(1), QTime(0, 1, 0)));
    settle();
    EXPECT_EQ(sent("DRCALLREG"), 1) << shownText();
    ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
    EXPECT_EQ(m_demo.ledger().calls.size(), callsBefore + 1);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    expectReconciled();
    ctl->dispose();
}

// An unpaid call's registration whose reply is lost: looked up on the board's list, never
// sent twice on a guess, however often 접수 is pressed. Stored, the editor takes the call
// found; not stored, it is sent again on the operator's word; while the look-up goes
// unanswered, 접수 looks again.
TEST_F(MoneyMendsTest, ALostRegistrationReplyOfAnUnpaidCallIsLookedUpNotSentTwice)
{
    const struct
    {
        const char *name;
        Fault fault;
        bool stored;
        bool lookUpLost;
    } cases[] = {
        {"stored, reply lost", Fault::lose, true, false},
        {"stored, 504", Fault::status504, true, false},
        {"not stored", Fault::status502, false, false},
        {"stored, look-up lost", Fault::lose, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        m_operator->clock = wallNow();
        const auto callsBefore = m_demo.ledger().calls.size();
        auto ctl = regularsCall();
        m_server.clearRequests();
        m_server.planFaults("DRCALLREG", {c.fault});
        // The first is the list read before the sending.
        if (c.lookUpLost)
            m_server.planFaults("CALLLISTGET", {Fault::none, Fault::lose});
        m_yes = !c.lookUpLost; // "그래도 다시 접수하시겠습니까?" 아니오
        ctl->onRegisterSelect(1); // not stored: "접수되지 않았습니다. 다시 접수하시겠습니까?" 네
        ASSERT_TRUE(runUntil([&] { return !m_prompts.empty(); })) << "the lost reply is told";
        ctl->onRegisterSelect(1); // the operator presses 접수 again before reading it
        settle();
        if (c.lookUpLost) {
            EXPECT_TRUE(m_handedBack.empty());
            EXPECT_TRUE(shown(call_editor::sendAgainUnknownQuestion(QStringLiteral("접수")))) << shownText();
            m_yes = true;
            ctl->onRegisterSelect(1);
            settle();
        }
        // Read before each sending, and once or twice after the lost reply.
        EXPECT_EQ(sent("CALLLISTGET"), c.stored ? (c.lookUpLost ? 3 : 2) : 3);
        EXPECT_EQ(sent("DRCALLREG"), c.stored ? 1 : 2) << shownText();
        ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
        EXPECT_EQ(m_demo.ledger().calls.size(), callsBefore + 1) << "one call on the board";
        ctl->dispose();
    }
}

TEST_F(MoneyMendsTest, ALostChangeReplyWithAPaymentHeldIsLookedUpByTheCallsId)
{
    for (const auto &c : kLostSaveReplies) {
        SCOPED_TRACE(int(c.fault));
        cleanUp();
        // A call saved unpaid, then paid by card in its editor and changed.
        auto first = regularsCall();
        first->onRegisterSelect(1);
        settle();
        ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
        const auto saved = savedCall(m_handedBack[0].iddrcall);
        ASSERT_TRUE(saved);
        m_handedBack.clear();
        auto ctl = openEditor(*saved);
        ASSERT_TRUE(runUntil([&] { return ctl->customer().has_value(); }));
        ctl->onPayTypeSelect(2);
        payByCard(*ctl);
        ASSERT_TRUE(ctl->isPaid()) << shownText();
        const int paidId = ctl->paymentResult()->idpaymentresult;

        m_server.clearRequests();
        m_server.planFaults("DRCALLMOD", {c.fault});
        ctl->onModifySelect(); // not stored: "같은 결제로 다시 접수하시겠습니까?" yes
        settle();
        EXPECT_EQ(sent("DRCALLGET"), sent("DRCALLMOD") + 1) << "read before each send, and looked up by its id";
        EXPECT_EQ(sent("/card_cancel.php"), 0) << "no payment is cancelled on a guess";
        EXPECT_EQ(sent("DRCALLMOD"), c.stored ? 1 : 2) << "only a change not stored is sent again";
        ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
        const auto after = savedCall(saved->iddrcall);
        ASSERT_TRUE(after && after->payment);
        EXPECT_EQ(after->payment->idpaymentresult, paidId) << "the saved call holds the payment";
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        expectReconciled();
        ctl->dispose();
        first->dispose();
    }
}

// A change to cash found not stored after its reply was lost, sent again on the operator's
// word, whose read before the resend fails: the operator gives the change up. The call keeps
// its card payment as the server has it, nothing is cancelled, and no hold is left to keep
// the menu or the window.
TEST_F(MoneyMendsTest, AResendWhoseReadFailsCanBeGivenUp)
{
    const auto saved = paidSavedCall();
    ASSERT_TRUE(saved && saved->payment);
    auto ctl = openEditor(*saved);
    ASSERT_TRUE(runUntil([&] { return ctl->customer().has_value(); }));
    ctl->onPayTypeSelect(1);
    m_server.clearRequests();
    m_server.planFaults("DRCALLMOD", {Fault::status502});
    // The read before the first send and the look-up are answered; the read before the resend
    // is not.
    m_server.planFaults("DRCALLGET", {Fault::none, Fault::none, Fault::status502});
    const QString unread = QStringLiteral("호출을 조회하지 못해 수정 접수하지 않았습니다. 다시 시도하시겠습니까?");
    ctl->onModifySelect();
    ASSERT_TRUE(runUntil([&] {
        if (m_prompts.empty() || m_prompts.front().text.contains(unread))
            return !m_prompts.empty();
        Prompt p = m_prompts.front();
        m_prompts.erase(m_prompts.begin());
        answer(std::move(p)); // "접수되지 않았습니다. 다시 접수하시겠습니까?" 네
        return false;
    })) << shownText();
    EXPECT_TRUE(HeldPayments::heldByEditor()) << "the dropped payment is held while the operator decides";
    Prompt giveUp = m_prompts.front();
    m_prompts.erase(m_prompts.begin());
    m_shown << giveUp.text;
    giveUp.answer(false);
    settle();

    EXPECT_EQ(sent("DRCALLMOD"), 1);
    EXPECT_EQ(sent("/card_cancel.php"), 0);
    EXPECT_EQ(savedCall(saved->iddrcall)->payment->idpaymentresult, saved->payment->idpaymentresult);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    EXPECT_FALSE(HeldPayments::heldByEditor()) << "the menu and the window close no longer wait";
    EXPECT_TRUE(m_handedBack.empty()) << "the tab stays, to be closed";
    expectReconciled();
    ctl->dispose();
}

// A change from a tab opened before another desk paid the call anew would write the tab's
// payment over the other desk's: it is never sent. The call keeps the other payment, the
// operator is told which and to open the call again, and a payment taken in the tab is
// offered for cancelling (the operator says yes).
TEST_F(MoneyMendsTest, AChangeFromATabOpenedBeforeAnotherDeskPaidTheCallIsNeverSent)
{
    for (const bool paidAnew : {false, true}) {
        SCOPED_TRACE(paidAnew ? "paid anew in the tab" : "changed to cash");
        cleanUp();
        const auto saved = paidSavedCall();
        ASSERT_TRUE(saved && saved->payment);
        auto ctl = savedCallsTab(*saved, paidAnew);
        std::string taken;
        if (paidAnew) {
            payByCard(*ctl);
            ASSERT_TRUE(ctl->isPaid()) << shownText();
            taken = ctl->paymentResult()->authno;
        } else {
            ctl->onPayTypeSelect(1);
        }
        const auto other = paidByAnotherDesk(saved->iddrcall);
        ASSERT_TRUE(other);
        m_prompts.clear();
        m_server.clearRequests();

        ctl->onModifySelect();
        runUntil([&] { return (!m_prompts.empty() || !m_handedBack.empty()) && DataHome::requestsInFlight() == 0; });
        EXPECT_EQ(sent("DRCALLMOD"), 0);
        ASSERT_FALSE(m_prompts.empty());
        const Prompt told = m_prompts.front();
        for (const QString &name : {QString::fromStdString(other->authno), QString::number(other->idpaymentresult),
                                    QStringLiteral("탭을 닫고 호출을 다시 열어")})
            EXPECT_TRUE(told.text.contains(name)) << name.toStdString() << " in " << told.text.toStdString();
        EXPECT_EQ(told.question, paidAnew);
        if (paidAnew) {
            EXPECT_TRUE(told.text.contains(QString::fromStdString(taken))) << told.text.toStdString();
        }
        settle();

        EXPECT_EQ(sent("DRCALLMOD"), 0);
        EXPECT_EQ(savedCall(saved->iddrcall)->payment->idpaymentresult, other->idpaymentresult);
        EXPECT_FALSE(approvalCancelled(other->authno));
        if (paidAnew) {
            EXPECT_TRUE(approvalCancelled(taken)) << shownText();
            EXPECT_FALSE(ctl->isPaid());
        }
        EXPECT_FALSE(DataHome::hasPendingCardPayment()) << shownText();
        EXPECT_TRUE(m_handedBack.empty()) << "the tab stays, to be closed";
        expectReconciled();
        ctl->dispose();
    }
}

// A saved call's card is charged only while the call holds the payment its screen showed:
// one another desk paid anew since (here, after the board's row or the editor's tab loaded
// it) is not charged again, and the operator is told which payment it holds now. Nothing is
// held: no card was charged.
TEST_F(MoneyMendsTest, NoCardIsChargedForACallAnotherDeskPaidSinceItsScreenShowedIt)
{
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "the editor's tab" : "the board's row");
        cleanUp();
        const auto saved = paidSavedCall();
        ASSERT_TRUE(saved && saved->payment);
        std::unique_ptr<DrCallViewController> ctl;
        if (editor)
            ctl = savedCallsTab(*saved, true);
        const auto other = paidByAnotherDesk(saved->iddrcall);
        ASSERT_TRUE(other);
        m_prompts.clear();
        m_server.clearRequests();

        if (editor) {
            payByCard(*ctl);
            EXPECT_FALSE(ctl->isPaid());
        } else {
            // What the board gives the payment view for the row as it was loaded.
            QvrPaymentArgs args;
            args.amount = int(saved->payment->card);
            args.idbranch = saved->idbranch;
            args.iddrcall = saved->iddrcall;
            args.idcustomer = saved->idcustomer;
            args.idpayment = saved->payment->idpayment;
            args.idpaymentresult = saved->payment->idpaymentresult;
            args.conf = *m_operator->signedInState().feeCalcData(saved->idbranch)->getPaymentMethodConf(saved->callType);
            args.phone = QString::fromStdString(saved->cid);
            QvrPaymentViewState *view = openPaymentView(args, {});
            view->editCardBox(CardBox::cardNo1, QStringLiteral("4111-2222-3333-4444 09/29"));
            view->onCardPaymentPressed();
            settle();
        }
        EXPECT_EQ(sent("/card_auth.php"), 0) << shownText();
        for (const QString &name : {QStringLiteral("카드를 결제하지 않았습니다"), QString::fromStdString(other->authno),
                                    QString::number(other->idpaymentresult)})
            EXPECT_TRUE(shown(name)) << name.toStdString() << " in " << shownText();
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        EXPECT_EQ(savedCall(saved->iddrcall)->payment->idpaymentresult, other->idpaymentresult);
        expectReconciled();
        if (ctl)
            ctl->dispose();
    }
}

TEST_F(MoneyMendsTest, AnOldPaymentWhoseCancelFailsStaysHeldUntilTheOperatorSettlesIt)
{
    for (const std::string key : {"/card_cancel.php", "QVRPAYMGET"}) {
        SCOPED_TRACE(key);
        cleanUp();
        const auto saved = paidSavedCall();
        ASSERT_TRUE(saved && saved->payment && saved->payment->idpaymentresult != 0);
        const int oldId = saved->payment->idpaymentresult;
        auto ctl = openEditor(*saved);
        ASSERT_TRUE(runUntil([&] { return ctl->customer().has_value(); }));
        ctl->onPayTypeSelect(1);
        m_yes = false; // "원래 접수의 결제 취소를 다시 시도하시겠습니까?" 아니오
        m_server.planFaults(key, {key == "QVRPAYMGET" ? Fault::status502 : Fault::refuse});
        ctl->onModifySelect();
        settle();
        EXPECT_TRUE(m_handedBack.empty()) << "the tab stays while the old payment stands";
        EXPECT_EQ(ctl->unresolved(), Unresolved::oldPayment);
        ASSERT_TRUE(DataHome::hasPendingCardPayment());
        EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.idpaymentresult, oldId);
        expectReconciled();

        // Later the operator settles it: not cancelled at the gateway, so once more.
        m_yes = true;
        ctl->cardCancelPaymentClicked();
        settle();
        ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
        EXPECT_EQ(ctl->unresolved(), Unresolved::none);
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        expectReconciled();
        ctl->dispose();
    }
}

TEST_F(MoneyMendsTest, AnyStatusButOkToAnAuthorisationIsAnUnknownOutcome)
{
    for (const Fault fault : {Fault::status502, Fault::status504}) {
        cleanUp();
        auto ctl = regularsCall();
        ctl->onPayTypeSelect(2);
        m_yes = false;
        m_server.planFaults("/card_auth.php", {fault});
        QvrPaymentViewState *view = payByCard(*ctl);
        EXPECT_EQ(view->stage(), Stage::outcomeUnknown) << shownText();
        EXPECT_TRUE(shown(QvrResult::outcomeUnknownText() + QStringLiteral(" (미정의 오류)"))) << shownText();
        EXPECT_TRUE(shown(QString::fromStdString(m_orderNos.back()))) << "named by its order number";
        ASSERT_TRUE(DataHome::hasPendingCardPayment());
        EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.orderNo.toStdString(), m_orderNos.back());
        expectReconciled();
        ctl->dispose();
    }
}

TEST_F(MoneyMendsTest, AStoredRegistrationWhoseReplyIsLostIsFoundAndMarkedCancelled)
{
    auto ctl = regularsCall();
    ctl->onPayTypeSelect(2);
    m_server.planFaults("QVRPAYMREG", {Fault::lose});
    QvrPaymentViewState *view = payByCard(*ctl);
    EXPECT_EQ(view->stage(), Stage::idle) << shownText();
    EXPECT_EQ(sent("CARDPAYHIST"), 1);
    EXPECT_EQ(sent("QVRPAYMCNCL"), 1);
    const auto ledger = m_demo.ledger();
    const auto *a = approval(m_orderNos.back(), ledger);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->cancelled);
    for (const auto &r : ledger.registered) {
        if (r.result.authno == a->authno) {
            EXPECT_EQ(r.result.state, 0) << "the server's record is cancelled too";
        }
    }
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    expectReconciled();
}

TEST_F(MoneyMendsTest, AnAuthorisationInFlightHoldsThePaymentAndALateApprovalIsCancelled)
{
    auto ctl = regularsCall();
    ctl->onPayTypeSelect(2);
    ctl->cardPaymentClicked();
    QvrPaymentViewState *view = openPaymentView(*ctl);
    view->editCardBox(CardBox::cardNo1, QStringLiteral("4111-2222-3333-4444 09/29"));
    view->onCardPaymentPressed();
    EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "the window, menu and tab stay while it is at the gateway";
    EXPECT_TRUE(pendingCardPaymentText().contains(QString::fromStdString(m_orderNos.back())))
        << "the refusal lists it by its order number";
    EXPECT_FALSE(view->mayClose());
    // The tab ends before the answer (as only the end of the screen could make it).
    ctl.reset();
    m_panels.clear();
    settle();
    const auto ledger = m_demo.ledger();
    const auto *a = approval(m_orderNos.back(), ledger);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->cancelled) << "no call can take it";
    EXPECT_TRUE(shown(QString::fromStdString(a->authno))) << shownText();
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    expectReconciled();
}

// The panel ends while its payment is at the gateway; the payment is registered, no call can
// take it, and its cancel is refused. The operator cancels it on the gateway's site and says
// so: the server's record of it is marked, as after "0000".
TEST_F(MoneyMendsTest, AViewsCancelConfirmedByHandMarksTheRecordOfTheRegisteredPayment)
{
    auto ctl = regularsCall();
    ctl->onPayTypeSelect(2);
    ctl->cardPaymentClicked();
    QPointer<QvrPaymentViewState> view = openPaymentView(ctl->paymentViewArgs(), {});
    m_demo.setGatewayFaults({.refuseCancel = true});
    view->editCardBox(CardBox::cardNo1, QStringLiteral("4111-2222-3333-4444 09/29"));
    view->onCardPaymentPressed();
    m_panels.clear();
    ASSERT_TRUE(runUntil([&] { return view && view->stage() == Stage::cancelFailed; })) << shownText();
    ASSERT_TRUE(m_demo.cancelAtGatewaySite(m_orderNos.back()));
    m_demo.setGatewayFaults({});
    m_server.clearRequests();
    settle(); // no retry: the operator saw it cancelled there
    EXPECT_TRUE(shown(QStringLiteral("취소된 것을 확인하셨습니까"))) << shownText();
    EXPECT_EQ(sent("/card_cancel.php"), 0);
    EXPECT_EQ(sent("QVRPAYMCNCL"), 1) << shownText();
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    expectReconciled();
    ctl->dispose();
}

TEST_F(MoneyMendsTest, AMemoOnlyChangeKeepsTheCustomersCardPayment)
{
    const auto saved = savedCall(515);
    ASSERT_TRUE(saved && saved->payment);
    const Payment paid = *saved->payment;
    ASSERT_NE(paid.idpaymentresult, 0);
    ASSERT_GT(paid.card, 0);
    // The office keeps the card part without VAT, and the VAT apart.
    for (const auto &r : m_demo.ledger().registered) {
        if (r.result.idpaymentresult == paid.idpaymentresult) {
            EXPECT_EQ(paid.paidCard, r.result.amount - r.result.vat);
            EXPECT_EQ(paid.paidVat, r.result.vat);
        }
    }
    auto ctl = openEditor(*saved);
    ASSERT_TRUE(runUntil([&] { return ctl->customer().has_value(); }));
    EXPECT_TRUE(ctl->keepsPaidCard());
    ctl->setMemo1Text(QStringLiteral("메모만 바꿈"));
    ctl->onModifySelect();
    settle();
    ASSERT_EQ(m_handedBack.size(), 1u) << shownText();
    EXPECT_EQ(sent("QVRPAYMGET"), 0);
    EXPECT_EQ(sent("/card_cancel.php"), 0);
    const auto after = savedCall(515);
    ASSERT_TRUE(after && after->payment);
    EXPECT_EQ(after->payment->idpaymentresult, paid.idpaymentresult);
    EXPECT_EQ(after->payment->paidCard, paid.paidCard);
    EXPECT_EQ(after->memo1, "메모만 바꿈");
}

} // namespace
} // namespace tavlin::money
