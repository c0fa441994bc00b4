#pragma once

#include "common/expected.h"
#include "core/payment/call_money.h"
#include "core/screen_base/command_reply.h"
#include "core/payment/qvr_payment_args.h"
#include "records/json_rules.h"
#include "records/call/dr_call_item.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

class DrCallListController;

// A card or pay payment taken and applied to no call, as UNUSEPAYMLISTGET lists it.
struct UnusedCardPaymentItem
{
    int idpaymentresult = 0;
    int idbranch = 0;
    int idcustomer = 0;
    std::string phoneNo; // the customer's phone digits as the server sends them

    static Expected<UnusedCardPaymentItem> fromJson(json::Element element);
    std::string toString() const;
    bool operator==(const UnusedCardPaymentItem &) const = default;
};

// The list a UNUSEPAYMLISTGET reply with data gives: result 0 is the empty list whatever
// "data" holds; above 0 every element must read, else the reply is not used.
Expected<std::vector<UnusedCardPaymentItem>> readUnusedCardPaymentItems(const CommandReply &reply);
// "미사용결제 120 / 010-1234-5678".
QString unusedCardPaymentChipText(const UnusedCardPaymentItem &item);
inline const QString kNoUnusedCardPaymentText = QStringLiteral("최근 7일 이내의 [미사용 카드결제내역]이 없습니다.");

// The call board's money: the card payments not yet applied to a call (loaded in sequence:
// an older reply never replaces a newer list), and the row buttons 취소, 환불, 결제 and
// 영수증 through the shared call money chains. The overlays' state lives here; the board
// draws it.
class DrCallListMoney final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallListMoney)

public:
    // gateway: the board's requestToQvrServer.
    DrCallListMoney(ScreenHost &host, CallMoney::Gateway gateway, DrCallListController &controller,
                    QObject *parent = nullptr);

    // UNUSEPAYMLISTGET for the board's callable branches, without the wait dialog.
    void loadUnusedCardPaymentList();
    // What the last usable read listed.
    const std::vector<UnusedCardPaymentItem> &unusedCardPayments() const { return m_unused; }
    // The strip's chips: that list without the approvals the desk holds, or held after that
    // read was sent (applied, cancelled or still settling: the read may predate it). A hold
    // has its own chip or screen; once it ends, a read sent after it shows the approval again.
    std::vector<UnusedCardPaymentItem> unusedCardPaymentChips() const;
    // A chip: the customer's payment screen, unless an editor holds a payment not applied.
    void onUnusedCardPaymentItemSelected(const UnusedCardPaymentItem &item);

    void onCallCancelSelected(const DrCallItem &row);
    void onCallRefundSelected(const DrCallItem &row);
    void onReceiptSelected(const DrCallItem &row);
    // 결제: only the last press opens the overlay (an earlier press whose fee data comes
    // later opens nothing).
    void onPaymentSelected(const DrCallItem &row);

    // One 결제 run: the call and payment ids taken at the press, kept until PAYCARD.
    struct PaymentRun
    {
        int iddrcall = 0;
        int idpayment = 0;
        int idpaymentresult = 0; // the payment the call held at the press
    };
    // The payment view's answer for its own run (a view may answer after its overlay closed).
    void onPaymentResult(const PaymentRun &run, std::optional<PaymentResult> result, std::optional<QString> memo,
                         int idpaymweb);
    // The answer of the open overlay's view.
    void onPaymentResult(std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb);

    // The payment overlay: shown while set; what its payment view is made with.
    const std::optional<QvrPaymentArgs> &paymentOverlay() const { return m_paymentArgs; }
    // The run of the open overlay.
    const PaymentRun &paymentRun() const { return m_overlayRun; }
    void closePaymentOverlay();
    // The receipt overlay: shown while set.
    struct Receipt
    {
        PaymentResult payment;
        int idcustomer = 0;
    };
    const std::optional<Receipt> &receiptOverlay() const { return m_receipt; }
    void closeReceiptOverlay();

    CallMoney &money() { return m_money; }

signals:
    void unusedCardPaymentsChanged();
    void overlaysChanged();
    void customerPaymentRequested(const tavlin::UnusedCardPaymentItem &item);

private:
    void onUnusedReply(quint64 sequence, const CommandReply &reply);
    // Marks every approval held now as held while the loads up to `sequence` were out.
    void noteHolds(quint64 sequence);
    void refetch(int iddrcall);
    // The SMS link of the row's call settled before it is cancelled or refunded.
    CallMoney::Prepare webPaymentFirst(const DrCallItem &row, const QString &action);
    void patchPaid(int iddrcall, const PaidCallValues &values);

    ScreenHost &m_host;
    DrCallListController &m_controller;
    CallMoney m_money;
    std::vector<UnusedCardPaymentItem> m_unused;
    quint64 m_sent = 0;    // the number of the last load sent
    quint64 m_shown = 0;   // the number of the load whose list is shown
    // Per approval the desk has held: the number of the last load sent while it was held.
    std::map<int, quint64> m_heldUntil;
    std::optional<QvrPaymentArgs> m_paymentArgs;
    // The run the open overlay was opened for: its payment applies to this call.
    PaymentRun m_overlayRun;
    quint64 m_paymentPresses = 0;
    std::optional<Receipt> m_receipt;
};

} // namespace tavlin
