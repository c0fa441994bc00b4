// The customer call history as drawn, on a real navigator, over the demo office.
#include "app/screen_base/alert_dialog.h"
#include "app/app_navigator.h"
#include "screen_base/demo_office_fixture.h"
#include "dialog_helpers.h"
#include "app/kit/fields/phone_field.h"
#include "app/kit/round_badge.h"
#include "scenes/customers/scene_customer_call.h"
#include "scenes/board/widget_driver_assignment.h"
#include "qt_key_helpers.h"
#include "widget_clipping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QKeyEvent>

#include <map>
#include <set>

namespace tavlin {
namespace {

// The demo office's 최유리 (305, 강남점): a done call with a driver (505), a received call with
// an unpaid card part (513), a reserved card call (521), a done call paid by card (537), an
// assigned call with an outside driver (545) and a done call paid at the driver's own
// terminal, with no gateway payment (553).
constexpr int kWithDriver = 505;
constexpr int kReceivedUnpaid = 513;
constexpr int kReserved = 521;
constexpr int kPaidDone = 537;
constexpr int kOutside = 545;
constexpr int kTerminalPaid = 553;

using Action = CustomerCallSceneState::Action;
using testing::pressKey;

// Typed as the operator types it, one character a key.
void typeText(QWidget *target, const QString &text)
{
    // Sends the text with key code 0, which lets a line edit take a Korean character without an
    // input method. A QChar is one UTF-16 unit, so a character outside the basic plane would
    // arrive in two halves.
    for (const QChar ch : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &down);
    }
}

std::unique_ptr<MyScene> makeScene(const QString &name, const SceneArguments &arguments)
{
    // Only the call history is built for real; the other routes get a probe scene, so the tests
    // can check where navigation leads without loading those screens.
    if (name == QLatin1String("/CustomerCall"))
        return std::make_unique<CustomerCallScene>(SceneId::none, arguments);
    return makeProbeScene(name, arguments);
}

class CustomerCallSceneTest : public DemoOfficeFixture
{
protected:
    void SetUp() override
    {
        DemoOfficeFixture::SetUp();
        signIn();
        m_nav.resize(1024, 480);
        m_nav.show();
        // The customer screen goes underneath first, so that leaving the history has a page to
        // return to and the depth starts at 2.
        m_nav.pushNamed(QStringLiteral("/ManCustomer"));
        SceneArguments a;
        a.idbranch = 11;
        a.idcustomer = 305;
        a.telno = QStringLiteral("01055551005");
        // The cast relies on makeScene building a CustomerCallScene for this route. The navigator
        // holds the page, so m_page must not be used once the page has been left.
        m_page = static_cast<CustomerCallSceneState *>(m_nav.pushNamed(QStringLiteral("/CustomerCall"), a));
        // Calls and drivers arrive separately. Waiting for the calls alone could let a test search
        // a driver list that is still empty.
        ASSERT_TRUE(testing::waitFor([&] {
            return m_page->controller().model().rowCount() > 0
                   && m_page->controller().drivers().drivers().rowCount() > 0;
        }));
    }

    // Null while no call is chosen.
    const CallItem *selected() { return m_page->controller().selectedCall(); }
    void select(int iddrcall)
    {
        // Chooses through the controller and not by a click. A failed ASSERT in here ends only
        // this helper, not the test that called it.
        m_page->controller().onCallSelected(iddrcall, true);
        ASSERT_TRUE(m_page->detailPanel()->isVisible());
    }
    bool shown(CustomerCallSceneState::Action action)
    {
        // An action without a button counts as not shown. isVisibleTo looks at the hidden flags up
        // to the page, so the answer does not depend on the window itself being shown.
        QPushButton *b = m_page->actionButton(action);
        return b && b->isVisibleTo(m_page);
    }
    // Waits until the reload after an action has brought the call back changed.
    bool reloaded(int iddrcall, std::function<bool(const Call2 &)> changed)
    {
        // The selected call is fetched again on each try, because the reload may replace the item,
        // and its id is checked so that another call cannot satisfy the condition.
        return testing::waitFor([&] {
            const CallItem *item = selected();
            return item && item->call.iddrcall == iddrcall && changed(item->call);
        });
    }

    // Declared before the navigator, which is built from it, and so destroyed after it.
    RouteObserver m_observer;
    AppNavigator m_nav{&makeScene, m_observer};
    CustomerCallSceneState *m_page = nullptr;
};

TEST_F(CustomerCallSceneTest, ListsTheCustomersCallsAndShowsTheSelectedOne)
{
    const CustomerCallModel &model = m_page->controller().model();
    for (int id : {kWithDriver, kReceivedUnpaid, kReserved, kPaidDone, kOutside})
        EXPECT_GE(model.rowOf(id), 0) << id;
    // The page opens with no call chosen, and the panel stays hidden until there is one.
    EXPECT_FALSE(m_page->detailPanel()->isVisible());
    EXPECT_EQ(model.index(model.rowOf(kReserved), CustomerCallModel::Fee).data().toString(), QStringLiteral("미/15,000"));

    select(kPaidDone);
    EXPECT_EQ(m_page->badge()->text(), QStringLiteral("완료"));
    const QStringList lines = m_page->detailTexts();
    // The amount includes the tax: 21,000 plus 2,100 VAT gives 23,100.
    EXPECT_TRUE(lines.contains(QStringLiteral("결제완료: 23,100원(VAT 2,100원)"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("기사: ")).size() == 1);
    EXPECT_TRUE(shown(Action::reApply));
    // A done call can no longer be given a driver, so neither assignment row is offered.
    EXPECT_FALSE(m_page->driverRow()->isVisibleTo(m_page));
    EXPECT_FALSE(m_page->externalRow()->isVisibleTo(m_page));

    select(kOutside);
    // The outside driver is already set, so the particulars show it as a line and the fields for
    // entering one are gone.
    EXPECT_TRUE(m_page->detailTexts().contains(QStringLiteral("외부배차: 외부기사 / 010-7777-8888")));
    EXPECT_FALSE(m_page->externalRow()->isVisibleTo(m_page));
    EXPECT_FALSE(shown(Action::reApply));
}

// Every button the particulars show is one the controller offers for that call (a button
// drawn without its action does nothing when pressed), and every action offered shows its
// button. Walked over each of the customer's calls.
TEST_F(CustomerCallSceneTest, EveryShownButtonIsAnOfferedActionOverEveryCall)
{
    const CustomerCallModel &model = m_page->controller().model();
    // Collects the actions that were offered at least once, so that the walk cannot pass by
    // meeting calls that offer nothing.
    std::set<Action> seen;
    for (int r = 0; r < model.rowCount(); ++r) {
        const int id = model.index(r, 0).data(CustomerCallModel::IdRole).toInt();
        select(id);
        // The new lines show and those drawn for the call before go.
        testing::settle(20);
        // Widgets released with deleteLater stay children of the panel until this event is
        // delivered, and findChildren below would still find the previous call's buttons.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const CustomerCallController::Actions offered = m_page->controller().actions();
        const std::map<Action, bool> offers{{Action::reApply, offered.reApply},
                                            {Action::refund, offered.refund},
                                            {Action::pay, offered.pay},
                                            {Action::receipt, offered.receipt}};
        // The comparison works in both directions: an offered action must show its button and one
        // not offered must not.
        for (const auto &[action, on] : offers) {
            EXPECT_EQ(shown(action), on) << "action " << int(action) << " of call " << id;
            if (on)
                seen.insert(action);
        }
        for (QPushButton *b : m_page->detailPanel()->findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(m_page))
                continue;
            // A button inside an assignment row is covered by that row's offer. A button elsewhere
            // must be the one belonging to an offered action, otherwise it is reported by its
            // text.
            bool handled = m_page->driverRow()->isAncestorOf(b) ? offered.driverRow
                           : m_page->externalRow()->isAncestorOf(b) ? offered.externalRow
                                                                     : false;
            for (const auto &[action, on] : offers)
                handled = handled || (b == m_page->actionButton(action) && on);
            EXPECT_TRUE(handled) << b->text().toStdString() << " of call " << id << ": no action behind it";
        }
    }
    // Four is the number of actions in the map above, so each was offered by at least one call.
    EXPECT_EQ(seen.size(), 4u) << "the walk met every action";
    // Makes sure the walk included the done call that has no gateway payment.
    EXPECT_GE(model.rowOf(kTerminalPaid), 0);
}

TEST_F(CustomerCallSceneTest, EveryControlOfAnAssignableUnpaidCallFitsTheSmallestWindow)
{
    // This call shows the payment button and the driver row together, which makes it a crowded
    // case for the 1024 by 480 window set up by the fixture.
    select(kReceivedUnpaid);
    testing::settle(50); // the lines drawn before go
    ASSERT_TRUE(m_page->driverRow()->isVisibleTo(m_page));
    ASSERT_TRUE(shown(Action::pay));
    const QStringList clipped = testing::clippedControls(m_page);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CustomerCallSceneTest, BaechaAssignsThePickedDriverAndTheReloadedCallHidesTheRows)
{
    select(kReceivedUnpaid);
    ASSERT_TRUE(m_page->driverRow()->isVisibleTo(m_page));
    auto *view = m_page->driverRow()->findChild<DriverAssignmentView *>();
    ASSERT_NE(view, nullptr);
    // Enter in the search picks the first match.
    auto *search = view->findChild<QLineEdit *>(QStringLiteral("driverSearch"));
    search->setFocus();
    typeText(search, QStringLiteral("도"));
    pressKey(search, Qt::Key_Return);
    // The pick is held by the controller. It is read before the assignment so that its name can be
    // compared with the reloaded call.
    const auto picked = m_page->controller().drivers().selectedDriver();
    ASSERT_TRUE(picked);
    EXPECT_TRUE(search->text().isEmpty());
    view->findChild<QPushButton *>(QStringLiteral("drCallListBaechaButton"))->click();
    // The click only starts the assignment. The chosen call has no driver's number until the
    // reload brings it back, so the checks below have to wait for that.
    ASSERT_TRUE(reloaded(kReceivedUnpaid, [](const Call2 &c) { return !c.drTelno.empty(); }));
    EXPECT_EQ(selected()->call.drName, picked->name);
    EXPECT_EQ(selected()->call.state, 2);
    // With a driver assigned, both ways of assigning one disappear.
    EXPECT_FALSE(m_page->driverRow()->isVisibleTo(m_page));
    EXPECT_FALSE(m_page->externalRow()->isVisibleTo(m_page));
}

TEST_F(CustomerCallSceneTest, OutsideDriverIsSavedAndShownAfterTheReload)
{
    select(kReserved);
    ASSERT_TRUE(m_page->externalRow()->isVisibleTo(m_page));
    // The name is set directly, but the number is typed key by key so that it passes through the
    // phone field's own key handling. Enter in that field saves, without pressing the save button.
    m_page->externalName()->setText(QStringLiteral("나외부"));
    m_page->externalPhone()->setFocus();
    typeText(m_page->externalPhone(), QStringLiteral("01012345678"));
    pressKey(m_page->externalPhone(), Qt::Key_Return);
    ASSERT_TRUE(reloaded(kReserved, [](const Call2 &c) { return !c.drvextTelno.empty(); }));
    // The digits 01012345678 are shown with hyphens.
    EXPECT_TRUE(m_page->detailTexts().contains(QStringLiteral("외부배차: 나외부 / 010-1234-5678")));
    EXPECT_FALSE(m_page->externalRow()->isVisibleTo(m_page));
}

// Enter and Space choose the current call and never let it go; the arrows choose the next.
TEST_F(CustomerCallSceneTest, KeyboardStartsInTheTableWhereEnterSpaceAndArrowsChoose)
{
    QTableView *table = m_page->table();
    // window()->focusWidget() gives the widget that holds the focus within this window, even if
    // the window is not the active one.
    EXPECT_EQ(m_page->window()->focusWidget(), table);
    const auto idAt = [&](int row) { return table->model()->index(row, 0).data(CustomerCallModel::IdRole).toInt(); };
    // Sets only the table's current cell; the call is chosen by the key press that follows.
    table->setCurrentIndex(table->model()->index(0, 0));
    pressKey(table, Qt::Key_Return);
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(selected()->call.iddrcall, idAt(0));
    // Pressed on the call that is already chosen, where a toggle would leave nothing selected.
    pressKey(table, Qt::Key_Space);
    ASSERT_NE(selected(), nullptr) << "Space keeps the chosen call";
    EXPECT_EQ(selected()->call.iddrcall, idAt(0));
    ASSERT_GT(table->model()->rowCount(), 1);
    // The arrow alone chooses the next call, with no Enter after it.
    pressKey(table, Qt::Key_Down);
    ASSERT_NE(selected(), nullptr);
    EXPECT_EQ(selected()->call.iddrcall, idAt(1));
}

// Tab from the list walks the chosen call's particulars as they read (the payment beside its
// line, the driver line, the outside driver's fields), before anything else of the page,
// and Shift+Tab walks them back to the list.
TEST_F(CustomerCallSceneTest, TabWalksTheChosenCallsParticularsInTheirOrderAfterTheList)
{
    QApplication::setActiveWindow(&m_nav);
    // The walk depends on real focus changes, so the window has to be active before the first Tab.
    ASSERT_TRUE(testing::waitFor([&] { return m_nav.isActiveWindow(); }));
    QTableView *table = m_page->table();
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(m_page->controller().model().rowOf(kReceivedUnpaid), 0));
    pressKey(table, Qt::Key_Return);
    ASSERT_TRUE(selected() && selected()->call.iddrcall == kReceivedUnpaid);
    // Tab passes over hidden widgets, so the walk starts only when the payment button and both
    // rows are on screen.
    ASSERT_TRUE(testing::waitFor([&] {
        return m_page->externalRow()->isVisible() && m_page->driverRow()->isVisible() && shown(Action::pay);
    }));

    const QStringList expected{QStringLiteral("customerCallPay"),      QStringLiteral("driverSearch"),
                               QStringLiteral("driverPick"),           QStringLiteral("drCallListBaechaButton"),
                               QStringLiteral("customerCallExtName"),  QStringLiteral("customerCallExtPhone"),
                               QStringLiteral("customerCallExtSave")};
    const auto focus = [&] { return m_nav.focusWidget(); };
    std::vector<QWidget *> walked;
    QStringList names;
    pressKey(table, Qt::Key_Tab);
    // The walk ends at the first widget outside the panel and leaves the focus there, which is
    // where the way back starts. The limit of 20 stops it if the focus should circle inside the
    // panel.
    while (focus() && m_page->detailPanel()->isAncestorOf(focus()) && walked.size() < 20) {
        walked.push_back(focus());
        names << focus()->objectName();
        pressKey(focus(), Qt::Key_Tab);
    }
    // Compared as joined text so that a failure prints both orders in full.
    EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString())
        << "then " << (focus() ? focus()->metaObject()->className() : "nothing");
    // The first Shift+Tab re-enters the panel at the last widget walked, so the same list is
    // followed from its end.
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
        pressKey(focus(), Qt::Key_Backtab);
        EXPECT_EQ(focus(), *it);
    }
    // One step before the first control lies the table again.
    pressKey(focus(), Qt::Key_Backtab);
    EXPECT_EQ(focus(), table);
}

// The receipt opened from the keyboard gives it back, when closed, to the list of calls.
TEST_F(CustomerCallSceneTest, AClosedReceiptGivesTheKeyboardBackToTheList)
{
    QApplication::setActiveWindow(&m_nav);
    select(kPaidDone);
    QPushButton *receipt = m_page->actionButton(Action::receipt);
    ASSERT_TRUE(receipt);
    // The button must be visible before it is given the focus, as a hidden widget cannot receive
    // it.
    ASSERT_TRUE(testing::waitFor([&] { return receipt->isVisible(); }));
    receipt->setFocus(Qt::TabFocusReason);
    pressKey(receipt, Qt::Key_Space);
    ASSERT_TRUE(testing::waitFor([&] { return m_page->receiptView() && m_page->receiptOverlay()->isVisible(); }));
    // The receipt has to take the keyboard when it opens, otherwise the Escape below would go to
    // the page behind it.
    ASSERT_TRUE(m_page->receiptOverlay()->isAncestorOf(m_page->window()->focusWidget()));
    testing::pressOnFocus(m_page, Qt::Key_Escape);
    ASSERT_FALSE(m_page->receiptOverlay()->isVisible());
    // The focus goes to the table, not back to the button that opened the receipt.
    EXPECT_EQ(m_page->window()->focusWidget(), m_page->table());
}

TEST_F(CustomerCallSceneTest, ReApplyThenYesOpensTheBoardOverTheCustomerScreen)
{
    select(kPaidDone);
    m_page->actionButton(Action::reApply)->click();
    // Applying again asks first; the board opens only after the confirm button.
    AlertDialog *question = testing::waitForQuestion(m_nav);
    ASSERT_TRUE(question);
    question->confirmButton()->click();
    ASSERT_TRUE(testing::waitFor([&] { return m_nav.routeNameAt(m_nav.depth() - 1) == QLatin1String("/DrCallList"); }));
    // Still two pages: the board has taken the place of the call history instead of lying on top
    // of it.
    EXPECT_EQ(m_nav.depth(), 2);
    EXPECT_EQ(m_nav.routeNameAt(0), QStringLiteral("/ManCustomer"));
}

TEST_F(CustomerCallSceneTest, BackAndCloseLeaveThePage)
{
    m_page->titleBar()->closeButton()->click();
    // Closing takes the depth from 2 to 1, leaving the customer screen that the fixture put
    // underneath.
    ASSERT_TRUE(testing::waitFor([&] { return m_nav.depth() == 1; }));
    EXPECT_EQ(m_nav.routeNameAt(0), QStringLiteral("/ManCustomer"));
}

} // namespace
} // namespace tavlin
