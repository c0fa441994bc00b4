#pragma once

#include <cstdint>

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// One line of a customer's mileage ledger.
struct MileageHistItem final
{
    int idmileage = 0;
    // Signed change of the balance in won.
    std::int64_t change = 0;
    std::int64_t balance = 0;
    std::string memo;
    std::string telno;
    std::string regdate;

    static Expected<MileageHistItem> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;

    bool operator==(const MileageHistItem &) const = default;
};

} // namespace tavlin
