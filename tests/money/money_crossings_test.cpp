#include <gtest/gtest.h>

#include "money_screens_harness.h"

#include "core/editor/call_view_controller.h"

namespace tavlin::money {
namespace {

using testing::waitFor;

// Chains that cross: the call board and the customer payment screen on one payment, and
// chains of the editor and of the customer payment screen cut by a restart.
class MoneyCrossingsTest : public MoneyScreensHarness
{
protected:
    int journalStepCount(const QString &step, int iddrcall) const
    {
        int n = 0;
        for (const auto &v : journal().value(QStringLiteral("open")).toArray())
            if (v.toObject().value(QStringLiteral("step")).toString() == step
                && v.toObject().value(QStringLiteral("iddrcall")).toInt() == iddrcall)
                ++n;
        return n;
    }
    bool askedToCancel(const RecordingHost &host) const
    {
        for (const auto &q : host.questions)
            if (q.text == QStringLiteral("결제를 취소하시겠습니까?"))
                return true;
        return false;
    }
};

// The board pays a call anew; the payment it replaces is no call's any more and its cancel
// is held. The customer payment screen lists that payment as "취소필요": its cancel starts
// no second chain, while the board works on it and after the board has ended.
TEST_F(MoneyCrossingsTest, TheBoardHoldsAReplacedPaymentAndTheCustomerPaymentScreenSettlesItFirst)
{
    const DrCall call = paidCall(false);
    const int old = call.payment->idpaymentresult;
    const int card = int(call.payment->card);
    const auto fresh = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(fresh);
    m_server.planFaults("/card_cancel.php", {Fault::status502});
    m_board->applyPayment({call.iddrcall, call.payment->idpayment, old, *fresh}, {});
    ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
    settleRequests();
    ASSERT_TRUE(m_board->hasHeld()) << boardHost().lastQuestion().toStdString();
    const QString oldApproval = QString::fromStdString(authnoOf(old));

    // While the board's run holds it, the screen names it and sends nothing.
    CustomerPaymentController &screen = openCustomerScreen(old);
    ASSERT_TRUE(screen.showsCancel()) << "no call pays it: listed as to be cancelled";
    m_server.clearRequests();
    screen.cancelPaymentSelected();
    settleRequests();
    EXPECT_FALSE(askedToCancel(customerHost()));
    EXPECT_TRUE(customerHost().lastAlert().contains(oldApproval)) << customerHost().lastAlert().toStdString();
    EXPECT_TRUE(customerHost().lastAlert().contains(QStringLiteral("먼저 마치세요")));
    EXPECT_EQ(m_customerGatewayCalls, 0);
    EXPECT_TRUE(sent().empty());

    // The board is left with it held; the screen now offers to settle it first, and does.
    no(boardHost());
    no(boardHost());
    m_board.reset();
    boardHost().end();
    screen.cancelPaymentSelected();
    EXPECT_FALSE(askedToCancel(customerHost()));
    EXPECT_TRUE(customerHost().lastQuestion().contains(QStringLiteral("먼저 이 결제를 정리"))) << customerHost().lastQuestion().toStdString();
    EXPECT_TRUE(customerHost().lastQuestion().contains(QStringLiteral("호출 %1").arg(call.iddrcall)));
    yes(customerHost());
    ASSERT_TRUE(waitFor([&] { return customerHost().lastQuestion().contains(QStringLiteral("취소하시겠습니까")); }));
    EXPECT_FALSE(screen.mayLeave()) << "the chain it took up keeps the screen";
    yes(customerHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_FALSE(askedToCancel(customerHost()));
    EXPECT_EQ(sent("/card_cancel.php"), 1) << "one cancel of one chain";
    EXPECT_EQ(record(old)->result.state, 0);
    EXPECT_EQ(savedCall(call.iddrcall)->payment->idpaymentresult, fresh->idpaymentresult);
    EXPECT_TRUE(screen.mayLeave());
    expectReconciled();
}

// The other way round: the screen's cancel is held (its answer lost), and the board's 결제
// would apply that payment to a call.
TEST_F(MoneyCrossingsTest, APaymentTheCustomerPaymentScreenIsCancellingIsNeverAppliedByTheBoard)
{
    const auto paid = unappliedPayment();
    ASSERT_TRUE(paid);
    const DrCall call = paidCall(false);
    CustomerPaymentController &screen = openCustomerScreen(paid->idpaymentresult);
    m_server.planFaults("/card_cancel.php", {Fault::lose});
    screen.cancelPaymentSelected();
    yes(customerHost());
    ASSERT_TRUE(waitFor([&] { return !screen.heldApproval().isEmpty() && !customerHost().alerts.isEmpty(); }));
    settleRequests();
    ASSERT_TRUE(approvalCancelled(paid->authno)) << "the gateway cancelled it, the answer was lost";

    m_server.clearRequests();
    m_board->applyPayment({call.iddrcall, call.payment->idpayment, call.payment->idpaymentresult, *paid}, {});
    settleRequests();
    EXPECT_EQ(sent("PAYCARD"), 0);
    EXPECT_EQ(sent("/card_cancel.php"), 0) << "the call's own payment stays";
    EXPECT_TRUE(boardHost().lastAlert().contains(QString::fromStdString(paid->authno))) << boardHost().lastAlert().toStdString();

    screen.resolve(); // the operator sees it cancelled at the gateway
    yes(customerHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_EQ(record(paid->idpaymentresult)->result.state, 0);
    EXPECT_EQ(savedCall(call.iddrcall)->payment->idpaymentresult, call.payment->idpaymentresult);
    expectReconciled();
}

// The editor changes a card-paid call to cash; the old payment's cancel is left unknown (the
// gateway did cancel it) and the process ends. After the restart the hold comes back with its
// call: a money action on the call settles it first. The gateway refuses a second cancel; the
// operator sees it cancelled there and the record is marked.
TEST_F(MoneyCrossingsTest, AnEditorsCardCancelCutByARestartComesBackWithItsCall)
{
    const auto saved = paidSavedCall();
    ASSERT_TRUE(saved && saved->payment);
    const int old = saved->payment->idpaymentresult;
    auto editor = openEditor(*saved);
    ASSERT_TRUE(runUntil([&] { return editor->customer().has_value(); }));
    m_server.planFaults("/card_cancel.php", {Fault::lose});
    m_yes = false; // no retry: the payment stays held
    editor->onPayTypeSelect(1);
    editor->onModifySelect();
    settle();
    ASSERT_EQ(editor->unresolved(), call_editor::DrCallViewController::Unresolved::oldPayment) << m_shown.join(u'|').toStdString();
    EXPECT_EQ(journalStepCount(held_step::settle, saved->iddrcall), 1) << "journaled with its call";
    editor->dispose();
    editor.reset();

    restart();
    m_yes = true;
    ASSERT_TRUE(DataHome::hasPendingCardPayment());
    ASSERT_EQ(m_board->heldApprovals().size(), 1);
    EXPECT_TRUE(m_board->heldApprovals()[0].contains(QStringLiteral("호출 %1").arg(saved->iddrcall)))
        << m_board->heldApprovals()[0].toStdString();
    m_server.clearRequests();
    m_board->cancelCall(saved->iddrcall, 0, {});
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("먼저 이 결제를 정리"))) << boardHost().lastQuestion().toStdString();
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return boardHost().lastQuestion().contains(QStringLiteral("취소하시겠습니까")); }));
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return boardHost().lastQuestion().contains(QStringLiteral("다시 시도")); }));
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("결제를 취소할 수 없습니다.[이미 취소된 거래]")))
        << boardHost().lastQuestion().toStdString();
    EXPECT_EQ(record(old)->result.state, 1) << "nothing recorded on a refusal";
    no(boardHost());
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("취소된 것을 직접 확인하셨습니까")));
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_EQ(sent("DRCALLCANCEL"), 0) << "the call itself was not touched";
    EXPECT_EQ(sent("/card_cancel.php"), 1);
    EXPECT_EQ(record(old)->result.state, 0);
    expectReconciled();
}

// The customer payment screen's cancel went through at the gateway, its record could not be
// marked, and the process ended. After the restart only the record is marked.
TEST_F(MoneyCrossingsTest, ACustomerPaymentScreensCancelCutByARestartOnlyMarksTheRecord)
{
    const auto paid = unappliedPayment();
    ASSERT_TRUE(paid);
    CustomerPaymentController &screen = openCustomerScreen(paid->idpaymentresult);
    m_server.planFaults("QVRPAYMCNCL", {Fault::refuse});
    screen.cancelPaymentSelected();
    yes(customerHost());
    ASSERT_TRUE(waitFor([&] { return !screen.heldApproval().isEmpty() && !customerHost().alerts.isEmpty(); }));
    settleRequests();
    ASSERT_TRUE(approvalCancelled(paid->authno));
    EXPECT_EQ(journalStepCount(held_step::record, 0), 1);

    restart();
    ASSERT_EQ(m_board->heldApprovals().size(), 1);
    EXPECT_TRUE(m_board->heldApprovals()[0].contains(QString::fromStdString(paid->authno)));
    m_server.clearRequests();
    m_board->resolve();
    ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
    settleRequests();
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("서버 기록을 취소로"))) << boardHost().lastQuestion().toStdString();
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_EQ(sent("/card_cancel.php"), 0) << "the gateway is not asked again";
    EXPECT_EQ(sent("QVRPAYMCNCL"), 1);
    EXPECT_EQ(record(paid->idpaymentresult)->result.state, 0);
    m_unappliedMayStand = true;
    expectReconciled();
}

// A new call paid by card is saved, its reply lost and its look-up refused; the operator
// leaves the payment held and the process ends. After the restart the hold knows no call:
// the branches' unused payments tell whether a call took it. Stored, the call keeps it;
// never stored, it is offered for cancelling.
TEST_F(MoneyCrossingsTest, ACardPaidNewCallWhoseSaveWentUnansweredIsSortedOutAfterARestart)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "not stored");
        cleanUp();
        restart();
        auto editor = regularsCall();
        editor->onPayTypeSelect(2);
        payByCard(*editor);
        ASSERT_TRUE(editor->isPaid()) << m_shown.join(u'|').toStdString();
        const int paid = editor->paymentResult()->idpaymentresult;
        m_server.planFaults("DRCALLREG", {stored ? Fault::lose : Fault::status502});
        m_server.planFaults("CALLLISTGET", {Fault::lose});
        m_yes = false; // neither looked up again nor sent again: the payment stays held
        editor->onRegisterSelect(1);
        settle();
        ASSERT_TRUE(DataHome::hasPendingCardPayment()) << m_shown.join(u'|').toStdString();
        editor->dispose();
        editor.reset();

        restart();
        m_yes = true;
        ASSERT_TRUE(DataHome::hasPendingCardPayment());
        m_server.clearRequests();
        m_board->resolve();
        settleRequests();
        if (!stored) {
            ASSERT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("취소하시겠습니까"))) << boardHost().lastQuestion().toStdString();
            yes(boardHost());
        }
        ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }))
            << boardHost().lastQuestion().toStdString() << " | " << boardHost().lastAlert().toStdString() << " | "
            << m_board->heldApprovals().join(u',').toStdString();
        settleRequests();
        EXPECT_EQ(sent("/card_cancel.php"), stored ? 0 : 1) << "a payment a call holds is never cancelled";
        EXPECT_EQ(record(paid)->result.state, stored ? 1 : 0);
        expectReconciled();
    }
}

} // namespace
} // namespace tavlin::money
