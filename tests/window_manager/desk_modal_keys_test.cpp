// The app's own window against the demo office under a real window manager: every alert,
// question or chooser that opens as a wait ends (a lost registration and its look-up on the
// board and in an editor, a card payment left unknown, the held payments named at sign-in
// and asked about from the board) has the keys once the wait dialog hides, and a typed Return
// answers it.
#include "app/screen_base/choice_dialog.h"
#include "core/editor/call_view_controller.h"
#include "core/payment/card_payment_rules.h"
#include "core/payment/qvr_payment_state.h"
#include "dialog_helpers.h"
#include "home/desk_fixture.h"
#include "real_keyboard.h"
#include "scenes/board/dr_call_list_detail.h"
#include "scenes/editor/widget_call_view.h"
#include "scenes/payment/widget_payment_qvr.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::takesTheKeys;
using testing::waitFor;

class DeskModalKeysTest : public DeskFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(testing::expectRealDesktop());
        DeskFixture::SetUp();
        // A lost reply is given up soon; the card company answers a held card never.
        m_config.requestTimeoutMs = 3000;
        m_config.gatewayAuthTimeoutMs = 3000;
        DataHome::setConfig(m_config);
    }
    void TearDown() override
    {
        m_server.releaseHeld();
        DeskFixture::TearDown();
    }

    void openTheBoard()
    {
        ASSERT_TRUE(takesTheKeys(m_app.get())) << testing::activeWindowName();
        chooseFromMenu(QStringLiteral("접수"));
        ASSERT_TRUE(waitFor([&] {
            return board() != nullptr && !board()->controller().filteredCallItems().empty() &&
                   !WaitOverlay::heldOver(m_app.get());
        }));
    }

    // The dialog open over the window once no wait stands over it any more.
    template <class Dialog> Dialog *openOnceTheWaitEnds(const std::function<bool(Dialog *)> &wanted)
    {
        Dialog *open = nullptr;
        waitFor([&] {
            open = nullptr;
            if (WaitOverlay::of(m_app.get())->isVisible())
                return false;
            for (Dialog *d : m_app->findChildren<Dialog *>())
                if (d->isVisible() && wanted(d))
                    open = d;
            return open != nullptr;
        });
        return open;
    }
    AlertDialog *alertOnceTheWaitEnds(const QString &containing)
    {
        return openOnceTheWaitEnds<AlertDialog>(
            [&](AlertDialog *d) { return textOf(d).contains(containing); });
    }

    // The typed keys reach `dialog`, the active window, and close it.
    void answerByKeys(QWidget *dialog, const QStringList &keys)
    {
        ASSERT_NE(dialog, nullptr) << "open: " << textOf(openDialog()).toStdString();
        QPointer<QWidget> open = dialog;
        ASSERT_TRUE(takesTheKeys(dialog))
            << "the keys are with " << testing::activeWindowName() << ", not with "
            << dialog->objectName().toStdString() << " "
            << textOf(qobject_cast<AlertDialog *>(dialog)).toStdString();
        ASSERT_NO_FATAL_FAILURE(testing::typeKeys(keys));
        EXPECT_TRUE(waitFor([&] { return !open || !open->isVisible(); }, 10000))
            << "the typed keys never reached it";
    }

    // A call no card paid that the board offers to 재접수 (one done or cancelled), searched
    // among every state.
    DrCallItemPtr reApplicableRow()
    {
        board()->controller().onStateButtonSelected(0); // "전체"
        board()->controller().onPeriodSelected(PeriodItem::last2days);
        board()->controller().onSearchSelect();
        DrCallItemPtr found;
        waitFor([&] {
            if (board()->controller().isRequesting())
                return false;
            for (const DrCallItemPtr &row : board()->controller().filteredCallItems())
                if (row->isReApplyButtonVisible() && row->idpaymentresult == 0)
                    found = row;
            return found != nullptr;
        });
        return found;
    }
    // The detail's 재접수 of a call, its question ("즉시 접수등록하시겠습니까?") answered by
    // `keys`: Tab and Return for "네" (a registration at once), Return for "아니오" (a copy
    // in an editor). The faults the stand-in is to meet are planned once the call is loaded.
    void reApply(const QStringList &keys, const std::function<void()> &planFaults = {})
    {
        ASSERT_TRUE(loadedCall(reApplicableRow()));
        ASSERT_TRUE(
            waitFor([&] { return board()->detailView() && board()->detailView()->isVisible(); }));
        if (planFaults)
            planFaults();
        board()->detailView()->button(DetailAction::reApply)->click();
        answerByKeys(testing::waitForQuestion(*m_app), keys);
    }
    void reApplyAtOnce(const std::function<void()> &planFaults)
    {
        reApply({QStringLiteral("Tab"), QStringLiteral("Return")}, planFaults);
    }

    // A card payment on the board that the card company never answers: held, its order
    // named in the alert that ends the wait.
    void payWithACardLeftUnknown()
    {
        payOnTheBoard();
        ASSERT_TRUE(waitFor([&] { return board()->payments().paymentView() != nullptr; }));
        QvrPaymentViewState *panel = board()->payments().paymentView()->state();
        ASSERT_TRUE(waitFor([&] { return panel->companyState() > 0; }))
            << "the gateway is open for payments";
        panel->editCardBox(CardBox::cardNo1, QStringLiteral("4000-1234-1234-0003 12/30"));
        panel->onCardPaymentPressed();
        ASSERT_NO_FATAL_FAILURE(answerByKeys(alertOnceTheWaitEnds(QStringLiteral("주문번호")),
                                             {QStringLiteral("Return")}));
        ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
        m_server.releaseHeld();
    }
};

// The board's 재접수 whose reply is lost: the look-up finds it registered, and the alert
// saying so opens while the call is fetched again under the wait.
TEST_F(DeskModalKeysTest, TheBoardsReApplyFoundByItsLookUp)
{
    startAndSignIn();
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    ASSERT_NO_FATAL_FAILURE(
        reApplyAtOnce([&] { m_server.planFaults("DRCALLREG", {standin::Fault::lose}); }));
    answerByKeys(alertOnceTheWaitEnds(QStringLiteral(
                     "[재접수] 응답을 받지 못했지만 서버에 반영된 것을 확인하였습니다.")),
                 {QStringLiteral("Return")});
}

// Without the list before the sending, the look-up asks which row is the call just sent
// (the chooser opens as the look-up's wait ends), then says it is registered.
TEST_F(DeskModalKeysTest, TheBoardsReApplyChosenAfterItsLookUp)
{
    startAndSignIn();
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    ASSERT_NO_FATAL_FAILURE(reApplyAtOnce([&] {
        m_server.planFaults("CALLLISTGET", {standin::Fault::status502});
        m_server.planFaults("DRCALLREG", {standin::Fault::lose});
    }));
    ChoiceDialog *chooser = openOnceTheWaitEnds<ChoiceDialog>([](ChoiceDialog *) { return true; });
    ASSERT_NO_FATAL_FAILURE(
        answerByKeys(chooser, {QStringLiteral("space"), QStringLiteral("Return")}));
    answerByKeys(
        alertOnceTheWaitEnds(QStringLiteral("[재접수] 응답을 받지 못했지만 서버에 반영된")),
        {QStringLiteral("Return")});
}

// An editor's 접수 whose reply is lost, without the list before the sending: the alert
// saying so as its wait ends, the look-up's wait over it, then the chooser of the call just
// sent as the look-up's wait ends.
TEST_F(DeskModalKeysTest, AnEditorsRegistrationAndItsLookUp)
{
    startAndSignIn();
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    // 재접수 "아니오": a copy without a payment, in a new tab.
    ASSERT_NO_FATAL_FAILURE(reApply({QStringLiteral("Return")}));
    DrCallView *editor = nullptr;
    ASSERT_TRUE(waitFor([&] {
        editor = board()->findChild<DrCallView *>();
        return editor && editor->controller().feeCalcData().idbranch != 0 &&
               !WaitOverlay::heldOver(m_app.get());
    }));
    int registered = 0;
    QObject::connect(&editor->controller(), &call_editor::DrCallViewController::callRegistered,
                     [&](int, const DrCall &sent) { registered = sent.iddrcall; });
    m_server.planFaults("CALLLISTGET", {standin::Fault::status502});
    m_server.planFaults("DRCALLREG", {standin::Fault::lose});
    editor->controller().onRegisterSelect(1);
    ASSERT_NO_FATAL_FAILURE(
        answerByKeys(alertOnceTheWaitEnds(QStringLiteral("통신상태로 접수되었는지 알 수 없습니다")),
                     {QStringLiteral("Return")}));
    ChoiceDialog *chooser = openOnceTheWaitEnds<ChoiceDialog>([](ChoiceDialog *) { return true; });
    ASSERT_NO_FATAL_FAILURE(
        answerByKeys(chooser, {QStringLiteral("space"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return registered > 0; })) << "the row picked is the call registered";
}

// A payment held: its alert as the card's wait ends, the alert naming it at the next
// sign-in, and the board's question when its chip is pressed.
TEST_F(DeskModalKeysTest, TheHeldPaymentsAlertsAndQuestions)
{
    startAndSignIn();
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    ASSERT_NO_FATAL_FAILURE(payWithACardLeftUnknown());
    const QString orderNo = DataHome::pendingCardPayments.value().begin()->second.orderNo;

    // The window closes leaving it held ("네"); the next sign-in names it as its wait ends.
    EXPECT_FALSE(closeOnceAnswered());
    AlertDialog *leave = testing::waitForQuestion(*m_app);
    ASSERT_NE(leave, nullptr);
    leave->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !m_app->isVisible(); }));
    m_app.reset();
    DataHome::reset();
    startAndSignIn();
    ASSERT_NO_FATAL_FAILURE(
        answerByKeys(alertOnceTheWaitEnds(orderNo), {QStringLiteral("Return")}));

    // The board's chip asks about it; Return answers the focused "아니오": it stays held.
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    QPushButton *chip = nullptr;
    ASSERT_TRUE(waitFor([&] {
        chip = nullptr;
        for (auto *c : board()->findChildren<QPushButton *>(QStringLiteral("drCallListHeldChip")))
            if (c->isVisible() && c->text().contains(orderNo))
                chip = c;
        return chip != nullptr && !WaitOverlay::heldOver(m_app.get());
    }));
    chip->click();
    answerByKeys(openOnceTheWaitEnds<AlertDialog>([&](AlertDialog *d) {
                     return d->objectName() == QLatin1String("questionDialog") &&
                            textOf(d).contains(orderNo);
                 }),
                 {QStringLiteral("Return")});
    EXPECT_TRUE(DataHome::hasPendingCardPayment());
}

} // namespace
} // namespace tavlin
