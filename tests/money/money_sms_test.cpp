/*
 * Drives a call's text-message web payment through the demo server under planned faults and checks
 * that the money adds up afterwards. A scenario runs through runSms: a regular's call is opened,
 * the link is texted, the customer pays, the operator asks for the state and registers the call,
 * and reconcile returns what does not add up as text. The generators supply either single faults
 * or seeded pairs of them, and expectReconciles turns each problem into a test failure. Scenarios
 * of one test share the fixture, so each begins with cleanUp and pays only web payments that were
 * not on the ledger before it.
 */
#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/home/data_home.h"
#include "core/payment/web_payment.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>

namespace tavlin::money {

// True only for a "WEB-" number whose web payment has a nonzero state on the ledger and is
// accounted for once. Two calls naming the same payment give false even while a panel shows it.
bool MoneyHarness::leftOpen(const standin::DemoStore::Ledger &ledger, const std::string &orderNo) const
{
    if (orderNo.rfind("WEB-", 0) != 0)
        return false;
    // Skips the four characters of the prefix, so "WEB-37" gives 37.
    const int id = std::atoi(orderNo.c_str() + 4);
    bool open = false;
    for (const auto &w : ledger.webPayments)
        open = open || (w.idpaymweb == id && w.state != 0);
    if (!open)
        return false;
    int calls = 0;
    for (const auto &c : ledger.calls)
        calls += c.payment.idpaymweb == id ? 1 : 0;
    bool panel = false;
    for (const auto &view : m_views)
        panel = panel || (view && view->webPayment().idpaymweb() == id);
    // One call keeps it, or none yet while the panel still shows it.
    return calls == 1 || (calls == 0 && panel);
}

namespace {

using call_editor::DrCallViewController;
using Step = standin::DemoStore::WebPageStep;

constexpr std::uint32_t kSmsCiSeed = 20261216;

// How the customer pays on the web page: in the payment app (the desk looks the payment up
// and registers it) or by card on the page (the server's record is handed back).
enum class WebWay { payService, pageCard };

struct SmsScenario
{
    WebWay way = WebWay::payService;
    std::vector<PlannedFault> faults;
    bool operatorSaysYes = true;

    // Labels a failure with the fault's numeric value, as in "sms, pay service: SMSSEND=1,
    // operator no".
    std::string name() const
    {
        std::string text = way == WebWay::payService ? "sms, pay service:" : "sms, card on the page:";
        for (const auto &f : faults)
            text += " " + f.key + "=" + std::to_string(int(f.fault));
        if (faults.empty())
            text += " no fault";
        return text + (operatorSaysYes ? ", operator yes" : ", operator no");
    }
};

// The requests a fault can be planned on. Paying in the app has ten and paying on the page five,
// since the app's lookup, registration and cancel steps do not belong to the page way.
const std::vector<std::string> &smsKeys(WebWay way)
{
    static const std::vector<std::string> app = {"WEBPAYMREG", "SMSSEND",   "WEBPAYMCNCL",     "WEBPAYMGET",
                                                 "APPPAYMRES", "QVRPAYMREG", "/app_cancel.php", "QVRPAYMCNCL",
                                                 "CARDPAYHIST", "DRCALLREG"};
    static const std::vector<std::string> page = {"WEBPAYMREG", "SMSSEND", "WEBPAYMCNCL", "WEBPAYMGET", "DRCALLREG"};
    return way == WebWay::payService ? app : page;
}

class MoneySmsTest : public MoneyHarness
{
protected:
    std::vector<std::string> runSms(const SmsScenario &scenario)
    {
        cleanUp();
        m_yes = scenario.operatorSaysYes;
        std::set<int> before;
        for (const auto &w : m_demo.ledger().webPayments)
            before.insert(w.idpaymweb);

        auto editor = regularsCall();
        editor->onPayTypeSelect(2);
        // Without a card amount there is nothing to pay by link, so this is reported as a problem
        // instead of passing as a clean run.
        if (editor->payment().card <= 0)
            return {"the regular's call has no card amount"};
        // A double fault can draw the same key twice; grouping hands both to planFaults as one
        // list, in the order drawn.
        std::map<std::string, std::vector<Fault>> faults;
        for (const auto &f : scenario.faults)
            faults[f.key].push_back(f.fault);
        for (auto &[key, list] : faults)
            m_server.planFaults(key, list);

        editor->cardPaymentClicked();
        QvrPaymentViewState *view = openPaymentView(*editor);
        WebPayment &web = view->webPayment();
        web.start();
        settle();

        // The customer pays on every web payment of this call still open on the server whose
        // link was texted (it went out even when the reply was lost).
        for (const auto &w : m_demo.ledger().webPayments) {
            if (before.count(w.idpaymweb) || w.state != 1 || !texted(w.idpaymweb))
                continue;
            m_demo.customerOnWebPage(w.idpaymweb, scenario.way == WebWay::payService ? Step::payByService
                                                                                     : Step::payByCard);
            m_orderNos.push_back("WEB-" + std::to_string(w.idpaymweb));
        }
        // The operator asks for the state until the payment is handed back (or gives up).
        QPointer<QvrPaymentViewState> alive(view);
        // The QPointer turns null if the view is deleted while events run, and web refers into
        // that view, so alive is tested before web. Three rounds bound the wait when the payment
        // is never handed back.
        for (int round = 0; round < 3 && alive && web.idpaymweb() != 0 && !editor->isPaid(); ++round) {
            web.checkState();
            settle();
            operatorResolves(nullptr, alive);
        }
        // Still open: the call is taken without waiting, with the open web payment's id.
        if (alive && web.idpaymweb() != 0 && editor->paymentOverlayVisible()) {
            web.leaveWithoutWaiting();
            settle();
        }
        editor->onRegisterSelect(1);
        settle();
        operatorResolves(editor.get(), alive);
        // Faults stay planned through the registration and the operator's answers, and are cleared
        // before the reconciliation.
        m_server.clearFaults();

        if (alive && alive->mayClose() && alive->webPayment().idpaymweb() == 0)
            m_panels.clear();
        const auto problems = reconcile(m_orderNos);
        editor->dispose();
        return problems;
    }

    // The link of this web payment reached the server's SMS command.
    bool texted(int idpaymweb) const
    {
        // The closing quote is matched too, so that payment 1 is not taken as texted because
        // "no=12" was.
        const std::string link = "no=" + std::to_string(idpaymweb);
        for (const auto &r : m_server.requests())
            if (r.command == "SMSSEND" && r.body.find(link + "\"") != std::string::npos)
                return true;
        return false;
    }

    // ADD_FAILURE does not stop the test, so one run reports all problems of a scenario and goes
    // on to the next.
    void expectReconciles(const SmsScenario &s, const std::string &seedNote = {})
    {
        for (const auto &p : runSms(s))
            ADD_FAILURE() << s.name() << seedNote << ": " << p;
    }
};

// For each operator answer, one run without faults and one per pair of key and fault kind: five
// keys and three kinds would give 2 * (1 + 15) = 32 scenarios.
std::vector<SmsScenario> singleFaults(WebWay way)
{
    std::vector<SmsScenario> all;
    for (const bool yes : {true, false}) {
        all.push_back({way, {}, yes});
        for (const auto &key : smsKeys(way))
            for (const Fault f : faultKinds())
                all.push_back({way, {{key, f}}, yes});
    }
    return all;
}

// The same seed and count give the same scenarios as long as the key lists, the fault kinds and
// the order of the draws stay as they are. About one in four pays by card on the page.
std::vector<SmsScenario> doubleFaults(std::uint32_t seed, int count)
{
    std::mt19937 random(seed);
    std::vector<SmsScenario> all;
    for (int i = 0; i < count; ++i) {
        SmsScenario s;
        s.way = random() % 4 == 0 ? WebWay::pageCard : WebWay::payService;
        const auto &keys = smsKeys(s.way);
        // Braced initialisers are evaluated left to right, so the key is drawn before its fault.
        for (int k = 0; k < 2; ++k)
            s.faults.push_back({keys[random() % keys.size()], faultKinds()[random() % faultKinds().size()]});
        s.operatorSaysYes = random() % 2 == 0;
        all.push_back(s);
    }
    return all;
}

TEST_F(MoneySmsTest, APaymentAppPaymentWithoutFaultsPaysTheCallOnce)
{
    expectReconciles({WebWay::payService, {}, true});
    const auto ledger = m_demo.ledger();
    // Stops here on an empty ledger, where back() would be undefined.
    ASSERT_FALSE(ledger.calls.empty());
    const auto &paid = ledger.calls.back().payment;
    EXPECT_NE(paid.idpaymentresult, 0);
    int records = 0;
    for (const auto &r : ledger.registered)
        if (r.result.idpaymentresult == paid.idpaymentresult) {
            ++records;
            EXPECT_TRUE(r.result.appPay);
            EXPECT_EQ(r.result.amount, paid.paidCard + paid.paidVat) << "registered with the total";
        }
    EXPECT_EQ(records, 1);
}

TEST_F(MoneySmsTest, EverySingleFaultOfAPayServicePaymentReconciles)
{
    for (const auto &s : singleFaults(WebWay::payService))
        expectReconciles(s);
}

TEST_F(MoneySmsTest, EverySingleFaultOfACardPaymentOnTheWebPageReconciles)
{
    for (const auto &s : singleFaults(WebWay::pageCard))
        expectReconciles(s);
}

TEST_F(MoneySmsTest, RandomDoubleFaultsReconcile)
{
    for (const auto &s : doubleFaults(kSmsCiSeed, 16))
        expectReconciles(s, " (seed " + std::to_string(kSmsCiSeed) + ")");
    std::uint32_t seed = std::random_device{}();
    if (const char *given = std::getenv("TAVLIN_MONEY_SEED"))
        seed = std::uint32_t(std::strtoul(given, nullptr, 10));
    // Printed and flushed before the scenarios run, so the seed is known even if one of them
    // crashes.
    std::cout << "sms double-fault seed: " << seed << std::endl;
    for (const auto &s : doubleFaults(seed, 8))
        expectReconciles(s, " (seed " + std::to_string(seed) + ", TAVLIN_MONEY_SEED replays it)");
}

} // namespace
} // namespace tavlin::money
