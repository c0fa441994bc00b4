// Payments whose outcome is unknown: they stay held and named until the call is looked up,
// or the operator retries or confirms what the gateway shows. A new call whose registration
// went unanswered is looked up the same way before it may be sent again.
#include "core/editor/call_view_controller.h"

#include "common/public.h"
#include "core/net/outcome_requests.h"
#include "core/screen_base/screen_host.h"

#include <QDebug>

#include <utility>

#include "core/editor/call_view_lookup.h"
#include "core/screen_base/command_reply.h"
#include "core/home/data_home.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/signed_in.h"

namespace tavlin::call_editor {

int DrCallViewController::unresolvedPaymentId() const
{
    if (m_paymentResult)
        return m_paymentResult->idpaymentresult;
    if (m_oldPaymentId != 0)
        return m_oldPaymentId;
    return m_drCall.payment ? m_drCall.payment->idpaymentresult : 0;
}

QString DrCallViewController::heldPaymentName() const
{
    if (m_paymentResult && !m_paymentResult->authno.empty())
        return QStringLiteral("승인번호: ") + QString::fromStdString(m_paymentResult->authno);
    return QStringLiteral("결제번호: ") + QString::number(unresolvedPaymentId());
}

bool DrCallViewController::saveMovesMoney() const
{
    if (!m_sentCall || !m_sentCall->payment)
        return false;
    const int sentId = m_sentCall->payment->idpaymentresult;
    // The payment taken here goes with the call, or the saved call's payment leaves it.
    const int savedId = m_drCall.payment ? m_drCall.payment->idpaymentresult : 0;
    return (isPaid() && sentId == m_paymentResult->idpaymentresult)
           || (m_sentCall->iddrcall > 0 && savedId != 0 && sentId != savedId);
}

// What an unresolved payment waits on, as the payment journal names it.
QString DrCallViewController::stepOf(Unresolved what) const
{
    switch (what) {
    case Unresolved::cancelUnknown:
        return held_step::gatewayCancel;
    case Unresolved::recordUnmarked:
        return held_step::record;
    case Unresolved::oldPayment:
        return held_step::settle;
    case Unresolved::saveUnknown:
        // The change may have taken the saved call's payment off it: that one is held.
        return droppedPaymentId() != 0 && unresolvedPaymentId() == droppedPaymentId() ? held_step::settle
                                                                                        : held_step::payCard;
    case Unresolved::none:
        break;
    }
    return {};
}

// The journal keeps the hold with its call, so a restart looks it up by that call.
void DrCallViewController::describeHold(const QString &step) const
{
    HeldDetail detail = HeldDetail::of(std::max(m_drCall.iddrcall, 0), m_payment.idpayment, step);
    // A payment taken here that a change puts in place of the saved call's one names both.
    if (const int dropped = droppedPaymentId(); step == held_step::payCard && dropped != unresolvedPaymentId())
        detail.replaces = dropped;
    HeldPayments::describe(m_holder, detail);
}

void DrCallViewController::releaseHold(int idpaymentresult)
{
    const auto &held = DataHome::pendingCardPayments.value();
    if (const auto own = held.find(m_holder); own != held.end() && own->second.idpaymentresult == idpaymentresult)
        DataHome::releaseCardPayment(m_holder);
}

void DrCallViewController::holdUnresolved(Unresolved what, const QString &message)
{
    m_unresolved = what;
    // Held under this editor: the tab, the menu and the window stay open until it is settled.
    const QString authno = m_paymentResult ? QString::fromStdString(m_paymentResult->authno) : QString();
    describeHold(stepOf(what));
    DataHome::holdCardPayment(m_holder, {unresolvedPaymentId(), authno, QString(),
                                         m_paymentResult ? int(m_paymentResult->amount) : 0});
    emit changed();
    const QString text = message + u'\n' + heldPaymentName();
    if (what == Unresolved::saveUnknown)
        m_host.alert(text, guarded([this] { lookUpSavedCall(); }));
    else
        m_host.alert(text);
}

void DrCallViewController::resolveHeldPayment()
{
    if (m_disposed || m_requestPending || m_cancel->busy())
        return;
    const QString name = heldPaymentName() + u'\n';
    switch (m_unresolved) {
    case Unresolved::none:
        return;
    case Unresolved::saveUnknown:
        lookUpSavedCall(true);
        return;
    case Unresolved::recordUnmarked:
        ask(name + QStringLiteral("결제사에서는 취소되었으나 서버에 저장되지 않았습니다. "
                                                     "다시 저장하시겠습니까?"),
                               [go = guarded([this] { markCancelled(); })](bool yes) {
                                   if (yes)
                                       go();
                               });
        return;
    case Unresolved::cancelUnknown:
    case Unresolved::oldPayment:
        ask(
            name + QStringLiteral("결제사에서 이 결제가 취소된 것을 확인하셨습니까?"),
            [confirmed = guarded([this] { markCancelled(); }), retry = guarded([this, name] {
                 ask(name + QStringLiteral("결제 취소를 다시 시도하시겠습니까?"),
                                        [go = guarded([this] { retryHeldCancel(); })](bool yes) {
                                            if (yes)
                                                go();
                                        });
             })](bool yes) {
                if (yes)
                    confirmed();
                else
                    retry();
            });
        return;
    }
}

void DrCallViewController::retryHeldCancel()
{
    if (m_paymentResult) {
        cancelQvrPayment();
        return;
    }
    // The saved call's old payment was never read: read it, then cancel it.
    m_host.commands().getPaymentResult(m_oldPaymentId, oldPaymentReply());
}

void DrCallViewController::markCancelled()
{
    const int id = unresolvedPaymentId();
    const bool savedOne = m_cancelsSavedPayment;
    if (id == 0) {
        afterCancelSettled(0, savedOne);
        return;
    }
    m_requestPending = true;
    m_host.commands().registerQvrCardCancelPayment(
        id,
        whileOpen(replyTo(ReplyRoad{
            .receiver = this,
            .onData =
                [this, id, savedOne](const CommandReply &reply) {
                    m_requestPending = false;
                    logResult("registerQvrCardCancelPayment", reply);
                    afterCancelSettled(id, savedOne);
                },
            .onRefused =
                [this](const CommandReply &reply) {
                    m_requestPending = false;
                    logResult("registerQvrCardCancelPayment", reply);
                    holdUnresolved(Unresolved::recordUnmarked,
                                   QStringLiteral("취소결제 결과를 서버에 저장할 수 없습니다."));
                },
            .onNoReply =
                [this] {
                    m_requestPending = false;
                    logNoReply("registerQvrCardCancelPayment");
                    holdUnresolved(Unresolved::recordUnmarked,
                                   QStringLiteral("취소결제 결과를 서버로 전송할 수 없습니다."));
                }})));
}

void DrCallViewController::lookUpSavedCall(bool pressed)
{
    if (!m_sentCall || m_requestPending)
        return;
    if (m_sentCall->iddrcall <= 0) {
        lookUpRegistration(pressed);
        return;
    }
    m_requestPending = true;
    // A refusal tells no more than silence: the operator may look again.
    m_host.commands().getDrCallInfo(
        m_sentCall->iddrcall,
        awaitingOutcome(whileOpen(replyTo(ReplyRoad{
            .receiver = this,
            .onData = [this](const CommandReply &reply) { onSavedCallReceived(reply); },
            .onRefused =
                [this](const CommandReply &reply) {
                    logResult("onSavedCallReceived", reply);
                    onSavedCallLookedUp(std::nullopt, false);
                },
            .onNoReply =
                [this] {
                    logNoReply("onSavedCallReceived");
                    onSavedCallLookedUp(std::nullopt, false);
                }}))));
}

void DrCallViewController::onSavedCallReceived(const CommandReply &reply)
{
    logResult("onSavedCallReceived", reply);
    json::ObjectReader call(reply.data(), "DRCALLGET");
    const auto payment = call.object("payment");
    const int held = m_sentCall->payment->idpaymentresult;
    const bool stored = payment && json::ObjectReader(*payment).integer("idpaymentresult") == held;
    onSavedCallLookedUp(stored ? std::optional<int>(m_sentCall->iddrcall) : std::nullopt, call.ok());
}

void DrCallViewController::onSavedCallLookedUp(std::optional<int> iddrcall, bool answered)
{
    m_requestPending = false;
    const QString name = heldPaymentName() + u'\n';
    if (!answered) {
        // Still unknown: the operator may look again now, or later through 결제취소 (a held
        // payment).
        ask(name + QStringLiteral("접수 여부를 확인할 수 없습니다. 다시 확인하시겠습니까?"),
                               [go = guarded([this] { lookUpSavedCall(true); })](bool yes) {
                                   if (yes)
                                       go();
                               });
        return;
    }
    m_unresolved = Unresolved::none;
    if (iddrcall) {
        m_saved = true;
        afterSaveStored();
        if (m_sentCall->iddrcall > 0) {
            afterModified();
            return;
        }
        m_sentCall->iddrcall = *iddrcall;
        m_host.signedInState().registeredCalls.insert(*iddrcall);
        m_host.notice(QStringLiteral("접수되었습니다. 오더번호: %1").arg(*iddrcall));
        emit callRegistered(m_tabId, *m_sentCall);
        return;
    }
    askSendAgainOrGiveUp(name + QStringLiteral("접수되지 않았습니다. "));
}

// Not stored: the payment is this editor's again, to save once more or to cancel; the saved
// call still holds its own. One the change would take off it stays in the journal until the
// operator gives the change up: a resend drops it again.
void DrCallViewController::askSendAgainOrGiveUp(const QString &told)
{
    emit changed();
    ask(
        told + (isPaid() ? QStringLiteral("같은 결제로 다시 접수하시겠습니까?")
                         : QStringLiteral("다시 접수하시겠습니까?")),
        [again = guarded([this] { resendSave(); }), cancel = guarded([this] { giveChangeUp(); })](bool yes) {
            if (yes)
                again();
            else
                cancel();
        });
}

void DrCallViewController::giveChangeUp()
{
    // Without a payment taken here there is nothing to cancel.
    if (!isPaid()) {
        if (const int dropped = droppedPaymentId())
            releaseHold(dropped);
        m_host.alert(QStringLiteral("수정 내용은 저장되지 않았습니다. 호출과 결제는 서버에 저장된 그대로입니다."));
        return;
    }
    ask(heldPaymentName() + QStringLiteral("\n결제를 취소하시겠습니까?"),
        [go = guarded([this] { checkCancelPayment(); })](bool yes) {
            if (yes)
                go();
        });
}

void DrCallViewController::resendSave()
{
    if (!m_sentCall || requestPending())
        return;
    sendSave(*m_sentCall);
}

} // namespace tavlin::call_editor
