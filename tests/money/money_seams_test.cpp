#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/payment/call_money.h"
#include "core/customers/customer_call_controller.h"
#include "core/customers/customer_payment_controller.h"
#include "core/home/data_home.h"
#include "core/screen_base/signed_in.h"
#include "core/board/dr_call_list_controller.h"
#include "core/board/dr_call_list_money.h"
#include "core/payment/payment_cancel.h"
#include "core/payment/web_payment.h"

#include <algorithm>

namespace tavlin::money {
namespace {

using call_editor::DrCallViewController;
using Step = standin::DemoStore::WebPageStep;

const QString kPayCard = QStringLiteral("4111-2222-3333-4444 09/29");
// Approved at the demo gateway, the answer never comes.
const QString kSilentCard = QStringLiteral("4111-2222-3333-0003 09/29");

// Where two chains, or two screens, meet on one call or one payment.
class MoneySeamsTest : public MoneyHarness
{
protected:
    CallMoney::Gateway gateway()
    {
        return [this](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
            m_screen->host().commands().requestToQvrServer(path, body, std::move(done));
        };
    }
    json::JsonOut lastBody(const std::string &command) const
    {
        json::JsonOut body = json::JsonOut::object();
        for (const auto &r : m_server.requests())
            if (r.command == command)
                body = json::JsonOut::parse(r.body)["data"];
        return body;
    }
    bool shown(const QString &text) const { return m_shown.join(u'\n').contains(text); }
    std::string shownText() const { return m_shown.join(QStringLiteral(" | ")).toStdString(); }
    // Over one payment's authorisations (all of this test's when none are named).
    void expectReconciled(std::vector<std::string> orderNos = {})
    {
        for (const auto &p : reconcile(orderNos.empty() ? m_orderNos : orderNos))
            ADD_FAILURE() << p << "\nshown: " << shownText();
    }
    bool heldNamed(const QString &approval) const
    {
        for (const auto &[holder, held] : DataHome::pendingCardPayments.value())
            if (held.authno == approval)
                return true;
        return false;
    }
    // A saved call of the regular customer paid by card through a texted link: the
    // customer has not paid yet, the call keeps the open web payment's id.
    std::optional<DrCall> callWithOpenLink()
    {
        auto editor = regularsCall();
        editor->onPayTypeSelect(2);
        editor->cardPaymentClicked();
        QvrPaymentViewState *view = openPaymentView(*editor);
        view->webPayment().start();
        settle();
        view->webPayment().leaveWithoutWaiting();
        settle();
        editor->onRegisterSelect(1);
        settle();
        if (m_handedBack.size() != 1)
            return std::nullopt;
        const int id = m_handedBack[0].iddrcall;
        m_handedBack.clear();
        editor->dispose();
        m_panels.clear();
        auto call = savedCall(id);
        if (!call || !call->payment || call->payment->idpaymweb == 0)
            return std::nullopt;
        return call;
    }
};

TEST_F(MoneySeamsTest, APaymentPressedOnASecondRowBeforeTheFirstsFeeDataComesPaysOnlyTheSecondCall)
{
    const auto first = paidSavedCall();
    ASSERT_EQ(m_orderNos.size(), 1u);
    const auto second = paidSavedCall();
    ASSERT_TRUE(first && second && first->payment && second->payment);
    DrCallListController board(*m_operator, DataHome::fieldDecoder());
    DrCallListMoney money(*m_operator, gateway(), board);

    // The first row's branch is not cached: its fee data is asked for; the second's is.
    auto cache = DataHome::signedIn().feeCache.value();
    ASSERT_TRUE(cache.count(first->idbranch));
    const FeeCalcData fees = cache.at(first->idbranch);
    cache.erase(first->idbranch);
    DataHome::signedIn().feeCache = cache;
    money.onPaymentSelected(rowOf(*first));
    DataHome::signedIn().putFeeCalcData(second->idbranch, fees);
    money.onPaymentSelected(rowOf(*second));
    settle(); // the first row's fee data comes in after the second's overlay opened

    ASSERT_TRUE(money.paymentOverlay());
    EXPECT_EQ(money.paymentOverlay()->idpayment, second->payment->idpayment);
    EXPECT_EQ(money.paymentOverlay()->amount, int(second->payment->card));
    EXPECT_EQ(money.paymentRun().iddrcall, second->iddrcall);

    const auto run = money.paymentRun();
    QvrPaymentViewState *view = openPaymentView(
        *money.paymentOverlay(),
        [&money, run](std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb) {
            money.onPaymentResult(run, std::move(result), std::move(memo), idpaymweb);
        });
    view->editCardBox(CardBox::cardNo1, kPayCard);
    view->onCardPaymentPressed();
    settle();

    EXPECT_EQ(lastBody("PAYCARD").value("idpayment", 0), second->payment->idpayment);
    const auto firstNow = savedCall(first->iddrcall);
    ASSERT_TRUE(firstNow && firstNow->payment);
    EXPECT_EQ(firstNow->payment->idpaymentresult, first->payment->idpaymentresult) << "the first call is untouched";
    ASSERT_TRUE(record(first->payment->idpaymentresult));
    EXPECT_EQ(record(first->payment->idpaymentresult)->result.state, 1) << "its payment still stands";
    m_panels.clear();
    // Each call's money on its own: the first call's payment, the second's old and new one.
    expectReconciled({m_orderNos[0]});
    expectReconciled({m_orderNos.begin() + 1, m_orderNos.end()});
}

// A payment the gateway had cancelled before (another desk, an earlier answer lost): the
// gateway's refusal of a second cancel is no cancellation the app may record by itself. Every
// host keeps the payment held and named; the operator's word that the gateway shows it
// cancelled writes what the chain owed.
const QString kRefusedAsCancelledBefore = QStringLiteral("결제를 취소할 수 없습니다.[이미 취소된 거래]");

TEST_F(MoneySeamsTest, ACustomerPaymentScreensCancelRefusedAsCancelledBeforeIsMarkedOnTheOperatorsWord)
{
    const auto paid = unappliedPayment();
    ASSERT_TRUE(paid);
    ASSERT_TRUE(m_demo.cancelAtGatewaySite(m_orderNos.back()));
    for (const auto &p : runCustomerCancel(paid->idpaymentresult))
        ADD_FAILURE() << p << "\nshown: " << shownText();
    ASSERT_TRUE(record(paid->idpaymentresult));
    EXPECT_EQ(record(paid->idpaymentresult)->result.state, 0) << "the record agrees with the gateway";
    EXPECT_TRUE(shown(kRefusedAsCancelledBefore)) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("취소된 것을 확인하셨습니까"))) << shownText();
    EXPECT_FALSE(DataHome::hasPendingCardPayment());
}

TEST_F(MoneySeamsTest, ABoardsCallCancelRefusedAsCancelledBeforeCancelsTheCallOnTheOperatorsWord)
{
    const auto saved = paidSavedCall();
    ASSERT_TRUE(saved && saved->payment);
    const int paid = saved->payment->idpaymentresult;
    ASSERT_TRUE(m_demo.cancelAtGatewaySite(m_orderNos.back()));
    m_server.clearRequests();
    CallMoney money(*m_operator, gateway(), drCallLookup(*m_operator));
    money.cancelCall(saved->iddrcall, paid, {});
    settle();

    EXPECT_TRUE(shown(kRefusedAsCancelledBefore)) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("이미 취소된 것을 직접 확인하셨습니까"))) << shownText();
    EXPECT_EQ(sent("/card_cancel.php"), 1) << "not sent again: the operator saw it cancelled";
    EXPECT_EQ(lastBody("DRCALLCANCEL").value("idpaymentresult", 0), paid);
    const auto now = savedCall(saved->iddrcall);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->state, 0) << shownText();
    EXPECT_FALSE(money.hasHeld());
    expectReconciled();
}

TEST_F(MoneySeamsTest, AViewsCancelWhoseAnswerWasLostEndsOnTheOperatorsWordNotOnTheGatewaysSecondAnswer)
{
    auto editor = regularsCall();
    editor->onPayTypeSelect(2);
    // The server cannot store the payment; the view's cancel goes through, its answer is lost.
    m_server.planFaults("QVRPAYMREG", {Fault::refuse});
    m_server.planFaults("/card_cancel.php", {Fault::lose});
    QvrPaymentViewState *view = payByCard(*editor);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->stage(), QvrPaymentViewState::Stage::idle) << shownText();
    EXPECT_TRUE(shown(QStringLiteral("취소된 것을 확인하셨습니까"))) << shownText();
    ASSERT_FALSE(m_orderNos.empty());
    EXPECT_TRUE(approvalCancelled(m_orderNos.back()));
    m_panels.clear();
    expectReconciled();
    editor->dispose();
}

// The screen is left while its cancel is at the gateway: a late "0000" is recorded as the
// screen would have; when that write fails, or the gateway answers anything else, the
// payment stays held, named to every money screen, which offers its ways out.
TEST_F(MoneySeamsTest, TheCustomerPaymentScreenHoldsItsCancelFromTheMomentItIsSentAndRecordsALateAnswer)
{
    const struct
    {
        const char *name;
        bool cancelledBefore; // the gateway answers "already cancelled"
        bool writeFails;
    } cases[] = {
        {"approved late", false, false},
        {"already cancelled, answered late", true, false},
        {"approved late, the record cannot be marked", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        const auto paid = unappliedPayment();
        ASSERT_TRUE(paid);
        if (c.cancelledBefore) {
            ASSERT_TRUE(m_demo.cancelAtGatewaySite(m_orderNos.back()));
        }
        testing::RecordingHost host;
        overScreen(host);
        // The gateway request is kept back, so the screen can be tried while it is in flight.
        std::function<void()> sendCancel;
        auto screen = std::make_unique<CustomerPaymentController>(
            host,
            [this, &sendCancel](const QString &path, const json::JsonOut &body, Callback<QvrResult> done) {
                sendCancel = [this, path, body, done] { m_screen->host().commands().requestToQvrServer(path, body, done); };
            },
            301, paid->idpaymentresult);
        screen->load();
        settle();
        ASSERT_TRUE(screen->selectedItem());
        screen->cancelPaymentSelected(); // "결제를 취소하시겠습니까?" yes
        settle();
        ASSERT_TRUE(sendCancel) << shownText();

        const QString approval = QString::fromStdString(paid->authno);
        EXPECT_FALSE(screen->mayLeave()) << "the screen is not left while its cancel is out";
        settle();
        EXPECT_TRUE(shown(approval)) << shownText();
        EXPECT_TRUE(heldNamed(approval));

        // The screen ends all the same; its cancel then goes through at the gateway.
        screen.reset();
        if (c.writeFails)
            m_server.planFaults("QVRPAYMCNCL", {Fault::refuse});
        m_server.clearRequests();
        sendCancel();
        settle();
        EXPECT_TRUE(approvalCancelled(m_orderNos.back()));
        EXPECT_EQ(sent("QVRPAYMCNCL"), c.cancelledBefore ? 0 : 1) << "only a late \"0000\" is recorded on the server";
        if (!c.writeFails && !c.cancelledBefore) {
            EXPECT_EQ(record(paid->idpaymentresult)->result.state, 0);
            EXPECT_FALSE(heldNamed(approval)) << "settled";
        } else {
            EXPECT_EQ(record(paid->idpaymentresult)->result.state, 1);
            EXPECT_TRUE(heldNamed(approval)) << "the record still reads paid: held, by its approval number";
            // Any money screen names it and offers its way out: the record is marked.
            CallMoney board(*m_operator, gateway(), drCallLookup(*m_operator));
            ASSERT_EQ(board.heldApprovals().size(), 1);
            EXPECT_TRUE(board.heldApprovals()[0].contains(approval));
            m_shown << board.heldApprovals();
            m_server.clearRequests();
            board.resolve();
            settle();
            EXPECT_FALSE(heldNamed(approval)) << shownText();
            EXPECT_EQ(record(paid->idpaymentresult)->result.state, 0);
            // After a late "0000" only the record is left; after a refusal the gateway is asked
            // again, refuses again, and the operator says what it shows.
            EXPECT_EQ(sent("/card_cancel.php"), c.cancelledBefore ? 1 : 0);
        }
        m_unappliedMayStand = true;
        expectReconciled();
    }
}

// 취소 of a call whose payment link went out by SMS: the link is settled first.
TEST_F(MoneySeamsTest, ACallCancelledFromTheBoardSettlesItsSmsLinkFirst)
{
    const struct
    {
        const char *name;
        std::optional<Step> customer; // what the customer did on the page before 취소
        bool cancels;
    } cases[] = {
        {"link open", std::nullopt, true},
        {"paid on the page", Step::payByCard, true},
        {"in the payment app", Step::payByService, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        const auto call = callWithOpenLink();
        ASSERT_TRUE(call) << shownText();
        const int idpaymweb = call->payment->idpaymweb;
        const std::string webOrder = "WEB-" + std::to_string(idpaymweb);
        if (c.customer) {
            ASSERT_TRUE(m_demo.customerOnWebPage(idpaymweb, *c.customer));
            m_orderNos.push_back(webOrder);
        }
        m_server.clearRequests();
        DrCallListController board(*m_operator, DataHome::fieldDecoder());
        DrCallListMoney money(*m_operator, gateway(), board);
        money.onCallCancelSelected(rowOf(*call));
        settle();

        const auto now = savedCall(call->iddrcall);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->state == 0, c.cancels) << shownText();
        EXPECT_EQ(sent("WEBPAYMGET"), 1);
        if (!c.customer) {
            const auto keys = sent();
            const auto withdrawn = std::find(keys.begin(), keys.end(), "WEBPAYMCNCL");
            EXPECT_LT(withdrawn - keys.begin(), std::find(keys.begin(), keys.end(), "DRCALLCANCEL") - keys.begin())
                << "the link goes before the call";
            EXPECT_FALSE(m_demo.customerOnWebPage(idpaymweb, Step::payByCard)) << "no payment for a cancelled call";
        } else if (c.cancels) {
            EXPECT_TRUE(approvalCancelled(webOrder)) << shownText();
            EXPECT_NE(lastBody("DRCALLCANCEL").value("idpaymentresult", 0), 0);
        } else {
            EXPECT_EQ(sent("DRCALLCANCEL"), 0);
            EXPECT_TRUE(shown(QStringLiteral("결제앱에서 결제 중"))) << shownText();
            EXPECT_FALSE(approvalCancelled(webOrder));
        }
        if (c.cancels)
            expectReconciled();
    }
}

TEST_F(MoneySeamsTest, ARefundFromTheCustomerCallHistoryWithdrawsTheCallsOpenLinkFirst)
{
    const auto call = callWithOpenLink();
    ASSERT_TRUE(call) << shownText();
    const int idpaymweb = call->payment->idpaymweb;
    ASSERT_GE(ask([&](auto cb) { m_screen->host().commands().doneDrCall(call->iddrcall, cb); }).value("result", -1), 0);
    CustomerCallController history(*m_operator, call->idbranch, call->idcustomer, QString());
    history.onLoadCallListSelected();
    ASSERT_TRUE(runUntil([&] { return history.model().rowOf(call->iddrcall) >= 0; }));
    history.onCallSelected(call->iddrcall, true);
    m_server.clearRequests();
    history.onCallRefundSelected();
    settle();

    const auto keys = sent();
    const auto withdrawn = std::find(keys.begin(), keys.end(), "WEBPAYMCNCL");
    ASSERT_NE(withdrawn, keys.end()) << shownText();
    EXPECT_LT(withdrawn - keys.begin(), std::find(keys.begin(), keys.end(), "DRCALLREFUND") - keys.begin());
    EXPECT_FALSE(m_demo.customerOnWebPage(idpaymweb, Step::payByCard)) << "no payment for a refunded call";
    expectReconciled();
}

TEST_F(MoneySeamsTest, AnAppPaymentRefusedWhileACardPaymentIsUnresolvedIsHeldAndRegisteredOnceItIsSettled)
{
    auto editor = regularsCall();
    editor->onPayTypeSelect(2);
    editor->cardPaymentClicked();
    QvrPaymentViewState *view = openPaymentView(*editor);
    WebPayment &web = view->webPayment();
    web.start();
    settle();
    ASSERT_NE(web.idpaymweb(), 0) << shownText();
    ASSERT_TRUE(m_demo.customerOnWebPage(web.idpaymweb(), Step::payByService));
    m_orderNos.push_back("WEB-" + std::to_string(web.idpaymweb()));

    // Meanwhile a card payment in the same view ends with an unknown outcome.
    view->editCardBox(CardBox::cardNo1, kSilentCard);
    const bool yes = m_yes;
    m_yes = false; // the operator does not settle it yet
    view->onCardPaymentPressed();
    settle();
    ASSERT_EQ(view->stage(), QvrPaymentViewState::Stage::outcomeUnknown) << shownText();

    web.checkState();
    settle();
    EXPECT_FALSE(editor->isPaid());
    EXPECT_TRUE(web.holdsAppPayment());
    EXPECT_FALSE(view->mayClose());
    const auto held = DataHome::pendingCardPayments.value();
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const auto &h) {
        return !h.second.authno.isEmpty() && shown(h.second.authno) && h.second.orderNo.isEmpty();
    })) << "the app payment is held by its approval number: " << shownText();

    // The card payment is settled at the gateway; the next state check registers the app payment.
    m_yes = yes;
    view->resolve();
    settle();
    ASSERT_EQ(view->stage(), QvrPaymentViewState::Stage::idle) << shownText();
    web.checkState();
    settle();
    EXPECT_FALSE(shown(QStringLiteral("이미 처리된 앱결제입니다"))) << shownText();
    EXPECT_TRUE(editor->isPaid()) << shownText();
    EXPECT_FALSE(web.holdsAppPayment());
    editor->onRegisterSelect(1);
    settle();
    m_panels.clear();
    expectReconciled();
    editor->dispose();
}

} // namespace
} // namespace tavlin::money
