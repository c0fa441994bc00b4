#include "payment/qvr_payment_fixture.h"

#include "app/screen_base/alert_dialog.h"
#include "app/app_style.h"
#include "core/payment/web_payment.h"
#include "core/screen_base/screen_host.h"
#include "qt_key_helpers.h"
#include "scenes/payment/widget_payment_qvr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace tavlin {
namespace {

using Stage = QvrPaymentViewState::Stage;
using testing::waitFor;

class QvrPaymentViewTest : public QvrPaymentFixture
{
protected:
    void SetUp() override
    {
        QvrPaymentFixture::SetUp();
        qApp->setStyleSheet(appStyleSheet()); // judged in the app's own look
    }
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        QvrPaymentFixture::TearDown();
    }

    static void saveShot(QWidget *view, const QString &name)
    {
        const QString out = qEnvironmentVariable("TAVLIN_SHOT_DIR");
        if (!out.isEmpty())
            view->grab().save(out + u'/' + name);
    }

    // The view as the screen itself opens it, or as a part of it (an editor tab) does.
    QvrPaymentView *makeView(QvrPaymentArgs args = demoArgs(), ScreenHost *opener = nullptr,
                             QWidget *parent = nullptr)
    {
        auto *view = new QvrPaymentView(
            opener ? *opener : m_screen->host(), std::move(args),
            Callback<std::optional<PaymentResult>, std::optional<QString>, int>(
                m_screen, [this](std::optional<PaymentResult> result, std::optional<QString> memo, int idpaymweb) {
                    m_results.push_back({std::move(result), std::move(memo), idpaymweb});
                }),
            parent ? parent : m_screen);
        view->resize(460, 640);
        view->show();
        if (parent)
            parent->show();
        EXPECT_TRUE(waitFor([&] { return view->state()->companyState() == 1; }));
        return view;
    }

    // Closes every open alert or question as "아니오" would.
    void dismissDialogs()
    {
        for (AlertDialog *d : m_nav.navigator.findChildren<AlertDialog *>())
            if (d->isVisible())
                d->dismiss();
    }

    static QLineEdit *box(QvrPaymentView *view, const char *name)
    {
        return view->findChild<QLineEdit *>(QLatin1String(name));
    }
    static QPushButton *button(QvrPaymentView *view, const char *name)
    {
        return view->findChild<QPushButton *>(QLatin1String(name));
    }
};

TEST_F(QvrPaymentViewTest, PastedCardFillsTheBoxesAndEnterWalksThem)
{
    QvrPaymentView *view = makeView();
    QLineEdit *first = box(view, "cardNo1");
    first->setFocus();
    first->insert(QStringLiteral("4111-2222-3333-4444 09/29"));
    EXPECT_EQ(first->text(), QStringLiteral("4111"));
    EXPECT_EQ(box(view, "cardNo4")->text(), QStringLiteral("4444"));
    EXPECT_EQ(box(view, "expiryMonth")->text(), QStringLiteral("09"));
    EXPECT_EQ(box(view, "expiryYear")->text(), QStringLiteral("29"));

    box(view, "cardNo2")->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box(view, "cardNo2"), &enter);
    EXPECT_EQ(view->window()->focusWidget(), box(view, "cardNo3"));

    // Installments show for 60,000 won; the pressed one is the only one selected.
    const auto buttons = view->findChildren<QPushButton *>(QStringLiteral("qvrInstallment"));
    ASSERT_EQ(buttons.size(), 12);
    EXPECT_TRUE(buttons[0]->isVisible());
    buttons[5]->click();
    EXPECT_EQ(view->state()->selectedInstallment(), QStringLiteral("06"));
    EXPECT_TRUE(buttons[5]->property("selected").toBool());
    EXPECT_FALSE(buttons[0]->property("selected").toBool());
    delete view;
}

// The card typed as the operator types it, with a Tab after a box from habit: a box that
// fills up hands the keyboard on, and a Tab right after that is spent where the keyboard
// now is instead of skipping a box. Past the year the keyboard waits on "결제하기".
TEST_F(QvrPaymentViewTest, TheCardIsTypedBoxByBoxWhateverTheTabsOfHabit)
{
    const struct
    {
        const char *keys; // typed; \t Tab, ^ Shift+Tab, \n Enter
        std::array<const char *, 6> boxes;
        const char *focus;
    } roads[] = {
        {"4111222233334444\t12\t28", {"4111", "2222", "3333", "4444", "12", "28"}, "qvrPay"},
        {"4111222233334444\t1228\t", {"4111", "2222", "3333", "4444", "12", "28"}, "qvrPay"},
        {"4111\t\t", {"4111", "", "", "", "", ""}, "cardNo3"}, // only the first Tab is spent
        {"41112222333\t4444", {"4111", "2222", "333", "4444", "", ""}, "expiryMonth"},
        {"4111^", {"4111", "", "", "", "", ""}, "cardNo1"},
        {"41112222333344441\n\n", {"4111", "2222", "3333", "4444", "1", ""}, "qvrPay"},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(QString::fromUtf8(road.keys).replace(u'\t', u'T').replace(u'\n', u'E').toStdString());
        QvrPaymentView *view = makeView();
        view->resize(460, 360);
        QApplication::setActiveWindow(view->window());
        ASSERT_TRUE(waitFor([&] { return view->window()->isActiveWindow(); }));
        view->focusFirstCardBox();
        for (const QChar c : QString::fromUtf8(road.keys)) {
            if (c == u'\t' || c == u'^' || c == u'\n')
                testing::pressOnFocus(view, c == u'\t' ? Qt::Key_Tab : c == u'^' ? Qt::Key_Backtab : Qt::Key_Return);
            else
                testing::typeOnFocus(view, c);
        }
        for (std::size_t i = 0; i < road.boxes.size(); ++i)
            EXPECT_EQ(view->state()->cardEntry().boxes[i].toStdString(), road.boxes[i]) << i;
        QWidget *focus = view->window()->focusWidget();
        ASSERT_TRUE(focus) << "the keyboard went nowhere";
        EXPECT_EQ(focus->objectName().toStdString(), road.focus);
        EXPECT_FALSE(focus->visibleRegion().isEmpty()) << "the keyboard is out of sight";
        delete view;
    }

    // A pasted card is spread and hands the keyboard to "결제하기" too.
    QvrPaymentView *view = makeView();
    view->focusFirstCardBox();
    box(view, "cardNo1")->insert(QStringLiteral("4111-2222-3333-4444 09/29"));
    EXPECT_EQ(view->window()->focusWidget(), button(view, "qvrPay"));
    delete view;
}

// The keyboard goes with what the panel shows: onto the waiting cover when the link is
// texted, and back to the card when the web payment is withdrawn, never left on the cover.
TEST_F(QvrPaymentViewTest, TheKeyboardFollowsTheWaitingCover)
{
    QvrPaymentView *view = makeView();
    QWidget *window = view->window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    QPushButton *start = button(view, "qvrWebStart");
    start->setFocus(Qt::TabFocusReason);
    testing::pressKey(start, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return view->state()->webPayment().waiting(); }));
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(waitFor([&] { return window->focusWidget() == button(view, "qvrWebCheck"); }));

    QPushButton *withdraw = button(view, "qvrWebWithdraw");
    withdraw->setFocus(Qt::TabFocusReason);
    testing::pressKey(withdraw, Qt::Key_Space);
    QPointer<AlertDialog> question;
    ASSERT_TRUE(waitFor([&] {
        for (AlertDialog *d : m_nav.navigator.findChildren<AlertDialog *>())
            if (d->isVisible())
                question = d;
        return question != nullptr;
    }));
    question->confirmButton()->click(); // "네"
    ASSERT_TRUE(waitFor([&] { return !view->state()->webPayment().waiting(); }));
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    testing::settle(50);
    QWidget *focus = window->focusWidget();
    ASSERT_TRUE(focus) << "the keyboard went nowhere";
    EXPECT_EQ(focus->objectName().toStdString(), "cardNo1");
    EXPECT_TRUE(focus->isVisible());
    delete view;
}

TEST_F(QvrPaymentViewTest, CloseControlAsksTheHostOnlyWhenNothingIsUnderWay)
{
    m_demo.setGatewayFaults({.refuseCancel = true, .refuseRegistration = true});
    QvrPaymentView *view = makeView();
    int closing = 0;
    QObject::connect(view, &QvrPaymentView::closeRequested, [&] { ++closing; });
    box(view, "cardNo1")->insert(QStringLiteral("4111222233334444 0929"));
    button(view, "qvrPay")->click();
    // The alerts and the retry question are real dialogs here: close each as it comes.
    ASSERT_TRUE(waitFor([&] {
        dismissDialogs();
        return view->state()->stage() == Stage::cancelFailed;
    }));
    QPushButton *resolve = button(view, "qvrResolve");
    EXPECT_TRUE(resolve->isVisible());
    EXPECT_TRUE(resolve->text().contains(view->state()->unresolvedApproval()));
    EXPECT_GE(resolve->width(), resolve->fontMetrics().horizontalAdvance(resolve->text()));
    saveShot(view, QStringLiteral("payment_qvr_unresolved.png"));

    view->requestClose();
    EXPECT_EQ(closing, 0);

    m_demo.setGatewayFaults({});
    resolve->click();
    ASSERT_TRUE(waitFor([&] {
        dismissDialogs();
        return view->state()->stage() == Stage::idle;
    }));
    EXPECT_FALSE(resolve->isVisible());
    view->requestClose();
    EXPECT_EQ(closing, 1);
    delete view;
}

// The panel goes while the card is at the gateway: alone, or with the editor tab that opened
// it (whose host ends). The answer still reaches the payment state.
TEST_F(QvrPaymentViewTest, StateFinishesThePaymentWhenThePanelIsDeletedMidFlight)
{
    for (const bool inTab : {false, true}) {
        SCOPED_TRACE(inTab ? "opened by a tab" : "opened by the screen");
        m_results.clear();
        m_server.clearRequests();
        auto *tab = inTab ? new QWidget : nullptr;
        ScreenHost *tabHost = inTab ? new ChildHost(m_screen->host(), tab) : nullptr;
        QvrPaymentView *view = makeView(demoArgs(), tabHost, tab);
        QPointer<QvrPaymentViewState> state = view->state();
        box(view, "cardNo1")->insert(QStringLiteral("4111222233334444 0929"));
        button(view, "qvrPay")->click();
        ASSERT_EQ(state->stage(), Stage::authorising);
        if (tab)
            delete tab;
        else
            delete view;

        ASSERT_TRUE(waitFor([&] { return !m_results.empty(); }));
        EXPECT_GT(m_results[0].payment->idpaymentresult, 0);
        EXPECT_EQ(sentTo("QVRPAYMREG").size(), 1u);
        // Nothing here holds it as an editor would, so it is refunded rather than left standing.
        EXPECT_TRUE(waitFor([&] { return !DataHome::hasPendingCardPayment(); }));
        EXPECT_EQ(m_demo.gatewayApprovals(true), inTab ? 2 : 1);
        EXPECT_TRUE(waitFor([&] { return state.isNull(); })) << "done and without a panel: gone";
        EXPECT_TRUE(waitFor([&] { return m_screen->host().progressHeld() == 0; })) << "the overlay is released";
    }
}

TEST_F(QvrPaymentViewTest, RendersReadably)
{
    QvrPaymentView *view = makeView();
    view->resize(460, 700);
    box(view, "cardNo1")->insert(QStringLiteral("4111"));
    QCoreApplication::processEvents();
    for (auto *label : view->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->wordWrap())
            continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    for (auto *b : view->findChildren<QPushButton *>()) {
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        }
    }
    saveShot(view, QStringLiteral("payment_qvr.png"));
    delete view;
}

} // namespace
} // namespace tavlin
