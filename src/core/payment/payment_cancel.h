#pragma once

#include "core/screen_base/callback.h"
#include "core/payment/qvr_result.h"
#include "core/net/server_commands.h"
#include "records/json_rules.h"
#include "records/payment/payment_result.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tavlin {

inline const QString kCardCancelPath = QStringLiteral("/card_cancel.php");
inline const QString kAppCancelPath = QStringLiteral("/app_cancel.php");

// The bodies of the two gateway cancellations, keys in the gateway's order.
json::JsonOut cardCancelBody(const PaymentResult &payment);
json::JsonOut appCancelBody(const PaymentResult &payment);

// Where a cancellation is sent. A screen passes its own requestToQvrServer and
// registerQvrCardCancelPayment, so the wait dialog and the server link stay the screen's.
struct PaymentCancelLink
{
    std::function<void(const QString &path, const json::JsonOut &body, Callback<QvrResult> done)>
        gateway;
    std::function<void(int idpaymentresult, ReplyCallback done)> registerCanceled;

    // Both through the commands of `commands` (which must outlive the link's use).
    static PaymentCancelLink through(ServerCommands &commands);
};

// Cancels one card or app payment: first at the gateway (card or app cancellation by
// appPay), then marks the server's record cancelled with QVRPAYMCNCL. It lives with the
// host's controller, not with a panel, so a started cancellation is always finished.
class PaymentCancel final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        cancelled,          // cancelled at the gateway and on the server (or never stored there)
        cancelledNotStored, // cancelled at the gateway; the server record still reads paid
        refused,            // the gateway refused or was not reached: the payment stands
        unknown,            // no readable answer: the gateway may have cancelled it or not
    };
    struct Result
    {
        Outcome outcome = Outcome::refused;
        QString message; // for the operator's alert
    };
    // Runs once the gateway answered "0000" and before QVRPAYMCNCL is sent: the host journals
    // that only the server's record is left, so a restart never asks the gateway again.
    // False (the journal could not take it) stops before the write: cancelledNotStored.
    using RecordStep = std::function<bool()>;

    explicit PaymentCancel(PaymentCancelLink link, QObject *parent = nullptr);

    // False (and nothing sent) while another cancellation is in flight. markRecord false:
    // the gateway only, for a caller whose next request carries the cancel to the server
    // itself (a call cancelled with its payment id).
    bool cancel(const PaymentResult &payment, Callback<Result> done, bool markRecord = true,
                RecordStep recordStep = {});
    bool busy() const { return m_busy; }

private:
    void onGatewayAnswer(const PaymentResult &payment, const QvrResult &answer);
    void finish(Outcome outcome, const QString &message);

    PaymentCancelLink m_link;
    Callback<Result> m_done;
    RecordStep m_recordStep;
    bool m_busy = false;
    bool m_markRecord = true;
};

} // namespace tavlin
