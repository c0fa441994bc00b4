#include <gtest/gtest.h>

#include "money_screens_harness.h"

#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_money.h"
#include "core/customers/customer_call_controller.h"
#include "core/editor/call_view_controller.h"
#include "demo/demo_reply.h"
#include "left_registration.h"

#include <chrono>

namespace tavlin::money {
namespace {

using testing::RecordingHost;
using testing::waitFor;

class MoneyHoldsTest : public MoneyScreensHarness
{
protected:
    // The journal's folder is a plain file from the next start on.
    void journalCannotBeWritten()
    {
        QFile plain(QDir(HeldPayments::folder).filePath(QStringLiteral("plain")));
        QDir().mkpath(HeldPayments::folder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        HeldPayments::folder = plain.fileName() + QStringLiteral("/journal");
        restart();
    }
    // No PAYCARD went: the call keeps `onCall`, and the charge stays held, named in the
    // question beside the payment the call holds.
    void expectHeldBeside(const QString &question, int iddrcall, const PaymentResult &charge,
                          const PaymentResult &onCall)
    {
        EXPECT_EQ(sent("PAYCARD"), 0) << question.toStdString();
        EXPECT_EQ(savedCall(iddrcall)->payment->idpaymentresult, onCall.idpaymentresult);
        EXPECT_TRUE(heldPaymentHolder(0, charge.idpaymentresult).has_value()) << "the charge stays held";
        for (const QString &name : {QString::fromStdString(charge.authno), QString::fromStdString(onCall.authno),
                                    QString::number(onCall.idpaymentresult)})
            EXPECT_TRUE(question.contains(name)) << name.toStdString() << " in " << question.toStdString();
    }
};

// A row of a table that starts afresh begins with nothing the row before left: no hold, no
// registration left unknown, though both were journaled. Otherwise each row reloads what the
// rows before it left, and passes or fails for their sake.
TEST_F(MoneyHoldsTest, AFreshStartKeepsNothingTheCaseBeforeLeft)
{
    const quint64 holder = DataHome::newPaymentHolder();
    DataHome::holdCardPayment(holder, {4242, QStringLiteral("30014242"), QStringLiteral("ORDER-4242"), 22000});
    UnknownRegistrations::keep(testing::leftRegistration(11, 101));
    ASSERT_TRUE(HeldPayments::lastWriteOk() && UnknownRegistrations::lastWriteOk());
    startAfresh();
    EXPECT_FALSE(UnknownRegistrations::any()) << UnknownRegistrations::allNames().join(u',').toStdString();
    EXPECT_TRUE(DataHome::pendingCardPayments.value().empty());
}

TEST_F(MoneyHoldsTest, ARefundWhoseCardCancelIsLostComesBackAfterARestartAndIsFinished)
{
    // The gateway was never reached: the call is refunded, the card is still charged.
    const DrCall call = refundHeldAtTheGateway(Fault::status502);
    const int paid = call.payment->idpaymentresult;
    const QJsonArray open = journal().value(QStringLiteral("open")).toArray();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].toObject().value(QStringLiteral("iddrcall")).toInt(), call.iddrcall);
    EXPECT_EQ(open[0].toObject().value(QStringLiteral("idpaymentresult")).toInt(), paid);

    restart();
    ASSERT_TRUE(DataHome::hasPendingCardPayment()) << "back before any new money action";
    EXPECT_TRUE(m_journalAlert.contains(QString::fromStdString(authnoOf(paid))) || m_journalAlert.contains(QString::number(paid)))
        << m_journalAlert.toStdString();
    ASSERT_EQ(m_board->heldApprovals().size(), 1) << "the board's chip names it";
    EXPECT_TRUE(m_board->heldApprovals()[0].contains(QStringLiteral("호출 %1").arg(call.iddrcall)));

    // A new money action on the call first names the held payment.
    m_server.clearRequests();
    m_board->cancelCall(call.iddrcall, paid, {});
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("먼저 이 결제를 정리"))) << boardHost().lastQuestion().toStdString();
    EXPECT_TRUE(sent().empty());
    yes(boardHost()); // settle it first: looked up, the call reads refunded
    ASSERT_TRUE(waitFor([&] { return boardHost().lastQuestion().contains(QStringLiteral("환불되었습니다")); }))
        << boardHost().lastQuestion().toStdString();
    EXPECT_FALSE(boardHost().lastQuestion().contains(QStringLiteral("적용하시겠습니까")));
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_EQ(approvalCancelled(authnoOf(paid)), true);
    EXPECT_EQ(record(paid)->result.state, 0);
    EXPECT_TRUE(journal().value(QStringLiteral("open")).toArray().isEmpty()) << "a settled chain leaves the journal";
    expectReconciled();
}

TEST_F(MoneyHoldsTest, ACallCancelStoppedAfterTheGatewayIsCancelledWithItsPaymentAfterARestart)
{
    const DrCall call = paidCall(false);
    const int paid = call.payment->idpaymentresult;
    m_server.planFaults("DRCALLCANCEL", {Fault::refuse});
    m_board->cancelCall(call.iddrcall, paid, {});
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return boardHost().questions.size() >= 2; }));
    settleRequests();
    ASSERT_EQ(approvalCancelled(authnoOf(paid)), true);

    restart();
    m_server.clearRequests();
    m_board->resolve();
    ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
    settleRequests();
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("호출은 취소되지 않았습니다")))
        << boardHost().lastQuestion().toStdString();
    EXPECT_EQ(sent("/card_cancel.php"), 0) << "the gateway cancel is not asked twice";
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    const auto now = savedCall(call.iddrcall);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->state, 0);
    EXPECT_EQ(sent("DRCALLCANCEL"), 1);
    expectReconciled();
}

TEST_F(MoneyHoldsTest, AnAuthorisationLeftUnknownByACrashIsNamedByItsOrderAndSettledByHand)
{
    // The process ended with the authorisation at the gateway: only its order number is known.
    const auto paid = unappliedPayment();
    ASSERT_TRUE(paid);
    DataHome::PendingCardPayment inFlight{0, {}, QString::fromStdString(m_orderNos.back()), 22000};
    DataHome::holdCardPayment(DataHome::newPaymentHolder(), inFlight);
    ASSERT_TRUE(HeldPayments::lastWriteOk());
    // Its registration and the record are someone else's; here only the approval counts.
    restart();
    EXPECT_TRUE(m_journalAlert.contains(QString::fromStdString(m_orderNos.back()))) << m_journalAlert.toStdString();
    m_board->resolve();
    EXPECT_TRUE(boardHost().lastQuestion().contains(QString::fromStdString(m_orderNos.back())));
    no(boardHost());
    EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "a no keeps it held";
    ASSERT_EQ(m_board->heldApprovals().size(), 1);
    EXPECT_TRUE(m_board->heldApprovals()[0].contains(QString::fromStdString(m_orderNos.back())))
        << "the chip still names it by its order: " << m_board->heldApprovals()[0].toStdString();
    m_board->resolve();
    yes(boardHost());
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    const QJsonArray byHand = journal().value(QStringLiteral("byHand")).toArray();
    ASSERT_EQ(byHand.size(), 1);
    EXPECT_EQ(byHand[0].toObject().value(QStringLiteral("orderNo")).toString().toStdString(), m_orderNos.back());
}

// An unfinished refund reads the same after a restart as before it, whichever step it
// stopped at: the refund itself went through but its payment could not be read, or the
// gateway's cancel of the payment was lost.
TEST_F(MoneyHoldsTest, AnUnfinishedRefundIsNamedAfterARestartAsBefore)
{
    const DrCall unread = paidCall(true);
    const DrCall cancelLost = paidCall(true);
    const struct { const DrCall &call; const char *key; } stops[] = {
        {unread, "QVRPAYMGET"},
        {cancelLost, "/card_cancel.php"},
    };
    for (const auto &stop : stops) {
        const auto asked = boardHost().questions.size();
        m_server.planFaults(stop.key, {Fault::status502});
        m_board->refund(stop.call.iddrcall, stop.call.payment->idpaymentresult, {});
        yes(boardHost());
        ASSERT_TRUE(waitFor([&] { return boardHost().questions.size() >= asked + 2; })) << stop.key;
        settleRequests();
    }

    QStringList before = m_board->heldApprovals();
    ASSERT_EQ(before.size(), 2) << before.join(u'|').toStdString();
    before.sort();
    for (const DrCall &call : {unread, cancelLost})
        EXPECT_EQ(before.filter(QStringLiteral("호출 %1 환불 미완료").arg(call.iddrcall)).size(), 1)
            << before.join(u'|').toStdString();

    restart();
    QStringList after = m_board->heldApprovals();
    after.sort();
    EXPECT_EQ(after, before);
    for (const QString &name : std::as_const(before))
        EXPECT_TRUE(m_journalAlert.contains(QStringLiteral("- ") + name)) << m_journalAlert.toStdString();
}

TEST_F(MoneyHoldsTest, EveryHeldPaymentOffersRetryAndAConfirmationByHand)
{
    m_demo.setGatewayFaults({.refuseCancel = true});
    const DrCall call = refundHeldAtTheGateway(Fault::none);
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("다시 시도"))) << boardHost().lastQuestion().toStdString();
    ASSERT_EQ(m_board->heldApprovals().size(), 1);
    EXPECT_TRUE(m_board->heldApprovals()[0].contains(QStringLiteral("호출 %1 환불 미완료").arg(call.iddrcall)))
        << m_board->heldApprovals()[0].toStdString();

    no(boardHost()); // no retry: the by-hand way out is offered
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("직접 확인하셨습니까"))) << boardHost().lastQuestion().toStdString();
    no(boardHost());
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
    m_board->resolve(); // the chip asks again
    EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("다시 시도")));
    no(boardHost());
    yes(boardHost());
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
    EXPECT_FALSE(m_board->hasHeld());
    EXPECT_EQ(journal().value(QStringLiteral("byHand")).toArray().size(), 1) << "written to the journal";
}

// "Confirmed at the gateway by hand" of a cancel: the server's record is made to agree with
// what the chain would have written after "0000"; a write that fails keeps the hold.
TEST_F(MoneyHoldsTest, ACancelConfirmedAtTheGatewayByHandIsWrittenToTheServerBeforeTheHoldGoes)
{
    const struct
    {
        const char *name;
        bool refund; // 환불 (the record is marked) or 취소 (the call is cancelled with its payment)
        bool writeRefusedOnce;
    } cases[] = {
        {"refund", true, false},
        {"refund, the record's write refused once", true, true},
        {"cancel", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DrCall call = paidCall(c.refund);
        const int paid = call.payment->idpaymentresult;
        // The gateway takes the cancel, its answer is lost; the operator will not say so yet.
        m_server.planFaults("/card_cancel.php", {Fault::lose});
        if (c.refund)
            m_board->refund(call.iddrcall, paid, {});
        else
            m_board->cancelCall(call.iddrcall, paid, {});
        yes(boardHost());
        ASSERT_TRUE(waitFor([&] { return boardHost().lastQuestion().contains(QStringLiteral("확인하셨습니까")); }));
        settleRequests();
        ASSERT_EQ(approvalCancelled(authnoOf(paid)), true);
        no(boardHost()); // not seen yet
        no(boardHost()); // no retry
        ASSERT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("취소된 것을 직접 확인하셨습니까")))
            << boardHost().lastQuestion().toStdString();
        if (c.writeRefusedOnce)
            m_server.planFaults("QVRPAYMCNCL", {Fault::refuse});
        m_server.clearRequests();
        yes(boardHost());
        if (c.writeRefusedOnce) {
            EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "the server disagrees: still held";
            EXPECT_EQ(record(paid)->result.state, 1);
            EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("다시 시도"))) << boardHost().lastQuestion().toStdString();
            yes(boardHost());
        }
        ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
        settleRequests();
        EXPECT_EQ(sent("/card_cancel.php"), 0);
        EXPECT_EQ(record(paid)->result.state, 0) << "the record agrees with the gateway";
        if (!c.refund) {
            EXPECT_EQ(sent("DRCALLCANCEL"), 1);
            EXPECT_EQ(savedCall(call.iddrcall)->state, 0);
        }
        EXPECT_FALSE(journal().value(QStringLiteral("byHand")).toArray().isEmpty()) << "noted as settled by hand";
        expectReconciled();
    }
}

// Only "0000" cancels: the demo gateway's own codes for a transaction it does not know or
// has cancelled before are refusals like any other, and the hold keeps its ways out.
TEST_F(MoneyHoldsTest, AnyAnswerButOkToACancelIsARefusalWithTheHoldsWaysOut)
{
    const struct
    {
        const char *name;
        bool cancelledBefore; // else unknown to the gateway
        const char *message;
    } cases[] = {
        {"cancelled before", true, "이미 취소된 거래"},
        {"no such transaction", false, "원거래 없음"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DrCall call = paidCall(true);
        const int paid = call.payment->idpaymentresult;
        if (c.cancelledBefore)
            ASSERT_TRUE(m_demo.cancelAtGatewaySite(m_orderNos.back()));
        else
            ASSERT_TRUE(m_demo.forgetAtGateway(authnoOf(paid)));
        m_board->refund(call.iddrcall, paid, {});
        yes(boardHost());
        ASSERT_TRUE(waitFor([&] { return boardHost().questions.size() >= 2; }));
        settleRequests();
        const QString refusal = QStringLiteral("결제를 취소할 수 없습니다.[%1]").arg(QString::fromUtf8(c.message));
        EXPECT_TRUE(boardHost().lastQuestion().contains(refusal)) << boardHost().lastQuestion().toStdString();
        EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("다시 시도")));
        EXPECT_EQ(sent("QVRPAYMCNCL"), 0) << "nothing is recorded on the gateway's word but \"0000\"";
        EXPECT_EQ(record(paid)->result.state, 1);
        ASSERT_TRUE(DataHome::hasPendingCardPayment());

        m_server.clearRequests();
        yes(boardHost()); // retried: refused again, still held
        EXPECT_EQ(sent("/card_cancel.php"), 1);
        EXPECT_TRUE(DataHome::hasPendingCardPayment());
        no(boardHost()); // no retry: the by-hand way out
        ASSERT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("취소된 것을 직접 확인하셨습니까")))
            << boardHost().lastQuestion().toStdString();
        yes(boardHost()); // the owed record is written, then the hold goes
        ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
        settleRequests();
        EXPECT_EQ(record(paid)->result.state, 0);
        EXPECT_EQ(sent("QVRPAYMCNCL"), 1);
        EXPECT_FALSE(journal().value(QStringLiteral("byHand")).toArray().isEmpty());
        expectReconciled();
    }
}

// A charge journaled on any road names its call and the call's payment record from the
// moment it is held: after a restart it is shown by its call, whose payment is looked up.
TEST_F(MoneyHoldsTest, EveryRoadsChargeIsJournaledWithItsCallAndLookedUpByItAfterARestart)
{
    enum class Road { board, history, editor };
    for (const Road road : {Road::board, Road::history, Road::editor}) {
        SCOPED_TRACE(int(road));
        startAfresh();
        auto saved = paidSavedCall();
        ASSERT_TRUE(saved && saved->payment);
        const int earlier = saved->payment->idpaymentresult;
        std::unique_ptr<call_editor::DrCallViewController> editor;
        DrCallListController list(*m_operator, DataHome::fieldDecoder());
        DrCallListMoney board(*m_operator, gatewayOf(), list);
        std::unique_ptr<CustomerCallController> history;
        QvrPaymentArgs args;
        switch (road) {
        case Road::board:
            board.onPaymentSelected(rowOf(*saved));
            settle();
            ASSERT_TRUE(board.paymentOverlay());
            args = *board.paymentOverlay();
            break;
        case Road::history: {
            // The fare grew after the payment: the card part is owed again.
            DrCall grown = *saved;
            grown.payment->fee += 5000;
            grown.payment->card += 5000;
            ASSERT_GE(ask([&](auto cb) { m_screen->host().commands().modifyDrCall(grown, cb); }).value("result", -1), 0);
            history = std::make_unique<CustomerCallController>(*m_operator, saved->idbranch, saved->idcustomer, QString());
            history->onLoadCallListSelected();
            ASSERT_TRUE(runUntil([&] { return history->model().rowOf(saved->iddrcall) >= 0; }));
            history->onCallSelected(saved->iddrcall, true);
            history->onPaymentSelected();
            ASSERT_TRUE(runUntil([&] { return history->paymentViewOpen(); }));
            args = history->paymentViewArgs();
            break;
        }
        case Road::editor:
            editor = openEditor(*saved);
            ASSERT_TRUE(runUntil([&] { return editor->customer().has_value(); }));
            editor->setAmountText(call_editor::feeIndex, QString::number(saved->payment->fee + 5000));
            editor->onAmountFocusLost(call_editor::feeIndex);
            editor->cardPaymentClicked();
            ASSERT_TRUE(editor->paymentOverlayVisible()) << m_shown.join(u'|').toStdString();
            args = editor->paymentViewArgs();
            break;
        }
        QvrPaymentViewState *view = openPaymentView(args, [](std::optional<PaymentResult>, std::optional<QString>, int) {});
        view->editCardBox(CardBox::cardNo1, QStringLiteral("4111-2222-3333-0003 09/29")); // the answer never comes
        view->onCardPaymentPressed();
        settle();
        ASSERT_EQ(view->stage(), QvrPaymentViewState::Stage::outcomeUnknown) << m_shown.join(u'|').toStdString();
        const QJsonArray open = journal().value(QStringLiteral("open")).toArray();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(open[0].toObject().value(QStringLiteral("iddrcall")).toInt(), saved->iddrcall);
        EXPECT_EQ(open[0].toObject().value(QStringLiteral("idpayment")).toInt(), saved->payment->idpayment);
        if (editor)
            editor->dispose();
        editor.reset();
        history.reset();

        restart();
        ASSERT_EQ(m_board->heldApprovals().size(), 1);
        EXPECT_TRUE(m_board->heldApprovals()[0].contains(QStringLiteral("호출 %1").arg(saved->iddrcall)))
            << m_board->heldApprovals()[0].toStdString();
        m_board->resolve();
        ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
        EXPECT_TRUE(boardHost().lastQuestion().contains(
            QStringLiteral("호출 %1에는 결제번호 %2의 결제가 적용되어 있습니다.").arg(saved->iddrcall).arg(earlier)))
            << boardHost().lastQuestion().toStdString();
        ASSERT_TRUE(m_demo.cancelAtGatewaySite(m_orderNos.back())); // the operator looks it up there
        yes(boardHost());
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        if (road == Road::history) {
            // The call goes back to the fare its payment paid.
            DrCall back = *savedCall(saved->iddrcall);
            back.payment->fee -= 5000;
            back.payment->card -= 5000;
            ask([&](auto cb) { m_screen->host().commands().modifyDrCall(back, cb); });
        }
        expectReconciled();
    }
}

TEST_F(MoneyHoldsTest, TheSeededCallsOfTheDemoOfficeAreKnownToItsGateway)
{
    // A done call of the demo's own seed, paid by card before this run began.
    const auto ledger = m_demo.ledger();
    const standin::DemoStore::Ledger::CallMoney *seeded = nullptr;
    for (const auto &c : ledger.calls)
        if (c.state == 4 && c.payment.idpaymentresult != 0 && c.payment.state == 1)
            seeded = &c;
    ASSERT_TRUE(seeded);
    const int paid = seeded->payment.idpaymentresult;
    m_board->refund(seeded->iddrcall, paid, {});
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return !boardHost().notices.isEmpty() || !boardHost().alerts.isEmpty()
                                     || boardHost().questions.size() >= 2; }));
    settleRequests();
    EXPECT_EQ(boardHost().notices, QStringList{QStringLiteral("환불하였습니다")})
        << boardHost().lastQuestion().toStdString();
    EXPECT_EQ(approvalCancelled(authnoOf(paid)), true);
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

// Two screens on one call: the board and the customer call history, in both orders.
TEST_F(MoneyHoldsTest, WhileOneScreenHoldsACallsPaymentTheOtherStartsNoMoneyActionOnIt)
{
    for (const bool boardFirst : {true, false}) {
        SCOPED_TRACE(boardFirst ? "board first" : "history first");
        CallMoney &first = boardFirst ? *m_board : *m_history;
        CallMoney &second = boardFirst ? *m_history : *m_board;
        RecordingHost &firstHost = boardFirst ? boardHost() : historyHost();
        RecordingHost &secondHost = boardFirst ? historyHost() : boardHost();

        const DrCall call = paidCall(true);
        const int paid = call.payment->idpaymentresult;
        m_server.planFaults("QVRPAYMCNCL", {Fault::refuse});
        first.refund(call.iddrcall, paid, {});
        yes(firstHost);
        ASSERT_TRUE(waitFor([&] { return first.hasHeld(); }));
        settleRequests();
        m_server.clearRequests();

        second.cancelCall(call.iddrcall, paid, {});
        EXPECT_TRUE(secondHost.lastAlert().contains(QString::fromStdString(authnoOf(paid))))
            << secondHost.lastAlert().toStdString();
        EXPECT_TRUE(secondHost.lastAlert().contains(QStringLiteral("먼저 마치세요")));
        second.refund(call.iddrcall, paid, {});
        EXPECT_TRUE(sent().empty()) << "nothing reaches the server or the gateway";
        // The call's editor takes no new payment either.
        auto editor = openEditor(*savedCall(call.iddrcall));
        editor->cardPaymentClicked();
        settle();
        EXPECT_FALSE(editor->paymentOverlayVisible());
        EXPECT_TRUE(m_shown.join(u'\n').contains(QStringLiteral("먼저 정리하세요"))) << m_shown.join(u'|').toStdString();
        editor->dispose();
        for (const std::string key : {"DRCALLCANCEL", "DRCALLREFUND", "/card_cancel.php", "/card_auth.php"})
            EXPECT_EQ(sent(key), 0) << key;

        first.resolve();
        yes(firstHost);
        ASSERT_TRUE(waitFor([&] { return !first.hasHeld(); }));
        settleRequests();
        expectReconciled();
    }
}

// The board's screen is left mid-chain: its hold stays, and the next screen takes it up.
TEST_F(MoneyHoldsTest, AScreenLeftMidChainLeavesItsHoldToTheNextScreen)
{
    const DrCall call = refundHeldAtTheGateway(Fault::status502);
    const int paid = call.payment->idpaymentresult;
    m_board.reset();
    boardHost().end();
    ASSERT_TRUE(DataHome::hasPendingCardPayment());
    ASSERT_EQ(m_history->heldApprovals().size(), 1);
    m_history->resolve();
    ASSERT_TRUE(waitFor([&] { return !historyHost().questions.empty(); }));
    settleRequests();
    yes(historyHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_EQ(approvalCancelled(authnoOf(paid)), true);
    expectReconciled();
}

// A charge whose PAYCARD answer was lost, while another desk cancelled the call: the
// look-up never offers to apply it, it offers to cancel it at the gateway.
TEST_F(MoneyHoldsTest, ALookUpThatFindsTheCallCancelledOffersTheGatewayCancelNeverTheApply)
{
    const DrCall call = paidCall(false);
    const int card = int(call.payment->card);
    const auto fresh = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(fresh);
    m_server.planFaults("PAYCARD", {Fault::status502});
    m_server.planFaults("DRCALLGET", {Fault::none, Fault::status502}); // the look-up after PAYCARD
    m_board->applyPayment({call.iddrcall, call.payment->idpayment, call.payment->idpaymentresult, *fresh}, {});
    ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
    settleRequests();
    // Another desk cancels the call meanwhile (its old payment stays as it is).
    ASSERT_GE(ask([&](auto cb) { m_screen->host().commands().cancelDrCall(call.iddrcall, 0, cb); }).value("result", -1), 0);

    m_board->resolve(); // 다시 조회
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return boardHost().lastQuestion().contains(QStringLiteral("취소되었습니다")); }))
        << boardHost().lastQuestion().toStdString();
    for (const auto &q : boardHost().questions)
        EXPECT_FALSE(q.text.contains(QStringLiteral("다시 적용"))) << q.text.toStdString();
    yes(boardHost());
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    settleRequests();
    EXPECT_EQ(approvalCancelled(fresh->authno), true);
    EXPECT_EQ(sent("PAYCARD"), 1);
}

// A charge whose PAYCARD answer was lost, while another desk puts a third payment on the
// call: "다시 적용" never takes it off. The other payment comes between the question and the
// operator's answer, or before a restart looks the charge up: either way the call keeps it,
// and the charge stays held, with the payment the call holds now named beside it.
TEST_F(MoneyHoldsTest, ALostChargeIsNeverAppliedAgainOverAPaymentTheCallGotMeanwhile)
{
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "looked up after a restart" : "answered after the other payment");
        startAfresh();
        const DrCall call = paidCall(false);
        const int first = call.payment->idpaymentresult;
        const int card = int(call.payment->card);
        const auto charge = unappliedPayment(card + card / 10, card / 10);
        const auto third = unappliedPayment(card + card / 10, card / 10);
        ASSERT_TRUE(charge && third);
        m_server.planFaults("PAYCARD", {Fault::status502});
        m_board->applyPayment({call.iddrcall, call.payment->idpayment, first, *charge}, {});
        ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
        settleRequests();
        ASSERT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("다시 적용하시겠습니까")))
            << boardHost().lastQuestion().toStdString();

        if (restarted)
            restart();
        // Another desk pays the call with the third payment; the first one is cancelled there.
        m_history->applyPayment({call.iddrcall, call.payment->idpayment, first, *third}, {});
        ASSERT_TRUE(waitFor([&] { return !m_history->hasHeld(); }));
        settleRequests();
        ASSERT_EQ(savedCall(call.iddrcall)->payment->idpaymentresult, third->idpaymentresult);
        m_server.clearRequests();
        const size_t asked = boardHost().questions.size();
        if (restarted)
            m_board->resolve();
        else
            yes(boardHost()); // "다시 적용하시겠습니까?", answered now
        ASSERT_TRUE(waitFor([&] {
            return boardHost().questions.size() > asked || !DataHome::hasPendingCardPayment();
        }));
        settleRequests();

        const QString question = boardHost().lastQuestion();
        expectHeldBeside(question, call.iddrcall, *charge, *third);
        EXPECT_FALSE(question.contains(QStringLiteral("다시 적용하시겠습니까"))) << question.toStdString();

        yes(boardHost()); // its way out: the charge is cancelled at the gateway
        ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); })) << boardHost().lastQuestion().toStdString();
        settleRequests();
        EXPECT_EQ(approvalCancelled(charge->authno), true);
        EXPECT_EQ(approvalCancelled(third->authno), false);
        EXPECT_EQ(record(third->idpaymentresult)->result.state, 1);
        expectReconciled();
    }
}

// The first PAYCARD of a charge taken from a row loaded before another desk paid the call
// anew: the call keeps the other desk's payment, nothing is sent, and the charge stays held
// with the payment the call holds named beside it, until its cancel at the gateway.
TEST_F(MoneyHoldsTest, AChargeIsNeverAppliedOverAPaymentTheCallGotSinceItsRowWasLoaded)
{
    const DrCall call = paidCall(false); // the row, as loaded
    const int first = call.payment->idpaymentresult;
    const int card = int(call.payment->card);
    const auto charge = unappliedPayment(card + card / 10, card / 10);
    ASSERT_TRUE(charge);
    const auto other = paidByAnotherDesk(call.iddrcall);
    ASSERT_TRUE(other);
    m_prompts.clear();
    m_server.clearRequests();

    m_board->applyPayment({call.iddrcall, call.payment->idpayment, first, *charge}, {});
    ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
    settleRequests();
    expectHeldBeside(boardHost().lastQuestion(), call.iddrcall, *charge, *other);
    expectReconciled();

    yes(boardHost()); // its way out: the charge is cancelled at the gateway
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); })) << boardHost().lastQuestion().toStdString();
    settleRequests();
    EXPECT_EQ(approvalCancelled(charge->authno), true);
    EXPECT_EQ(approvalCancelled(other->authno), false);
    EXPECT_EQ(approvalCancelled(authnoOf(first)), true) << "the other desk cancelled it";
    EXPECT_EQ(savedCall(call.iddrcall)->payment->idpaymentresult, other->idpaymentresult);
    expectReconciled();
}

TEST_F(MoneyHoldsTest, NoCardIsChargedWhileTheJournalCannotBeWritten)
{
    journalCannotBeWritten();
    auto editor = regularsCall();
    editor->onPayTypeSelect(2);
    m_server.clearRequests();
    payByCard(*editor);
    settle();
    EXPECT_EQ(sent("/card_auth.php"), 0);
    EXPECT_TRUE(m_shown.join(u'\n').contains(QStringLiteral("결제 기록 파일에 쓸 수 없어"))) << m_shown.join(u'|').toStdString();
    EXPECT_EQ(m_demo.gatewayApprovals(false), 0);
    EXPECT_FALSE(editor->isPaid());
    editor->dispose();
}

TEST_F(MoneyHoldsTest, TheCustomerPaymentScreenSendsNoCancelTheJournalDoesNotKnowOf)
{
    const auto paid = unappliedPayment();
    ASSERT_TRUE(paid);
    journalCannotBeWritten();
    CustomerPaymentController &screen = openCustomerScreen(paid->idpaymentresult);
    m_server.clearRequests();
    screen.cancelPaymentSelected();
    yes(customerHost());
    EXPECT_EQ(m_customerGatewayCalls, 0);
    EXPECT_EQ(sent("/card_cancel.php"), 0);
    EXPECT_TRUE(customerHost().lastAlert().contains(QStringLiteral("결제 기록 파일에 쓸 수 없어")))
        << customerHost().lastAlert().toStdString();
    EXPECT_FALSE(DataHome::hasPendingCardPayment()) << "nothing moved: nothing held";
    EXPECT_TRUE(screen.mayLeave());
    EXPECT_EQ(approvalCancelled(paid->authno), false);
}

// The call that carries a recovered charge is looked for on the server's days, whatever
// this PC's date says against them (a dead clock battery, a date set by hand).
TEST_F(MoneyHoldsTest, ARecoveredChargesCallIsFoundWhateverThePcsDate)
{
    using namespace std::chrono_literals;
    for (const std::chrono::hours ahead : {-72h, -48h, 48h, 72h}) {
        SCOPED_TRACE(ahead.count());
        startAfresh();
        standin::demo::setServerClockOffset(-ahead);
        const DrCall call = paidCall(false);
        const quint64 holder = DataHome::newPaymentHolder();
        HeldPayments::describe(holder, HeldDetail::of(0, 0, held_step::payCard));
        DataHome::holdCardPayment(holder, {call.payment->idpaymentresult,
                                           QString::fromStdString(authnoOf(call.payment->idpaymentresult)), {}, 22000});
        ASSERT_TRUE(HeldPayments::lastWriteOk());

        restart();
        m_board->resolve();
        settleRequests();
        EXPECT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); })) << boardHost().lastQuestion().toStdString();
        EXPECT_TRUE(boardHost().notices.join(u'|').contains(QStringLiteral("호출 %1에 적용되어 있습니다").arg(call.iddrcall)))
            << boardHost().notices.join(u'|').toStdString();
        expectReconciled();
    }
    standin::demo::setServerClockOffset(0s);
}

// A charge for a call whose save went unanswered, brought back by a restart with no call to
// look up: the branches' unused payments list only recent days, so a charge missing there is
// let go only once a call that carries it is found.
TEST_F(MoneyHoldsTest, ARecoveredChargeMissingFromTheUnusedPaymentsIsLetGoOnlyOnceACallCarryingItIsFound)
{
    for (const bool applied : {true, false}) {
        SCOPED_TRACE(applied ? "a call carries it" : "no call carries it");
        startAfresh();
        std::optional<PaymentResult> charge;
        if (applied) {
            const DrCall call = paidCall(false);
            charge = PaymentResult();
            charge->idpaymentresult = call.payment->idpaymentresult;
            charge->authno = authnoOf(call.payment->idpaymentresult);
        } else {
            charge = unappliedPayment();
            ASSERT_TRUE(charge);
            // The server's list has let it go: it covers recent days only.
            m_server.onCommand("UNUSEPAYMLISTGET", [](const standin::Request &) {
                return standin::Reply::json(R"({"result":0,"message":"","data":[]})");
            });
        }
        const quint64 holder = DataHome::newPaymentHolder();
        HeldPayments::describe(holder, HeldDetail::of(0, 0, held_step::payCard));
        DataHome::holdCardPayment(holder, {charge->idpaymentresult, QString::fromStdString(charge->authno), {}, 22000});
        ASSERT_TRUE(HeldPayments::lastWriteOk());

        restart();
        m_server.clearRequests();
        m_board->resolve();
        settleRequests();
        if (applied) {
            ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); })) << boardHost().lastQuestion().toStdString();
            EXPECT_TRUE(boardHost().notices.join(u'|').contains(QStringLiteral("적용되어 있습니다")))
                << boardHost().notices.join(u'|').toStdString();
            EXPECT_EQ(sent("CALLLISTGET"), 1);
        } else {
            ASSERT_TRUE(waitFor([&] { return !boardHost().questions.empty(); }));
            settleRequests();
            EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "still held";
            EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("적용된 호출을 찾지 못했습니다")))
                << boardHost().lastQuestion().toStdString();
            no(boardHost()); // its ways out: the look-up again, or what the gateway shows
            EXPECT_TRUE(boardHost().lastQuestion().contains(QStringLiteral("직접 확인하셨습니까")))
                << boardHost().lastQuestion().toStdString();
            no(boardHost());
            EXPECT_TRUE(DataHome::hasPendingCardPayment());
            EXPECT_EQ(sent("/card_cancel.php"), 0);
            EXPECT_EQ(record(charge->idpaymentresult)->result.state, 1);
            m_unappliedMayStand = true;
        }
        expectReconciled();
    }
}

} // namespace
} // namespace tavlin::money
