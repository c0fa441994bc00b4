#include <gtest/gtest.h>

#include "money_screens_harness.h"

#include "core/editor/call_view_controller.h"

namespace tavlin::money {
namespace {

using call_editor::DrCallViewController;
using testing::waitFor;

// The process ends at one request of a money chain, that request acted on or not; the next
// start finds the journal as it was on disk when the request left, and the operator settles
// every hold from a money screen.
class MoneyCrashTest : public MoneyScreensHarness
{
protected:
    // The roads that end at a crash point.
    enum class Road {
        boardPaysAnew,   // the board's 결제 on a card-paid call: PAYCARD, then the old payment cancelled
        historyPaysAnew, // the same from the customer call history
        editorPaysAnew,  // the editor raises a card-paid call's fare and pays anew: DRCALLMOD
        editorToCash,    // the editor takes a card-paid call off the card: DRCALLMOD
        boardRefund,     // 환불 of a done card-paid call
        customerScreen,  // a payment tied to no call cancelled on the customer payment screen
    };

    // Runs the road until the process ends at the crash point, then restarts it.
    void runToCrash(Road road, const std::string &key, bool acted)
    {
        std::unique_ptr<DrCallViewController> editor;
        switch (road) {
        case Road::boardPaysAnew:
        case Road::historyPaysAnew: {
            const DrCall call = paidCall(false);
            const int card = int(call.payment->card);
            const auto fresh = unappliedPayment(card + card / 10, card / 10);
            ASSERT_TRUE(fresh);
            crashAt(key, acted);
            CallMoney &money = road == Road::boardPaysAnew ? *m_board : *m_history;
            money.applyPayment({call.iddrcall, call.payment->idpayment, call.payment->idpaymentresult, *fresh}, {});
            break;
        }
        case Road::editorPaysAnew:
        case Road::editorToCash: {
            const auto saved = paidSavedCall();
            ASSERT_TRUE(saved && saved->payment);
            editor = openEditor(*saved);
            ASSERT_TRUE(runUntil([&] { return editor->customer().has_value(); }));
            if (road == Road::editorToCash) {
                editor->onPayTypeSelect(1);
            } else {
                editor->setAmountText(call_editor::feeIndex, QString::number(saved->payment->fee + 5000));
                editor->onAmountFocusLost(call_editor::feeIndex);
                ASSERT_FALSE(editor->keepsPaidCard());
                payByCard(*editor);
                ASSERT_TRUE(editor->isPaid()) << m_shown.join(u'|').toStdString();
                m_panels.clear();
            }
            crashAt(key, acted);
            editor->onModifySelect();
            break;
        }
        case Road::boardRefund: {
            const DrCall call = paidCall(true);
            crashAt(key, acted);
            m_board->refund(call.iddrcall, call.payment->idpaymentresult, {});
            answer(boardHost(), true);
            break;
        }
        case Road::customerScreen: {
            const auto paid = unappliedPayment();
            ASSERT_TRUE(paid);
            CustomerPaymentController &screen = openCustomerScreen(paid->idpaymentresult);
            crashAt(key, acted);
            screen.cancelPaymentSelected();
            answer(customerHost(), true);
            m_unappliedMayStand = true; // listed as "취소필요" when it is not cancelled
            break;
        }
        }
        ASSERT_TRUE(waitFor([&] { return m_server.crashed(); })) << key;
        settle();
        if (editor)
            editor->dispose();
        editor.reset();
        m_customer.reset();
        restartAfterCrash();
    }
};

TEST_F(MoneyCrashTest, AfterACrashAtAnyStepOfAChainTheRestartSettlesEveryApprovalOnce)
{
    const struct
    {
        Road road;
        const char *key;
        bool acted;
        int cancelsAfter; // gateway cancels sent after the restart; -1: not counted
    } cases[] = {
        // The payment it replaces is held beside the new one before the write that drops it.
        {Road::boardPaysAnew, "PAYCARD", false, 1},
        {Road::boardPaysAnew, "PAYCARD", true, 1},
        {Road::boardPaysAnew, "QVRPAYMGET", false, 1},
        {Road::boardPaysAnew, "/card_cancel.php", false, 1},
        {Road::boardPaysAnew, "/card_cancel.php", true, -1},
        {Road::boardPaysAnew, "QVRPAYMCNCL", false, 0},
        {Road::boardPaysAnew, "QVRPAYMCNCL", true, 0},
        {Road::historyPaysAnew, "PAYCARD", true, 1},
        {Road::historyPaysAnew, "QVRPAYMGET", false, 1},
        {Road::editorPaysAnew, "DRCALLMOD", false, 1}, // the new payment, the change never saved
        {Road::editorPaysAnew, "DRCALLMOD", true, 1},
        {Road::editorPaysAnew, "QVRPAYMGET", false, 1},
        {Road::editorPaysAnew, "QVRPAYMCNCL", false, 0},
        {Road::editorToCash, "DRCALLMOD", false, 0},
        {Road::editorToCash, "DRCALLMOD", true, 1},
        {Road::editorToCash, "QVRPAYMCNCL", true, 0},
        // Cancelled at the gateway: a restart marks the record and never asks the gateway again.
        {Road::boardRefund, "QVRPAYMCNCL", false, 0},
        {Road::boardRefund, "QVRPAYMCNCL", true, 0},
        {Road::customerScreen, "QVRPAYMCNCL", false, 0},
        {Road::customerScreen, "QVRPAYMCNCL", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("road ") + std::to_string(int(c.road)) + ", crash at " + c.key
                     + (c.acted ? " (acted on)" : " (never reached)"));
        cleanUp();
        QFile::remove(journalPath()); // each case on a journal of its own
        restart();
        runToCrash(c.road, c.key, c.acted);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(DataHome::hasPendingCardPayment()) << "the journal brought the chain back";
        operatorSettlesEveryHold();
        if (c.cancelsAfter >= 0) {
            EXPECT_EQ(sent("/card_cancel.php"), c.cancelsAfter) << m_shown.join(u'|').toStdString();
        }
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
