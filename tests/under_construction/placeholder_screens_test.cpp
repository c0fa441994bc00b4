/*
 * Opens each of two placeholder screens through an AppNavigator, then compares the id it sets, its
 * label text, its idle state and its lifecycle log lines with what is expected. A second test
 * reads the style fragments from the resources and holds the ids in them to the fragment's file
 * name. The screen test works on process-wide state, DataHome::selectSceneId and the AppLifecycle
 * singleton, so it puts both at a known value before it relies on them.
 */
#include "app/app_navigator.h"
#include "app/app_style.h"
#include "app/my_app.h"
#include "app/screen_base/scene_common.h"
#include "app/screen_registry.h"
#include "core/home/app_lifecycle.h"
#include "core/home/data_home.h"
#include "core/screen_base/route_observer.h"
#include "qt_test_helpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

using testing::ConsoleCapture;

// The two screens that are only in the route table: their id, the one text, their hook
// lines, and nothing started.
TEST(UnderConstructionScreens, OpenByRouteSetTheirIdAndStartNothing)
{
    AppLifecycle::instance().setState(AppLifecycleState::resumed);
    const struct
    {
        const char *route;
        const char *screen;
        SceneId id;
    } cases[] = {
        {"/ManMileage", "ManMileageScene", SceneId::manMileage},
        {"/ManReferral", "ManReferralScene", SceneId::manReferral},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        RouteObserver observer;
        AppNavigator nav(&makeScene, observer);
        // Set to another id first, so the check below passes only if opening the screen wrote its
        // own; otherwise a value left by earlier code could satisfy it.
        DataHome::selectSceneId = SceneId::home;
        // Capturing starts before the push because the onInitState lines are written while the
        // screen opens.
        ConsoleCapture console;
        MySceneState *screen = nav.pushNamed(QString::fromLatin1(c.route));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->sceneClassName(), QLatin1String(c.screen));
        EXPECT_EQ(DataHome::selectSceneId, c.id);
        EXPECT_EQ(screen->runningTimerCount(), 0);
        EXPECT_EQ(screen->progressHeld(), 0);
        const QStringList texts = [&] {
            QStringList out;
            for (QLabel *label : screen->findChildren<QLabel *>())
                out << label->text();
            return out;
        }();
        EXPECT_TRUE(texts.contains(QStringLiteral("작업 중입니다. 금방 적용될 예정입니다.")));

        const QString own = QLatin1String(c.screen) + QStringLiteral(" - state: ");
        AppLifecycle::instance().setState(AppLifecycleState::paused);
        AppLifecycle::instance().setState(AppLifecycleState::resumed);
        QStringList hooks;
        for (const QString &line : console.lines())
            if (line.contains(QLatin1String(" - state: ")))
                hooks << line;
        // The whole list is compared, so a missing, doubled or reordered line fails. The base line
        // comes first on init and resume, but the screen's own line comes first on pause.
        EXPECT_EQ(hooks, (QStringList{"MyScene - state: onInitState", own + "onInitState",
                                      own + "onPaused", "MyScene - state: onPaused",
                                      "MyScene - state: onResumed", own + "onResumed"}));
        // No event loop runs here, so objects given to deleteLater() would outlive the round; this
        // deletes them while the navigator and observer still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A screen's style fragment names only its own objects.
TEST(StyleFragments, EachFragmentNamesOnlyObjectsWithItsPrefix)
{
    const QStringList names = styleFragmentNames();
    EXPECT_TRUE(names.contains(QStringLiteral("underConstruction.qss")));
    static const QRegularExpression id(QStringLiteral("#([A-Za-z][A-Za-z0-9_]*)"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The text before the first dot: underConstruction.qss gives underConstruction, so
        // #underConstructionText is accepted.
        const QString prefix = name.section(u'.', 0, 0);
        QFile file(QStringLiteral(":/styles/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString css = QString::fromUtf8(file.readAll());
        for (const auto &m : id.globalMatch(css))
            EXPECT_TRUE(m.captured(1).startsWith(prefix)) << m.captured(1).toStdString();
    }
    // The loop reads single files; these checks read the assembled sheet, where a listed fragment
    // could still be absent.
    EXPECT_TRUE(appStyleSheet().contains(QLatin1String("#underConstructionText")));
    EXPECT_FALSE(appStyleSheet().contains(QLatin1Char('$')));
}

} // namespace
} // namespace tavlin
