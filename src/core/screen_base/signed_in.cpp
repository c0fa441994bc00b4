/*
 * Holds the state of the current sign-in and answers questions about it. The getters read through
 * the staff pointer and fall back to 0, an empty list or nothing while it is empty, so callers
 * need no check of their own.
 */
#include "core/screen_base/signed_in.h"

#include "records/people/staff.h"

#include <QStringList>

namespace tavlin {

void SignedIn::putFeeCalcData(int idbranch, FeeCalcData data)
{
    // The change is made on a copy and assigned back, because the assignment is what announces the
    // new cache to its followers.
    auto map = feeCache.value();
    map.insert_or_assign(idbranch, std::move(data));
    feeCache = std::move(map);
}

// The pointer leads into the cached map, so it must not be kept past the next putFeeCalcData or
// reset.
const FeeCalcData *SignedIn::feeCalcData(int idbranch) const
{
    const auto &cache = feeCache.value();
    const auto found = cache.find(idbranch);
    return found == cache.end() ? nullptr : &found->second;
}

int SignedIn::staffId() const
{
    return staff ? staff->idstaff : 0;
}

int SignedIn::ownBranchId() const
{
    return staff ? staff->idbranch : 0;
}

BranchList SignedIn::branches() const
{
    return staff ? staff->branch : BranchList{};
}

BranchList SignedIn::callableBranches() const
{
    return staff ? staff->getCallableBranchList() : BranchList{};
}

QString SignedIn::callableBranchIds() const
{
    QStringList ids;
    for (const BranchInfoPtr &b : callableBranches())
        ids << QString::number(b->idbranch);
    return ids.join(u',');
}

std::optional<StaffRights> SignedIn::rights() const
{
    if (!staff)
        return std::nullopt;
    return StaffRights{staff->manStaff, staff->manStat, staff->manCall, staff->manConf};
}

std::optional<BranchSwitches> SignedIn::ownBranchSwitches() const
{
    if (!staff)
        return std::nullopt;
    const BranchInfoPtr own = staff->findBranch(staff->idbranch);
    if (!own)
        return std::nullopt;
    return BranchSwitches{own->useAutoExport, own->setFunEn};
}

bool SignedIn::callableBranchExists() const
{
    const BranchInfo *root = rootBranch.get();
    return root && (root->grade == 1 || root->getCallableBranchCount() >= 1);
}

void SignedIn::reset()
{
    staff.reset();
    rootBranch.reset();
    isSignedIn = false;
    feeCache.reset();
    // A plain set, so it empties without an announcement.
    registeredCalls.clear();
}

} // namespace tavlin
