#pragma once

#include "core/screen_base/callback.h"
#include "core/screen_base/screen_host.h"

#include <QString>

namespace tavlin {

// The customer-direct payment (SMS link) of a call about to be cancelled or refunded.
struct CallWebPayment
{
    int idpaymweb = 0;       // the call's web payment; 0: none
    int idpayment = 0;       // the call payment's id
    int idpaymentresult = 0; // the payment the call holds
};

// Runs before a call's cancel or refund chain, so the customer is never left a link to pay
// for a call that is gone: an open link is withdrawn first (WEBPAYMCNCL); a paid one goes on
// with its app payment, cancelled with the call as a card payment is; a state that cannot be
// read, a customer in the payment app right now, or a paid link whose payment is not the
// call's stops here with the reason, nothing cancelled yet. go gets the payment id the chain
// cancels with the call. action: "취소" or "환불", for the operator's alert.
void settleCallWebPayment(ScreenHost &host, const CallWebPayment &call, const QString &action, Callback<int> go);

} // namespace tavlin
