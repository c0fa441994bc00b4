/*
 * Drives a payment panel through a web payment that the customer finishes on a page of the demo
 * office. The tests open a panel, let its link be texted, act for the customer with
 * customerOnWebPage, and then make the panel ask for the state, by checkState or by opening a
 * panel on the same id. Results arrive asynchronously in m_results, so each expectation on them
 * follows a waitFor or a settle. The requests the office received, read through sentTo, show which
 * calls were made and how often.
 */
#include "payment/qvr_payment_fixture.h"

#include "core/payment/web_payment.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using Stage = QvrPaymentViewState::Stage;
using Step = standin::DemoStore::WebPageStep;
using testing::waitFor;

// The customer-direct payment of the panel against the demo office's web payment page.
class QvrPaymentWebTest : public QvrPaymentFixture
{
protected:
    // A panel whose link was texted: the web payment waits for the customer.
    QvrPaymentViewState *texted(QvrPaymentArgs args = demoArgs())
    {
        QvrPaymentViewState *state = open(std::move(args));
        state->webPayment().start();
        // A timeout is recorded as a failure here but the state is still returned, so the calling
        // test runs on; the first test therefore asserts a positive id itself.
        EXPECT_TRUE(waitFor([&] { return state->webPayment().waiting(); }));
        return state;
    }

    // Arguments for a panel that takes up a web payment registered earlier instead of starting a
    // new one.
    QvrPaymentArgs withOpenWebPayment(int idpaymweb)
    {
        QvrPaymentArgs args = demoArgs();
        args.idpaymweb = idpaymweb;
        return args;
    }

    // Finds the gateway approval by its order number, "WEB-" plus the id, or nullopt when there is
    // none. The result is a copy, so a test waiting for a change has to call this again on each
    // poll.
    std::optional<standin::DemoStore::Ledger::Approval> approval(int idpaymweb)
    {
        for (const auto &a : m_demo.ledger().approvals)
            if (a.orderNo == "WEB-" + std::to_string(idpaymweb))
                return a;
        return std::nullopt;
    }
};

TEST_F(QvrPaymentWebTest, APayServicePaymentIsLookedUpRegisteredWithTheTotalAndHandedBack)
{
    QvrPaymentViewState *state = texted();
    const int id = state->webPayment().idpaymweb();
    ASSERT_GT(id, 0);
    // 60,000 before VAT: the web payment is opened with the base and the VAT apart.
    const auto opened = sentTo("WEBPAYMREG");
    ASSERT_EQ(opened.size(), 1u);
    // The panel's total of 66,000 is 60,000 plus 6,000 VAT; the sum comes back in the result
    // below.
    EXPECT_NE(opened[0].body.find(R"("amount":60000,"vat":6000)"), std::string::npos) << opened[0].body;
    const auto sms = sentTo("SMSSEND");
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_NE(sms[0].body.find("/webpay/?no=" + std::to_string(id)), std::string::npos);

    ASSERT_TRUE(m_demo.customerOnWebPage(id, Step::payByService));
    // The state check finds the app started, looks the payment up with APPPAYMRES and registers it
    // with QVRPAYMREG before the result is handed back.
    state->webPayment().checkState();
    ASSERT_TRUE(waitFor([&] { return !m_results.empty(); }));
    EXPECT_EQ(sentTo("APPPAYMRES").size(), 1u);
    ASSERT_EQ(sentTo("QVRPAYMREG").size(), 1u);
    const PaymentResult &paid = *m_results[0].payment;
    EXPECT_TRUE(paid.appPay);
    EXPECT_GT(paid.idpaymentresult, 0);
    EXPECT_EQ(paid.amount, 66000) << "the panel's total";
    EXPECT_EQ(paid.vat, 6000);
    EXPECT_EQ(paid.authno, approval(id)->authno);
    EXPECT_EQ(m_results[0].idpaymweb, id);
    EXPECT_EQ(state->stage(), Stage::idle);
    EXPECT_TRUE(DataHome::pendingCardPayments.value().empty()) << "handed to the host, nothing held here";
}

TEST_F(QvrPaymentWebTest, OpeningOnAnOpenWebPaymentFetchesItsStateOnce)
{
    QvrPaymentViewState *first = texted();
    const int id = first->webPayment().idpaymweb();

    // Still waiting for the customer: the overlay with its status.
    QvrPaymentViewState *second = open(withOpenWebPayment(id));
    ASSERT_TRUE(waitFor([&] { return second->webPayment().waiting(); }));
    EXPECT_EQ(second->webPayment().statusLine(), QStringLiteral("고객 미확인 상태입니다."));
    // The first panel texted its link without asking for a state, so this single request belongs
    // to the second opening.
    EXPECT_EQ(sentTo("WEBPAYMGET").size(), 1u);

    // Paid by card on the page meanwhile: the server's record is handed back at once.
    ASSERT_TRUE(m_demo.customerOnWebPage(id, Step::payByCard));
    open(withOpenWebPayment(id));
    ASSERT_TRUE(waitFor([&] { return !m_results.empty(); }));
    ASSERT_TRUE(m_results[0].payment);
    EXPECT_TRUE(m_results[0].payment->appPay);
    EXPECT_EQ(m_results[0].payment->amount, 66000);
    EXPECT_EQ(m_results[0].idpaymweb, id);
    EXPECT_EQ(sentTo("QVRPAYMREG").size(), 0u) << "the server's record is not registered again";
    EXPECT_EQ(sentTo("WEBPAYMGET").size(), 2u);
}

TEST_F(QvrPaymentWebTest, AWebPaymentCancelledOnThePageShowsTheNormalPanelWhenOpened)
{
    QvrPaymentViewState *first = texted();
    const int id = first->webPayment().idpaymweb();
    ASSERT_TRUE(m_demo.customerOnWebPage(id, Step::cancel));
    QvrPaymentViewState *state = open(withOpenWebPayment(id));
    // The id dropping to 0 is the sign that the cancelled state was read; before that answer the
    // panel still carries the id it was opened with.
    ASSERT_TRUE(waitFor([&] { return state->webPayment().idpaymweb() == 0; }));
    EXPECT_FALSE(state->webPayment().waiting());
    EXPECT_TRUE(m_results.empty());
}

TEST_F(QvrPaymentWebTest, AnAppPaymentTheServerCannotStoreIsCancelledAtTheGatewayAsAnAppPayment)
{
    QvrPaymentViewState *state = texted();
    const int id = state->webPayment().idpaymweb();
    ASSERT_TRUE(m_demo.customerOnWebPage(id, Step::payByService));
    standin::DemoStore::GatewayFaults faults;
    faults.refuseRegistration = true;
    // The fault is set after the customer has paid, so the approval exists at the gateway and just
    // the registration is refused.
    m_demo.setGatewayFaults(faults);
    state->webPayment().checkState();
    ASSERT_TRUE(waitFor([&] { return approval(id)->cancelled; }));
    // An app payment has its own cancel address; the card one must stay unused.
    EXPECT_EQ(sentTo("/api/app_cancel.php").size(), 1u);
    EXPECT_EQ(sentTo("/api/card_cancel.php").size(), 0u);
    EXPECT_TRUE(m_results.empty());
    ASSERT_TRUE(waitFor([&] { return state->stage() == Stage::idle; }));

    // The server keeps answering "app started": the refunded payment is not taken again.
    m_demo.setGatewayFaults({});
    state->webPayment().checkState();
    ASSERT_TRUE(waitFor([&] { return sentTo("APPPAYMRES").size() == 2u; }));
    // Gives a wrong second registration time to show up; the one QVRPAYMREG counted below is the
    // refused attempt.
    testing::settle(300);
    EXPECT_EQ(sentTo("QVRPAYMREG").size(), 1u);
    EXPECT_TRUE(m_results.empty());
}

TEST_F(QvrPaymentWebTest, ABranchWithoutAnSmsSettingOffersTheButtonDisabled)
{
    QvrPaymentArgs args = demoArgs();
    args.idbranch = 14;
    QvrPaymentViewState *state = open(args);
    EXPECT_EQ(state->idsmsconf(), 0);
    state->webPayment().start();
    testing::settle(100);
    EXPECT_EQ(sentTo("WEBPAYMREG").size(), 0u);
    // The same panel with the default branch has a setting, so the 0 above comes from branch 14.
    EXPECT_GT(open()->idsmsconf(), 0);
}

} // namespace
} // namespace tavlin
