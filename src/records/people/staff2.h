#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"
#include "records/people/staff_fields.h"

namespace tavlin {

// One row of a branch's staff register. Its idbranch is the branch whose register was
// listed, given by the caller rather than read from the row.
struct Staff2 final : StaffFields
{
    std::string regdate;

    static Expected<Staff2> fromJson(int idbranch, json::Element element);
    // Rights as the integers 1 and 0.
    json::JsonOut toJson() const;
    std::string toString() const;
};

} // namespace tavlin
