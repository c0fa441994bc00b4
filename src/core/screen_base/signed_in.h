#pragma once

#include "core/home/data_home.h"
#include "core/screen_base/menu_rules.h"
#include "records/people/branch.h"
#include "records/call/fee_calc_data.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tavlin {

struct Staff;

// Who is signed in: the member, the branch tree made from the member's branches, and the
// fee data fetched for those branches. A controller reads it through its host's signedInState();
// the process keeps one (DataHome::signedIn()), which the sign-in sequence fills, and a
// test may hand its host one of its own. Every assignment of a followed value announces
// itself through DataHome::events() like the other shared values.
class SignedIn final
{
public:
    SignedIn() = default;
    SignedIn(const SignedIn &) = delete;
    SignedIn &operator=(const SignedIn &) = delete;

    // The signed-in staff member (from the sign-in reply); empty before sign-in.
    Followed<std::shared_ptr<Staff>, &DataHomeEvents::signedInStaffChanged> staff;
    // Root of the member's branch tree; empty when the member has no branch.
    Followed<std::shared_ptr<BranchInfo>, &DataHomeEvents::branchTreeChanged> rootBranch;
    // True from the first successful sign-in on.
    Followed<bool, &DataHomeEvents::signedInStaffChanged> isSignedIn;
    // "FEECALDAT" replies by branch id; putFeeCalcData adds one.
    Followed<std::map<int, FeeCalcData>, &DataHomeEvents::feeCacheChanged> feeCache;

    // Order numbers of the new calls the call editors of this desk registered: a registration
    // whose reply was lost is none of them, however much it looks like one.
    std::set<int> registeredCalls;

    void putFeeCalcData(int idbranch, FeeCalcData data);
    // The branch's cached fee data; null when it was not fetched.
    const FeeCalcData *feeCalcData(int idbranch) const;

    // The member's id and own branch; 0 when nobody is signed in.
    int staffId() const;
    int ownBranchId() const;
    // The member's branches in the server's order; none when nobody is signed in.
    BranchList branches() const;
    // The branches the member may take calls for, and their ids as "3,5,9" (the form the
    // list commands take).
    BranchList callableBranches() const;
    QString callableBranchIds() const;

    // What the menu and the command gate read: the member's rights (nothing when nobody is
    // signed in), the own branch's switches (nothing when nobody is signed in or the own
    // branch is not among the member's), and whether the tree holds a branch to take calls
    // for (a grade-1 root always does).
    std::optional<StaffRights> rights() const;
    std::optional<BranchSwitches> ownBranchSwitches() const;
    bool callableBranchExists() const;

    // Back to nobody signed in, with an empty fee cache.
    void reset();
};

} // namespace tavlin
