#pragma once

#include <cstdint>

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The fee rule of one call type.
struct FeeConf final
{
    int callType = 0;
    // The branch has a separate fee table; the desk's own calculation uses the fields below.
    bool useFeeTable = false;
    // Won up to baseFeeDistance km.
    std::int64_t baseFee = 0;
    double baseFeeDistance = 0;
    // Won for every suchargeDistance km beyond the base distance.
    std::int64_t surchargeFee = 0;
    double suchargeDistance = 0;
    // Added to the base fee when the premium fee is chosen.
    std::int64_t feePremium = 0;

    static Expected<FeeConf> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
