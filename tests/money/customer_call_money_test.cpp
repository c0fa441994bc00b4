/*
 * Plays the refund and the renewed payment of a call from the customer's call history, through
 * CustomerCallController. runHistoryMoney prepares the call, loads the history, lets another desk
 * interfere where the scenario says so, plans the faults and starts the action. finishMoneyRun
 * then answers the prompts, works through held payments and reconciles the accounts; runCallMoney
 * ends in it too. The tests at the end run the chains without faults and check the requests that
 * went out.
 */
#include <gtest/gtest.h>

#include "money_harness.h"

#include "core/customers/customer_call_controller.h"
#include "core/home/data_home.h"

#include <nlohmann/json.hpp>

namespace tavlin::money {

// Returns the problems found, empty when the accounts agree. A setup step that fails ends the run
// with one problem naming it.
std::vector<std::string> MoneyHarness::runHistoryMoney(const Scenario &scenario)
{
    const auto saved = paidSavedCall();
    if (!saved || !saved->payment || saved->payment->idpaymentresult == 0)
        return {"no paid call"};
    const int id = saved->iddrcall;
    if (scenario.chain == Chain::historyRefund) {
        if (ask([&](auto cb) { m_screen->host().commands().doneDrCall(id, cb); }).value("result", -1) < 0)
            return {"the paid call could not be done"};
    } else {
        // The fare grew after the payment: the card part is owed again, paid in full anew.
        DrCall grown = *saved;
        // Fee and card grow by the same 5000, so a fee of 30000 becomes 35000 and the whole rise
        // falls to the card.
        grown.payment->fee += 5000;
        grown.payment->card += 5000;
        if (ask([&](auto cb) { m_screen->host().commands().modifyDrCall(grown, cb); }).value("result", -1) < 0)
            return {"the paid call could not be changed"};
    }
    CustomerCallController history(*m_operator, saved->idbranch, saved->idcustomer, QString());
    history.onLoadCallListSelected();
    // The list loads asynchronously, and the call can be selected only once it has a row.
    if (!runUntil([&] { return history.model().rowOf(id) >= 0; }))
        return {"the call history did not list the call"};
    history.onCallSelected(id, true);
    // The list still shows the call as loaded.
    if (scenario.chain == Chain::historyPaidMeanwhile && !paidByAnotherDesk(id))
        return {"the other desk could not pay the call"};
    // The other desk acts after the call is selected, so the history goes on with values the
    // server no longer holds.
    if (scenario.chain == Chain::historyCancelledMeanwhile
        && !cancelledByAnotherDesk(id, saved->payment->idpaymentresult))
        return {"the other desk could not cancel the call"};
    if (scenario.chain == Chain::historyCancelReceivedMeanwhile && !cancelReceivedMeanwhile(id))
        return {"the call's cancellation could not be received"};

    // Planned after the setup, whose requests would otherwise use the faults up. Faults with the
    // same key keep the scenario's order.
    std::map<std::string, std::vector<Fault>> faults;
    for (const auto &f : scenario.faults)
        faults[f.key].push_back(f.fault);
    for (auto &[key, list] : faults)
        m_server.planFaults(key, list);
    if (scenario.chain == Chain::historyRefund) {
        history.onCallRefundSelected();
    } else {
        history.onPaymentSelected();
        if (!runUntil([&] { return history.paymentViewOpen(); }))
            return {"the payment view did not open"};
        // The view asks for the card part without VAT: 25000 owed gives a payment of 27500 with
        // 2500 VAT.
        const int card = history.paymentViewArgs().amount;
        const auto fresh = unappliedPayment(card + card / 10, card / 10);
        if (!fresh)
            return {"no new payment"};
        history.onPaymentResult(*fresh, std::nullopt, 0);
    }
    // Where the old payment still pays the call, its fare goes back to what was paid: the
    // grown fare is the scenario's, not a fault of money.
    const auto fareBack = [&] {
        if (scenario.chain == Chain::historyRefund)
            return;
        auto now = savedCall(id);
        // The payment id tells which payment holds the call. If the new one took over, the grown
        // fare is right and stays; if the old one still pays, the 5000 is taken off, or
        // reconciling would report it as unpaid.
        if (now && now->payment && now->payment->idpaymentresult == saved->payment->idpaymentresult) {
            now->payment->fee -= 5000;
            now->payment->card -= 5000;
            ask([&](auto cb) { m_screen->host().commands().modifyDrCall(*now, cb); });
        }
    };
    return finishMoneyRun(history.money(), fareBack);
}

// Takes a run that has been started to its end and returns what does not add up. beforeReconcile,
// when given, runs after the last prompt and before the accounts are compared.
std::vector<std::string> MoneyHarness::finishMoneyRun(CallMoney &money, const std::function<void()> &beforeReconcile)
{
    // The operator confirms the action itself in both modes; "no" answers what follows.
    if (!m_prompts.empty() && m_prompts.front().question) {
        // The prompt is copied and removed before it is answered, because the answer may put new
        // prompts into the list.
        Prompt confirm = m_prompts.front();
        m_prompts.erase(m_prompts.begin());
        m_shown << confirm.text;
        confirm.answer(true);
    }
    settle();
    // An operator who says yes comes back to held payments up to three times, since a planned
    // fault can stop a retry as well. One who says no leaves them held.
    for (int round = 0; round < 3 && m_yes && money.hasHeld(); ++round) {
        money.resolve();
        settle();
    }
    // Leftover faults must not hit the requests of beforeReconcile or of the reconciling.
    m_server.clearFaults();
    if (beforeReconcile)
        beforeReconcile();
    auto problems = reconcile(m_orderNos);
    // A payment may stay held, but its approval must have appeared in some prompt, or the operator
    // would not know of it.
    for (const QString &name : money.heldApprovals())
        if (!m_shown.join(u'\n').contains(name))
            problems.push_back("held " + name.toStdString() + " was never shown");
    return problems;
}

namespace {

class CustomerCallMoneyStandinTest : public MoneyHarness
{
protected:
    // The "data" of every request of a command or a gateway path, in order.
    std::vector<nlohmann::ordered_json> sent(const std::string &key)
    {
        std::vector<nlohmann::ordered_json> bodies;
        for (const auto &r : m_server.requests()) {
            // A gateway key such as "/card_cancel.php" is matched against the full path
            // "/api/card_cancel.php".
            if (r.command != key && r.path != "/api" + key)
                continue;
            const auto body = nlohmann::ordered_json::parse(r.body, nullptr, false);
            bodies.push_back(body.contains("data") ? body["data"] : body);
        }
        return bodies;
    }
};

TEST_F(CustomerCallMoneyStandinTest, APaymentAnewReplacesTheEarlierWhichIsCancelledAtTheGatewayByCard)
{
    const auto problems = runHistoryMoney({Chain::historyPayCard, {}, true});
    EXPECT_TRUE(problems.empty()) << problems.front();
    const auto paycard = sent("PAYCARD");
    ASSERT_EQ(paycard.size(), 1u);
    // The earlier payment is read fresh, cancelled at the gateway and marked cancelled.
    const auto get = sent("QVRPAYMGET");
    ASSERT_FALSE(get.empty());
    // The last payment read is the one about to be cancelled, and it must differ from the one just
    // applied.
    const int earlier = get.back()["idpaymentresult"];
    EXPECT_NE(earlier, paycard[0]["idpaymentresult"].get<int>());
    const auto cancel = sent("/card_cancel.php");
    ASSERT_EQ(cancel.size(), 1u);
    // ordered_json keeps the keys as they were sent, so their order is checked along with their
    // names.
    std::vector<std::string> keys;
    for (auto it = cancel[0].begin(); it != cancel[0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"phone", "apinumber", "orderno", "item", "cardNumber", "period",
                                              "amount", "vat", "installment", "org_authno", "org_authdate"}));
    EXPECT_EQ(cancel[0]["orderno"], "");
    EXPECT_EQ(cancel[0]["cardNumber"], "");
    EXPECT_EQ(cancel[0]["period"], "");
    EXPECT_TRUE(cancel[0]["amount"].is_number_integer());
    EXPECT_EQ(sent("/app_cancel.php").size(), 0u);
    // Exactly one payment is marked cancelled, and the body holds its id and nothing else.
    EXPECT_EQ(sent("QVRPAYMCNCL"), std::vector<nlohmann::ordered_json>{nlohmann::ordered_json({{"idpaymentresult", earlier}})});
}

TEST_F(CustomerCallMoneyStandinTest, ARefundCancelsTheCallsCardPaymentAndReloads)
{
    const auto problems = runHistoryMoney({Chain::historyRefund, {}, true});
    EXPECT_TRUE(problems.empty()) << problems.front();
    const auto refund = sent("DRCALLREFUND");
    ASSERT_EQ(refund.size(), 1u);
    // The id in the refund request is followed through the chain: the same payment is read,
    // cancelled and marked.
    const int paid = refund[0]["idpaymentresult"];
    EXPECT_NE(paid, 0);
    EXPECT_EQ(sent("QVRPAYMGET").back(), nlohmann::ordered_json({{"idpaymentresult", paid}}));
    EXPECT_EQ(sent("/card_cancel.php").size(), 1u);
    EXPECT_EQ(sent("QVRPAYMCNCL"), std::vector<nlohmann::ordered_json>{nlohmann::ordered_json({{"idpaymentresult", paid}})});
    // finishMoneyRun confirms this first question itself and notes its text in m_shown.
    EXPECT_TRUE(m_shown.contains(QStringLiteral("환불 처리하시겠습니까?")));
}

} // namespace
} // namespace tavlin::money
