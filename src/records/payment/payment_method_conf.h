#pragma once

#include <cstdint>

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The card and pay-payment rule of one call type.
struct PaymentMethodConf final
{
    int callType = 0;
    // 0 card and pay payments not used, 1 used.
    int state = 0;
    // A call may be registered although its card part has not been paid.
    bool allowOnFail = false;
    // The fee may change after registration until a driver is assigned.
    bool feeChangeEn = false;
    bool installmentEn = false;
    int idpaymcomp = 0;
    // The branch's merchant key at the payment company; never printed.
    std::string sellerNo;
    std::string paymBizno;
    // Percent of the amount that counts as sales for the value-added tax.
    double priceRate = 0;
    // Highest amount of one card payment.
    std::int64_t paymLimit1 = 0;

    static Expected<PaymentMethodConf> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
