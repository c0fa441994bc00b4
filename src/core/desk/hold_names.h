#pragma once

#include "core/home/data_home.h"
#include "core/screen_base/callback.h"
#include "records/payment/payment_result.h"

#include <QString>

#include <optional>

namespace tavlin {

class ScreenHost;

// How the desk names what it holds, and finds a hold: the one place every screen asks.

// The approval number the operator looks a payment up by (an app payment's own, when it has
// one).
QString approvalOf(const PaymentResult &p);
// A registered payment as a hold keeps it.
DataHome::PendingCardPayment heldOf(const PaymentResult &p);
// "승인번호 X (결제번호: N)", or "결제번호: N" without an approval number.
QString paymentName(const PaymentResult &p);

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

} // namespace tavlin
