/*
 * Plays the app's card-payment flows against a demo server that can be told to fail chosen
 * requests, and then checks that no money went astray. MoneyHarness::run() clears the last
 * scenario's state, plans the faults and drives a call editor, a payment window or the customer
 * payment screen the way an operator would. In between, settle() answers the queued prompts and
 * waits until requests and timers have run out. The texts put before the operator and the order
 * numbers used are gathered on the way, and reconcile() weighs them against the gateway's
 * approvals, the server's records, the saved calls and the payments the app still holds. It
 * returns one sentence for a problem, so an empty list is a pass. The tests at the end feed it
 * single faults chain by chain, and random pairs of faults from a seed.
 */
#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/desk/unknown_registrations.h"

#include "core/desk/held_payments.h"

#include "core/payment/call_money.h"
#include "core/payment/card_payment_rules.h"
#include "core/customers/customer_payment_controller.h"
#include "core/home/data_home.h"
#include "core/screen_base/wall_clock.h"
#include "records/payment/qvr_res_card.h"
#include "payment/qvr_payment_fixture.h"
#include "virtual_timers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

namespace tavlin::money {

namespace {

using call_editor::DrCallViewController;
using testing::waitFor;

// Typed into the first card box in one piece, number and expiry together. unappliedPayment() sends
// the same card straight to the gateway, split up and with the year first: 09/29 becomes 2909.
const QString kCard = QStringLiteral("4111-2222-3333-4444 09/29");
// Seeds the sample that stays the same from run to run. Another value would swap the tested pairs
// of faults for different ones.
constexpr std::uint32_t kCiSeed = 20261215;

// The words end up in Scenario::name(). There is no default case, so a compiler that checks enum
// switches can point out a Fault added without a name; the "?" is reached just by a value outside
// the enum.
const char *faultName(Fault f)
{
    switch (f) {
    case Fault::none: return "answered";
    case Fault::refuse: return "refused";
    case Fault::status502: return "502";
    case Fault::status504: return "504-after-acting";
    case Fault::lose: return "answer-lost";
    }
    return "?";
}

// Gives the chain's part of a failure message. It is built like faultName(), without a default
// case, so a new Chain needs its line here as well as its entry in chainKeys().
const char *chainName(Chain c)
{
    switch (c) {
    case Chain::newCall: return "new call";
    case Chain::ownCancel: return "own cancel";
    case Chain::change: return "change to cash";
    case Chain::repay: return "change paid anew";
    case Chain::customerCancel: return "customer screen cancel";
    case Chain::callRefund: return "row refund";
    case Chain::callCancel: return "row cancel";
    case Chain::callPayCard: return "row payment anew";
    case Chain::historyRefund: return "call history refund";
    case Chain::historyPayCard: return "call history payment anew";
    case Chain::callPaidMeanwhile: return "row payment anew, paid meanwhile by another desk";
    case Chain::historyPaidMeanwhile: return "call history payment anew, paid meanwhile by another desk";
    case Chain::changePaidMeanwhile: return "change to cash, paid meanwhile by another desk";
    case Chain::repayPaidMeanwhile: return "change paid anew, paid meanwhile by another desk";
    case Chain::callCancelledMeanwhile: return "row payment anew, call cancelled meanwhile by another desk";
    case Chain::historyCancelledMeanwhile: return "call history payment anew, call cancelled meanwhile by another desk";
    case Chain::callCancelReceivedMeanwhile: return "row payment anew, call's cancellation received meanwhile";
    case Chain::historyCancelReceivedMeanwhile: return "call history payment anew, call's cancellation received meanwhile";
    case Chain::reApplyInPlace: return "row 재접수 registered again in place";
    }
    return "?";
}

} // namespace

// Joins chain, faults and operator into one line that is enough to find a failing case. A new call
// with QVRPAYMREG lost and a willing operator reads "new call: QVRPAYMREG=answer-lost, operator
// yes"; without faults it reads "new call: no fault, operator yes".
std::string Scenario::name() const
{
    std::string text = std::string(chainName(chain)) + ":";
    for (const auto &f : faults)
        text += " " + f.key + "=" + faultName(f.fault);
    if (faults.empty())
        text += " no fault";
    return text + (operatorSaysYes ? ", operator yes" : ", operator no");
}

// Lists the requests at which a chain's faults are tried, in the form sent() reports them: the
// command's name, or the last part of the path with its slash. singleFaults() and doubleFaults()
// draw from these lists, so a request left out here is never failed by them.
const std::vector<std::string> &chainKeys(Chain chain)
{
    static const std::map<Chain, std::vector<std::string>> keys = {
        {Chain::newCall, {"/card_auth.php", "QVRPAYMREG", "DRCALLREG", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::ownCancel, {"/card_auth.php", "QVRPAYMREG", "/card_cancel.php", "QVRPAYMCNCL", "DRCALLREG"}},
        {Chain::change, {"DRCALLGET", "DRCALLMOD", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::repay,
         {"/card_auth.php", "QVRPAYMREG", "DRCALLGET", "DRCALLMOD", "QVRPAYMGET", "/card_cancel.php",
          "QVRPAYMCNCL"}},
        {Chain::customerCancel, {"CARDPAYHIST", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::callRefund, {"DRCALLREFUND", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::callCancel, {"QVRPAYMGET", "/card_cancel.php", "DRCALLCANCEL", "QVRPAYMCNCL"}},
        {Chain::callPayCard, {"DRCALLGET", "PAYCARD", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::historyRefund, {"DRCALLREFUND", "CALLHIST", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::historyPayCard, {"PAYCARD", "CALLHIST", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::callPaidMeanwhile, {"DRCALLGET", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::historyPaidMeanwhile, {"CALLHIST", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::changePaidMeanwhile, {"DRCALLGET", "QVRPAYMGET"}},
        {Chain::repayPaidMeanwhile,
         {"/card_auth.php", "QVRPAYMREG", "DRCALLGET", "QVRPAYMGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::callCancelledMeanwhile, {"DRCALLGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::historyCancelledMeanwhile, {"CALLHIST", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::callCancelReceivedMeanwhile, {"DRCALLGET", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::historyCancelReceivedMeanwhile, {"CALLHIST", "/card_cancel.php", "QVRPAYMCNCL"}},
        {Chain::reApplyInPlace,
         {"CALLLISTGET", "DRCALLREG", "QVRPAYMGET", "DRCALLGET", "/card_cancel.php", "QVRPAYMCNCL"}},
    };
    // The map is built once and lives as long as the program, so the returned reference stays
    // valid. A Chain without an entry makes at() throw.
    return keys.at(chain);
}

// Fault::none is left out on purpose: singleFaults() adds the case without faults itself, and a
// drawn "none" would make a double fault a single one.
const std::vector<Fault> &faultKinds()
{
    static const std::vector<Fault> kinds = {Fault::refuse, Fault::status502, Fault::status504, Fault::lose};
    return kinds;
}

// The base fixture comes first, because the demo server's host goes into the config as the
// gateway. Gateway requests then reach the same server as the office commands, and faults can be
// planned for both.
void MoneyHarness::SetUp()
{
    DemoOfficeFixture::SetUp();
    AppConfig config = DataHome::config();
    config.gatewayHost = QString::fromStdString(m_server.host());
    DataHome::setConfig(config);
    m_operator = std::make_unique<testing::RecordingHost>(m_timers);
    overScreen(*m_operator);
    signIn();
    DataHome::finishSignIn(); // with the member's payment journal, which reconcile() reads
    // A lost answer is a time-out: short ones keep the run short (a busy machine may add a
    // fault of its own, which the money must survive all the same). Set after the sign-in,
    // which no case faults, so a slow machine does not fail the fixture itself.
    config.requestTimeoutMs = 600;
    config.gatewayAuthTimeoutMs = 600;
    // The config here is a copy, so the short time-outs count just from this second setConfig()
    // on.
    DataHome::setConfig(config);
    // Read after signIn(), so that the recording host carries the rights of the member who is now
    // signed in.
    m_operator->signedIn = m_screen->host().rights();
}

// Lets a recording host send its commands through the real screen while its alerts and questions
// land in m_prompts. Nothing is answered inside the callback: the prompt waits until settle()
// takes it, so the app gets its answer after its own call has returned, as it would from a person.
// The callbacks keep a pointer to the harness, which must outlive the host's use.
void MoneyHarness::overScreen(testing::RecordingHost &host)
{
    host.forwardTo = &m_screen->host().commands();
    host.clock = wallNow();
    host.onAlert = [this](const QString &text, std::function<void()> closed) {
        // An alert is stored as a prompt that is no question. Its answer ignores the yes or no and
        // runs the closing callback, which may be empty and is therefore tested first.
        m_prompts.push_back({text, [closed](bool) {
                                 if (closed)
                                     closed();
                             },
                             false});
    };
    host.onQuestion = [this](const QString &text, std::function<void(bool)> answer) {
        m_prompts.push_back({text, std::move(answer), true});
    };
}

// The scenario's views are deleted while the screen and the server they were opened on still
// stand, hence before the base fixture is taken down.
void MoneyHarness::TearDown()
{
    cleanUp();
    DemoOfficeFixture::TearDown();
}

// Opens a call in an editor tab of its own, numbered from 1 within a scenario. What the editor
// reports as registered or modified is collected in m_handedBack, where paidSavedCall() finds the
// new call's id. A member must be signed in, as the branch list is read from the staff record.
std::unique_ptr<DrCallViewController> MoneyHarness::openEditor(DrCall call)
{
    DrCallViewController::Services services;
    services.host = m_operator.get();
    const int tab = ++m_tabsOpened;
    services.title = QStringLiteral("신규%1").arg(tab);
    auto ctl = std::make_unique<DrCallViewController>(
        std::move(services), DataHome::signedInStaff->getCallableBranchList(), std::move(call), std::nullopt, tab);
    // Both signals are connected before start(), so nothing sent from there on is missed. The
    // lambdas have no context object, so the connections last until the editor itself is
    // destroyed.
    QObject::connect(ctl.get(), &DrCallViewController::callRegistered,
                     [this](int, const DrCall &sent) { m_handedBack.push_back(sent); });
    QObject::connect(ctl.get(), &DrCallViewController::callModified,
                     [this](int, const DrCall &sent) { m_handedBack.push_back(sent); });
    ctl->start();
    return ctl;
}

// Opens a new call for a known caller and waits until the customer has been loaded. If that never
// happens the test is marked as failed, but the editor is still returned, so a caller must not
// take customer() for granted.
std::unique_ptr<DrCallViewController> MoneyHarness::regularsCall()
{
    DrCall call;
    call.idbranch = DataHome::signedInStaff->getCallableBranchList().front()->idbranch;
    call.cid = "01055551001";
    auto ctl = openEditor(call);
    EXPECT_TRUE(runUntil([&] { return ctl->customer().has_value(); }));
    return ctl;
}

Address MoneyHarness::placeOf(AddressType type, const char *addr1, const char *keyword, double latitude)
{
    Address a;
    a.addressType = type;
    a.addr1 = addr1;
    a.keyword = keyword;
    a.latitude = latitude;
    a.longitude = 127.03;
    return a;
}

Address MoneyHarness::start()
{
    return placeOf(AddressType::start, "서울 강남구 역삼동 823", "강남역", 37.498);
}

Address MoneyHarness::dest()
{
    return placeOf(AddressType::destination, "서울 중구 봉래동2가 122", "서울역", 37.556);
}

// Sets the two places and also the texts shown for them, since the editor takes place and text
// through separate calls.
void MoneyHarness::enterTrip(DrCallViewController &editor)
{
    editor.setPlace(call_editor::startPlace, start());
    editor.setPlaceTexts(call_editor::startPlace, {}, QStringLiteral("강남역"), {});
    editor.setPlace(call_editor::destPlace, dest());
    editor.setPlaceTexts(call_editor::destPlace, {}, QStringLiteral("서울역"), {});
}

// The window can outlive the editor: it stays in m_views until cleanUp(), while run() holds the
// editor in a local variable. The QPointer becomes null when the editor is destroyed, and a result
// that comes later is then dropped instead of reaching a dead object.
QvrPaymentViewState *MoneyHarness::openPaymentView(DrCallViewController &editor)
{
    QPointer<DrCallViewController> to(&editor);
    return openPaymentView(editor.paymentViewArgs(),
                           [to](std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb) {
                               if (to)
                                   to->onPaymentResult(std::move(result), std::move(memo), idpaymweb);
                           });
}

// Opens a payment window with a fake clipboard, no guard time before paying and order numbers of
// the harness's own. Those numbers are what reconcile() later uses to pick this scenario's
// approvals out of the ledger.
QvrPaymentViewState *MoneyHarness::openPaymentView(QvrPaymentArgs args, QvrPaymentResultFn onResult)
{
    QvrPaymentViewState::Services services;
    // The fake clipboard keeps a pointer to this string, which is static so that it outlives the
    // window.
    static QString clipboard;
    services.clipboard = std::make_unique<FakeClipboard>(&clipboard);
    services.payGuardMs = 0;
    // The counter goes on through cleanUp(), which empties just the list. After MONEY-1 and
    // MONEY-2 in one scenario the next begins with MONEY-3, so an approval left in the ledger from
    // before is never taken for a new one.
    services.orderNumber = [this] {
        const QString no = QStringLiteral("MONEY-%1").arg(++m_orders);
        m_orderNos.push_back(no.toStdString());
        return no;
    };
    auto *view = new QvrPaymentViewState(*m_operator, std::move(services), std::move(args), std::move(onResult),
                                         m_screen);
    // The panel stands in for the visible window and is owned by m_panels, apart from the view.
    // Clearing m_panels is how run() closes the window.
    auto panel = std::make_unique<QObject>();
    view->setPanel(panel.get());
    m_panels.push_back(std::move(panel));
    m_views.emplace_back(view);
    view->start();
    // The card may be entered once the payment company's data has arrived, so the window is handed
    // out after that.
    EXPECT_TRUE(waitFor([&] { return view->companyState() == 1; }));
    return view;
}

// Goes the operator's way through a card payment: open the overlay, type the card, press pay, then
// settle. The editor must be set to card payment before. With faults planned the payment may have
// failed or be undecided on return, so callers look at the stage of the view or at isPaid().
QvrPaymentViewState *MoneyHarness::payByCard(DrCallViewController &editor)
{
    editor.cardPaymentClicked();
    EXPECT_TRUE(editor.paymentOverlayVisible()) << "the payment overlay opens";
    QvrPaymentViewState *view = openPaymentView(editor);
    view->editCardBox(CardBox::cardNo1, kCard);
    view->onCardPaymentPressed();
    settle();
    return view;
}

// Runs the app until nothing is left to do. One pass does one thing, in this order: answer a
// prompt, wait for a request, or move the virtual clock on. Prompts are answered with the
// operator's current mind, so m_yes must be set before.
void MoneyHarness::settle()
{
    int quiet = 0;
    const bool done = waitFor(
        [&] {
            // An app that has crashed puts nothing more before the operator.
            if (!m_prompts.empty() && m_server.crashed()) {
                m_prompts.clear();
                return false;
            }
            if (!m_prompts.empty()) {
                // The prompt is taken off the list before it is answered, because the answer can
                // put the next prompt on the same list.
                Prompt p = m_prompts.front();
                m_prompts.erase(m_prompts.begin());
                answer(std::move(p));
                quiet = 0;
                return false;
            }
            if (DataHome::requestsInFlight() > 0) {
                quiet = 0;
                return false;
            }
            // Virtual time stands still while a request is under way, because the branch above
            // returns first. A minute is skipped once the requests are done, which lets waiting
            // timers fire at once.
            if (m_timers.pending() > 0) {
                m_timers.advance(60000);
                quiet = 0;
                return false;
            }
            // One idle pass proves little, as an event still in the queue may start new work. Four
            // in a row are asked for, and a prompt, request or timer in between sets the count
            // back to 0.
            return ++quiet >= 4;
        },
        30000);
    EXPECT_TRUE(done) << "the app settles";
}

// Waits for one condition and moves the virtual clock on meanwhile. Unlike settle() it leaves
// prompts unanswered and returns as soon as the condition holds; the result is false if it never
// did.
bool MoneyHarness::runUntil(const std::function<bool()> &done)
{
    return waitFor([&] {
        if (m_timers.pending() > 0)
            m_timers.advance(60000);
        return done();
    });
}

// Answers one prompt as an honest operator would. The text is noted in m_shown first, whatever the
// answer, because reconcile() demands that a held payment was named in a text the operator saw. An
// alert is simply closed.
void MoneyHarness::answer(Prompt prompt)
{
    m_shown << prompt.text;
    if (!prompt.question) {
        prompt.answer(true);
        return;
    }
    // An operator who sees at the gateway that a payment is cancelled does not send its cancel
    // again: a gateway refuses a second one, and says so only in its own words.
    const bool cancelRetry = prompt.text.contains(QStringLiteral("결제 취소를 다시 시도"))
                             || prompt.text.contains(QStringLiteral("결제취소를 다시 시도"));
    // A question whether something was checked gets a yes just when it is true, and an offer to
    // cancel again gets one just when the payment is not cancelled yet. m_yes stands first in both
    // conditions for a reason: truthFor() can cancel an order at the gateway, which an operator
    // who says no must not cause.
    if (prompt.text.contains(QStringLiteral("확인하셨습니까")))
        prompt.answer(m_yes && truthFor(prompt.text));
    else if (cancelRetry)
        prompt.answer(m_yes && !truthFor(prompt.text));
    else
        prompt.answer(m_yes);
}

// Tells what the operator would find on looking the payment up. The kind of question is read from
// its text: an order number, an approval number or a 결제번호. A question that names no known payment
// gets false, unless it asks whether a record is absent.
bool MoneyHarness::truthFor(const QString &question)
{
    const auto ledger = m_demo.ledger();
    // "주문번호 N의 승인 여부를 확인하셨습니까? 승인되었다면 결제사에서 취소한 후": the operator
    // looks the order up on the gateway's site and cancels it there if it went through.
    const auto order = QRegularExpression(QStringLiteral("주문번호 (MONEY-\\d+)")).match(question);
    if (order.hasMatch()) {
        m_demo.cancelAtGatewaySite(order.captured(1).toStdString());
        return true;
    }
    // An approval number is recognised as a 3 followed by seven more digits, such as 30000012.
    const auto authno = QRegularExpression(QStringLiteral("(3\\d{7})")).match(question);
    const auto number = QRegularExpression(QStringLiteral("결제번호: (\\d+)")).match(question);
    std::string wanted;
    if (authno.hasMatch()) {
        wanted = authno.captured(1).toStdString();
    } else if (number.hasMatch()) {
        // The question gives the server's number of the payment, while approvals are found by
        // approval number, so the record translates the one into the other.
        for (const auto &r : ledger.registered)
            if (r.result.idpaymentresult == number.captured(1).toInt())
                wanted = r.result.authno;
    }
    // This question is about the server's record and not about the gateway. A record that still
    // reads approved (state 1) makes the answer false; a cancelled record, or none at all, makes
    // it true.
    if (question.contains(QStringLiteral("결제기록이 없거나"))) {
        for (const auto &r : ledger.registered)
            if (r.result.authno == wanted && r.result.state == 1)
                return false;
        return true;
    }
    // Otherwise the gateway decides: true if the approval is cancelled there, false if it stands.
    for (const auto &a : ledger.approvals)
        if (a.authno == wanted)
            return a.cancelled;
    return false;
}

// Presses "resolve" for a willing operator as long as the window or the editor shows something
// unsettled. Either pointer may be null, and that side is then skipped. With planned faults an
// attempt can fail again, so the rounds end at three; what is still open after that must be held
// by the app, which reconcile() checks. An unwilling operator does nothing here.
void MoneyHarness::operatorResolves(DrCallViewController *editor, QvrPaymentViewState *view)
{
    if (!m_yes)
        return;
    for (int round = 0; round < 3; ++round) {
        bool acted = false;
        if (view && (view->stage() == QvrPaymentViewState::Stage::cancelFailed
                     || view->stage() == QvrPaymentViewState::Stage::outcomeUnknown
                     || view->stage() == QvrPaymentViewState::Stage::recordUnknown)) {
            view->resolve();
            acted = true;
        }
        if (editor && editor->unresolved() != DrCallViewController::Unresolved::none) {
            editor->cardCancelPaymentClicked();
            acted = true;
        }
        if (!acted)
            return;
        settle();
    }
}

// Registers a call that is paid by card and reads it back from the server. It runs before faults
// are planned and with the operator saying yes, so that the chain starts from a sound payment even
// in a "no" scenario. The order number stays in m_orderNos, so reconcile() watches this first
// payment too.
std::optional<DrCall> MoneyHarness::paidSavedCall()
{
    const bool yes = m_yes;
    m_yes = true;
    auto first = regularsCall();
    first->onPayTypeSelect(2);
    payByCard(*first);
    first->onRegisterSelect(1);
    settle();
    // Put back before the early return below, so a failed set-up does not leave the operator
    // changed.
    m_yes = yes;
    // Exactly one call must have been handed back. This counts on m_handedBack being empty at the
    // start, which cleanUp() sees to.
    if (m_handedBack.size() != 1)
        return std::nullopt;
    const int id = m_handedBack[0].iddrcall;
    m_handedBack.clear();
    first->dispose();
    return savedCall(id);
}

// A paid call for tests that look at single requests, marked as done on demand. The request log is
// emptied at the end, so sent() afterwards reports just what the test itself caused. If the set-up
// fails, the test is marked as failed and an empty call comes back.
DrCall MoneyHarness::paidCall(bool done)
{
    auto call = paidSavedCall();
    EXPECT_TRUE(call && call->payment && call->payment->idpaymentresult != 0);
    if (done) {
        EXPECT_GE(ask([&](auto cb) { m_screen->host().commands().doneDrCall(call->iddrcall, cb); }).value("result", -1), 0);
    }
    m_server.clearRequests();
    return call.value_or(DrCall());
}

// Turns the server's log into keys, in the order the requests came. An office command gives its
// name; a gateway request has no command and gives its path from the last slash on, so
// "/pay/card_auth.php" becomes "/card_auth.php".
std::vector<std::string> MoneyHarness::sent() const
{
    std::vector<std::string> keys;
    for (const auto &r : m_server.requests())
        keys.push_back(r.command.empty() ? r.path.substr(r.path.rfind('/')) : r.command);
    return keys;
}

int MoneyHarness::sent(const std::string &key) const
{
    const auto keys = sent();
    return int(std::count(keys.begin(), keys.end(), key));
}

// Asks the server for the call and reads the reply with the app's own parser, so tests judge what
// was stored and not what an editor believes. An unreadable reply gives nullopt.
std::optional<DrCall> MoneyHarness::savedCall(int iddrcall)
{
    const auto reply = ask([&](auto cb) { m_screen->host().commands().getDrCallInfo(iddrcall, cb); });
    auto call = json::readText(reply["data"].dump(),
                               [](json::Element e) { return DrCall::fromJson(e, DataHome::fieldDecoder()); });
    if (!call.ok())
        return std::nullopt;
    return std::move(call).value();
}

// The pointer leads into m_ledger, a copy that the next call of record() replaces, so it must not
// be kept beyond that.
const standin::DemoStore::Ledger::Registered *MoneyHarness::record(int idpaymentresult)
{
    m_ledger = m_demo.ledger();
    for (const auto &r : m_ledger.registered)
        if (r.result.idpaymentresult == idpaymentresult)
            return &r;
    return nullptr;
}

// Accepts an approval number or an order number. False can mean that the approval stands or that
// there is none, so a test that needs the difference has to look at the ledger.
bool MoneyHarness::approvalCancelled(const std::string &authnoOrOrderNo)
{
    for (const auto &a : m_demo.ledger().approvals)
        if (a.authno == authnoOrOrderNo || a.orderNo == authnoOrOrderNo)
            return a.cancelled;
    return false;
}

// Plays one scenario from a clean state and returns what is wrong with the money. A chain is set
// up first and faults are planned after that, so they strike the chain and not its preparation. A
// set-up that fails comes back as a problem of its own, which keeps a scenario from passing
// without having been played.
std::vector<std::string> MoneyHarness::run(const Scenario &scenario)
{
    cleanUp();
    m_yes = scenario.operatorSaysYes;
    std::vector<std::string> problems;
    std::unique_ptr<DrCallViewController> editor;
    QvrPaymentViewState *view = nullptr;

    // Faults are gathered by key before they are handed over. doubleFaults() may draw the same
    // request twice, and both faults must then go to the server in one list, in their order.
    const auto plan = [&] {
        std::map<std::string, std::vector<Fault>> faults;
        for (const auto &f : scenario.faults)
            faults[f.key].push_back(f.fault);
        for (auto &[key, list] : faults)
            m_server.planFaults(key, list);
    };

    if (scenario.chain == Chain::callRefund || scenario.chain == Chain::callCancel
        || scenario.chain == Chain::callPayCard || scenario.chain == Chain::callPaidMeanwhile
        || scenario.chain == Chain::callCancelledMeanwhile || scenario.chain == Chain::callCancelReceivedMeanwhile
        || scenario.chain == Chain::reApplyInPlace)
        return runCallMoney(scenario);
    if (scenario.chain == Chain::historyRefund || scenario.chain == Chain::historyPayCard
        || scenario.chain == Chain::historyPaidMeanwhile || scenario.chain == Chain::historyCancelledMeanwhile
        || scenario.chain == Chain::historyCancelReceivedMeanwhile)
        return runHistoryMoney(scenario);
    if (scenario.chain == Chain::customerCancel) {
        // The payment to be cancelled is made before plan(), with a server that still answers
        // properly.
        const auto paid = unappliedPayment();
        if (!paid)
            return {"no payment tied to no call to cancel"};
        plan();
        problems = runCustomerCancel(paid->idpaymentresult);
        m_server.clearFaults();
        // Without faults a "yes" cancels it: the chain must not pass by doing nothing.
        if (scenario.faults.empty() && m_yes) {
            bool refunded = false;
            // The last order number is the one unappliedPayment() has just used.
            for (const auto &a : m_demo.ledger().approvals)
                refunded = refunded || (a.orderNo == m_orderNos.back() && a.cancelled);
            if (!refunded)
                problems.push_back("the cancel without faults did not reach the gateway");
        }
        for (auto &p : reconcile(m_orderNos))
            problems.push_back(std::move(p));
        return problems;
    }

    // The chains grouped first have returned above and never get here. They are listed so that the
    // switch names each Chain and needs no default.
    switch (scenario.chain) {
    case Chain::customerCancel:
    case Chain::callRefund:
    case Chain::callCancel:
    case Chain::callPayCard:
    case Chain::historyRefund:
    case Chain::historyPayCard:
    case Chain::callPaidMeanwhile:
    case Chain::historyPaidMeanwhile:
    case Chain::callCancelledMeanwhile:
    case Chain::historyCancelledMeanwhile:
    case Chain::callCancelReceivedMeanwhile:
    case Chain::historyCancelReceivedMeanwhile:
    case Chain::reApplyInPlace:
        break;
    case Chain::newCall:
    case Chain::ownCancel:
        editor = regularsCall();
        editor->onPayTypeSelect(2);
        // With a card amount of 0 there would be nothing to pay, and the chain would prove
        // nothing.
        if (editor->payment().card <= 0)
            return {"the regular's call has no card amount"};
        plan();
        view = payByCard(*editor);
        // At this point just the payment window is resolved. The editor's own open matters come
        // after the call has been registered, below.
        operatorResolves(nullptr, view);
        // Under a fault the payment may not have gone through. There is then nothing to cancel,
        // and the chain goes on to register the call as it is.
        if (scenario.chain == Chain::ownCancel && editor->isPaid()) {
            editor->cardCancelPaymentClicked();
            settle();
            operatorResolves(editor.get(), view);
        }
        editor->onRegisterSelect(1);
        settle();
        operatorResolves(editor.get(), view);
        break;
    case Chain::change:
    case Chain::repay:
    case Chain::changePaidMeanwhile:
    case Chain::repayPaidMeanwhile: {
        const auto saved = paidSavedCall();
        if (!saved || !saved->payment || saved->payment->idpaymentresult == 0)
            return {"no paid call to change"};
        const bool meanwhile = scenario.chain == Chain::changePaidMeanwhile || scenario.chain == Chain::repayPaidMeanwhile;
        // Planned before the editor opens, so that requests sent while it loads can meet a fault
        // as well. The "paid meanwhile" chains plan later, or the faults would strike the other
        // desk's payment.
        if (!meanwhile)
            plan();
        editor = openEditor(*saved);
        if (!runUntil([&] { return editor->customer().has_value(); }))
            return {"the saved call's editor did not load"};
        // The tab shows the call as loaded, paid with its first payment.
        if (meanwhile) {
            if (!paidByAnotherDesk(saved->iddrcall))
                return {"the other desk could not pay the call"};
            plan();
        }
        if (scenario.chain == Chain::change || scenario.chain == Chain::changePaidMeanwhile) {
            editor->onPayTypeSelect(1);
        } else {
            // A fee of 20000 becomes 25000, which the first payment no longer covers. The text
            // counts once the field loses the focus, so both calls are needed before
            // keepsPaidCard() is asked.
            editor->setAmountText(call_editor::feeIndex,
                                  QString::number(saved->payment->fee + 5000));
            editor->onAmountFocusLost(call_editor::feeIndex);
            if (editor->keepsPaidCard())
                return {"a higher card amount still keeps the old payment"};
            view = payByCard(*editor);
            operatorResolves(nullptr, view);
        }
        // Saving the change is what sets the old payment free: the call gets its new payment, or
        // none, and the old approval has to be cancelled or held.
        editor->onModifySelect();
        settle();
        operatorResolves(editor.get(), view);
        break;
    }
    }
    m_server.clearFaults();

    // The operator closes what may close.
    if (view && view->mayClose())
        m_panels.clear();
    // Judged before the editor is disposed, so that the held payments are read with the tab still
    // open.
    problems = reconcile(m_orderNos);
    if (editor)
        editor->dispose();
    return problems;
}

namespace {

// Looks for a payment in the journal by approval number, by order number or by the number of one
// of its server records; one match is enough. Empty texts and the number 0 are ruled out first, or
// two entries that both lack a number would pass for the same payment.
bool inJournal(const std::vector<JournalEntry> &journal, const std::string &authno, const std::string &orderNo,
               const std::vector<const standin::DemoStore::Ledger::Registered *> &records)
{
    for (const auto &e : journal) {
        const DataHome::PendingCardPayment &p = e.payment;
        if ((!p.authno.isEmpty() && p.authno.toStdString() == authno) || (!p.orderNo.isEmpty() && p.orderNo.toStdString() == orderNo))
            return true;
        for (const auto *r : records)
            if (p.idpaymentresult != 0 && p.idpaymentresult == r->result.idpaymentresult)
                return true;
    }
    return false;
}

} // namespace

// Sorts each approval with one of the given order numbers into one of four acceptable ends: held
// by the app, refunded, left open by the customer, or standing and paying one live call. Whatever
// fits none of them becomes a problem. The held ones are sorted out first, because their records
// may rightly disagree until the operator has resolved them.
std::vector<std::string> MoneyHarness::reconcile(const std::vector<std::string> &orderNos)
{
    std::vector<std::string> problems;
    const auto ledger = m_demo.ledger();
    const auto &held = DataHome::pendingCardPayments.value();
    const QString shown = m_shown.join(u'\n');
    // Once a member signed in, every hold must also be on disk, where a restart finds it.
    const bool journalOpen = DataHome::isSignedIn && DataHome::signedInStaff;
    // Loaded from the file of this server and this member, so the check covers what was really
    // written and not what the app has in memory.
    std::vector<JournalEntry> journal;
    if (journalOpen)
        journal = PaymentJournal(PaymentJournal::fileFor(HeldPayments::folder, DataHome::serverRoot(),
                                                         DataHome::signedInStaff->idstaff))
                      .load()
                      .open;
    // Counts approvals that stand without being held. One scenario is about one trip, so more than
    // one means that the customer paid twice.
    int liveUnheld = 0;
    for (const auto &a : ledger.approvals) {
        if (std::find(orderNos.begin(), orderNos.end(), a.orderNo) == orderNos.end())
            continue;
        const std::string who = "approval " + a.authno + " (" + a.orderNo + ")";
        // Several records can carry the same approval number, for instance if a registration was
        // sent again after its answer was lost. They are all collected, so that the count can be
        // checked below.
        std::vector<const standin::DemoStore::Ledger::Registered *> records;
        for (const auto &r : ledger.registered)
            if (r.result.authno == a.authno)
                records.push_back(&r);
        std::vector<const standin::DemoStore::Ledger::CallMoney *> payingCalls;
        // The comparison with 0 keeps out calls that have no payment, as their number is 0 too.
        for (const auto &c : ledger.calls)
            for (const auto *r : records)
                if (c.payment.idpaymentresult == r->result.idpaymentresult && c.payment.idpaymentresult != 0)
                    payingCalls.push_back(&c);

        // (c) still held by the app, named to the operator; the window refuses to close.
        bool heldByApp = false;
        for (const auto &[holder, p] : held) {
            if ((!p.authno.isEmpty() && p.authno.toStdString() == a.authno) || p.orderNo.toStdString() == a.orderNo)
                heldByApp = true;
            for (const auto *r : records)
                if (p.idpaymentresult != 0 && p.idpaymentresult == r->result.idpaymentresult)
                    heldByApp = true;
        }
        // One of the three ways to name a payment will do: its approval number, its order number,
        // or the 결제번호 of one of its records.
        bool named = shown.contains(QString::fromStdString(a.authno)) || shown.contains(QString::fromStdString(a.orderNo));
        for (const auto *r : records)
            named = named || shown.contains(QStringLiteral("결제번호: %1").arg(r->result.idpaymentresult));
        if (heldByApp) {
            if (!named)
                problems.push_back(who + " is held but was never named to the operator");
            if (journalOpen && !inJournal(journal, a.authno, a.orderNo, records))
                problems.push_back(who + " is held but not in the payment journal");
            // The held list and the question the app asks before closing are compared as well: a
            // hold that does not keep the window open would be lost sight of.
            if (!DataHome::hasPendingCardPayment())
                problems.push_back(who + " is held but the window would close");
            continue;
        }
        if (a.cancelled) {
            // (a) refunded: no saved call holds it as paid, its server record is cancelled.
            for (const auto *c : payingCalls)
                if (c->payment.paidCard != 0 || c->payment.state == 1)
                    problems.push_back(who + " is refunded but call " + std::to_string(c->iddrcall)
                                       + " holds it as paid");
            for (const auto *r : records)
                if (r->result.state == 1)
                    problems.push_back(who + " is refunded but its server record "
                                       + std::to_string(r->result.idpaymentresult) + " reads approved");
            continue;
        }
        // (d) a customer-direct payment left open, looked up when its call's panel opens.
        if (payingCalls.empty() && leftOpen(ledger, a.orderNo))
            continue;
        // (b) standing: registered once, approved, and paying exactly one live call (or, from
        // a chain that began with a payment tied to no call, still listed as tied to none).
        ++liveUnheld;
        // The approval has been counted before this point, so even one that is excused here adds
        // to the number that may stand. The excuse holds for a payment with a single approved
        // record that is tied to no call (idpayment 0), and just in the customer screen's chain.
        if (m_unappliedMayStand && records.size() == 1 && records[0]->result.state == 1 && payingCalls.empty()
            && records[0]->idpayment == 0)
            continue;
        if (records.size() != 1 || records[0]->result.state != 1) {
            problems.push_back(who + " stands at the gateway with " + std::to_string(records.size())
                               + " server record(s) and is not held by the app");
            continue;
        }
        if (payingCalls.size() != 1) {
            problems.push_back(who + " stands and pays " + std::to_string(payingCalls.size())
                               + " saved call(s), and is not held by the app");
            continue;
        }
        // A ride that will not happen is paid by no approval, but for the one its call held
        // when its cancellation was received.
        const int endedState = payingCalls[0]->state;
        // State 0 is cancelled, 5 refunded and 6 cancellation received. For 6 a payment may remain
        // if cancelReceivedMeanwhile() noted it as the one the call had at that moment; a charge
        // applied later is reported.
        if (endedState == 0 || endedState == 5
            || (endedState == 6 && !m_paidWhenCancelReceived.contains(payingCalls[0]->payment.idpaymentresult))) {
            problems.push_back(who + " stands and pays call " + std::to_string(payingCalls[0]->iddrcall)
                               + ", which is "
                               + (endedState == 0 ? "cancelled" : endedState == 5 ? "refunded" : "cancellation-received"));
            continue;
        }
        const auto &r = records[0]->result;
        const Payment &p = payingCalls[0]->payment;
        // The record's amount includes VAT while the call keeps the two apart. An amount of 22000
        // with 2000 VAT must show on the call as paid card 20000 and paid VAT 2000, and its card
        // share must be 20000 too.
        if (p.paidCard != r.amount - r.vat || p.paidVat != r.vat || p.card != p.paidCard)
            problems.push_back(who + ": call " + std::to_string(payingCalls[0]->iddrcall) + " card "
                               + std::to_string(p.card) + " paid " + std::to_string(p.paidCard) + "+"
                               + std::to_string(p.paidVat) + " against " + std::to_string(r.amount) + " (VAT "
                               + std::to_string(r.vat) + ")");
    }
    if (liveUnheld > 1)
        problems.push_back("two live approvals stand for one payment");
    // No saved call may hold as paid a payment whose record was cancelled.
    for (const auto &c : ledger.calls) {
        // This goes through the calls from their own side, whatever their order number, and so
        // also finds a call whose approval is not among this scenario's. Calls without a card
        // payment are passed over.
        if (c.payment.idpaymentresult == 0 || c.payment.paidCard == 0)
            continue;
        for (const auto &r : ledger.registered)
            if (r.result.idpaymentresult == c.payment.idpaymentresult && r.result.state != 1)
                problems.push_back("call " + std::to_string(c.iddrcall) + " holds cancelled payment "
                                   + std::to_string(r.result.idpaymentresult) + " as paid");
    }
    return problems;
}

// Charges the card at the gateway and registers the approval for a customer without tying it to a
// call. It sends the requests directly, without a payment window. The amount includes the VAT. Any
// step that fails gives nullopt.
std::optional<PaymentResult> MoneyHarness::unappliedPayment(int amount, int vat)
{
    CardAuthRequest auth;
    auth.phone = QStringLiteral("01055551001");
    auth.sellerNo = "DEMO0001";
    auth.idpaymcomp = 1;
    auth.item = QStringLiteral("대리운전");
    auth.cardNumber = QStringLiteral("4111222233334444");
    auth.period = QStringLiteral("2909");
    auth.cardNoHead1 = QStringLiteral("4111");
    auth.cardNoHead2 = QStringLiteral("2222");
    auth.amount = amount;
    auth.vat = vat;
    auth.installment = QStringLiteral("00");
    auth.orderNo = QStringLiteral("MONEY-%1").arg(++m_orders);
    // Noted before the request goes out, so that reconcile() also sees an approval whose answer
    // never came back.
    m_orderNos.push_back(auth.orderNo.toStdString());
    std::optional<QvrResult> answer;
    m_screen->host().commands().requestToQvrServer(kCardAuthPath, auth.body(), [&](QvrResult r) { answer = r; });
    if (!waitFor([&] { return answer.has_value(); }) || answer->statusCode != 0)
        return std::nullopt;
    const auto card = json::readText(answer->content.toStdString(), QvrResCard::fromJson);
    if (!card.ok() || card->resCd != "0000")
        return std::nullopt;
    PaymentResult paid = auth.approved(*card, wallNow().date());
    // runCustomerCancel() opens the screen of this same customer; the two numbers must stay equal
    // or the payment is not in its list.
    const int idcustomer = 301;
    const auto reply = ask([&](auto cb) { m_screen->host().commands().registerQvrCardPaymentResult(11, idcustomer, paid, cb); });
    // A positive result is the number of the new record. Zero or less means that it was not
    // registered, although the gateway has already taken the money.
    if (reply.value("result", -1) <= 0)
        return std::nullopt;
    paid.idpaymentresult = reply.value("result", 0);
    return paid;
}

// Sends the gateway requests of a CallMoney through the real screen, so that they meet the same
// server and the same planned faults.
CallMoney::Gateway MoneyHarness::gatewayOf()
{
    return [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
        m_screen->host().commands().requestToQvrServer(path, body, std::move(done));
    };
}

// Plays a second desk that pays the call anew and so replaces its payment, behind the back of the
// tab or row already loaded. The desk has a host and a CallMoney of its own but shares the server.
// Success is read from the saved call, which must now carry the new payment, and the desk must
// have nothing left on hold.
std::optional<PaymentResult> MoneyHarness::paidByAnotherDesk(int iddrcall)
{
    const auto call = savedCall(iddrcall);
    if (!call || !call->payment)
        return std::nullopt;
    const int card = int(call->payment->card);
    // The new payment has the same card share plus a tenth as VAT: 20000 gives an amount of 22000
    // with 2000 VAT, which is what reconcile() expects of the call.
    const auto other = unappliedPayment(card + card / 10, card / 10);
    if (!other)
        return std::nullopt;
    testing::RecordingHost desk;
    overScreen(desk);
    CallMoney money(desk, gatewayOf(), drCallLookup(desk));
    money.applyPayment({iddrcall, call->payment->idpayment, call->payment->idpaymentresult, *other}, {});
    settle();
    const auto now = savedCall(iddrcall);
    if (money.hasHeld() || !now || !now->payment || now->payment->idpaymentresult != other->idpaymentresult)
        return std::nullopt;
    return other;
}

// A second desk cancels the call together with its payment. The operator says yes for that time,
// since a "no" would stop the set-up, and gets the scenario's mind back before the result is
// judged. State 0 on the saved call is the proof.
bool MoneyHarness::cancelledByAnotherDesk(int iddrcall, int idpaymentresult)
{
    const bool yes = std::exchange(m_yes, true);
    testing::RecordingHost desk;
    overScreen(desk);
    CallMoney money(desk, gatewayOf(), drCallLookup(desk));
    money.cancelCall(iddrcall, idpaymentresult, {});
    settle();
    m_yes = yes;
    const auto now = savedCall(iddrcall);
    return !money.hasHeld() && now && now->state == 0;
}

// Sets the saved call to state 6 with a plain change, leaving its payment where it is.
bool MoneyHarness::cancelReceivedMeanwhile(int iddrcall)
{
    auto call = savedCall(iddrcall);
    if (!call || !call->payment)
        return false;
    call->state = 6;
    if (ask([&](auto cb) { m_screen->host().commands().modifyDrCall(*call, cb); }).value("result", -1) < 0)
        return false;
    // Remembers the payment the call had at this moment. reconcile() lets this one stand on a call
    // in state 6, and no other.
    m_paidWhenCancelReceived.insert(call->payment->idpaymentresult);
    const auto now = savedCall(iddrcall);
    return now && now->state == 6;
}

// Cancels one payment on the customer payment screen. The list it returns is empty in any case, as
// run() has the outcome judged by reconcile(). Since the payment belongs to no call, it may also
// be left standing, and the flag set here allows that.
std::vector<std::string> MoneyHarness::runCustomerCancel(int id)
{
    m_unappliedMayStand = true;
    testing::RecordingHost host;
    overScreen(host);
    // Notices are recorded along with prompts, because a held payment may be named in one of them.
    host.onNotice = [this](const QString &text) { m_shown << text; };
    CustomerPaymentController screen(
        host,
        [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
            m_screen->host().commands().requestToQvrServer(path, body, std::move(done));
        },
        301, id);
    // The list, as the screen opens; the operator opens it again if it did not come.
    for (int tries = 0; tries < 2 && !screen.selectedItem(); ++tries) {
        screen.load();
        settle();
    }
    // The list failed to come twice, so nothing was cancelled. The payment stands as it was, which
    // reconcile() accepts for this chain.
    if (!screen.selectedItem())
        return {};
    // The operator confirms the cancellation itself in both modes; "no" answers what follows.
    screen.cancelPaymentSelected();
    // The first question is answered here and not by settle(), which would say no in a "no"
    // scenario and leave nothing to test. It is still noted in m_shown like the others.
    if (!m_prompts.empty() && m_prompts.front().question) {
        Prompt confirm = m_prompts.front();
        m_prompts.erase(m_prompts.begin());
        m_shown << confirm.text;
        confirm.answer(true);
    }
    settle();
    // Tries up to three times to settle an approval the screen still holds, and stops as soon as
    // it holds none or if the operator is unwilling.
    for (int round = 0; round < 3 && m_yes && !screen.heldApproval().isEmpty(); ++round) {
        screen.resolve();
        settle();
    }
    return {};
}

// Brings the harness back to the start of a scenario; run() calls it first and TearDown() last.
// The ledger and the order counter are left alone, which is why reconcile() has to be told the
// order numbers. m_yes is not touched either, as run() sets it anew.
void MoneyHarness::cleanUp()
{
    m_unappliedMayStand = false;
    m_paidWhenCancelReceived.clear();
    m_server.clearFaults();
    m_server.reopen();
    m_server.releaseHeld();
    m_prompts.clear();
    m_shown.clear();
    m_handedBack.clear();
    m_tabsOpened = 0;
    m_orderNos.clear();
    m_panels.clear();
    // A view may already be gone; its pointer is then null, and deleting null does nothing.
    for (auto &view : m_views)
        delete view.data();
    m_views.clear();
    // A payment the last scenario left on hold would otherwise count as held in the next one. It
    // is emptied after the views are gone, so that none of them can be using it.
    DataHome::pendingCardPayments = std::map<quint64, DataHome::PendingCardPayment>();
    // A scenario's registrations left unknown are no concern of the next one.
    UnknownRegistrations::clear();
    // The free function is meant here, hence the qualifier; the member settle() would hide it and
    // would answer prompts.
    testing::settle(0);
}

namespace {

class MoneyReconcileTest : public MoneyHarness
{
protected:
    // Reports problems without ending the test, so one failing scenario does not keep the
    // remaining ones from running. The seed note is what makes a random case repeatable.
    void expectReconciles(const Scenario &s, const std::string &seedNote = {})
    {
        const auto problems = run(s);
        for (const auto &p : problems)
            ADD_FAILURE() << s.name() << seedNote << ": " << p;
    }
};

// Builds each pairing of request and fault kind for a chain, once with a willing and once with an
// unwilling operator, and one case without faults for both. A new call has 5 requests and 4 kinds,
// so 1 + 20 cases, doubled to 42.
std::vector<Scenario> singleFaults(Chain chain)
{
    std::vector<Scenario> all;
    for (const bool yes : {true, false}) {
        all.push_back({chain, {}, yes});
        for (const auto &key : chainKeys(chain))
            for (const Fault f : faultKinds())
                all.push_back({chain, {{key, f}}, yes});
    }
    return all;
}

// Draws scenarios with two faults. The same seed gives the same list as long as the chains passed
// in, chainKeys() and faultKinds() keep their contents and order; a change to one of them makes an
// old seed replay something else.
std::vector<Scenario> doubleFaults(std::uint32_t seed, int count,
                                   const std::vector<Chain> &chains = {Chain::newCall, Chain::ownCancel,
                                                                       Chain::change, Chain::repay})
{
    std::mt19937 random(seed);
    std::vector<Scenario> all;
    for (int i = 0; i < count; ++i) {
        Scenario s;
        s.chain = chains[random() % chains.size()];
        const auto &keys = chainKeys(s.chain);
        // Both faults may fall on the same request. The braces fix the order of the two draws,
        // request first and kind second, so a seed means the same pair with any compiler.
        for (int k = 0; k < 2; ++k)
            s.faults.push_back({keys[random() % keys.size()], faultKinds()[random() % faultKinds().size()]});
        s.operatorSaysYes = random() % 2 == 0;
        all.push_back(s);
    }
    return all;
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfANewCallsPaymentReconciles)
{
    for (const auto &s : singleFaults(Chain::newCall))
        expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfTheEditorsOwnCancelReconciles)
{
    for (const auto &s : singleFaults(Chain::ownCancel))
        expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfAChangeThatCancelsTheOldPaymentReconciles)
{
    for (const auto &s : singleFaults(Chain::change))
        expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfAChangePaidAnewReconciles)
{
    for (const auto &s : singleFaults(Chain::repay))
        expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfACancelOnTheCustomerPaymentScreenReconciles)
{
    for (const auto &s : singleFaults(Chain::customerCancel))
        expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfARowsRefundCancelAndPaymentAnewReconciles)
{
    // Three chains with 4, 4 and 5 requests make 34 + 34 + 42 = 110 scenarios in this one test, so
    // it takes longer than its neighbours.
    for (const Chain chain : {Chain::callRefund, Chain::callCancel, Chain::callPayCard})
        for (const auto &s : singleFaults(chain))
            expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfARowsReApplyInPlaceReconciles)
{
    for (const auto &s : singleFaults(Chain::reApplyInPlace))
        expectReconciles(s);
}

TEST_F(MoneyReconcileTest, EverySingleFaultOfTheCallHistorysRefundAndPaymentAnewReconciles)
{
    for (const Chain chain : {Chain::historyRefund, Chain::historyPayCard})
        for (const auto &s : singleFaults(chain))
            expectReconciles(s);
}

// A row or a tab loaded before another desk paid its call anew: a payment or a change from it
// never takes the other desk's payment off the call.
TEST_F(MoneyReconcileTest, EverySingleFaultOfAWriteOverAPaymentOfAnotherDeskReconciles)
{
    // The change to cash has just two requests to fail here, both of them look-ups. Its cancel
    // requests are not in the list of chainKeys(), unlike those of the other three chains.
    for (const Chain chain : {Chain::callPaidMeanwhile, Chain::historyPaidMeanwhile, Chain::changePaidMeanwhile,
                              Chain::repayPaidMeanwhile})
        for (const auto &s : singleFaults(chain))
            expectReconciles(s);
}

// A row or the call history loaded before another desk cancelled the call, or before its
// cancellation was received: a charge taken from it is never applied to the call.
TEST_F(MoneyReconcileTest, EverySingleFaultOfAChargeForACallCancelledMeanwhileReconciles)
{
    // The first two chains begin with a call in state 0 and the last two with one in state 6,
    // which reconcile() treats differently: in state 6 the payment the call already had may stay.
    for (const Chain chain : {Chain::callCancelledMeanwhile, Chain::historyCancelledMeanwhile,
                              Chain::callCancelReceivedMeanwhile, Chain::historyCancelReceivedMeanwhile})
        for (const auto &s : singleFaults(chain))
            expectReconciles(s);
}

TEST_F(MoneyReconcileTest, RandomDoubleFaultsOfTheRowsMoneyChainsReconcile)
{
    const std::vector<Chain> chains = {Chain::callRefund, Chain::callCancel, Chain::callPayCard, Chain::reApplyInPlace};
    for (const auto &s : doubleFaults(kCiSeed, 12, chains))
        expectReconciles(s, " (seed " + std::to_string(kCiSeed) + ")");
    // A fresh seed from run to run, unless the environment gives one. A value that is not a number
    // is read as 0. The seed has to be replayed in the same test, because the chains to draw from
    // differ between the tests.
    std::uint32_t seed = std::random_device{}();
    if (const char *given = std::getenv("TAVLIN_MONEY_SEED"))
        seed = std::uint32_t(std::strtoul(given, nullptr, 10));
    std::cout << "row chains double-fault seed: " << seed << std::endl;
    for (const auto &s : doubleFaults(seed, 6, chains))
        expectReconciles(s, " (seed " + std::to_string(seed) + ", TAVLIN_MONEY_SEED replays it)");
}

TEST_F(MoneyReconcileTest, RandomDoubleFaultsOfTheCustomerPaymentScreenReconcile)
{
    const std::vector<Chain> chain = {Chain::customerCancel};
    // With one chain to choose from, the draw of the chain still uses up a random number, so the
    // seed's later draws fall as they would in a longer list.
    for (const auto &s : doubleFaults(kCiSeed, 12, chain))
        expectReconciles(s, " (seed " + std::to_string(kCiSeed) + ")");
    std::uint32_t seed = std::random_device{}();
    if (const char *given = std::getenv("TAVLIN_MONEY_SEED"))
        seed = std::uint32_t(std::strtoul(given, nullptr, 10));
    std::cout << "customer screen double-fault seed: " << seed << std::endl;
    for (const auto &s : doubleFaults(seed, 6, chain))
        expectReconciles(s, " (seed " + std::to_string(seed) + ", TAVLIN_MONEY_SEED replays it)");
}

TEST_F(MoneyReconcileTest, RandomDoubleFaultsReconcile)
{
    // A fixed sample every run, and a fresh one whose seed is printed (TAVLIN_MONEY_SEED
    // replays it).
    for (const auto &s : doubleFaults(kCiSeed, 16))
        expectReconciles(s, " (seed " + std::to_string(kCiSeed) + ")");
    // The same variable serves the three random tests, so setting it replays all of them with that
    // seed. Here the default chains are used: 16 fixed scenarios before this point and 8 fresh
    // ones after it.
    std::uint32_t seed = std::random_device{}();
    if (const char *given = std::getenv("TAVLIN_MONEY_SEED"))
        seed = std::uint32_t(std::strtoul(given, nullptr, 10));
    std::cout << "double-fault seed: " << seed << std::endl;
    for (const auto &s : doubleFaults(seed, 8))
        expectReconciles(s, " (seed " + std::to_string(seed) + ", TAVLIN_MONEY_SEED replays it)");
}

} // namespace
} // namespace tavlin::money
