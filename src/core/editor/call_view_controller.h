#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/editor/call_view_fare.h"
#include "core/editor/call_view_import.h"
#include "core/editor/call_view_lookup.h"
#include "core/editor/call_view_records.h"
#include "core/payment/payment_cancel.h"
#include "core/payment/qvr_payment_args.h"
#include "core/desk/registration_look_up.h"
#include "core/desk/unknown_registrations.h"
#include "records/field_decoder.h"
#include "records/call/address.h"
#include "records/people/branch.h"
#include "records/call/dr_call.h"
#include "records/call/fee_calc_data.h"
#include "records/payment/payment.h"
#include "records/payment/payment_result.h"

namespace tavlin {
class NamedTimers;
class ScreenHost;
}

namespace tavlin::call_editor {

// The five places of a call, numbered as the address search numbers its targets.
enum PlaceIndex : int { startPlace = 0, via1Place, via2Place, via3Place, destPlace };
constexpr int kPlaceCount = 5;

// One place's fields: what to search for, the place's name ("앱표시", its keyword when the
// call is saved), the address line, and the place itself.
struct PlaceFields final
{
    QString search;
    QString keyword;
    QString addressLine;
    std::optional<Address> address;
};

// The call editor of one board tab, without widgets: the fields, the branch and its fee
// policy, loading from a call or from take-in data, the fare and its split, the customer
// lookup, recent app callers, call history and the private memo. The panel shows the
// fields, forwards the operator's actions and redraws on changed(); alerts, notices,
// questions and timers are its host's (the tab's part of the board), the clipboard a signal.
class DrCallViewController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DrCallViewController)

public:
    static constexpr int kStartDelayMs = 300;
    static constexpr int kLookupDelayMs = 50;
    static constexpr int kPolicyAlertDelayMs = 200;

    using AddressAt =
        std::function<void(AddressType, double latitude, double longitude, std::function<void(Address)> done)>;

    struct Services
    {
        // The tab's host: its server commands, dialogs, notice, timers (the editor stops them
        // all when it ends) and the signed-in member's rights.
        ScreenHost *host = nullptr;
        // The address at a point, without the wait dialog and never absent (the "위도/경도"
        // fallback when not set).
        AddressAt addressAt;
        // The field cipher; DataHome's when not set.
        FieldDecoder decode;
        std::function<QString(const QString &)> encode;
        // The tab's title as the operator reads it ("신규1"): alerts about this tab name it,
        // since another tab may be in front when they come.
        QString title;
    };

    // `callableBranches`: the board's callable branches; `importData`: the "data" object of
    // a take-in result as JSON text.
    DrCallViewController(Services services, BranchList callableBranches, DrCall drCall,
                         std::optional<QByteArray> importData, int tabId, QObject *parent = nullptr);
    ~DrCallViewController() override;

    // The editor is put on screen: starts the 300 ms start-up timer.
    void start();
    // The editor ends: timers stop, late replies change nothing. Idempotent.
    void dispose();

    // Branch and policy.
    void onBranchSelected(bool first, const BranchInfoPtr &branch);
    void branchFilter(const QString &text, bool enter);
    BranchList filterBranch(const QString &text);
    void onBranchChanged(bool first);
    void setFeeCalcData(const FeeCalcData &data);
    void initByCall(const DrCall &call);
    void initByImportData(const ImportCall &data);
    void updatePolicyDesc();
    // A call type radio: ignored for a saved call.
    void onCallTypeSelected(int callType);
    // The branch picker's face text of a branch: name, " (", formatted phone, ")".
    static QString faceName(const BranchInfo &branch);

    // Fare and payment split.
    void updateDistance(bool recalculate);
    void calculateFee();
    void onFeeEditChanged(int index);
    void onPayTypeSelect(int payType);
    void minusSubFee(std::int64_t amount);
    std::int64_t calcValidMileage(std::int64_t wanted) const;
    // The customer's mileage less what open calls hold, plus what the saved call being
    // edited already uses; 0 without a customer.
    std::int64_t usableMileage() const;
    // The premium switch changed (DataHome::premiumFeeUsing holds the new value).
    void onPremiumChanged();

    // Amount fields' keyboard: a key pressed, the text typed (returns what the field
    // shows), the focus lost. Programmatic writes go through setAmountText.
    void onAmountKey(int index, bool deleteKey);
    QString onAmountTextEdited(int index, const QString &text);
    void onAmountFocusLost(int index);
    void setAmountText(int index, const QString &text);

    // Customer, recent app callers, history and memo.
    // CUSTGET for the selected branch and `phone`; its reply is dropped when the branch or
    // the phone field has changed meanwhile, or a later lookup was sent.
    void requestCustomerInfo(const QString &phone);
    void onCallByPhoneSelected();
    void onCallCustomerSelected(const CallCustomer &caller);
    void onCallHistoryListSelected();
    void onReuseCallSelected(const CallItem &item);
    void updateCustomerPrivateMemoSelected();
    // The memo field's selection; -1 when the field never had one.
    void copyCustomerPrivateMemoSelected(int selectionStart, int selectionEnd);

    // The phone fields as the operator uses them (call_view_controller_phone.cpp): an edit
    // drops the customer; Enter and leaving the field look the number up by their rules.
    void onCidEdited(const QString &text);
    void onCidEntered();
    void onCidFocusLost();
    void onCid2FocusLost();

    // Texts the operator edits (the panel shows them already). The switches below them and
    // setViaCount emit changed().
    void setCidText(const QString &text) { m_cidText = text; }
    void setCid2Text(const QString &text) { m_cid2Text = text; }
    void setMemo1Text(const QString &text) { m_memo1Text = text; }
    void setMemo2Text(const QString &text) { m_memo2Text = text; }
    void setPrivateNoteText(const QString &text) { m_privateNoteText = text; }
    void setPrivateNoteVisible(bool visible);
    void setPlaceTexts(int place, const QString &search, const QString &keyword,
                       const QString &addressLine);
    void setBranchSearchText(const QString &text) { m_branchSearchText = text; }
    void setViaCount(int count);
    // A place chosen by the address search or the map.
    void setPlace(int place, std::optional<Address> address);
    void setCallCustomerMenuOpen(bool open);
    void setBranchMenuOpen(bool open);
    void setCallHistoryVisible(bool visible);

    // State.
    int tabId() const { return m_tabId; }
    const DrCall &drCall() const { return m_drCall; }
    const QString &kakaoRestApiKey() const { return m_kakaoRestApiKey; }
    const QString &googleMapKey() const { return m_googleMapKey; }
    const BranchList &brItems() const { return m_brItems; }
    const BranchList &brItemsFiltered() const { return m_brItemsFiltered; }
    const BranchInfoPtr &selectedBranch() const { return m_selectedBranch; }
    const QString &branchText() const { return m_branchText; }
    const QString &branchSearchText() const { return m_branchSearchText; }
    bool branchMenuOpen() const { return m_branchMenuOpen; }
    const FeeCalcData &feeCalcData() const { return m_feeCalcData; }
    const QString &policyDesc() const { return m_policyDesc; }
    bool isFirstLoad() const { return m_isFirstLoad; }
    bool isExistingCall() const { return m_isExistingCall; }
    int callType() const { return m_callType; }
    int payType() const { return m_payType; }
    int receptType() const { return m_receptType; }
    int programType() const { return m_programType; }
    const QString &cidText() const { return m_cidText; }
    const QString &cid2Text() const { return m_cid2Text; }
    const QString &memo1Text() const { return m_memo1Text; }
    const QString &memo2Text() const { return m_memo2Text; }
    const std::optional<Customer> &customer() const { return m_customer; }
    const QString &mileageDesc() const { return m_mileageDesc; }
    bool mileageUnavailable() const { return m_mileageUnavailable; }
    const QString &privateNoteText() const { return m_privateNoteText; }
    bool privateNoteVisible() const { return m_privateNoteVisible; }
    const std::vector<CallCustomer> &callCustomers() const { return m_callCustomers; }
    bool callCustomerMenuOpen() const { return m_callCustomerMenuOpen; }
    const std::vector<CallItem> &callHistory() const { return m_callHistory; }
    bool callHistoryVisible() const { return m_callHistoryVisible; }
    const PlaceFields &place(int index) const { return m_places[size_t(index)]; }
    int viaCount() const { return m_viaCount; }
    double distanceKm() const { return m_distanceKm; }
    const QString &distanceText() const { return m_distanceText; }
    const Payment &payment() const { return m_payment; }
    std::int64_t feeDifference() const { return m_feeDifference; }
    const QString &amountText(int index) const { return m_amountTexts[size_t(index)]; }
    bool deleteKey(int index) const { return m_deleteKeys[size_t(index)]; }
    bool keepsPaidCard() const { return m_keepsPaidCard; }
    bool isStartPending() const;

    // Saving (call_view_controller_save.cpp): a new call registered in state 1 "접수",
    // 8 "대기" or 7 "문의", or the change of a saved call. Each checks the fare and the card
    // payment, sends once, and hands the call back through callRegistered / callModified.
    void onRegisterSelect(int state);
    void onModifySelect();
    // Cancels paymentResult when it is a completed payment of payment company 1.
    void checkCancelPayment();
    // A save, or a cancellation, is in flight, the call was saved already, or whether the
    // last registration was stored is not known: no save, payment or cancellation starts.
    bool requestPending() const;
    // A new call's registration went unanswered and the list has not shown yet whether it
    // was stored; 접수 looks it up again instead of sending it.
    bool registrationUnknown() const;
    // The call last sent with DRCALLREG or DRCALLMOD.
    const std::optional<DrCall> &sentCall() const { return m_sentCall; }

    // Card payment in the editor (call_view_controller_payment.cpp).
    void cardPaymentClicked();
    void cardCancelPaymentClicked();
    bool paymentOverlayVisible() const { return m_paymentOverlayVisible; }
    // The payment last received from the payment view; in the change path the saved call's
    // old payment being cancelled.
    const std::optional<PaymentResult> &paymentResult() const { return m_paymentResult; }
    // A payment registered on the server is held by this editor: the amounts are locked.
    bool isPaid() const;
    // The cancellation under way is the saved call's old payment, after the change was saved.
    bool cancelsSavedPayment() const { return m_cancelsSavedPayment; }
    // What the overlay's payment view gets.
    QvrPaymentArgs paymentViewArgs() const;
    // The payment view's result callback.
    void onPaymentResult(std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb);
    // The overlay's own close control; `memo` as the view last saved it.
    void onPaymentOverlayClosed(std::optional<QString> memo);
    // This editor's key in DataHome::pendingCardPayments.
    quint64 paymentHolder() const { return m_holder; }

    // A held payment whose fate is not known yet, which only the operator can settle: a
    // cancellation without an answer, a save without a reply, the saved call's old payment
    // left standing, or a cancellation the server did not record.
    enum class Unresolved { none, cancelUnknown, saveUnknown, oldPayment, recordUnmarked };
    Unresolved unresolved() const { return m_unresolved; }
    // The operator's way out of an unresolved payment: look it up again, retry, or confirm
    // what the gateway shows. 결제취소 leads here while one is unresolved.
    void resolveHeldPayment();

signals:
    // Redraw while on screen.
    void changed();
    void copyRequested(const QString &text);
    // The board's onCallRegister / onCallModify: the tab is done, with the call as sent.
    void callRegistered(int tabId, const tavlin::DrCall &sent);
    void callModified(int tabId, const tavlin::DrCall &sent);

private:
    // Sets a switch the panel draws; changed() when it changes.
    template <class T> void setAndShow(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }
    // A reply that ends with this editor: once it is disposed nothing of the reply runs,
    // not even its road's alert.
    ReplyCallback whileOpen(ReplyCallback reply);
    // "<handler>, result: <n>" of a reply that came; the no-reply line of one that did not.
    static void logResult(const char *handler, const CommandReply &reply);
    static void logNoReply(const char *handler);
    // The data of each reply; its refusal and its silence take their own branches where the
    // command is sent.
    void onGetFeeCalcDataReceived(const CommandReply &reply);
    void onGetCustomerInfoReceived(const CommandReply &reply);
    void onGetCallByPhoneCustomerListReceived(const CommandReply &reply);
    void onGetCallHistoryListReceived(const CommandReply &reply);
    void onDrCallInfoReceived(const CommandReply &reply);
    void updateBranchText();
    // The first listed branch with that id (or, for id 0, whose phone is `did`), unless it
    // is selected already.
    void selectBranchOfCall(int idbranch, const QString &did);
    void scheduleCustomerLookup(const QString &phone);
    // What filling from a call and re-using a past call share: call type, payment, memos and
    // places.
    void takeCallContent(const DrCall &call, bool reusingPastCall);
    // A call's payment into the fields; a past call re-used for a new one keeps no payment
    // id and takes only the mileage the customer may use.
    void takePayment(const Payment &from, bool reusingPastCall);
    void fillPlacesFrom(const DrCall &call);
    void onImportPlaceFound(int place, Address address);
    void recomputeSplit();
    // The customer is dropped: the mileage field shows 0 and the split no longer uses it.
    void zeroMileage();
    bool computeKeepsPaidCard() const;
    std::int64_t *paymentPart(int index);
    // The field's amount; an unreadable text counts 0.
    std::int64_t amountOf(int index) const;
    // amountOf, and the field shows it formatted.
    std::int64_t readAmountField(int index);
    void showAmount(int index, std::int64_t amount);
    QString phoneDigits() const;

    // A yes/no question of the host; `answer` continues the flow (closing is no).
    void ask(const QString &question, std::function<void(bool yes)> answer);

    ScreenHost &m_host;
    AddressAt m_addressAt;
    NamedTimers &m_timers;
    FieldDecoder m_decode;
    std::function<QString(const QString &)> m_encode;
    const int m_tabId;
    const QString m_title;
    const DrCall m_drCall;
    std::optional<ImportCall> m_importCall;
    bool m_started = false;
    bool m_disposed = false;

    QString m_kakaoRestApiKey;
    QString m_googleMapKey;
    BranchList m_brItems;
    BranchList m_brItemsFiltered;
    BranchInfoPtr m_selectedBranch;
    QString m_branchText;
    QString m_branchSearchText;
    bool m_branchMenuOpen = false;
    FeeCalcData m_feeCalcData;
    QString m_policyDesc;
    bool m_isFirstLoad = true;
    bool m_isExistingCall = false;

    int m_callType = 0;
    int m_payType = 1;
    int m_receptType = 1;
    int m_programType = 0;
    QString m_cidText;
    QString m_cid2Text;
    QString m_memo1Text;
    QString m_memo2Text;
    std::optional<Customer> m_customer;
    QString m_mileageDesc;
    bool m_mileageUnavailable = true;
    QString m_privateNoteText;
    bool m_privateNoteVisible = true;
    std::vector<CallCustomer> m_callCustomers;
    bool m_callCustomerMenuOpen = false;
    std::vector<CallItem> m_callHistory;
    bool m_callHistoryVisible = false;

    std::array<PlaceFields, kPlaceCount> m_places;
    int m_viaCount = 0;
    double m_distanceKm = 0.0;
    QString m_distanceText;

    Payment m_payment;
    std::int64_t m_feeDifference = 0;
    std::array<QString, kAmountCount> m_amountTexts;
    std::array<bool, kAmountCount> m_deleteKeys{};
    bool m_keepsPaidCard = false;

    // The latest customer lookup; an earlier one's reply is dropped.
    quint64 m_customerLookupSeq = 0;

    // Saving.
    bool fareCheck();
    // The card check on the payment to send; `proceed` runs when it may be sent.
    void checkCard(const Payment &p, std::function<void()> proceed);
    // Why the card rule stops the payment `p` from being sent at all; "" when it may go
    // (perhaps after a question).
    QString cardStops(const Payment &p) const;
    // 접수 past its look-up: the checks, then the send.
    void registerChecked(int state);
    void sendRegistration(int state);
    void sendModification(const Payment &p);
    // The one send of DRCALLREG (a new call) and DRCALLMOD (a saved one), a resend as much as
    // a first send: the saved call's payment the write takes off it is journaled first, and
    // nothing goes when it cannot be. A change goes only onto the call as this tab loaded it.
    void sendSave(DrCall call);
    // The call is read first: the change is written over it whole, and another desk, or the
    // customer's web payment, may have paid it since this tab loaded it (or another desk
    // cancelled it: the payment taken here is then never written onto it).
    void sendOntoCallAsLoaded(DrCall call);
    // The call could not be read: nothing went. The operator tries again, or gives the change
    // up.
    void askAfterUnreadCall(const DrCall &call);
    // The call holds another payment than the one this tab loaded: nothing is sent, the
    // operator is told which, and a payment taken here is offered for cancelling.
    void refuseChangeOverPaymentOnCall(int onCall);
    // Nothing is sent: the operator is told why, and a payment taken here is offered for
    // cancelling.
    void refuseChange(const QString &text);
    // The change is not sent after all: the call and its payment stay as the server has them;
    // what this tab held for the change is let go, and a payment taken here is offered for
    // cancelling.
    void giveChangeUp();
    void writeSave(DrCall call);
    // What both saves take from the fields: distance, memos, second phone, payment, staff
    // and places.
    void putEditedInto(DrCall &call, const Payment &p) const;
    // Keywords from their fields, via points as far as they follow each other.
    void putPlacesInto(DrCall &call) const;
    // The road of a DRCALLREG or DRCALLMOD reply: `saved` gets the stored call's result; a
    // refusal, or no reply while no money moves with the save, alerts, then the payment taken
    // here is cancelled; no reply while money moves holds the payment until the call is
    // looked up.
    ReplyCallback saveReplyTo(const char *handler, const QString &noReplyText,
                              std::function<void(std::int64_t result)> saved);
    ReplyCallback registrationReply();
    ReplyCallback modificationReply();
    // The saved call's card payment, fetched when a change no longer matches it; unread, it
    // may still stand and stays held until the operator settles it.
    ReplyCallback oldPaymentReply();
    void onGetPaymentResultReceived(const CommandReply &reply);
    void handBackModified();
    // `fn` runs only while this editor lives and has not ended.
    std::function<void()> guarded(std::function<void()> fn);

    // Card payment.
    void cancelQvrPayment();
    void onPaymentCancelled(const PaymentResult &cancelled, const PaymentCancel::Result &result);
    // Alerts the old payment's failed cancellation and offers a retry; "아니오" holds it.
    void offerSavedPaymentRetry(const QString &why);
    // The payment under cancellation (or the saved call's old one) stays held and named.
    void holdUnresolved(Unresolved what, const QString &message);
    QString stepOf(Unresolved what) const;
    // Before a hold: its call, call payment and step, for the payment journal.
    void describeHold(const QString &step) const;
    // Holds p under this editor at `step`; false when the journal could not take it.
    bool holdForCancel(const PaymentResult &p, const QString &step);
    // Lets this editor's hold go when it holds that payment.
    void releaseHold(int idpaymentresult);
    // The saved call's payment that the change last sent takes off it; 0 for none.
    int droppedPaymentId() const;
    // Before that change is sent: the dropped payment goes into the journal; false when it
    // could not.
    bool journalDroppedPayment();
    // The server stored the save: the payment taken here is the call's; one it dropped stays
    // held for its cancel.
    void afterSaveStored();
    QString heldPaymentName() const;
    // The operator says the gateway shows the payment cancelled: the server record is
    // marked, then the payment is let go.
    void markCancelled();
    void afterCancelSettled(int cancelledId, bool savedOne);
    // The payment taken here is no longer this editor's (cancelled, or left to the desk): the
    // card part is unpaid again.
    void letPaymentGo(int idpaymentresult);
    void retryHeldCancel();
    // A save without a reply while a payment is held, or a new call's registration without
    // one: was the call stored? pressed: the operator asked for this look (접수, 결제취소, or
    // 네 to looking again).
    void lookUpSavedCall(bool pressed = false);
    void onSavedCallLookedUp(std::optional<int> iddrcall, bool answered);

    // Registrations left unknown are the desk's (call_view_controller_register.cpp): this
    // editor keeps its own from before the sending until a reply or a look-up tells.
    void keepRegistration();
    // Its reply told (stored, refused): the desk's entry ends.
    void forgetRegistration(const RegistrationTold &told);
    void lookUpRegistration(bool pressed);
    void onRegistrationTold(const RegistrationTold &told, bool pressed);
    // Another screen's look-up told what became of it.
    void onRegistrationToldElsewhere(quint64 key, const RegistrationTold &told);
    // A card-paid registration that cannot be told: its approval may ride the call the server
    // stored, so it is never cancelled nor sent again from here; it leaves this editor for the
    // desk's held payments, settled there at the next look that can tell. `why` leads what
    // the operator is told.
    void leavePaymentToDesk(const QString &why);
    // The registration left unknown carries a payment this editor no longer holds.
    bool leftPaymentToDesk() const;
    // The holder of the approval this editor left to the desk, while it waits there.
    std::optional<quint64> paymentWaitsAtDesk() const;
    // Another sending that may be this ride, left unknown with its approval still held (at the
    // desk or in its tab): the entry and that hold's holder.
    std::optional<std::pair<quint64, quint64>> rideApprovalHeld() const;
    // The payment overlay, once nothing stands in its way.
    void openPaymentOverlay();
    // Before a new call goes: another registration left unknown may be this very call.
    void sendRegistrationGated(DrCall call);
    // Sent again over its own entry on the operator's 네: no save or look is under way.
    bool sendingOverUnknown() const;
    // Right before the registration leaves: the entries the operator's 네 let it go over still
    // stand. One told meanwhile keeps it home (m_sentCall back to `sentBefore`), the operator
    // told why.
    bool sentOverStillStands(std::optional<DrCall> sentBefore);
    // The entry the operator's 네 let it be sent over, told while nothing went: the tab follows
    // what it was told, the operator told why nothing went, and true.
    bool followedToldWhileSending();
    // The choice once the call is taken as not stored: send again, or give the change up.
    void askSendAgainOrGiveUp(const QString &told);
    void afterModified();
    void resendSave();
    void onSavedCallReceived(const CommandReply &reply);
    // The save being sent carries the payment this editor holds, or takes the saved call's
    // payment off it: without a reply, the payment's fate depends on whether it was stored.
    bool saveMovesMoney() const;
    bool refusesSaveWhileUnresolved();
    // The id of the payment held unresolved.
    int unresolvedPaymentId() const;
    // A memo the payment view saved becomes the customer's and the field's.
    void takeMemo(const std::optional<QString> &memo);

    bool m_paymentOverlayVisible = false;
    std::optional<PaymentResult> m_paymentResult;
    bool m_cancelsSavedPayment = false;
    std::optional<DrCall> m_sentCall;
    // Every clock of the desk at m_sentCall's sending: the look-up after a lost reply reads the
    // days around them and around the clocks then.
    DeskClocks m_sentClocks;
    // The branch's list right before an unpaid registration was sent: a lost reply's call is
    // none of these.
    ListedBefore m_listedBefore;
    // The desk's entry of the registration this editor sent last, while it is not told, and
    // when it was sent (an alert about it tells this tab from another of the same title).
    quint64 m_unknownKey = 0;
    QDateTime m_unknownSentAt;
    // The entry the operator's 네 let be sent again over: it ends only once the send goes out.
    quint64 m_sendingOver = 0;
    // What another look told of it while the send over it was under way: followed once the
    // send stays home.
    std::optional<RegistrationTold> m_toldWhileSending;
    // Other tabs' entries the look before this send went on over, on the operator's 네: the
    // same.
    SentOver m_sentOverOthers;
    // The approval this editor left to the desk's holds: no new charge while it waits there.
    int m_paymentAtDesk = 0;
    bool m_requestPending = false;
    // A save was answered with success: the tab is being handed back.
    bool m_saved = false;
    // The change path: the approval number of the payment taken here and saved with the call.
    QString m_newPaymentAuthno;
    const quint64 m_holder;
    PaymentCancel *m_cancel = nullptr;
    Unresolved m_unresolved = Unresolved::none;
    // The change path: the saved call's old payment.
    int m_oldPaymentId = 0;
    // The old payment's cancellation was retried once already: a further failure is the
    // operator's to settle.
    bool m_oldCancelRetried = false;
};

} // namespace tavlin::call_editor
