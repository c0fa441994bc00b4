/*
 * Checks the order in which navigation and application state drive a screen's hooks, using probe
 * screens that write into one static log. Pushes, pops and replacements go through a real
 * navigator, and take() empties the log between steps so each comparison sees only the latest one.
 * Some checks read the captured console as well, where the base class prints its own lines. The
 * application state and the selected scene id are global, so tests that depend on them set them
 * first.
 */
#include "app/screen_base/alert_dialog.h"
#include "core/home/app_lifecycle.h"
#include "core/home/data_home.h"
#include "app/screen_base/wait_overlay.h"
#include "qt_test_helpers.h"
#include "probe_scene.h"

#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

using tavlin::testing::ConsoleCapture;

using tavlin::AppLifecycle;
using tavlin::AppLifecycleState;
using tavlin::DataHome;
using tavlin::SceneId;

namespace {

// Flushes deleteLater so popped pages are really gone.
using tavlin::testing::runPosted;

// Reads and empties the shared log in one step, so a call whose result is dropped simply discards
// the setup's entries.
QStringList take()
{
    QStringList out = ProbeSceneState::log;
    ProbeSceneState::log.clear();
    return out;
}

} // namespace

TEST(SceneLife, StartAndEndRunTheHooksInOrder)
{
    ProbeNavigator nav;
    ConsoleCapture console;
    nav.push(QStringLiteral("/a"));
    // didPush comes before buildBody, so a screen's didPush cannot count on its body widgets being
    // there.
    EXPECT_EQ(take(), (QStringList{"a:onInitState", "a:didPush", "a:buildBody"}));
    EXPECT_TRUE(console.lines().contains(QStringLiteral("MyScene - state: onInitState")));
    EXPECT_TRUE(console.lines().contains(QStringLiteral("======didPush===== ProbeSceneState")));

    nav.navigator.replaceAllNamed(QStringLiteral("/b"));
    // The leaving screen ends (no pause), then the new one starts.
    EXPECT_EQ(take(), (QStringList{"a:onDispose", "b:onInitState", "b:didPush", "b:buildBody"}));
    EXPECT_EQ(nav.navigator.depth(), 1);
}

TEST(SceneLife, PushPausesOnlyTheScreenBelowAndPopResumesIt)
{
    DataHome::selectSceneId = SceneId::home;
    ProbeNavigator nav;
    nav.push(QStringLiteral("/"));
    nav.push(QStringLiteral("/b"));
    // "/b" is no special name to makeProbeScene, so it carries callList; the change from home
    // shows that a push updates the selection.
    EXPECT_EQ(DataHome::selectSceneId, SceneId::callList);
    take();

    ConsoleCapture console;
    nav.push(QStringLiteral("/CustomerPayment"));
    // The stack is home, b, CustomerPayment: only b is paused, and home, already covered, hears
    // nothing.
    EXPECT_EQ(take(), (QStringList{"b:onPaused", "CustomerPayment:onInitState",
                                   "CustomerPayment:didPush", "CustomerPayment:buildBody"}));
    EXPECT_EQ(DataHome::selectSceneId, SceneId::none);

    console.clear();
    nav.navigator.pop();
    // The uncovered screen resumes before the popped one is disposed, so onResumed cannot rely on
    // the other's cleanup having run.
    EXPECT_EQ(take(), (QStringList{"b:onResumed", "CustomerPayment:onDispose"}));
    // The uncovered screen is the current one again.
    EXPECT_EQ(DataHome::selectSceneId, SceneId::callList);
    const QStringList lines = console.lines();
    const qsizetype popNext = lines.indexOf(QStringLiteral("======didPopNext===== ProbeSceneState"));
    const qsizetype resumed = lines.indexOf(QStringLiteral("MyScene - state: onResumed"));
    // indexOf gives -1 for a missing line, and -1 would pass the order check below, so the line's
    // presence is required first.
    ASSERT_GE(popNext, 0);
    EXPECT_LT(popNext, resumed);
    EXPECT_EQ(nav.navigator.depth(), 2);
    EXPECT_EQ(nav.navigator.currentWidget(), nav.navigator.top());

    // The last page is never popped.
    nav.navigator.pop();
    // Depth goes from 2 to 1 with the pop before this one, and this pop leaves it at 1.
    nav.navigator.pop();
    EXPECT_EQ(nav.navigator.depth(), 1);
    runPosted();
}

TEST(SceneLife, DialogsAreNotPages)
{
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));
    take();
    screen->host().holdProgress();
    screen->host().alert(QStringLiteral("알림 내용"));
    screen->host().askYesNo(QStringLiteral("계속?"), {});
    QPointer<tavlin::AlertDialog> alert = tavlin::AlertDialog::openAlert(screen->window(), QStringLiteral("알림 내용"));
    QPointer<tavlin::AlertDialog> question =
        screen->window()->findChild<tavlin::AlertDialog *>(QStringLiteral("questionDialog"));
    alert->dismiss();
    question->confirmButton()->click();
    screen->host().releaseProgress();
    // Progress, alert and question were all opened and closed over the screen, yet no hook ran:
    // only pages pause what lies below them.
    EXPECT_TRUE(take().isEmpty());
    runPosted();
}

TEST(SceneLife, LifecycleReachesEveryLiveScreen)
{
    // The lifecycle object is shared by all tests in the process, so the test starts from a known
    // state.
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    ProbeNavigator nav;
    nav.push(QStringLiteral("/a"));
    nav.push(QStringLiteral("/b"));
    take();
    ConsoleCapture console;

    AppLifecycle::instance().setState(AppLifecycleState::inactive);
    // Going inactive is reported on the console but runs no hook; onPaused waits for the paused
    // state.
    EXPECT_TRUE(take().isEmpty());
    EXPECT_TRUE(console.lines().contains(
        QStringLiteral("MySceneState didChangeAppLifecycleState: state = AppLifecycleState.inactive")));

    AppLifecycle::instance().setState(AppLifecycleState::paused);
    EXPECT_EQ(take(), (QStringList{"a:onPaused", "b:onPaused"})); // the covered one too
    AppLifecycle::instance().setState(AppLifecycleState::hidden);
    EXPECT_EQ(take(), (QStringList{"a:onHidden", "b:onHidden"}));
    AppLifecycle::instance().setState(AppLifecycleState::detached);
    // Detached runs no hook either.
    EXPECT_TRUE(take().isEmpty());
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    EXPECT_EQ(take(), (QStringList{"a:onResumed", "b:onResumed"}));

    // An ended screen hears nothing more, even before it is deleted.
    nav.navigator.pop();
    // The pop itself logs a's resume and b's disposal; these are dropped so that only the
    // lifecycle change is compared.
    take();
    AppLifecycle::instance().setState(AppLifecycleState::paused);
    EXPECT_EQ(take(), QStringList{"a:onPaused"});
    // Puts the shared state back so that a later test does not begin paused.
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    runPosted();
}

TEST(SceneLife, LifecycleFollowsTheApplicationState)
{
    EXPECT_EQ(tavlin::appLifecycleStateFromQt(Qt::ApplicationActive), AppLifecycleState::resumed);
    EXPECT_EQ(tavlin::appLifecycleStateFromQt(Qt::ApplicationInactive), AppLifecycleState::inactive);
    EXPECT_EQ(tavlin::appLifecycleStateFromQt(Qt::ApplicationHidden), AppLifecycleState::hidden);
    EXPECT_EQ(tavlin::appLifecycleStateFromQt(Qt::ApplicationSuspended), AppLifecycleState::paused);
}

TEST(SceneLife, MileagePageAnswersWithItsBalanceOrMinusOne)
{
    ProbeNavigator nav;
    ProbeSceneState *search = nav.push(QStringLiteral("/a"));
    QList<int> answers;
    // The callback receives the value that the pushed page is popped with, and the caller stays
    // alive underneath until then.
    search->goTo(SceneId::customerMileage, {.idcustomer = 9}, [&](int balance) { answers << balance; });
    EXPECT_EQ(nav.navigator.depth(), 2);
    nav.navigator.pop(12000);
    search->goTo(SceneId::customerMileage, {.idcustomer = 9}, [&](int balance) { answers << balance; });
    nav.navigator.pop();
    search->goTo(SceneId::customerMileage, {.idcustomer = 9}, [&](int balance) { answers << balance; });
    nav.navigator.pop(QStringLiteral("not a number"));
    // 12000 arrives as it is, while a pop without a value and a pop with text that is no number
    // both arrive as -1. Callers can therefore treat a negative balance as "no answer".
    EXPECT_EQ(answers, (QList<int>{12000, -1, -1}));

    // A caller that ended meanwhile is not told.
    search->goTo(SceneId::customerMileage, {.idcustomer = 9}, [&](int balance) { answers << balance; });
    // This ends the mileage page and the screen that waits for it together, so the count stays at
    // 3 instead of gaining another -1.
    nav.navigator.replaceAllNamed(QStringLiteral("/b"));
    EXPECT_EQ(answers.size(), 3);
    runPosted();
}

TEST(SceneLife, NavigationMethodsPushTheirRoutes)
{
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));
    screen->goTo(SceneId::manCustomer, {.idbranch = 4, .telno = QStringLiteral("0101")});
    screen->goTo(SceneId::customerCall, {.idbranch = 4, .idcustomer = 8, .telno = QStringLiteral("0101")});
    screen->goTo(SceneId::customerPayment,
                 {.idbranch = 4, .idcustomer = 8, .telno = QStringLiteral("0101"), .idpaymentresult = 0});
    screen->goTo(SceneId::callList);
    screen->goTo(SceneId::manCallPortConf);
    // The first page plus five pushes makes 6. Index 0 is "/a", so the first goTo is found at
    // index 1.
    ASSERT_EQ(nav.navigator.depth(), 6);
    EXPECT_EQ(nav.navigator.routeNameAt(1), QStringLiteral("/ManCustomer"));
    EXPECT_EQ(nav.navigator.routeNameAt(2), QStringLiteral("/CustomerCall"));
    EXPECT_EQ(nav.navigator.routeNameAt(3), QStringLiteral("/CustomerPayment"));
    EXPECT_EQ(nav.navigator.routeNameAt(4), QStringLiteral("/DrCallList"));
    EXPECT_EQ(nav.navigator.routeNameAt(5), QStringLiteral("/ManCallPortConf"));
    runPosted();
}
