#pragma once

#include <QString>

#include <optional>

namespace tavlin {

// The screens of the app. The index is only a position: no number is stored or sent.
enum class SceneId {
    none,
    home,
    callList,
    autoExport,
    manCallPortConf,
    manBranchConf,
    manFcm,
    manNotice,
    manMileage,
    manReferral,
    manStaff,
    myInfo,
    manDriver,
    manCustomer,
    suggestion,
    manAppService,
    // The pages opened over a customer's row (no menu entry).
    customerMileage,
    customerCall,
    customerPayment,
};

// "SceneId." followed by the value's name, as console diagnostics print it.
QString sceneIdText(SceneId id);

// Arguments of a route opened with data. Every field is absent until set.
struct SceneArguments
{
    std::optional<int> idbranch{};
    std::optional<int> idcustomer{};
    std::optional<QString> telno{};
    std::optional<int> idpaymentresult{};
};

} // namespace tavlin
