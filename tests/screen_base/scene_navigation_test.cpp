#include "app/screen_registry.h"
#include "probe_scene.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

// goTo pushes the route the screen's registry row names; one without a screen goes nowhere.
TEST(SceneNavigation, GoToPushesTheRegistryRoutes)
{
    const SceneId ids[] = {SceneId::home,          SceneId::callList,   SceneId::autoExport,
                           SceneId::manCallPortConf, SceneId::manBranchConf, SceneId::manFcm,
                           SceneId::manNotice,     SceneId::manMileage, SceneId::manReferral,
                           SceneId::manStaff,      SceneId::myInfo,     SceneId::manDriver,
                           SceneId::suggestion,    SceneId::manAppService};
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));
    for (SceneId id : ids) {
        screen->goTo(id);
        EXPECT_EQ(nav.navigator.routeNameAt(nav.navigator.depth() - 1), screenRowFor(id)->routeName);
        nav.navigator.pop();
    }
    screen->goTo(SceneId::manCustomer, {.idbranch = 0, .telno = QString()});
    EXPECT_EQ(nav.navigator.routeNameAt(nav.navigator.depth() - 1), QStringLiteral("/ManCustomer"));
    nav.navigator.pop();
    screen->goTo(SceneId::none);
    EXPECT_EQ(nav.navigator.depth(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tavlin
