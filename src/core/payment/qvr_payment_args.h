#pragma once

#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavlin {

// What a host gives the card payment view for one call.
struct QvrPaymentArgs
{
    int amount = 0; // the card amount in won, before VAT
    int idbranch = 0;
    int iddrcall = 0;   // the call it pays; 0 while the call is not saved yet
    // The payment the host shows the call holding (0: none): a saved call is charged only
    // while the server still has it so.
    int idpaymentresult = 0;
    // The saved call's card share as its host shows it: charged only while the server still
    // has it so, and the call neither cancelled nor refunded.
    int shownCard = 0;
    // The view found the saved call changed under it and charged nothing: the host shows the
    // call as the server has it now (none: it cannot).
    std::function<void()> callChanged;
    int idcustomer = 0; // 0: the call has no customer yet
    int idpayment = 0;  // 0: the call is not saved yet
    int idpaymweb = 0;  // an open customer-direct payment, 0 for none
    PaymentMethodConf conf;
    QString phone;
    // The customer's private memo as the host knows it; none: the view loads it.
    std::optional<QString> memo;
    // The panel of a call editor: what it holds is the editor's.
    bool forCallEditor = false;
};

// The view's answer: the registered payment (none when nothing was paid), the memo as the
// view last saved it (none when untouched) and an open customer-direct payment's id.
using QvrPaymentResultFn =
    std::function<void(std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb)>;

} // namespace tavlin
