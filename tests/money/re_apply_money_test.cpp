#include <gtest/gtest.h>

#include "money_screens_harness.h"

#include "core/board/dr_call_actions.h"

#include <atomic>

namespace tavlin::money {
namespace {

// The board's 재접수 "예" of a done call paid by card, which registers the call again with a
// cash payment of its fee. The office registers it as a new order (the done call keeps its
// card payment) or, in its in-place mode, again under the call's own number: the call then
// holds the cash payment and its card payment would pay no call. That payment is journaled
// before the sending, and the board's money looks at the call once the reply (or its loss)
// tells no new order.
class ReApplyMoneyTest : public MoneyScreensHarness
{
protected:
    void TearDown() override
    {
        m_demo.setReRegistersInPlace(false);
        MoneyScreensHarness::TearDown();
    }

    // Whether the journal on disk names this payment right now.
    bool journaled(int idpaymentresult) const
    {
        const QJsonArray open = journal().value(QStringLiteral("open")).toArray();
        for (const auto &entry : open)
            if (entry.toObject().value(QStringLiteral("idpaymentresult")).toInt() == idpaymentresult)
                return true;
        return false;
    }
};

TEST_F(ReApplyMoneyTest, TheCardPaymentAReApplyMayDropIsJournaledAndSettledFromWhatTheOfficeDid)
{
    const struct
    {
        const char *name;
        bool inPlace;
        Fault fault;
        bool stored;
        bool yes = true; // the operator's answer to the payment's cancel
    } cases[] = {
        {"new order", false, Fault::none, true},
        {"new order, reply lost", false, Fault::status504, true},
        {"new order, not stored", false, Fault::status502, false},
        {"in place", true, Fault::none, true},
        {"in place, reply lost", true, Fault::status504, true},
        {"in place, not stored", true, Fault::status502, false},
        {"in place, the cancel put off", true, Fault::none, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        overScreen(boardHost());
        m_demo.setReRegistersInPlace(c.inPlace);
        const DrCall call = paidCall(true);
        const int paid = call.payment->idpaymentresult;
        const std::string authno = authnoOf(paid);
        DrCallActions actions(boardHost(), [](int) {});
        actions.setTakeUpHold([this](quint64 holder) { m_board->resolveHolder(holder); });
        std::atomic<bool> journaledWhileOut = false;
        m_server.alongsideNext("DRCALLREG", [&] { journaledWhileOut = journaled(paid); });
        if (c.fault != Fault::none)
            m_server.planFaults("DRCALLREG", {c.fault});
        m_yes = c.yes;
        actions.onReApplyCallSelected(true, call);
        settle();

        EXPECT_TRUE(journaledWhileOut) << "journaled before the 재접수 went";
        const bool dropped = c.inPlace && c.stored;
        const auto now = savedCall(call.iddrcall);
        ASSERT_TRUE(now && now->payment);
        EXPECT_EQ(now->payment->idpaymentresult, dropped ? 0 : paid);
        if (!dropped) {
            EXPECT_FALSE(DataHome::hasPendingCardPayment()) << "the done call keeps its payment";
            EXPECT_EQ(sent("/card_cancel.php"), 0);
        } else if (c.yes) {
            EXPECT_EQ(approvalCancelled(authno), true) << m_shown.join(u'|').toStdString();
            EXPECT_EQ(record(paid)->result.state, 0);
            EXPECT_FALSE(DataHome::hasPendingCardPayment());
        } else {
            EXPECT_EQ(approvalCancelled(authno), false);
            EXPECT_TRUE(DataHome::hasPendingCardPayment()) << "held until the operator settles it";
            EXPECT_TRUE(journaled(paid));
        }
        if (c.inPlace && c.fault == Fault::none) {
            // Named as every hold is: with its approval number, as the board lists it.
            const QStringList told = boardHost().alerts.filter(QStringLiteral("같은 오더번호로 다시 접수되어 카드 결제가 호출에서 빠졌습니다"));
            ASSERT_EQ(told.size(), 1) << boardHost().alerts.join(u'|').toStdString();
            const QString name = told.front().section(u'\n', 1);
            EXPECT_TRUE(name.startsWith(QStringLiteral("호출 %1, 승인번호 %2, 결제번호 %3, ")
                                            .arg(call.iddrcall)
                                            .arg(QString::fromStdString(authno))
                                            .arg(paid)))
                << name.toStdString();
            if (!c.yes) {
                EXPECT_EQ(m_board->heldApprovals(), QStringList{name});
            }
        }
        expectReconciled();
    }
}

// A call whose payment another chain still holds (its refund stopped at the gateway) is not
// registered again: in place, the payment that chain works on would leave its call.
TEST_F(ReApplyMoneyTest, NoReApplyWhileAnotherChainHoldsTheCallsPayment)
{
    m_demo.setReRegistersInPlace(true);
    const DrCall call = refundHeldAtTheGateway(Fault::status502);
    m_server.clearRequests();
    DrCallActions actions(boardHost(), [](int) {});
    actions.onReApplyCallSelected(true, *savedCall(call.iddrcall));
    settleRequests();
    EXPECT_EQ(sent("DRCALLREG"), 0);
    EXPECT_TRUE(boardHost().lastAlert().contains(QStringLiteral("먼저 정리하세요"))) << boardHost().lastAlert().toStdString();
    EXPECT_EQ(savedCall(call.iddrcall)->payment->idpaymentresult, call.payment->idpaymentresult);
}

} // namespace
} // namespace tavlin::money
