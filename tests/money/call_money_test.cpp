/*
 * Drives CallMoney, which refunds, cancels and re-pays calls while keeping the server and the card
 * gateway in step. MoneyHarness::runCallMoney plays one scenario with planned faults and returns
 * the problems found afterwards. The CallMoneyTest cases run the same chains against the demo
 * office, answer each prompt by hand and compare the exact order of requests. The
 * CallMoneyRecordedTest cases feed replies one at a time for data the demo does not hold. In both
 * fixtures a chain starts with a question or a call lookup, and a payment left half done stays
 * held until it is resolved.
 */
#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/board/dr_call_actions.h"
#include "core/payment/call_money.h"
#include "core/payment/payment_panel_choice.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"
#include "recording_host.h"

namespace tavlin::money {

// Prepares a paid call for the scenario's chain, starts the chain and leaves prompts and checks to
// finishMoneyRun. A setup step that fails ends the run with a single problem, so it is not
// mistaken for a money mismatch.
std::vector<std::string> MoneyHarness::runCallMoney(const Scenario &scenario)
{
    const auto saved = paidSavedCall();
    if (!saved || !saved->payment || saved->payment->idpaymentresult == 0)
        return {"no paid call"};
    const int id = saved->iddrcall;
    const int paid = saved->payment->idpaymentresult;
    CallMoney money(*m_operator, gatewayOf(), drCallLookup(*m_operator));
    // Faults are grouped by request key in scenario order, so two faults on one key meet its first
    // and second request. Each chain calls this after its setup, because setup requests would
    // otherwise use up the faults.
    const auto plan = [&] {
        std::map<std::string, std::vector<Fault>> faults;
        for (const auto &f : scenario.faults)
            faults[f.key].push_back(f.fault);
        for (auto &[key, list] : faults)
            m_server.planFaults(key, list);
    };
    switch (scenario.chain) {
    case Chain::callRefund:
        // A refund is made on a done call, so the paid one is completed first. A reply without
        // "result" counts as -1 and fails like a refusal.
        if (ask([&](auto cb) { m_screen->host().commands().doneDrCall(id, cb); }).value("result", -1) < 0)
            return {"the paid call could not be done"};
        plan();
        money.refund(id, paid, {});
        break;
    // Unlike a refund, a cancel starts from the paid call as it is, not yet done.
    case Chain::callCancel:
        plan();
        money.cancelCall(id, paid, {});
        break;
    case Chain::callPayCard:
    case Chain::callPaidMeanwhile:
    case Chain::callCancelledMeanwhile:
    case Chain::callCancelReceivedMeanwhile: {
        const int card = int(saved->payment->card);
        // The card part excludes VAT: for a card part of 20000 the new payment is 22000 with 2000
        // VAT.
        const auto fresh = unappliedPayment(card + card / 10, card / 10);
        if (!fresh)
            return {"no new payment"};
        // The row still shows the call as loaded, paid with `paid`.
        if (scenario.chain == Chain::callPaidMeanwhile && !paidByAnotherDesk(id))
            return {"the other desk could not pay the call"};
        // The call changes on the server after it was loaded, while the ids passed on below stay
        // the old ones. That makes the chain find out for itself that the call has moved on.
        if (scenario.chain == Chain::callCancelledMeanwhile && !cancelledByAnotherDesk(id, paid))
            return {"the other desk could not cancel the call"};
        if (scenario.chain == Chain::callCancelReceivedMeanwhile && !cancelReceivedMeanwhile(id))
            return {"the call's cancellation could not be received"};
        plan();
        // `paid` is named as the payment to be replaced, even where another desk has changed the
        // call in the meantime.
        money.applyPayment({id, saved->payment->idpayment, paid, *fresh}, {});
        break;
    }
    case Chain::reApplyInPlace: {
        if (ask([&](auto cb) { m_screen->host().commands().doneDrCall(id, cb); }).value("result", -1) < 0)
            return {"the paid call could not be done"};
        // The call is read again after it is done, since re-applying takes the call as the server
        // now has it.
        const auto done = savedCall(id);
        if (!done)
            return {"the done call could not be read"};
        m_demo.setReRegistersInPlace(true);
        DrCallActions actions(*m_operator, [](int) {});
        // A payment held under another holder is handed back to this CallMoney, which puts its
        // open question to the operator again.
        actions.setTakeUpHold([&money](quint64 holder) { money.resolveHolder(holder); });
        plan();
        actions.onReApplyCallSelected(true, *done);
        // The replies have to arrive while the demo still re-registers in place, so the run
        // settles before the switch is turned back.
        settle();
        m_demo.setReRegistersInPlace(false);
        // Returning from inside the block keeps `actions` alive until the run is finished and
        // reconciled.
        return finishMoneyRun(money);
    }
    // The history chains of Scenario are played by runHistoryMoney.
    default:
        return {"not a row chain"};
    }
    return finishMoneyRun(money);
}

namespace {

using testing::RecordingHost;
using testing::waitFor;

// The chains against the demo office, their prompts answered by the test.
class CallMoneyTest : public MoneyHarness
{
protected:
    void SetUp() override
    {
        MoneyHarness::SetUp();
        // Requests go on to the demo office while questions, notices and alerts stay in m_host,
        // where the test answers them.
        m_host.forwardTo = &m_screen->host().commands();
        m_money = std::make_unique<CallMoney>(m_host, gatewayOf(), drCallLookup(m_host));
    }
    void TearDown() override
    {
        // CallMoney is built on m_host and the harness's gateway, so it is destroyed before the
        // harness takes its parts down.
        m_money.reset();
        MoneyHarness::TearDown();
    }

    // Returns the body of the nth request for a key, counted from 0. A gateway request has no
    // command and goes by the last part of its path with the slash, so "/api/card_cancel.php" is
    // "/card_cancel.php". Commands wrap their values in "data", which is unwrapped; a gateway body
    // is returned whole. A missing request fails the test and gives an empty value.
    json::JsonOut body(const std::string &key, int nth = 0) const
    {
        for (const auto &r : m_server.requests()) {
            const std::string k = r.command.empty() ? r.path.substr(r.path.rfind('/')) : r.command;
            // nth is lowered only on a matching key, because && stops before it otherwise. With
            // nth 1 the first match compares 1 with 0 and is passed over, the second compares 0
            // with 0 and is taken.
            if (k == key && nth-- == 0) {
                const auto j = json::JsonOut::parse(r.body);
                return j.contains("data") ? j["data"] : j;
            }
        }
        ADD_FAILURE() << "no " << key;
        return {};
    }
    bool idle() const { return DataHome::requestsInFlight() == 0; }
    void settleRequests() { EXPECT_TRUE(waitFor([&] { return idle(); })); }
    // Answers the newest question and waits until no request is in flight, so the caller can
    // compare sent() at once. Tests that need two chains running together call answerYes directly
    // instead.
    void yes()
    {
        ASSERT_FALSE(m_host.questions.empty());
        m_host.answerYes();
        settleRequests();
    }
    void no()
    {
        ASSERT_FALSE(m_host.questions.empty());
        m_host.answerNo();
        settleRequests();
    }
    // Gives an empty string when there is no record of the payment.
    std::string authnoOf(int idpaymentresult)
    {
        const auto *r = record(idpaymentresult);
        return r ? r->result.authno : std::string();
    }

    RecordingHost m_host;
    std::unique_ptr<CallMoney> m_money;
    std::vector<int> m_changed;
};

using Keys = std::vector<std::string>;

// A refund goes to the server first, then reads the payment, cancels it at the gateway and marks
// the record cancelled. The success notice and the change callback wait for the last of these four
// steps.
TEST_F(CallMoneyTest, ARefundCancelsThePaymentAtTheGatewayAndOnTheServerAndSaysSoOnlyAtTheEnd)
{
    const DrCall call = paidCall(true);
    const int paid = call.payment->idpaymentresult;
    m_money->refund(call.iddrcall, paid, {m_host.life(), [this](int id) { m_changed.push_back(id); }});
    EXPECT_EQ(m_host.lastQuestion(), "환불 처리하시겠습니까?");
    // Nothing may leave before the operator has confirmed.
    EXPECT_TRUE(sent().empty());
    yes();
    ASSERT_TRUE(waitFor([&] { return !m_money->hasHeld() && sent().size() == 4; }));
    settleRequests();
    EXPECT_EQ(sent(), (Keys{"DRCALLREFUND", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}));
    EXPECT_EQ(body("DRCALLREFUND")["iddrcall"], call.iddrcall);
    EXPECT_EQ(body("DRCALLREFUND")["idpaymentresult"], paid);
    EXPECT_EQ(body("QVRPAYMCNCL")["idpaymentresult"], paid);
    const auto cancel = body("/card_cancel.php");
    // The gateway finds the payment by its approval number, so the card number stays empty.
    EXPECT_EQ(cancel["org_authno"], authnoOf(paid));
    EXPECT_EQ(cancel["cardNumber"], "");
    EXPECT_EQ(m_host.notices, QStringList{"환불하였습니다"});
    EXPECT_EQ(m_changed, std::vector<int>{call.iddrcall});
    EXPECT_TRUE(approvalCancelled(authnoOf(paid)));
    // State 0 is a cancelled payment; completed() below uses 1 for one that stands.
    EXPECT_EQ(record(paid)->result.state, 0);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

// The money is already back at the gateway when the record step is refused. A retry must therefore
// resend that step alone, as a second gateway cancel would act on a payment that is gone.
TEST_F(CallMoneyTest, ARefundWhoseRecordIsNotMarkedRetriesOnlyThatStepAndHoldsThePaymentMeanwhile)
{
    const DrCall call = paidCall(true);
    const int paid = call.payment->idpaymentresult;
    // One planned fault covers one request: the first QVRPAYMCNCL is refused and the retry goes
    // through.
    m_server.planFaults("QVRPAYMCNCL", {Fault::refuse});
    m_money->refund(call.iddrcall, paid, {});
    yes();
    ASSERT_TRUE(waitFor([&] { return m_host.questions.size() == 2; }));
    // The question names the approval number, so the operator can find the payment at the gateway.
    EXPECT_TRUE(m_host.lastQuestion().contains(QString::fromStdString(authnoOf(paid)))) << m_host.lastQuestion().toStdString();
    EXPECT_TRUE(m_host.notices.isEmpty()) << "no success before the chain ends";
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
    // While the payment is held the operator is kept from leaving.
    EXPECT_FALSE(m_money->mayLeave());
    no(); // still held; the operator comes back to it
    EXPECT_TRUE(m_money->hasHeld());
    // Declining leaves the hold in place; resolve asks about it again.
    m_money->resolve();
    yes();
    ASSERT_TRUE(waitFor([&] { return !m_money->hasHeld(); }));
    settleRequests();
    // One gateway cancel but two record requests: the retry went back no further than the failed
    // step.
    EXPECT_EQ(sent(), (Keys{"DRCALLREFUND", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL", "QVRPAYMCNCL"}));
    EXPECT_EQ(m_host.notices, QStringList{"환불하였습니다"});
    EXPECT_EQ(record(paid)->result.state, 0);
}

TEST_F(CallMoneyTest, ARefundWithoutPaymentEndsAfterTheServerRefund)
{
    // The ledger is copied into a member so that `it` stays valid to the end of the test.
    m_ledger = m_demo.ledger();
    const auto it = std::find_if(m_ledger.calls.begin(), m_ledger.calls.end(), [](const auto &c) {
        return c.state == 4 && c.payment.idpaymentresult == 0;
    });
    ASSERT_NE(it, m_ledger.calls.end()) << "the demo has a done call paid without card";
    m_server.clearRequests();
    // Payment id 0 stands for no card payment, so the chain ends with the server's refund and
    // skips the payment read and the gateway.
    m_money->refund(it->iddrcall, 0, {});
    yes();
    ASSERT_TRUE(waitFor([&] { return !m_host.notices.isEmpty(); }));
    EXPECT_EQ(sent(), Keys{"DRCALLREFUND"});
    EXPECT_EQ(m_host.notices, QStringList{"환불하였습니다"});
}

// The order is the reverse of a refund: the gateway cancels first and the call after it. There is
// no QVRPAYMCNCL, because DRCALLCANCEL carries the payment id and the server marks the record with
// it.
TEST_F(CallMoneyTest, ACancelOfAPaidCallCancelsAtTheGatewayThenTheCallWithThePaymentId)
{
    const DrCall call = paidCall(false);
    const int paid = call.payment->idpaymentresult;
    m_money->cancelCall(call.iddrcall, paid, {m_host.life(), [this](int id) { m_changed.push_back(id); }});
    EXPECT_EQ(m_host.lastQuestion(), "취소 처리하시겠습니까?");
    yes();
    ASSERT_TRUE(waitFor([&] { return !m_host.notices.isEmpty(); }));
    EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php", "DRCALLCANCEL"}));
    EXPECT_EQ(body("DRCALLCANCEL")["idpaymentresult"], paid);
    EXPECT_EQ(m_host.notices, QStringList{"취소하였습니다"});
    EXPECT_EQ(m_changed, std::vector<int>{call.iddrcall});
    EXPECT_TRUE(approvalCancelled(authnoOf(paid)));
    EXPECT_EQ(record(paid)->result.state, 0);
}

// Where no money was given back, the call cancel must say payment 0. A payment that turns out not
// to be completed is still read first, but no gateway request follows.
TEST_F(CallMoneyTest, ACancelWithNothingToCancelAtTheGatewaySendsTheCallCancelWithPaymentZero)
{
    const DrCall call = paidCall(false);
    struct Case
    {
        const char *name;
        int idpaymentresult;
        Keys keys;
    };
    // 953: a payment of the demo already cancelled.
    for (const Case &c : {Case{"no payment", 0, {"DRCALLCANCEL"}},
                          Case{"payment not completed", 953, {"QVRPAYMGET", "DRCALLCANCEL"}}}) {
        // Both cases share one host and server. An old notice would end the wait below at once,
        // and old requests would spoil the comparison of keys.
        m_server.clearRequests();
        m_host.notices.clear();
        m_money->cancelCall(call.iddrcall, c.idpaymentresult, {});
        yes();
        ASSERT_TRUE(waitFor([&] { return !m_host.notices.isEmpty(); })) << c.name;
        EXPECT_EQ(sent(), c.keys) << c.name;
        EXPECT_EQ(body("DRCALLCANCEL")["idpaymentresult"], 0) << c.name;
        EXPECT_FALSE(m_money->hasHeld()) << c.name;
    }
}

// A refusal is a known outcome and an unanswered request an unknown one, so the operator meets the
// same two questions in opposite order. Neither may lead to DRCALLCANCEL before the gateway's
// cancel is settled.
TEST_F(CallMoneyTest, AGatewayThatRefusesOrDoesNotAnswerLeavesTheCallUncancelled)
{
    const DrCall call = paidCall(false);
    const int paid = call.payment->idpaymentresult;
    // resCd other than "0000": nothing moved, unless the gateway had cancelled it before; the
    // operator may retry, say the gateway shows it cancelled, or leave the call as it is.
    m_demo.setGatewayFaults({.refuseCancel = true});
    m_money->cancelCall(call.iddrcall, paid, {});
    yes();
    ASSERT_TRUE(waitFor([&] { return m_host.questions.size() >= 2; }));
    EXPECT_TRUE(m_host.lastQuestion().startsWith("결제를 취소할 수 없습니다.[취소 처리 불가]")) << m_host.lastQuestion().toStdString();
    EXPECT_TRUE(m_host.lastQuestion().contains(QStringLiteral("다시 시도")));
    EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php"}));
    // Declining both questions ends the chain: no retry, no claim that the payment is already
    // cancelled, so nothing is held and the call stays paid.
    no(); // no retry
    EXPECT_TRUE(m_host.lastQuestion().contains(QStringLiteral("이미 취소된 것을 직접 확인하셨습니까"))) << m_host.lastQuestion().toStdString();
    no(); // not cancelled there: the call stays as it is
    EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php"}));
    EXPECT_FALSE(m_money->hasHeld());
    // The refusal is lifted here so that the 502 below is the sole trouble in the second half.
    m_demo.setGatewayFaults({});

    // A 502: the outcome is unknown; the operator is asked what the gateway shows.
    m_server.clearRequests();
    m_server.planFaults("/card_cancel.php", {Fault::status502});
    m_money->cancelCall(call.iddrcall, paid, {});
    yes();
    ASSERT_TRUE(waitFor([&] { return m_host.lastQuestion().contains(QStringLiteral("확인하셨습니까")); }));
    EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php"}));
    EXPECT_TRUE(m_money->hasHeld());
    // With an unknown outcome the operator first says what the gateway shows. "No" means the
    // payment still stands there, so a second cancel can be offered.
    no(); // not cancelled: retry the cancel
    EXPECT_TRUE(m_host.lastQuestion().contains(QStringLiteral("다시 시도"))) << m_host.lastQuestion().toStdString();
    yes();
    // The first half ended without a notice, so the first one to appear belongs to this cancel.
    ASSERT_TRUE(waitFor([&] { return !m_host.notices.isEmpty(); }));
    EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php", "/card_cancel.php", "DRCALLCANCEL"}));
    EXPECT_FALSE(m_money->hasHeld());
}

// The server cancels the call but its answer is lost. DRCALLGET then shows whether the cancel took
// hold, and the chain ends in success without sending either cancel again.
TEST_F(CallMoneyTest, ACallCancelLostAfterTheGatewayCancelLooksTheCallUpAndNeverCancelsTwice)
{
    const DrCall call = paidCall(false);
    const int paid = call.payment->idpaymentresult;
    m_server.planFaults("DRCALLCANCEL", {Fault::lose});
    m_money->cancelCall(call.iddrcall, paid, {});
    yes();
    ASSERT_TRUE(waitFor([&] { return m_host.notices.contains(QStringLiteral("취소하였습니다")); }));
    settleRequests();
    EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php", "DRCALLCANCEL", "DRCALLGET"}));
    EXPECT_FALSE(m_money->hasHeld());
}

// After the gateway's cancel a refused DRCALLCANCEL leaves two ways out: send it again with the
// same payment id, or keep the call and record the payment's cancel with QVRPAYMCNCL. Both must
// end with the record at state 0 and nothing held.
TEST_F(CallMoneyTest, ARefusedCallCancelIsRetriedWithTheSamePaymentOrGivenUpByRecordingTheCancel)
{
    for (const bool retry : {true, false}) {
        const DrCall call = paidCall(false);
        const int paid = call.payment->idpaymentresult;
        // The wait below counts to 2, the confirmation and the retry question, so the questions of
        // the round before must be gone.
        m_host.questions.clear();
        m_server.planFaults("DRCALLCANCEL", {Fault::refuse});
        m_money->cancelCall(call.iddrcall, paid, {});
        yes();
        ASSERT_TRUE(waitFor([&] { return m_host.questions.size() == 2; }));
        EXPECT_TRUE(m_host.lastQuestion().contains(QString::fromStdString(authnoOf(paid))));
        EXPECT_TRUE(DataHome::hasPendingCardPayment());
        if (retry) {
            yes();
            ASSERT_TRUE(waitFor([&] { return !m_money->hasHeld(); }));
            EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php", "DRCALLCANCEL", "DRCALLCANCEL"}));
            // Index 1 is the retry, which has to name the payment just as the first attempt did.
            EXPECT_EQ(body("DRCALLCANCEL", 1)["idpaymentresult"], paid);
        } else {
            // Declining the retry does not drop the payment; it leads to the offer to record the
            // cancel alone.
            no();
            EXPECT_TRUE(m_host.lastQuestion().contains(QStringLiteral("결제 취소만 서버에 기록")));
            yes();
            ASSERT_TRUE(waitFor([&] { return !m_money->hasHeld(); }));
            EXPECT_EQ(sent(), (Keys{"QVRPAYMGET", "/card_cancel.php", "DRCALLCANCEL", "QVRPAYMCNCL"}));
        }
        EXPECT_EQ(record(paid)->result.state, 0);
        m_server.clearFaults();
    }
}

// The new payment is applied before the old one is cancelled, so the call is not left unpaid
// between the steps.
TEST_F(CallMoneyTest, APaymentAnewIsAppliedThenTheReplacedPaymentIsCancelledAndRecorded)
{
    const DrCall call = paidCall(false);
    const int earlier = call.payment->idpaymentresult;
    const int card = int(call.payment->card);
    const auto fresh = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(fresh);
    // Drops the requests that setting up the payments made, so sent() starts with the chain.
    m_server.clearRequests();
    std::optional<PaidCallValues> applied;
    m_money->applyPayment({call.iddrcall, call.payment->idpayment, earlier, *fresh},
                          {m_host.life(), [&](PaidCallValues v) { applied = v; }});
    ASSERT_TRUE(waitFor([&] { return applied && !m_money->hasHeld() && sent().size() == 5; }));
    settleRequests();
    // The call is read right before the write: it still holds the payment the new one replaces.
    EXPECT_EQ(sent(), (Keys{"DRCALLGET", "PAYCARD", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}));
    EXPECT_EQ(body("PAYCARD")["idpaymentresult"], fresh->idpaymentresult);
    EXPECT_EQ(body("PAYCARD")["card"], fresh->amount);
    EXPECT_EQ(body("QVRPAYMGET")["idpaymentresult"], earlier);
    EXPECT_EQ(body("QVRPAYMCNCL")["idpaymentresult"], earlier);
    EXPECT_EQ(applied->idpaymentresult, fresh->idpaymentresult);
    // The callback gets the amount split again: of a payment of 22000 with 2000 VAT, 20000 is the
    // card part.
    EXPECT_EQ(applied->paidCard, card);
    EXPECT_EQ(applied->paidVat, card / 10);
    EXPECT_TRUE(approvalCancelled(authnoOf(earlier)));
    // The cancel must hit the replaced payment, not the one that now pays the call.
    EXPECT_FALSE(approvalCancelled(fresh->authno));
}

// A refused payment has taken money for nothing and is cancelled. A lost answer may hide a payment
// that was applied, so the call is looked up before anything is cancelled.
TEST_F(CallMoneyTest, ARefusedPaymentIsCancelledAfterTheAlertAndALostOneIsLookedUp)
{
    const DrCall call = paidCall(false);
    const int card = int(call.payment->card);
    auto fresh = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(fresh);
    m_server.clearRequests();
    m_server.planFaults("PAYCARD", {Fault::refuse});
    bool applied = false;
    const int earlier = call.payment->idpaymentresult;
    m_money->applyPayment({call.iddrcall, call.payment->idpayment, earlier, *fresh}, {m_host.life(), [&](PaidCallValues) { applied = true; }});
    ASSERT_TRUE(waitFor([&] { return !m_host.alerts.isEmpty(); }));
    EXPECT_TRUE(m_host.lastAlert().endsWith(QStringLiteral("\n결제를 취소합니다."))) << m_host.lastAlert().toStdString();
    // The chain pauses on the alert: the gateway cancel is sent once the operator has closed it.
    EXPECT_EQ(sent(), (Keys{"DRCALLGET", "PAYCARD"}));
    m_host.closeAlert();
    ASSERT_TRUE(waitFor([&] { return !m_money->hasHeld(); }));
    settleRequests();
    // No QVRPAYMGET here, since the new payment's details are at hand; an earlier payment is known
    // by its id and has to be read first.
    EXPECT_EQ(sent(), (Keys{"DRCALLGET", "PAYCARD", "/card_cancel.php", "QVRPAYMCNCL"}));
    EXPECT_FALSE(applied);
    EXPECT_TRUE(approvalCancelled(fresh->authno));

    // The answer lost after the server applied it: the call is looked up and patched.
    fresh = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(fresh);
    m_server.clearRequests();
    m_server.planFaults("PAYCARD", {Fault::lose});
    m_money->applyPayment({call.iddrcall, call.payment->idpayment, earlier, *fresh}, {m_host.life(), [&](PaidCallValues) { applied = true; }});
    ASSERT_TRUE(waitFor([&] { return applied && !m_money->hasHeld(); }));
    settleRequests();
    // The second DRCALLGET finds the new payment on the call, and the chain goes on as if PAYCARD
    // had answered.
    EXPECT_EQ(sent(), (Keys{"DRCALLGET", "PAYCARD", "DRCALLGET", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}))
        << "the payment it replaced is cancelled next";
    EXPECT_TRUE(m_host.lastAlert().contains(QString::fromStdString(fresh->authno)));
    EXPECT_TRUE(approvalCancelled(authnoOf(earlier)));
}

// One CallMoney carries both chains at once, so each must keep its own call and payment ids.
TEST_F(CallMoneyTest, ACancelOfAPaidCallAndARefundOfAnotherRunSideBySide)
{
    const DrCall a = paidCall(false);
    const DrCall b = paidCall(true);
    m_money->cancelCall(a.iddrcall, a.payment->idpaymentresult, {});
    // Not yes(), which would wait for the requests to settle and so run the two chains one after
    // the other.
    m_host.answerYes();
    m_money->refund(b.iddrcall, b.payment->idpaymentresult, {});
    m_host.answerYes();
    ASSERT_TRUE(waitFor([&] { return m_host.notices.size() == 2 && !m_money->hasHeld(); }));
    settleRequests();
    EXPECT_EQ(body("DRCALLCANCEL")["idpaymentresult"], a.payment->idpaymentresult);
    // QVRPAYMCNCL can come from the refund alone, as the cancel marks its payment through
    // DRCALLCANCEL.
    EXPECT_EQ(body("QVRPAYMCNCL")["idpaymentresult"], b.payment->idpaymentresult);
    EXPECT_TRUE(approvalCancelled(authnoOf(a.payment->idpaymentresult)));
    EXPECT_TRUE(approvalCancelled(authnoOf(b.payment->idpaymentresult)));
    const auto keys = sent();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "/card_cancel.php"), 2);
}

// Cases the demo office does not hold: another company, an app payment, the fee data.
class CallMoneyRecordedTest : public ::testing::Test
{
protected:
    // DataHome is shared by the whole process, so it is emptied before and after each test. The
    // staff id 9 set here turns up as idstaff in the bodies checked below.
    void SetUp() override
    {
        DataHome::reset();
        auto staff = std::make_shared<Staff>();
        staff->idstaff = 9;
        DataHome::signedInStaff = staff;
    }
    void TearDown() override { DataHome::reset(); }

    static ReplyBytes paymentReply(PaymentResult p)
    {
        return ReplyBytes(QByteArray::fromStdString(json::dump(json::JsonOut{{"result", 1}, {"data", p.toJson()}})));
    }
    // A payment that stands, with state 1. The amount includes the VAT: 22000 is 20000 and 2000
    // VAT.
    static PaymentResult completed(int idpaymcomp, bool appPay)
    {
        PaymentResult p;
        p.idpaymentresult = 77;
        p.idpaymcomp = idpaymcomp;
        p.state = 1;
        p.appPay = appPay;
        p.phoneNo = "01055551001";
        p.sellerNo = "DEMO0001";
        p.authno = "30012345";
        p.payDate = "20260102";
        p.amount = 22000;
        p.vat = 2000;
        p.installment = "00";
        return p;
    }

    // Members are built in the order they are declared, so host must come before money, which is
    // constructed from it.
    RecordingHost host;
    CallMoney money{host,
                    [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                        // Gateway requests are recorded beside the server's commands and told
                        // apart by the leading slash of their path.
                        host.server.requestToQvrServer(path, body, std::move(done));
                    },
                    drCallLookup(host)};
};

// Company 2 is not cancelled through this gateway, so the operator is told and decides. For a
// cancel, agreeing cancels the call with payment 0, since no money was returned.
TEST_F(CallMoneyRecordedTest, APaymentOfAnotherCompanyIsNeverCancelledSilently)
{
    money.cancelCall(5, 77, {});
    host.answerYes();
    host.server.answer("QVRPAYMGET", paymentReply(completed(2, false)));
    EXPECT_TRUE(host.lastQuestion().contains(QStringLiteral("결제사 2"))) << host.lastQuestion().toStdString();
    host.answerYes(); // cancel the call, leave the payment
    EXPECT_EQ(host.server.last("DRCALLCANCEL").body, R"({"data":{"idstaff":9,"iddrcall":5,"idpaymentresult":0}})");

    money.refund(6, 77, {});
    host.answerYes();
    // The id comes as text here and as a number in the next test; the payment is read in both
    // cases.
    host.server.answer("DRCALLREFUND", R"({"result":6,"data":{"idpaymentresult":"77"}})");
    host.server.answer("QVRPAYMGET", paymentReply(completed(2, false)));
    EXPECT_TRUE(host.lastQuestion().contains(QStringLiteral("결제사 2")));
    // The server has already refunded the call while the payment still stands, so it stays held
    // and no success is shown.
    EXPECT_TRUE(money.hasHeld());
    EXPECT_TRUE(host.notices.isEmpty());
    for (const auto &s : host.server.sent)
        EXPECT_FALSE(s.command.startsWith(u'/')) << "no gateway request";
}

TEST_F(CallMoneyRecordedTest, AnAppPaymentIsCancelledWithTheAppBody)
{
    money.refund(6, 77, {});
    host.answerYes();
    host.server.answer("DRCALLREFUND", R"({"result":6,"data":{"idpaymentresult":77}})");
    host.server.answer("QVRPAYMGET", paymentReply(completed(1, true)));
    // An app payment has its own path and names: apinumber is the seller number, approvalReqDate
    // the payment date and controlNo the approval number.
    EXPECT_EQ(host.server.last("/app_cancel.php").body,
              R"({"phone":"01055551001","apinumber":"DEMO0001","approvalReqDate":"20260102","controlNo":"30012345"})");
}

// The overlay opens when the branch has a rule for the call type with company 1 and the staff has
// the right to it. Rules come from the cache, or from the server when the branch is not there yet.
TEST_F(CallMoneyRecordedTest, ThePaymentOverlayOpensOnlyForCompanyOne)
{
    const auto rules = [](std::vector<PaymentMethodConf> list) {
        FeeCalcData data;
        data.idbranch = 11;
        data.paymConf = std::move(list);
        return data;
    };
    PaymentMethodConf one;
    one.callType = 2;
    one.idpaymcomp = 1;
    // Copied from the first rule, so the company is the one difference between the two cases.
    PaymentMethodConf two = one;
    two.idpaymcomp = 2;
    struct Case
    {
        const char *name;
        std::vector<PaymentMethodConf> list;
        bool opens;
    };
    for (const Case &c : {Case{"company 1", {one}, true}, Case{"company 2", {two}, false},
                          Case{"no rule at all", {}, false}}) {
        // Replaces the rules of branch 11 in each round, so the cases do not see each other's.
        DataHome::signedIn().putFeeCalcData(11, rules(c.list));
        bool opened = false;
        decidePaymentOverlay(host, host.life(), 11, 2, [&](PaymentMethodConf) { opened = true; });
        EXPECT_EQ(opened, c.opens) << c.name;
        EXPECT_TRUE(host.server.sent.empty()) << c.name << ": the cache serves";
    }

    // Not cached: FEECALDAT without the wait dialog, then cached.
    bool opened = false;
    // Branch 12 has no cached rules, so the decision waits for the FEECALDAT answer and `opened`
    // turns true only then.
    decidePaymentOverlay(host, host.life(), 12, 2, [&](PaymentMethodConf) { opened = true; });
    ASSERT_EQ(host.server.sent.size(), 1u);
    EXPECT_FALSE(host.server.sent[0].showProgress);
    host.server.answer("FEECALDAT",
                       R"({"result":1,"data":{"idbranch":12,"use_max":0,"use_min":0,"use_unit":0,"fee_conf":[],)"
                       R"("paym_conf":[{"call_type":2,"state":1,"allow_on_fail":0,"fee_change_en":0,"installment_en":0,)"
                       R"("idpaymcomp":1,"seller_no":"DEMO0001","paym_bizno":"","price_rate":100,"paym_limit_1":0}]}})");
    EXPECT_TRUE(opened);
    EXPECT_TRUE(DataHome::signedIn().feeCache.value().count(12));

    // With all rights taken away the callback is not called and the operator gets an alert.
    host.signedIn = StaffRights{false, false, false, false};
    opened = false;
    decidePaymentOverlay(host, host.life(), 11, 2, [&](PaymentMethodConf) { opened = true; });
    EXPECT_FALSE(opened);
    EXPECT_FALSE(host.alerts.isEmpty());
}

} // namespace
} // namespace tavlin::money
