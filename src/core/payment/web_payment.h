#pragma once

#include "common/expected.h"
#include "core/screen_base/callback.h"
#include "core/screen_base/command_reply.h"
#include "core/screen_base/screen_host.h"
#include "core/screen_base/wall_clock.h"
#include "records/payment/payment_method_conf.h"
#include "records/payment/payment_result.h"
#include "records/payment/qvr_res_card.h"
#include "records/people/staff.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace tavlin {

inline const QString kDirectPayText = QStringLiteral("고객직접결제(문자전송)");
inline const QString kWaitingText = QStringLiteral("고객결제 대기중...");

// The branch's SMS setting for customer-direct payments; 0 (none) when the signed-in staff
// member has no such branch.
int smsConfOf(const Staff *staff, int idbranch);
// The start button's caption: "설정필요 / " in front while the branch has no SMS setting.
QString directPayButtonText(int idsmsconf);
// "https://<server root>/webpay/?no=<id>" and the SMS that carries it.
QString webPaymentLink(const QString &serverRoot, int idpaymweb);
QString webPaymentSms(const QString &link);
// The status line of a web payment state 0 to 4; nothing for any other state.
std::optional<QString> webPaymentStatusLine(int state);

// A WEBPAYMGET answer: the web payment's state, the payment app's transaction id and, once
// paid, the server's payment record (an error when it does not read).
struct WebPaymentInfo
{
    int state = 0;
    std::string shopTransactionId;
    std::optional<Expected<PaymentResult>> record;
};
// None when the answer holds no readable state (never taken as cancelled).
std::optional<WebPaymentInfo> readWebPaymentInfo(const CommandReply &read);

// What the app payment record is made of besides the gateway's answer.
struct AppPaymentTerms
{
    PaymentMethodConf conf;
    QString phone;
    int amount = 0; // the panel's total, VAT included
    int vat = 0;
    QString installment; // the operator's choice
};
// The record of a confirmed app payment. A transaction time without its eight date digits
// dates it `today`, so it can still be cancelled.
PaymentResult appPaymentRecord(const QvrResApp &answer, const AppPaymentTerms &terms, const QDate &today);
// When the answer's amount is a whole number other than the panel's total: the text that
// shows both after registration.
std::optional<QString> appAmountMismatch(const QvrResApp &answer, int amount);

// The customer-direct payment of one call: the web payment is opened on the server, its
// link goes to the customer by SMS, its state is fetched when the operator asks (and once
// when a panel opens on an open one), and a payment the customer made in the payment app
// is looked up and handed to the panel's registration. Web payments are not polled.
class WebPayment final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPayment)

public:
    static constexpr int kAppQueryMs = 100;

    struct Call
    {
        int idbranch = 0;
        int idcustomer = 0;
        int idpayment = 0; // 0: the call is not saved yet
        QString phone;
        PaymentMethodConf conf;
        int baseAmount = 0; // before VAT
        int vat = 0;
        int idsmsconf = 0; // the branch's SMS setting; 0: no link can be sent
        int iddrcall = 0;  // 0: the call is not saved yet
    };
    struct Links
    {
        // The installment the operator has chosen, when the app payment is recorded.
        std::function<QString()> installment;
        // Registers a confirmed app payment through the panel's registration (which cancels
        // it when the server cannot store it); `noteAfter`, when not empty, is shown once it
        // is registered. False: the panel could not start it (another payment under way).
        std::function<bool(const PaymentResult &payment, const QString &noteAfter)> registerAppPayment;
        // Hands the server's completed record, or only the open web payment's id, to the host.
        std::function<void(std::optional<PaymentResult> record, int idpaymweb)> handBack;
        std::function<QDate()> today = [] { return wallNow().date(); };
    };

    WebPayment(ScreenHost &host, Call call, int idpaymweb, Links links, QObject *parent = nullptr);
    // A held app payment stays held: only its registration lets it go.
    ~WebPayment() override;

    int idpaymweb() const { return m_idpaymweb; }
    bool waiting() const { return m_waiting; }
    // A confirmed app payment whose registration could not start: held, named, until a
    // state check registers it.
    bool holdsAppPayment() const { return m_held; }
    // The overlay's status line.
    QString statusLine() const { return m_waitMessage.isEmpty() ? kWaitingText : m_waitMessage; }
    // "닫기" for a saved call, "대기없이 접수" for a new one.
    QString leaveButtonText() const;

    // "고객직접결제(문자전송)": opens the web payment and sends its link.
    void start();
    // "결제상태조회"; also sent once when a panel opens on an open web payment.
    void checkState();
    // "웹결제진행 취소", after the operator confirms; once the server reported the web
    // payment cancelled it only takes the overlay away.
    void withdraw();
    // "닫기" / "대기없이 접수", and the overlay's X: hands the open web payment's id back,
    // after the question for a call that is not saved yet. The id is never dropped here.
    void leaveWithoutWaiting();

signals:
    void changed();

private:
    void onRegisterWebPaymentReceived(const CommandReply &read);
    void smsNotSent(const QString &why);
    void cancelQuietly();
    void onGetWebPaymentInfoReceived(const CommandReply &read);
    void queryAppPayment(const QString &paymKey);
    void onCheckAppPaymentResultReceived(const CommandReply &read);
    void appPaymentUnread(const std::string &why);
    void setWaiting(bool waiting);

    ScreenHost &m_host;
    Call m_call;
    Links m_links;
    int m_idpaymweb = 0;
    bool m_waiting = false;
    QString m_waitMessage;
    // Control numbers of app payments whose registration started: the server keeps
    // answering state 3 for them, and one payment must not be registered (or, once
    // cancelled, revived) twice.
    std::set<std::string> m_taken;
    const quint64 m_holder;
    bool m_held = false;
};

} // namespace tavlin
