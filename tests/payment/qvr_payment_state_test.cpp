/*
 * Drives the payment view's state against the demo office's gateway and server. A press sends the
 * card to the gateway, an approval is registered at the server, and the registered payment goes
 * back to the caller; a registration that fails leads to a cancellation at the gateway. While a
 * charge is unsettled it stays in DataHome's pending payments, which the panels share, so it
 * blocks a new press elsewhere too. The steps run asynchronously: the tests wait for a stage, then
 * read the requests the server got and the alerts and questions the host recorded.
 */
#include "payment/qvr_payment_fixture.h"

#include "core/desk/held_payments.h"
#include "editor/call_view_test_support.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using Stage = QvrPaymentViewState::Stage;
using standin::DemoStore;
using testing::waitFor;

// The paste carries the month before the year; the gateway gets "2909", year first.
const QString kCard = QStringLiteral("4111-2222-3333-4444 09/29");

class QvrPaymentStateTest : public QvrPaymentFixture
{
protected:
    // Pays with kCard and waits until the state is idle again or must wait for the operator.
    void pay(QvrPaymentViewState &state)
    {
        enterCard(state, kCard);
        state.onCardPaymentPressed();
        // The stage changes within the press itself. Checking it first matters because a refused
        // press leaves the stage idle, and the wait below would then pass at once.
        ASSERT_EQ(state.stage(), Stage::authorising);
        ASSERT_TRUE(waitFor([&] {
            return state.stage() == Stage::idle || state.stage() == Stage::cancelFailed
                   || state.stage() == Stage::outcomeUnknown;
        }));
    }

    // With none or several held, it gives a text such as "<0 held>", so a failed comparison shows
    // the count. That text is not empty, so isEmpty() alone does not prove that something is held.
    static QString heldAuthno()
    {
        const auto &held = DataHome::pendingCardPayments.value();
        return held.size() == 1 ? held.begin()->second.authno : QStringLiteral("<%1 held>").arg(held.size());
    }
};

TEST_F(QvrPaymentStateTest, ApprovedPaymentIsRegisteredAndHandedBackWithoutLeavingCardDataBehind)
{
    testing::ConsoleCapture console;
    QvrPaymentViewState *state = open();
    // demoArgs gives 60,000 before tax and 10 percent is added: 60,000 + 6,000 = 66,000, which is
    // also the amount the gateway is asked for.
    EXPECT_EQ(state->amountText(), QStringLiteral("결제금액: 66,000 원 (VAT: 6,000 원)"));
    ASSERT_TRUE(state->showsInstallments());
    state->selectInstallment(2); // "03"
    pay(*state);

    const auto auth = sentTo("/api/card_auth.php");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(auth[0].body,
              R"({"phone":"01055551234","apinumber":"DEMO0001","orderno":"ORDER-1","item":"대리운전",)"
              R"("cardNumber":"4111222233334444","period":"2909","amount":66000,"vat":6000,"installment":"03"})");
    ASSERT_EQ(sentTo("QVRPAYMREG").size(), 1u);

    ASSERT_EQ(m_results.size(), 1u);
    const PaymentResult &paid = *m_results[0].payment;
    EXPECT_GT(paid.idpaymentresult, 0);
    EXPECT_EQ(paid.cardno, "4111-2222-****-****");
    EXPECT_EQ(paid.amount, 66000);
    EXPECT_EQ(paid.installment, "03");
    EXPECT_EQ(m_results[0].memo, std::nullopt) << "the memo was not saved here";
    EXPECT_TRUE(sentTo("/api/card_cancel.php").empty());
    EXPECT_TRUE(m_host->alerts.isEmpty()) << m_host->alerts.join(u'|').toStdString();

    EXPECT_EQ(state->cardEntry().boxes, CardEntry{}.boxes) << "the boxes are cleared after the attempt";
    EXPECT_FALSE(DataHome::hasPendingCardPayment()) << "the host holds it from here on";
    // The capture began before the view opened, so the full number and the approval number must
    // stay out of the log from the opening to the result.
    EXPECT_FALSE(console.all().contains(QStringLiteral("4111222233334444")));
    EXPECT_FALSE(console.all().contains(QString::fromStdString(paid.authno)));
}

TEST_F(QvrPaymentStateTest, PayGuardLetsOnePressThroughAndEachAttemptHasItsOwnOrderNumber)
{
    QvrPaymentViewState *state = open();
    enterCard(*state, kCard);
    state->onCardPaymentPressed();
    state->onCardPaymentPressed();
    ASSERT_TRUE(waitFor([&] { return m_results.size() == 1 && state->stage() == Stage::idle; }));
    testing::settle(50);
    EXPECT_EQ(sentTo("/api/card_auth.php").size(), 1u);

    // A press rejected by the input check still holds the guard for its time.
    ASSERT_TRUE(waitFor([&] { return !state->payBusy(); }));
    state->onCardPaymentPressed();
    EXPECT_EQ(m_host->alerts, QStringList{QStringLiteral("카드번호 앞 4자를 입력하세요.")});
    enterCard(*state, kCard);
    state->onCardPaymentPressed();
    // A press that got through would be authorising already, since the card is now complete.
    EXPECT_EQ(state->stage(), Stage::idle) << "still within the guard's time";

    ASSERT_TRUE(waitFor([&] { return !state->payBusy(); }));
    pay(*state);
    const auto auth = sentTo("/api/card_auth.php");
    ASSERT_EQ(auth.size(), 2u);
    EXPECT_NE(auth[0].body, auth[1].body);
    // The two swallowed presses and the rejected one used up no number: the fixture counts on each
    // call, and the second real attempt still gets 2.
    EXPECT_NE(auth[1].body.find(R"("orderno":"ORDER-2")"), std::string::npos);
    EXPECT_EQ(m_results.size(), 2u);
}

TEST_F(QvrPaymentStateTest, RegistrationFailureCancelsTheApprovalOnceWithItsNumberAndDate)
{
    // Refusal and silence differ in what is known. After a refusal the server has no record, so
    // the cancellation settles the matter; after silence it may have one, so the operator has a
    // say once the refund is through.
    const struct
    {
        bool serverSilent; // else the server refuses
        QString alert;
    } cases[] = {
        {false, QStringLiteral("결제결과를 서버에 저장할 수 없습니다. 결제를 취소합니다.")},
        {true, QStringLiteral("결제결과를 서버로 전송할 수 없습니다. 결제를 취소합니다.")},
    };
    // The demo gateway keeps its approvals from row to row, so the expected number grows with
    // them: 1, then 2.
    int approvals = 0;
    for (const auto &c : cases) {
        m_server.clearRequests();
        if (c.serverSilent) {
            m_server.onCommand("QVRPAYMREG", [](const standin::Request &) {
                standin::Reply r = standin::Reply::make(500, "");
                r.hang = true;
                return r;
            });
        } else {
            m_demo.setGatewayFaults({.refuseRegistration = true});
        }
        QvrPaymentViewState *state = open();
        enterCard(*state, kCard);
        // pay() would not do here: the silent row has to be looked at while it is registering, and
        // it then stops at recordUnknown, a stage pay() does not wait for.
        state->onCardPaymentPressed();
        ++approvals;
        if (c.serverSilent) {
            // Approved and not yet stored: held under the state's own key meanwhile.
            ASSERT_TRUE(waitFor([&] { return state->stage() == Stage::registering; }));
            EXPECT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
            EXPECT_FALSE(heldAuthno().isEmpty());
            EXPECT_FALSE(state->mayClose());
            // The stage may change before the request has reached the server; released too early,
            // there would be no held reply to let go.
            ASSERT_TRUE(waitFor([&] { return sentTo("QVRPAYMREG").size() == 1; }));
            m_server.releaseHeld();
            // The server may have stored it: once refunded, its record is looked for; with
            // none found the operator confirms before it is let go.
            ASSERT_TRUE(waitFor([&] { return state->stage() == Stage::recordUnknown; }));
            EXPECT_EQ(sentTo("CARDPAYHIST").size(), 1u);
            EXPECT_FALSE(state->mayClose());
            state->resolve();
            ASSERT_EQ(m_host->questions.size(), 1u);
            // A copy, since answering adds a question to the same list and may move its elements.
            const auto again = m_host->questions.back(); // "다시 확인하시겠습니까?"
            again.no();
            ASSERT_EQ(m_host->questions.size(), 2u);
            const auto confirm = m_host->questions.back();
            confirm.yes();
        }
        ASSERT_TRUE(waitFor([&] { return state->stage() == Stage::idle; }));

        EXPECT_TRUE(m_results.empty()) << "nothing handed back";
        const auto cancels = sentTo("/api/card_cancel.php");
        ASSERT_EQ(cancels.size(), 1u);
        const auto body = json::JsonOut::parse(cancels[0].body);
        EXPECT_EQ(body["amount"], 66000);
        EXPECT_EQ(body["installment"], "00");
        EXPECT_EQ(body["cardNumber"], "");
        EXPECT_EQ(body["org_authno"].get<std::string>().size(), 8u);
        // The cancel names the day the gateway approved, as registered.
        const auto registered = json::JsonOut::parse(sentTo("QVRPAYMREG").at(0).body);
        EXPECT_EQ(body["org_authdate"], registered["data"]["result"]["pay_date"]);
        // The view's day would give "20010203"; the date has to come from the gateway's approval
        // instead, or the cancellation would name the wrong day.
        EXPECT_NE(body["org_authdate"], kToday.toString(QStringLiteral("yyyyMMdd")).toStdString());
        // true counts the cancelled approvals, false those that still stand.
        EXPECT_EQ(m_demo.gatewayApprovals(true), approvals) << "the gateway found the original approval";
        EXPECT_EQ(m_demo.gatewayApprovals(false), 0);
        EXPECT_TRUE(sentTo("QVRPAYMCNCL").empty()) << "the server never stored it";
        EXPECT_EQ(m_host->alerts.value(0), c.alert);
        EXPECT_EQ(m_host->alerts.value(m_host->alerts.size() - 1), QStringLiteral("결제를 취소하였습니다."));
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        EXPECT_TRUE(state->mayClose());
    }
}

TEST_F(QvrPaymentStateTest, FailedCancellationKeepsThePaymentHeldBlocksNewOnesAndCanBeRetried)
{
    // Both faults are needed: the refused registration starts a cancellation, and the refused
    // cancellation leaves the payment stuck.
    m_demo.setGatewayFaults({.refuseCancel = true, .refuseRegistration = true});
    QvrPaymentViewState *state = open();
    pay(*state);

    ASSERT_EQ(state->stage(), Stage::cancelFailed);
    const QString authno = state->unresolvedApproval();
    ASSERT_FALSE(authno.isEmpty());
    EXPECT_EQ(heldAuthno(), authno);
    EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.idpaymentresult, 0);
    EXPECT_FALSE(state->mayClose());
    ASSERT_EQ(m_host->questions.size(), 1u);
    EXPECT_TRUE(m_host->questions[0].text.contains(QStringLiteral("결제를 취소할 수 없습니다.[취소 처리 불가]")));
    EXPECT_TRUE(m_host->questions[0].text.contains(authno));

    // No new payment, here or in another panel, while it stands; the other panel offers to
    // resolve it.
    QvrPaymentViewState *other = open();
    // open() has put the new panel's host in m_host, so the alerts and questions below are that
    // panel's; the first panel's host lives on in m_hosts.
    enterCard(*other, kCard);
    other->onCardPaymentPressed();
    EXPECT_EQ(other->stage(), Stage::idle);
    EXPECT_TRUE(m_host->alerts.isEmpty());
    ASSERT_EQ(m_host->questions.size(), 1u);
    EXPECT_TRUE(m_host->questions[0].text.contains(authno));
    testing::settle(50);
    EXPECT_EQ(sentTo("/api/card_auth.php").size(), 1u);

    // The operator retries once the gateway takes cancellations again.
    m_demo.setGatewayFaults({});
    m_server.clearRequests();
    // Answered on the second panel, yet it is the first panel's stage that goes back to idle.
    m_host->questions[0].yes();
    ASSERT_TRUE(waitFor([&] { return state->stage() == Stage::idle; }));
    ASSERT_EQ(sentTo("/api/card_cancel.php").size(), 1u);
    EXPECT_EQ(json::JsonOut::parse(sentTo("/api/card_cancel.php")[0].body)["org_authno"], authno.toStdString());
    EXPECT_EQ(m_demo.gatewayApprovals(true), 1);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

TEST_F(QvrPaymentStateTest, LostAnswerAfterApprovalIsAnUnknownOutcomeThatBlocksUntilChecked)
{
    // The gateway approves but its answer does not arrive; the fixture's 1500 ms time-out for the
    // authorisation ends the wait.
    m_demo.setGatewayFaults({.loseAuthAnswer = true});
    QvrPaymentViewState *state = open();
    pay(*state);

    ASSERT_EQ(state->stage(), Stage::outcomeUnknown);
    EXPECT_EQ(m_demo.gatewayApprovals(false), 1) << "charged at the gateway";
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts[0].startsWith(QvrResult::outcomeUnknownText()));
    EXPECT_TRUE(m_host->alerts[0].contains(QStringLiteral("ORDER-1"))) << "the order to look up";
    EXPECT_TRUE(m_results.empty());
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
    // Without an answer there is no approval number to register or to cancel with, so the order
    // number is what is left to look up.
    EXPECT_TRUE(sentTo("QVRPAYMREG").empty());
    EXPECT_EQ(state->cardEntry().boxes, CardEntry{}.boxes);

    m_server.releaseHeld();
    enterCard(*state, kCard);
    state->onCardPaymentPressed();
    EXPECT_EQ(state->stage(), Stage::outcomeUnknown) << "blocked";
    ASSERT_EQ(m_host->questions.size(), 1u);
    EXPECT_TRUE(m_host->questions[0].text.contains(QStringLiteral("결과를 확인할 수 없는 결제")));

    // Resolving asks whether the order was checked at the gateway; only yes lets it go.
    m_host->questions[0].yes();
    ASSERT_EQ(m_host->questions.size(), 2u);
    EXPECT_TRUE(m_host->questions[1].text.contains(QStringLiteral("주문번호 ORDER-1")));
    // Declining keeps the payment held. The recorded question can be answered a second time, so
    // the yes below needs no new press.
    m_host->questions[1].no();
    EXPECT_EQ(state->stage(), Stage::outcomeUnknown);
    m_host->questions[1].yes();
    EXPECT_EQ(state->stage(), Stage::idle);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    m_demo.setGatewayFaults({});
    pay(*state);
    EXPECT_EQ(m_results.size(), 1u);
}

// Its screen ends (the operator chose another menu entry): the order is left to the board's
// "미처리 결제", as after a restart.
TEST_F(QvrPaymentStateTest, AnUnknownOutcomeIsAnOrphanOnceItsScreenEnds)
{
    m_demo.setGatewayFaults({.loseAuthAnswer = true});
    QvrPaymentViewState *state = open();
    pay(*state);
    ASSERT_EQ(state->stage(), Stage::outcomeUnknown);
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    const quint64 holder = DataHome::pendingCardPayments.value().begin()->first;
    EXPECT_FALSE(HeldPayments::detail(holder).orphan) << "its panel works on it";
    // The entry has to outlive the state that made it, and turns from one being worked on into an
    // orphan.
    delete state;
    ASSERT_EQ(DataHome::pendingCardPayments.value().count(holder), 1u) << "the card may be charged: still held";
    EXPECT_TRUE(HeldPayments::detail(holder).orphan);
    EXPECT_EQ(DataHome::pendingCardPayments.value().at(holder).orderNo, QStringLiteral("ORDER-1"));
    m_server.releaseHeld();

    // A new payment waits for it, and is told where it is settled.
    m_demo.setGatewayFaults({});
    QvrPaymentViewState *next = open();
    enterCard(*next, kCard);
    m_host->alerts.clear();
    next->onCardPaymentPressed();
    EXPECT_EQ(next->stage(), Stage::idle);
    // An alert and not a question, unlike a failed cancellation whose panel is still open: no
    // state is left that could resolve it.
    ASSERT_EQ(m_host->alerts.size(), 1);
    EXPECT_TRUE(m_host->alerts[0].contains(QStringLiteral("주문번호 ORDER-1"))
                && m_host->alerts[0].contains(QStringLiteral("'미처리 결제'")))
        << m_host->alerts[0].toStdString();
}

TEST_F(QvrPaymentStateTest, GatewayRefusalAndClosedCompanyAreNotCharged)
{
    // The first row is refused by a fault set in the demo gateway, the second because of the card
    // number itself, pasted without hyphens. Both end the same: a refusal is a known outcome, so
    // nothing stays held.
    const struct
    {
        DemoStore::GatewayFaults faults;
        QString pasted;
        QString alert;
    } cases[] = {
        {{.refuseAuth = true}, kCard, QStringLiteral("결제를 실패하였습니다.[한도초과]")},
        {{}, QStringLiteral("4111222233330002 0929"), QStringLiteral("결제를 실패하였습니다.[한도초과]")},
    };
    for (const auto &c : cases) {
        m_demo.setGatewayFaults(c.faults);
        QvrPaymentViewState *state = open();
        enterCard(*state, c.pasted);
        state->onCardPaymentPressed();
        ASSERT_TRUE(waitFor([&] { return state->stage() == Stage::idle; }));
        EXPECT_EQ(m_host->alerts, QStringList{c.alert});
        EXPECT_EQ(state->cardEntry().boxes, CardEntry{}.boxes);
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
    }
    EXPECT_TRUE(sentTo("QVRPAYMREG").empty());
    EXPECT_TRUE(m_results.empty());

    // No company state: every press is refused before anything is sent.
    m_server.onCommand("PAYMCMPSTATE", [](const standin::Request &) { return standin::Reply::make(500, ""); });
    // open() waits for a company state of 1, which does not come here, so this state is built by
    // hand.
    auto host = paymentHost();
    testing::RecordingHost *recorded = host.get();
    QvrPaymentViewState::Services services;
    services.clipboard = std::make_unique<FakeClipboard>(&m_clipboard);
    QvrPaymentArgs withoutMemo = demoArgs();
    // An absent memo makes the view load it; the empty one from demoArgs counts as already given.
    withoutMemo.memo.reset();
    QvrPaymentViewState closed(*host, std::move(services), withoutMemo, {}, nullptr);
    closed.start();
    // Three over the whole test: one for each of the two rows above and one for this view.
    ASSERT_TRUE(waitFor([&] { return sentTo("PAYMCMPSTATE").size() == 3; }));
    testing::settle();
    enterCard(closed, kCard);
    closed.onCardPaymentPressed();
    EXPECT_EQ(recorded->alerts,
              QStringList{QStringLiteral("결제사의 결제 기능이 중지되어 결제를 진행할 수 없습니다.(1)")});
    EXPECT_TRUE(sentTo("PRVMEMOGET").empty()) << "the opening stops there";

    // The memo never came, so the box may not be saved over it.
    closed.setMemoText(QStringLiteral("새 메모"));
    closed.updateCustomerPrivateMemoSelected();
    EXPECT_EQ(recorded->alerts.last(), QStringLiteral("내부메모를 불러오지 못하여 저장할 수 없습니다."));
    testing::settle();
    EXPECT_TRUE(sentTo("PRVMEMOSET").empty());
}

TEST_F(QvrPaymentStateTest, CopiedCardNumberLeavesTheClipboardAfterThirtySeconds)
{
    call_editor::test::VirtualTimers timers;
    QvrPaymentViewState *state = open(demoArgs(), &timers);
    enterCard(*state, kCard);

    state->copyCardNumbers();
    EXPECT_EQ(m_clipboard, QStringLiteral("4111-2222-3333-4444, 09-29"));
    EXPECT_EQ(m_host->notices, QStringList{QStringLiteral("복사하였습니다.")});
    // One millisecond short of the limit the number is still there; the next one clears it.
    timers.advance(QvrPaymentViewState::kClipboardClearMs - 1);
    EXPECT_FALSE(m_clipboard.isEmpty());
    timers.advance(1);
    EXPECT_TRUE(m_clipboard.isEmpty());

    // Something the operator copied since is left alone.
    state->copyCardNumbers();
    m_clipboard = QStringLiteral("다른 내용");
    // The full time passes again, but the clipboard is cleared just when it still holds what the
    // view copied.
    timers.advance(QvrPaymentViewState::kClipboardClearMs);
    EXPECT_EQ(m_clipboard, QStringLiteral("다른 내용"));

    // A state that ends first takes the number with it.
    state->copyCardNumbers();
    // No time passes here, so the clearing comes from the end of the state and not from the timer.
    delete state;
    EXPECT_TRUE(m_clipboard.isEmpty());
}

TEST_F(QvrPaymentStateTest, PrivateMemoIsLoadedSavedEncryptedAndCopiedBySelection)
{
    QvrPaymentArgs args = demoArgs();
    args.memo.reset();
    QvrPaymentViewState *state = open(args);
    // Kept because the second open() below replaces m_host, and the refused save at the end is
    // reported to this first host.
    testing::RecordingHost *host = m_host;
    // The memo may arrive before the company state that open() waits for.
    ASSERT_TRUE(waitFor([&] { return state->memoLoaded(); }));
    EXPECT_EQ(sentTo("PRVMEMOGET").size(), 1u);
    EXPECT_TRUE(m_host->alerts.isEmpty()) << m_host->alerts.join(u'|').toStdString();

    state->setMemoText(QStringLiteral("  현관 비밀번호 1234  "));
    state->updateCustomerPrivateMemoSelected();
    ASSERT_TRUE(waitFor([&] { return !m_host->notices.isEmpty(); }));
    EXPECT_EQ(m_host->notices.last(), QStringLiteral("저장하였습니다."));
    // memo() is what was saved in this panel, trimmed of the outer blanks; memoText() is what the
    // box shows.
    EXPECT_EQ(state->memo(), QStringLiteral("현관 비밀번호 1234"));
    const auto set = sentTo("PRVMEMOSET");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].body.find("1234"), std::string::npos) << "the memo travels encrypted";

    // Read back through a fresh panel.
    QvrPaymentViewState *again = open(args);
    ASSERT_TRUE(waitFor([&] { return again->memoText() == QStringLiteral("현관 비밀번호 1234"); }));
    // Loaded but not saved here, so there is no changed memo to hand back.
    EXPECT_EQ(again->memo(), std::nullopt);

    // The end is exclusive: in "현관 비밀번호 1234" the positions 3, 4 and 5 are 비, 밀 and 번.
    again->copyMemoSelection(3, 6);
    EXPECT_EQ(m_clipboard, QStringLiteral("비밀번"));
    m_clipboard.clear();
    // A negative start, an end before the start and an end past the 12 characters each copy
    // nothing; the clipboard was emptied first to show it.
    for (const auto &[start, end] : {std::pair{-1, 2}, {4, 3}, {0, 99}})
        again->copyMemoSelection(start, end);
    EXPECT_TRUE(m_clipboard.isEmpty());

    // A refused save keeps the last saved memo.
    m_server.onCommand("PRVMEMOSET", [](const standin::Request &) {
        return standin::Reply::json(R"({"result":-1,"message":"권한 없음"})");
    });
    state->setMemoText(QStringLiteral("새 메모"));
    state->updateCustomerPrivateMemoSelected();
    ASSERT_TRUE(waitFor([&] { return host->alerts.contains(QStringLiteral("저장할 수 없습니다.(권한 없음)")); }));
    // The box holds the new text by now, but memo() moves on after a confirmed save alone.
    EXPECT_EQ(state->memo(), QStringLiteral("현관 비밀번호 1234"));
}

} // namespace
} // namespace tavlin
