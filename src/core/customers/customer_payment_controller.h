#pragma once

#include "common/expected.h"
#include "core/payment/call_money.h"
#include "core/screen_base/callback.h"
#include "core/payment/payment_cancel.h"
#include "core/screen_base/screen_host.h"
#include "records/json_rules.h"
#include "records/payment/payment_result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

// One row of a customer's payment list.
struct PaymentItem
{
    PaymentResult result;
    int idpayment = 0; // the call payment it was applied to; 0 for none
    bool selected = false;

    int id() const { return result.idpaymentresult; }
    bool cancelled() const { return result.state == 0; }
    // Completed and tied to no call: "취소필요".
    bool needsCancel() const { return result.state == 1 && idpayment == 0; }
    std::string toString() const;
};

// The rows of a CARDPAYHIST reply's "data" (null: none), in the server's order.
Expected<std::vector<PaymentItem>> readPaymentItems(json::Element data);

// One customer's card and app payments: the list, the selected row, its receipt, and the
// cancellation of a completed payment that no call holds.
//
// A cancellation is held from the moment it is sent; one the gateway did not confirm (no
// readable answer, or any answer but "0000"), or that the gateway confirmed while the
// server's record could not be marked, stays held in
// DataHome::pendingCardPayments and named to the operator; the screen is not left and the
// window not closed until the operator resolves it (resolve()). Should the screen end all
// the same, a cancel still at the gateway goes on and its late answer is recorded on the
// server; what stays held is left to any money screen. A payment another chain holds is
// settled first, as on the call board.
class CustomerPaymentController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerPaymentController)

public:
    static constexpr int kFirstLoadMs = 100;
    using Gateway = decltype(PaymentCancelLink::gateway);

    // gateway: the screen's requestToQvrServer.
    CustomerPaymentController(ScreenHost &host, Gateway gateway, int idcustomer, int idpaymentresult,
                              QObject *parent = nullptr);
    ~CustomerPaymentController() override;

    // The list loads 100 ms later.
    void start();
    // CARDPAYHIST; then runs once a new list is in.
    void load(Callback<> then = {});

    int idcustomer() const { return m_idcustomer; }
    const std::vector<PaymentItem> &payments() const { return m_payments; }
    const PaymentItem *selectedItem() const;
    // A tap on the row of idpaymentresult: selects it, or unselects it when it was selected.
    void tap(int idpaymentresult);
    void onPaymentSelected(int idpaymentresult, bool selected);
    bool showsCancel() const;
    bool showsReceipt() const;

    // "영수증".
    void receiptSelected();
    bool showReceipt() const { return m_showReceipt; }
    const std::optional<PaymentResult> &shownResult() const { return m_shownResult; }
    void closeReceipt();

    // "결제 취소"; on a held payment it resolves that one instead.
    void cancelPaymentSelected();
    // A cancellation left for the operator: its approval number, or "".
    QString heldApproval() const;
    // The operator settles the held cancellation (asks what the gateway shows, or marks
    // the server's record again).
    void resolve();
    // True when the screen may be left; otherwise names the held payment.
    bool mayLeave();

signals:
    void changed();
    void receiptChanged();

private:
    // cancelling: the gateway cancel is sent and not answered yet; gatewayUnknown: its answer
    // was not "0000", or not read, and only the operator can say what the gateway shows.
    enum class Held { none, cancelling, gatewayUnknown, recordUnmarked };

    void onListReceived(std::vector<PaymentItem> items);
    void fetchForCancel(int idpaymentresult);
    // A fresh QVRPAYMGET of one payment; a record that does not read is the fetch alert.
    void fetchResult(int idpaymentresult, const char *handler, std::function<void(PaymentResult)> use);
    void cancelFresh(const PaymentResult &fresh);
    void onCancelled(const PaymentResult &payment, const PaymentCancel::Result &result);
    // The answer came: the hold taken when the cancel was sent goes.
    void releaseCancelling();
    void hold(Held kind, const PaymentResult &payment, const QString &why);
    // Cancelled at the gateway ("네": the record is marked) or not (the hold goes; the list
    // marks it "취소필요" again).
    void askWhatTheGatewayShows(const QString &head);
    void markRecordCancelled();
    void settled(const QString &message);

    ScreenHost &m_host;
    CallMoney m_money; // settles first what another chain holds of the same payment
    // A child, except while its cancel is at the gateway as the screen ends: then it goes on
    // alone and ends itself once the answer is recorded.
    PaymentCancel *m_cancel;
    const int m_idcustomer;
    const int m_idpaymentresult;
    const quint64 m_holder;
    std::vector<PaymentItem> m_payments;
    int m_selectedId = 0;
    std::optional<PaymentResult> m_shownResult;
    bool m_showReceipt = false;
    Held m_held = Held::none;
    std::optional<PaymentResult> m_heldPayment;
};

} // namespace tavlin
