/*
 * Checks the table that ties route names and scene ids to screens. Names and argument sets go
 * through resolveRoute, which hands back a row by reference and falls back to the home row when a
 * name is unknown or a needed field is absent. The lookups by scene id are then compared with the
 * same rows, so an entry has to agree in both directions. The tests share nothing but the table
 * and can run in any order.
 */
#include "app/screen_registry.h"

#include <gtest/gtest.h>

using tavlin::SceneArguments;
using tavlin::SceneId;

namespace {

// Gives enough for all the argument routes, so a test can take one field away and see the effect.
// The 0 in idpaymentresult is a present value, not a missing one, and /CustomerPayment has to
// accept it.
SceneArguments allFour()
{
    SceneArguments a;
    a.idbranch = 3;
    a.idcustomer = 7;
    a.telno = QStringLiteral("01012345678");
    a.idpaymentresult = 0;
    return a;
}

} // namespace

TEST(ScreenRegistry, FixedRoutesOpenTheirScreen)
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
        const tavlin::ScreenRow &route = tavlin::resolveRoute(QString::fromLatin1(c.name));
        // A failed lookup gives no null and no error, only the home row, so the name is compared
        // too: a lost "/ManFcm" would come back here as "/".
        EXPECT_EQ(route.routeName, QString::fromLatin1(c.name));
        EXPECT_EQ(route.screenClass, QString::fromLatin1(c.screen)) << c.name;
        EXPECT_EQ(route.sceneId, c.id) << c.name;
        EXPECT_FALSE(route.withArguments()) << c.name;
    }
}

TEST(ScreenRegistry, ArgumentRoutesNeedTheirFields)
{
    const struct { const char *name; const char *screen; SceneId id; } cases[] = {
        {"/ManCustomer", "ManCustomerScene", SceneId::manCustomer},
        {"/CustomerMileage", "CustomerMileageScene", SceneId::customerMileage},
        {"/CustomerCall", "CustomerCallScene", SceneId::customerCall},
        {"/CustomerPayment", "CustomerPaymentScene", SceneId::customerPayment},
    };
    for (const auto &c : cases) {
        const tavlin::ScreenRow &route = tavlin::resolveRoute(QString::fromLatin1(c.name), allFour());
        EXPECT_EQ(route.screenClass, QString::fromLatin1(c.screen)) << c.name;
        EXPECT_EQ(route.sceneId, c.id) << c.name;
        EXPECT_TRUE(route.withArguments()) << c.name;
        // Without the fields the screen needs, the name opens the home screen.
        EXPECT_EQ(tavlin::resolveRoute(QString::fromLatin1(c.name)).sceneId, SceneId::home) << c.name;
    }

    SceneArguments menuCustomer; // what the menu passes
    // Zero and a null QString count as given. What the route asks is whether a field holds a
    // value, not which value it holds.
    menuCustomer.idbranch = 0;
    menuCustomer.telno = QString();
    EXPECT_EQ(tavlin::resolveRoute(QStringLiteral("/ManCustomer"), menuCustomer).sceneId,
              SceneId::manCustomer);

    SceneArguments onlyCustomer;
    // The customer id alone is enough for this route; the other fields stay unset.
    onlyCustomer.idcustomer = 5;
    EXPECT_EQ(tavlin::resolveRoute(QStringLiteral("/CustomerMileage"), onlyCustomer).screenClass,
              QStringLiteral("CustomerMileageScene"));

    SceneArguments noPaymentResult = allFour();
    // An emptied optional, unlike the 0 from allFour(), leaves the requirement unmet, so the name
    // falls back to home.
    noPaymentResult.idpaymentresult.reset();
    EXPECT_EQ(tavlin::resolveRoute(QStringLiteral("/CustomerPayment"), noPaymentResult).sceneId,
              SceneId::home);
}

TEST(ScreenRegistry, UnknownNamesOpenHome)
{
    // Matching is exact: letter case, the leading slash and a trailing slash all count, so three
    // of these names come close to "/DrCallList" and still miss it.
    for (const char *name : {"", "/nowhere", "/drcalllist", "DrCallList", "/DrCallList/"}) {
        const tavlin::ScreenRow &route = tavlin::resolveRoute(QString::fromLatin1(name));
        EXPECT_EQ(route.routeName, QStringLiteral("/")) << name;
        EXPECT_EQ(route.sceneId, SceneId::home) << name;
    }
}

TEST(ScreenRegistry, RouteForEachMenuScreen)
{
    EXPECT_EQ(tavlin::routeNameFor(SceneId::home), QStringLiteral("/"));
    EXPECT_EQ(tavlin::routeNameFor(SceneId::manCallPortConf), QStringLiteral("/ManCallPortConf"));
    EXPECT_EQ(tavlin::routeNameFor(SceneId::manCustomer), QStringLiteral("/ManCustomer"));
    EXPECT_EQ(tavlin::routeNameFor(SceneId::none), QString());
}

TEST(ScreenRegistry, EveryRowResolvesToItselfAndItsIdLeadsBack)
{
    const auto &rows = tavlin::screenRegistry();
    // 14 fixed routes and 4 with arguments, as listed in the first two tests. A new screen has to
    // raise this number and join one of those lists.
    EXPECT_EQ(rows.size(), 18);
    for (const tavlin::ScreenRow &row : rows) {
        const QString name = row.routeName;
        // Addresses are compared, so the result must be the table's own element and not an equal
        // copy. This also catches duplicates: of two rows with one name, one would resolve to the
        // other.
        EXPECT_EQ(&tavlin::resolveRoute(name, allFour()), &row) << name.toStdString();
        EXPECT_TRUE(tavlin::hasRequiredArguments(row, allFour())) << name.toStdString();
        EXPECT_EQ(tavlin::hasRequiredArguments(row, {}), !row.withArguments()) << name.toStdString();
        if (row.sceneId != SceneId::none) {
            EXPECT_EQ(tavlin::routeNameFor(row.sceneId), name);
        }
        EXPECT_TRUE(row.screenClass.endsWith(QLatin1String("Scene"))) << name.toStdString();
    }
    // Each menu entry is one row's, and the rows without a label have no entry.
    for (const tavlin::MenuItem &item : tavlin::allMenuItems()) {
        const tavlin::ScreenRow *row = tavlin::screenRowFor(item.sceneId);
        // Stops the test on a null row, because the next check dereferences it.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->menuLabel, item.label);
    }
    EXPECT_EQ(tavlin::screenRowFor(SceneId::manMileage)->menuPosition, 0);
    EXPECT_EQ(tavlin::screenRowFor(SceneId::none), nullptr);
}
