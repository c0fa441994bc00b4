#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"
#include "records/people/driver.h"

namespace tavlin {

// A driver of a branch's register: the call driver's fields and the driver's branch.
struct Driver2 final : Driver
{
    int idbranch = 0;

    // A row of one branch's list: the branch comes from the caller, the row's
    // "idbranch" is not read.
    static Expected<Driver2> fromJson(int idbranch, json::Element element);
    // A row of a several-branch list, which must carry "idbranch".
    static Expected<Driver2> fromJson2(json::Element element);
    // "idbranch" follows "iddriver".
    json::JsonOut toJson() const;
    std::string toString() const;

    bool operator==(const Driver2 &) const = default;
};

} // namespace tavlin
