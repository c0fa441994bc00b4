#pragma once

#include "core/screen_base/callback.h"
#include "core/desk/hold_names.h"
#include "core/payment/call_money_state.h"
#include "core/payment/payment_cancel.h"
#include "core/screen_base/screen_host.h"
#include "records/payment/payment_result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavlin {

// The values PAYCARD gives back, for the caller's row patch.
struct PaidCallValues
{
    int idpayment = 0;
    int state = 0;
    int paidCard = 0;
    int paidVat = 0;
    int idpaymentresult = 0; // the payment now applied to the call
};

// The money chains of a call, shared by the call board and the customer call history:
// 환불, 취소 with its payment, a card payment applied with PAYCARD (and the payment it
// replaces cancelled) and the payment record for a receipt. Each run keeps its own call id
// and payment ids; runs never share a slot. What a hold is and how it is named is the desk's
// (held_payments.h, hold_names.h); the chains ask it.
//
// A step that fails after money moved (a call refunded whose payment is not cancelled yet,
// a gateway cancel done while the call is not cancelled, a charge whose application is not
// known) keeps its run: the payment is held in DataHome::pendingCardPayments, named to
// the operator with its approval number, and only that step is offered again. Every way
// out is the operator's answer; resolve() asks again for a run left waiting.
class CallMoney final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CallMoney)

public:
    using Gateway = decltype(PaymentCancelLink::gateway);
    using CallLookup = CallMoneyLookup;

    // gateway: the screen's requestToQvrServer. lookup: how the screen reads a call back.
    CallMoney(ScreenHost &host, Gateway gateway, CallLookup lookup, QObject *parent = nullptr);
    ~CallMoney() override;

    // A step run after the operator's "yes" and before the chain starts; it calls go with
    // the payment id the chain works on, or never (it told the operator why).
    using Prepare = std::function<void(Callback<int> go)>;

    // 환불 of a done call: asks, DRCALLREFUND, then the refunded payment is cancelled at the
    // gateway and marked cancelled (QVRPAYMCNCL). changed(iddrcall) runs once the server
    // changed the call (the screen reloads it); "환불하였습니다" only when the whole chain
    // succeeded.
    void refund(int iddrcall, int idpaymentresult, Callback<int> changed, Prepare prepare = {});

    // 취소 of a call: asks; with a payment, QVRPAYMGET, the gateway cancel of a completed
    // payment of company 1, then DRCALLCANCEL carrying the payment id. changed(iddrcall)
    // runs when the call was cancelled (or its payment's cancel was recorded instead).
    void cancelCall(int iddrcall, int idpaymentresult, Callback<int> changed, Prepare prepare = {});

    // A payment taken in the payment view, applied to the call with PAYCARD. applied runs
    // with the values to patch the row; then the payment it replaces (earlier, when not 0)
    // is cancelled when it is a completed payment of company 1. A refusal cancels the new
    // payment; a lost reply looks the call up before the operator is told. A call found no
    // longer served (cancelled, refunded, its cancellation received) or with another card
    // share is not charged: changed(iddrcall) runs (the screen shows the call as the server
    // has it) and the charge is offered for cancel.
    struct Charge
    {
        int iddrcall = 0;
        int idpayment = 0; // the call payment's id
        int earlierIdpaymentresult = 0;
        PaymentResult paid;
    };
    void applyPayment(const Charge &charge, Callback<PaidCallValues> applied, Callback<int> changed = {});

    // The payment record of a receipt (QVRPAYMGET), or the fetch's alert.
    void fetchPaymentResult(int idpaymentresult, Callback<PaymentResult> use);

    // The payments of the runs waiting for the operator, then the holds no screen works on
    // any more, each named as HeldPayments::nameOf names it ("호출 N 환불 미완료, 승인번호 X,
    // 결제번호 N, N원" for a refund not finished).
    QStringList heldApprovals() const;
    // The holders behind heldApprovals(), in the same order.
    std::vector<quint64> heldHolders() const;
    bool hasHeld() const;
    // Asks again what the first waiting run needs, or takes up the first hold no screen
    // works on (looked up, then its step offered again, or confirmed by hand).
    void resolve();
    void resolveHolder(quint64 holder);
    // One money chain per call: when a payment of this call (or this payment) is held,
    // names it, offers to settle it first and returns true; nothing else may start.
    // except: the caller's own hold, which it settles itself.
    bool settleFirst(int iddrcall, int idpaymentresult, quint64 except = 0);
    // True when the screen may be left; otherwise names what is held.
    bool mayLeave();

signals:
    void heldChanged();

private:
    class Run;
    Run *newRun(Callback<int> changed);
    void ended(Run *run);

    ScreenHost &m_host;
    Gateway m_gateway;
    CallLookup m_lookup;
    std::vector<std::unique_ptr<Run>> m_runs;
};

} // namespace tavlin
