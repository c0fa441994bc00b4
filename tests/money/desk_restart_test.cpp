// A restart after a crash with a card payment held, through the app's own window: the home
// screen's sign-in, the menu, the call board's "미처리 결제" and the window's close, against
// the demo office. The crashed run is a real process killed with the payment journaled.

#include "core/desk/unknown_registrations.h"
#include "core/home/data_home.h"
#include "core/payment/card_payment_rules.h"
#include "core/desk/desk_journals.h"
#include "core/desk/held_payments.h"
#include "core/payment/qvr_payment_state.h"
#include "desk_child.h"
#include "app/screen_base/choice_dialog.h"
#include "dialog_helpers.h"
#include "left_registration.h"
#include "home/desk_fixture.h"
#include "scenes/payment/widget_payment_qvr.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::waitFor;

class DeskRestartTest : public DeskFixture
{
protected:
    // Call 503 paid on the board with a card whose approval never comes back; the process
    // is killed while the gateway keeps the answer.
    QString crashWhilePaying()
    {
        const QString orderNo = newOrderNumber();
        testing::DeskChild crashed(TAVLIN_DESK_CHILD,
                                   {HeldPayments::folder, DataHome::serverRoot(), QStringLiteral("101"),
                                    QString::fromStdString(m_server.caFile().string()),
                                    QString::fromStdString(m_server.host()), QStringLiteral("4000123412340003"),
                                    orderNo, QStringLiteral("22000"), QStringLiteral("503"), QStringLiteral("703")});
        EXPECT_FALSE(crashed.waitForLine(QStringLiteral("sent")).isEmpty()) << crashed.lines().join(u'|').toStdString();
        EXPECT_TRUE(waitFor([&] { return approvalCancelled(orderNo).has_value(); })) << "charged at the gateway";
        EXPECT_TRUE(crashed.kill());
        m_server.releaseHeld();
        return orderNo;
    }

    // The board's chip of the held payment, as it is shown now.
    QPushButton *heldChip(const QString &orderNo) const
    {
        for (auto *c : board()->findChildren<QPushButton *>(QStringLiteral("drCallListHeldChip")))
            if (c->isVisible() && c->text().startsWith(QStringLiteral("미처리 결제")) && c->text().contains(orderNo))
                return c;
        return nullptr;
    }
    std::optional<bool> approvalCancelled(const QString &orderNo)
    {
        for (const auto &a : m_demo.ledger().approvals)
            if (a.orderNo == orderNo.toStdString())
                return a.cancelled;
        return std::nullopt;
    }
};

TEST_F(DeskRestartTest, AfterACrashWithAPaymentHeldTheDeskWorksAndTheBoardSettlesIt)
{
    const QString orderNo = crashWhilePaying();
    ASSERT_EQ(journal().value(QStringLiteral("open")).toArray().size(), 1);

    // Signed in: the alert names the held payment and where to settle it.
    startAndSignIn();
    AlertDialog *told = openDialog();
    EXPECT_TRUE(textOf(told).contains(orderNo) && textOf(told).contains(QStringLiteral("미처리 결제")))
        << textOf(told).toStdString();
    told->confirmButton()->click();

    // 접수 opens the board.
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; })) << textOf(openDialog()).toStdString();

    // The window asks before it closes with the payment held; "아니오" keeps it open.
    EXPECT_FALSE(closeOnceAnswered());
    AlertDialog *leave = testing::waitForQuestion(*m_app);
    ASSERT_NE(leave, nullptr) << textOf(openDialog()).toStdString();
    EXPECT_TRUE(textOf(leave).contains(orderNo) && textOf(leave).contains(QStringLiteral("다음 로그인 때 다시 표시")))
        << textOf(leave).toStdString();
    leave->declineButton()->click();
    EXPECT_TRUE(m_app->isVisible());

    // The board's chip offers the way out; "아니오" keeps it held.
    ASSERT_TRUE(waitFor([&] { return heldChip(orderNo) != nullptr; }));
    QPushButton *chip = heldChip(orderNo);
    chip->click();
    AlertDialog *check = testing::waitForQuestion(*m_app);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(textOf(check).contains(orderNo)) << textOf(check).toStdString();
    check->declineButton()->click();
    EXPECT_TRUE(DataHome::hasPendingCardPayment());

    // "네" to the close: the window closes and the next sign-in brings the payment back.
    EXPECT_FALSE(closeOnceAnswered());
    leave = testing::waitForQuestion(*m_app);
    ASSERT_NE(leave, nullptr);
    leave->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !m_app->isVisible(); }));
    m_app.reset();
    DataHome::reset();
    ASSERT_EQ(journal().value(QStringLiteral("open")).toArray().size(), 1);

    startAndSignIn();
    told = openDialog();
    EXPECT_TRUE(textOf(told).contains(orderNo)) << textOf(told).toStdString();
    told->confirmButton()->click();
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; })) << textOf(openDialog()).toStdString();

    // The office cancels it on the gateway's site by its order number, and says so here.
    ASSERT_TRUE(waitFor([&] { return heldChip(orderNo) != nullptr; }));
    chip = heldChip(orderNo);
    chip->click();
    check = testing::waitForQuestion(*m_app);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(m_demo.cancelAtGatewaySite(orderNo.toStdString()));
    check->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
    EXPECT_TRUE(waitFor([&] { return heldChip(orderNo) == nullptr; }));
    EXPECT_TRUE(journal().value(QStringLiteral("open")).toArray().isEmpty());
    const QJsonArray byHand = journal().value(QStringLiteral("byHand")).toArray();
    ASSERT_EQ(byHand.size(), 1);
    EXPECT_EQ(byHand[0].toObject().value(QStringLiteral("orderNo")).toString(), orderNo);
    EXPECT_EQ(approvalCancelled(orderNo), true);

    // Nothing held: the window closes without a question.
    EXPECT_TRUE(closeOnceAnswered());
}

// The board's own payment panel left with an unknown outcome holds the order; leaving the
// board for another screen, or closing the window, leaves it to the next board's chip.
TEST_F(DeskRestartTest, APaymentLeftUnknownOnTheBoardsPanelIsAChipOnceTheBoardEnds)
{
    m_config.gatewayAuthTimeoutMs = 1500;
    DataHome::setConfig(m_config);
    startAndSignIn();
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr && !board()->controller().filteredCallItems().empty(); }));
    int heldCall = 0;
    payOnTheBoard(&heldCall);
    ASSERT_TRUE(waitFor([&] { return board()->payments().paymentView() != nullptr; }));
    QvrPaymentViewState *panel = board()->payments().paymentView()->state();
    ASSERT_TRUE(waitFor([&] { return panel->companyState() > 0; })) << "the gateway is open for payments";
    panel->editCardBox(CardBox::cardNo1, QStringLiteral("4000-1234-1234-0003 12/30"));
    panel->onCardPaymentPressed();
    AlertDialog *unknown = openDialog();
    ASSERT_TRUE(waitFor([&] { return textOf(unknown = openDialog()).contains(QStringLiteral("주문번호")); }))
        << textOf(unknown).toStdString();
    unknown->confirmButton()->click();
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    const QString orderNo = DataHome::pendingCardPayments.value().begin()->second.orderNo;
    EXPECT_FALSE(HeldPayments::heldByEditor()) << "the board's panel is no call editor";
    m_server.releaseHeld();

    chooseFromMenu(QStringLiteral("홈"));
    ASSERT_TRUE(waitFor([&] { return board() == nullptr; })) << textOf(openDialog()).toStdString();
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr && heldChip(orderNo) != nullptr; }));

    // A panel open on another call (the held one's is refused until it is settled): the
    // window still asks first and closes.
    payOnTheBoard(nullptr, heldCall);
    ASSERT_TRUE(waitFor([&] { return board()->payments().paymentView() != nullptr; }))
        << textOf(openDialog()).toStdString();
    EXPECT_FALSE(closeOnceAnswered());
    AlertDialog *leave = testing::waitForQuestion(*m_app);
    ASSERT_NE(leave, nullptr);
    EXPECT_TRUE(textOf(leave).contains(orderNo)) << textOf(leave).toStdString();
    leave->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !m_app->isVisible(); }));
    m_app.reset();
    EXPECT_EQ(journal().value(QStringLiteral("open")).toArray().size(), 1) << "it comes back at the next sign-in";
}

// A registration a crashed run left unknown comes back with the journal: the sign-in names it
// and offers its look-up, which cannot tell an earlier run's days for sure; the board then
// shows it as a chip, whose look-up lets the operator let it go only on 네 to a question that
// says it may already be on the board.
TEST_F(DeskRestartTest, ARegistrationACrashLeftUnknownIsNamedAtSignInAndHasAWayOut)
{
    {
        // What the crashed run journaled before its registration went.
        DeskJournals::open(DataHome::serverRoot(), 101);
        UnknownRegistration left = testing::leftRegistration(11, 101);
        left.clocks.pc = QDate::currentDate();
        UnknownRegistrations::keep(left);
        DeskJournals::close();
    }
    ASSERT_EQ(registrationsOnDisk().size(), 1);
    const QString name = QStringLiteral("010-5555-1001 강남역 → 서울역");

    startAndSignIn();
    AlertDialog *asked = testing::waitForQuestion(*m_app);
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(textOf(asked).startsWith(QStringLiteral("지난 실행에서 접수 여부를 확인하지 못한 호출이 있습니다.\n- ") + name))
        << textOf(asked).toStdString();
    asked->confirmButton()->click();
    // Without the list before its sending (the crashed run's), every look-alike of the office
    // goes before the operator, who says none of them is it.
    const auto noneOfTheLookAlikes = [&] {
        ChoiceDialog *chooser = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (auto *d : m_app->findChildren<ChoiceDialog *>())
                if (d->isVisible())
                    chooser = d;
            return chooser != nullptr;
        }));
        chooser->noneButton()->click();
    };
    ASSERT_NO_FATAL_FAILURE(noneOfTheLookAlikes());
    AlertDialog *told = nullptr;
    ASSERT_TRUE(waitFor([&] {
        told = openDialog();
        return told && textOf(told).startsWith(QStringLiteral("[접수 확인]"));
    }));
    EXPECT_TRUE(textOf(told).contains(name + QStringLiteral(": 아직 확인할 수 없습니다."))) << textOf(told).toStdString();
    told->confirmButton()->click();

    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    QPushButton *chip = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (auto *c : board()->findChildren<QPushButton *>(QStringLiteral("drCallListUnknownChip")))
            if (c->isVisible() && c->toolTip() == QStringLiteral("접수 확인 ") + name)
                chip = c;
        return chip != nullptr;
    }));
    for (const bool letGo : {false, true}) {
        SCOPED_TRACE(letGo ? "네" : "아니오");
        chip->click();
        ASSERT_NO_FATAL_FAILURE(noneOfTheLookAlikes());
        AlertDialog *sure = testing::waitForQuestion(*m_app);
        ASSERT_NE(sure, nullptr);
        EXPECT_TRUE(textOf(sure).contains(QStringLiteral("이미 호출 목록에 있을 수 있습니다"))) << textOf(sure).toStdString();
        EXPECT_TRUE(sure->declineButton()->isDefault());
        (letGo ? sure->confirmButton() : sure->declineButton())->click();
        AlertDialog *after = nullptr;
        ASSERT_TRUE(waitFor([&] {
            after = openDialog();
            return after && textOf(after).startsWith(QStringLiteral("[접수 확인]"));
        }));
        after->confirmButton()->click();
        EXPECT_EQ(UnknownRegistrations::allNames().isEmpty(), letGo);
        if (!letGo) {
            ASSERT_TRUE(waitFor([&] { return !WaitOverlay::heldOver(m_app.get()); }));
        }
    }
    EXPECT_TRUE(registrationsOnDisk().isEmpty()) << "let go, it leaves its file";
}

} // namespace
} // namespace tavlin
