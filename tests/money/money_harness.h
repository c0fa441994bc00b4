#pragma once

// The reconciliation harness: the real call editor and card payment view against the demo
// office's server and gateway, with faults planned per request, an operator who answers
// every prompt, and a check of the money on the stand-in's own records afterwards.

#include "screen_base/demo_office_fixture.h"
#include "editor/call_view_test_support.h"
#include "core/editor/call_view_controller.h"
#include "core/payment/call_money.h"
#include "core/screen_base/named_timers.h"
#include "core/payment/qvr_payment_state.h"
#include "core/screen_base/screen_host.h"
#include "records/call/dr_call_item.h"
#include "recording_host.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavlin::money {

using standin::Fault;

// The chains a payment goes through in the editor.
enum class Chain {
    newCall,   // pay by card in a new call's editor, then 접수
    ownCancel, // pay, 결제취소, then 접수 unpaid
    change,    // a saved call paid by card is changed to cash: its payment is cancelled
    repay,     // a saved call paid by card gets a higher fare, paid anew: the old payment is cancelled
    customerCancel, // a payment tied to no call is cancelled on the customer's payment screen
    callRefund,     // a done call paid by card is refunded from its row
    callCancel,     // a call paid by card is cancelled from its row
    callPayCard,    // a paid call is paid anew from its row: the new payment replaces the old
    historyRefund,  // a done call paid by card is refunded from the customer's call history
    historyPayCard, // a paid call whose fare grew is paid anew from the customer's call history
    // The same two, while another desk has paid the call anew since its row was loaded.
    callPaidMeanwhile,
    historyPaidMeanwhile,
    // A change to cash, and a change paid anew, from a tab opened before another desk paid
    // the call anew.
    changePaidMeanwhile,
    repayPaidMeanwhile,
    // A charge taken from the row, or the call history, for a call another desk has cancelled
    // (with its payment) since the row was loaded: never applied, offered for cancel.
    callCancelledMeanwhile,
    historyCancelledMeanwhile,
    // The same, for a call whose cancellation was received (취소접수) since: its own payment
    // stays on it for the office's 취소, and the charge is never applied.
    callCancelReceivedMeanwhile,
    historyCancelReceivedMeanwhile,
    // 재접수 "예" of a done call paid by card, which the office registers again in place: the
    // call takes the cash payment, and its card payment is cancelled.
    reApplyInPlace,
};

struct PlannedFault
{
    std::string key; // a command, or a gateway path such as "/card_cancel.php"
    Fault fault = Fault::none;
};

struct Scenario
{
    Chain chain = Chain::newCall;
    std::vector<PlannedFault> faults;
    bool operatorSaysYes = true; // the answer to every question, the checks kept truthful
    std::string name() const;
};

// The requests of each chain that faults are planned on.
const std::vector<std::string> &chainKeys(Chain chain);
const std::vector<Fault> &faultKinds();

class MoneyHarness : public DemoOfficeFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one scenario and checks the money; the problems found, empty when it reconciles.
    std::vector<std::string> run(const Scenario &scenario);

    // One prompt the operator must answer.
    struct Prompt
    {
        QString text;
        std::function<void(bool)> answer; // alerts take no answer
        bool question = true;
    };

    std::unique_ptr<call_editor::DrCallViewController> openEditor(DrCall call);
    std::unique_ptr<call_editor::DrCallViewController> regularsCall();
    static Address placeOf(AddressType type, const char *addr1, const char *keyword, double latitude);
    // 강남역 and 서울역, the regular customer's trip.
    static Address start();
    static Address dest();
    // The editor's places set to start() and dest().
    static void enterTrip(call_editor::DrCallViewController &editor);
    // A payment view over the editor's overlay; its result goes to the editor.
    QvrPaymentViewState *openPaymentView(call_editor::DrCallViewController &editor);
    // A payment view made with args, answering onResult (another host's overlay).
    QvrPaymentViewState *openPaymentView(QvrPaymentArgs args, QvrPaymentResultFn onResult);
    // Pays the editor's card amount; the view is left as the payment ended.
    QvrPaymentViewState *payByCard(call_editor::DrCallViewController &editor);
    // Lets the app run, answering prompts and running timers, until nothing is left to do.
    void settle();
    // Runs the app (timers included) until `done`.
    bool runUntil(const std::function<bool()> &done);
    void answer(Prompt prompt);
    // What an honest operator says to a question that asks what the gateway shows.
    bool truthFor(const QString &question);
    // The operator's own way out of what is left unresolved, in "yes" mode.
    void operatorResolves(call_editor::DrCallViewController *editor, QvrPaymentViewState *view);
    // The invariant over the authorisations of `orderNos`: each approval is refunded and
    // unused, or registered once and paying one saved call, or held by the app and named.
    std::vector<std::string> reconcile(const std::vector<std::string> &orderNos);
    void cleanUp();
    // A customer-direct payment left open (its approval "WEB-<id>"): a saved call, or a
    // panel still waiting on it, keeps the web payment's id and looks the payment up.
    bool leftOpen(const standin::DemoStore::Ledger &ledger, const std::string &orderNo) const;
    // A saved call of the first branch paid by card in its editor, without faults.
    std::optional<DrCall> paidSavedCall();
    // The same call done when asked, the requests so far cleared.
    DrCall paidCall(bool done);
    // The requests since the last clear: commands by name, gateway calls by path.
    std::vector<std::string> sent() const;
    int sent(const std::string &key) const;
    // A card payment approved and registered for the regular customer, tied to no call.
    std::optional<PaymentResult> unappliedPayment(int amount = 22000, int vat = 2000);
    // The demo office's card gateway, as the money screens reach it.
    CallMoney::Gateway gatewayOf();
    // Another desk pays the call anew in full, from a row loaded now: its payment replaces the
    // one the call holds, which that desk cancels. The new payment; none when it failed.
    std::optional<PaymentResult> paidByAnotherDesk(int iddrcall);
    // Another desk cancels the call with its card payment (취소, answered yes); false when it
    // failed.
    bool cancelledByAnotherDesk(int iddrcall, int idpaymentresult);
    // The customer's cancellation of the call is received (state 6), its payment left on it;
    // false when it failed.
    bool cancelReceivedMeanwhile(int iddrcall);
    // A call's money chain run from its row (refund, cancel, a payment applied anew).
    std::vector<std::string> runCallMoney(const Scenario &scenario);
    // The same chains driven through the customer call history, which reads a call back
    // from its reloaded list.
    std::vector<std::string> runHistoryMoney(const Scenario &scenario);
    // The end of a money chain's run: the operator confirms the action itself in both modes
    // and answers what follows, what is held is resolved in "yes" mode, then the money is
    // reconciled and every payment still held must have been shown.
    std::vector<std::string> finishMoneyRun(CallMoney &money, const std::function<void()> &beforeReconcile = {});
    // The customer payment screen's cancellation of it, the operator resolving what is held.
    std::vector<std::string> runCustomerCancel(int idpaymentresult);
    // Makes host one over the demo office's screen whose alerts and questions the operator
    // answers (m_prompts).
    void overScreen(testing::RecordingHost &host);
    // A call as the office keeps it (DRCALLGET).
    std::optional<DrCall> savedCall(int iddrcall);
    // The board's row of a call, with the call loaded as a selected row has it.
    static DrCallItem rowOf(const DrCall &call)
    {
        DrCallItem row;
        row.iddrcall = call.iddrcall;
        row.idbranch = call.idbranch;
        row.state = call.state;
        row.callType = call.callType;
        row.idcustomer = call.idcustomer;
        row.setText(DrCallItem::Text::telno, call.cid);
        if (call.payment) {
            row.idpayment = call.payment->idpayment;
            row.idpaymentresult = call.payment->idpaymentresult;
            row.idpaymweb = call.payment->idpaymweb;
            row.card = int(call.payment->card);
        }
        row.drCall = std::make_shared<DrCall>(call);
        return row;
    }
    // The server's record of a payment, from a fresh ledger; null when there is none.
    const standin::DemoStore::Ledger::Registered *record(int idpaymentresult);
    // Whether the gateway's approval of this approval number, or of this order number, is
    // cancelled.
    bool approvalCancelled(const std::string &authnoOrOrderNo);

    // The editors' and views' timers: settle() runs them at once when nothing else is due.
    call_editor::test::VirtualTimers m_timers;
    // The payment views' and editors' host, on m_timers: the operator answers its prompts.
    std::unique_ptr<testing::RecordingHost> m_operator;
    std::vector<Prompt> m_prompts;
    QStringList m_shown; // every text put before the operator in this scenario
    std::vector<DrCall> m_handedBack;
    std::vector<std::string> m_orderNos; // authorisations of this scenario
    std::vector<std::unique_ptr<QObject>> m_panels;
    std::vector<QPointer<QvrPaymentViewState>> m_views;
    bool m_yes = true;
    // A standing approval may pay no call: the chain started from a payment tied to none,
    // which the board lists and the customer's screen marks "취소필요".
    bool m_unappliedMayStand = false;
    int m_orders = 0;
    int m_tabsOpened = 0; // the editors' tabs, titled as the board numbers them ("신규1")
    // Payments a call held when its cancellation was received: the office's 취소 of the call
    // settles them, so they may stand on it.
    std::set<int> m_paidWhenCancelReceived;
    standin::DemoStore::Ledger m_ledger; // what record() points into
};

} // namespace tavlin::money
