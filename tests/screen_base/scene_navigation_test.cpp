/*
 * Compares the screen methods that open other pages with the route names in the screen registry. A
 * probe screen calls each method through a member pointer, the navigator reports the route now on
 * top, and a pop uncovers the probe for the next case.
 */
#include "app/screen_registry.h"
#include "probe_scene.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Each goToXxx pushes the route its screen's registry row names.
TEST(SceneNavigation, GoToMethodsPushTheRegistryRoutes)
{
    using Go = void (MySceneState::*)();
    // A row can hold only methods without parameters, because all rows share one pointer type. A
    // new navigation method of that shape needs just a row here.
    const struct
    {
        Go go;
        SceneId id;
    } cases[] = {
        {&MySceneState::goToHomeScene, SceneId::home},
        {&MySceneState::goToDrCallListScene, SceneId::callList},
        {&MySceneState::goToAutoExportScene, SceneId::autoExport},
        {&MySceneState::goToCallPortConfScene, SceneId::manCallPortConf},
        {&MySceneState::goToManBranchConfScene, SceneId::manBranchConf},
        {&MySceneState::goToManFcmScene, SceneId::manFcm},
        {&MySceneState::goToManNoticeScene, SceneId::manNotice},
        {&MySceneState::goToManMileageScene, SceneId::manMileage},
        {&MySceneState::goToManReferralScene, SceneId::manReferral},
        {&MySceneState::goToManStaffScene, SceneId::manStaff},
        {&MySceneState::goToMyInfoScene, SceneId::myInfo},
        {&MySceneState::goToManDriverScene, SceneId::manDriver},
        {&MySceneState::goToSuggestionScene, SceneId::suggestion},
        {&MySceneState::goToManAppServiceScene, SceneId::manAppService},
    };
    ProbeNavigator nav;
    ProbeSceneState *screen = nav.push(QStringLiteral("/a"));
    for (const auto &c : cases) {
        (screen->*c.go)();
        // Routes are indexed from the bottom, so the page just pushed is at depth - 1, here 1
        // above the probe at 0.
        EXPECT_EQ(nav.navigator.routeNameAt(nav.navigator.depth() - 1), screenRowFor(c.id)->routeName);
        nav.navigator.pop();
    }
    // This method takes arguments and so cannot be a table row.
    screen->goToManCustomerScene(0, QString());
    EXPECT_EQ(nav.navigator.routeNameAt(nav.navigator.depth() - 1), QStringLiteral("/ManCustomer"));
    // Popped pages are deleted later; this destroys them while the navigator still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tavlin
