/*
 * Checks hook order on the real home screen, and checks that a screen's timers follow its life.
 * Lifecycle changes and navigation reach the screen as onResumed and onPaused; the ticker screen
 * starts a repeating timer in the first and stops all its timers in the second. The timer tests
 * then count what is left after focus changes, pauses, covering pages and the end of the screen.
 * They run on the real event loop, with waits for firings and posted events for deletions.
 */
#include "app/app_navigator.h"
#include "app/my_app.h"
#include "core/home/app_lifecycle.h"
#include "core/screen_base/route_observer.h"
#include "qt_test_helpers.h"
#include "scenes/home/scene_home.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::ConsoleCapture;

using tavlin::testing::runPosted;

// Keeps the hook lines and drops the rest of the console output. "MyScene - state: onResumed"
// passes, while "MySceneState didChangeAppLifecycleState: state = ..." does not, since it lacks
// the " - state: " part.
QStringList hookLines(const ConsoleCapture &console)
{
    QStringList out;
    for (const QString &line : console.lines())
        if (line.contains(QLatin1String(" - state: ")) || line.startsWith(QLatin1String("======")))
            out << line;
    return out;
}

// The home screen is a real screen: its lines carry its own class name, in the order the
// home screen prints them.
TEST(SceneHooks, TheHomeScreenPrintsItsHookLinesInItsOrder)
{
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    RouteObserver observer;
    AppNavigator nav(&makeScene, observer);
    ConsoleCapture console;
    auto *home = nav.pushNamed(QStringLiteral("/"));
    ASSERT_NE(qobject_cast<HomeSceneState *>(home), nullptr);
    // On the way in the base class prints first; for pause, hide and dispose below, the home
    // screen prints before its base.
    EXPECT_EQ(hookLines(console), (QStringList{"MyScene - state: onInitState",
                                               "HomeScene - state: onInitState",
                                               "======didPush===== HomeSceneState"}));

    console.clear();
    // The step to inactive adds no hook line, but it makes the following resumed a real change,
    // which runs onResumed.
    AppLifecycle::instance().setState(AppLifecycleState::inactive);
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    AppLifecycle::instance().setState(AppLifecycleState::paused);
    AppLifecycle::instance().setState(AppLifecycleState::hidden);
    EXPECT_EQ(hookLines(console), (QStringList{"MyScene - state: onResumed",
                                               "HomeScene - state: onResumed",
                                               "HomeScene - state: onPaused",
                                               "MyScene - state: onPaused",
                                               "HomeScene - state: onHidden",
                                               "MyScene - state: onHidden"}));

    // An unknown name opens another home screen over the first; popping it ends it.
    nav.pushNamed(QStringLiteral("/nowhere"));
    console.clear();
    nav.pop();
    EXPECT_EQ(hookLines(console), (QStringList{"======didPopNext===== HomeSceneState",
                                               "MyScene - state: onResumed",
                                               "HomeScene - state: onResumed",
                                               "HomeScene - state: onDispose",
                                               "MyScene - state: onDispose"}));
    // The state was left at hidden, and the object is shared with other tests.
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    runPosted();
}

// A screen that (re)starts its minute timer whenever it is resumed, as the call board does.
class TickerSceneState final : public MySceneState
{
    Q_OBJECT

public:
    int ticks = 0;
    bool runningDuringAction = true;

protected:
    void onResumed() override
    {
        MySceneState::onResumed();
        // Using the same name each time makes a repeated resume replace the running timer instead
        // of adding a second one.
        host().timers().startRepeating(QStringLiteral("minuteTimer"), 5, [this] { ++ticks; });
    }
    // Its timers wait while it is paused.
    void onPaused() override { host().timers().stopAll(); }
};

class TickerScene final : public MyScene
{
public:
    TickerScene() : MyScene(SceneId::callList) {}
    MySceneState *createState() const override { return new TickerSceneState; }
};

// The observer is declared before the navigator that is built with it, so it also outlives it. The
// application state is set to resumed before the push and again at the end, because it survives
// the fixture.
struct TimerFixture : ::testing::Test
{
    RouteObserver observer;
    // The return type is spelled out because the two branches return different unique_ptr types,
    // which a lambda cannot deduce.
    AppNavigator nav{[](const QString &name, const SceneArguments &) -> std::unique_ptr<MyScene> {
                         if (name == QLatin1String("/ticker"))
                             return std::make_unique<TickerScene>();
                         return makeScene(name, {});
                     },
                     observer};
    TickerSceneState *ticker = nullptr;

    void SetUp() override
    {
        AppLifecycle::instance().setState(AppLifecycleState::resumed);
        ticker = static_cast<TickerSceneState *>(nav.pushNamed(QStringLiteral("/ticker")));
    }
    void TearDown() override
    {
        AppLifecycle::instance().setState(AppLifecycleState::resumed);
        runPosted();
    }
};

TEST_F(TimerFixture, TwentyFocusFlipsLeaveOneRunningTimer)
{
    // Each round runs onResumed once, so the timer is started twenty times under one name.
    for (int i = 0; i < 20; ++i) {
        AppLifecycle::instance().setState(AppLifecycleState::inactive);
        AppLifecycle::instance().setState(AppLifecycleState::resumed);
    }
    EXPECT_EQ(ticker->host().timers().count(), 1);
    EXPECT_TRUE(ticker->host().timers().isActive(QStringLiteral("minuteTimer")));
    ASSERT_TRUE(testing::waitFor([&] { return ticker->ticks >= 3; }));
    // Replaced QTimer objects are deleted through posted events, so they must be flushed before
    // the children are counted.
    runPosted();
    EXPECT_EQ(ticker->findChildren<QTimer *>().size(), 1) << "replaced timers are gone";
}

TEST_F(TimerFixture, PauseAndEndStopEveryTimer)
{
    // A push alone does not run onResumed; this focus change is what starts the minute timer.
    AppLifecycle::instance().setState(AppLifecycleState::inactive);
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    // The delay is far longer than the test, so this timer can only leave the count by being
    // stopped.
    ticker->host().timers().start(QStringLiteral("reserveTimer"), 100000, [] {});
    EXPECT_EQ(ticker->host().timers().count(), 2);

    AppLifecycle::instance().setState(AppLifecycleState::paused);
    EXPECT_EQ(ticker->host().timers().count(), 0);
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    // Pausing stopped both timers, but onResumed starts only the minute timer again; a one-shot
    // timer lost to a pause does not come back by itself.
    EXPECT_EQ(ticker->host().timers().count(), 1);

    // A page pushed over it pauses it too; popping resumes it.
    nav.pushNamed(QStringLiteral("/"));
    EXPECT_EQ(ticker->host().timers().count(), 0);
    nav.pop();
    EXPECT_EQ(ticker->host().timers().count(), 1);

    // The replaced screen still exists right after the call but may be deleted while the event
    // loop runs, so it is watched through a QPointer and tested again after the wait.
    QPointer<TickerSceneState> ended = ticker;
    nav.replaceAllNamed(QStringLiteral("/"));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->host().timers().count(), 0);
    const int ticks = ended->ticks;
    testing::settle(50);
    if (ended) {
        EXPECT_EQ(ended->ticks, ticks);
    }
}

TEST_F(TimerFixture, AOneShotTimerIsGoneWhenItsActionRunsAndMayStartAgain)
{
    int runs = 0;
    std::function<void()> action;
    // The lambda captures the std::function by reference to start itself again, so the variable is
    // declared first and has to outlive the last run.
    action = [&] {
        EXPECT_FALSE(ticker->host().timers().isActive(QStringLiteral("later")));
        // Runs 1 and 2 start the timer again under the same name; run 3 does not, so the count
        // stops at 3.
        if (++runs < 3)
            ticker->host().timers().start(QStringLiteral("later"), 1, action);
    };
    ticker->host().timers().start(QStringLiteral("later"), 1, action);
    ASSERT_TRUE(testing::waitFor([&] { return runs == 3; }));
    EXPECT_FALSE(ticker->host().timers().isActive(QStringLiteral("later")));

    // Its receiver gone, the action does not run.
    auto *tab = new QWidget(ticker);
    bool ran = false;
    // The callback names the tab as its receiver. The tab is deleted before the event loop runs
    // again, so the timer comes due with nobody to call, although the screen that holds it is
    // alive.
    ticker->host().timers().start(QStringLiteral("tab"), 1, Callback<>{tab, [&] { ran = true; }});
    delete tab;
    testing::settle(30);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace tavlin

#include "scene_hooks_test.moc"
