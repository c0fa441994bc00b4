// The window torn down while a payment is at the gateway, through the app's own window
// against the demo office: deleted as the end of the process deletes it, or its pages
// replaced by a menu choice, with the payment's screen on top of the call board or the
// board itself. Nothing crashes; the payment stays held in the journal for the money
// screens, its late answer is still recorded, and the next sign-in brings back what is
// still held.

#include "core/board/dr_call_tabs.h"
#include "core/customers/customer_call_controller.h"
#include "core/customers/customer_payment_controller.h"
#include "core/editor/call_view_controller.h"
#include "core/home/data_home.h"
#include "core/payment/card_payment_rules.h"
#include "core/desk/held_payments.h"
#include "core/payment/qvr_payment_state.h"
#include "dialog_helpers.h"
#include "home/desk_fixture.h"
#include "scenes/customers/scene_customer_call.h"
#include "scenes/customers/scene_customer_payment.h"
#include "scenes/editor/widget_call_view.h"
#include "scenes/payment/widget_payment_qvr.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::waitFor;

class DeskTeardownTest;

struct TeardownCase
{
    const char *name;
    // Opens the payment's screen and leaves its gateway request out, its answer kept by the
    // stand-in; says what names the held payment (its order or approval number).
    void (DeskTeardownTest::*sendToGateway)(QString *names);
    // A cancellation at the gateway, else a card authorisation.
    bool cancel = false;
    // The window deleted, or the board's pages replaced by "홈".
    bool byMenu = false;
};

void PrintTo(const TeardownCase &c, std::ostream *os)
{
    *os << c.name;
}

class DeskTeardownTest : public DeskFixture, public ::testing::WithParamInterface<TeardownCase>
{
public:
    void onTheBoard(QString *names)
    {
        openBoard();
        payOnTheBoard();
        ASSERT_TRUE(waitFor([&] { return board()->payments().paymentView() != nullptr; }));
        authorise(board()->payments().paymentView()->state(), names);
    }

    void inACallEditor(QString *names)
    {
        const DrCallItemPtr row = unpaidRowWithCustomer();
        ASSERT_TRUE(row);
        // As 수정 opens it, with the call the selection loaded.
        board()->controller()._onDrCallItemSelected(row->iddrcall);
        std::shared_ptr<const DrCall> call;
        ASSERT_TRUE(waitFor([&] {
            for (const DrCallItemPtr &now : board()->controller().callItems())
                if (now->iddrcall == row->iddrcall)
                    call = now->drCall;
            return call != nullptr;
        }));
        board()->callTabs().addCallView(false, call);
        DrCallView *editor = nullptr;
        ASSERT_TRUE(waitFor([&] {
            editor = board()->findChild<DrCallView *>();
            return editor && editor->controller().customer() &&
                   editor->controller().feeCalcData().idbranch != 0;
        }));
        editor->controller().cardPaymentClicked();
        QvrPaymentView *view = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (view = editor->findChild<QvrPaymentView *>()) != nullptr;
        })) << textOf(openDialog()).toStdString();
        authorise(view->state(), names);
        EXPECT_TRUE(HeldPayments::heldByEditor());
    }

    void inTheCustomerCallHistory(QString *names)
    {
        const DrCallItemPtr row = unpaidRowWithCustomer();
        ASSERT_TRUE(row);
        SceneArguments arguments;
        arguments.idbranch = row->idbranch;
        arguments.idcustomer = row->idcustomer;
        arguments.telno = QString::fromUtf8(row->telno());
        board()->goTo(SceneId::customerCall, arguments);
        CustomerCallSceneState *history = nullptr;
        ASSERT_TRUE(waitFor([&] {
            history = qobject_cast<CustomerCallSceneState *>(m_app->navigator()->top());
            return history && history->controller().model().rowOf(row->iddrcall) >= 0;
        }));
        history->controller().onCallSelected(row->iddrcall, true);
        history->controller().onPaymentSelected();
        ASSERT_TRUE(waitFor([&] { return history->paymentView() != nullptr; }));
        authorise(history->paymentView()->state(), names);
    }

    // The demo's payment 951, tied to no call, cancelled from its customer's payments.
    void inTheCustomerPayments(QString *names)
    {
        openBoard();
        // Its chip on the board opens it.
        const UnusedCardPaymentItem *chip = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (const UnusedCardPaymentItem &item :
                 board()->payments().money().unusedCardPayments())
                if (item.idpaymentresult == 951)
                    chip = &item;
            return chip != nullptr;
        }));
        board()->payments().money().onUnusedCardPaymentItemSelected(*chip);
        CustomerPaymentSceneState *payments = nullptr;
        ASSERT_TRUE(waitFor([&] {
            payments = qobject_cast<CustomerPaymentSceneState *>(m_app->navigator()->top());
            return payments && payments->controller().showsCancel();
        }));
        m_server.planFaults("/card_cancel.php", {standin::Fault::lose});
        payments->controller().cancelPaymentSelected();
        AlertDialog *sure = testing::waitForQuestion(*m_app);
        ASSERT_NE(sure, nullptr);
        sure->confirmButton()->click();
        ASSERT_TRUE(waitFor([&] { return requestsTo("/api/card_cancel.php") == 1; }))
            << textOf(openDialog()).toStdString();
        ASSERT_EQ(DataHome::gatewayRequestsInFlight(), 1);
        *names = DataHome::pendingCardPayments.value().begin()->second.authno;
    }

protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        DataHome::unclaimedGatewayAnswers.clear();
    }
    void TearDown() override
    {
        m_server.releaseHeld();
        DeskFixture::TearDown();
    }

    void openBoard()
    {
        startAndSignIn();
        chooseFromMenu(QStringLiteral("접수"));
        ASSERT_TRUE(waitFor([&] {
            return board() != nullptr && !board()->controller().filteredCallItems().empty();
        }));
    }

    DrCallItemPtr unpaidRowWithCustomer()
    {
        openBoard();
        DrCallItemPtr unpaid;
        waitFor([&] {
            for (const DrCallItemPtr &row : board()->controller().filteredCallItems())
                if (row->isPayableCall() && row->unpaidCard > 0 && row->idpaymentresult == 0 &&
                    row->idcustomer != 0)
                    unpaid = row;
            return unpaid != nullptr;
        });
        return unpaid;
    }

    // A card whose answer the demo gateway keeps until the test lets it go.
    void authorise(QvrPaymentViewState *panel, QString *names)
    {
        ASSERT_TRUE(waitFor([&] { return panel->companyState() > 0; }))
            << "the gateway is open for payments";
        panel->editCardBox(CardBox::cardNo1, QStringLiteral("4000-1234-1234-0003 12/30"));
        panel->onCardPaymentPressed();
        ASSERT_TRUE(waitFor([&] { return requestsTo("/api/card_auth.php") == 1; }))
            << textOf(openDialog()).toStdString();
        ASSERT_EQ(panel->stage(), QvrPaymentViewState::Stage::authorising);
        ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
        *names = DataHome::pendingCardPayments.value().begin()->second.orderNo;
    }

    // The one payment the journal on disk holds, by its order and approval numbers; else how
    // many it holds.
    QString journaled() const
    {
        const QJsonArray open = journal().value(QStringLiteral("open")).toArray();
        if (open.size() != 1)
            return QStringLiteral("%1 entries").arg(open.size());
        const QJsonObject entry = open[0].toObject();
        return entry.value(QStringLiteral("orderNo")).toString() + u'|' +
               entry.value(QStringLiteral("authno")).toString();
    }
    // The server's record of a payment: 1 paid, 0 cancelled.
    int serverState(int idpaymentresult)
    {
        for (const auto &r : m_demo.ledger().registered)
            if (r.result.idpaymentresult == idpaymentresult)
                return r.result.state;
        return -1;
    }
};

TEST_P(DeskTeardownTest, TornDownWhileAtTheGatewayThePaymentStaysHeldAndItsLateAnswerIsRecorded)
{
    const TeardownCase &c = GetParam();
    QString names;
    ASSERT_NO_FATAL_FAILURE((this->*c.sendToGateway)(&names));
    ASSERT_FALSE(names.isEmpty());

    if (c.byMenu) {
        chooseFromMenu(QStringLiteral("홈"));
        ASSERT_TRUE(waitFor([&] { return board() == nullptr; }));
    } else {
        m_app.reset();
    }
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    EXPECT_TRUE(journaled().contains(names)) << journaled().toStdString();
    // A cancel whose screen ended goes on alone; an authorisation's hold is any money
    // screen's to settle.
    EXPECT_EQ(HeldPayments::detail(DataHome::pendingCardPayments.value().begin()->first).orphan,
              !c.cancel);
    EXPECT_FALSE(HeldPayments::heldByEditor()) << "no editor is left to work on it";

    // The gateway answers after all.
    m_server.releaseHeld();
    if (c.cancel) {
        // Recorded on the server as the screen would have: nothing left to settle.
        ASSERT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
        EXPECT_EQ(serverState(951), 0);
        EXPECT_EQ(journaled(), QStringLiteral("0 entries"));
    } else {
        ASSERT_TRUE(waitFor([&] {
            for (const auto &answer : DataHome::unclaimedGatewayAnswers)
                if (answer.path == QLatin1String("/card_auth.php") &&
                    answer.resCd == QLatin1String("0000"))
                    return true;
            return false;
        }));
        EXPECT_TRUE(journaled().contains(names))
            << "the approval stays held: " << journaled().toStdString();
    }

    // The next run of the desk.
    m_app.reset();
    DataHome::reset();
    ASSERT_NO_FATAL_FAILURE(startAndSignIn());
    if (c.cancel) {
        EXPECT_FALSE(DataHome::hasPendingCardPayment());
        return;
    }
    AlertDialog *told = openDialog();
    EXPECT_TRUE(textOf(told).contains(names) &&
                textOf(told).contains(QStringLiteral("미처리 결제")))
        << textOf(told).toStdString();
    ASSERT_EQ(DataHome::pendingCardPayments.value().size(), 1u);
    EXPECT_EQ(DataHome::pendingCardPayments.value().begin()->second.orderNo, names);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, DeskTeardownTest,
    ::testing::Values(TeardownCase{.name = "BoardWindowDeleted",
                                   .sendToGateway = &DeskTeardownTest::onTheBoard},
                      TeardownCase{.name = "BoardMenuChoice",
                                   .sendToGateway = &DeskTeardownTest::onTheBoard,
                                   .byMenu = true},
                      TeardownCase{.name = "CallEditorWindowDeleted",
                                   .sendToGateway = &DeskTeardownTest::inACallEditor},
                      TeardownCase{.name = "CustomerCallHistoryWindowDeleted",
                                   .sendToGateway = &DeskTeardownTest::inTheCustomerCallHistory},
                      TeardownCase{.name = "CustomerPaymentsWindowDeleted",
                                   .sendToGateway = &DeskTeardownTest::inTheCustomerPayments,
                                   .cancel = true}),
    [](const ::testing::TestParamInfo<TeardownCase> &info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace tavlin
