#pragma once

#include "core/payment/call_money.h"
#include "core/customers/customer_call_model.h"
#include "core/board/driver_assignment.h"
#include "core/desk/registration_look_up.h"
#include "core/payment/qvr_payment_args.h"
#include "records/call/fee_calc_data.h"

#include <QObject>
#include <QString>

#include <set>

namespace tavlin {

class ScreenHost;

// One customer's calls and what the operator does to one of them: assign a registered or an
// outside driver, register it again as a waiting call, take a card payment for it (the one
// it replaces is cancelled), refund it, show its receipt. The selected call is the model's
// selection: after every reload it is the new row of the same call, or none once the call
// is gone, so a stale record never offers a second assignment or payment. The money chains
// are the shared CallMoney's; a call they must read back is found in a reloaded list.
class CustomerCallController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerCallController)

public:
    static constexpr int kCallListDelayMs = 100;
    static constexpr int kDriverListDelayMs = 300;
    static constexpr int kToBoardDelayMs = 500;

    // Which controls of the selected call are shown.
    struct Actions
    {
        bool reApply = false;
        bool refund = false;
        bool driverRow = false;
        bool externalRow = false;
        bool pay = false;
        bool receipt = false;

        bool operator==(const Actions &) const = default;
    };

    CustomerCallController(ScreenHost &host, int idbranch, int idcustomer, QString telno,
                           QObject *parent = nullptr);
    ~CustomerCallController() override;

    CustomerCallModel &model() { return m_model; }
    DriverAssignment &drivers() { return m_drivers; }
    const CallItem *selectedCall() const;
    const FeeCalcData &feeCalcData() const { return m_feeCalcData; }
    int idbranch() const { return m_idbranch; }
    int idcustomer() const { return m_idcustomer; }
    const QString &telno() const { return m_telno; }
    Actions actions() const;

    // The fee data from the cache or the server; the calls 100 ms and the drivers 300 ms later.
    void start();
    void onLoadCallListSelected();
    // A row's selected state set to value.
    void onCallSelected(int iddrcall, bool value);
    // A tap flips the row's selected state.
    void onRowTapped(int iddrcall);

    void onCallBechaSelected();
    // The outside driver's name and phone as typed.
    void onCallExternalBechaSelected(const QString &name, const QString &telno);
    void onReApplyCallSelected();

    // 결제: the payment view opens over the page for the call's whole card part when the
    // branch's rule for the call type names the company whose gateway the app uses.
    void onPaymentSelected();
    bool paymentViewOpen() const { return m_paying.has_value(); }
    // What the open payment view is given; its callChanged reloads the list.
    QvrPaymentArgs paymentViewArgs();
    // The payment view's answer; the view closes on every answer.
    void onPaymentResult(std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb);
    // The overlay's X (the view agreed to go).
    void closePaymentView();
    void onCallRefundSelected();
    // 영수증: the payment record read fresh, then the receipt over the page.
    void onReceiptSelected();
    bool receiptViewOpen() const { return m_receiptOpen && m_paymentResult; }
    void closeReceipt();
    // The payment last handed back or read.
    const std::optional<PaymentResult> &paymentResult() const { return m_paymentResult; }
    CallMoney &money() { return m_money; }
    // False, with the held payments named, while a chain waits for the operator.
    bool mayLeave() { return m_money.mayLeave(); }
    // The copies this screen registered whose outcome the desk does not know, named.
    QStringList registrationsLeftUnknown() const;

signals:
    // The selection, the selected call or the drivers changed: the particulars redraw.
    void changed();
    // The operator agreed to go to the call board.
    void boardRequested();
    void paymentViewChanged();
    void receiptChanged();

private:
    // The call being paid, as it was when 결제 opened the view.
    struct PayingCall
    {
        int iddrcall = 0;
        int callType = 0;
        int amount = 0;
        int idpayment = 0;
        int idpaymweb = 0;
        PaymentMethodConf conf;
        int idpaymentresult = 0; // the payment the call holds as listed
    };

    void onGetFeeCalcDataReceived(const CommandReply &reply);
    void onGetCallHistoryListReceived(std::vector<CallItem> rows);
    // What 대기로 재접수 registers, as the desk keeps it.
    DrCall copyToRegister(const Call2 &c) const;
    // CALLCPYREG of the copy, kept by the desk from before it goes.
    void sendCopy(const Call2 &c, const SentOver &over);
    // CALLCPYREG without a reply: CALLHIST again, and whether the copy is on it; told, the
    // desk's entry `key` ends.
    void onRegisterCallByCopyLost(const Call2 &source, const std::set<int> &before, quint64 key);
    // CALLHIST again; done gets what the server holds for iddrcall (none without a list).
    void lookUpCall(int iddrcall, Callback<std::optional<CallMoneyState>> done);
    // Writes into the listed record of iddrcall.
    void patchCall(int iddrcall, const std::function<void(Call2 &)> &change);

    ScreenHost &m_host;
    const int m_idbranch;
    const int m_idcustomer;
    const QString m_telno;
    // The mark of the copies this screen registers (UnknownRegistrations::keptBy).
    const quint64 m_keeper;
    CustomerCallModel m_model;
    DriverAssignment m_drivers;
    FeeCalcData m_feeCalcData = FeeCalcData::placeholder();
    CallMoney m_money;
    std::optional<PayingCall> m_paying;
    std::optional<PaymentResult> m_paymentResult;
    bool m_receiptOpen = false;
};

} // namespace tavlin
