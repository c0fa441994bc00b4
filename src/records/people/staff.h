#pragma once

#include <string>

#include "common/expected.h"
#include "records/json_rules.h"
#include "records/people/staff_fields.h"
#include "records/people/branch.h"

namespace tavlin {

// The signed-in staff member: identity, rights and the branches the member works for.
// Copies share the branch records.
struct Staff final : StaffFields
{
    // In the server's order; the first is the root of the tree.
    BranchList branch;

    static Expected<Staff> fromJson(json::Element element);
    static Expected<BranchList> getBranchfromJson(json::Array list);
    // Rights as the integers 1 and 0.
    json::JsonOut toJson() const;
    std::string toString() const;

    // Makes the first branch the root, appends every further branch to its children and
    // groups them with BranchInfo::restructChild. Run once per sign-in: the tree is built
    // in the shared records. Empty when the member has no branch.
    BranchInfoPtr buildBranchTree();

    // The branches that take calls, in list order; none without the call right.
    BranchList getCallableBranchList() const;
    // The first non-empty key of the branch list, whatever the branch; "" when none.
    std::string getKakaoRestApiKey() const;
    std::string getGoogleMapKey() const;
    // The first branch with this id, or none.
    BranchInfoPtr findBranch(int id) const;
    // Changes the phone number of the first branch with this id; nothing when none has it.
    void updateBranchTelno(int id, const std::string &newTelno);
};

} // namespace tavlin
