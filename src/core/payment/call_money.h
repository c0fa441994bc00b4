#pragma once

#include "core/screen_base/callback.h"
#include "core/payment/payment_cancel.h"
#include "core/screen_base/screen_host.h"
#include "records/call/dr_call.h"
#include "records/field_decoder.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavlin {

// What the server holds for a call's money, as a screen reads it back (the board with
// DRCALLGET, the customer call history from its reloaded list).
struct CallMoneyState
{
    int state = 0;           // the call's state (DrCall::stateString)
    int idpaymentresult = 0; // the payment its call payment holds
    int paymentState = 0;    // the call payment's "state"
    int paidCard = 0;
    int paidVat = 0;
    int card = 0; // the call payment's card share, before VAT

    // A call still served, which a charge may pay.
    bool payable() const;
    // Cancelled or refunded: whatever the call held is settled with that. A call whose
    // cancellation was only received is not: its 취소 settles the payment it holds.
    bool closed() const { return state == 0 || state == 5; }
};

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
// replaces cancelled), the payment record for a receipt, and whether the payment overlay
// may open. Each run keeps its own call id and payment ids; runs never share a slot.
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
    // Reads back what the server holds for a call; none when it could not be read.
    using CallLookup = std::function<void(int iddrcall, Callback<std::optional<CallMoneyState>> done)>;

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

    // 결제: the branch's fee data (DataHome's cache, else FEECALDAT without the wait
    // dialog), then the payment-method rule of the call type; open runs only for company 1.
    void decidePaymentOverlay(int idbranch, int callType, Callback<PaymentMethodConf> open);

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

// The holder of a held payment of this call (or of this payment itself), other than
// `except`; none when nothing of it is held.
std::optional<quint64> heldPaymentHolder(int iddrcall, int idpaymentresult, quint64 except = 0);

// A payment as the operator is shown it, "승인번호 X (결제번호: N)": its record read quietly
// (QVRPAYMGET) for the approval number; "결제번호: N" when it cannot be read, and
// "적용된 결제 없음" for id 0.
void namePayment(ScreenHost &host, int idpaymentresult, Callback<QString> named);
// A hold as every hold is named (HeldPayments::nameOf). One known only by its payment
// record's number has the record read quietly first (QVRPAYMGET): its approval number and
// amount are kept in the hold, and so in the journal. Unread, it is named as it stands.
void nameHold(ScreenHost &host, quint64 holder, Callback<QString> named);

// How the board reads a call back: DRCALLGET, quietly (no reply or a refusal gives none).
// decoder: how the call's protected fields are read; none: DataHome's.
CallMoney::CallLookup drCallLookup(ScreenHost &host, FieldDecoder decoder = {});
// The same read, of the whole call: none when there is no reply, a refusal or a call that
// does not read.
void readDrCall(ScreenHost &host, int iddrcall, Callback<std::optional<DrCall>> done, FieldDecoder decoder = {});
// What a call read back holds for its money.
CallMoneyState moneyStateOf(const DrCall &call);

// Why a call may not be charged, by its state: "취소되었습니다", "환불되었습니다",
// "취소접수되었습니다".
QString notPayableText(int state);

// The wording of the fetch failure shared by the receipt and the chains.
QString paymentFetchFailedText();
// QVRPAYMGET of one payment, read fresh; no reply, a refusal or a record that does not read
// is the fetch's alert (`handler` names the reply in the log).
void fetchPaymentRecord(ScreenHost &host, int idpaymentresult, const char *handler, Callback<PaymentResult> use);

} // namespace tavlin
