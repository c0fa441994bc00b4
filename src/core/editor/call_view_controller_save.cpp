// Saving: the fare and card checks, registration, the change of a saved call, and the
// hand-back to the board.
#include "core/editor/call_view_controller.h"

#include "core/screen_base/screen_host.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

#include "common/public.h"
#include "core/editor/call_view_lookup.h"
#include "core/screen_base/command_reply.h"
#include "core/home/data_home.h"
#include "core/payment/call_money.h"
#include "core/desk/held_payments.h"
#include "core/screen_base/reply_road.h"
#include "core/screen_base/signed_in.h"
#include "records/people/staff.h"

namespace tavlin::call_editor {

namespace {

QString withoutDashes(const QString &text)
{
    return QString(text).remove(u'-').trimmed();
}

std::string trimmedText(const QString &text)
{
    return text.trimmed().toStdString();
}

// Where the call stands is for the desks and drivers to move, not for a change of its
// content: its state, with the driver and the hand-over to another program that go with it,
// is written as the server has it now, never taken back to what the tab loaded.
DrCall standingAsOnServer(DrCall change, const DrCall &server)
{
    change.state = server.state;
    change.driver = server.driver;
    change.drvextName = server.drvextName;
    change.drvextTelno = server.drvextTelno;
    change.programOut = server.programOut;
    return change;
}

const QString kOldPaymentStands = QStringLiteral("이전 카드결제를 취소할 수 없습니다.\n");
const QString kOldPaymentUnread =
    QStringLiteral("통신 상태로 인하여 결제정보를 가져올 수 없습니다.");

} // namespace

std::function<void()> DrCallViewController::guarded(std::function<void()> fn)
{
    return [self = QPointer<DrCallViewController>(this), fn = std::move(fn)] {
        if (self && !self->m_disposed && fn)
            fn();
    };
}

bool DrCallViewController::requestPending() const
{
    return m_requestPending || m_saved || m_cancel->busy() || registrationUnknown();
}

bool DrCallViewController::fareCheck()
{
    const std::int64_t d = m_feeDifference;
    if (d >= 1) {
        m_host.alert(QStringLiteral("요금이 합계에 비해 ") + formatAmount(d) + QStringLiteral("원이 부족합니다."));
        return false;
    }
    if (d < 0) {
        m_host.alert(QStringLiteral("요금이 합계에 비해 ") + formatAmount(-d) + QStringLiteral("원이 많습니다."));
        return false;
    }
    return true;
}

QString DrCallViewController::cardStops(const Payment &p) const
{
    if (p.card <= 0 || p.state == 1)
        return {};
    if (m_feeCalcData.paymConf.empty())
        return QStringLiteral("지사의 카드/페이결제를 설정하시기 바랍니다.");
    // Where no call goes unpaid, only a customer-direct payment started (the customer pays
    // later) lets it go.
    if (!m_feeCalcData.getPaymentMethodConf(m_callType)->allowOnFail && m_payment.idpaymweb == 0)
        return QStringLiteral("결제를 완료하여야 접수할 수 있습니다.");
    return {};
}

void DrCallViewController::checkCard(const Payment &p, std::function<void()> proceed)
{
    if (p.card <= 0 || p.state == 1) {
        proceed();
        return;
    }
    if (const QString stop = cardStops(p); !stop.isEmpty()) {
        // No card completes it while its approval waits at the desk: where it waits comes first.
        if (paymentWaitsAtDesk()) {
            m_host.alert(QStringLiteral("[접수] ") + approvalAtDeskLines()
                         + QStringLiteral("그 결제 없이 접수하려면 먼저 결제 방법을 바꾸세요."));
            return;
        }
        // The policy's refusal is awaited as ever; a branch without card payments only told.
        if (m_feeCalcData.paymConf.empty())
            m_host.alert(stop);
        else
            m_host.alert(stop, [] {});
        return;
    }
    if (!m_feeCalcData.getPaymentMethodConf(m_callType)->allowOnFail) {
        proceed();
        return;
    }
    ask(QStringLiteral("결제를 하지않았습니다. 그래도 접수하겠습니까?"),
                           [go = guarded(std::move(proceed))](bool yes) {
                               if (yes)
                                   go();
                           });
}

void DrCallViewController::putEditedInto(DrCall &call, const Payment &p) const
{
    call.distance = std::round(m_distanceKm * 10.0) / 10.0;
    call.memo1 = trimmedText(m_memo1Text);
    call.memo2 = trimmedText(m_memo2Text);
    call.cid2 = withoutDashes(m_cid2Text).toStdString();
    call.payment = p;
    if (const auto &staff = m_host.signedInState().staff.value()) {
        call.idstaff = staff->idstaff;
        call.staffname = staff->name;
    }
    putPlacesInto(call);
}

void DrCallViewController::putPlacesInto(DrCall &call) const
{
    auto placed = [this](int index) -> std::optional<Address> {
        const PlaceFields &fields = m_places[size_t(index)];
        if (!fields.address)
            return std::nullopt;
        Address a = *fields.address;
        a.keyword = trimmedText(fields.keyword);
        return a;
    };
    call.start = placed(startPlace);
    call.dest = placed(destPlace);
    call.via.clear();
    // A via point counts only after the one before it was taken.
    for (int k = 0; k < 3 && m_viaCount >= k + 1; ++k) {
        const auto via = placed(via1Place + k);
        if (!via)
            break;
        call.via.push_back(*via);
    }
}

bool DrCallViewController::refusesSaveWhileUnresolved()
{
    if (m_unresolved == Unresolved::none)
        return false;
    // A payment that may be refunded is never saved as paid.
    m_host.alert(QStringLiteral("결제 처리가 끝나지 않아 접수할 수 없습니다.\n") + heldPaymentName());
    return true;
}

void DrCallViewController::onRegisterSelect(int state)
{
    // The last registration may be on the board already: it is looked up, never sent twice.
    if (!m_disposed && registrationUnknown()) {
        lookUpSavedCall(true);
        return;
    }
    registerChecked(state);
}

void DrCallViewController::registerChecked(int state)
{
    if (m_disposed || (requestPending() && !sendingOverUnknown()) || !m_host.requireRight(StaffRight::manCall)
        || refusesSaveWhileUnresolved() || !fareCheck())
        return;
    checkCard(m_payment, [this, state] { sendRegistration(state); });
}

void DrCallViewController::sendRegistration(int state)
{
    // A second click, or a second "네", while the first registration is in flight.
    if (requestPending() && !sendingOverUnknown())
        return;
    DrCall call;
    if (m_selectedBranch) {
        call.idbranch = m_selectedBranch->idbranch;
        call.branchName = m_selectedBranch->name;
        call.did = m_selectedBranch->telno;
    }
    call.idcustomer = m_customer ? m_customer->idcustomer : 0;
    call.state = state;
    call.cid = withoutDashes(m_cidText).toStdString();
    call.programIn = m_programType;
    call.receptType = m_receptType;
    call.callType = m_callType;
    putEditedInto(call, m_payment);

    // The next call taken in from that program starts on this branch.
    if (ImportConfItem *item = importConfItemFor(DataHome::importConf, m_programType); item && call.idbranch) {
        item->idbranch = call.idbranch;
        DataHome::writeImportConf();
    }

    sendSave(std::move(call));
}

void DrCallViewController::sendSave(DrCall call)
{
    if (call.iddrcall > 0) {
        sendOntoCallAsLoaded(std::move(call));
        return;
    }
    sendRegistrationGated(std::move(call));
}

void DrCallViewController::sendOntoCallAsLoaded(DrCall call)
{
    m_requestPending = true;
    readDrCall(
        m_host, call.iddrcall,
        {this, [this, call](std::optional<DrCall> server) {
             if (m_disposed)
                 return;
             m_requestPending = false;
             if (!server) {
                 askAfterUnreadCall(call);
                 return;
             }
             const CallMoneyState now = moneyStateOf(*server);
             const int loaded = m_drCall.payment ? m_drCall.payment->idpaymentresult : 0;
             const int carried = call.payment ? call.payment->idpaymentresult : 0;
             // An earlier send of the change was stored after all, before the call's cancellation
             // was received: its charge stays with the call, whose 취소 settles it.
             if (!now.payable() && !now.closed() && isPaid() && carried == m_paymentResult->idpaymentresult
                 && now.idpaymentresult == carried) {
                 m_host.alert(QStringLiteral("호출 %1은(는) 이 탭을 연 뒤 %2.\n먼저 보낸 수정이 저장되어 이 탭에서 받은 "
                                             "결제가 호출에 적용되어 있습니다.\n%3")
                                  .arg(m_drCall.iddrcall)
                                  .arg(notPayableText(now.state), heldPaymentName()));
                 m_sentCall = call;
                 onSavedCallLookedUp(call.iddrcall, true);
                 return;
             }
             // A call no longer served (cancelled, refunded, its cancellation received) is never
             // charged with the payment taken here, nor written back over that state.
             if (!now.payable() && isPaid() && carried == m_paymentResult->idpaymentresult) {
                 refuseChange(QStringLiteral("호출 %1은(는) 이 탭을 연 뒤 %2.\n수정 내용은 저장하지 않았습니다.")
                                  .arg(m_drCall.iddrcall)
                                  .arg(notPayableText(now.state)));
                 return;
             }
             // What the change writes over: the payment this tab loaded, or the
             // one it carries (an earlier send of it was stored after all).
             if (now.idpaymentresult == loaded || now.idpaymentresult == carried) {
                 writeSave(standingAsOnServer(call, *server));
                 return;
             }
             refuseChangeOverPaymentOnCall(now.idpaymentresult);
         }},
        m_decode);
}

void DrCallViewController::askAfterUnreadCall(const DrCall &call)
{
    // Nothing went: the call and its payment are as the server had them when the change was
    // last looked up, so giving the change up lets go what this tab held for it.
    const bool holds = DataHome::pendingCardPayments.value().count(m_holder) != 0;
    ask((holds ? heldPaymentName() + u'\n' : QString())
            + QStringLiteral("호출을 조회하지 못해 수정 접수하지 않았습니다. 다시 시도하시겠습니까?\n"
                             "'아니오'를 누르면 수정을 그만두고 호출과 결제는 서버에 저장된 그대로 둡니다."),
        [again = guarded([this, call] { sendSave(call); }), giveUp = guarded([this] { giveChangeUp(); })](bool yes) {
            if (yes)
                again();
            else
                giveUp();
        });
}

void DrCallViewController::refuseChangeOverPaymentOnCall(int onCall)
{
    namePayment(m_host, onCall,
                {this, [this](const QString &paymentNow) {
                     if (m_disposed)
                         return;
                     refuseChange(QStringLiteral("호출 %1의 결제가 이 탭을 연 뒤 다른 곳에서 바뀌었습니다: %2\n"
                                                 "수정 내용은 저장하지 않았습니다. 탭을 닫고 호출을 다시 열어 "
                                                 "수정하세요.")
                                      .arg(m_drCall.iddrcall)
                                      .arg(paymentNow));
                 }});
}

void DrCallViewController::refuseChange(const QString &text)
{
    if (!isPaid()) {
        m_host.alert(text);
        return;
    }
    // The payment taken here can go with no call now: the tab closes only once it is cancelled.
    ask(text + u'\n' + heldPaymentName() + QStringLiteral("\n이 탭에서 받은 결제를 취소하시겠습니까?"),
        [go = guarded([this] { checkCancelPayment(); })](bool yes) {
            if (yes)
                go();
        });
}

void DrCallViewController::writeSave(DrCall call)
{
    std::optional<DrCall> before = std::exchange(m_sentCall, std::move(call));
    if (!journalDroppedPayment()) {
        m_sentCall = std::move(before);
        m_host.alert(kJournalFailedText);
        return;
    }
    m_requestPending = true;
    m_sentClocks = deskClocks(m_host);
    if (m_sentCall->iddrcall > 0) {
        m_host.commands().modifyDrCall(*m_sentCall, modificationReply());
        return;
    }
    // After a lost reply a call paid by card is found by its payment; any other only by not
    // being on the list read right before it was sent.
    if (m_sentCall->payment && m_sentCall->payment->idpaymentresult != 0) {
        if (!sentOverStillStands(std::move(before)))
            return;
        m_listedBefore = {};
        keepRegistration();
        m_host.commands().registerDrCall(*m_sentCall, registrationReply());
        return;
    }
    readListedBefore(m_host, this, *m_sentCall, [this, sentBefore = std::move(before)](ListedBefore listed) {
        if (m_disposed || !sentOverStillStands(sentBefore))
            return;
        m_listedBefore = std::move(listed);
        m_sentClocks = deskClocks(m_host);
        keepRegistration();
        m_host.commands().registerDrCall(*m_sentCall, registrationReply());
    });
}

ReplyCallback DrCallViewController::saveReplyTo(const char *handler, const QString &noReplyText,
                                                std::function<void(std::int64_t result)> saved)
{
    // The call is not saved: the saved call's payment stays its own, and the payment taken
    // here is cancelled once the alert closes.
    const auto notSaved = [this](const QString &text) {
        if (!isPaid())
            releaseHold(droppedPaymentId());
        m_host.alert(text, guarded([this] { checkCancelPayment(); }));
    };
    return whileOpen(replyTo(ReplyRoad{
        .receiver = this,
        .onData =
            [this, handler, saved = std::move(saved)](const CommandReply &reply) {
                m_requestPending = false;
                logResult(handler, reply);
                forgetRegistration({RegistrationTold::Kind::stored, int(reply.result())});
                m_saved = true;
                afterSaveStored();
                saved(reply.result());
            },
        .onRefused =
            [this, handler, notSaved](const CommandReply &reply) {
                m_requestPending = false;
                logResult(handler, reply);
                forgetRegistration({RegistrationTold::Kind::notStored});
                notSaved(reply.message());
            },
        .onNoReply =
            [this, handler, noReplyText, notSaved] {
                m_requestPending = false;
                logNoReply(handler);
                // Kept since before the sending: now it waits on a look-up.
                UnknownRegistrations::landed(m_unknownKey);
                if (!saveMovesMoney()) {
                    if (m_sentCall->iddrcall == 0) {
                        // A new call may be stored all the same: sent again, it could send
                        // two drivers.
                        emit changed();
                        m_host.alert(noReplyText + QStringLiteral("\n접수 여부를 확인합니다."),
                                     guarded([this] { lookUpSavedCall(); }));
                        return;
                    }
                    notSaved(noReplyText);
                    return;
                }
                // The server may have stored the call with the payment: cancelling now could
                // leave a saved call on a refunded payment. It stays held until the call is
                // looked up.
                holdUnresolved(
                    Unresolved::saveUnknown,
                    noReplyText + QStringLiteral("\n결제는 취소하지 않고 접수 여부를 확인합니다."));
            }}));
}

ReplyCallback DrCallViewController::registrationReply()
{
    return saveReplyTo("onDrCallRegister", QStringLiteral("통신상태로 접수되었는지 알 수 없습니다."),
                       [this](std::int64_t iddrcall) {
                           m_sentCall->iddrcall = int(iddrcall);
                           m_host.signedInState().registeredCalls.insert(m_sentCall->iddrcall);
                           emit callRegistered(m_tabId, *m_sentCall);
                       });
}

ReplyCallback DrCallViewController::modificationReply()
{
    return saveReplyTo("onModifyDrCallReceived",
                       QStringLiteral("통신상태로 수정 접수되었는지 알 수 없습니다."),
                       [this](std::int64_t) { afterModified(); });
}

void DrCallViewController::onModifySelect()
{
    if (m_disposed || requestPending() || !m_host.requireRight(StaffRight::manCall)
        || refusesSaveWhileUnresolved() || !fareCheck())
        return;
    Payment p = m_payment.clone();
    if (m_keepsPaidCard && m_drCall.payment) {
        // The saved card payment stays attached to the call, VAT included.
        const Payment &saved = *m_drCall.payment;
        p.idpayment = saved.idpayment;
        p.idpaymentresult = saved.idpaymentresult;
        p.state = saved.state;
        p.card = saved.card;
        p.paidCard = saved.paidCard;
        p.paidVat = saved.paidVat;
    }
    checkCard(p, [this, p] { sendModification(p); });
}

void DrCallViewController::sendModification(const Payment &p)
{
    if (requestPending())
        return;
    auto copy = m_drCall.deepCopy();
    if (!copy.ok()) {
        qWarning().noquote() << "onModifySelect:" << QString::fromStdString(copy.error());
        m_host.alert(QStringLiteral("통신상태로 수정 접수에 실패했습니다."));
        return;
    }
    DrCall call = std::move(copy).value();
    putEditedInto(call, p);
    sendSave(std::move(call));
}

int DrCallViewController::droppedPaymentId() const
{
    if (!m_sentCall || m_sentCall->iddrcall <= 0)
        return 0;
    const int savedId = m_drCall.payment ? m_drCall.payment->idpaymentresult : 0;
    const int sentId = m_sentCall->payment ? m_sentCall->payment->idpaymentresult : 0;
    return savedId != 0 && sentId != savedId ? savedId : 0;
}

bool DrCallViewController::journalDroppedPayment()
{
    const int dropped = droppedPaymentId();
    if (dropped == 0)
        return true;
    // Named before the write that drops it: beside the payment taken here, or alone.
    if (isPaid() && m_sentCall->payment->idpaymentresult == m_paymentResult->idpaymentresult)
        return holdForCancel(*m_paymentResult, held_step::payCard);
    return HeldPayments::holdDropped(m_holder, std::max(m_drCall.iddrcall, 0), m_payment.idpayment, dropped);
}

void DrCallViewController::afterSaveStored()
{
    // The payment taken here is the call's now; one the change dropped takes its place in the
    // journal until it is settled.
    if (const int dropped = droppedPaymentId()) {
        describeHold(held_step::settle);
        DataHome::holdCardPayment(m_holder, {dropped, QString(), QString(), 0});
        return;
    }
    DataHome::releaseCardPayment(m_holder);
}

void DrCallViewController::afterModified()
{
    // What was sent decides, not the editor's fields now: a reply may come after a
    // recomputation.
    const int oldId = droppedPaymentId();
    const int sentId = m_sentCall->payment ? m_sentCall->payment->idpaymentresult : 0;
    if (oldId == 0) {
        handBackModified();
        return;
    }
    m_cancelsSavedPayment = true;
    m_newPaymentAuthno = (m_paymentResult && m_paymentResult->idpaymentresult == sentId && sentId != 0)
                             ? QString::fromStdString(m_paymentResult->authno)
                             : QString();
    // From here paymentResult is the old payment, once it is read.
    m_paymentResult.reset();
    m_oldPaymentId = oldId;
    m_host.commands().getPaymentResult(oldId, oldPaymentReply());
}

ReplyCallback DrCallViewController::oldPaymentReply()
{
    // The old payment may still stand: it stays held until the operator settles it.
    return whileOpen(replyTo(ReplyRoad{
        .receiver = this,
        .onData = [this](const CommandReply &reply) { onGetPaymentResultReceived(reply); },
        .onRefused =
            [this](const CommandReply &reply) {
                logResult("onGetPaymentResultReceived", reply);
                holdUnresolved(Unresolved::oldPayment, kOldPaymentStands + reply.message());
            },
        .onNoReply =
            [this] {
                logNoReply("onGetPaymentResultReceived");
                holdUnresolved(Unresolved::oldPayment, kOldPaymentStands + kOldPaymentUnread);
            }}));
}

void DrCallViewController::onGetPaymentResultReceived(const CommandReply &reply)
{
    logResult("onGetPaymentResultReceived", reply);
    auto read = PaymentResult::fromJson(reply.data());
    if (!read.ok()) {
        qWarning().noquote() << "onGetPaymentResultReceived:"
                             << QString::fromStdString(read.error());
        holdUnresolved(Unresolved::oldPayment, kOldPaymentStands + kOldPaymentUnread);
        return;
    }
    m_paymentResult = std::move(read).value();
    if (m_paymentResult->state == 1 && m_paymentResult->idpaymcomp == 1) {
        cancelQvrPayment();
        return;
    }
    // Nothing of it left to cancel here.
    m_unresolved = Unresolved::none;
    releaseHold(m_paymentResult->idpaymentresult);
    handBackModified();
}

void DrCallViewController::handBackModified()
{
    emit callModified(m_tabId, *m_sentCall);
}

} // namespace tavlin::call_editor
