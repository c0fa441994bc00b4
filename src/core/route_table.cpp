/*
 * Maps route names to screens, and scene ids back to names, over one ordered list. resolveRoute
 * finds the row by name, lets hasRequiredArguments judge it and otherwise falls back to the first
 * row, so home must stay first. A new argument route needs both a row in the table and a rule in
 * hasRequiredArguments.
 */
#include "core/route_table.h"

namespace tavlin {

namespace {

RouteSpec fixed(const char *name, const char *screen, SceneId id)
{
    return {QString::fromLatin1(name), QString::fromLatin1(screen), id, false};
}

RouteSpec withArguments(const char *name, const char *screen, SceneId id)
{
    return {QString::fromLatin1(name), QString::fromLatin1(screen), id, true};
}

} // namespace

const QList<RouteSpec> &routeTable()
{
    // Built on the first call and kept for the whole run, so references to its rows stay valid.
    static const QList<RouteSpec> table = {
        fixed("/", "HomeScene", SceneId::home),
        fixed("/DrCallList", "DrCallListScene", SceneId::callList),
        fixed("/AutoExport", "AutoExportScene", SceneId::autoExport),
        fixed("/ManCallPortConf", "ManCallPortConfScene", SceneId::manCallPortConf),
        fixed("/ManBranchConf", "ManBranchConfScene", SceneId::manBranchConf),
        fixed("/ManFcm", "ManFcmScene", SceneId::manFcm),
        fixed("/ManNotice", "ManNoticeScene", SceneId::manNotice),
        fixed("/ManMileage", "ManMileageScene", SceneId::manMileage),
        fixed("/ManReferral", "ManReferralScene", SceneId::manReferral),
        fixed("/ManStaff", "ManStaffScene", SceneId::manStaff),
        fixed("/MyInfo", "MyInfoScene", SceneId::myInfo),
        fixed("/ManDriver", "ManDriverScene", SceneId::manDriver),
        fixed("/Suggestion", "SuggestionScene", SceneId::suggestion),
        fixed("/ManAppService", "ManAppServiceScene", SceneId::manAppService),
        withArguments("/ManCustomer", "ManCustomerScene", SceneId::manCustomer),
        withArguments("/CustomerMileage", "CustomerMileageScene", SceneId::none),
        withArguments("/CustomerCall", "CustomerCallScene", SceneId::none),
        withArguments("/CustomerPayment", "CustomerPaymentScene", SceneId::none),
    };
    return table;
}

bool hasRequiredArguments(const RouteSpec &route, const SceneArguments &a)
{
    if (!route.withArguments)
        return true;
    if (route.name == QLatin1String("/ManCustomer"))
        return a.idbranch && a.telno;
    // Only presence counts: an idcustomer of 0 passes.
    if (route.name == QLatin1String("/CustomerMileage"))
        return a.idcustomer.has_value();
    if (route.name == QLatin1String("/CustomerCall"))
        return a.idbranch && a.idcustomer && a.telno;
    if (route.name == QLatin1String("/CustomerPayment"))
        return a.idcustomer && a.idbranch && a.telno && a.idpaymentresult;
    // An argument route with no rule above is refused, so resolveRoute opens home for it.
    return false;
}

QString routeNameFor(SceneId id)
{
    // Three argument routes carry SceneId::none; without this check, none would match the first of
    // them, "/CustomerMileage".
    if (id == SceneId::none)
        return {};
    for (const RouteSpec &route : routeTable())
        if (route.sceneId == id)
            return route.name;
    return {};
}

RouteSpec resolveRoute(const QString &name, const SceneArguments &arguments)
{
    const QList<RouteSpec> &table = routeTable();
    for (const RouteSpec &route : table) {
        if (route.name != name)
            continue;
        // An argument route without the fields its screen needs has nothing to show.
        if (hasRequiredArguments(route, arguments))
            return route;
        // Names are unique, so no later row can match. "/CustomerCall" with idbranch and telno but
        // no idcustomer stops here and opens home.
        break;
    }
    return table.first();
}

} // namespace tavlin
