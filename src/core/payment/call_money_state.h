#pragma once

#include "core/screen_base/callback.h"
#include "core/screen_base/screen_host.h"
#include "records/call/dr_call.h"
#include "records/field_decoder.h"
#include "records/payment/payment_result.h"

#include <QString>

#include <functional>
#include <optional>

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

// Reads back what the server holds for a call; none when it could not be read.
using CallMoneyLookup = std::function<void(int iddrcall, Callback<std::optional<CallMoneyState>> done)>;

// How the board reads a call back: DRCALLGET, quietly (no reply or a refusal gives none).
// decoder: how the call's protected fields are read; none: DataHome's.
CallMoneyLookup drCallLookup(ScreenHost &host, FieldDecoder decoder = {});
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
