#pragma once

#include "core/screen_base/callback.h"
#include "core/payment/card_payment_rules.h"
#include "core/payment/payment_cancel.h"
#include "core/payment/qvr_payment_args.h"
#include "core/payment/qvr_result.h"
#include "core/screen_base/screen_host.h"
#include "core/screen_base/wall_clock.h"
#include "core/payment/web_payment.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <vector>

namespace tavlin {

struct CallMoneyState;

// The system clipboard. Usable while the host screen ends.
class QvrClipboard
{
public:
    virtual ~QvrClipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

// The card payment of one call, without widgets: the amount with VAT, the installments,
// the card boxes, the gateway authorisation, its registration on the server and the
// automatic cancellation when the server cannot store it, and the customer's private memo.
//
// It lives with the host screen, not with the panel, and works through a child host of its
// own over the screen's host: a payment approved at the gateway is registered or cancelled
// even when the panel (or its tab) goes meanwhile. From approval until it is
// registered or its cancellation is confirmed the payment is held in
// DataHome::pendingCardPayments under this state's own key, so the window and the editor
// tabs stay open. Once the panel is gone and nothing is left to finish, the state deletes
// itself.
class QvrPaymentViewState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QvrPaymentViewState)

public:
    static constexpr int kPayGuardMs = 2000;
    static constexpr int kClipboardClearMs = 30000;

    struct Services
    {
        std::unique_ptr<QvrClipboard> clipboard;
        int payGuardMs = kPayGuardMs;
        // A fresh one per authorisation attempt.
        std::function<QString()> orderNumber = &newOrderNumber;
        std::function<QDate()> today = [] { return wallNow().date(); };
    };

    // Where the payment is: nothing under way, at the gateway, being registered, being
    // cancelled, or approved and neither registered nor cancelled (the operator must act).
    // recordUnknown: refunded at the gateway, while the server may hold a record of it that
    // could not be found and marked cancelled.
    enum class Stage { idle, authorising, registering, cancelling, cancelFailed, outcomeUnknown, recordUnknown };

    // `host`: whoever shows the panel; the state works through host.screen(). `parent`:
    // normally that screen's life().
    QvrPaymentViewState(ScreenHost &host, Services services, QvrPaymentArgs args,
                        QvrPaymentResultFn onResult, QObject *parent);
    ~QvrPaymentViewState() override;

    // The opening steps, once, when the panel is first shown.
    void start();
    // The panel that shows this state; when it is destroyed the state finishes what it
    // must and then deletes itself.
    void setPanel(QObject *panel);

    // What the panel draws.
    int baseAmount() const { return m_args.amount; }
    int vat() const { return m_vat; }
    int amount() const { return m_args.amount + m_vat; }
    QString amountText() const;
    int companyState() const { return m_companyState; }
    bool showsInstallments() const;
    const std::vector<InstallmentItem> &installments() const { return m_installments; }
    QString selectedInstallment() const;
    void selectInstallment(int index);
    Stage stage() const { return m_stage; }
    // The customer-direct payment (SMS link) of this call, and the branch's SMS setting
    // (0: the panel offers it disabled).
    WebPayment &webPayment() { return *m_web; }
    const WebPayment &webPayment() const { return *m_web; }
    int idsmsconf() const { return m_idsmsconf; }
    // The panel may close: nothing is at the gateway, being registered or left to cancel.
    bool mayClose() const { return m_stage == Stage::idle && !m_web->holdsAppPayment(); }
    // The approval number of a payment left for the operator (cancellation failed, or its
    // server record unknown).
    QString unresolvedApproval() const;

    // Card boxes. An edit may spread a paste over the other boxes; the result is the box
    // to take the focus (CardBox::none: none), or nothing to stay.
    const CardEntry &cardEntry() const { return m_card; }
    std::optional<CardBox> editCardBox(CardBox box, const QString &text);
    // "카드번호 복사"; the clipboard is cleared after 30 s if it still holds the number.
    void copyCardNumbers();
    // "결제하기".
    void onCardPaymentPressed();
    // "고객 직접 결제": the link the customer pays.
    void onDirectPayPressed();
    bool payBusy() const { return m_guard.held(); }
    // The operator resolves an approval that is neither registered nor cancelled: a failed
    // cancellation is sent again (a failed retry asks whether the gateway shows it
    // cancelled); a record left on the server is looked up again or confirmed; a payment of
    // unknown outcome is let go once the operator says it was checked at the gateway.
    void resolve();

    // Private memo.
    const QString &memoText() const { return m_memoText; }
    // The box holds the customer's memo (given or read from the server).
    bool memoLoaded() const { return m_memoLoaded; }
    void setMemoText(const QString &text) { m_memoText = text; }
    // "선택복사" of [start, end) of the memo box.
    void copyMemoSelection(int start, int end);
    // "메모저장".
    void updateCustomerPrivateMemoSelected();
    // The memo as last saved here; none while untouched.
    const std::optional<QString> &memo() const { return m_savedMemo; }

signals:
    // Redraw from the state.
    void changed();
    // The memo box gets a new text from outside (loaded).
    void memoTextLoaded(const QString &text);
    // The card boxes were rewritten (spread or cleared).
    void cardEntryChanged();
    void focusRequested(tavlin::CardBox box);

private:
    // PAYMCMPSTATE: its result whether refused or not.
    void onGetPaymentCompanyStateReceived(const CommandReply &reply);
    void onGetCustomerPrivateMemoReceived(const CommandReply &reply);
    void onPayWithCardReceived(const QvrResult &answer);
    // Holds the pending payment and registers it with the server.
    // The card authorisation itself, once every check passed.
    void authorise();
    // The call holds another payment than its host showed: no card is charged.
    void refuseChargeOverPaymentOnCall(int onCall, const QString &notDone);
    // Reads the saved call: go when it stands as the panel showed it (served, its payment and
    // card share unchanged); otherwise stopped, and the operator is told why and what was not
    // done (`notDone`: the card charge, or the payment link).
    void whenCallAsShown(const QString &notDone, std::function<void()> go, std::function<void()> stopped);
    // The call was cancelled, refunded or given another card share since its host showed it:
    // no card is charged, and the panel goes.
    void refuseChargeOfChangedCall(const CallMoneyState &now, const QString &notDone);
    void registerPending();
    void onRegisterQvrCardPaymentResultReceived(const CommandReply &reply);
    // QVRPAYMREG without a reply (the server may have stored it) or refused.
    void onRegistrationFailed(bool noReply);
    void cancelPayment();
    void onCancelled(const PaymentCancel::Result &result);
    void retryCancel();
    void confirmUnknownOutcome();
    void askCancelConfirmed();
    // Cancelled at the gateway: done, unless the server may hold a record of it.
    void onGatewayCancelled(const QString &message);
    // CARDPAYHIST of the customer, for the record of a registration whose reply was lost.
    void lookUpRecord();
    void onPaymentHistoryReceived(const CommandReply &reply);
    void leaveRecordUnknown(const QString &why);
    // Holds the payment in hand under this state's key, journaled with its call at `step`.
    void holdPending(const QString &step = {});
    // QVRPAYMCNCL of a payment refunded at the gateway.
    void markRecord(int idpaymentresult);
    // A confirmed app payment of the web payment, registered like a card payment; false
    // (nothing started) while another payment is under way.
    bool registerAppPayment(const PaymentResult &payment, const QString &noteAfter);
    // The open web payment's state, once the memo step is done.
    void checkOpenWebPayment();
    // Another holder (the call's editor) took the registered payment.
    bool heldElsewhere(int idpaymentresult) const;
    // The live state that holds a payment under `holder`, if any.
    static QvrPaymentViewState *holding(quint64 holder);
    void clearCard();
    void clearClipboardIfOurs();
    void setStage(Stage stage);
    // Ends the payment in hand: frees the guard and the hold, and the state itself when
    // its panel is gone.
    void endPayment();
    void deleteWhenDone();

    Services m_services;
    QvrPaymentArgs m_args;
    QvrPaymentResultFn m_onResult;
    // Ends with this state: its requests, dialogs and timers.
    ChildHost *m_host;
    PaymentCancel m_cancel;
    PayGuard m_guard;
    const quint64 m_holder;

    bool m_started = false;
    bool m_panelGone = false;
    int m_vat = 0;
    int m_companyState = 0;
    std::vector<InstallmentItem> m_installments;
    CardEntry m_card;
    Stage m_stage = Stage::idle;
    // The call is read before its card is charged.
    bool m_readingCall = false;
    // The authorisation in flight; it holds the card number until its answer.
    std::optional<CardAuthRequest> m_attempt;
    QString m_unknownOrderNo;
    std::optional<PaymentResult> m_pendingResult;
    // The registration's reply was lost: the server may have stored the payment.
    bool m_recordUnknown = false;
    bool m_cancelRetried = false;
    QByteArray m_copiedHash;
    QString m_memoText;
    int m_idsmsconf = 0;
    WebPayment *m_web = nullptr;
    QString m_noteAfterRegistration;
    bool m_memoLoaded = false; // the box holds the customer's memo, so saving it loses nothing
    std::optional<QString> m_savedMemo;
};

} // namespace tavlin
