/*
 * Keeps the table of screens and answers from it which screen a route name opens, which entries
 * the menu shows and what a press on one may do. The table and the sorted menu are built once, on
 * first use, and not changed afterwards, so pointers and references to rows stay valid while the
 * program runs. Factories are kept apart from the table, under the route name, and have to be
 * installed before one is looked up.
 */
#include "app/screen_registry.h"


#include <algorithm>

namespace tavlin {

namespace {

constexpr MenuRule kOpen{};
// Right and branch condition without a switch; rows that also need a switch write their rule out
// in full.
constexpr MenuRule kCallScreen{StaffRight::manCall, true};

// The label holds Korean text and is read as UTF-8; route and class names are plain ASCII.
ScreenRow row(SceneId id, const char *route, const char *screenClass, unsigned required,
              const char *menuLabel, int menuPosition, MenuRule rule)
{
    return {id,
            QString::fromLatin1(route),
            QString::fromLatin1(screenClass),
            required,
            QString::fromUtf8(menuLabel),
            menuPosition,
            rule};
}

// A static inside the function is made on first use, whatever the order in which other static
// objects start.
QHash<QString, ScreenFactory> &factories()
{
    static QHash<QString, ScreenFactory> installed;
    return installed;
}

} // namespace

void installScreenFactories(QHash<QString, ScreenFactory> installed)
{
    // Replaces the whole map, so a second call drops what the first installed.
    factories() = std::move(installed);
}

ScreenFactory screenFactoryFor(const ScreenRow &row)
{
    return factories().value(row.routeName);
}

const QList<ScreenRow> &screenRegistry()
{
    using enum SceneId;
    // Home has to stay the first row, because resolveRoute falls back to it. Otherwise row order
    // does not set the menu order: manDriver stands below manStaff here but has place 8 against
    // 11.
    static const QList<ScreenRow> rows = {
        row(home, "/", "HomeScene", kNoArguments, "홈", 1, kOpen),
        row(callList, "/DrCallList", "DrCallListScene", kNoArguments, "접수", 2, kCallScreen),
        row(autoExport, "/AutoExport", "AutoExportScene", kNoArguments, "자동전송", 3,
            {StaffRight::manCall, true, BranchSwitch::useAutoExport}),
        row(manCallPortConf, "/ManCallPortConf", "ManCallPortConfScene", kNoArguments, "전송설정",
            4, {StaffRight::manCall, true, BranchSwitch::setFunEn}),
        row(manBranchConf, "/ManBranchConf", "ManBranchConfScene", kNoArguments, "지사설정", 5,
            {StaffRight::manConf, false, BranchSwitch::setFunEn}),
        row(manFcm, "/ManFcm", "ManFcmScene", kNoArguments, "푸시알림", 9, {StaffRight::manCall}),
        row(manNotice, "/ManNotice", "ManNoticeScene", kNoArguments, "공지", 10,
            {StaffRight::manConf}),
        row(manMileage, "/ManMileage", "ManMileageScene", kNoArguments, "", 0,
            {StaffRight::manCall}),
        row(manReferral, "/ManReferral", "ManReferralScene", kNoArguments, "", 0,
            {StaffRight::manStat}),
        row(manStaff, "/ManStaff", "ManStaffScene", kNoArguments, "직원", 11,
            {StaffRight::manStaff}),
        row(myInfo, "/MyInfo", "MyInfoScene", kNoArguments, "내정보", 12, kOpen),
        row(manDriver, "/ManDriver", "ManDriverScene", kNoArguments, "기사", 8, kOpen),
        row(suggestion, "/Suggestion", "SuggestionScene", kNoArguments, "신고", 13, kOpen),
        row(manAppService, "/ManAppService", "ManAppServiceScene", kNoArguments, "앱설정", 6,
            {StaffRight::manConf, false, BranchSwitch::setFunEn}),
        row(manCustomer, "/ManCustomer", "ManCustomerScene", kIdbranch | kTelno, "고객", 7, kOpen),
        row(customerMileage, "/CustomerMileage", "CustomerMileageScene", kIdcustomer, "", 0, kOpen),
        row(customerCall, "/CustomerCall", "CustomerCallScene", kIdbranch | kIdcustomer | kTelno, "", 0,
            kOpen),
        row(customerPayment, "/CustomerPayment", "CustomerPaymentScene",
            kIdcustomer | kIdbranch | kTelno | kIdpaymentresult, "", 0, kOpen),
    };
    return rows;
}

bool hasRequiredArguments(const ScreenRow &route, const SceneArguments &a)
{
    unsigned present = kNoArguments;
    if (a.idbranch)
        present |= kIdbranch;
    if (a.idcustomer)
        present |= kIdcustomer;
    if (a.telno)
        present |= kTelno;
    if (a.idpaymentresult)
        present |= kIdpaymentresult;
    // Extra fields do no harm, missing ones do. manCustomer needs idbranch and telno, 1 + 4 = 5:
    // with idbranch and idcustomer present the bits are 3, and 3 & 5 is 1, so it fails; with telno
    // added they are 7, and 7 & 5 is 5, so it passes.
    return (present & route.requiredArguments) == route.requiredArguments;
}

const ScreenRow *screenRowFor(SceneId id)
{
    if (id == SceneId::none)
        return nullptr;
    for (const ScreenRow &route : screenRegistry())
        if (route.sceneId == id)
            return &route;
    return nullptr;
}

QString routeNameFor(SceneId id)
{
    const ScreenRow *route = screenRowFor(id);
    return route ? route->routeName : QString();
}

const ScreenRow &resolveRoute(const QString &name, const SceneArguments &arguments)
{
    const QList<ScreenRow> &table = screenRegistry();
    for (const ScreenRow &route : table) {
        if (route.routeName != name)
            continue;
        // An argument route without the fields its screen needs has nothing to show.
        if (hasRequiredArguments(route, arguments))
            return route;
        // Route names are unique in the table, so no later row can match; "/CustomerCall" without
        // a telno ends here and opens home.
        break;
    }
    return table.first();
}

const QList<MenuItem> &allMenuItems()
{
    static const QList<MenuItem> items = [] {
        // Pointers into the static table, so sorting moves no row.
        QList<const ScreenRow *> entries;
        for (const ScreenRow &route : screenRegistry())
            if (route.menuPosition > 0)
                entries << &route;
        // The places above 0 are all different, so the unstable sort still gives one fixed order.
        std::sort(entries.begin(), entries.end(), [](const ScreenRow *a, const ScreenRow *b) {
            return a->menuPosition < b->menuPosition;
        });
        QList<MenuItem> out;
        for (const ScreenRow *route : entries)
            out << MenuItem{route->sceneId, route->menuLabel};
        return out;
    }();
    return items;
}

QList<MenuItem> menuItemsFor(const std::optional<BranchSwitches> &ownBranch)
{
    // Works on a copy; the shared full list stays whole.
    QList<MenuItem> items = allMenuItems();
    items.removeIf([&](const MenuItem &item) {
        // The row is used without a null check because each item was made from a registry row.
        return !menuEntryShown(screenRowFor(item.sceneId)->menuRule, ownBranch);
    });
    return items;
}

MenuChoice decideMenuChoice(SceneId id, bool cardPaymentPending, const StaffRights &rights,
                            bool callableBranchExists, const QStringList &leftUnknown)
{
    const ScreenRow *route = screenRowFor(id);
    // An id without a row gets the empty rule, which leaves the decision to the other arguments.
    return decideMenuChoice(id, route ? route->menuRule : MenuRule{}, cardPaymentPending,
                            rights, callableBranchExists, leftUnknown);
}

} // namespace tavlin
