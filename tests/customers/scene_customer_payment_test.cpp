// The customer payment screen as drawn, on a real navigator, over the demo office.
#include "app/screen_base/alert_dialog.h"
#include "app/app_navigator.h"
#include "app/colors.h"
#include "screen_base/demo_office_fixture.h"
#include "dialog_helpers.h"
#include "core/home/data_home.h"
#include "scenes/customers/customer_payment_model.h"
#include "scenes/customers/scene_customer_payment.h"
#include "scenes/receipt/widget_receipt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace tavlin {
namespace {

std::unique_ptr<MyScene> makePaymentScene(const QString &, const SceneArguments &arguments)
{
    // The route name is ignored, so a push and a replacement both build this same screen.
    return std::make_unique<CustomerPaymentScene>(SceneId::none, arguments);
}

class CustomerPaymentSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
    }
    void open(int idpaymentresult)
    {
        // Separate from SetUp because each test chooses its own preselected payment, and one has
        // to change the configuration before the screen exists. The wait covers the list's
        // loading; the cast relies on the factory above.
        m_nav.resize(1024, 480);
        m_nav.show();
        SceneArguments a;
        a.idcustomer = 301;
        a.idbranch = 11;
        a.telno = QStringLiteral("01055551001");
        a.idpaymentresult = idpaymentresult;
        m_page = static_cast<CustomerPaymentSceneState *>(m_nav.pushNamed(QStringLiteral("/CustomerPayment"), a));
        ASSERT_TRUE(testing::waitFor([&] { return m_page->model().rowCount() > 0; }));
    }

    QString cell(int id, int column)
    {
        // Looks the row up by payment id, so the checks do not depend on the order of the list.
        const int row = m_page->model().rowOf(id);
        return m_page->model().index(row, column).data().toString();
    }

    RouteObserver m_observer;
    AppNavigator m_nav{&makePaymentScene, m_observer};
    CustomerPaymentSceneState *m_page = nullptr;
};

TEST_F(CustomerPaymentSceneTest, OpensWithThePreselectedPaymentAndItsButtons)
{
    open(951);
    EXPECT_TRUE(m_page->detailPanel()->isVisible());
    EXPECT_TRUE(m_page->cancelButton()->isVisible());
    EXPECT_TRUE(m_page->receiptButton()->isVisible());
    // Payment 951 is done but marked as needing a cancel, and 953 is already cancelled. The pair
    // shows that the advice goes with the first and stays empty for the second.
    EXPECT_EQ(cell(951, CustomerPaymentModel::State), "완료");
    EXPECT_EQ(cell(951, CustomerPaymentModel::Advice), "취소필요");
    EXPECT_EQ(cell(953, CustomerPaymentModel::State), "취소");
    EXPECT_EQ(cell(953, CustomerPaymentModel::Advice), "");
    EXPECT_EQ(cell(951, CustomerPaymentModel::Amount), "22,000");
    EXPECT_FALSE(cell(951, CustomerPaymentModel::Regdate).isEmpty()) << "the list carries the server's dates";
    EXPECT_EQ(m_page->model().index(m_page->model().rowOf(951), CustomerPaymentModel::State).data(Qt::ForegroundRole),
              QVariant(redTextColor));

    // A cancelled one shows neither button; tapping it again hides the panel.
    m_page->controller().tap(953);
    EXPECT_FALSE(m_page->cancelButton()->isVisible());
    EXPECT_FALSE(m_page->receiptButton()->isVisible());
    // The first tap moved the selection from 951 to 953; the same tap again clears it.
    m_page->controller().tap(953);
    EXPECT_FALSE(m_page->detailPanel()->isVisible());
}

// The keyboard starts in the list of payments, not on the title bar's ←.
TEST_F(CustomerPaymentSceneTest, TheKeyboardStartsInThePaymentList)
{
    open(951);
    QApplication::setActiveWindow(&m_nav);
    ASSERT_TRUE(testing::waitFor([&] { return m_nav.isActiveWindow(); }));
    EXPECT_TRUE(testing::waitFor([&] { return qobject_cast<QTableView *>(m_nav.focusWidget()) != nullptr; }))
        << (m_nav.focusWidget() ? m_nav.focusWidget()->metaObject()->className() : "nothing");
}

TEST_F(CustomerPaymentSceneTest, AnUnknownPaymentIdSelectsNothing)
{
    // The list still loads, which open waits for, but no row has this id and so nothing is
    // selected.
    open(12345);
    EXPECT_FALSE(m_page->detailPanel()->isVisible());
    EXPECT_EQ(m_page->controller().selectedItem(), nullptr);
}

TEST_F(CustomerPaymentSceneTest, ReceiptOverlayShowsTheFreshRecordsReceipt)
{
    open(954);
    m_page->receiptButton()->click();
    // The receipt view does not exist until the payment's record has been fetched, so the click is
    // followed by a wait.
    ASSERT_TRUE(testing::waitFor([&] { return m_page->receiptView() != nullptr; }));
    EXPECT_TRUE(m_page->receiptOverlay()->isVisible());
    ReceiptView *view = m_page->receiptView();
    EXPECT_TRUE(view->controller().result().appPay);
    // The address is filled in later than the view appears and needs a wait of its own.
    ASSERT_TRUE(testing::waitFor([&] { return view->emailField()->text() == "customer1@example.com"; }));
    EXPECT_EQ(view->controller().seller().name, "타블린 대리운전");
    EXPECT_EQ(m_page->window()->focusWidget(), view->emailField()) << "the keyboard starts in the address";
    // Tab goes round inside the receipt; Escape closes it.
    for (int i = 0; i < 8; ++i) {
        // Sent to whichever widget holds the focus at that moment, so each step continues from
        // where the last one ended.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, {});
        QApplication::sendEvent(m_page->window()->focusWidget(), &tab);
        EXPECT_TRUE(m_page->receiptOverlay()->isAncestorOf(m_page->window()->focusWidget())) << i;
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QApplication::sendEvent(m_page->window()->focusWidget(), &escape);
    EXPECT_FALSE(m_page->receiptOverlay()->isVisible());
    // The controller's own flag must go down together with the overlay.
    EXPECT_FALSE(m_page->controller().showReceipt());
}

// The screen is taken down while its cancel is at the gateway: the late "0000" still reaches
// the cancel, which marks the server's record and lets the payment go.
TEST_F(CustomerPaymentSceneTest, ACancelAnsweredAfterTheScreenEndedIsRecordedOnTheServer)
{
    // The gateway is pointed at the test server before the screen opens, so the cancel goes there
    // and can be held back.
    AppConfig config = DataHome::config();
    config.gatewayHost = QString::fromStdString(m_server.host());
    DataHome::setConfig(config);
    open(951);
    // Counts the cancels that reached the server by their path, to tell when the request is out
    // and that it went out once.
    const auto sentCancels = [this] {
        int n = 0;
        for (const auto &r : m_server.requests())
            n += r.path.find("card_cancel.php") != std::string::npos ? 1 : 0;
        return n;
    };
    m_server.planFaults("/card_cancel.php", {standin::Fault::lose}); // answered once released
    m_page->cancelButton()->click();
    AlertDialog *question = testing::waitForQuestion(m_nav);
    ASSERT_TRUE(question);
    question->confirmButton()->click();
    ASSERT_TRUE(testing::waitFor([&] { return sentCancels() == 1; }));
    // The cancel counts as pending from here until its answer has been dealt with, even when the
    // screen is gone.
    ASSERT_TRUE(DataHome::hasPendingCardPayment());

    // Taken down as a sign-out or the end of the window does, without asking the screen.
    QPointer<CustomerPaymentSceneState> page = m_page;
    SceneArguments other;
    other.idcustomer = 301;
    m_nav.replaceAllNamed(QStringLiteral("/CustomerPayment"), other);
    ASSERT_TRUE(testing::waitFor([&] {
        // The page is removed through a deferred delete, which is delivered here explicitly so
        // that the wait can end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
    // Released only after the page is destroyed, so the page cannot be the one that handles the
    // answer.
    m_server.releaseHeld();
    // Looks in the demo office's ledger for payment 951 registered with state 0, the mark the
    // cancel leaves there.
    const auto recorded = [this] {
        for (const auto &r : m_demo.ledger().registered)
            if (r.result.idpaymentresult == 951)
                return r.result.state == 0;
        return false;
    };
    // Both have to hold: the server knows of the cancel, and the pending payment has been let go.
    ASSERT_TRUE(testing::waitFor([&] { return recorded() && !DataHome::hasPendingCardPayment(); }));
}

} // namespace
} // namespace tavlin
