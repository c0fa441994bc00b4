#pragma once

#include <cstdint>

#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"
#include "records/json_rules.h"
#include "records/settings/fee_conf.h"
#include "records/payment/payment_method_conf.h"

namespace tavlin {

// A branch's mileage-use limits, fee rules and payment-method rules, as "FEECALDAT" brings
// them.
struct FeeCalcData final
{
    int idbranch = 0;
    std::int64_t useMax = 0;
    std::int64_t useMin = 0;
    std::int64_t useUnit = 0;
    std::vector<FeeConf> feeConf;
    std::vector<PaymentMethodConf> paymConf;

    FeeCalcData() = default;
    FeeCalcData(std::vector<FeeConf> fees, std::vector<PaymentMethodConf> payments);
    // What the screens hold until the server answers: one zero rule of each kind for
    // call type 0.
    static FeeCalcData placeholder();

    static Expected<FeeCalcData> fromJson(json::Element element);
    static Expected<std::vector<FeeConf>> getFeeConffromJson(json::Array list);
    static Expected<std::vector<PaymentMethodConf>> getPaymentMethodConffromJson(json::Array list);
    json::JsonOut toJson() const;
    std::string toString() const;

    // The first rule for the call type, else the first rule of the list; none when the
    // list is empty.
    std::optional<FeeConf> getFeeConf(int callType) const;
    std::optional<PaymentMethodConf> getPaymentMethodConf(int callType) const;
};

} // namespace tavlin
