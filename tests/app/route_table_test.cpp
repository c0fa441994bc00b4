/*
 * Pins down how a route name and its arguments turn into a screen. Names are resolved with and
 * without arguments and the resulting name, screen class, scene id and argument flag are compared
 * with tables. A name that is unknown, or that lacks a field its screen needs, falls back to the
 * home route instead of failing. The reverse lookup, from scene id to route name, is checked for a
 * few ids at the end.
 */
#include "core/route_table.h"

#include <gtest/gtest.h>

using tavlin::SceneArguments;
using tavlin::SceneId;

namespace {

SceneArguments allFour()
{
    // Each field is set, so a test can take this and reset one to see which screen misses it. The
    // payment result is 0 on purpose: zero counts as given, and only an unset field counts as
    // absent.
    SceneArguments a;
    a.idbranch = 3;
    a.idcustomer = 7;
    a.telno = QStringLiteral("01012345678");
    a.idpaymentresult = 0;
    return a;
}

} // namespace

// These routes resolve from the name alone, and withArguments stays false.
TEST(RouteTable, FixedRoutesOpenTheirScreen)
{
    const struct { const char *name; const char *screen; SceneId id; } cases[] = {
        {"/", "HomeScene", SceneId::home},
        {"/DrCallList", "DrCallListScene", SceneId::callList},
        {"/AutoExport", "AutoExportScene", SceneId::autoExport},
        {"/ManCallPortConf", "ManCallPortConfScene", SceneId::manCallPortConf},
        {"/ManBranchConf", "ManBranchConfScene", SceneId::manBranchConf},
        {"/ManFcm", "ManFcmScene", SceneId::manFcm},
        {"/ManNotice", "ManNoticeScene", SceneId::manNotice},
        {"/ManMileage", "ManMileageScene", SceneId::manMileage},
        {"/ManReferral", "ManReferralScene", SceneId::manReferral},
        {"/ManStaff", "ManStaffScene", SceneId::manStaff},
        {"/MyInfo", "MyInfoScene", SceneId::myInfo},
        {"/ManDriver", "ManDriverScene", SceneId::manDriver},
        {"/Suggestion", "SuggestionScene", SceneId::suggestion},
        {"/ManAppService", "ManAppServiceScene", SceneId::manAppService},
    };
    for (const auto &c : cases) {
        const tavlin::RouteSpec route = tavlin::resolveRoute(QString::fromLatin1(c.name));
        EXPECT_EQ(route.name, QString::fromLatin1(c.name));
        EXPECT_EQ(route.screenClass, QString::fromLatin1(c.screen)) << c.name;
        EXPECT_EQ(route.sceneId, c.id) << c.name;
        EXPECT_FALSE(route.withArguments) << c.name;
    }
}

// Resolves each name twice, with all the fields and with none. Three of the four screens have no
// menu entry and share SceneId::none, so the screen class is what tells them apart.
TEST(RouteTable, ArgumentRoutesNeedTheirFields)
{
    const struct { const char *name; const char *screen; SceneId id; } cases[] = {
        {"/ManCustomer", "ManCustomerScene", SceneId::manCustomer},
        {"/CustomerMileage", "CustomerMileageScene", SceneId::none},
        {"/CustomerCall", "CustomerCallScene", SceneId::none},
        {"/CustomerPayment", "CustomerPaymentScene", SceneId::none},
    };
    for (const auto &c : cases) {
        const tavlin::RouteSpec route = tavlin::resolveRoute(QString::fromLatin1(c.name), allFour());
        EXPECT_EQ(route.screenClass, QString::fromLatin1(c.screen)) << c.name;
        EXPECT_EQ(route.sceneId, c.id) << c.name;
        EXPECT_TRUE(route.withArguments) << c.name;
        // Without the fields the screen needs, the name opens the home screen.
        EXPECT_EQ(tavlin::resolveRoute(QString::fromLatin1(c.name)).sceneId, SceneId::home) << c.name;
    }

    // A branch of 0 and a null phone text are enough for this screen, although the bare name above
    // opened home: the check is whether fields were set, not whether they hold something useful.
    SceneArguments menuCustomer; // what the menu passes
    menuCustomer.idbranch = 0;
    menuCustomer.telno = QString();
    EXPECT_EQ(tavlin::resolveRoute(QStringLiteral("/ManCustomer"), menuCustomer).sceneId,
              SceneId::manCustomer);

    // The mileage screen needs the customer id and nothing else.
    SceneArguments onlyCustomer;
    onlyCustomer.idcustomer = 5;
    EXPECT_EQ(tavlin::resolveRoute(QStringLiteral("/CustomerMileage"), onlyCustomer).screenClass,
              QStringLiteral("CustomerMileageScene"));

    // Taking away one needed field while the others stay is enough to fall back to home.
    SceneArguments noPaymentResult = allFour();
    noPaymentResult.idpaymentresult.reset();
    EXPECT_EQ(tavlin::resolveRoute(QStringLiteral("/CustomerPayment"), noPaymentResult).sceneId,
              SceneId::home);
}

// Matching is exact: an empty name, other letter case, a missing leading slash and a trailing
// slash each miss. The returned name is "/" and not the name that was asked for.
TEST(RouteTable, UnknownNamesOpenHome)
{
    for (const char *name : {"", "/nowhere", "/drcalllist", "DrCallList", "/DrCallList/"}) {
        const tavlin::RouteSpec route = tavlin::resolveRoute(QString::fromLatin1(name));
        EXPECT_EQ(route.name, QStringLiteral("/")) << name;
        EXPECT_EQ(route.sceneId, SceneId::home) << name;
    }
}

TEST(RouteTable, RouteForEachMenuScreen)
{
    EXPECT_EQ(tavlin::routeNameFor(SceneId::home), QStringLiteral("/"));
    EXPECT_EQ(tavlin::routeNameFor(SceneId::manCallPortConf), QStringLiteral("/ManCallPortConf"));
    EXPECT_EQ(tavlin::routeNameFor(SceneId::manCustomer), QStringLiteral("/ManCustomer"));
    // A scene without a menu entry gives an empty name, not "/", so it can't be mistaken for home.
    EXPECT_EQ(tavlin::routeNameFor(SceneId::none), QString());
}
