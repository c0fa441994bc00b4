// A close of the window asked while the wait dialog stands over a request, through the app's
// own window against the demo office: the close guard says why the window stays, above the
// wait, and the request goes on; once its reply is in, the window closes.

#include "app/screen_base/wait_overlay.h"
#include "common/public.h"
#include "core/editor/call_view_controller.h"
#include "core/editor/call_view_lookup.h"
#include "core/home/data_home.h"
#include "core/net/outcome_requests.h"
#include "core/payment/card_payment_rules.h"
#include "core/payment/qvr_payment_state.h"
#include "core/screen_base/menu_rules.h"
#include "core/desk/unknown_registrations.h"
#include "dialog_helpers.h"
#include "home/desk_fixture.h"
#include "left_registration.h"
#include "qt_key_helpers.h"
#include "scenes/board/dr_call_list_actions.h"
#include "scenes/editor/widget_call_view.h"
#include "scenes/notices/scene_man_notice.h"
#include "scenes/payment/widget_payment_qvr.h"

#include <QCloseEvent>
#include <QToolButton>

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

    // Every way the operator closes the window while `wait` stands over a request: each is
    // refused saying `why`, above the wait, and the wait goes on.
    void triesEveryClose(WindowSystem &windowSystem, WaitOverlay *wait, const QString &why)
    {
        if (!wait->isVisible()) {
            triesTheWindowsClose(windowSystem, why);
            return;
        }
        const struct
        {
            const char *what;
            std::function<void()> ask;
        } closes[] = {
            {"the window's close button", [&] { EXPECT_FALSE(windowSystem.close(m_app.get())); }},
            // Where no window manager takes it, the wait keeps it from the window.
            {"Alt+F4 on the window",
             [&] {
                 QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
                 QWidget *focus = m_app->focusWidget();
                 testing::deliverAsWindowSystem(focus ? focus : m_app.get(), &altF4);
             }},
            {"the wait dialog closed by the window system", [&] { EXPECT_FALSE(windowSystem.close(wait)); }},
            {"Alt+F4 on the wait dialog", [&] { testing::pressKey(wait, Qt::Key_F4, Qt::AltModifier); }},
        };
        for (const auto &close : closes) {
            SCOPED_TRACE(close.what);
            close.ask();
            AlertDialog *told = openDialog();
            ASSERT_NE(told, nullptr);
            EXPECT_EQ(textOf(told), why);
            EXPECT_EQ(QApplication::activeModalWidget(), told) << "above the wait dialog, with the keys";
            EXPECT_TRUE(m_app->isVisible());
            EXPECT_TRUE(wait->isVisible()) << "the wait stays until its request ends";
            told->confirmButton()->click();
            EXPECT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
            EXPECT_TRUE(wait->isVisible());
        }
    }
    // With no wait up and no dialog: the window's close button, or Alt+F4 as a window manager
    // takes it, is refused saying `why`.
    void triesTheWindowsClose(WindowSystem &windowSystem, const QString &why)
    {
        EXPECT_FALSE(windowSystem.close(m_app.get()));
        AlertDialog *told = openDialog();
        ASSERT_NE(told, nullptr);
        EXPECT_EQ(textOf(told), why);
        EXPECT_TRUE(m_app->isVisible());
        told->confirmButton()->click();
        EXPECT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
    }
    // The window's close asks `question` (`also` checks it open): 아니오 keeps the window,
    // then 네 closes it.
    void answersTheCloseBothWays(WindowSystem &windowSystem, const QString &question,
                                 const std::function<void(AlertDialog *)> &also)
    {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(yes ? "네" : "아니오");
            EXPECT_FALSE(windowSystem.close(m_app.get()));
            AlertDialog *asked = testing::waitForQuestion(*m_app);
            ASSERT_NE(asked, nullptr) << textOf(openDialog()).toStdString();
            EXPECT_EQ(textOf(asked), question);
            also(asked);
            (yes ? asked->confirmButton() : asked->declineButton())->click();
            if (yes) {
                EXPECT_TRUE(waitFor([&] { return !m_app->isVisible(); })) << "closed";
            } else {
                EXPECT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
                EXPECT_TRUE(m_app->isVisible()) << "the window stays";
            }
        }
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

    ASSERT_NO_FATAL_FAILURE(triesEveryClose(windowSystem, wait, gatewayInFlightText()));
    EXPECT_EQ(DataHome::gatewayRequestsInFlight(), 1);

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

// The board and its editors' ways of sending, as the operator takes them.
class DeskRoads : public CloseWhileWaitingTest
{
public:
    void reApplyAtOnce()
    {
        const auto call = loadedCall(rowInState1());
        ASSERT_TRUE(call);
        board()->findChild<DrCallListActions *>()->actions().onReApplyCallSelected(true, *call);
    }

    void registerInAnEditor()
    {
        const auto call = loadedCall(rowInState1());
        ASSERT_TRUE(call);
        // 재접수 "아니오": a copy without a payment, in a new tab.
        board()->findChild<DrCallListActions *>()->actions().onReApplyCallSelected(false, *call);
        call_editor::DrCallViewController &editor = readyEditor();
        ASSERT_FALSE(editor.isExistingCall());
        editor.onRegisterSelect(1);
    }

    void changeInAnEditor()
    {
        const auto call = loadedCall(rowInState1());
        ASSERT_TRUE(call);
        board()->callTabs().addCallView(false, call);
        call_editor::DrCallViewController &editor = readyEditor();
        ASSERT_TRUE(editor.isExistingCall());
        editor.setMemo1Text(QStringLiteral("정문 앞"));
        editor.onModifySelect();
    }

    void cancelOnTheBoard()
    {
        const DrCallItemPtr row = rowInState1();
        ASSERT_TRUE(row);
        board()->payments().money().onCallCancelSelected(*row);
        AlertDialog *sure = testing::waitForQuestion(*m_app);
        ASSERT_NE(sure, nullptr);
        sure->confirmButton()->click();
    }

    void addANotice()
    {
        chooseFromMenu(QStringLiteral("공지"));
        ManNoticeSceneState *notices = nullptr;
        ASSERT_TRUE(waitFor([&] {
            notices = qobject_cast<ManNoticeSceneState *>(m_app->navigator()->top());
            return notices && !WaitOverlay::heldOver(m_app.get());
        }));
        notices->controller().openAddPanel();
        notices->controller().onAddNoticeSelect({false, QStringLiteral("점검 안내"), QStringLiteral("오늘 밤 점검합니다.")});
        AlertDialog *sure = testing::waitForQuestion(*m_app);
        ASSERT_NE(sure, nullptr) << textOf(openDialog()).toStdString();
        sure->confirmButton()->click();
    }

    // 결제 on the board, a card typed, 카드결제 pressed: the call is read before the charge.
    void chargeOnTheBoard()
    {
        payOnTheBoard();
        ASSERT_TRUE(waitFor([&] { return board()->payments().paymentView() != nullptr; }));
        QvrPaymentViewState *panel = board()->payments().paymentView()->state();
        ASSERT_TRUE(waitFor([&] { return panel->companyState() > 0 && !WaitOverlay::heldOver(m_app.get()); }));
        panel->editCardBox(CardBox::cardNo1, QStringLiteral("4111-2222-3333-4444 09/29"));
        panel->onCardPaymentPressed();
    }

    // As the automatic hand-over sends them: without the wait, nobody hearing the reply.
    void markHandedOver()
    {
        const DrCallItemPtr row = rowInState1();
        ASSERT_TRUE(row);
        board()->host().commands().exportDrCall(false, row->iddrcall, {});
    }
    void closeAHandOverLog()
    {
        board()->host().commands().registExportLogEnd(1, 0, QString(), QString(), QStringLiteral("{}"), {});
    }

protected:
    DrCallItemPtr rowInState1()
    {
        DrCallItemPtr found;
        waitFor([&] {
            for (const DrCallItemPtr &row : board()->controller().filteredCallItems())
                if (row->state == 1 && row->idpaymentresult == 0 && row->card == 0)
                    found = row;
            return found != nullptr;
        });
        return found;
    }
    call_editor::DrCallViewController &readyEditor()
    {
        DrCallView *editor = nullptr;
        waitFor([&] {
            editor = board()->findChild<DrCallView *>();
            return editor && editor->controller().feeCalcData().idbranch != 0 &&
                   !WaitOverlay::heldOver(m_app.get());
        });
        EXPECT_NE(editor, nullptr);
        return editor->controller();
    }
    int sent(const char *command) const
    {
        const auto all = m_server.requests();
        return int(std::count_if(all.begin(), all.end(), [&](const auto &r) { return r.command == command; }));
    }
    void openTheBoard()
    {
        chooseFromMenu(QStringLiteral("접수"));
        ASSERT_TRUE(waitFor([&] { return board() != nullptr && !board()->controller().filteredCallItems().empty(); }));
        // Only the requests the test makes go out meanwhile.
        board()->controller().onAutoSearchToggled(false);
    }
    // Closes the alert whose text starts with `text`.
    void closeAlertSaying(const QString &text)
    {
        AlertDialog *alert = openDialog();
        ASSERT_NE(alert, nullptr);
        ASSERT_TRUE(textOf(alert).startsWith(text)) << textOf(alert).toStdString();
        alert->confirmButton()->click();
        ASSERT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
    }
};

// A write sent under the wait dialog, its reply kept by the stand-in until the test lets it go.
struct WriteRoad
{
    const char *id;
    const char *name;
    const char *command;
    void (DeskRoads::*send)();
};

void PrintTo(const WriteRoad &road, std::ostream *os)
{
    *os << road.name;
}

class CloseDuringAWriteTest : public DeskRoads, public ::testing::WithParamInterface<WriteRoad>
{
};

// Every way the operator closes the window, with each write out under the wait: the guard
// says why the window stays, the wait goes on, nothing is sent again; once the reply is in,
// the window closes.
TEST_P(CloseDuringAWriteTest, TheWindowStaysUntilTheReplyIsIn)
{
    const WriteRoad &road = GetParam();
    startAndSignIn();
    WindowSystem windowSystem(m_app.get());
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr && !board()->controller().filteredCallItems().empty(); }));
    m_server.planFaults(road.command, {standin::Fault::lose});
    (this->*road.send)();
    ASSERT_TRUE(waitFor([&] { return sent(road.command) == 1; })) << textOf(openDialog()).toStdString();
    WaitOverlay *wait = WaitOverlay::of(m_app.get());
    ASSERT_TRUE(wait->isVisible());
    ASSERT_EQ(DataHome::gatewayRequestsInFlight(), 0);
    ASSERT_FALSE(DataHome::hasPendingCardPayment()) << "no money: nothing else keeps the window";

    ASSERT_NO_FATAL_FAILURE(triesEveryClose(windowSystem, wait, waitInFlightText()));
    EXPECT_EQ(sent(road.command), 1);

    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !WaitOverlay::heldOver(m_app.get()); }));
    EXPECT_FALSE(anyAlertOpen()) << textOf(openDialog()).toStdString();
    EXPECT_EQ(sent(road.command), 1);
    // The board's own reload after a registration, read without the wait, answered first: the
    // stand-in then ends at once.
    waitFor([&] { return !board() || !board()->controller().isRequesting(); });
    EXPECT_TRUE(windowSystem.close(m_app.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, CloseDuringAWriteTest,
    ::testing::Values(
        WriteRoad{"BoardReApply", "the board's 재접수 at once", "DRCALLREG", &DeskRoads::reApplyAtOnce},
        WriteRoad{"EditorRegister", "an editor's 접수 of an unpaid call", "DRCALLREG",
                  &DeskRoads::registerInAnEditor},
        WriteRoad{"EditorChange", "an editor's change that moves no money", "DRCALLMOD",
                  &DeskRoads::changeInAnEditor},
        WriteRoad{"BoardCancel", "the board's 취소", "DRCALLCANCEL", &DeskRoads::cancelOnTheBoard},
        WriteRoad{"NoticeAdd", "a notice registered", "NOTIADD", &DeskRoads::addANotice}),
    [](const ::testing::TestParamInfo<WriteRoad> &info) { return std::string(info.param.id); });

// A write sent as the automatic hand-over sends its log's end and the call's hand-over mark:
// no wait dialog and nobody to hear the reply. The window stays while it is out and says why
// (closed, the call would stay 접수 while the other program has it); once the request ends, it
// closes.
class CloseDuringAnUnheardWriteTest : public DeskRoads, public ::testing::WithParamInterface<WriteRoad>
{
};

TEST_P(CloseDuringAnUnheardWriteTest, TheWindowStaysUntilTheRequestEnds)
{
    const WriteRoad &road = GetParam();
    startAndSignIn();
    WindowSystem windowSystem(m_app.get());
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    ASSERT_TRUE(waitFor([&] { return outcomeRequestsInFlight() == 0; }));
    const int before = sent(road.command);
    m_server.planFaults(road.command, {standin::Fault::lose});
    (this->*road.send)();
    ASSERT_TRUE(waitFor([&] { return sent(road.command) == before + 1; }));
    // The board's own reads may still hold the wait dialog: they keep no window.
    EXPECT_FALSE(WaitOverlay::heldForWork(m_app.get())) << "no work under the wait dialog keeps the window";
    EXPECT_EQ(outcomeRequestsInFlight(), 1);

    ASSERT_NO_FATAL_FAILURE(triesTheWindowsClose(windowSystem, waitInFlightText()));
    EXPECT_EQ(outcomeRequestsInFlight(), 1);

    m_server.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return outcomeRequestsInFlight() == 0; }));
    EXPECT_EQ(sent(road.command), before + 1);
    EXPECT_TRUE(windowSystem.close(m_app.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Unheard, CloseDuringAnUnheardWriteTest,
    ::testing::Values(
        WriteRoad{"HandOverMark", "the call marked 이관 after its hand-over", "DRCALLEXPORT",
                  &DeskRoads::markHandedOver},
        WriteRoad{"LogEnd", "a hand-over's log closed", "EXPLOGREGEND", &DeskRoads::closeAHandOverLog}),
    [](const ::testing::TestParamInfo<WriteRoad> &info) { return std::string(info.param.id); });

// A read under the wait dialog that tells no write's outcome (the board's driver list, read as
// the board opens): the window's close does not wait for it. With a registration left unknown
// the close asks first, naming it, 아니오 staying and 네 closing; with nothing left it closes.
class CloseDuringAReadTest : public DeskRoads, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CloseDuringAReadTest, TheCloseDoesNotWaitForIt)
{
    const bool leftUnknown = GetParam();
    startAndSignIn();
    WindowSystem windowSystem(m_app.get());
    m_server.planFaults("DRVLISTMLT", {standin::Fault::lose});
    chooseFromMenu(QStringLiteral("접수"));
    ASSERT_TRUE(waitFor([&] { return board() != nullptr && sent("DRVLISTMLT") == 1; }));
    ASSERT_TRUE(WaitOverlay::heldOver(m_app.get())) << "the read is under the wait";
    ASSERT_TRUE(waitFor([&] { return outcomeRequestsInFlight() == 0; }));
    ASSERT_EQ(DataHome::gatewayRequestsInFlight(), 0);
    ASSERT_FALSE(DataHome::hasPendingCardPayment());
    if (!leftUnknown) {
        EXPECT_TRUE(windowSystem.close(m_app.get())) << textOf(openDialog()).toStdString();
        return;
    }
    UnknownRegistrations::keep(testing::leftRegistration(11, 101));
    const QString question = closeWithUnknownRegistrationsText(UnknownRegistrations::allNames());
    answersTheCloseBothWays(windowSystem, question, [this](AlertDialog *) {
        EXPECT_TRUE(WaitOverlay::heldOver(m_app.get())) << "the read is still out";
    });
}

INSTANTIATE_TEST_SUITE_P(Read, CloseDuringAReadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "RegistrationLeftUnknown" : "NothingLeft");
                         });

// A request whose reply tells what a write did, with or without the wait dialog over it: the
// look-up after a lost registration, and the reads right before a send or a charge.
struct OutcomeRoad
{
    const char *id;
    const char *name;
    // The request the stand-in holds: the `nth` of its command from the sending on.
    const char *command;
    int nth;
    // Lost, and so looked up: the registration's reply never comes.
    const char *lost;
    void (DeskRoads::*send)();
    // What the operator closes first, before the held request goes (the no-reply alert).
    const char *alertFirst;
};

void PrintTo(const OutcomeRoad &road, std::ostream *os)
{
    *os << road.name;
}

class CloseWhileAnOutcomeIsOutTest : public DeskRoads, public ::testing::WithParamInterface<OutcomeRoad>
{
protected:
    // The stand-in's faults for the road: the lost write acted on and answered 504, and the
    // `nth` request of the command from then on held.
    void planFor(const OutcomeRoad &road)
    {
        std::vector<standin::Fault> faults(road.nth, standin::Fault::none);
        faults.back() = standin::Fault::lose;
        if (road.lost)
            m_server.planFaults(road.lost, {standin::Fault::status504});
        m_server.planFaults(road.command, faults);
    }
};

// However the request goes out, the window stays while it is out and says why; nothing is
// sent again; once its reply is in, and what it told is shown, the window closes.
TEST_P(CloseWhileAnOutcomeIsOutTest, TheWindowStaysUntilTheReplyIsIn)
{
    const OutcomeRoad &road = GetParam();
    startAndSignIn();
    WindowSystem windowSystem(m_app.get());
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    const int before = sent(road.command);
    planFor(road);
    (this->*road.send)();
    if (road.alertFirst) {
        ASSERT_NO_FATAL_FAILURE(closeAlertSaying(QString::fromUtf8(road.alertFirst)));
    }
    ASSERT_TRUE(waitFor([&] { return sent(road.command) == before + road.nth; })) << textOf(openDialog()).toStdString();
    EXPECT_EQ(outcomeRequestsInFlight(), 1) << "nothing else is out";
    ASSERT_EQ(DataHome::gatewayRequestsInFlight(), 0);
    ASSERT_FALSE(DataHome::hasPendingCardPayment()) << "no money: nothing else keeps the window";
    WaitOverlay *wait = WaitOverlay::of(m_app.get());

    ASSERT_NO_FATAL_FAILURE(triesEveryClose(windowSystem, wait, waitInFlightText()));
    EXPECT_EQ(sent(road.command), before + road.nth);
    EXPECT_EQ(outcomeRequestsInFlight(), 1);

    m_server.clearFaults();
    m_server.releaseHeld();
    // What follows the reply runs its course: a found registration told, a charge settled.
    ASSERT_TRUE(waitFor([&] {
        if (AlertDialog *told = anyAlertOpen() ? openDialog() : nullptr)
            told->confirmButton()->click();
        return outcomeRequestsInFlight() == 0 && !WaitOverlay::heldOver(m_app.get()) &&
               DataHome::gatewayRequestsInFlight() == 0 && !DataHome::hasPendingCardPayment() &&
               !anyAlertOpen() && !board()->controller().isRequesting();
    }));
    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty());
    EXPECT_TRUE(windowSystem.close(m_app.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CloseWhileAnOutcomeIsOutTest,
    ::testing::Values(
        OutcomeRoad{"BoardReApplyLookUp", "the look-up after the board's 재접수 lost", "CALLLISTGET", 2,
                    "DRCALLREG", &DeskRoads::reApplyAtOnce, nullptr},
        OutcomeRoad{"EditorRegisterLookUp", "the look-up after an editor's 접수 lost", "CALLLISTGET", 2,
                    "DRCALLREG", &DeskRoads::registerInAnEditor, "통신상태로 접수되었는지 알 수 없습니다."},
        OutcomeRoad{"ListBeforeASend", "the list read right before an editor's 접수", "CALLLISTGET", 1,
                    nullptr, &DeskRoads::registerInAnEditor, nullptr},
        // The first: the row's call loaded as it is selected.
        OutcomeRoad{"ReadBeforeAResend", "the call read before an editor's change goes", "DRCALLGET", 2,
                    nullptr, &DeskRoads::changeInAnEditor, nullptr},
        OutcomeRoad{"ReadBeforeACharge", "the call read before its card is charged", "DRCALLGET", 1,
                    nullptr, &DeskRoads::chargeOnTheBoard, nullptr}),
    [](const ::testing::TestParamInfo<OutcomeRoad> &info) { return std::string(info.param.id); });

// A registration whose lost reply the look-up could not tell, left so by the operator: the
// window's close asks first, naming the call and saying it may be on the board; 아니오 (the
// default) keeps the window, 네 closes it.
struct UnknownRoad
{
    const char *id;
    const char *name;
    void (DeskRoads::*send)();
    // The alert the lost reply opens before the look-up, closed to let it go.
    const char *alertFirst;
    QString leftUnknown; // the question or alert once the look-up went unanswered too
    QString named;
};

void PrintTo(const UnknownRoad &road, std::ostream *os)
{
    *os << road.name;
}

class CloseWithARegistrationLeftUnknownTest : public DeskRoads,
                                             public ::testing::WithParamInterface<UnknownRoad>
{
protected:
    // Signed in, on the board: the road's registration and its look-up both go unanswered,
    // up to the look-up's own word (left open). The row it was sent from.
    void leaveARegistrationUnknown(DrCallItemPtr &row)
    {
        const UnknownRoad &road = GetParam();
        startAndSignIn();
        ASSERT_NO_FATAL_FAILURE(openTheBoard());
        row = rowInState1();
        ASSERT_TRUE(row);
        const int before = sent("CALLLISTGET");
        m_server.planFaults("DRCALLREG", {standin::Fault::status504});
        m_server.planFaults("CALLLISTGET", {standin::Fault::none, standin::Fault::status504});
        (this->*road.send)();
        if (road.alertFirst) {
            ASSERT_NO_FATAL_FAILURE(closeAlertSaying(QString::fromUtf8(road.alertFirst)));
        }
        ASSERT_TRUE(waitFor([&] { return sent("CALLLISTGET") == before + 2 && outcomeRequestsInFlight() == 0; }));
    }
};

TEST_P(CloseWithARegistrationLeftUnknownTest, TheCloseAsksNamingTheCall)
{
    const UnknownRoad &road = GetParam();
    DrCallItemPtr row;
    ASSERT_NO_FATAL_FAILURE(leaveARegistrationUnknown(row));
    WindowSystem windowSystem(m_app.get());
    AlertDialog *told = openDialog();
    ASSERT_NE(told, nullptr);
    ASSERT_EQ(textOf(told), road.leftUnknown);
    // "다시 확인" 아니오, or the board's alert closed: it stays unknown.
    (told->declineButton() ? told->declineButton() : told->confirmButton())->click();
    ASSERT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
    m_server.clearFaults();

    // The board names the row's call; an editor its copy's phone and places.
    QStringList own{formatPhoneNo(QString::fromUtf8(row->telno()))};
    QStringList places{QString::fromUtf8(row->start()), QString::fromUtf8(row->dest())};
    places.removeAll(QString());
    if (!places.isEmpty())
        own << places.join(QStringLiteral(" → "));
    const QString named = road.named.isEmpty() ? own.join(u' ') : road.named.arg(row->iddrcall);
    const QString question = closeWithUnknownRegistrationsText({named});
    EXPECT_TRUE(question.contains(named));
    EXPECT_TRUE(question.contains(QStringLiteral("이미 호출 목록에 있을 수 있습니다")));
    answersTheCloseBothWays(windowSystem, question, [](AlertDialog *asked) {
        EXPECT_TRUE(asked->declineButton()->isDefault()) << "아니오 is the default";
    });
}

// The same registration left unknown, through the app's own window: the tab's ✕ (an editor's)
// and the menu ask first, naming it, 아니오 the default and staying; left by 네, the board's
// end forgets nothing: the window's close still asks, and back on the board the same call
// from a new tab, or 재접수 of it, is looked up before anything is sent.
TEST_P(CloseWithARegistrationLeftUnknownTest, LeavingAsksAndTheCallIsLookedUpOnReturn)
{
    const UnknownRoad &road = GetParam();
    const bool editorRoad = road.alertFirst != nullptr;
    DrCallItemPtr row;
    ASSERT_NO_FATAL_FAILURE(leaveARegistrationUnknown(row));
    WindowSystem windowSystem(m_app.get());
    const int iddrcall = row->iddrcall;
    ASSERT_NO_FATAL_FAILURE(closeAlertSaying(road.leftUnknown.left(20)));
    m_server.clearFaults();
    const QStringList named = UnknownRegistrations::allNames();
    ASSERT_EQ(named.size(), 1);
    const QString leave = leaveWithUnknownRegistrationsText(named);
    const auto answerLeave = [&](bool yes, const QString &question) {
        AlertDialog *asked = testing::waitForQuestion(*m_app);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(textOf(asked), question);
        EXPECT_TRUE(asked->declineButton()->isDefault()) << "아니오 is the default";
        (yes ? asked->confirmButton() : asked->declineButton())->click();
        EXPECT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
    };

    if (editorRoad) {
        QToolButton *close = nullptr;
        for (auto *b : board()->findChildren<QToolButton *>(QStringLiteral("callTabClose")))
            if (b->isVisible())
                close = b;
        ASSERT_NE(close, nullptr);
        close->click();
        ASSERT_NO_FATAL_FAILURE(answerLeave(false, closeTabWithUnknownRegistrationsText(named)));
        EXPECT_EQ(board()->callTabs().callTabs().size(), 1u) << "아니오: the tab stays";
    }
    chooseFromMenu(QStringLiteral("공지"));
    ASSERT_NO_FATAL_FAILURE(answerLeave(false, leave));
    EXPECT_NE(board(), nullptr) << "아니오: the board stays";
    chooseFromMenu(QStringLiteral("공지"));
    ASSERT_NO_FATAL_FAILURE(answerLeave(true, leave));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<ManNoticeSceneState *>(m_app->navigator()->top()) != nullptr; }));
    EXPECT_EQ(UnknownRegistrations::allNames(), named) << "the board's end forgets nothing";

    // The window's close still asks; 아니오.
    EXPECT_FALSE(windowSystem.close(m_app.get()));
    AlertDialog *asked = testing::waitForQuestion(*m_app);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(textOf(asked), closeWithUnknownRegistrationsText(named));
    asked->declineButton()->click();
    ASSERT_TRUE(waitFor([&] { return !anyAlertOpen(); }));

    // Back on the board: the same call again looks first and finds it stored. The 재접수 of the
    // row is the same sending: told, nothing sent. A new tab is another sending of the same
    // trip: asked, naming the order found, 아니오 the default and sending nothing.
    ASSERT_NO_FATAL_FAILURE(openTheBoard());
    const int registrations = sent("DRCALLREG");
    const int lists = sent("CALLLISTGET");
    DrCallItemPtr same;
    for (const DrCallItemPtr &r : board()->controller().callItems())
        if (r->iddrcall == iddrcall)
            same = r;
    const auto call = loadedCall(same);
    ASSERT_TRUE(call);
    if (editorRoad) {
        board()->callTabs().addCallView(
            false, std::make_shared<const DrCall>(board()->findChild<DrCallListActions *>()->actions().reApplyCopy(*call)));
        readyEditor().onRegisterSelect(1);
    } else {
        board()->findChild<DrCallListActions *>()->actions().onReApplyCallSelected(true, *call);
    }
    ASSERT_TRUE(waitFor([&] { return anyAlertOpen(); }));
    const QString what = editorRoad ? QStringLiteral("접수") : QStringLiteral("재접수");
    const QString told = textOf(openDialog());
    EXPECT_TRUE(told.startsWith(editorRoad ? QStringLiteral("[접수] 같은 전화번호와 출발지·도착지의 호출이 이미 접수되어 "
                                                            "있습니다.\n오더번호: ")
                                           : QStringLiteral("[재접수] 응답을 받지 못했지만 서버에 반영된 것을")))
        << told.toStdString();
    EXPECT_GT(sent("CALLLISTGET"), lists) << "looked up";
    EXPECT_TRUE(UnknownRegistrations::allNames().isEmpty());
    if (editorRoad) {
        EXPECT_TRUE(told.contains(QStringLiteral("(상태: 접수, 접수시각: "))) << told.toStdString();
        EXPECT_TRUE(openDialog()->declineButton()->isDefault()) << "아니오 is the default";
        openDialog()->declineButton()->click();
        ASSERT_TRUE(waitFor([&] { return !anyAlertOpen(); }));
    } else {
        openDialog()->confirmButton()->click();
    }
    EXPECT_EQ(sent("DRCALLREG"), registrations) << "nothing sent again";
}

INSTANTIATE_TEST_SUITE_P(
    Unknown, CloseWithARegistrationLeftUnknownTest,
    ::testing::Values(
        UnknownRoad{"Board", "the board's 재접수", &DeskRoads::reApplyAtOnce, nullptr,
                    call_editor::registrationUnknownText(QStringLiteral("재접수")),
                    QStringLiteral("호출 %1")},
        UnknownRoad{"Editor", "an editor's 접수", &DeskRoads::registerInAnEditor, "통신상태로 접수되었는지 알 수 없습니다.",
                    call_editor::registrationUnknownText(QStringLiteral("접수")), QString()}),
    [](const ::testing::TestParamInfo<UnknownRoad> &info) { return std::string(info.param.id); });

} // namespace
} // namespace tavlin
