#pragma once

#include "core/screen_base/callback.h"
#include "records/payment/payment_method_conf.h"

class QObject;

namespace tavlin {

class ScreenHost;

// 결제: the branch's fee data (the signed-in cache, else FEECALDAT without the wait dialog),
// then the payment-method rule of the call type; `open` runs (while `receiver` lives) only
// for company 1. Refused without the board's right.
void decidePaymentOverlay(ScreenHost &host, QObject *receiver, int idbranch, int callType,
                          Callback<PaymentMethodConf> open);

} // namespace tavlin
