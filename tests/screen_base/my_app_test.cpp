#include "app/screen_base/alert_dialog.h"
#include "app/app_navigator.h"
#include "core/home/data_home.h"
#include "core/screen_base/menu_rules.h"
#include "app/my_app.h"
#include "scenes/home/scene_home.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

using tavlin::DataHome;
using tavlin::SceneId;

namespace {

QList<tavlin::AlertDialog *> openAlerts(QWidget *window)
{
    QList<tavlin::AlertDialog *> open;
    for (auto *d : window->findChildren<tavlin::AlertDialog *>())
        if (d->isVisible())
            open << d;
    return open;
}

} // namespace

TEST(MyApp, OpensOnTheHomeRoute)
{
    tavlin::MyApp app;
    app.show();
    EXPECT_EQ(app.windowTitle(), QStringLiteral("타블린"));
    EXPECT_EQ(app.minimumSize(), QSize(1024, 480));
    app.resize(600, 300);
    EXPECT_GE(app.width(), 1024);
    EXPECT_GE(app.height(), 480);

    tavlin::AppNavigator *nav = app.navigator();
    ASSERT_EQ(nav->depth(), 1);
    auto *home = qobject_cast<tavlin::HomeSceneState *>(nav->top());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->sceneId(), SceneId::home);
    EXPECT_EQ(DataHome::selectSceneId, SceneId::home);
    auto *title = home->findChild<QLabel *>(QStringLiteral("homeTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("타블린"));
    EXPECT_TRUE(title->isVisible());
}

TEST(MyApp, EveryNameOpensAScreen)
{
    tavlin::MyApp app;
    // Unknown names, and screens opened without their arguments, open the home screen.
    for (const char *name : {"/nowhere", "/ManCallStat", "/CustomerCall", "/CustomerPayment"}) {
        tavlin::MySceneState *screen = app.navigator()->pushNamed(QString::fromLatin1(name));
        ASSERT_NE(qobject_cast<tavlin::HomeSceneState *>(screen), nullptr) << name;
        EXPECT_EQ(screen->sceneId(), SceneId::home) << name;
    }
}

TEST(MyApp, WindowStaysOpenWhileACardPaymentIsPending)
{
    tavlin::MyApp app;
    app.show();
    DataHome::holdCardPayment(7, {31, {}, {}, 0});
    EXPECT_FALSE(app.close());
    EXPECT_TRUE(app.isVisible());
    QList<tavlin::AlertDialog *> alerts = openAlerts(&app);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first()->findChild<QLabel *>(QStringLiteral("alertMessage"))->text(),
              tavlin::pendingCardPaymentText());
    alerts.first()->dismiss();

    // The guard moves to the screen that started last.
    app.navigator()->replaceAllNamed(QStringLiteral("/"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(app.close());
    EXPECT_EQ(openAlerts(&app).size(), 1);

    DataHome::releaseCardPayment(7);
    EXPECT_TRUE(app.close());
    EXPECT_FALSE(app.isVisible());
}
