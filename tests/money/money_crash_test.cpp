#include <gtest/gtest.h>

#include "money_screens_harness.h"

#include "core/board/dr_call_actions.h"
#include "core/editor/call_view_controller.h"

namespace tavlin::money {
namespace {

using call_editor::DrCallViewController;
using testing::waitFor;

// The process ends at one request of a money chain, that request acted on or not, or while
// the question that sends a write again is open; the next start finds the journal as it was
// on disk then, and the operator settles every hold from a money screen.
class MoneyCrashTest : public MoneyScreensHarness
{
protected:
    // The roads that end at a crash point. Each "again" road sends its write a second time:
    // the first went unanswered and was not stored, and the operator says yes to sending it
    // again ("다시 접수", "다시 적용").
    enum class Road {
        boardPaysAnew,        // the board's 결제 on a card-paid call: PAYCARD, then the old payment cancelled
        boardPaysAnewAgain,
        historyPaysAnew,      // the same from the customer call history
        historyPaysAnewAgain,
        editorPaysAnew,       // the editor raises a card-paid call's fare and pays anew: DRCALLMOD
        editorPaysAnewAgain,
        editorToCash,         // the editor takes a card-paid call off the card: DRCALLMOD
        editorToCashAgain,
        boardRefund,          // 환불 of a done card-paid call
        customerScreen,       // a payment tied to no call cancelled on the customer payment screen
        boardReApply,         // 재접수 "예" of a done card-paid call, registered as a new order
        boardReApplyInPlace,  // the same, registered again under its own number: the payment drops
    };
    static bool sendsAgain(Road road)
    {
        return road == Road::boardPaysAnewAgain || road == Road::historyPaysAnewAgain
               || road == Road::editorPaysAnewAgain || road == Road::editorToCashAgain;
    }

    // Runs the road until the process ends at the crash point (`key` "": while the question
    // that sends the write again is open), then restarts it. Returns the payment the road's
    // write takes off the call, 0 for a road without one.
    int runToCrash(Road road, const std::string &key, bool acted)
    {
        int dropped = 0;
        std::unique_ptr<DrCallViewController> editor;
        std::unique_ptr<DrCallActions> actions;
        m_demo.setReRegistersInPlace(road == Road::boardReApplyInPlace);
        const auto crashThere = [&] {
            if (key.empty())
                crashNow();
            else
                crashAt(key, acted);
        };
        switch (road) {
        case Road::boardPaysAnew:
        case Road::boardPaysAnewAgain:
        case Road::historyPaysAnew:
        case Road::historyPaysAnewAgain: {
            const DrCall call = paidCall(false);
            dropped = call.payment->idpaymentresult;
            const int card = int(call.payment->card);
            const auto fresh = unappliedPayment(card + card / 10, card / 10);
            EXPECT_TRUE(fresh);
            if (!fresh)
                return 0;
            const bool board = road == Road::boardPaysAnew || road == Road::boardPaysAnewAgain;
            CallMoney &money = board ? *m_board : *m_history;
            RecordingHost &host = board ? boardHost() : historyHost();
            if (sendsAgain(road))
                m_server.planFaults("PAYCARD", {Fault::status502});
            else
                crashThere();
            money.applyPayment({call.iddrcall, call.payment->idpayment, dropped, *fresh}, {});
            if (sendsAgain(road)) {
                EXPECT_TRUE(waitFor([&] { return host.lastQuestion().contains(QStringLiteral("다시 적용")); }))
                    << host.lastQuestion().toStdString();
                settleRequests();
                crashThere();
                if (!key.empty())
                    yes(host);
            }
            break;
        }
        case Road::editorPaysAnew:
        case Road::editorPaysAnewAgain:
        case Road::editorToCash:
        case Road::editorToCashAgain: {
            const auto saved = paidSavedCall();
            EXPECT_TRUE(saved && saved->payment);
            if (!saved || !saved->payment)
                return 0;
            dropped = saved->payment->idpaymentresult;
            editor = openEditor(*saved);
            EXPECT_TRUE(runUntil([&] { return editor->customer().has_value(); }));
            if (road == Road::editorToCash || road == Road::editorToCashAgain) {
                editor->onPayTypeSelect(1);
            } else {
                editor->setAmountText(call_editor::feeIndex, QString::number(saved->payment->fee + 5000));
                editor->onAmountFocusLost(call_editor::feeIndex);
                EXPECT_FALSE(editor->keepsPaidCard());
                payByCard(*editor);
                EXPECT_TRUE(editor->isPaid()) << m_shown.join(u'|').toStdString();
                m_panels.clear();
            }
            if (sendsAgain(road))
                m_server.planFaults("DRCALLMOD", {Fault::status502});
            else
                crashThere();
            editor->onModifySelect();
            if (sendsAgain(road)) {
                // "접수되지 않았습니다. (같은 결제로) 다시 접수하시겠습니까?"
                EXPECT_TRUE(answerUntil(QStringLiteral("다시 접수하시겠습니까"))) << m_shown.join(u'|').toStdString();
                crashThere();
                if (!key.empty())
                    answerFirst();
            }
            break;
        }
        case Road::boardRefund: {
            const DrCall call = paidCall(true);
            crashThere();
            m_board->refund(call.iddrcall, call.payment->idpaymentresult, {});
            answer(boardHost(), true);
            break;
        }
        case Road::boardReApply:
        case Road::boardReApplyInPlace: {
            const DrCall call = paidCall(true);
            dropped = call.payment->idpaymentresult;
            overScreen(boardHost());
            actions = std::make_unique<DrCallActions>(boardHost(), [](int) {});
            actions->setTakeUpHold([this](quint64 holder) { m_board->resolveHolder(holder); });
            crashThere();
            actions->onReApplyCallSelected(true, *savedCall(call.iddrcall));
            // What the reply brings up is answered until the process ends.
            EXPECT_TRUE(waitFor([&] {
                if (!m_prompts.empty())
                    answerFirst();
                return m_server.crashed();
            })) << key;
            break;
        }
        case Road::customerScreen: {
            const auto paid = unappliedPayment();
            EXPECT_TRUE(paid);
            if (!paid)
                return 0;
            CustomerPaymentController &screen = openCustomerScreen(paid->idpaymentresult);
            crashThere();
            screen.cancelPaymentSelected();
            answer(customerHost(), true);
            m_unappliedMayStand = true; // listed as "취소필요" when it is not cancelled
            break;
        }
        }
        if (!key.empty()) {
            EXPECT_TRUE(waitFor([&] { return m_server.crashed(); })) << key;
            settle();
        }
        if (editor)
            editor->dispose();
        editor.reset();
        actions.reset();
        m_customer.reset();
        m_demo.setReRegistersInPlace(false);
        restartAfterCrash();
        return dropped;
    }

    // Answers the operator's prompts as settle() does until one asks `text`; that one is
    // left open.
    bool answerUntil(const QString &text)
    {
        return waitFor([&] {
            if (m_prompts.empty()) {
                if (m_timers.pending() > 0)
                    m_timers.advance(60000);
                return false;
            }
            if (m_prompts.front().question && m_prompts.front().text.contains(text))
                return true;
            answerFirst();
            return false;
        });
    }
    void answerFirst()
    {
        Prompt p = m_prompts.front();
        m_prompts.erase(m_prompts.begin());
        MoneyHarness::answer(std::move(p));
    }
};

TEST_F(MoneyCrashTest, AfterACrashAtAnyStepOfAChainTheRestartSettlesEveryApprovalOnce)
{
    const struct
    {
        Road road;
        const char *key; // "": before the write is sent again, its question open
        bool acted;
        int cancelsAfter; // gateway cancels sent after the restart; -1: not counted
    } cases[] = {
        // Each send of a write that takes a payment off a call, first or again, and the process
        // ending before it, while it is out, after the server stored it and after its reply (the
        // chain's next request out): the payment it drops was journaled before it went.
        {Road::boardPaysAnew, "PAYCARD", false, 1},
        {Road::boardPaysAnew, "PAYCARD", true, 1},
        {Road::boardPaysAnew, "QVRPAYMGET", false, 1},
        {Road::boardPaysAnewAgain, "", false, 1},
        {Road::boardPaysAnewAgain, "PAYCARD", false, 1},
        {Road::boardPaysAnewAgain, "PAYCARD", true, 1},
        {Road::boardPaysAnewAgain, "QVRPAYMGET", false, 1},
        {Road::historyPaysAnew, "PAYCARD", false, 1},
        {Road::historyPaysAnew, "PAYCARD", true, 1},
        {Road::historyPaysAnew, "QVRPAYMGET", false, 1},
        {Road::historyPaysAnewAgain, "", false, 1},
        {Road::historyPaysAnewAgain, "PAYCARD", false, 1},
        {Road::historyPaysAnewAgain, "PAYCARD", true, 1},
        {Road::historyPaysAnewAgain, "QVRPAYMGET", false, 1},
        {Road::editorPaysAnew, "DRCALLMOD", false, 1}, // the new payment, the change never saved
        {Road::editorPaysAnew, "DRCALLMOD", true, 1},
        {Road::editorPaysAnew, "QVRPAYMGET", false, 1},
        {Road::editorPaysAnewAgain, "", false, 1},
        {Road::editorPaysAnewAgain, "DRCALLMOD", false, 1},
        {Road::editorPaysAnewAgain, "DRCALLMOD", true, 1},
        {Road::editorPaysAnewAgain, "QVRPAYMGET", false, 1},
        {Road::editorToCash, "DRCALLMOD", false, 0}, // the change never saved: the call keeps it
        {Road::editorToCash, "DRCALLMOD", true, 1},
        {Road::editorToCash, "QVRPAYMGET", false, 1},
        {Road::editorToCashAgain, "", false, 0},
        {Road::editorToCashAgain, "DRCALLMOD", false, 0},
        {Road::editorToCashAgain, "DRCALLMOD", true, 1},
        {Road::editorToCashAgain, "QVRPAYMGET", false, 1},
        // The later steps of the chains.
        {Road::boardPaysAnew, "/card_cancel.php", false, 1},
        {Road::boardPaysAnew, "/card_cancel.php", true, -1},
        {Road::boardPaysAnew, "QVRPAYMCNCL", false, 0},
        {Road::boardPaysAnew, "QVRPAYMCNCL", true, 0},
        {Road::editorPaysAnew, "QVRPAYMCNCL", false, 0},
        {Road::editorToCash, "QVRPAYMCNCL", true, 0},
        // Cancelled at the gateway: a restart marks the record and never asks the gateway again.
        {Road::boardRefund, "QVRPAYMCNCL", false, 0},
        {Road::boardRefund, "QVRPAYMCNCL", true, 0},
        {Road::customerScreen, "QVRPAYMCNCL", false, 0},
        {Road::customerScreen, "QVRPAYMCNCL", true, 0},
        // 재접수: the call's payment journaled before it goes; registered again in place, the
        // call no longer holds it and it is cancelled; as a new order the done call keeps it.
        {Road::boardReApply, "DRCALLREG", false, 0},
        {Road::boardReApply, "DRCALLREG", true, 0},
        {Road::boardReApplyInPlace, "DRCALLREG", false, 0},
        {Road::boardReApplyInPlace, "DRCALLREG", true, 1},
        {Road::boardReApplyInPlace, "QVRPAYMGET", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("road ") + std::to_string(int(c.road)) + ", crash at "
                     + (*c.key ? c.key : "the question to send it again")
                     + (c.acted ? " (acted on)" : " (never reached)"));
        startAfresh();
        const int dropped = runToCrash(c.road, c.key, c.acted);
        if (HasFatalFailure())
            return;
        if (dropped != 0) {
            EXPECT_TRUE(journaledAtCrash(dropped)) << "payment " << dropped << ", which the write takes off the call";
        }
        EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "the journal brought the chain back";
        operatorSettlesEveryHold();
        if (c.cancelsAfter >= 0) {
            EXPECT_EQ(sent("/card_cancel.php"), c.cancelsAfter) << m_shown.join(u'|').toStdString();
        }
        expectReconciled();
    }
}

// A charge cut by a crash at its PAYCARD, the call's cancellation received before the restart
// takes the charge up: stored before, the charge stays on the call for the call's 취소 and the
// payment it replaced is cancelled; never stored, it is offered for cancel and never applied.
TEST_F(MoneyCrashTest, AChargeTakenUpAfterTheCallsCancellationWasReceivedIsNeverApplied)
{
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "PAYCARD stored" : "PAYCARD never reached");
        startAfresh();
        const DrCall call = paidCall(false);
        const int earlier = call.payment->idpaymentresult;
        const int card = int(call.payment->card);
        const auto fresh = unappliedPayment(card + card / 10, card / 10);
        ASSERT_TRUE(fresh);
        crashAt("PAYCARD", stored);
        m_board->applyPayment({call.iddrcall, call.payment->idpayment, earlier, *fresh}, {});
        ASSERT_TRUE(waitFor([&] { return m_server.crashed(); }));
        settle();
        restartAfterCrash();
        ASSERT_TRUE(cancelReceivedMeanwhile(call.iddrcall));
        m_server.clearRequests();
        operatorSettlesEveryHold();

        const auto now = savedCall(call.iddrcall);
        ASSERT_TRUE(now && now->payment);
        EXPECT_EQ(now->state, 6);
        EXPECT_EQ(sent("PAYCARD") + sent("DRCALLMOD"), 0);
        EXPECT_EQ(now->payment->idpaymentresult, stored ? fresh->idpaymentresult : earlier);
        EXPECT_EQ(approvalCancelled(fresh->authno), !stored) << m_shown.join(u'|').toStdString();
        const auto *replaced = record(earlier);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(approvalCancelled(replaced->result.authno), stored);
        expectReconciled();
    }
}

// A chain cut by a crash, and a second chain on the same call after the restart: the second
// starts only once the first's hold is settled, and one payment pays the call in the end.
TEST_F(MoneyCrashTest, ASecondPaymentOfTheCallAfterARestartSettlesTheCrashedChainFirst)
{
    const DrCall call = paidCall(false);
    const int card = int(call.payment->card);
    const auto second = unappliedPayment(card + card / 10, card / 10);
    const auto third = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(second && third);
    crashAt("QVRPAYMGET", false); // the second pays the call; the first is not cancelled yet
    m_board->applyPayment({call.iddrcall, call.payment->idpayment, call.payment->idpaymentresult, *second}, {});
    ASSERT_TRUE(waitFor([&] { return m_server.crashed(); }));
    restartAfterCrash();

    overScreen(historyHost());
    m_server.clearRequests();
    EXPECT_TRUE(m_history->settleFirst(call.iddrcall, second->idpaymentresult)) << "no second chain yet";
    EXPECT_TRUE(sent().empty());
    settle(); // "먼저 이 결제를 정리하시겠습니까?" yes: the first payment is cancelled
    ASSERT_FALSE(DataHome::hasPendingCardPayment()) << m_shown.join(u'|').toStdString();
    EXPECT_EQ(record(call.payment->idpaymentresult)->result.state, 0);

    EXPECT_FALSE(m_history->settleFirst(call.iddrcall, second->idpaymentresult));
    m_history->applyPayment({call.iddrcall, call.payment->idpayment, second->idpaymentresult, *third}, {});
    settle();
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    EXPECT_EQ(savedCall(call.iddrcall)->payment->idpaymentresult, third->idpaymentresult);
    EXPECT_EQ(record(second->idpaymentresult)->result.state, 0);
    expectReconciled();
}

} // namespace
} // namespace tavlin::money
