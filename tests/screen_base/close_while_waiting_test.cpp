// A close of the window asked while the wait dialog stands over a card authorisation, through
// the app's own window against the demo office: the close guard says why the window stays,
// above the wait, and the payment goes on once the gateway answers.

#include "app/screen_base/wait_overlay.h"
#include "core/home/data_home.h"
#include "core/payment/card_payment_rules.h"
#include "core/payment/qvr_payment_state.h"
#include "core/screen_base/menu_rules.h"
#include "home/desk_fixture.h"
#include "qt_key_helpers.h"
#include "scenes/payment/widget_payment_qvr.h"

#include <QCloseEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlin {
namespace {

using testing::waitFor;

// The window system's close of a window (its frame's close button, Alt+F4 taken by a
// window manager): a spontaneous close event, answered accepted or not. Qt drops it, unseen,
// while a modal window blocks the window (and tells the window it is blocked).
class WindowSystem final : public QObject
{
public:
    explicit WindowSystem(QWidget *window) : m_window(window) { window->installEventFilter(this); }

    bool close(QWidget *window)
    {
        if (window == m_window && m_blocked)
            return false;
        QCloseEvent event;
        testing::deliverAsWindowSystem(window, &event);
        return event.isAccepted();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowBlocked)
            m_blocked = true;
        else if (watched == m_window && event->type() == QEvent::WindowUnblocked)
            m_blocked = false;
        return false;
    }

private:
    QWidget *m_window;
    bool m_blocked = false;
};

class CloseWhileWaitingTest : public DeskFixture
{
protected:
    void TearDown() override
    {
        m_server.releaseHeld();
        DeskFixture::TearDown();
    }

    int registrationsSent() const
    {
        const auto sent = m_server.requests();
        return int(std::count_if(sent.begin(), sent.end(), [](const auto &r) { return r.command == "QVRPAYMREG"; }));
    }
    bool anyAlertOpen() const
    {
        const auto dialogs = m_app->findChildren<AlertDialog *>();
        return std::any_of(dialogs.begin(), dialogs.end(), [](const AlertDialog *d) { return d->isVisible(); });
    }
};

TEST_F(CloseWhileWaitingTest, AskedWhileACardAuthorisationWaitsTheGuardSaysWhyAndTheWaitGoesOn)
{
    startAndSignIn();
    // Watching from the start: the window hears it is blocked when a modal window opens.
    WindowSystem windowSystem(m_app.get());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr; }));
    payOnTheBoard();
    ASSERT_TRUE(waitFor([&] { return board()->payments().paymentView() != nullptr; }));
    QvrPaymentViewState *panel = board()->payments().paymentView()->state();
    ASSERT_TRUE(waitFor([&] { return panel->companyState() > 0; })) << "the gateway is open for payments";
    const std::size_t approvalsBefore = m_demo.ledger().approvals.size();
    // A card whose answer the demo gateway keeps until the test lets it go.
    panel->editCardBox(CardBox::cardNo1, QStringLiteral("4000-1234-1234-0003 12/30"));
    panel->onCardPaymentPressed();
    ASSERT_TRUE(waitFor([&] { return requestsTo("/api/card_auth.php") == 1; })) << "at the gateway";
    ASSERT_EQ(DataHome::gatewayRequestsInFlight(), 1);
    WaitOverlay *wait = WaitOverlay::of(m_app.get());
    ASSERT_TRUE(wait->isVisible());

    const struct
    {
        const char *what;
        std::function<void()> ask;
    } closes[] = {
        {"the window's close button", [&] { EXPECT_FALSE(windowSystem.close(m_app.get())); }},
        {"the wait dialog closed by the window system", [&] { EXPECT_FALSE(windowSystem.close(wait)); }},
        {"Alt+F4 on the wait dialog", [&] { testing::pressKey(wait, Qt::Key_F4, Qt::AltModifier); }},
    };
    for (const auto &close : closes) {
        SCOPED_TRACE(close.what);
        close.ask();
        AlertDialog *told = openDialog();
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(textOf(told), gatewayInFlightText());
        EXPECT_EQ(QApplication::activeModalWidget(), told) << "above the wait dialog, with the keys";
        EXPECT_TRUE(m_app->isVisible());
        EXPECT_TRUE(wait->isVisible()) << "the wait stays until its request ends";
        told->confirmButton()->click();
        EXPECT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
        EXPECT_TRUE(wait->isVisible());
        EXPECT_EQ(DataHome::gatewayRequestsInFlight(), 1);
    }

    // The gateway answers while the guard's alert is still open; the payment's registration
    // waits in turn (its answer held too), and the alert stays above that wait, with the keys.
    windowSystem.close(m_app.get());
    AlertDialog *told = openDialog();
    ASSERT_NE(told, nullptr);
    m_server.planFaults("QVRPAYMREG", {standin::Fault::lose});
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return registrationsSent() == 1 && wait->isVisible(); }));
    EXPECT_EQ(QApplication::activeModalWidget(), told);
    EXPECT_EQ(QApplication::activeWindow(), told);
    told->confirmButton()->click();

    // The registration answers: the payment is applied, and the window may close.
    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !wait->isVisible() && DataHome::gatewayRequestsInFlight() == 0; }));
    EXPECT_TRUE(waitFor([&] { return board()->payments().paymentView() == nullptr && !DataHome::hasPendingCardPayment(); }));
    EXPECT_FALSE(anyAlertOpen()) << textOf(openDialog()).toStdString();
    const auto ledger = m_demo.ledger();
    ASSERT_EQ(ledger.approvals.size(), approvalsBefore + 1);
    const auto &approval = ledger.approvals.back();
    EXPECT_FALSE(approval.cancelled);
    const auto registered = std::find_if(ledger.registered.begin(), ledger.registered.end(),
                                         [&](const auto &r) { return r.result.authno == approval.authno; });
    ASSERT_NE(registered, ledger.registered.end());
    EXPECT_TRUE(std::any_of(ledger.calls.begin(), ledger.calls.end(), [&](const auto &c) {
        return c.payment.idpaymentresult == registered->result.idpaymentresult;
    })) << "applied to its call";
    EXPECT_TRUE(windowSystem.close(m_app.get()));
}

} // namespace
} // namespace tavlin
