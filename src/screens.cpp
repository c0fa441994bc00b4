/*
 * Ties route names to functions that create the matching scene. installScreens() hands the shell a
 * table of function pointers and creates no scene itself; a scene is made when its entry is
 * called. The entries are instances of one template, makeScreen(), so scenes with different
 * constructors fit the same function type. A new screen needs its header included and a row in the
 * table.
 */
#include "screens.h"

#include "app/screen_registry.h"
#include "scenes/handover/scene_auto_export.h"
#include "scenes/customers/scene_customer_call.h"
#include "scenes/customers/scene_customer_mileage.h"
#include "scenes/customers/scene_customer_payment.h"
#include "scenes/board/scene_dr_call_list.h"
#include "scenes/home/scene_home.h"
#include "scenes/app_service/scene_man_app_service.h"
#include "scenes/branch_conf/scene_man_branch_conf.h"
#include "scenes/handover/scene_man_call_port_conf.h"
#include "scenes/customers/scene_man_customer.h"
#include "scenes/drivers/scene_man_driver.h"
#include "scenes/push/scene_man_fcm.h"
#include "scenes/under_construction/scene_man_mileage.h"
#include "scenes/notices/scene_man_notice.h"
#include "scenes/under_construction/scene_man_referral.h"
#include "scenes/staff/scene_man_staff.h"
#include "scenes/my_info/scene_my_info.h"
#include "scenes/suggestions/scene_suggestion.h"

#include <type_traits>

namespace tavlin {

namespace {

// Returns the scene as a MyScene that the caller owns. The signature is the same for every Scene,
// which is what lets the pointers stand in one table.
template <class Scene>
std::unique_ptr<MyScene> makeScreen(SceneId sceneId, const SceneArguments &arguments)
{
    // Chosen at compile time. A scene that can be built from an id and arguments gets both; for
    // another the arguments are dropped. It has to be "if constexpr": with a plain "if" both calls
    // would be compiled, and a scene without the two-argument constructor would not build.
    if constexpr (std::is_constructible_v<Scene, SceneId, const SceneArguments &>)
        return std::make_unique<Scene>(sceneId, arguments);
    else
        return std::make_unique<Scene>(sceneId);
}

} // namespace

void installScreens()
{
    // The strings are the keys by which the factories are registered, so they must match the route
    // names used elsewhere, letter for letter.
    installScreenFactories({
        {QStringLiteral("/"), &makeScreen<HomeScene>},
        {QStringLiteral("/DrCallList"), &makeScreen<DrCallListScene>},
        {QStringLiteral("/AutoExport"), &makeScreen<AutoExportScene>},
        {QStringLiteral("/ManCallPortConf"), &makeScreen<ManCallPortConfScene>},
        {QStringLiteral("/ManBranchConf"), &makeScreen<ManBranchConfScene>},
        {QStringLiteral("/ManFcm"), &makeScreen<ManFcmScene>},
        {QStringLiteral("/ManNotice"), &makeScreen<ManNoticeScene>},
        {QStringLiteral("/ManMileage"), &makeScreen<ManMileageScene>},
        {QStringLiteral("/ManReferral"), &makeScreen<ManReferralScene>},
        {QStringLiteral("/ManStaff"), &makeScreen<ManStaffScene>},
        {QStringLiteral("/MyInfo"), &makeScreen<MyInfoScene>},
        {QStringLiteral("/ManDriver"), &makeScreen<ManDriverScene>},
        {QStringLiteral("/Suggestion"), &makeScreen<SuggestionScene>},
        {QStringLiteral("/ManAppService"), &makeScreen<ManAppServiceScene>},
        {QStringLiteral("/ManCustomer"), &makeScreen<ManCustomerScene>},
        {QStringLiteral("/CustomerMileage"), &makeScreen<CustomerMileageScene>},
        {QStringLiteral("/CustomerCall"), &makeScreen<CustomerCallScene>},
        {QStringLiteral("/CustomerPayment"), &makeScreen<CustomerPaymentScene>},
    });
}

} // namespace tavlin
