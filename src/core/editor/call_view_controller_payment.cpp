// Card payment in the editor: starting it, taking its result, and cancelling either the
// payment taken here or, after a change was saved, the saved call's old one.
#include "core/editor/call_view_controller.h"

#include "core/payment/call_money.h"
#include "core/desk/held_payments.h"
#include "core/desk/registration_look_up.h"
#include "core/desk/unknown_registrations.h"

#include "core/screen_base/screen_host.h"

#include <QDebug>

#include "core/home/data_home.h"
#include "core/screen_base/named_timers.h"

namespace tavlin::call_editor {

namespace {

const QString kCancelPauseTimer = QStringLiteral("cancelPause");
const QString kSavedPrefix = QStringLiteral("원래 접수의 ");
// The start of the gateway's refusal text (a transport failure reads otherwise).
const QString kRefusalText = QStringLiteral("결제를 취소할 수 없습니다.");

} // namespace

bool DrCallViewController::isPaid() const
{
    return m_paymentResult && m_paymentResult->idpaymentresult != 0;
}

std::optional<quint64> DrCallViewController::paymentWaitsAtDesk() const
{
    return m_paymentAtDesk != 0 ? heldPaymentHolder(0, m_paymentAtDesk, m_holder) : std::nullopt;
}

void DrCallViewController::cardPaymentClicked()
{
    // The approval left to the desk may ride the call the server stored: a new charge could
    // pay the same ride twice.
    if (const auto desk = paymentWaitsAtDesk(); !m_disposed && desk) {
        m_host.alert(QStringLiteral("이 호출의 카드 결제가 '미처리 결제'에 보류되어 있습니다.\n%1\n"
                                    "이미 접수된 호출에 적용되어 있을 수 있어 새 카드 결제를 받지 않습니다. "
                                    "호출 목록의 '미처리 결제'에서 먼저 확인하여 정리하세요.")
                         .arg(HeldPayments::nameOf(*desk)));
        return;
    }
    // A payment taken now would not go with a call that turns out stored.
    if (!m_disposed && registrationUnknown()) {
        m_host.alert(QStringLiteral("접수 여부를 아직 확인하지 못했습니다.\n접수 버튼을 누르면 다시 확인합니다."));
        return;
    }
    if (m_disposed || requestPending())
        return;
    // One money chain per call: another screen's run on this call settles first.
    if (const auto other = heldPaymentHolder(m_drCall.iddrcall, 0, m_holder)) {
        m_host.alert(QStringLiteral("호출 %1의 결제가 아직 처리되지 않았습니다.\n%2\n호출 목록의 '미처리 결제'에서 먼저 정리하세요.")
                         .arg(m_drCall.iddrcall)
                         .arg(HeldPayments::nameOf(*other)));
        return;
    }
    // A second payment would charge the card again and leave the first one detached.
    if (m_payment.idpaymentresult != 0 || m_keepsPaidCard) {
        m_host.alert(QStringLiteral("이미 결제된 카드금액이 있습니다. 다시 결제하려면 먼저 결제를 취소하세요."));
        return;
    }
    if (!m_selectedBranch || m_feeCalcData.idbranch != m_selectedBranch->idbranch) {
        m_host.alert(QStringLiteral("처리에 문제가 있습니다. 운영사에 문의 부탁 드립니다."));
        return;
    }
    if (!m_customer || m_customer->idcustomer == 0) {
        m_host.alert(QStringLiteral("전화번호를 등록하여야 결제가 가능합니다."));
        return;
    }
    if (m_payment.card <= 0) {
        m_host.alert(QStringLiteral("결제할 신요카드/페이 금액이 없습니다."));
        return;
    }
    if (!fareCheck())
        return;
    if (m_feeCalcData.paymConf.empty()) {
        m_host.alert(QStringLiteral("지사의 카드/페이결제를 설정하시기 바랍니다."));
        return;
    }
    if (m_feeCalcData.getPaymentMethodConf(m_callType)->idpaymcomp != 1) {
        emit changed();
        return;
    }
    // Only the operator can tell whether this is that ride, or the same customer's next one,
    // or another caller's: named and asked, 아니오 takes no charge.
    if (const auto held = rideApprovalHeld()) {
        ask(rideApprovalHeldQuestion(UnknownRegistrations::nameOf(held->first), HeldPayments::nameOf(held->second)),
            [open = guarded([this, key = held->first, name = UnknownRegistrations::nameOf(held->first)] {
                 // The 네 answered a ride not known to be paid: told meanwhile, it no longer stands.
                 if (!UnknownRegistrations::find(key)) {
                     m_host.alert(toldWhileAskedText(QStringLiteral("결제"), name,
                                                     QStringLiteral("카드 결제를 받지 않았습니다.")));
                     return;
                 }
                 openPaymentOverlay();
             })](bool yes) {
                if (yes)
                    open();
            });
        return;
    }
    openPaymentOverlay();
}

std::optional<std::pair<quint64, quint64>> DrCallViewController::rideApprovalHeld() const
{
    // A saved call's own chain is guarded by its id.
    if (m_drCall.iddrcall > 0)
        return std::nullopt;
    DrCall ride;
    ride.cid = m_cidText.toStdString();
    putPlacesInto(ride);
    for (const UnknownRegistrations::MayBe &may : UnknownRegistrations::mayBe(ride)) {
        const UnknownRegistration *entry = UnknownRegistrations::find(may.key);
        if (may.key == m_unknownKey || !entry || !entry->sent.payment || entry->sent.payment->idpaymentresult == 0)
            continue;
        if (const auto holder = heldPaymentHolder(0, entry->sent.payment->idpaymentresult, m_holder))
            return std::pair{may.key, *holder};
    }
    return std::nullopt;
}

void DrCallViewController::openPaymentOverlay()
{
    if (m_disposed || requestPending() || isPaid())
        return;
    m_paymentOverlayVisible = true;
    emit changed();
}

QvrPaymentArgs DrCallViewController::paymentViewArgs() const
{
    QvrPaymentArgs args;
    args.amount = int(m_payment.card);
    args.idbranch = m_selectedBranch ? m_selectedBranch->idbranch : 0;
    args.iddrcall = std::max(m_drCall.iddrcall, 0);
    if (m_customer) {
        args.idcustomer = m_customer->idcustomer;
        args.phone = QString::fromStdString(m_customer->telno);
    }
    args.idpayment = m_payment.idpayment;
    // A saved call as this tab loaded it.
    args.idpaymentresult = m_drCall.payment ? m_drCall.payment->idpaymentresult : 0;
    args.shownCard = m_drCall.payment ? int(m_drCall.payment->card) : 0;
    args.idpaymweb = m_payment.idpaymweb;
    if (const auto conf = m_feeCalcData.getPaymentMethodConf(m_callType))
        args.conf = *conf;
    args.memo = m_privateNoteText.trimmed();
    args.forCallEditor = true;
    return args;
}

void DrCallViewController::takeMemo(const std::optional<QString> &memo)
{
    if (!memo || !m_customer || memo->toStdString() == m_customer->privateNote)
        return;
    m_customer->privateNote = memo->toStdString();
    m_privateNoteText = *memo;
}

void DrCallViewController::onPaymentResult(std::optional<PaymentResult> result, std::optional<QString> memo,
                                           int idpaymweb)
{
    // The record holds approval data: only its id and amounts are printed.
    qDebug().noquote() << "onPaymentResult," << (result ? result->idpaymentresult : 0)
                       << (result ? result->amount : 0) << ", private_note:" << (memo ? memo->size() : -1);
    if (result && result->idpaymentresult != 0) {
        m_payment.idpaymentresult = result->idpaymentresult;
        // Kept as the server keeps it: the card part without VAT, and the VAT apart.
        m_payment.paidCard = result->amount - result->vat;
        m_payment.paidVat = result->vat;
        m_payment.state = paidCardState(m_payment);
        describeHold(held_step::payCard);
        DataHome::holdCardPayment(m_holder, {result->idpaymentresult, QString::fromStdString(result->authno),
                                             QString(), int(result->amount)});
        takeMemo(memo);
    } else if (idpaymweb != 0) {
        m_payment.idpaymweb = idpaymweb;
    }
    m_paymentOverlayVisible = false;
    m_paymentResult = std::move(result);
    emit changed();
}

void DrCallViewController::onPaymentOverlayClosed(std::optional<QString> memo)
{
    takeMemo(memo);
    m_paymentOverlayVisible = false;
    emit changed();
}

void DrCallViewController::cardCancelPaymentClicked()
{
    if (m_disposed)
        return;
    if (m_unresolved != Unresolved::none) {
        resolveHeldPayment();
        return;
    }
    // Asked before the question: the gateway's cancel is no server command the rights
    // table could stop, and the record of it afterwards is never refused.
    if (requestPending() || !m_host.requireRight(StaffRight::manCall))
        return;
    if (!isPaid()) {
        m_host.alert(QStringLiteral("취소할 결제정보가 없습니다."));
        return;
    }
    // The question closes before the cancellation's wait dialog opens.
    ask(QStringLiteral("결제를 취소하시겠습니까?"),
                           [go = guarded([this] {
                                m_timers.start(kCancelPauseTimer, 0, [this] { checkCancelPayment(); });
                            })](bool yes) {
                               if (yes)
                                   go();
                           });
}

void DrCallViewController::checkCancelPayment()
{
    if (m_paymentResult && m_paymentResult->state == 1 && m_paymentResult->idpaymcomp == 1)
        cancelQvrPayment();
}

bool DrCallViewController::holdForCancel(const PaymentResult &p, const QString &step)
{
    describeHold(step);
    DataHome::holdCardPayment(m_holder, {p.idpaymentresult, QString::fromStdString(p.authno), QString(), int(p.amount)});
    return HeldPayments::lastWriteOk();
}

void DrCallViewController::cancelQvrPayment()
{
    const PaymentResult cancelled = *m_paymentResult;
    // The gateway may refund it from here: journaled as a cancel under way, and after its
    // "0000" as a record left to mark.
    if (!holdForCancel(cancelled, held_step::gatewayCancel)) {
        if (m_cancelsSavedPayment)
            holdUnresolved(Unresolved::oldPayment, kJournalFailedText);
        else
            m_host.alert(kJournalFailedText);
        return;
    }
    m_cancel->cancel(
        cancelled, {this, [this, cancelled](PaymentCancel::Result result) { onPaymentCancelled(cancelled, result); }},
        true, [this, cancelled] { return holdForCancel(cancelled, held_step::record); });
}

void DrCallViewController::onPaymentCancelled(const PaymentResult &cancelled, const PaymentCancel::Result &result)
{
    using Outcome = PaymentCancel::Outcome;
    const bool savedOne = m_cancelsSavedPayment;
    if (result.outcome == Outcome::refused || result.outcome == Outcome::unknown) {
        if (savedOne) {
            const bool refusal = result.message.startsWith(kRefusalText);
            offerSavedPaymentRetry((refusal ? kSavedPrefix : QString()) + result.message);
            return;
        }
        // Without an answer the payment may be refunded already: it must not be saved as paid.
        if (result.outcome == Outcome::unknown || m_unresolved == Unresolved::cancelUnknown) {
            holdUnresolved(Unresolved::cancelUnknown, result.message);
            return;
        }
        // Refused: the payment still stands and stays held, with its number for the gateway.
        holdForCancel(cancelled, held_step::payCard);
        m_host.alert(result.message + QStringLiteral("\n승인번호: ")
                            + QString::fromStdString(cancelled.authno));
        return;
    }
    if (result.outcome == Outcome::cancelledNotStored) {
        // Refunded, while the server still reads it paid: held until the server records it.
        holdUnresolved(Unresolved::recordUnmarked, (savedOne ? kSavedPrefix : QString()) + result.message);
        return;
    }
    afterCancelSettled(cancelled.idpaymentresult, savedOne);
}

void DrCallViewController::letPaymentGo(int idpaymentresult)
{
    m_unresolved = Unresolved::none;
    m_paymentResult.reset();
    if (m_payment.idpaymentresult == idpaymentresult) {
        m_payment.idpaymentresult = 0;
        m_payment.state = 0;
        m_payment.paidCard = 0;
        m_payment.paidVat = 0;
    }
    m_keepsPaidCard = computeKeepsPaidCard();
}

void DrCallViewController::afterCancelSettled(int cancelledId, bool savedOne)
{
    letPaymentGo(cancelledId);
    releaseHold(cancelledId);
    emit changed();
    if (!savedOne)
        m_host.notice(QStringLiteral("결제를 취소하였습니다"));
    if (savedOne)
        handBackModified();
}

void DrCallViewController::offerSavedPaymentRetry(const QString &why)
{
    // The change is saved; the old payment still stands next to the one saved with it.
    QString message = why + QStringLiteral("\n원래 결제 승인번호: ")
                      + QString::fromStdString(m_paymentResult ? m_paymentResult->authno : std::string());
    if (!m_newPaymentAuthno.isEmpty())
        message += QStringLiteral("\n새 결제 승인번호: ") + m_newPaymentAuthno;
    if (m_oldCancelRetried) {
        holdUnresolved(Unresolved::oldPayment, message);
        return;
    }
    m_oldCancelRetried = true;
    m_host.alert(message, guarded([this, message] {
                          ask(QStringLiteral("원래 접수의 결제 취소를 다시 시도하시겠습니까?"),
                                                 [go = guarded([this] { cancelQvrPayment(); }),
                                                  keep = guarded([this, message] {
                                                      holdUnresolved(Unresolved::oldPayment, message);
                                                  })](bool yes) {
                                                     if (yes)
                                                         go();
                                                     else
                                                         keep();
                                                 });
                      }));
}

} // namespace tavlin::call_editor
