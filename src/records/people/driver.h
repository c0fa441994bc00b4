#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"

namespace tavlin {

// The driver attached to a call (the "driver" object of the call's JSON).
struct Driver
{
    int iddriver = 0;
    std::string regcode;
    std::string name;
    std::string telno;
    std::string insurName;
    std::string insurNo;
    std::string regdate;

    static Expected<Driver> fromJson(json::Element element);
    json::JsonOut toJson() const;
    std::string toString() const;
    // The diagnostic fields after the id: ", regcode:..., regdate:...".
    std::string detailText() const;

    bool operator==(const Driver &) const = default;
};

} // namespace tavlin
